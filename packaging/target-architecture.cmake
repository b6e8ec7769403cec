# Read by cpack before it packs: dpkg-shlibdeps, which cpack runs, takes the
# architecture whose libraries it searches from DEB_HOST_ARCH, and would
# otherwise take this machine's.
set(ENV{DEB_HOST_ARCH} "${CPACK_DEBIAN_PACKAGE_ARCHITECTURE}")
