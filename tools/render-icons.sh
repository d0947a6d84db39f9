#!/bin/sh
# Renders the PNG sizes of the icon from data/icons/quorlane.svg; run it after
# changing the SVG and commit the results (the build does not need librsvg).
set -eu
cd "$(dirname "$0")/../data/icons"
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "$size"
  rsvg-convert -w "$size" -h "$size" quorlane.svg -o "$size/quorlane.png"
done
