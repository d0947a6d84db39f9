#!/bin/sh
# Runs the whole headless flow under valgrind memcheck: every algorithm with
# every semiring it accepts, on that semiring's example matrix, once for the
# result only and once with all steps, each through the core (quorlane-cli
# compute).  Fails when valgrind reports any error or a definitely lost
# block.  Needs valgrind (apt-get install valgrind).
#
#   sh tools/memcheck.sh
#
# The build is a normal one in build-memcheck; the logs are kept in
# build-memcheck/memcheck/.
set -eu
cd "$(dirname "$0")/.."
build=build-memcheck
logs=$build/memcheck
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORLANE_TESTS=OFF \
  -DQUORLANE_BENCH=OFF >/dev/null
cmake --build "$build" --target quorlane-cli plugins
rm -rf "$logs"
mkdir -p "$logs"

# GLib's own allocator caches off, so that valgrind sees every block.
export G_SLICE=always-malloc G_DEBUG=gc-friendly
runs=0
skipped=0
failed=0
for algorithm in kelvor dunmere pelvast trisket iteration skimwell; do
  for matrix in examples/*.matrix; do
    name=$(basename "$matrix" .matrix)
    semiring=${name#*.}
    for mode in result steps; do
      option=""
      [ "$mode" = steps ] && option=--steps
      log=$logs/$algorithm-$semiring-$mode.log
      status=0
      valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite \
        --errors-for-leak-kinds=definite --error-exitcode=99 \
        --suppressions=tools/memcheck.supp --log-file="$log" \
        "$build/quorlane-cli" compute $option "$algorithm" "$semiring" "$matrix" \
        >/dev/null 2>&1 || status=$?
      case $status in
      0) runs=$((runs + 1)) ;;
      4) skipped=$((skipped + 1)) ;; # the algorithm does not accept the semiring
      *)
        failed=$((failed + 1))
        echo "FAILED ($status): $algorithm $semiring $mode, see $log"
        ;;
      esac
    done
  done
done
echo "memcheck: $runs runs clean, $failed failed, $skipped pairs not accepted"
[ "$failed" -eq 0 ]
