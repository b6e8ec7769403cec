# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (the posix thread
# model, which std::thread needs). JUCE's build helper (juceaide) stays the
# Linux one from Debian's JUCE package: it only runs during the build.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${triplet}-windres)

# MARROWTONE_WINDOWS_PREFIX holds the codec libraries cross-built by
# tools/build-windows.sh; the compiler's own folder holds Windows' zlib.
set(CMAKE_FIND_ROOT_PATH /usr/${triplet} $ENV{MARROWTONE_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# pkg-config must see the Windows codecs only, never the Linux ones.
if(DEFINED ENV{MARROWTONE_WINDOWS_PREFIX})
    set(ENV{PKG_CONFIG_LIBDIR} "$ENV{MARROWTONE_WINDOWS_PREFIX}/lib/pkgconfig:/usr/${triplet}/lib/pkgconfig")
    set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()

# Every binary carries its own C and C++ runtime and thread library, and
# libraries are taken static, so a plug-in needs no DLL beside it that a
# Windows machine lacks (zlib1.dll, libstdc++-6.dll, libwinpthread-1.dll).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# CMake's Windows platform file, read after this one, prefers import
# libraries (.dll.a); the override puts static archives first again.
set(CMAKE_USER_MAKE_RULES_OVERRIDE "${CMAKE_CURRENT_LIST_DIR}/mingw-w64-static-libraries.cmake")
