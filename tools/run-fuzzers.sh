#!/usr/bin/env bash
# Builds the libFuzzer harnesses into build-fuzz (clang, with address and
# undefined-behaviour checks), replays every stored input of each harness,
# then fuzzes each one for MARROWTONE_FUZZ_SECONDS seconds (60 by default).
# An input that breaks a harness is kept in build-fuzz/crashes/<harness>/;
# copy it into tests/fuzz/corpus/<harness>/ once the fault is fixed, so it
# is replayed from then on.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tools/lib/side-by-side.sh"

seconds=${MARROWTONE_FUZZ_SECONDS:-60}
tree="$root/build-fuzz"
harnesses=(project_state preset_file lv2_state)

start=$SECONDS
"$root/tools/build.sh" --preset fuzz
echo "build-fuzz built in $((SECONDS - start)) s"

# The harnesses make their own scratch home below TMPDIR; a harness that
# crashes cannot remove it, so it goes with this folder.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch XDG_CONFIG_HOME=$scratch/.config TMPDIR=$scratch
export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer

fuzz()
{
    local harness=$1 start=$SECONDS
    local binary="$tree/tests/fuzz/${harness}_fuzzer"
    local stored="$root/tests/fuzz/corpus/$harness"
    local grown="$tree/corpus/$harness"
    local crashes="$tree/crashes/$harness"
    mkdir -p "$grown" "$crashes"

    "$binary" -runs=0 "$stored" || return
    # New inputs go to the tree's own corpus; the stored one grows by hand only.
    "$binary" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
        -dict="$root/tests/fuzz/$harness.dict" -artifact_prefix="$crashes/" \
        -print_final_stats=1 "$grown" "$stored" || return
    echo "$harness: stored inputs replayed and fuzzed for $seconds s in $((SECONDS - start)) s"
}

# Each harness runs on one core, so they run side by side.
for harness in "${harnesses[@]}"; do
    side_by_side_start "$harness" "$scratch/$harness.log" fuzz "$harness"
done
side_by_side_wait
