#!/usr/bin/env bash
# Opens the Standalone app on desktops scaled to 100 %, 150 % and 200 %, each
# its own virtual X display, and checks that the editor is 440 x scale
# physical pixels (its orange cassette body 420 x 300 at 100 %), and that at
# 200 % the first knob has the fine detail its picture at 100 %, enlarged,
# lacks.
# On Linux a desktop says its scale as GNOME does, through an XSETTINGS
# daemon (xsettingsd): Gdk/WindowScalingFactor, the whole part, and Xft/DPI,
# 96 dots per inch times the scale; and a window manager runs (openbox),
# since JUCE takes the desktop's scale only where one publishes the work
# area. With --wine the app is the Windows build under Wine (the launcher
# given runs it), and the scale is Windows' DPI setting (LogPixels) in the
# current Wine prefix.
# Usage: standalone-scaled-desktop.sh <Standalone binary> <output folder> [--wine]
set -euo pipefail

app="$1"
out="$2"
mode="${3:-}"
mkdir -p "$out"

source "$(dirname "$0")/standalone-app.sh"

# A private home: the app keeps its settings there, openbox its own; under
# Wine the prefix is the caller's.
if [[ "$mode" != --wine ]]; then
    export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
    mkdir -p "$HOME"
fi

# The desktop at one scale: the display, the window manager, the settings.
start_desktop()
{
    local scale=$1 whole dpi
    whole=$(awk -v s="$scale" 'BEGIN { printf "%d", s }')
    dpi=$(awk -v s="$scale" 'BEGIN { printf "%d", 96 * 1024 * s }')

    exec {displayfd}<> <(:)
    Xvfb -displayfd "$displayfd" -screen 0 2048x1536x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    read -r -t 20 number <&"$displayfd" || fail "Xvfb did not start"
    export DISPLAY=":$number"

    if [[ "$mode" == --wine ]]; then
        wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$((dpi / 1024))" /f >/dev/null 2>&1
        wineserver -k 2>/dev/null || true
        wineserver -w
        return
    fi

    printf 'Gdk/WindowScalingFactor %s\nXft/DPI %s\n' "$whole" "$dpi" >"$work/xsettingsd.conf"
    xsettingsd -c "$work/xsettingsd.conf" >"$work/xsettingsd.log" 2>&1 &
    pids+=($!)
    openbox >"$work/openbox.log" 2>&1 &
    pids+=($!)
    has_work_area() { xprop -root _NET_WORKAREA 2>/dev/null | grep -q '='; }
    has_settings() { xprop -root -len 0 >/dev/null 2>&1 && xdotool getdisplaygeometry >/dev/null 2>&1; }
    eventually has_work_area || fail "openbox published no work area"
    eventually has_settings || fail "the display does not answer"
}

# The orange cassette body's box in the window's picture, as WxH+X+Y.
body_box()
{
    convert "$1" -fill black +opaque "#e2883a" -trim -format '%wx%h%O' info: 2>/dev/null
}

# Fine detail of a picture: the root-mean-square difference between its grey
# levels and their 3 x 3 box blur (0 to 1).
detail()
{
    convert "$1" -colorspace Gray "$work/grey.png"
    convert "$work/grey.png" -define convolve:scale='!' -morphology Convolve Square:1 "$work/blurred.png"
    # compare's status says the pictures differ, which they do.
    { compare -metric RMSE "$work/grey.png" "$work/blurred.png" null: 2>&1 || true; } | sed 's/.*(\(.*\))/\1/'
}

table="scale  window       editor     body"
for scale in 1 1.5 2; do
    start_desktop "$scale"
    start_app
    shot="$out/standalone-at-$scale.png"

    # A window border of one unit puts the editor half a pixel off the grid at
    # 150 %, and the body's edges may take one pixel more.
    expected_body="$(awk -v s="$scale" 'BEGIN { printf "%dx%d", 420 * s, 300 * s }')"
    painted_at_scale()
    {
        import -window "$window" "$shot" 2>/dev/null || return 1
        box="$(body_box "$shot")"
        awk -v box="$box" -v s="$scale" 'BEGIN { split (box, b, "[x+]"); w = b[1] - 420 * s; h = b[2] - 300 * s
                                                 exit !(w >= 0 && w <= 1 && h >= 0 && h <= 1) }'
    }
    eventually painted_at_scale || fail "at $scale the cassette body is ${box:-not there}, expected $expected_body"

    eval "$(xdotool getwindowgeometry --shell "$window")"
    IFS='x+' read -r body_w body_h body_x body_y <<<"$box"
    editor_x=$(awk -v x="$body_x" -v s="$scale" 'BEGIN { printf "%d", x - 10 * s }')
    editor_y=$(awk -v y="$body_y" -v s="$scale" 'BEGIN { printf "%d", y - 40 * s }')
    editor_side=$(awk -v s="$scale" 'BEGIN { printf "%d", 440 * s }')
    # The editor fills the window's width but for a thin border.
    awk -v w="$WIDTH" -v e="$editor_side" -v s="$scale" 'BEGIN { exit !(w >= e && w <= e + 4 * s) }' \
        || fail "at $scale the window is $WIDTH wide for an editor of $editor_side"
    table+=$'\n'"$(printf '%-6s %-12s %-10s %s' "$scale" "${WIDTH}x${HEIGHT}" "${editor_side}x${editor_side}" "${body_w}x${body_h}")"

    # The first knob with its ring, 48 x 48 at 100 %.
    knob_side=$(awk -v s="$scale" 'BEGIN { printf "%d", 48 * s }')
    knob_x=$(awk -v x="$editor_x" -v s="$scale" 'BEGIN { printf "%d", x + 20 * s }')
    knob_y=$(awk -v y="$editor_y" -v s="$scale" 'BEGIN { printf "%d", y + 365 * s }')
    convert "$shot" -crop "${knob_side}x${knob_side}+$knob_x+$knob_y" +repage "$out/standalone-knob-at-$scale.png"

    stop_all
done
echo "$table"

convert "$out/standalone-knob-at-1.png" -filter Triangle -resize 200% "$out/standalone-knob-at-1-enlarged.png"
sharp="$(detail "$out/standalone-knob-at-2.png")"
enlarged="$(detail "$out/standalone-knob-at-1-enlarged.png")"
gain="$(awk -v a="$sharp" -v b="$enlarged" 'BEGIN { printf "%.2f", (a * a) / (b * b) }')"
echo "the knob at 200 % has $gain times the fine detail of the one at 100 % enlarged"
awk -v g="$gain" 'BEGIN { exit !(g > 1.6) }' || fail "the knob at 200 % is no sharper than the one at 100 % enlarged ($gain)"

echo "the Standalone app follows the desktop's scale; screenshots in $out"
