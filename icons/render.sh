#!/usr/bin/env bash
# Redraws icon.png and icon.ico from icon.svg. The results are committed, so a build never needs this;
# run it after changing the artwork (rsvg-convert draws, ImageMagick packs the .ico).
set -euo pipefail
cd "$(dirname "$0")"
sizes=(16 24 32 48 64 128 256)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for s in "${sizes[@]}"; do
  rsvg-convert -w "$s" -h "$s" icon.svg -o "$tmp/raw-$s.png"
  convert "$tmp/raw-$s.png" "PNG32:$tmp/icon-$s.png"   # always RGBA, whatever the colours
done
cp "$tmp/icon-256.png" icon.png
# Seven images, each 32-bit with alpha.
convert $(printf "$tmp/icon-%s.png " "${sizes[@]}") icon.ico
