#!/usr/bin/env bash
# Builds Marrowtone for 64-bit ARM Linux on an amd64 Debian machine: the
# VST3, LV2 and CLAP plug-ins, the Standalone app and marrowtone-render in
# build-arm64/ (the arm64 preset), and the Debian package
# build-arm64/marrowtone_VERSION_arm64.deb. Arguments name further targets
# to build (tools/run-arm64-tests.sh builds the tests this way).
#
# The compiler is Debian's aarch64 cross-compiler and the libraries are
# Debian's arm64 packages, installed beside the amd64 ones. The LV2 bundle's
# description is written by a program compiled for this machine, so the
# build runs nothing of its own aarch64 output.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build-arm64"
version=$("$root/tools/project-version.sh")

"$root/tools/install-dependencies.sh" arm64

source "$root/tools/lib/cross-googletest.sh"
cross_build_googletest "$root/cmake/aarch64-linux-gnu.cmake" "$out"

# The preset's targets, then the ones named.
"$root/tools/build.sh" --preset arm64
[ $# -eq 0 ] || "$root/tools/build.sh" --preset arm64 "$@"
# Packing takes no compiling, so it does not queue for the build lock.
cmake --build "$out" --target package >/dev/null
echo "Built $out/marrowtone_${version}_arm64.deb"
