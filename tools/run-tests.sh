#!/usr/bin/env bash
# Builds everything and runs every test: unit tests on the processor, the
# editor in a virtual display, the bundles and the Debian package in real
# hosts, the sanitizer and fuzzing trees, and the Windows build under Wine.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/build.sh"

# The tests never see the real home; each test binary also makes its own.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch XDG_CONFIG_HOME=$scratch/.config

cd "$root/build"
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j"${MARROWTONE_JOBS:-2}" | tee "$scratch/ctest.log"
passed=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$scratch/ctest.log")

# Then the instrumented trees: the tests under the address, undefined-
# behaviour and thread sanitizers, and the fuzzers on the state and preset
# readers.
"$root/tools/run-sanitizer-tests.sh"
"$root/tools/run-fuzzers.sh"

# Last, the Windows build under Wine (about ten minutes from scratch): the
# VST3 hosted by JUCE, its renders and project states against the Linux
# build's, and the Standalone window's face.
"$root/tools/run-windows-tests.sh"

# Everything above stops the script at its first failure, so reaching here
# means the ctest suite and every instrumented stage passed.
echo "ctest: ${passed} passed, 0 failed"
