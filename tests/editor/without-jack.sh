#!/usr/bin/env bash
# Runs a check of the Standalone app where no JACK server answers: JACK's
# default server gets a name no server has. With --hide-library the machine
# has no JACK at all, as far as the app can tell: the script runs itself again
# in a mount namespace of its own, where every libjack the loader knows of
# reads as an empty file (an empty LD_LIBRARY_PATH would not hide it). The
# check learns what the app should have done with the library from
# MARROWTONE_EXPECT_LIBJACK (read by standalone-app.sh): loaded it to look
# for a server, or gone on without it.
# Usage: without-jack.sh [--hide-library] COMMAND [ARGUMENT...]
set -euo pipefail

export JACK_DEFAULT_SERVER=marrowtone-none JACK_NO_START_SERVER=1
export MARROWTONE_EXPECT_LIBJACK=loaded

if [[ "${1:-}" == --hide-library ]]; then
    shift
    if [[ -n "${MARROWTONE_LIBJACK_HIDDEN:-}" ]]; then
        for library in $(/sbin/ldconfig -p | awk '/\/libjack\.so/ { print $NF }' | xargs -r realpath | sort -u); do
            mount --bind /dev/null "$library"
        done
        export MARROWTONE_EXPECT_LIBJACK=absent
    else
        as_user=()
        [ "$(id -u)" -eq 0 ] || as_user=(--map-root-user)
        if unshare "${as_user[@]}" --mount true 2>/dev/null; then
            MARROWTONE_LIBJACK_HIDDEN=1 exec unshare "${as_user[@]}" --mount bash "$0" --hide-library "$@"
        fi
        echo "without-jack.sh: no mount namespace may be made here, so the app runs with libjack" >&2
    fi
fi

exec "$@"
