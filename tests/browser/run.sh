#!/bin/sh
# Makes lesson pages with quorlane-cli and drives them in headless Chromium
# (lesson.test.mjs).  Exit status 77 (skipped) when Chromium is not installed.
# Usage: run.sh QUORLANE_CLI HOSTILE_PAGE_MAKER EXAMPLES_DIR OUTPUT_DIR OUTSIDE_PROGRAM_DIR
set -eu
cli=$1
hostile=$2
examples=$3
out=$4
outside=$5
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
"$cli" compute --steps --format lesson pelvast frimmel "$examples/Roads.frimmel.matrix" >"$out/roads.html"
for example in Reliability.probability Pipes.capacity System.invert Reachability.boolean \
  Automaton.lexorin; do
  "$cli" compute --steps --format lesson pelvast "${example#*.}" "$examples/$example.matrix" \
    >"$out/$example.html"
done
# The same probabilities shown as decimals.
"$cli" compute --steps --decimals --format lesson pelvast probability \
  "$examples/Reliability.probability.matrix" >"$out/decimals.html"
# The road map with node names, the last one markup that must stay text.
sed 's#<matrix size="5">#&<names><name>Aston</name><name>Brook</name><name>Crewe \&amp; Co</name><name>Dale</name><name>\&lt;img src=x onerror=alert(1)\&gt;</name></names>#' \
  "$examples/Roads.frimmel.matrix" >"$out/Named.frimmel.matrix"
"$cli" compute --steps --format lesson kelvor frimmel "$out/Named.frimmel.matrix" >"$out/named.html"
# A road of 2,500 digits: a value longer than a page holds whole.
digits=$(head -c 2500 /dev/zero | tr '\0' 7)
sed "0,/<item>7<\/item>/s//<item>$digits<\/item>/" "$examples/Roads.frimmel.matrix" \
  >"$out/Long.frimmel.matrix"
"$cli" compute --steps --format lesson kelvor frimmel "$out/Long.frimmel.matrix" >"$out/long.html"
"$hostile" >"$out/hostile.html"
# Seven nodes in a ring: an answer grid too wide for a phone.
{
  echo '<matrix size="7">'
  for i in 0 1 2 3 4 5 6; do
    printf '<row>'
    for j in 0 1 2 3 4 5 6; do
      [ "$j" = $(((i + 1) % 7)) ] && printf '<item>1</item>' || printf '<item>0</item>'
    done
    echo '</row>'
  done
  echo '</matrix>'
} >"$out/Big.boolean.matrix"
"$cli" compute --steps --format lesson pelvast boolean "$out/Big.boolean.matrix" >"$out/Big.boolean.html"
# A semiring from outside the tree, in a program directory of its own: with
# a declaration of its values and without.
for id in yesno undeclared; do
  printf '%s\n' '<matrix size="3">' \
    '<row><item>n</item><item>y</item><item>n</item></row>' \
    '<row><item>n</item><item>n</item><item>y</item></row>' \
    '<row><item>y</item><item>n</item><item>n</item></row>' '</matrix>' >"$out/Tiny.$id.matrix"
  "$outside/quorlane-cli" compute --steps --format lesson pelvast "$id" "$out/Tiny.$id.matrix" \
    >"$out/$id.html"
done
exec node "$here/lesson.test.mjs" "$chromium" "$out"
