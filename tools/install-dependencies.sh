#!/usr/bin/env bash
# Installs, from Debian's archive, whatever the build and the tests need and
# this machine does not have yet; the only script that installs packages.
# Safe to run again: with everything present it does nothing, not even an
# `apt-get update`, and it never upgrades a package that is installed.
# Usage: tools/install-dependencies.sh [GROUP...]   (the base set, plus the
# named groups below: windows, wine, calf, arm64)
set -euo pipefail

packages=(
    build-essential cmake pkg-config git
    juce-modules-source libflac-dev libpng-dev libjpeg-dev lv2-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    lilv-utils jalv jackd2
    # JACK's headers: the Standalone app's JACK devices (JUCE loads the
    # library itself) and the test client that plays through the app
    libjack-jackd2-dev
    # the LV2 host test's lilv, lv2file (a host that reads control ports
    # only and offers no features) and sord_validate for lv2_validate
    liblilv-dev lv2file sordi
    # fontconfig finds fonts for preset names in any script; the editor tests
    # draw Japanese and emoji names with these two
    libfontconfig-dev fonts-vlgothic fonts-symbola
    # the CLAP headers (in DPF's source package) and qtractor's CLAP scanner
    dpf-source qtractor
    xvfb xauth x11-utils xdotool imagemagick sox
    # a scaled desktop in Xvfb for the Standalone app: a window manager that
    # publishes the work area, and an XSETTINGS daemon that gives the scale
    openbox xsettingsd
    # the Debian package: dpkg-shlibdeps for its dependencies, lintian and
    # man for its checks
    dpkg-dev lintian man-db
    # GNU parallel runs the renderer's shards in the batch test and the docs' example
    parallel
    # libFuzzer, the sanitizer runtimes and llvm-symbolizer for the fuzzing tree
    clang-14 libclang-rt-14-dev llvm-14
)

foreign_architectures=()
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
        # the aarch64 cross-compiler, the aarch64 builds of the libraries JUCE
        # links (multiarch, beside the amd64 ones) and qemu to run what it
        # builds (tools/build-arm64.sh, tools/run-arm64-tests.sh). A library
        # installed for two architectures must be the same version in both,
        # so apt may bring amd64 ones (libc6, libpng16-16, ...) up to the
        # archive's version first; it removes nothing.
        arm64) foreign_architectures+=(arm64)
               packages+=(g++-aarch64-linux-gnu qemu-user-static
                          libfreetype-dev:arm64 libasound2-dev:arm64 libx11-dev:arm64 libxrandr-dev:arm64
                          libxinerama-dev:arm64 libxcursor-dev:arm64 libxext-dev:arm64 libfontconfig-dev:arm64
                          libflac-dev:arm64 libpng-dev:arm64 libjpeg-dev:arm64
                          # the CLAP editor tests press keys through XTest
                          libxtst-dev:arm64
                          # what dpkg-shlibdeps reads the C++ runtime's dependency from
                          libstdc++6:arm64
                          # the C library and loader the aarch64 programs run with under qemu
                          libc6:arm64) ;;
        *) echo "Unknown package group: $group" >&2; exit 2 ;;
    esac
done

sudo_if_needed=()
[ "$(id -u)" -eq 0 ] || sudo_if_needed=(sudo)

# Packages of another architecture come from the same archive once dpkg
# accepts that architecture; apt then needs fresh lists that include it.
update_needed=false
for architecture in "${foreign_architectures[@]}"; do
    if ! dpkg --print-foreign-architectures | grep -qx "$architecture"; then
        echo "Adding the $architecture architecture to dpkg"
        "${sudo_if_needed[@]}" dpkg --add-architecture "$architecture"
        update_needed=true
    fi
done

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if [ ${#missing[@]} -eq 0 ] && ! $update_needed; then
    exit 0
fi

# Waits for another apt or an unattended upgrade to finish instead of failing
# at once; --no-upgrade keeps every package that is already there as it is.
apt_get=("${sudo_if_needed[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -qq -o DPkg::Lock::Timeout=900)
"${apt_get[@]}" update
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
"${apt_get[@]}" install -y --no-install-recommends --no-upgrade "${missing[@]}"
