#!/usr/bin/env bash
# Reproduces docs/performance.md's figures in one command: installs Calf
# (the peer Marrowtone is timed against) if it is missing, builds the LV2
# bundle and the two timing programs through the shared build lock, then runs
# them on a minute of generated music. Extra arguments go to marrowtone-compare
# (e.g. --runs 9).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"

"$root/tools/install-dependencies.sh" calf
"$root/tools/build.sh" --target marrowtone-compare marrowtone-stage-costs

echo "Machine: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) cores"
echo
"$build/tools/benchmark/marrowtone-compare_artefacts/Release/marrowtone-compare" "$@"
echo
"$build/tools/benchmark/marrowtone-stage-costs"
