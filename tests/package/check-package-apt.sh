#!/usr/bin/env bash
# Installs the package for real with apt-get, checks that a user gets the
# plug-ins, the menu entry and the manual page, removes it again and checks
# that nothing of it is left. Exits 77 (skipped) where it may not do that.
# Usage: check-package-apt.sh PACKAGE.deb LV2-URI
set -euo pipefail

deb=$(realpath "$1") uri=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIPPED: installing the package with apt-get needs root; run the tests as root to check it"
    exit 77
fi
# Another checkout's test run may be doing the same on this machine; one at a
# time, or one would remove what the other is checking.
exec 9> /var/lock/marrowtone-package-check
flock 9
if dpkg-query -W -f='${Status}' marrowtone 2>/dev/null | grep -q "install ok installed"; then
    echo "SKIPPED: marrowtone is already installed on this machine; not replacing the user's copy"
    exit 77
fi

work=$(mktemp -d)
installed=false
cleanup() {
    if $installed; then apt-get remove -y -qq -o DPkg::Lock::Timeout=300 marrowtone > /dev/null 2>&1 || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config DEBIAN_FRONTEND=noninteractive
mkdir -p "$HOME"
apt_get=(apt-get -y -qq -o DPkg::Lock::Timeout=300)

# Whatever carries the plug-in's name anywhere in the system, before and after.
named_paths() { find /usr /etc /opt /var/lib -iname '*marrowtone*' 2>/dev/null | sort; }
named_paths > "$work/before.txt"

installed=true
"${apt_get[@]}" install "$deb" > "$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "apt-get install failed"; }
dpkg-query -L marrowtone | sort > "$work/files.txt"

for path in /usr/lib/vst3/Marrowtone.vst3/Contents/x86_64-linux/Marrowtone.so /usr/lib/lv2/Marrowtone.lv2/manifest.ttl \
            /usr/bin/marrowtone /usr/bin/marrowtone-render /usr/share/applications/marrowtone.desktop \
            /usr/share/icons/hicolor/128x128/apps/marrowtone.png; do
    [ -f "$path" ] || fail "$path is not installed"
done
[ "$(command -v marrowtone-render)" = /usr/bin/marrowtone-render ] || fail "marrowtone-render is not on the PATH"
[ "$(man -w marrowtone-render)" = /usr/share/man/man1/marrowtone-render.1.gz ] || fail "man does not find marrowtone-render"
# lv2ls without LV2_PATH searches the system folders, as Linux hosts do.
grep -qxF "$uri" <<<"$(env -u LV2_PATH lv2ls)" || fail "lv2ls does not find $uri in the system folders"
[ -z "$(ls -A "$HOME")" ] || fail "installing wrote into the user's home: $(ls -A "$HOME")"

"${apt_get[@]}" remove marrowtone > "$work/remove.log" 2>&1 || { cat "$work/remove.log" >&2; fail "apt-get remove failed"; }
installed=false
! dpkg-query -W -f='${Status}' marrowtone 2>/dev/null | grep -q "install ok installed" || fail "dpkg still lists marrowtone as installed"

left=()
while read -r path; do
    # Folders shared with other packages stay; everything of our own goes.
    if [ -d "$path" ]; then
        case "$path" in
            */Marrowtone.vst3* | */Marrowtone.lv2* | /usr/share/doc/marrowtone) left+=("$path") ;;
        esac
    elif [ -e "$path" ] || [ -L "$path" ]; then
        left+=("$path")
    fi
done < "$work/files.txt"
[ ${#left[@]} -eq 0 ] || fail "apt-get remove left behind: ${left[*]}"
named_paths | diff "$work/before.txt" - || fail "paths named after the plug-in appeared and stayed (+ above)"
[ "$(wc -l < "$work/files.txt")" -gt 20 ] || fail "dpkg listed too few files: $(cat "$work/files.txt")"

echo "apt-get installs the package and removes it without a trace"
