#!/bin/sh
# Builds Quorlane twice, normally and with AddressSanitizer and
# UndefinedBehaviorSanitizer (leak detection on), and runs the whole test
# suite on each build under a virtual display.
set -eu
cd "$(dirname "$0")/.."
jobs=$(nproc)

run_suite() {
  dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$jobs"
  # -noreset: otherwise the server resets whenever its last client leaves,
  # and a test that starts during the reset finds no display.
  (cd "$dir" && xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" \
    ctest --output-on-failure -j "$jobs" --timeout 300)
}

# A failure's backtrace needs functions and lines, not variables: -g1 keeps
# them and takes less time to compile and link than -g.  The benchmarks,
# which no test runs, are built by the first build only.
run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DQUORLANE_SANITIZE=ON -DQUORLANE_BENCH=OFF \
  -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1
