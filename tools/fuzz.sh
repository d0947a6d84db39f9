#!/bin/sh
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz, makes their seed corpora from the
# example matrices and the description and settings files, and runs each
# target for SECONDS (default 60).  See fuzz/README.md.
#
#   sh tools/fuzz.sh [SECONDS] [TARGET...]
#
# Environment: FUZZ_RUNS stops a target after that many executions if it
# comes first; FUZZ_JOBS is the number of targets run at once (default: the
# number of processors).  Inputs that failed are kept in
# build-fuzz/findings/TARGET/, the grown corpora in build-fuzz/corpus/TARGET/,
# the logs in build-fuzz/logs/.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-60}
[ $# -gt 0 ] && shift
build=$root/build-fuzz
jobs=${FUZZ_JOBS:-$(nproc)}
semirings="boolean probability capacity frimmel invert lexorin"

cmake -S . -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORLANE_FUZZ=ON -DQUORLANE_TESTS=OFF -DQUORLANE_BENCH=OFF \
  >/dev/null
cmake --build "$build" --target fuzz -j "$jobs"

if [ $# -gt 0 ]; then
  targets="$*"
else
  targets="fuzz_xml fuzz_info fuzz_fraction fuzz_import_edges fuzz_import_csv fuzz_import_dot"
  for s in $semirings; do targets="$targets fuzz_matrix_$s fuzz_roundtrip_$s"; done
fi

# Seed corpora, made afresh each time from the files of the source tree.
seeds=$build/seeds
rm -rf "$seeds"
mkdir -p "$seeds/xml" "$seeds/texts" "$seeds/info"
n=0
for f in examples/*.matrix settings.xml semiring-plugins/*/*.info algorithm-plugins/*/*.info \
  tests/core/*.info; do
  [ -f "$f" ] || continue
  n=$((n + 1))
  cp "$f" "$seeds/xml/$n-$(basename "$f")"
done
# The description files the program ships and the tests' own.
for f in semiring-plugins/*/*.info algorithm-plugins/*/*.info tests/core/*.info; do
  [ -f "$f" ] && cp "$f" "$seeds/info/$(basename "$f")"
done
for s in $semirings; do
  mkdir -p "$seeds/matrix_$s" "$seeds/texts_$s"
  cp examples/*.matrix "$seeds/matrix_$s/"
  # The cell texts of the semiring's example, alone and as pairs.
  cells=$(sed -n 's:.*<item>\(.*\)</item>.*:\1:p' examples/*."$s".matrix | sort -u)
  i=0
  for a in $cells; do
    i=$((i + 1))
    printf '%s' "$a" >"$seeds/texts_$s/$i"
    printf '%s' "$a" >"$seeds/texts/$s-$i"
    for b in $cells; do
      i=$((i + 1))
      printf '%s\n%s' "$a" "$b" >"$seeds/texts_$s/$i"
    done
  done
done

# The import readers: the graphs of the lessons (examples/README.md) as an
# edge list, a table with names and a DOT graph and digraph.
mkdir -p "$seeds/import_edges" "$seeds/import_csv" "$seeds/import_dot"
printf '# road lengths in km\nMill Ford 4\nFord Mill 4\nFord Hill 3\nHill Lake 2\nLake\n' \
  >"$seeds/import_edges/towns"
printf '"Aston Cross" Brook 7.5\nBrook Dale 3\nDale "Aston \\"X\\"" 12.25\nDale,Elm,0.5\n' \
  >"$seeds/import_edges/roads"
printf ',Aston,Brook\nAston,,7.5\nBrook,3,\n' >"$seeds/import_csv/names"
printf '1;"0";\n;;1\n1;1;\n' >"$seeds/import_csv/plain"
printf '\357\273\277-oo,3\n2,-oo\n' >"$seeds/import_csv/bom"
printf 'digraph "net" {\n  edge [weight=2];\n  s -> a [label="5"];\n  a -> b -> t; // end\n}\n' \
  >"$seeds/import_dot/digraph"
printf 'strict graph {\n  a -- b -- c [label=7.5];\n  /* two ways */ c -- a\n}\n' \
  >"$seeds/import_dot/graph"
printf 'digraph {\n  a [label="Aston\\nCross"];\n  a -> b [label=3];\n  b [label="\\N-Town"]\n}\n' \
  >"$seeds/import_dot/labels"
# A table as compute writes it, one line per cell, with node names.
printf 'matrix,row,column,value,changed,row_name,column_name\nR,0,0,0,0,Aston,Aston\n' \
  >"$seeds/import_csv/cells"
printf 'R,0,1,7,1,Aston,"Crewe, Co"\nR,1,0,,0,"Crewe, Co",Aston\nR,2,2,1,0,,\n' \
  >>"$seeds/import_csv/cells"
for f in examples/*.matrix; do
  # Each example matrix as a table.
  sed -n 's:.*<item>\(.*\)</item>.*:\1:p; s:.*</row>.*:;:p' "$f" | tr '\n' ',' |
    sed 's/,;,/\n/g; s/,;$/\n/' >"$seeds/import_csv/$(basename "$f")"
done

scratch=$(mktemp -d "${FUZZ_TMPDIR:-/dev/shm}/quorlane-fuzz.XXXXXX" 2>/dev/null || mktemp -d)
trap 'rm -rf "$scratch"' EXIT INT TERM
mkdir -p "$build/logs"

run_target() {
  t=$1
  case $t in
  fuzz_xml) seed=$seeds/xml dict=fuzz/xml.dict ;;
  fuzz_info) seed=$seeds/info dict=fuzz/info.dict ;;
  fuzz_matrix_*) seed=$seeds/matrix_${t#fuzz_matrix_} dict=fuzz/xml.dict ;;
  fuzz_roundtrip_*) seed=$seeds/texts_${t#fuzz_roundtrip_} dict=fuzz/text.dict ;;
  fuzz_fraction) seed=$seeds/texts dict=fuzz/text.dict ;;
  fuzz_import_*) seed=$seeds/import_${t#fuzz_import_} dict=fuzz/import.dict ;;
  *) echo "unknown target $t" >&2; return 1 ;;
  esac
  mkdir -p "$build/corpus/$t" "$build/findings/$t"
  # Each target gets a scratch directory of its own for its input files.
  mkdir -p "$scratch/$t"
  TMPDIR=$scratch/$t ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    G_SLICE=always-malloc "$build/$t" -max_total_time="$seconds" ${FUZZ_RUNS:+-runs=$FUZZ_RUNS} \
    -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 -dict="$dict" \
    -artifact_prefix="$build/findings/$t/" "$build/corpus/$t" "$seed" >"$build/logs/$t.log" 2>&1
}

status=0
set -- $targets
while [ $# -gt 0 ]; do
  batch=""
  k=0
  while [ $# -gt 0 ] && [ $k -lt "$jobs" ]; do
    run_target "$1" &
    batch="$batch $!:$1"
    k=$((k + 1))
    shift
  done
  for entry in $batch; do
    pid=${entry%%:*}
    t=${entry#*:}
    if wait "$pid"; then result=ok; else result=FAILED status=1; fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/logs/$t.log" | tail -n 1)
    printf '%-26s %-7s %12s executions\n' "$t" "$result" "${runs:-?}"
  done
done
exit $status
