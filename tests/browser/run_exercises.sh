#!/bin/sh
# Drives the fresh exercises of a lesson page in headless Chromium
# (exercises.test.mjs).  Exit status 77 (skipped) when Chromium is not
# installed.
# Usage: run_exercises.sh QUORLANE_CLI EXAMPLES_DIR OUTPUT_DIR
set -eu
cli=$1
examples=$2
out=$3
here=$(cd "$(dirname "$0")" && pwd)
chromium=${CHROMIUM:-$(command -v chromium || true)}
if [ -z "$chromium" ]; then
  echo "SKIPPED: chromium is not installed (tools/setup.sh installs it)"
  exit 77
fi
if [ ! -d "$here/node_modules/puppeteer-core" ]; then
  echo "tests/browser/node_modules is missing: tools/setup.sh installs it (npm ci)" >&2
  exit 1
fi
mkdir -p "$out"
exec node "$here/exercises.test.mjs" "$chromium" "$out" "$cli" "$examples"
