#!/usr/bin/env bash
# Turns the editor's logo badge into a desktop icon: the badge is a PNG
# embedded in assets/logo.svg, placed on its 160 x 160 canvas the way the SVG
# places it, then scaled to the icon size. Needs ImageMagick's convert.
# Usage: make-icon.sh LOGO.svg SIZE OUT.png
set -euo pipefail

logo=$1 size=$2 out=$3
badge=$(mktemp --suffix=.png)
trap 'rm -f "$badge"' EXIT

sed -n 's/.*data:image\/png;base64,\([^"]*\)".*/\1/p' "$logo" | base64 -d > "$badge"
[ -s "$badge" ] || { echo "make-icon.sh: no embedded PNG in $logo" >&2; exit 1; }

convert -size 160x160 xc:none "$badge" -geometry +3+3 -composite \
    -resize "${size}x${size}" -strip -define png:exclude-chunks=date,time "png32:$out"
