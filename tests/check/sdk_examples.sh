#!/bin/sh
# The plug-in kit as an author outside this tree meets it: install it into a
# temporary prefix, build the guide's examples against it with CMake and
# with one cc line, and let quorlane-cli check them.
# Usage: sdk_examples.sh BUILD_DIR SOURCE_DIR
set -eu
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Nothing from the real home: the user's plug-in directory is empty.
export XDG_DATA_HOME="$work/data"

cmake --install "$build" --prefix "$work/prefix" --component Development >/dev/null
test -f "$work/prefix/include/quorlane/quorlane-plugin.h"

# CMake, as the guide shows it.  The compiler is the build's own, to spare
# a second search.
cmake -S "$source/docs/examples" -B "$work/build" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/build" >/dev/null

# One cc line with pkg-config.
mkdir "$work/cc"
PKG_CONFIG_PATH="$work/prefix/share/pkgconfig" && export PKG_CONFIG_PATH
cc -shared -fPIC -fvisibility=hidden $(pkg-config --cflags quorlane-plugin) \
  -o "$work/cc/counting.semiring" "$source/docs/examples/counting.c" $(pkg-config --libs quorlane-plugin)
cp "$source/docs/examples/counting.semiring.info" "$work/cc/"

# Only the entry point is exported.
exported=$(nm -D --defined-only "$work/build/counting.semiring" | awk '$2 == "T" { print $3 }')
test "$exported" = "semiring_initialize" || { echo "exported: $exported"; exit 1; }

cli="$build/quorlane-cli"
"$cli" check --matrix "$source/docs/examples/Walks.counting.matrix" \
  "$work/build/counting.semiring" "$work/cc/counting.semiring"
"$cli" check --matrix "$source/examples/Reachability.boolean.matrix" \
  "$work/build/fixpoint.algorithm"

# Installed into the user's directory, both appear in the program's list.
cmake --install "$work/build" --prefix "$XDG_DATA_HOME/quorlane" >/dev/null
"$cli" list | grep -q "Counting walks"
"$cli" list | grep -q "fixpoint"
echo "the examples build against the installed kit and pass the check"
