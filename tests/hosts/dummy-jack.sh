# Sourced by the jalv checks: a dummy JACK server that lives exactly as long
# as the check. JACK keeps a machine-wide registry of servers in /dev/shm
# with eight slots; a server that is not stopped cleanly keeps its slot, and
# after a few such runs no server starts at all. So each check gets a
# /dev/shm of its own where the system allows it, stops its clients before
# its server, waits for both, and removes whatever they left behind.

# Re-runs the calling script in its own mount and process namespaces with a
# private /dev/shm: nothing it creates there is seen by other runs, and
# nothing it starts outlives it. Where namespaces are not permitted, the
# script goes on in the shared /dev/shm and relies on the clean stop below.
run_with_private_shm()
{
    [ -n "${MARROWTONE_PRIVATE_SHM:-}" ] && return 0
    local script=$1
    shift
    local as_user=()
    [ "$(id -u)" -eq 0 ] || as_user=(--map-root-user)
    local namespace=(unshare "${as_user[@]}" --mount --pid --fork --kill-child)
    "${namespace[@]}" sh -c 'mount -t tmpfs -o mode=1777 tmpfs /dev/shm' > /dev/null 2>&1 || return 0
    MARROWTONE_PRIVATE_SHM=1 exec "${namespace[@]}" \
        bash -c 'mount -t tmpfs -o mode=1777 tmpfs /dev/shm && exec bash "$@"' bash "$script" "$@"
}

# Starts jackd on the dummy backend under a name of its own and waits until
# it answers. No client may touch JACK before the server has set up its
# shared memory: a client that comes first creates the registry itself, and
# in a fresh /dev/shm the clients after it then crash. Nor may a client
# start a server of its own. Keep the name short: JACK 1.9.21's clients
# abort on server names of 24 characters or more.
start_dummy_jack()
{
    export JACK_DEFAULT_SERVER=$1 JACK_NO_START_SERVER=1
    jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 > "$work/jack.log" 2>&1 &
    jack_pid=$!
    for _ in $(seq 100); do
        if compgen -G "/dev/shm/jack_${JACK_DEFAULT_SERVER}_*" > /dev/null; then
            jack_lsp -s "$JACK_DEFAULT_SERVER" > /dev/null 2>&1 && return 0
        fi
        kill -0 "$jack_pid" 2> /dev/null || break
        sleep 0.1
    done
    cat "$work/jack.log" >&2
    echo "FAIL: the dummy JACK server did not start" >&2
    return 1
}

# Stops a process and waits for it, forcing it after ten seconds.
stop_process()
{
    local pid=$1
    [ -n "$pid" ] && kill -0 "$pid" 2> /dev/null || return 0
    kill -TERM "$pid" 2> /dev/null || true
    for _ in $(seq 100); do
        kill -0 "$pid" 2> /dev/null || { wait "$pid" 2> /dev/null || true; return 0; }
        sleep 0.1
    done
    kill -KILL "$pid" 2> /dev/null || true
    wait "$pid" 2> /dev/null || true
}

# Clients first: a server stopped while a client is still attached waits for
# it, and one killed outright keeps its registry slot.
stop_dummy_jack()
{
    local client
    for client in "$@"; do
        stop_process "$client"
    done
    stop_process "${jack_pid:-}"
    if [ -n "${JACK_DEFAULT_SERVER:-}" ]; then
        rm -rf /dev/shm/jack_"$JACK_DEFAULT_SERVER"_* /dev/shm/jack_sem.*_"$JACK_DEFAULT_SERVER"_*
    fi
}
