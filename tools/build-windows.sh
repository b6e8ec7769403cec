#!/usr/bin/env bash
# Builds Marrowtone for 64-bit Windows on Debian: the VST3, the CLAP, the
# Standalone app and marrowtone-render.exe in build-windows/ (the windows
# preset), and the zip a Windows user downloads
# (build-windows/Marrowtone-VERSION-windows-x64.zip).
# The tree always has the tests configured; arguments name test targets to
# build too (tools/run-windows-tests.sh runs them under Wine).
#
# Debian's JUCE links the system's FLAC, libpng and libjpeg, of which Debian
# has no Windows build; they are cross-built once from Debian's own source
# packages into build-windows/codecs and kept there, as is GoogleTest.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build-windows"
prefix="$out/codecs"
jobs=${MARROWTONE_JOBS:-2}
triplet=x86_64-w64-mingw32
version=$("$root/tools/project-version.sh")

"$root/tools/install-dependencies.sh" windows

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

source "$root/tools/lib/cross-googletest.sh"
cross_build_googletest "$root/cmake/mingw-w64-x86_64.cmake" "$out"

# The preset's targets, then the ones named.
"$root/tools/build.sh" --preset windows
[ $# -eq 0 ] || "$root/tools/build.sh" --preset windows "$@"
(cd "$out" && cpack -G ZIP >/dev/null)
echo "Built $out/Marrowtone-${version}-windows-x64.zip"

# The installer beside the zip (packaging/windows/Marrowtone.nsi): the zip's
# very files, taken out of it, packed by Debian's NSIS with the names,
# version and icon CMake put in build-windows/installer.
build_installer() {
    local folder="$out/installer"
    cmake --build "$out" --target marrowtone_installer_icon >/dev/null
    rm -rf "$folder/files"
    mkdir -p "$folder/files"
    (cd "$folder/files" && cmake -E tar xf "$out/Marrowtone-${version}-windows-x64.zip")
    makensis -V2 -DBUILD_FOLDER="$folder" "$root/packaging/windows/Marrowtone.nsi"
    echo "Built $out/Marrowtone-${version}-windows-x64-setup.exe"
}
build_installer
