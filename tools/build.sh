#!/usr/bin/env bash
# Configures a build tree from its preset in CMakePresets.json (release, in
# build/, unless --preset names another: asan-ubsan, tsan, fuzz, windows) and
# builds it on two cores through the shared build lock. The preset is applied
# on every run, so a changed option always reaches an existing tree. Other
# arguments go to `cmake --build` and replace the preset's own targets.
# Usage: tools/build.sh [--preset NAME] [--target TARGET...]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
preset=release
if [ "${1:-}" = --preset ]; then
    preset=$2
    shift 2
fi

"$root/tools/install-dependencies.sh"
cd "$root"
# Where ccache is installed, compiles go through it, so that the trees and
# work trees of one machine share the objects they have in common (JUCE's
# modules above all). A tree takes this when it is first configured.
if command -v ccache >/dev/null; then
    export CMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER:-ccache}
    export CMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER:-ccache}
    export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
fi
# Builds take turns on the machine's cores, and the configure step holds the
# lock too: two scripts running side by side may configure the same tree.
exec 9>/tmp/marrowtone-build.lock
flock 9
cmake --preset "$preset" --log-level=WARNING
cmake --build --preset "$preset" -j"${MARROWTONE_JOBS:-2}" "$@"
