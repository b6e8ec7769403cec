#!/usr/bin/env bash
# Builds Marrowtone for Windows with its tests (tools/build-windows.sh) and
# runs them under Wine in a virtual X display: the Windows zip's contents and
# the libraries its binaries need, the unit tests (one Wine process per core,
# not per test: one Wine start per test would take minutes), the VST3 loaded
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

source "$root/tools/lib/checks.sh"
source "$root/tools/lib/side-by-side.sh"
trap 'wineserver -k 2>/dev/null || true; rm -rf "$scratch"' EXIT
# A throw-away Wine prefix: the Windows tests' preset folder lives in it.
export WINEPREFIX="$scratch/wine" WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# The test binaries may empty the preset folder of this prefix's profile.
export MARROWTONE_DISPOSABLE_PROFILE=1

zip="$out/Marrowtone-${version}-windows-x64.zip"
zip_has_everything() {
    local listing
    listing=$(unzip -Z1 "$zip")
    local expected
    for expected in Marrowtone.vst3/Contents/x86_64-win/Marrowtone.vst3 Marrowtone.clap Marrowtone.exe marrowtone-render.exe README.txt; do
        grep -qx "Marrowtone-${version}-windows-x64/$expected" <<<"$listing" || { echo "   missing: $expected"; return 1; }
    done
}
# Only libraries every Windows has: no zlib1.dll, libstdc++-6.dll,
# libgcc_s_seh-1.dll or libwinpthread-1.dll to ship beside the binaries.
needs_only_system_libraries() {
    unzip -q -o "$zip" -d "$scratch/zip"
    local binary foreign
    for binary in "$scratch"/zip/Marrowtone-${version}-windows-x64/{Marrowtone.vst3/Contents/x86_64-win/Marrowtone.vst3,Marrowtone.clap,Marrowtone.exe,marrowtone-render.exe}; do
        foreign=$(x86_64-w64-mingw32-objdump -p "$binary" | sed -n 's/^\s*DLL Name: //p' \
            | grep -viE '^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|comdlg32|comctl32|imm32|version|winmm|wininet|ws2_32|wsock32|shlwapi|rpcrt4|msvcrt|dwmapi|uxtheme|setupapi|winspool\.drv|opengl32|d2d1|dwrite|dxgi|d3d11|api-ms-win-.*)\.dll$' || true)
        [ -z "$foreign" ] || { echo "   $(basename "$binary") needs: $foreign"; return 1; }
    done
}
check "the zip holds the VST3, the CLAP, the app, the renderer and the README" zip_has_everything
check "the zipped binaries need only Windows' own libraries" needs_only_system_libraries

# One Wine process per shard, one shard per core, each in a Wine prefix of its
# own, as the preset tests empty the profile's preset folder: when the aarch64
# stage's build has finished, the cores are this suite's alone.
# Wine waits up to 2 s for a window manager to withdraw each window it hides,
# and the virtual display has none: the editor tests open and close hundreds
# of windows (editors, menus, questions), which took minutes of waiting, so
# these prefixes leave the windows to Wine alone.
unit_tests() {
    export WINEPREFIX="$WINEPREFIX-shard-$GTEST_SHARD_INDEX"
    wineboot -u >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
    wine "$out/tests/marrowtone_tests.exe" --gtest_brief=1
    local status=$?
    wineserver -w
    return $status
}
export out
check "the unit tests of the Windows build under Wine" \
    side_by_side_shards "$scratch" bash -c "$(declare -f unit_tests); unit_tests"

linux_host_tests="$root/build/tests/hosts/marrowtone_host_tests_artefacts/Release/marrowtone_host_tests"
export out windows_host_tests="$out/tests/hosts/marrowtone_host_tests_artefacts/Release/marrowtone_host_tests.exe"
export windows_artefacts="$out/plugin/Marrowtone_artefacts/Release"

check "the Linux build saves a state and a render" \
    "$linux_host_tests" --gtest_filter='CrossPlatform.Saves*' --gtest_brief=1

windows_tests() {
    wineboot -u >/dev/null 2>&1
    MARROWTONE_VST3_BUNDLE="$(winepath -w "$windows_artefacts/VST3/Marrowtone.vst3")" \
    MARROWTONE_CLAP_BUNDLE="$(winepath -w "$windows_artefacts/CLAP/Marrowtone.clap")" \
    MARROWTONE_RENDER_TOOL="$(winepath -w "$out/tools/render/marrowtone-render.exe")" \
    MARROWTONE_EXCHANGE_FOLDER="$(winepath -w "$MARROWTONE_EXCHANGE_FOLDER")" \
        wine "$windows_host_tests" --gtest_brief=1
}
check "the Windows VST3 in JUCE's hosting and the Windows CLAP in our CLAP host under Wine, and the Linux build's state and render" \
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
check "the Windows Standalone app's window under Wine shows the editor's face and answers the keys" \
    bash "$root/tests/editor/standalone-window.sh" "$scratch/windows-app" "$out/screenshots" --wine

# ---- Scaled screens --------------------------------------------------------
# Windows' display scale as Wine takes it (LogPixels): the Standalone app at
# 96, 144 and 192 DPI, and at 192 DPI the CLAP in a host aware of each
# monitor's DPI and the VST3 in JUCE's hosting at the host's scale. The DPI
# goes back to 96 for the checks after these.
check "the Windows Standalone app under Wine fills 440 x the scale of its DPI setting, drawn at that resolution" \
    bash "$root/tests/editor/standalone-scaled-desktop.sh" "$scratch/windows-app" "$out/screenshots" --wine
editors_at_192_dpi() {
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 192 /f >/dev/null 2>&1
    wineserver -k 2>/dev/null || true
    wineserver -w
    wineboot -u >/dev/null 2>&1
    MARROWTONE_VST3_BUNDLE="$(winepath -w "$windows_artefacts/VST3/Marrowtone.vst3")" \
    MARROWTONE_CLAP_BUNDLE="$(winepath -w "$windows_artefacts/CLAP/Marrowtone.clap")" \
        wine "$windows_host_tests" --gtest_brief=1 --gtest_filter='ClapWin32Editor.TakesTheScale*:*HostedEditor*'
    local result=$?
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
    wineserver -k 2>/dev/null || true
    return $result
}
check "at 192 DPI under Wine, the CLAP and the VST3 editors fill the scaled size" \
    xvfb-run -a bash -c "$(declare -f editors_at_192_dpi); editors_at_192_dpi"

check "the Linux build opens the Windows build's state and matches its render" \
    "$linux_host_tests" --gtest_filter='CrossPlatform.Opens*' --gtest_brief=1

# ---- The installer -------------------------------------------------------
# In the same prefix: a silent install and what it puts where, the installed
# VST3 in JUCE's hosting, a silent uninstall that leaves only the user's
# presets, and an upgrade over an older release. Wine's menu integration
# would copy the Start-menu shortcut into the fake home and the registry;
# that is Wine's doing, not the installer's, so it stays off.
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d"
export installer="$out/Marrowtone-1.4.1-windows-x64-setup.exe"
export uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Marrowtone'
export program_files="$WINEPREFIX/drive_c/Program Files"
export installed_app="$program_files/Quillfen/Marrowtone"
export installed_vst3="$program_files/Common Files/VST3/Marrowtone.vst3"
export installed_clap="$program_files/Common Files/CLAP/Marrowtone.clap"
start_menu_shortcut="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Marrowtone.lnk"
zipped="$scratch/zip/Marrowtone-1.4.1-windows-x64"
unzip -q -o "$zip" -d "$scratch/zip"

# Ours among the prefix's files and registry: what the installer may add
# and the uninstaller must take away again (the earlier checks left some).
# The registry files are written when the Wine server stops.
traces_of_ours() {
    wineserver -w
    (cd "$WINEPREFIX" && find drive_c -ipath '*marrowtone*' -o -ipath '*quillfen*' | sort
     grep -ih 'marrowtone\|quillfen' system.reg user.reg | sort || true)
}
# A preset of the user's, saved before the install, must outlive the uninstall.
preset_folder="$(winepath -u "$(wine cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r')")/Application Support/Quillfen/Tape"
mkdir -p "$preset_folder"
cp "$root/assets/presets/hifi.mtpreset" "$preset_folder/usr_Kept Through Uninstall.mtpreset"
traces_before_install=$(traces_of_ours)

install_silently() {
    wine "$1" /S && wineserver -w
}
# As "Apps" runs it: the registered command line.
uninstall_silently() {
    local command
    command=$(wine reg query "$uninstall_key" /v QuietUninstallString | tr -d '\r' \
        | sed -n 's/^ *QuietUninstallString *REG_SZ *//p')
    [ "$command" = '"C:\Program Files\Quillfen\Marrowtone\Uninstall.exe" /S' ] \
        || { echo "   QuietUninstallString is: $command"; return 1; }
    wine "C:\Program Files\Quillfen\Marrowtone\Uninstall.exe" /S && wineserver -w
}

installed_where_said() {
    local version=$1 missing=0
    diff -r "$zipped/Marrowtone.vst3" "$installed_vst3" || missing=1
    cmp "$zipped/Marrowtone.clap" "$installed_clap" || missing=1
    cmp "$zipped/Marrowtone.exe" "$installed_app/Marrowtone.exe" || missing=1
    cmp "$zipped/marrowtone-render.exe" "$installed_app/marrowtone-render.exe" || missing=1
    grep -aq 'Marrowtone.exe' "$start_menu_shortcut" || { echo "   no Start-menu shortcut to the app"; missing=1; }
    # The uninstaller is this release's: it carries its version.
    strings -el "$installed_app/Uninstall.exe" | grep -qx "$version" \
        || { echo "   $installed_app/Uninstall.exe is not the $version uninstaller"; missing=1; }
    return $missing
}

registered_in_apps() {
    local version=$1 entry expected wrong=0
    entry=$(wine reg query "$uninstall_key" | tr -d '\r' | sed 's/^ *//; s/ \{2,\}/|/g')
    while IFS= read -r expected; do
        grep -qxF "$expected" <<<"$entry" || { echo "   not in the uninstall entry: $expected"; wrong=1; }
    done <<EXPECTED
DisplayName|REG_SZ|Marrowtone
Publisher|REG_SZ|Quillfen
DisplayVersion|REG_SZ|$version
DisplayIcon|REG_SZ|C:\Program Files\Quillfen\Marrowtone\Uninstall.exe,0
InstallLocation|REG_SZ|C:\Program Files\Quillfen\Marrowtone
UninstallString|REG_SZ|"C:\Program Files\Quillfen\Marrowtone\Uninstall.exe"
QuietUninstallString|REG_SZ|"C:\Program Files\Quillfen\Marrowtone\Uninstall.exe" /S
NoModify|REG_DWORD|0x1
NoRepair|REG_DWORD|0x1
EXPECTED
    # "Apps" shows the size in kilobytes: that of the files installed, give
    # or take the uninstaller and rounding.
    local registered actual
    registered=$(($(sed -n 's/^EstimatedSize|REG_DWORD|//p' <<<"$entry")))
    actual=$(du -sk --apparent-size "$installed_vst3" "$installed_clap" "$installed_app/Marrowtone.exe" "$installed_app/marrowtone-render.exe" \
        | awk '{ sum += $1 } END { print sum }')
    [ $((registered * 100 / actual)) -ge 95 ] && [ $((registered * 100 / actual)) -le 105 ] \
        || { echo "   EstimatedSize $registered KB, installed $actual KB"; wrong=1; }
    return $wrong
}

install_this_release() {
    install_silently "$installer" && installed_where_said 1.4.1
}
check "a silent install puts the VST3, the CLAP, the app, the renderer and a Start-menu shortcut where the README says" \
    install_this_release
check "the installer registers its uninstaller in Apps with publisher, version, size and icon" \
    registered_in_apps 1.4.1

installed_plugin_tests() {
    wineboot -u >/dev/null 2>&1
    MARROWTONE_VST3_BUNDLE='C:\Program Files\Common Files\VST3\Marrowtone.vst3' \
    MARROWTONE_CLAP_BUNDLE='C:\Program Files\Common Files\CLAP\Marrowtone.clap' \
    MARROWTONE_RENDER_TOOL='C:\Program Files\Quillfen\Marrowtone\marrowtone-render.exe' \
        wine "$windows_host_tests" --gtest_brief=1 --gtest_filter='Formats/HostedPlugin.*:ClapAgainstVst3.*'
}
check "the installed VST3 in JUCE's hosting under Wine, against the installed renderer, and the installed CLAP against it" \
    xvfb-run -a bash -c "$(declare -f installed_plugin_tests); installed_plugin_tests"

leaves_only_the_presets() {
    cmp "$root/assets/presets/hifi.mtpreset" "$preset_folder/usr_Kept Through Uninstall.mtpreset" \
        || { echo "   the user's preset is gone"; return 1; }
    wine reg query "$uninstall_key" >/dev/null 2>&1 && { echo "   the uninstall entry is still there"; return 1; }
    diff <(echo "$traces_before_install") <(traces_of_ours)
}
uninstall_this_release() {
    uninstall_silently && leaves_only_the_presets
}
check "a silent uninstall leaves no file or registry entry of ours but the user's presets" \
    uninstall_this_release

# The same installer as an older release, with a file in the bundle that
# this release no longer ships.
older_installer="$scratch/Marrowtone-1.4.0-windows-x64-setup.exe"
upgrades_in_place() {
    # Packed quickly: only what it installs matters.
    makensis -V1 "-XSetCompressor /FINAL zlib" -DBUILD_FOLDER="$out/installer" -DVERSION=1.4.0 -DOUTFILE="$older_installer" \
        "$root/packaging/windows/Marrowtone.nsi" || return 1
    install_silently "$older_installer" && registered_in_apps 1.4.0 || return 1
    touch "$installed_vst3/Contents/only-in-1.4.0"
    install_silently "$installer" && installed_where_said 1.4.1 && registered_in_apps 1.4.1 || return 1
    [ ! -e "$installed_vst3/Contents/only-in-1.4.0" ] \
        || { echo "   the older release's file is still in the bundle"; return 1; }
    uninstall_silently && leaves_only_the_presets
}
check "the installer upgrades an older install in place, and that uninstalls cleanly too" upgrades_in_place

exit $status
