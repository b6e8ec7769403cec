#!/usr/bin/env bash
# Builds Marrowtone for 64-bit Windows on Debian: the VST3, the Standalone app
# and marrowtone-render.exe in build-windows/, and the zip a Windows user
# downloads (build-windows/Marrowtone-1.4.1-windows-x64.zip). With
# MARROWTONE_WINDOWS_TESTS=ON the tests are configured too; extra arguments
# name test targets to build (tools/run-windows-tests.sh runs them under Wine).
#
# Debian's JUCE links the system's FLAC, libpng and libjpeg, of which Debian
# has no Windows build; they are cross-built once from Debian's own source
# packages into build-windows/codecs and kept there.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build-windows"
prefix="$out/codecs"
jobs=${MARROWTONE_JOBS:-2}
triplet=x86_64-w64-mingw32
version=$(sed -n 's/^project(Marrowtone VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")

install_missing() {
    local missing=() package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo_if_needed=()
    [ "$(id -u)" -eq 0 ] || sudo_if_needed=(sudo)
    DEBIAN_FRONTEND=noninteractive "${sudo_if_needed[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_if_needed[@]}" apt-get install -y -qq --no-install-recommends "$@"
}

"$root/tools/install-dependencies.sh"
install_missing g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev \
    libz-mingw-w64-dev dpkg-dev ccache

# apt-get source with Debian's archive as a deb-src entry, in an apt
# configuration of its own: the machine's sources and lists stay untouched.
fetch_source() {
    local package=$1 apt="$out/apt"
    mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/sources"
    local options=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/sources"
                   -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache")
    # apt's download user could not write into a root-owned build folder.
    [ "$(id -u)" -ne 0 ] || options+=(-o "APT::Sandbox::User=root")
    if [ ! -f "$apt/updated" ]; then
        local release
        release=$(. /etc/os-release && echo "$VERSION_CODENAME")
        echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $release main" \
            > "$apt/sources.list"
        apt-get "${options[@]}" update -qq
        touch "$apt/updated"
    fi
    mkdir -p "$out/sources"
    # apt has checked the files against the archive's signed index; the
    # uploaders' own signatures would need the debian-keyring package.
    (cd "$out/sources" && apt-get "${options[@]}" source -qq --download-only "$package" >/dev/null \
        && dpkg-source -x --no-check ./"$package"_*.dsc "$package" >/dev/null)
}

cross_cmake() {
    local name=$1
    shift
    cmake -S "$out/sources/$name" -B "$out/codec-builds/$name" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DBUILD_SHARED_LIBS=OFF "$@" >/dev/null
    cmake --build "$out/codec-builds/$name" -j"$jobs" >/dev/null
    cmake --install "$out/codec-builds/$name" >/dev/null
}

build_codecs() {
    rm -rf "$out/apt" "$out/sources" "$out/codec-builds" "$prefix"
    for package in libpng1.6 libjpeg-turbo flac; do
        echo "Cross-building $package for Windows"
        fetch_source "$package"
    done
    cross_cmake libpng1.6 -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -DZLIB_LIBRARY=/usr/$triplet/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/$triplet/include
    cross_cmake libjpeg-turbo -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
    # FLAC's stack protector needs MinGW's libssp, which its static library
    # would leave to every binary that links it.
    cross_cmake flac -DWITH_OGG=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF \
        -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF -DBUILD_CXXLIBS=OFF \
        -DWITH_STACK_PROTECTOR=OFF -DWITH_FORTIFY_SOURCE=OFF

    # JUCE's JPEG reader includes the library's internal header.
    cp "$out/sources/libjpeg-turbo/jpegint.h" "$prefix/include/"
    # MinGW's headers define no `boolean`, so the JPEG headers must.
    # jconfig.h leaves it out when Windows' rpcndr.h came first, but JUCE reads
    # the JPEG headers inside a namespace of its own, where that one is unseen.
    sed -i '/^#ifndef __RPCNDR_H__/{N;N;s|#ifndef __RPCNDR_H__[^\n]*\n\(typedef unsigned char boolean;\)\n#endif|\1|}' \
        "$prefix/include/jconfig.h"
    # The static libraries need zlib and no DLL import markers.
    sed -i 's|^Libs: \(.*\)$|Libs: \1 -lz|' "$prefix/lib/pkgconfig/libpng16.pc"
    sed -i 's|^Cflags: \(.*\)$|Cflags: \1 -DFLAC__NO_DLL|' "$prefix/lib/pkgconfig/flac.pc"
    touch "$prefix/.complete"
}

[ -f "$prefix/.complete" ] || build_codecs
export MARROWTONE_WINDOWS_PREFIX="$prefix"

# GoogleTest for the tests, from the sources Debian's libgtest-dev ships.
tests=${MARROWTONE_WINDOWS_TESTS:-OFF}
gtest="$out/googletest"
if [ "$tests" = ON ] && [ ! -f "$gtest/.complete" ]; then
    echo "Cross-building GoogleTest for Windows"
    rm -rf "$gtest" "$out/codec-builds/googletest"
    cmake -S /usr/src/googletest -B "$out/codec-builds/googletest" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DCMAKE_INSTALL_PREFIX="$gtest" \
        -DBUILD_SHARED_LIBS=OFF -Dgtest_disable_pthreads=OFF >/dev/null
    cmake --build "$out/codec-builds/googletest" -j"$jobs" >/dev/null
    cmake --install "$out/codec-builds/googletest" >/dev/null
    touch "$gtest/.complete"
fi

if [ ! -f "$out/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$out" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
        -DJUCE_DIR="$(dirname "$(dpkg -L juce-modules-source | grep '/JUCEConfig.cmake$')")" \
        -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
        -DMARROWTONE_BUILD_TESTS=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON
fi
if [ "$tests" = ON ]; then
    cmake "$out" -DMARROWTONE_BUILD_TESTS=ON -DGTest_DIR="$gtest/lib/cmake/GTest" >/dev/null
fi
# Extra arguments name more targets to build (the tests).
cmake --build "$out" -j"$jobs" --target Marrowtone_VST3 Marrowtone_Standalone marrowtone-render "$@"
(cd "$out" && cpack -G ZIP >/dev/null)
echo "Built $out/Marrowtone-${version}-windows-x64.zip"

# The installer beside the zip (packaging/windows/Marrowtone.nsi): the zip's
# very files, taken out of it, packed by Debian's NSIS with the names,
# version and icon CMake put in build-windows/installer.
build_installer() {
    local folder="$out/installer"
    install_missing nsis
    cmake --build "$out" --target marrowtone_installer_icon >/dev/null
    rm -rf "$folder/files"
    mkdir -p "$folder/files"
    (cd "$folder/files" && cmake -E tar xf "$out/Marrowtone-${version}-windows-x64.zip")
    makensis -V2 -DBUILD_FOLDER="$folder" "$root/packaging/windows/Marrowtone.nsi"
    echo "Built $out/Marrowtone-${version}-windows-x64-setup.exe"
}
build_installer
