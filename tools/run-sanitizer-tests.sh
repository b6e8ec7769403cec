#!/usr/bin/env bash
# Runs the unit and conformance tests under AddressSanitizer and
# UndefinedBehaviourSanitizer with the DSP kernels in their scalar form
# (build-asan), then the threading tests under ThreadSanitizer (build-tsan).
# Both trees are Debug builds at -O1 (CMakePresets.json), so JUCE's
# assertions and ours are on, and each one that fires fails its test.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tools/lib/side-by-side.sh"

# The tests never see the real home; the test binary also makes its own.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch XDG_CONFIG_HOME=$scratch/.config

# Every report fails the run. Nothing of our code or JUCE's is suppressed;
# the one suppression is fontconfig's own lifetime caches (see the file).
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$root/tests/support/leak-suppressions.txt:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

# The test binary counts allocations on the audio thread. In these trees it
# leaves the allocator to the sanitizers and counts through their malloc
# hook, so every check stays on.

# run_tests PRESET TREE BINARY WHAT
# The suite runs on one core, and instrumented it takes many minutes: it runs
# as one shard per core.
run_tests()
{
    local preset=$1 tree=$2 binary=$3 what=$4 start=$SECONDS
    "$root/tools/build.sh" --preset "$preset"
    echo "$tree built in $((SECONDS - start)) s"
    start=$SECONDS
    side_by_side_shards "$scratch" "$root/$tree/tests/$binary" --gtest_brief=1
    echo "$what tests ran in $((SECONDS - start)) s"
}

run_tests asan-ubsan build-asan marrowtone_tests "address and undefined-behaviour"
# The threading tests and the assertion checks, in a binary of their own.
run_tests tsan build-tsan marrowtone_threading_tests "thread"
