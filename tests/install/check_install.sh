#!/bin/sh
# Installs the build into a throw-away root and starts quorlane-cli and the
# window from there, as an ordinary user when the test runs as root.
#
#   check_install.sh staged BUILD_DIR
#       "cmake --install" with DESTDIR staging, then the tree is moved
#       elsewhere before it is used.
#   check_install.sh package BUILD_DIR VERSION
#       the Debian package, unpacked with dpkg-deb -x.  It is made without
#       dpkg-shlibdeps, which takes most of the packaging time and changes
#       only the Depends field, not a file.
#
# Exit status 77 means skipped (no dpkg-deb).
set -eu
mode=$1
build=$(cd "$2" && pwd)

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

root=$(mktemp -d "${TMPDIR:-/tmp}/quorlane-install-XXXXXX")
pid=""
trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null || true; chmod -R u+rwX "$root"; rm -rf "$root"' EXIT

case $mode in
staged)
  DESTDIR=$root/stage "${CMAKE:-cmake}" --install "$build" --prefix /opt/quorlane >/dev/null
  mv "$root/stage/opt/quorlane" "$root/moved"
  tree=$root/moved
  ;;
package)
  command -v dpkg-deb >/dev/null || {
    echo "dpkg-deb is not installed: skipped"
    exit 77
  }
  "${CPACK:-cpack}" --config "$build/CPackConfig.cmake" -B "$root/deb" \
    -D CPACK_DEBIAN_PACKAGE_SHLIBDEPS=OFF >/dev/null
  deb=$root/deb/quorlane_$3_$(dpkg --print-architecture).deb
  [ -f "$deb" ] || fail "no $deb; made: $(ls "$root/deb")"
  dpkg-deb -x "$deb" "$root/unpacked"
  tree=$root/unpacked/usr
  for file in share/applications/org.quorlane.Quorlane.desktop \
    share/metainfo/org.quorlane.Quorlane.metainfo.xml \
    share/icons/hicolor/scalable/apps/quorlane.svg \
    share/icons/hicolor/48x48/apps/quorlane.png \
    share/man/man1/quorlane.1.gz share/man/man1/quorlane-cli.1.gz \
    share/doc/quorlane/copyright share/doc/quorlane/lessons.md \
    share/doc/quorlane/writing-plugins.md share/doc/quorlane/examples/counting.c \
    lib/quorlane/lang/de.xml lib/quorlane/stories.xml; do
    [ -f "$tree/$file" ] || fail "the package lacks $file"
  done
  grep -q "^License: MIT" "$tree/share/doc/quorlane/copyright" ||
    fail "the package's copyright file does not name the MIT licence"
  ;;
*)
  fail "unknown mode $mode"
  ;;
esac

# The user: nobody when running as root, so that nothing can be written into
# the installed tree and the per-user directories must do.
home=$root/home
mkdir "$home"
as_user=""
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null && id nobody >/dev/null 2>&1; then
  chmod 755 "$root"
  chown nobody "$home"
  as_user="setpriv --reuid=nobody --regid=$(id -g nobody) --clear-groups --"
fi
xauthority=""
if [ -n "${XAUTHORITY:-}" ] && [ -f "$XAUTHORITY" ]; then
  xauthority=$home/.Xauthority
  cp "$XAUTHORITY" "$xauthority"
  [ -z "$as_user" ] || chown nobody "$xauthority"
fi
# Runs a command as the user in a clean environment; exec, so that a command
# run in the background keeps the process id that $! reports.
run() {
  exec $as_user env -i HOME="$home" PATH=/usr/bin:/bin DISPLAY="${DISPLAY:-}" \
    XAUTHORITY="$xauthority" ASAN_OPTIONS="${ASAN_OPTIONS:-}" \
    LSAN_OPTIONS="${LSAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" "$@"
}

stamp=$root/stamp
touch "$stamp"

# The command-line program through its launcher, reached by a symbolic link
# as from a directory on PATH.
ln -s "$tree/bin/quorlane-cli" "$root/quorlane-cli"
(run "$root/quorlane-cli" list) >"$root/list.txt" || fail "quorlane-cli list"
env -i HOME="$home" PATH=/usr/bin:/bin ASAN_OPTIONS="${ASAN_OPTIONS:-}" \
  LSAN_OPTIONS="${LSAN_OPTIONS:-}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" \
  "$build/quorlane-cli" list >"$root/list-build.txt"
cmp -s "$root/list.txt" "$root/list-build.txt" ||
  fail "the installed plug-ins differ: $(diff "$root/list-build.txt" "$root/list.txt")"
(run "$tree/bin/quorlane-cli" compute kelvor frimmel \
  "$tree/lib/quorlane/examples/Roads.frimmel.matrix") >/dev/null || fail "quorlane-cli compute"
[ ! -e "$home/.local" ] || fail "quorlane-cli made the user's matrices directory"

# The lessons' import commands for the installed program, run as written
# there, each in an account of its own that has never run the program: a
# shipped example must not be in their way.
lessons=$(cd "$(dirname "$0")/../.." && pwd)/examples/README.md
work=$root/lessons
mkdir "$work"
printf 'Mill Ford 4\nFord Mill 4\nFord Hill 3\nHill Ford 3\nHill Lake 2\nLake Hill 2\n' \
  >"$work/towns.txt"
printf '"Aston Cross" Brook 7.5\nBrook Dale 3\nDale "Aston Cross" 12.25\nDale Elm 0.5\n' \
  >"$work/roads.txt"
chmod -R a+rX "$work"
grep '^    quorlane-cli import ' "$lessons" >"$root/imports.txt" || fail "no import command in $lessons"
while read -r command; do
  fresh=$(mktemp -d "$root/account-XXXXXX")
  chmod 755 "$fresh"
  [ -z "$as_user" ] || chown nobody "$fresh"
  (cd "$work" && exec $as_user env -i HOME="$fresh" PATH="$root:/usr/bin:/bin" \
    ASAN_OPTIONS="${ASAN_OPTIONS:-}" LSAN_OPTIONS="${LSAN_OPTIONS:-}" \
    UBSAN_OPTIONS="${UBSAN_OPTIONS:-}" sh -c "$command") >/dev/null 2>"$root/import.txt" ||
    fail "the lessons' command failed: $command: $(cat "$root/import.txt")"
done <"$root/imports.txt"

# The window: it must come up and stay up; it is stopped from outside.
if [ -n "${DISPLAY:-}" ]; then
  (run "$tree/bin/quorlane") 2>"$root/window.txt" &
  pid=$!
  if command -v xdotool >/dev/null; then
    timeout 20 xdotool search --sync --onlyvisible --pid "$pid" >/dev/null ||
      fail "the window did not show: $(cat "$root/window.txt")"
  else
    sleep 2
  fi
  kill -0 "$pid" 2>/dev/null || fail "the program ended at start-up"
  kill "$pid"
  { wait "$pid"; } 2>/dev/null || true
  pid=""
  matrices=$home/.local/share/quorlane/matrices
  [ -f "$matrices/Roads.frimmel.matrix" ] || fail "no example matrices in $matrices"
else
  echo "no display: the window was not started"
fi

written=$(find "$tree" -newer "$stamp")
[ -z "$written" ] || fail "written into the installed tree: $written"
echo "ok: $mode"
