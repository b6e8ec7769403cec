#!/usr/bin/env bash
# Runs an aarch64 program on this machine under qemu (the kernel here does
# not run aarch64 programs by itself), with the cross-compiler's C library.
# Usage: tools/qemu-aarch64.sh PROGRAM [ARGUMENT...]
#
# A process that qemu 7.2 forks from a program with threads never gets as
# far as its exec: it spins at full speed. JUCE forks on Linux to ask
# gsettings for the desktop's scale factor (in the LV2 manifest helper and
# wherever an editor opens) and gives up waiting after 200 ms, so the spinning
# child would outlive the program. The program runs in a process group of
# its own, and whatever is left of the group when it ends is ended with it.
set -m
qemu-aarch64-static -L /usr/aarch64-linux-gnu "$@" &
program=$!
status=0
wait "$program" || status=$?
kill -KILL -- "-$program" 2>/dev/null || true
exit "$status"
