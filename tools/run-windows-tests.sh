#!/usr/bin/env bash
# Builds Marrowtone for Windows with its tests (tools/build-windows.sh) and
# runs them under Wine in a virtual X display: the Windows zip's contents and
# the libraries its binaries need, the unit tests (one Wine process for the
# whole binary: one Wine start per test would take minutes), the VST3 loaded
# by JUCE's hosting built for Windows, and the exchange with the Linux build
# (a project state saved on each platform opens on the other; both builds
# render the same audio).
# JUCE's message window needs a display: without one, VST3 scanning under
# Wine silently finds nothing. The Wine prefix must also be made with a
# display: one first started without gives no DXGI factory, and JUCE 7.0.5
# uses the missing factory as soon as it opens a window (the Standalone app
# crashes at start).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build-windows"

version=$("$root/tools/project-version.sh")

"$root/tools/install-dependencies.sh" windows wine
"$root/tools/build-windows.sh" --target marrowtone_tests marrowtone_host_tests package
# The Linux side of the exchange.
"$root/tools/build.sh" --target marrowtone_host_tests

scratch=$(mktemp -d)
trap 'wineserver -k 2>/dev/null || true; rm -rf "$scratch"' EXIT
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config"
mkdir -p "$HOME"
# A throw-away Wine prefix: the Windows tests' preset folder lives in it.
export WINEPREFIX="$scratch/wine" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# The test binaries may empty the preset folder of this prefix's profile.
export MARROWTONE_DISPOSABLE_PROFILE=1
export MARROWTONE_EXCHANGE_FOLDER="$scratch/exchange"
mkdir -p "$MARROWTONE_EXCHANGE_FOLDER"

status=0
check() {
    echo "== $1"
    shift
    if "$@"; then echo "   passed"; else echo "   FAILED"; status=1; fi
}

zip="$out/Marrowtone-${version}-windows-x64.zip"
zip_has_everything() {
    local listing
    listing=$(unzip -Z1 "$zip")
    local expected
    for expected in Marrowtone.vst3/Contents/x86_64-win/Marrowtone.vst3 Marrowtone.exe marrowtone-render.exe README.txt; do
        grep -qx "Marrowtone-${version}-windows-x64/$expected" <<<"$listing" || { echo "   missing: $expected"; return 1; }
    done
}
# Only libraries every Windows has: no zlib1.dll, libstdc++-6.dll,
# libgcc_s_seh-1.dll or libwinpthread-1.dll to ship beside the binaries.
needs_only_system_libraries() {
    unzip -q -o "$zip" -d "$scratch/zip"
    local binary foreign
    for binary in "$scratch"/zip/Marrowtone-${version}-windows-x64/{Marrowtone.vst3/Contents/x86_64-win/Marrowtone.vst3,Marrowtone.exe,marrowtone-render.exe}; do
        foreign=$(x86_64-w64-mingw32-objdump -p "$binary" | sed -n 's/^\s*DLL Name: //p' \
            | grep -viE '^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|comdlg32|comctl32|imm32|version|winmm|wininet|ws2_32|wsock32|shlwapi|rpcrt4|msvcrt|dwmapi|uxtheme|setupapi|winspool\.drv|opengl32|d2d1|dwrite|dxgi|d3d11|api-ms-win-.*)\.dll$' || true)
        [ -z "$foreign" ] || { echo "   $(basename "$binary") needs: $foreign"; return 1; }
    done
}
check "the zip holds the VST3, the app, the renderer and the README" zip_has_everything
check "the zipped binaries need only Windows' own libraries" needs_only_system_libraries

unit_tests() {
    wineboot -u >/dev/null 2>&1
    wine "$out/tests/marrowtone_tests.exe" --gtest_brief=1
}
export out
check "the unit tests of the Windows build under Wine" \
    xvfb-run -a bash -c "$(declare -f unit_tests); unit_tests"

linux_host_tests="$root/build/tests/hosts/marrowtone_host_tests_artefacts/Release/marrowtone_host_tests"
export out windows_host_tests="$out/tests/hosts/marrowtone_host_tests_artefacts/Release/marrowtone_host_tests.exe"
export windows_artefacts="$out/plugin/Marrowtone_artefacts/Release"

check "the Linux build saves a state and a render" \
    "$linux_host_tests" --gtest_filter='CrossPlatform.Saves*' --gtest_brief=1

windows_tests() {
    wineboot -u >/dev/null 2>&1
    MARROWTONE_VST3_BUNDLE="$(winepath -w "$windows_artefacts/VST3/Marrowtone.vst3")" \
    MARROWTONE_RENDER_TOOL="$(winepath -w "$out/tools/render/marrowtone-render.exe")" \
    MARROWTONE_EXCHANGE_FOLDER="$(winepath -w "$MARROWTONE_EXCHANGE_FOLDER")" \
        wine "$windows_host_tests" --gtest_brief=1
}
check "the Windows VST3 in JUCE's hosting under Wine, and the Linux build's state and render" \
    xvfb-run -a bash -c "$(declare -f windows_tests); windows_tests"

# Where the README tells Windows users their presets live.
renderer_finds_a_user_preset() {
    local appdata folder
    appdata=$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')
    folder="$(winepath -u "$appdata")/Application Support/Quillfen/Tape"
    mkdir -p "$folder"
    cp "$root/assets/presets/hifi.mtpreset" "$folder/usr_Copied From Linux.mtpreset"
    wine "$(winepath -w "$out/tools/render/marrowtone-render.exe")" --list-presets 2>/dev/null | tr -d '\r' \
        | grep -qx "usr_Copied From Linux"
}
export root
check "the Windows renderer lists a preset copied into %APPDATA%\\Application Support\\Quillfen\\Tape" \
    xvfb-run -a bash -c "$(declare -f renderer_finds_a_user_preset); renderer_finds_a_user_preset"

# The same pixel checks of the editor's face as for the Linux app.
cat > "$scratch/windows-app" <<LAUNCHER
#!/bin/sh
exec wine "$windows_artefacts/Standalone/Marrowtone.exe"
LAUNCHER
chmod +x "$scratch/windows-app"
check "the Windows Standalone app's window under Wine shows the editor's face" \
    bash "$root/tests/editor/standalone-window.sh" "$scratch/windows-app" "$out/screenshots" --face-only

check "the Linux build opens the Windows build's state and matches its render" \
    "$linux_host_tests" --gtest_filter='CrossPlatform.Opens*' --gtest_brief=1

exit $status
