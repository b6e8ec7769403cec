#!/usr/bin/env bash
# Builds everything and runs every test: unit tests on the processor, the
# editor in a virtual display, the bundles and the Debian package in real
# hosts, the sanitizer and fuzzing trees, the Windows build under Wine and
# the aarch64 build under qemu.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tools/lib/side-by-side.sh"
# What every stage needs, in one go: the last two stages run side by side,
# and two package installs at once would queue on apt's lock.
"$root/tools/install-dependencies.sh" windows wine arm64
"$root/tools/build.sh"

# The tests never see the real home; each test binary also makes its own.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch XDG_CONFIG_HOME=$scratch/.config

# The ctest suite, and beside it the instrumented trees: the tests under the
# address, undefined-behaviour and thread sanitizers, and the fuzzers on the
# state and preset readers. Many of the suite's checks wait on windows,
# servers and packages more than they compute, and the instrumented builds
# fill those gaps; the suite passes on a loaded machine.
run_ctest() {
    cd "$root/build"
    xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j"${MARROWTONE_JOBS:-2}"
}
side_by_side_start "the ctest suite" "$scratch/ctest.log" run_ctest
side_by_side_start "the sanitizer and fuzzing trees" "$scratch/instrumented.log" \
    bash -c '"$1/tools/run-sanitizer-tests.sh" && "$1/tools/run-fuzzers.sh"' - "$root"
side_by_side_wait
passed=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$scratch/ctest.log")

# Last, the cross-built platforms: the Windows build under Wine (its unit
# tests, the plug-ins in hosts, renders and project states against the Linux
# build's, the installer) and the aarch64 build under qemu (its unit tests,
# NEON, renders and states against the x86-64 build's, the package). Each
# spends minutes in one emulated process on one core, so the two run side by
# side: their builds take turns through the build lock, and each one's
# emulated checks run while the other builds.
side_by_side_start "Windows build under Wine" "$scratch/windows.log" "$root/tools/run-windows-tests.sh"
side_by_side_start "aarch64 build under qemu" "$scratch/arm64.log" "$root/tools/run-arm64-tests.sh"
side_by_side_wait

# Everything above stops the script at its first failure, so reaching here
# means the ctest suite and every other stage passed.
echo "ctest: ${passed} passed, 0 failed"
