#!/bin/sh
# Makes a lesson page and a handout with quorlane-cli and runs the
# accessibility checker on them in headless Chromium (access.test.mjs).
# Exit status 77 (skipped) when Chromium is not installed.
# Usage: access.sh QUORLANE_CLI EXAMPLES_DIR OUTPUT_DIR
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
if [ ! -d "$here/node_modules/axe-core" ]; then
  echo "tests/browser/node_modules is missing: tools/setup.sh installs it (npm ci)" >&2
  exit 1
fi
mkdir -p "$out"
# The road map with node names.
sed 's#<matrix size="5">#&<names><name>Aston</name><name>Brook</name><name>Crewe \&amp; Co</name><name>Dale</name><name/></names>#' \
  "$examples/Roads.frimmel.matrix" >"$out/Named.frimmel.matrix"
"$cli" compute --steps --format lesson kelvor frimmel "$out/Named.frimmel.matrix" >"$out/lesson.html"
"$cli" compute --steps --format html --explain --paths kelvor frimmel "$out/Named.frimmel.matrix" \
  >"$out/handout.html"
exec node "$here/access.test.mjs" "$chromium" "$out"
