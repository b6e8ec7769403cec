#!/usr/bin/env bash
# Opens the built LV2 bundle with the LV2 clients Debian ships that read
# control ports, the checks a Linux DAW's plug-in scan makes and more: lilv's
# lv2ls and lv2info, lv2_validate, lv2file rendering with port values and a
# factory preset (lv2file offers the plug-in no features at all), and the
# jalv console setting ports against a dummy JACK server.
set -euo pipefail

source "$(dirname "$0")/dummy-jack.sh"
run_with_private_shm "$0" "$@"

here=$(cd "$(dirname "$0")" && pwd)
bundle=$(realpath "$1")
uri=$2
work=$(mktemp -d)
trap 'stop_dummy_jack; rm -rf "$work"' EXIT
# The bundle under test and the LV2 specifications, no other copy of it.
mkdir "$work/lv2"
ln -s "$bundle" /usr/lib/lv2/core.lv2 /usr/lib/lv2/presets.lv2 "$work/lv2/"
export LV2_PATH=$work/lv2
export HOME=$work XDG_CONFIG_HOME=$work/.config

fail() { echo "FAIL: $*" >&2; exit 1; }

lv2ls | grep -qxF "$uri" || fail "lv2ls does not list $uri"

lv2info "$uri" > "$work/info.txt" || fail "lv2info cannot read $uri"
grep -qE '^\s*Name:\s*Marrowtone$' "$work/info.txt" || fail "lv2info shows no name Marrowtone"
grep -qE '^\s*Has latency:\s*yes, reported by port 9$' "$work/info.txt" || fail "no latency port"
[ "$(grep -cE 'Type:.*AudioPort' "$work/info.txt")" -eq 4 ] || fail "expected 2 audio inputs and 2 audio outputs"
grep -qE 'Required Features' "$work/info.txt" && fail "the plug-in requires a feature"
# Each parameter as a control port: symbol, name, minimum, maximum, default.
while IFS=: read -r symbol name minimum maximum default; do
    awk -v symbol="$symbol" '/^\tPort [0-9]+:/ { port = "" } /Symbol:/ { current = $2 } current == symbol' "$work/info.txt" > "$work/$symbol.txt"
    grep -q 'lv2core#ControlPort' "$work/$symbol.txt" && grep -qE "Name:\s+$name$" "$work/$symbol.txt" \
        && grep -qE "Minimum:\s+$minimum$" "$work/$symbol.txt" && grep -qE "Maximum:\s+$maximum$" "$work/$symbol.txt" \
        && grep -qE "Default:\s+$default$" "$work/$symbol.txt" \
        || { cat "$work/$symbol.txt" >&2; fail "no control port $symbol ($name, $minimum to $maximum, default $default)"; }
done <<'PORTS'
saturation:Saturation:-24.000000:24.000000:0.000000
lowPass:Low Pass:8000.000000:22000.000000:18000.000000
noise:Noise:-80.000000:0.000000:-20.000000
wow:Wow:0.000000:100.000000:2.000000
flutter:Flutter:0.000000:100.000000:2.000000
PORTS
[ "$(sed -n '/Presets:/,/^$/p' "$work/info.txt" | grep -c .)" -eq 16 ] || fail "lv2info does not list fifteen presets"

# Every statement checked against the LV2 specifications.
lv2_validate "$bundle"/*.ttl "$here/mod-vocabulary.ttl" > "$work/validate.txt" 2>&1 \
    || { cat "$work/validate.txt" >&2; fail "lv2_validate found errors"; }
grep -q 'Found 0 errors' "$work/validate.txt" || { cat "$work/validate.txt" >&2; fail "lv2_validate found errors"; }

# lv2file reads control ports only. A tone through Saturation at +20 dB comes
# out several times louder than through the default 0 dB; a factory preset
# by name renders as its five values given as ports.
sox -n -r 48000 -c 2 -b 24 "$work/tone.wav" synth 1 sine 440 vol 0.3
quiet=(-p noise:-80 -p wow:0 -p flutter:0)
render() { lv2file -i "$work/tone.wav" -o "$work/$1.wav" --ignore-clipping "${@:2}" "$uri" > "$work/lv2file.log" 2>&1 \
               || { cat "$work/lv2file.log" >&2; fail "lv2file could not render $1"; }; }
rms() { sox "$work/$1.wav" -n stat 2>&1 | awk '/RMS +amplitude/ { print $3 }'; }
render default "${quiet[@]}"
render driven "${quiet[@]}" -p saturation:20
render preset -P "Saturation is King"
render preset-ports -p saturation:9.54 -p lowPass:22000 -p noise:-80 -p wow:0 -p flutter:0
awk -v d="$(rms default)" -v s="$(rms driven)" 'BEGIN { exit !(s > 3 * d && d > 0.1) }' \
    || fail "lv2file's saturation port did not drive the sound (RMS $(rms default) at 0 dB, $(rms driven) at +20 dB)"
awk -v a="$(rms preset)" -v b="$(rms preset-ports)" 'BEGIN { exit !(a > 0.3 && (a - b) ^ 2 < (0.001 * b) ^ 2) }' \
    || fail "lv2file's preset rendered RMS $(rms preset), its port values $(rms preset-ports)"

# jalv needs a JACK server; the dummy backend needs no sound card.
start_dummy_jack "mt-check-$RANDOM"

# The console sets ports from the command line and from its prompt, and
# prints the latency port as the plug-in reports it; two seconds of
# processing on the JACK thread, then a clean exit at the end of input.
set +e
{ sleep 1; echo "wow = 40"; echo "controls"; sleep 1; } \
    | timeout 20 jalv -p -n marrowtone-check -c saturation=12 -c lowPass=9000 "$uri" > "$work/jalv.log" 2>&1
status=$?
set -e
if [ "$status" -ne 0 ]; then
    cat "$work/jalv.log" >&2
    fail "jalv exited with $status"
fi
grep -q "Sample rate:  48000 Hz" "$work/jalv.log" || { cat "$work/jalv.log" >&2; fail "jalv did not activate the plug-in"; }
grep -qi "error\|failed" "$work/jalv.log" && { cat "$work/jalv.log" >&2; fail "jalv reported an error"; }
for control in "saturation = 12.000000" "lowPass = 9000.000000" "wow = 40.000000" "latency = 578.000000"; do
    grep -qF "$control" "$work/jalv.log" || { cat "$work/jalv.log" >&2; fail "jalv shows no $control"; }
done

echo "LV2 bundle read by lv2ls, lv2info and lv2_validate, rendered by lv2file and driven in jalv"
