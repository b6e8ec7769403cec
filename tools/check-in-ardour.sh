#!/usr/bin/env bash
# Checks a project round trip in a real DAW without a display: Debian's
# Ardour 7 runs a headless session on its Dummy backend, inserts the built
# Marrowtone (VST3 by default, or LV2), sets Wow, automates it, saves,
# reopens and reads both back. Needs the "ardour" package and a built build/
# tree; not part of run-tests.sh, as Ardour is a large install.
# Usage: tools/check-in-ardour.sh [vst3|lv2]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
format=${1:-vst3}
artefacts="$root/build/plugin/Marrowtone_artefacts/Release"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch

case $format in
    vst3)
        mkdir -p "$HOME/.vst3"
        # Keeping the build time makes the scan cache clearly newer than the
        # plug-in; a cache written in the same second as the copy was at
        # times ignored.
        cp -R --preserve=timestamps "$artefacts/VST3/Marrowtone.vst3" "$HOME/.vst3/"
        # The Lua runner cannot scan for plug-ins; Ardour's scanner fills
        # the cache it reads.
        LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q -f "$HOME/.vst3/Marrowtone.vst3"
        ;;
    lv2)
        # Ardour reads LV2 through lilv, which finds the bundle by itself;
        # the system folders' other plug-ins stay visible, ours is the only
        # Marrowtone there.
        mkdir -p "$HOME/.lv2"
        cp -R "$artefacts/LV2/Marrowtone.lv2" "$HOME/.lv2/"
        ;;
    *) echo "Usage: $0 [vst3|lv2]" >&2; exit 2 ;;
esac

output=$(FORMAT=$format SESSION_DIR="$scratch/session" timeout 300 ardour7-lua "$root/tools/check-in-ardour.lua" 2>&1) || true
grep -E "^Wow|Error|error" <<< "$output" || true
grep -q "^Wow restored" <<< "$output" && grep -q "^Wow automation restored" <<< "$output"
