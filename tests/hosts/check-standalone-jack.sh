#!/usr/bin/env bash
# The Standalone app as a JACK client, on a dummy JACK server. Its first start
# goes to JACK by itself: the client "Marrowtone" registers in_1, in_2,
# out_1 and out_2, connects its outputs to the system's playback and leaves
# its inputs to the user. A tone patched into each input comes out of the
# same side processed, with the drive of the saved session: the third
# harmonic that the saturation adds, the other side's tone kept apart. Then
# the server stops under the app: the app keeps its window, answers the
# mouse (a double-click returns Saturation to 0 dB) and saves its session on
# SIGTERM, with the input muted for ALSA as JUCE has it; started again on a
# new server it is on JACK at once, input live, with the clean sound of the
# knob as it was left, and a tone in one input alone comes out of both.
# Usage: check-standalone-jack.sh <Standalone binary> <tone probe>
set -euo pipefail

source "$(dirname "$0")/dummy-jack.sh"
run_with_private_shm "$0" "$@"

app=$(realpath "$1")
probe=$(realpath "$2")
source "$(dirname "$0")/../editor/standalone-app.sh"
trap 'stop_all; stop_dummy_jack; rm -rf "$work"' EXIT

use_a_display
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
settings="$HOME/.config/Marrowtone.settings"
mkdir -p "$HOME/.config"

# A saved session and no audio setup: the app's first start. The session is
# the app's own state block: Saturation +18 dB, Noise -80 dB, Wow and
# Flutter 0 %, Low Pass 18000 Hz.
session='247.VMjLg3N....O+fWarAhckI2bo8la8HRLt.iHfTlai8FYo41Y8HRUTYTK3HxO9.BOTEFbkABTxU1bkQWOhPTYlEVcrQmH9vCTAIUPMARZj0iHlwVczQWYxIBH1EFa0UVOh.iKvHxK9vCTAIUPMARZj0iHr81cPE1byIBH1EFa0UVOhDCNv.CLt.iHu3COPEjTA0DHoQVOh31aoMWYh.hcgwVck0iHsfCLt.iHu3COPEjTA0DHoQVOhLWXzUmbgQWZu4lHfXWXrUWY8HRL33BLh7hO7.UPRETSfjFY8HxcucmHfXWXrUWY8HBLt.iHu3COuPUXvUlO..'
cat >"$settings" <<SETTINGS
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="filterState" val="$session"/>
</PROPERTIES>
SETTINGS

server="mt-app-$RANDOM"
start_dummy_jack "$server"

ports() { jack_lsp -s "$server" 2>/dev/null | grep '^Marrowtone:' | xargs; }
ports_registered() { [[ "$(ports)" == "Marrowtone:in_1 Marrowtone:in_2 Marrowtone:out_1 Marrowtone:out_2" ]]; }
# Each of the app's ports with what it is connected to, on one line.
connections() { jack_lsp -c -s "$server" 2>/dev/null | awk '/^[^ ]/ { if (line != "") print line; line = $0; next } { line = line " ->" $1 } END { print line }' | grep '^Marrowtone:'; }

# Tones at -12 dBFS into the inputs given (by default 1000 Hz into in_1 and
# 1250 Hz into in_2); the probe prints "PORT FREQUENCY LEVEL" for each tone
# and its third in both outputs.
level() { awk -v port="$1" -v f="$2" '$1 == port && $2 == f { print $3 }' "$work/probe.txt"; }
play_tones()
{
    local tones=("$@")
    ((${#tones[@]})) || tones=(1000:Marrowtone:in_1 1250:Marrowtone:in_2)
    timeout 30 "$probe" -12 "${tones[@]}" -- Marrowtone:out_1 Marrowtone:out_2 >"$work/probe.txt" 2>&1 ||
        fail "the tone probe failed: $(cat "$work/probe.txt")"
    cat "$work/probe.txt"
}
# A level against a bound, in dB: "above" or "below" it.
expect()
{
    local what=$1 level=$2 relation=$3 bound=$4
    awk -v l="$level" -v b="$bound" -v r="$relation" 'BEGIN { exit !(r == "above" ? l > b : l < b) }' ||
        fail "$what is $level dB, expected $relation $bound dB"
}
# One output: its own tone's level in dBFS and its third harmonic in dB
# against it, each within bounds, and the other side's tone 40 dB down.
check_side()
{
    local port=$1 own=$2 other=$3 tone_from=$4 tone_to=$5 third_from=$6 third_to=$7 tone third crosstalk
    tone=$(level "$port" "$own")
    third=$(awk -v a="$(level "$port" $((own * 3)))" -v b="$tone" 'BEGIN { print a - b }')
    crosstalk=$(awk -v a="$(level "$port" "$other")" -v b="$tone" 'BEGIN { print a - b }')
    expect "$port's $own Hz tone" "$tone" above "$tone_from"
    expect "$port's $own Hz tone" "$tone" below "$tone_to"
    expect "$port's third harmonic against its tone" "$third" above "$third_from"
    expect "$port's third harmonic against its tone" "$third" below "$third_to"
    expect "the other side's $other Hz tone in $port, against its own" "$crosstalk" below -40
}

# ---- First start on a running server ---------------------------------
start_app
eventually ports_registered || fail "the app's JACK ports are '$(ports)', expected in_1, in_2, out_1, out_2"
connections
[[ "$(connections)" == $'Marrowtone:in_1\nMarrowtone:in_2\nMarrowtone:out_1 ->system:playback_1\nMarrowtone:out_2 ->system:playback_2' ]] ||
    fail "the app's connections are not its outputs to the system's playback alone"

# Saturation at +18 dB drives the -12 dBFS tones into the curve: they come
# out near 0 dBFS with a third harmonic 17 dB below them (measured 0.9 dBFS
# and -17 dB; a straight wire would give -12 dBFS and no third at all).
play_tones
check_side Marrowtone:out_1 1000 1250 -3 3 -25 -10
check_side Marrowtone:out_2 1250 1000 -3 3 -25 -10

# ---- The server goes away ---------------------------------------------
# Two seconds for the app to go down with the server, if it were to.
stop_process "$jack_pid"
sleep 2
kill -0 "$app_pid" 2>/dev/null || fail "the app ended with the JACK server: $(cat "$work/app.log")"
xdotool search --onlyvisible --pid "$app_pid" >/dev/null || fail "the app's window went with the JACK server"

# Its editor fills the window's bottom, centred; the light strip at its top
# tells where it is. A double-click on the first knob, Saturation, returns
# it to its default, 0 dB: its light pointer then stands straight up.
editor_pixel()
{
    import -window root -crop "1x1+$((editor_x + $1))+$((editor_y + $2))" -depth 8 txt:- |
        awk 'NR == 2 { print tolower(substr($3, 2, 6)) }'
}
pointer_up() { local colour; colour=$(editor_pixel 44 378); ((16#${colour:0:2} > 0x90)); }
eval "$(xdotool getwindowgeometry --shell "$window")"
editor_x=$((X + (WIDTH - 440) / 2)) editor_y=$((Y + HEIGHT - 441))
strip=$(editor_pixel 60 15)
[[ "$strip" == e5e5e5 ]] || fail "the editor is not at the window's bottom (#$strip where its light strip should be)"
! pointer_up || fail "Saturation's pointer stands up before the double-click, not at +18 dB"
xdotool mousemove $((editor_x + 44)) $((editor_y + 388)) click --repeat 2 --delay 80 1
eventually pointer_up || fail "with the server gone, a double-click did not return Saturation to 0 dB"

exited() { ! kill -0 "$app_pid" 2>/dev/null; }
kill -TERM "$app_pid"
eventually exited || fail "the app did not quit on SIGTERM after the server went away"
wait "$app_pid" || fail "the app did not exit cleanly on SIGTERM after the server went away (status $?)"
grep -q 'deviceType="JACK"' "$settings" || fail "the app did not keep its JACK setup: $(cat "$settings")"
! grep -qF "$session" "$settings" || fail "the app did not save its session after the server went away"
# JUCE's guard against a microphone feeding the speakers stays on for ALSA:
# only on JACK is the input live.
grep -qF '<VALUE name="shouldMuteInput" val="1"/>' "$settings" || fail "the app saved its input unmuted for ALSA"

# ---- Started again on a new server --------------------------------------
# The setup the first start chose is the app's own now: it is on JACK at
# once, connected as before, with Saturation at 0 dB: the tones come out at
# their own level, the third harmonic 46 dB below them.
start_dummy_jack "$server"
start_app
eventually ports_registered || fail "started again, the app's JACK ports are '$(ports)'"
[[ "$(connections)" == $'Marrowtone:in_1\nMarrowtone:in_2\nMarrowtone:out_1 ->system:playback_1\nMarrowtone:out_2 ->system:playback_2' ]] ||
    fail "started again, the app's connections are not its outputs to the system's playback alone"
play_tones
check_side Marrowtone:out_1 1000 1250 -13 -11 -200 -40
check_side Marrowtone:out_2 1250 1000 -13 -11 -200 -40

# A mono source patched into one input alone comes out on both sides.
play_tones 1000:Marrowtone:in_1
for port in Marrowtone:out_1 Marrowtone:out_2; do
    expect "$port's 1000 Hz tone from in_1 alone" "$(level "$port" 1000)" above -13
    expect "$port's 1000 Hz tone from in_1 alone" "$(level "$port" 1000)" below -11
done

echo "the Standalone app runs as a JACK client and outlives its server"
