#!/bin/sh
# The desktop entry and the AppStream metainfo pass their validators; the
# icon exists in every size it is installed in, at that size.
# Exit status 77 means skipped (a validator is not installed).
set -eu
data=$1
for tool in desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || {
    echo "$tool is not installed: skipped"
    exit 77
  }
done
desktop-file-validate "$data/org.quorlane.Quorlane.desktop"
appstreamcli validate --no-net "$data/org.quorlane.Quorlane.metainfo.xml"
for size in 16 22 24 32 48 64 128 256; do
  png=$data/icons/$size/quorlane.png
  # Width and height are the big-endian words at bytes 16 and 20.
  dimensions=$(od -An -tu1 -j16 -N8 "$png" | tr -s ' ' | sed 's/^ //')
  expected="0 0 $((size / 256)) $((size % 256)) 0 0 $((size / 256)) $((size % 256))"
  [ "$dimensions" = "$expected" ] || {
    echo "FAILED: $png is not $size by $size ($dimensions)" >&2
    exit 1
  }
done
