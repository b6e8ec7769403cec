# Runs commands side by side, one per core, and shows each one's output whole
# once all have ended, in the order they were started, so that the outputs of
# parallel runs never interleave. Source it, then:
#   side_by_side_start TITLE LOG COMMAND...   starts COMMAND, its output into LOG
#   side_by_side_wait                         waits for all; fails if any failed
#   side_by_side_shards LOGDIR COMMAND...     runs the GoogleTest binary that
#                                             COMMAND starts as one shard per core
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

# One shard per core (MARROWTONE_JOBS), each in a virtual display of its own:
# the editor tests read the pointer back, so two shards must not share one.
# A shard reads which one it is from GTEST_SHARD_INDEX.
side_by_side_shards()
{
    local logs=$1 shards=${MARROWTONE_JOBS:-2} index
    shift
    for ((index = 0; index < shards; ++index)); do
        side_by_side_start "shard $((index + 1)) of $shards" "$logs/shard-$index.log" \
            env GTEST_TOTAL_SHARDS="$shards" GTEST_SHARD_INDEX="$index" \
            xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
    done
    side_by_side_wait
}
