#!/usr/bin/env bash
# Opens the Standalone app in a real X window, photographs it and checks the
# editor's face at fixed points; then drags the first knob away and
# double-clicks it back to its default through the X server's own input;
# then tweaks the knob, types an existing preset's name and holds Save down
# for 200 ms, and checks that the saved preset holds the tweak; last, ends
# the app with SIGTERM, SIGHUP and SIGINT in turn, as a logout, a closed
# terminal and Ctrl+C do, and checks that it comes back each time with the
# first knob as it was left and the preset name.
# With --face-only it stops after the face: the Windows build under Wine
# (tools/run-windows-tests.sh) is checked that far.
# Usage: standalone-window.sh <Standalone binary> <output folder> [--face-only]
# Uses the current DISPLAY, or starts its own Xvfb when there is none.
set -euo pipefail

app="$1"
out="$2"
face_only="${3:-}"
mkdir -p "$out"

work="$(mktemp -d)"
pids=()
cleanup()
{
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

fail()
{
    echo "FAIL: $*" >&2
    exit 1
}

if [[ -z "${DISPLAY:-}" ]] || ! xdotool getdisplaygeometry >/dev/null 2>&1; then
    exec {displayfd}<> <(:)
    Xvfb -displayfd "$displayfd" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    read -r -t 20 number <&"$displayfd" || fail "Xvfb did not start"
    export DISPLAY=":$number"
fi

# A private home: the app keeps its settings and the preset folder there.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME"

# Starts the app and finds its main window: the one of its windows that can
# hold the editor; anything smaller (a warning about a missing audio device)
# is dismissed.
start_app()
{
    "$app" >"$work/app.log" 2>&1 &
    app_pid=$!
    pids+=("$app_pid")

    window=""
    for _ in $(seq 100); do
        kill -0 "$app_pid" 2>/dev/null || fail "the app exited: $(cat "$work/app.log")"
        for candidate in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
            eval "$(xdotool getwindowgeometry --shell "$candidate")"
            if ((WIDTH >= 440 && HEIGHT >= 440)); then
                window="$candidate"
            else
                xdotool key --window "$candidate" Return 2>/dev/null || true
            fi
        done
        [[ -n "$window" ]] && break
        sleep 0.2
    done
    [[ -n "$window" ]] || fail "no window of 440 x 440 or more appeared"

    eval "$(xdotool getwindowgeometry --shell "$window")"
    win_x=$X win_y=$Y win_w=$WIDTH win_h=$HEIGHT
}
start_app

# Raised first, so that a window of a test running alongside cannot cover it.
shoot()
{
    xdotool windowraise "$window"
    import -window root "$1"
}

# Colour of one screen pixel as six hex digits.
pixel()
{
    convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- | awk 'NR == 2 { sub(/^#/, "", $3); print tolower(substr($3, 1, 6)) }'
}

# The editor fills the bottom of the window, centred across it; its light top
# strip is the first e5e5e5 row, from the top, in a column left of the menu.
# A slow display may not have painted it yet, so look again for a while.
find_editor()
{
    editor_x=$((win_x + (win_w - 440) / 2))
    editor_y=""
    for _ in $(seq 20); do
        shoot "$out/standalone-window.png"
        editor_y="$(convert "$out/standalone-window.png" -crop "1x$((win_h - 440 + 1))+$((editor_x + 60))+$win_y" -depth 8 txt:- |
            awk -v top="$win_y" 'NR > 1 && tolower($3) == "#e5e5e5" { split($1, at, "[,:]"); print top + at[2]; exit }')"
        [[ -n "$editor_y" ]] && break
        sleep 0.5
    done
    [[ -n "$editor_y" ]] || fail "the editor's light strip is not in the window"
}
find_editor

convert "$out/standalone-window.png" -crop "440x440+$editor_x+$editor_y" +repage "$out/editor.png"

check()
{
    local what="$1" x="$2" y="$3" expected="$4" actual
    actual="$(pixel "$out/editor.png" "$x" "$y")"
    [[ "$actual" == "$expected" ]] || fail "$what at ($x, $y) is #$actual, expected #$expected"
}

check "light strip" 60 15 e5e5e5
check "dark area" 220 35 222222
check "cassette body" 20 50 e2883a
check "left tape pack centre" 135 175 e2883a
check "left tape pack" 135 115 222222
check "right roller" 375 285 222222
check "first knob's ring" 44 372 e5e5e5

if [[ "$face_only" == --face-only ]]; then
    echo "editor window's face checked; screenshots in $out"
    exit 0
fi

# The first knob's picture, pointer and value text, with the wheels left out.
knob()
{
    shoot "$work/screen.png"
    convert "$work/screen.png" -crop "88x62+$editor_x+$((editor_y + 365))" +repage "$1"
}

# The preset box with the name it shows.
preset_box()
{
    shoot "$work/screen.png"
    convert "$work/screen.png" -crop "210x28+$((editor_x + 90))+$((editor_y + 1))" +repage "$1"
}

same_picture()
{
    [[ "$(compare -metric AE "$1" "$2" null: 2>&1 || true)" == 0 ]]
}

# Two pictures of the box in a row alike (box-now.png holds the last), and
# the box against a picture of it taken earlier.
box_settled()
{
    [[ -f "$work/box-now.png" ]] && cp "$work/box-now.png" "$work/box-before.png"
    preset_box "$work/box-now.png"
    [[ -f "$work/box-before.png" ]] && same_picture "$work/box-before.png" "$work/box-now.png"
}
box_matches()
{
    preset_box "$work/box-restarted.png"
    same_picture "$1" "$work/box-restarted.png"
}

# Whether the knob's picture now differs from (or matches) a reference.
knob_differs()
{
    knob "$work/knob-now.png"
    ! same_picture "$1" "$work/knob-now.png"
}
knob_matches()
{
    knob "$work/knob-now.png"
    same_picture "$1" "$work/knob-now.png"
}
# Two pictures in a row alike: the app has handled the whole gesture.
knob_settled()
{
    cp "$work/knob-now.png" "$work/knob-before.png"
    knob_matches "$work/knob-before.png"
}

# Tries a check until it passes: a loaded machine repaints and saves late, so
# there is no fixed pause, only a cap of 30 s for what never happens. The cap
# is on the clock, not on the tries: a try that photographs the screen may
# take longer than its pause, and the caller must fail with its own message
# well before the test as a whole runs out of time.
eventually()
{
    local deadline=$((SECONDS + 30))
    until "$@"; do
        ((SECONDS < deadline)) || return 1
        sleep 0.1
    done
}

knob "$work/knob-default.png"

knob_x=$((editor_x + 44))
knob_y=$((editor_y + 388))
drag_first_knob_up()
{
    xdotool mousemove "$knob_x" "$knob_y" mousedown 1
    for step in 10 20 30 40 50 60; do
        xdotool mousemove "$knob_x" $((knob_y - step))
        sleep 0.05
    done
    xdotool mouseup 1
}
drag_first_knob_up
eventually knob_differs "$work/knob-default.png" || fail "dragging the first knob up did not move it"

xdotool mousemove "$knob_x" "$knob_y" click --repeat 2 --delay 80 1
eventually knob_matches "$work/knob-default.png" || fail "a double-click did not return the first knob to its default"

# Tweak, type the name of another factory preset, and press Save as a person
# does. The box's text is committed when the button goes down; that must
# name the sound, not load "LoFi" (saturation 0.83 dB) over the tweak.
drag_first_knob_up
eventually knob_differs "$work/knob-default.png" || fail "dragging the first knob up again did not move it"
eventually knob_settled || fail "the first knob does not come to rest"
cp "$work/knob-now.png" "$work/knob-tweaked.png"

xdotool mousemove $((editor_x + 150)) $((editor_y + 15)) click 1
sleep 0.5
xdotool type --delay 60 "LoFi"
sleep 0.3
xdotool mousemove $((editor_x + 325)) $((editor_y + 15)) mousedown 1
sleep 0.2
xdotool mouseup 1

preset="$XDG_CONFIG_HOME/Application Support/Quillfen/Tape/usr_LoFi.mtpreset"
eventually test -f "$preset" || fail "Save wrote no usr_LoFi.mtpreset"
[[ "$(stat -c %s "$preset")" == 205 ]] || fail "usr_LoFi.mtpreset is not a 205-byte preset"
# The saturation child spans bytes 126 to 168; its value is the double at 160,
# before the child's own (empty) child count.
saturation="$(od -A n -t f8 -j 160 -N 8 "$preset" | tr -d ' ')"
awk -v s="$saturation" 'BEGIN { exit !(s > 3.0) }' \
    || fail "the saved preset holds saturation $saturation dB, not the tweak"
knob "$work/knob-after-save.png"
same_picture "$work/knob-tweaked.png" "$work/knob-after-save.png" \
    || fail "the first knob moved when the name was typed and saved"

# A logout or shutdown sends SIGTERM, a closed terminal SIGHUP, Ctrl+C
# SIGINT: each time the app saves its session and exits cleanly, and comes
# back with the knob as it was left and with the preset's name. Before each
# further signal the knob is changed (back to its default, then up again),
# so a session that was not saved shows as the previous round's knob.
eventually box_settled || fail "the preset box does not come to rest"
exited() { ! kill -0 "$app_pid" 2>/dev/null; }
for signal in TERM HUP INT; do
    case $signal in
        HUP)
            xdotool mousemove "$knob_x" "$knob_y" click --repeat 2 --delay 80 1
            eventually knob_matches "$work/knob-default.png" || fail "a double-click did not return the first knob to its default"
            ;;
        INT)
            drag_first_knob_up
            eventually knob_differs "$work/knob-default.png" || fail "dragging the first knob up did not move it"
            ;;
    esac
    eventually knob_settled || fail "the first knob does not come to rest"
    cp "$work/knob-now.png" "$work/knob-left.png"

    kill -"$signal" "$app_pid"
    eventually exited || fail "the app did not quit on SIG$signal"
    wait "$app_pid" || fail "the app did not exit cleanly on SIG$signal (status $?)"

    start_app
    find_editor
    knob_x=$((editor_x + 44)) knob_y=$((editor_y + 388))
    eventually knob_matches "$work/knob-left.png" || fail "the first knob's setting was lost when the app was ended with SIG$signal"
    eventually box_matches "$work/box-now.png" || fail "the preset box did not show the preset's name again after the app was ended with SIG$signal"
done

echo "editor window checked; screenshots in $out"
