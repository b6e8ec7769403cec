# GoogleTest for a cross-built tree's tests, from the sources Debian's
# libgtest-dev ships, built once with the tree's toolchain and installed into
# TREE/googletest, where the tree's preset looks for it. Source it, then:
#   cross_build_googletest TOOLCHAIN_FILE TREE
cross_build_googletest() {
    local toolchain=$1 tree=$2
    local installed="$tree/googletest" build="$tree/googletest-build"
    [ ! -f "$installed/.complete" ] || return 0
    echo "Cross-building GoogleTest with $(basename "$toolchain" .cmake)"
    rm -rf "$installed" "$build"
    cmake -S /usr/src/googletest -B "$build" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$installed" \
        -DBUILD_SHARED_LIBS=OFF >/dev/null
    cmake --build "$build" -j"${MARROWTONE_JOBS:-2}" >/dev/null
    cmake --install "$build" >/dev/null
    touch "$installed/.complete"
}
