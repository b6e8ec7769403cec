#!/usr/bin/env bash
# Times marrowtone-render over a batch of generated stereo files with
# --jobs 1 and with --jobs N (default: the core count), runs alternating so
# that the machine's other work hits both alike, and prints the median wall
# time of each and their ratio: the batch speed figure of docs/performance.md.
# Usage: tools/benchmark/render-batch-speed.sh [FILES] [SECONDS] [RUNS]
# (defaults 100 files of 10 seconds, 3 runs each)
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build"
files=${1:-100}
seconds=${2:-10}
runs=${3:-3}
jobs=${MARROWTONE_RENDER_JOBS:-$(nproc)}

"$root/tools/build.sh" --target marrowtone-render marrowtone-demo-music

render="$build/tools/render/marrowtone-render"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME" "$work/library"

# One piece of music under many names: reading it back is a small part of
# the work either way, and the files stay in the page cache for both.
"$build/tools/render/marrowtone-demo-music" "$work/music.wav" --seconds "$seconds"
for i in $(seq -w 1 "$files"); do
    ln -s "$work/music.wav" "$work/library/take$i.wav"
done

# time_batch JOBS: "WALL CORES", the wall-clock seconds of one whole batch and
# the cores it kept busy on average (CPU time over wall time). Far fewer cores
# than jobs means other work had the machine, and the run says little.
time_batch() {
    rm -rf "$work/out"
    local TIMEFORMAT='%R %U %S' timing
    timing=$( { time "$render" --out-dir "$work/out" --seed 1 --jobs "$1" "$work/library" 2> "$work/stderr.txt"; } 2>&1) \
        || { cat "$work/stderr.txt" >&2; exit 1; }
    awk '{ printf "%.3f %.2f\n", $1, ($2 + $3) / $1 }' <<< "$timing"
}

median() { printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

echo "Machine: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) cores"
echo "Load before: $(cut -d ' ' -f 1-3 /proc/loadavg)"
echo "$files files of $seconds s of stereo 48 kHz audio, $runs runs each, alternating"

single=()
parallel=()
for run in $(seq "$runs"); do
    read -r wall cores < <(time_batch 1)
    single+=("$wall")
    echo -n "run $run: --jobs 1 $wall s ($cores cores busy), "
    read -r wall cores < <(time_batch "$jobs")
    parallel+=("$wall")
    echo "--jobs $jobs $wall s ($cores cores busy)"
done

one=$(median "${single[@]}")
many=$(median "${parallel[@]}")
echo "Load after: $(cut -d ' ' -f 1-3 /proc/loadavg)"
awk -v one="$one" -v many="$many" -v jobs="$jobs" \
    'BEGIN { printf "median: --jobs 1 %.2f s, --jobs %s %.2f s, speed-up %.2fx\n", one, jobs, many, one / many }'
