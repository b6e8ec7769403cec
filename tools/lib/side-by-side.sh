# Runs commands side by side, one per core, and shows each one's output whole
# once all have ended, in the order they were started, so that the outputs of
# parallel runs never interleave. Source it, then:
#   side_by_side_start TITLE LOG COMMAND...   starts COMMAND, its output into LOG
#   side_by_side_wait                         waits for all; fails if any failed
side_by_side_titles=()
side_by_side_logs=()
side_by_side_pids=()

side_by_side_start()
{
    local title=$1 log=$2
    shift 2
    "$@" >"$log" 2>&1 &
    side_by_side_pids+=("$!")
    side_by_side_titles+=("$title")
    side_by_side_logs+=("$log")
}

side_by_side_wait()
{
    local index status=0
    for index in "${!side_by_side_pids[@]}"; do
        wait "${side_by_side_pids[index]}" || status=1
        echo "-- ${side_by_side_titles[index]}"
        cat "${side_by_side_logs[index]}"
    done
    side_by_side_titles=()
    side_by_side_logs=()
    side_by_side_pids=()
    return "$status"
}
