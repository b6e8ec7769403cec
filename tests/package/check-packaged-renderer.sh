#!/usr/bin/env bash
# Runs the renderer taken out of the package, away from the build tree: it
# lists the factory presets, renders a file and shows its manual page.
# Usage: check-packaged-renderer.sh ROOT DEMO-MUSIC-TOOL
set -euo pipefail

root=$(realpath "$1") demo_music=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_CONFIG_HOME=$work/.config
fail() { echo "FAIL: $*" >&2; exit 1; }

render=$root/usr/bin/marrowtone-render
cd "$work"

"$render" --list-presets > presets.txt || fail "--list-presets failed"
grep -qx "Left In The Sun" presets.txt || fail "factory presets missing: $(cat presets.txt)"

"$demo_music" dry.wav --seconds 1 > /dev/null
"$render" dry.wav wet.wav --preset "LoFi" --set wow=40 2> render.log || { cat render.log >&2; fail "rendering failed"; }
[ "$(soxi -s wet.wav)" = "$(soxi -s dry.wav)" ] || fail "output length $(soxi -s wet.wav) differs from input $(soxi -s dry.wav)"
[ "$(soxi -b wet.wav)" = 24 ] || fail "output is not 24-bit"
peak=$(sox wet.wav -n stat 2>&1 | sed -n 's/^Maximum amplitude: *//p')
awk -v peak="$peak" 'BEGIN { exit !(peak > 0.05 && peak <= 1.0) }' || fail "rendered peak $peak is silent or clipped"

LC_ALL=C MANWIDTH=200 man -l "$root/usr/share/man/man1/marrowtone-render.1.gz" > manual.txt 2> man.log || fail "man cannot show the manual page"
[ ! -s man.log ] || { cat man.log >&2; fail "man warns about the manual page"; }
grep -q "marrowtone-render - render an audio file through the Marrowtone cassette-tape effect" <<<"$(tr -s ' ' < manual.txt)" || fail "manual page has no NAME line"

echo "The packaged renderer lists presets, renders and has its manual page"
