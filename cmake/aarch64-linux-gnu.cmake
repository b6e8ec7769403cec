# Cross-compiles for 64-bit ARM Linux (Raspberry Pi 4/5, ARM laptops) with
# Debian's aarch64 cross-compiler. The libraries come from Debian's arm64
# packages installed beside the amd64 ones (multiarch), so they live in
# /usr/lib/aarch64-linux-gnu with no separate system root; the compiler
# searches there by itself. JUCE's build helper (juceaide) stays the amd64
# one from Debian's JUCE package: it only runs during the build.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(triplet aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${triplet}-gcc)
set(CMAKE_CXX_COMPILER ${triplet}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${triplet})

# Whatever the build itself runs of what it built (JUCE's LV2 manifest
# helper on the plug-in) goes through qemu, as this machine's kernel does not
# run aarch64 programs by itself.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../tools/qemu-aarch64.sh")

# pkg-config must see the arm64 libraries only, never the amd64 ones.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${triplet}/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
