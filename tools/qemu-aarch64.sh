#!/usr/bin/env bash
# Runs an aarch64 program on this machine under qemu (the kernel here does
# not run aarch64 programs by itself).
# Usage: tools/qemu-aarch64.sh PROGRAM [ARGUMENT...]
#
# The program runs with Debian's arm64 C library (libc6:arm64, installed
# beside the amd64 one for the build's arm64 libraries), loader included.
# Not with the cross-compiler's copy in /usr/aarch64-linux-gnu (qemu's -L):
# that copy's loader with the arm64 libraries' libc.so.6, a later build of
# the same version, hangs in the first pthread_create.
exec qemu-aarch64-static "$@"
