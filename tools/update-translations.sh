#!/bin/sh
# Regenerates lang/template.xml from the texts that the sources pass to _T
# and lists, for every language file, the texts it lacks and the keys it
# holds that are no longer used.  Builds the extraction tool in BUILD_DIR
# (default: build) first.  Exit status 1 when a language file is not
# complete.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target quorlane-texts >/dev/null
"$build/quorlane-texts" template . >lang/template.xml.new
mv lang/template.xml.new lang/template.xml
status=0
for file in lang/*.xml; do
  [ "$file" != lang/template.xml ] || continue
  if ! report=$("$build/quorlane-texts" check "$file" .); then
    status=1
    echo "$file:"
    echo "$report" | sed 's/^/  /'
  fi
done
[ "$status" != 0 ] || echo "Every language file is complete."
exit "$status"
