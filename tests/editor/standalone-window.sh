#!/usr/bin/env bash
# Opens the Standalone app in a real X window, photographs it and checks the
# editor's face at fixed points; then drags the first knob away and
# double-clicks it back to its default through the X server's own input;
# then tweaks the knob, types an existing preset's name and holds Save down
# for 200 ms, and checks that the saved preset holds the tweak; last, ends
# the app with SIGTERM, SIGHUP and SIGINT in turn, as a logout, a closed
# terminal and Ctrl+C do, and checks that it comes back each time with the
# first knob as it was left and the preset name. Last, the keyboard alone:
# Tab walks the controls with the focus drawn, the knobs follow the slider
# keys, a preset is picked and saved, and the Replace question is answered
# with keys; the saved files hold the values the keys asked for.
# With --wine (the Windows build under Wine, tools/run-windows-tests.sh) it
# checks the face and then a few keys by what they leave after a restart.
# Usage: standalone-window.sh <Standalone binary> <output folder> [--wine]
# Uses the current DISPLAY, or starts its own Xvfb when there is none.
set -euo pipefail

app="$1"
out="$2"
mode="${3:-}"
mkdir -p "$out"

source "$(dirname "$0")/standalone-app.sh"

use_a_display

# A private home: the app keeps its settings and the preset folder there.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME"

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

# ---- Keyboard ---------------------------------------------------------
# The window takes the keyboard as when the user switches to it. Xvfb has
# no window manager to hand it over, and JUCE takes no key focus from a bare
# XSetInputFocus, so a click on the painted face, which no control takes,
# stands in for the switch. The pointer then rests there, at the face's
# right edge, clear of where the preset menu opens (an item under the
# pointer would be highlighted).
take_keyboard()
{
    xdotool mousemove $((editor_x + 425)) $((editor_y + 300)) click 1
    sleep 0.5
}

press_keys()
{
    xdotool key --delay 120 "$@"
    sleep 0.3
}

# The focus ring's left edge, two pixels inside a control: dark on the light
# strip, orange on the dark area; without it the strip or the dark area.
ring_spot()
{
    case "$1" in
        preset) echo "92 15 222222 e5e5e5" ;;
        save) echo "303 15 222222 e5e5e5" ;;
        knob*) echo "$((88 * (${1#knob} - 1) + 2)) 395 e2883a 222222" ;;
    esac
}
# One pixel of the editor as the screen shows it now, without a screenshot's
# round trip through a file.
editor_pixel()
{
    xdotool windowraise "$window"
    import -window root -crop "1x1+$((editor_x + $1))+$((editor_y + $2))" -depth 8 txt:- |
        awk 'NR == 2 { sub(/^#/, "", $3); print tolower(substr($3, 1, 6)) }'
}
focus_drawn_on()
{
    local x y ring without
    read -r x y ring without <<<"$(ring_spot "$1")"
    [[ "$(editor_pixel "$x" "$y")" == "$ring" ]]
}
# Presses Tab (or Shift+Tab) until the ring shows on the control, at most
# once round: the Standalone's own Options button is a stop too.
tab_to()
{
    local key="$1" control="$2"
    for _ in 1 2 3 4 5 6 7 8; do
        press_keys "$key"
        eventually_briefly focus_drawn_on "$control" && return 0
    done
    fail "$key never drew the focus on the $control"
}
eventually_briefly()
{
    for _ in $(seq 10); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# Whether the first knob's pointer covers a spot: the pointer is light on
# the dark area, from the centre (44, 388) to the ring.
pointer_at()
{
    local colour
    colour="$(editor_pixel "$1" "$2")"
    ((16#${colour:0:2} > 0x90))
}

exited() { ! kill -0 "$app_pid" 2>/dev/null; }

# Under Wine on a virtual display the window is not painted again once it
# has opened, so there the keys are seen by what they leave behind: Tab to
# the first knob and End, Tab to the second and Home, Alt+F4 as a keyboard
# user closes a window, and the app opens again with the knobs as the keys
# set them.
if [[ "$mode" == --wine ]]; then
    ! pointer_at 50 396 && ! pointer_at 126 396 || fail "the knobs already stand where the keys are to turn them"
    take_keyboard
    press_keys Tab Tab End Tab Home alt+F4
    eventually exited || fail "Alt+F4 did not close the app"
    start_app
    find_editor
    eventually pointer_at 50 396 || fail "Tab, Tab and End did not turn the first knob to its maximum"
    eventually pointer_at 126 396 || fail "Tab and Home did not turn the second knob to its minimum"
    echo "editor window's face and keys checked; screenshots in $out"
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
# Tab to the first knob past the preset box and Save, End, Home and Delete:
# the pointer goes to its right end, its left end and back up to 0 dB.
keys_reach_the_first_knob()
{
    take_keyboard
    tab_to Tab preset
    tab_to Tab save
    tab_to Tab knob1
    press_keys End
    eventually pointer_at 50 396 || fail "End did not turn the first knob to its maximum"
    press_keys Home
    eventually pointer_at 38 396 || fail "Home did not turn the first knob to its minimum"
    press_keys Delete
    eventually pointer_at 44 378 || fail "Delete did not return the first knob to its default"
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

# A click on the knob gives it the focus but draws none.
xdotool mousemove "$knob_x" "$knob_y" click 1
sleep 0.5
[[ "$(editor_pixel 2 395)" == 222222 ]] || fail "a click on the first knob drew the keyboard focus"

# The keyboard alone, from here on.
keys_reach_the_first_knob

folder="$XDG_CONFIG_HOME/Application Support/Quillfen/Tape"
# A parameter's value in a preset file: the double after its "id" string, its
# "value" property name and the property's size and type.
preset_value()
{
    local file="$folder/$1.mtpreset" id="$2" at
    at="$(grep -obUa "$id" "$file" | head -1 | cut -d: -f1)"
    od -A n -t f8 -j $((at + ${#id} + 10)) -N 8 "$file" | tr -d ' '
}
# Whether a preset holds these values, in host order: saturation, lowPass,
# noise, wow, flutter.
preset_holds()
{
    local name="$1" id value
    shift
    [[ -f "$folder/$name.mtpreset" ]] || return 1
    for id in saturation lowPass noise wow flutter; do
        value="$(preset_value "$name" "$id")"
        awk -v a="$value" -v b="$1" 'BEGIN { exit !((a - b) ^ 2 < 1e-6) }' || return 1
        shift
    done
}
question_shown()
{
    [[ "$(editor_pixel 220 220)" != e2883a ]]
}

# A name typed into the box (Tab opens it with its text selected), Save with
# Space; then every knob driven by its keys and saved again from Save.
shift_tab_to() { tab_to shift+Tab "$1"; }
shift_tab_to save
shift_tab_to preset
xdotool type --delay 80 "Keys"
tab_to Tab save
press_keys space
eventually test -f "$folder/usr_Keys.mtpreset" || fail "Space on Save wrote no usr_Keys.mtpreset"

tab_to Tab knob1
press_keys Delete Up Up Up shift+Up
tab_to Tab knob2
press_keys Home Page_Up Up
tab_to Tab knob3
press_keys End Page_Down shift+Down
tab_to Tab knob4
press_keys Return
xdotool type --delay 80 "40"
press_keys Return Up
tab_to Tab knob5
press_keys Home Right
for control in knob4 knob3 knob2 knob1 save; do
    shift_tab_to "$control"
done
press_keys space
eventually preset_holds usr_Keys 1.6 9100 -6.1 41 1 \
    || fail "usr_Keys holds $(for id in saturation lowPass noise wow flutter; do preset_value usr_Keys $id; done | xargs), not what the keys set"

# A preset picked from the menu by keys: a name that matches nothing, Down
# opens the menu with nothing ticked, eight Downs pass the heading to HiFi.
shift_tab_to preset
xdotool type --delay 80 "x"
press_keys Down
press_keys Down Down Down Down Down Down Down Down Return
tab_to Tab save
press_keys space
eventually preset_holds usr_HiFi 0 22000 -34.02 1 1 || fail "HiFi was not picked, or not saved as usr_HiFi"

# Saving under another preset's name asks first; Escape keeps the file,
# Return replaces it. (Tab round the question's buttons is proven by the
# unit tests: without a window manager the app does not have the keyboard
# back when the question closes, so the window is switched to again.)
shift_tab_to preset
xdotool type --delay 80 "Keys"
tab_to Tab save
press_keys space
eventually question_shown || fail "Save under an existing name did not ask"
press_keys Escape
sleep 1
question_shown && fail "Escape did not close the question"
preset_holds usr_Keys 1.6 9100 -6.1 41 1 || fail "Escape replaced usr_Keys"
take_keyboard
tab_to Tab save
press_keys space
eventually question_shown || fail "Space on Save did not ask again"
press_keys Return
eventually preset_holds usr_Keys 0 22000 -34.02 1 1 || fail "Return on the question did not replace usr_Keys"

# Where no JACK server answers, the app stays on ALSA as before: the
# sessions above saved no JACK setup.
! grep -q 'deviceType="JACK"' "$HOME/.config/Marrowtone.settings" || fail "the app chose JACK where no server answers"

echo "editor window checked; screenshots in $out"
