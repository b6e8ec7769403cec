#!/usr/bin/env bash
# Lists the built Marrowtone.clap with qtractor's own plug-in scanner, the
# helper qtractor runs on every CLAP file it finds: it loads the library,
# creates and initialises the plug-in and prints one line per plug-in,
#   CLAP|name|audio ins:outs|MIDI ins:outs|parameters:outputs|flags|file|index|id
# (EXT in the flags: the plug-in has an editor).
set -euo pipefail

clap=$(realpath "$1")
scanner=/usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_CONFIG_HOME=$work/.config

fail() { echo "FAIL: $*" >&2; exit 1; }

[ -x "$scanner" ] || fail "qtractor's scanner is missing (apt-get install qtractor)"

# qtractor writes "TYPE:file" lines to the scanner's standard input.
echo "CLAP:$clap" | timeout 60 "$scanner" > "$work/scan.txt" 2> "$work/errors.txt" \
    || fail "the scanner failed: $(cat "$work/errors.txt")"
cat "$work/scan.txt"

[ "$(grep -c '^CLAP|' "$work/scan.txt")" -eq 1 ] || fail "expected exactly one plug-in in $clap"
IFS='|' read -r type name audio midi controls flags file index _ < <(grep '^CLAP|' "$work/scan.txt")
[ "$name" = "Marrowtone" ] || fail "name is '$name'"
[ "$audio" = "2:2" ] || fail "audio ports are '$audio', expected two inputs and two outputs"
[ "$midi" = "0:0" ] || fail "MIDI ports are '$midi', expected none"
[ "$controls" = "5:0" ] || fail "parameters are '$controls', expected five"
[[ ",$flags," == *,EXT,* ]] || fail "flags '$flags' show no editor"
[ "$file" = "$clap" ] || fail "file is '$file'"
[ "$index" = "0" ] || fail "index is '$index'"
echo "qtractor lists $name: $audio audio, $controls parameters, flags $flags"
