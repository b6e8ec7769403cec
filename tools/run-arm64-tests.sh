#!/usr/bin/env bash
# Builds Marrowtone for 64-bit ARM Linux with its tests (tools/build-arm64.sh)
# and runs them under qemu, against the x86-64 build in build/: the unit
# tests (one qemu process per core, not per test: one qemu start per test
# would take far longer), the kernels' NEON code, the renderer (same file,
# same seed, on both processors), the LV2 bundle's description as lilv reads
# it, the Debian package, the plug-ins in JUCE's hosting and the exchange of
# project states and renders with the x86-64 build.
# This machine's kernel does not run aarch64 programs by itself, so every one
# is started through qemu; qemu's speed says nothing about a real ARM
# machine's, so nothing here is timed.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build-arm64"
native="$root/build"
version=$("$root/tools/project-version.sh")
# A program that hangs under the emulator fails its check instead of the
# whole run; the longest, the unit tests, take about seven minutes.
qemu=(timeout --kill-after=1m 30m "$root/tools/qemu-aarch64.sh")

"$root/tools/build-arm64.sh" --target marrowtone_tests marrowtone_host_tests marrowtone-demo-music

source "$root/tools/lib/checks.sh"
source "$root/tools/lib/side-by-side.sh"

# All but the oscillators' hour-long drift test: qemu emulates every
# floating-point step, and its 700 million steps of the old phase took it
# over ten minutes. What it measures is the same here: the phase steps in
# whole numbers, and the sine is the same function, computed without fused
# multiply-adds on both processors; the minute-long sine tests do run.
# One qemu process per shard, one shard per core: when the Windows stage's
# build has finished, the cores are this suite's alone.
check "the unit tests of the aarch64 build under qemu" \
    side_by_side_shards "$scratch" "${qemu[@]}" "$out/tests/marrowtone_tests" --gtest_brief=1 \
    --gtest_filter='-SineGenerator.StaysWithinAMillionthOfTheAccumulatedPhaseForAnHourAt192kHz'

# The x86-64 side of the comparisons, after the unit tests: in the test
# command another stage may hold the build lock meanwhile.
"$root/tools/build.sh" --target marrowtone_host_tests marrowtone-render marrowtone-demo-music

# The kernels' lanes are the compiler's vector types, which on aarch64 must
# become NEON's four-float and two-double arithmetic, not one lane at a time.
kernels_use_neon() {
    local objects=$out/dsp/CMakeFiles/marrowtone_dsp.dir
    count() { aarch64-linux-gnu-objdump -d "$objects/$1.cpp.o" | grep -cE "\s(fmul|fadd|fsub|fmla|fmls)\s+v[0-9]+\.$2" || true; }
    local cascade oversampler delays
    cascade=$(count NoiseGenerator 4s) oversampler=$(count HalfBandOversampler 4s) delays=$(count LockstepDelayLine 2d)
    echo "   NEON arithmetic: $cascade on four floats in the hiss cascade, $oversampler in the oversampler's"
    echo "   all-pass stages, $delays on two doubles in the wow and flutter delay lines"
    [ "$cascade" -gt 0 ] && [ "$oversampler" -gt 0 ] && [ "$delays" -gt 0 ]
}
check "the kernels' lanes compile to NEON arithmetic" kernels_use_neon

# The same file through both renderers with the same seed: the hiss is then
# the same on both, and what is left are the last bits of each processor's
# arithmetic (fused multiply-adds on x86-64 processors with them, glibc's
# mathematical functions).
renders_match() {
    local dry=$scratch/dry.wav x86=$scratch/x86-64.wav arm=$scratch/aarch64.wav
    "$native/tools/render/marrowtone-demo-music" "$dry" --seconds 10 >/dev/null
    "$native/tools/render/marrowtone-render" "$dry" "$x86" --preset LoFi --set wow=40 --seed 2024 >/dev/null
    "${qemu[@]}" "$out/tools/render/marrowtone-render" "$dry" "$arm" --preset LoFi --set wow=40 --seed 2024 >/dev/null
    # The overall RMS of each render and of their difference (sox's stats,
    # first column), from which follow the level difference and the
    # correlation: |a - b|^2 = |a|^2 + |b|^2 - 2 a.b
    rms() { sox "$@" -n stats 2>&1 | awk '$1 == "RMS" && $2 == "lev" { print $4 }'; }
    peak() { sox "$@" -n stats 2>&1 | awk '$1 == "Pk" && $2 == "lev" { print $4 }'; }
    local a b d p
    a=$(rms "$x86") b=$(rms "$arm")
    d=$(rms -m -v 1 "$x86" -v -1 "$arm") p=$(peak -m -v 1 "$x86" -v -1 "$arm")
    local differing
    differing=$(cmp -l "$x86" "$arm" | wc -l || true)
    awk -v a="$a" -v b="$b" -v d="$d" -v p="$p" -v differing="$differing" 'BEGIN {
        ra = 10 ^ (a / 20); rb = 10 ^ (b / 20)
        rd = d == "-inf" ? 0 : 10 ^ (d / 20); rp = p == "-inf" ? 0 : 10 ^ (p / 20)
        correlation = (ra * ra + rb * rb - rd * rd) / (2 * ra * rb)
        printf "   x86-64 %.3f dBFS, aarch64 %.3f dBFS RMS; correlation %.9f\n", a, b, correlation
        printf "   difference: %s dBFS RMS, %s dBFS peak (%.0f steps of 24 bits); %d bytes of the files differ\n",
               d, p, rp * 8388608, differing
        exit !(correlation > 0.99999 && (a - b) < 0.01 && (b - a) < 0.01)
    }'
}
check "the aarch64 renderer renders what the x86-64 renderer renders, with the same seed" renders_match

# lilv reads the bundle's description only, so it runs here on the aarch64
# bundle: the five parameters as control ports with their ranges. The
# description is written from the same tables on the build machine, so it
# must be the x86-64 bundle's, byte for byte.
lv2_ports_readable() {
    local bundle=$out/plugin/Marrowtone_artefacts/Release/LV2/Marrowtone.lv2
    local native=$root/build/plugin/Marrowtone_artefacts/Release/LV2/Marrowtone.lv2
    local uri=https://quillfen.audio/plugins/marrowtone
    local -x LV2_PATH
    LV2_PATH=$(dirname "$bundle")
    lv2info "$uri" > "$scratch/lv2info.txt" || return 1
    grep -qE 'Name:\s+Marrowtone$' "$scratch/lv2info.txt" || { echo "   lv2info shows no Marrowtone"; return 1; }
    local symbol minimum maximum wrong=0
    while read -r symbol minimum maximum; do
        awk -v symbol="$symbol" '/Symbol:/ { current = $2 } current == symbol' "$scratch/lv2info.txt" > "$scratch/$symbol.txt"
        if grep -q 'lv2core#ControlPort' "$scratch/$symbol.txt" \
            && grep -qE "Minimum:\s+$minimum$" "$scratch/$symbol.txt" && grep -qE "Maximum:\s+$maximum$" "$scratch/$symbol.txt"; then
            echo "   $symbol: a control port from $minimum to $maximum"
        else
            echo "   $symbol is not a control port from $minimum to $maximum:"; sed 's/^/     /' "$scratch/$symbol.txt"; wrong=1
        fi
    done <<'RANGES'
saturation -24.000000 24.000000
lowPass 8000.000000 22000.000000
noise -80.000000 0.000000
wow 0.000000 100.000000
flutter 0.000000 100.000000
RANGES
    if [ -d "$native" ]; then
        local file
        for file in manifest.ttl dsp.ttl presets.ttl; do
            cmp -s "$bundle/$file" "$native/$file" || { echo "   $file differs from the x86-64 bundle's"; wrong=1; }
        done
    else
        echo "   no x86-64 build to compare the description with (tools/build.sh builds it)"; wrong=1
    fi
    return $wrong
}
check "lv2info reads the aarch64 LV2 bundle's five control ports with their ranges, described as on x86-64" lv2_ports_readable

deb="$out/marrowtone_${version}_arm64.deb"
check "the arm64 package's fields, dependencies and files" \
    bash "$root/tests/package/check-package-contents.sh" "$deb" "$version" arm64
check "lintian on the arm64 package" bash "$root/tests/package/check-package-lintian.sh" "$deb" "$root/docs/building.md"

# The x86-64 build saves first, so the aarch64 host checks open its state
# and render within their whole run; then the x86-64 build opens theirs.
native_host_tests="$native/tests/hosts/marrowtone_host_tests_artefacts/Release/marrowtone_host_tests"
# The host checks compare the plug-ins with the renderer, which they start
# as a program of their own: through qemu too. They run in the build tree,
# where the CLAP editor's screenshot goes.
cat > "$scratch/marrowtone-render" <<LAUNCHER
#!/bin/sh
exec ${qemu[*]} "$out/tools/render/marrowtone-render" "\$@"
LAUNCHER
chmod +x "$scratch/marrowtone-render"
check "the x86-64 build saves a state and a render" \
    "$native_host_tests" --gtest_filter='CrossPlatform.Saves*' --gtest_brief=1
check "the aarch64 plug-ins in JUCE's hosting and our CLAP host under qemu, and the x86-64 build's state and render" \
    env -C "$out" MARROWTONE_RENDER_TOOL="$scratch/marrowtone-render" xvfb-run -a -s "-screen 0 1280x1024x24" "${qemu[@]}" \
        "$out/tests/hosts/marrowtone_host_tests_artefacts/Release/marrowtone_host_tests" --gtest_brief=1
check "the x86-64 build opens the aarch64 build's state and matches its render" \
    "$native_host_tests" --gtest_filter='CrossPlatform.Opens*' --gtest_brief=1

exit $status
