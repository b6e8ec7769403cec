#!/usr/bin/env bash
# Installs, from Debian's archive, whatever the build and the tests need and
# this machine does not have yet; the only script that installs packages.
# Safe to run again: with everything present it does nothing, not even an
# `apt-get update`, and it never upgrades a package that is installed.
# Usage: tools/install-dependencies.sh [GROUP...]   (the base set, plus the
# named groups below: windows, wine, calf)
set -euo pipefail

packages=(
    build-essential cmake pkg-config git
    juce-modules-source libflac-dev libpng-dev libjpeg-dev lv2-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    lilv-utils jalv jackd2
    # fontconfig finds fonts for preset names in any script; the editor tests
    # draw Japanese and emoji names with these two
    libfontconfig-dev fonts-vlgothic fonts-symbola
    # the CLAP headers (in DPF's source package) and qtractor's CLAP scanner
    dpf-source qtractor
    xvfb xauth x11-utils xdotool imagemagick sox
    # the Debian package: dpkg-shlibdeps for its dependencies, lintian and
    # man for its checks
    dpkg-dev lintian man-db
    # GNU parallel runs the renderer's shards in the batch test and the README
    parallel
    # libFuzzer, the sanitizer runtimes and llvm-symbolizer for the fuzzing tree
    clang-14 libclang-rt-14-dev llvm-14
)

for group in "$@"; do
    case $group in
        # the cross-compiler for build-windows/ and NSIS for its installer
        # (tools/build-windows.sh)
        windows) packages+=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
                            libz-mingw-w64-dev nsis) ;;
        # the Windows build's checks (tools/run-windows-tests.sh)
        wine) packages+=(wine wine64 unzip) ;;
        # the peer the benchmarks time Marrowtone against (tools/compare-with-calf.sh)
        calf) packages+=(calf-plugins) ;;
        *) echo "Unknown package group: $group" >&2; exit 2 ;;
    esac
done

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo_if_needed=()
[ "$(id -u)" -eq 0 ] || sudo_if_needed=(sudo)
# Waits for another apt or an unattended upgrade to finish instead of failing
# at once; --no-upgrade keeps every package that is already there as it is.
apt_get=("${sudo_if_needed[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -qq -o DPkg::Lock::Timeout=900)
"${apt_get[@]}" update
"${apt_get[@]}" install -y --no-install-recommends --no-upgrade "${missing[@]}"
