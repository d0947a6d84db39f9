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

run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DQUORLANE_SANITIZE=ON
