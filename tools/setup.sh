#!/bin/sh
# Installs what building and testing Quorlane needs and is not installed yet
# (Debian 12, run as root).
set -eu
packages="g++ cmake ninja-build pkg-config binutils libglib2.0-dev libgtk2.0-dev libgmp-dev
libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth fonts-dejavu-core"
# mold, the linker the build uses where it is installed (links in a fraction
# of the default linker's time).
packages="$packages mold"
# cairo and fontconfig, linked directly by the graph drawing and quorlane-cli (GTK pulls them too).
packages="$packages libcairo2-dev libfontconfig-dev"
# pango, linked directly by the graph drawing for GTK's colour parser (GTK pulls it too).
packages="$packages libpango1.0-dev"
# The validators of the desktop entry and metainfo, dpkg-shlibdeps for the
# Debian package's dependencies, and xdotool for the install tests' window check.
packages="$packages desktop-file-utils appstream dpkg-dev xdotool"
# FLINT for the fractions' small-integer fast paths; NetworkX and sympy as the
# peers that bench/peers.py measures against.
packages="$packages libflint-dev python3-networkx python3-sympy"
# strace for the CLI test that watches which files a command's start-up
# opens (no matrices directory but import's).
packages="$packages strace"
# libzip writes the course packages, json-glib reads the results files that
# grade judges; unzip and xmllint for the CLI tests that open a package.
packages="$packages libzip-dev libjson-glib-dev unzip libxml2-utils"
# The accessibility bus, the toolkit's bridge to it and libatspi, for the
# window test that reads the window as a screen reader does.
packages="$packages dbus at-spi2-core libatk-adaptor libatspi2.0-dev"
# Chromium, Node.js and npm for the browser test of the lesson page
# (tests/browser), which drives Debian's Chromium headless with puppeteer-core.
# Node.js and npm only when no node and npm are installed: Debian's npm
# package conflicts with a Node.js that brings its own npm.
packages="$packages chromium"
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  packages="$packages nodejs npm"
fi
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "Installing:$missing"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
fi
# puppeteer-core, axe-core (the accessibility checker the browser test
# runs on the pages) and scorm-again (the course platform's side that the
# package's test runs against) at the versions pinned in tests/browser/package-lock.json,
# into tests/browser/node_modules; no install scripts run (puppeteer-core
# downloads no browser: the test uses Debian's).
browser_tests="$(dirname "$0")/../tests/browser"
for module in puppeteer-core axe-core scorm-again; do
  pinned=$(sed -n "s/.*\"$module\": \"\(.*\)\".*/\1/p" "$browser_tests/package.json")
  installed=$(sed -n 's/^  "version": "\(.*\)".*/\1/p' \
    "$browser_tests/node_modules/$module/package.json" 2>/dev/null || true)
  if [ "$installed" != "$pinned" ]; then
    (cd "$browser_tests" && npm ci --ignore-scripts --no-audit --no-fund)
    break
  fi
done
