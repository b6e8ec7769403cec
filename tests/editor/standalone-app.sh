# What the checks on the Standalone app's real window share: a scratch
# folder, the processes they start (stopped last one first on exit), failing
# with a message, waiting on the clock for a check to pass, a display, and
# starting the app. Sourced by standalone-window.sh,
# standalone-scaled-desktop.sh and tests/hosts/check-standalone-jack.sh,
# which set $app first.

work="$(mktemp -d)"
pids=()
stop_all()
{
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    pids=()
}
trap 'stop_all; rm -rf "$work"' EXIT

fail()
{
    echo "FAIL: $*" >&2
    exit 1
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

# The current DISPLAY, or an Xvfb of the script's own when there is none.
use_a_display()
{
    if [[ -z "${DISPLAY:-}" ]] || ! xdotool getdisplaygeometry >/dev/null 2>&1; then
        exec {displayfd}<> <(:)
        Xvfb -displayfd "$displayfd" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
        pids+=($!)
        read -r -t 20 number <&"$displayfd" || fail "Xvfb did not start"
        export DISPLAY=":$number"
    fi
}

# Starts the app and finds its main window, the one that can hold the editor
# (window, with win_x, win_y, win_w, win_h); anything smaller (a warning
# about a missing audio device) is dismissed.
start_app()
{
    "$app" >"$work/app.log" 2>&1 &
    app_pid=$!
    pids+=("$app_pid")

    window=""
    main_window_shown()
    {
        kill -0 "$app_pid" 2>/dev/null || fail "the app exited: $(cat "$work/app.log")"
        for candidate in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
            eval "$(xdotool getwindowgeometry --shell "$candidate")"
            if ((WIDTH >= 440 && HEIGHT >= 440)); then
                window="$candidate"
            else
                xdotool key --window "$candidate" Return 2>/dev/null || true
            fi
        done
        [[ -n "$window" ]]
    }
    eventually main_window_shown || fail "no window of 440 x 440 or more appeared"

    # The app looks for a JACK server through libjack, which it loads itself;
    # without the library it opens all the same (tests/editor/without-jack.sh).
    case "${MARROWTONE_EXPECT_LIBJACK:-}" in
        loaded) grep -q '/libjack\.so' "/proc/$app_pid/maps" || fail "the app did not load libjack to look for a JACK server" ;;
        absent) ! grep -q '/libjack\.so' "/proc/$app_pid/maps" || fail "the app loaded libjack, which was to be hidden" ;;
    esac

    eval "$(xdotool getwindowgeometry --shell "$window")"
    win_x=$X win_y=$Y win_w=$WIDTH win_h=$HEIGHT
}
