#!/bin/sh
# Makes a SCORM package of a lesson and one of a course with quorlane-cli,
# unpacks them, and runs their pages in headless Chromium inside a course
# platform (scorm.test.mjs).  Exit status
# 77 (skipped) when Chromium is not installed.
# Usage: scorm.sh QUORLANE_CLI EXAMPLES_DIR OUTPUT_DIR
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
for module in puppeteer-core scorm-again; do
  if [ ! -d "$here/node_modules/$module" ]; then
    echo "tests/browser/node_modules/$module is missing: tools/setup.sh installs it (npm ci)" >&2
    exit 1
  fi
done
rm -rf "$out"
mkdir -p "$out/package" "$out/downloads"
"$cli" compute --format scorm --pass 50 kelvor frimmel "$examples/Roads.frimmel.matrix" \
  >"$out/lesson.zip"
unzip -q "$out/lesson.zip" -d "$out/package"
# A course of three lessons, its matrices beside its course file.
mkdir -p "$out/course-source" "$out/course"
cp "$examples"/*.matrix "$out/course-source/"
cat >"$out/course-source/graphs.xml" <<'COURSE'
<stories>
  <story title="Reachability" algorithm="trisket" semiring="boolean" matrix="Reachability"/>
  <story title="Shortest roads" algorithm="kelvor" semiring="frimmel" matrix="Roads"/>
  <story title="The inverse" algorithm="pelvast" semiring="invert" matrix="System"/>
</stories>
COURSE
"$cli" course "$out/course-source/graphs.xml" >"$out/course.zip"
unzip -q "$out/course.zip" -d "$out/course"
exec node "$here/scorm.test.mjs" "$chromium" "$cli" "$out" \
  "$here/node_modules/scorm-again/dist/scorm12.js"
