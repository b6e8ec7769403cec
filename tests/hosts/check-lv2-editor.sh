#!/usr/bin/env bash
# Opens the LV2 bundle's editor the way Linux hosts do, through jalv.gtk3
# (suil embedding our X11 editor) on a dummy JACK server, with a factory
# preset loaded by jalv itself, and checks in the real window what a person
# sees: the cassette face, the knobs at the preset's port values, its name
# in the box (Save saves under it), the keys and a drag turning a knob, and
# what a key sets heard in jalv's output.
# jalv 1.6.6 prints none of the port writes of a plug-in's editor; our own
# LV2 host (tests/lv2ui) checks those. Needs an X display.
set -euo pipefail

source "$(dirname "$0")/dummy-jack.sh"
run_with_private_shm "$0" "$@"

uri=$1
screenshot=$2
export LV2_PATH=$(realpath "$(dirname "$3")")/$(basename "$3")
work=$(mktemp -d)
trap 'stop_dummy_jack ${jalv_pid:-}; rm -rf "$work"' EXIT
export HOME=$work XDG_CONFIG_HOME=$work/.config

fail() { echo "FAIL: $*" >&2; [ -f "$work/jalv.log" ] && cat "$work/jalv.log" >&2; exit 1; }

start_dummy_jack "mt-ui-$RANDOM"

# Bass Movement, the second factory preset: Low Pass at its 8 kHz minimum.
jalv.gtk3 -n marrowtone-ui --preset "$uri:preset2" "$uri" > "$work/jalv.log" 2>&1 &
jalv_pid=$!

# A loaded machine starts jalv and paints late: no fixed pauses, only caps
# of 30 s for a window or a face that never comes.
window=
for _ in $(seq 300); do
    window=$(xdotool search --onlyvisible --pid "$jalv_pid" --name "Marrowtone" 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || fail "jalv.gtk3 showed no Marrowtone window"

pixel() { convert "$screenshot" -format "%[hex:p{$1,$2}]" info: | cut -c1-6; }

mkdir -p "$(dirname "$screenshot")"
for _ in $(seq 60); do
    import -window "$window" "$screenshot" && [ "$(pixel 20 60)" = E2883A ] && break
    sleep 0.5
done
expect() {
    local got
    got=$(pixel "$1" "$2")
    [ "$got" = "$3" ] || fail "pixel ($1,$2) is $got, expected $3 ($4)"
}

# The editor sits at the window's top left; the same points as the
# editor's own painting tests.
expect 200 15 E5E5E5 "light top strip"
expect 20 60 E2883A "orange cassette body"
expect 5 420 222222 "dark lower area"
expect 135 175 E2883A "orange centre of the left tape pack"
expect 65 285 222222 "left guide roller"

# A knob's pointer, from the centre of its drawing (x, 388), at its minimum
# points to the lower left, to (x - 6, 396).
light=E5E5E5 dark=222222
expect 126 396 $light "Low Pass pointer at the preset's 8 kHz"
preset_file="$XDG_CONFIG_HOME/Application Support/Quillfen/Tape/usr_Bass Movement.mtpreset"

press() { xdotool mousemove --window "$window" "$1" "$2"; sleep 0.2; xdotool mousedown 1; sleep 0.15; xdotool mouseup 1; sleep 0.3; }
settle() { sleep 0.5; import -window "$window" "$screenshot"; }

# Save saves under the name the box shows: the preset jalv loaded.
press 325 14
for _ in $(seq 50); do [ -f "$preset_file" ] && break; sleep 0.1; done
[ -f "$preset_file" ] || fail "Save wrote no usr_Bass Movement preset: the box did not show the preset jalv loaded"

# Saturation by keys: a click gives the knob the keyboard, Home its minimum.
press 44 388
xdotool key Home
settle
expect 38 396 $light "Saturation pointer at its minimum after Home"

# And by a drag upwards, a few pixels at a time.
xdotool mousemove --window "$window" 44 390; sleep 0.2; xdotool mousedown 1; sleep 0.15
for step in $(seq 10); do xdotool mousemove --window "$window" 44 $((390 - 6 * step)); sleep 0.05; done
xdotool mouseup 1
settle
expect 38 396 $dark "Saturation pointer off its minimum after the drag"

# What the editor sets is what jalv plays: it reaches the playing plug-in
# only as a write to the port. With no input the output is the hiss alone,
# at the preset's -69.93 dB Noise; Page Up on the Noise knob takes it to the
# next multiple of 6 dB, -66 dB: 3.93 dB more.
hiss_level() {
    rm -f "$work/hiss.wav"
    jack_rec -f "$work/hiss.wav" -d 1 -b 32 marrowtone-ui:audio_out_1 > /dev/null 2>&1
    sox "$work/hiss.wav" -n stats 2>&1 | awk '/^RMS lev dB/ { print $4 }'
}
before=$(hiss_level)
press 220 388
xdotool key Prior
sleep 0.5
after=$(hiss_level)
awk -v a="$after" -v b="$before" 'BEGIN { d = a - b; exit !(d > 3.43 && d < 4.43) }' \
    || fail "the hiss went from $before dB to $after dB, not 3.93 dB up, after Page Up on Noise"

echo "LV2 editor works in jalv.gtk3: $screenshot"
