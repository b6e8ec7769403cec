#!/usr/bin/env bash
# Reads the built Debian package without installing it: its control fields
# and its file list must be exactly what a user of the plug-in needs.
# Usage: check-package-contents.sh PACKAGE.deb VERSION [ARCHITECTURE]
# (Debian's name for the processor, amd64 unless given: arm64 for aarch64)
set -euo pipefail

deb=$1
version=$2
architecture=${3:-amd64}
# The library folder of that architecture, and the processor's name JUCE
# gives the VST3's folder for it.
multiarch=$(dpkg-architecture -f -a "$architecture" -qDEB_HOST_MULTIARCH 2>/dev/null)
processor=$(dpkg-architecture -f -a "$architecture" -qDEB_HOST_GNU_CPU 2>/dev/null)
fail() { echo "FAIL: $*" >&2; exit 1; }

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = marrowtone ] || fail "package name is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "version is '$(field Version)'"
[ "$(field Architecture)" = "$architecture" ] || fail "architecture is '$(field Architecture)'"
[ "$(field Section)" = sound ] || fail "section is '$(field Section)'"
[ "$(field Priority)" = optional ] || fail "priority is '$(field Priority)'"
description=$(field Description)
[ "$(head -1 <<<"$description")" = "cassette-tape effect plug-in (VST3, LV2, standalone)" ] \
    || fail "synopsis is '$(head -1 <<<"$description")'"
[ "$(wc -l <<<"$description")" -gt 4 ] || fail "no long description"

# Dependencies come from dpkg-shlibdeps, so they carry the versions of the
# libraries the binaries were linked against.
depends=$(field Depends)
for library in libc6 libstdc++6 libfreetype6 libflac12 libpng16-16; do
    [[ ", $depends" == *", $library (>= "* ]] || fail "Depends lacks a versioned $library: $depends"
done

# The app offers JACK where a JACK library is installed, and starts on ALSA
# where none is: the library is recommended, never required.
recommends=$(field Recommends)
[ "$recommends" = "libjack-jackd2-0 | libjack-0.125 | pipewire-jack" ] || fail "Recommends is '$recommends'"
[[ "$depends" != *jack* ]] || fail "Depends requires JACK: $depends"

# Directories shared with other packages are listed too; dpkg owns only the
# files and the folders that are the plug-in's own.
expected=$(cat <<FILES
./usr/
./usr/bin/
./usr/bin/marrowtone
./usr/bin/marrowtone-render
./usr/lib/
./usr/lib/clap/
./usr/lib/clap/Marrowtone.clap
./usr/lib/lv2/
./usr/lib/lv2/Marrowtone.lv2/
./usr/lib/lv2/Marrowtone.lv2/dsp.ttl
./usr/lib/lv2/Marrowtone.lv2/libMarrowtone.so
./usr/lib/lv2/Marrowtone.lv2/manifest.ttl
./usr/lib/lv2/Marrowtone.lv2/presets.ttl
./usr/lib/lv2/Marrowtone.lv2/ui.ttl
./usr/lib/vst3/
./usr/lib/vst3/Marrowtone.vst3/
./usr/lib/vst3/Marrowtone.vst3/Contents/
./usr/lib/vst3/Marrowtone.vst3/Contents/$processor-linux/
./usr/lib/vst3/Marrowtone.vst3/Contents/$processor-linux/Marrowtone.so
./usr/lib/$multiarch/
./usr/lib/$multiarch/marrowtone/
./usr/lib/$multiarch/marrowtone/Marrowtone.clap
./usr/share/
./usr/share/applications/
./usr/share/applications/marrowtone.desktop
./usr/share/doc/
./usr/share/doc/marrowtone/
./usr/share/doc/marrowtone/changelog.gz
./usr/share/doc/marrowtone/copyright
./usr/share/icons/
./usr/share/icons/hicolor/
./usr/share/icons/hicolor/128x128/
./usr/share/icons/hicolor/128x128/apps/
./usr/share/icons/hicolor/128x128/apps/marrowtone.png
./usr/share/icons/hicolor/48x48/
./usr/share/icons/hicolor/48x48/apps/
./usr/share/icons/hicolor/48x48/apps/marrowtone.png
./usr/share/man/
./usr/share/man/man1/
./usr/share/man/man1/marrowtone-render.1.gz
./usr/share/man/man1/marrowtone.1.gz
FILES
)
actual=$(dpkg-deb --contents "$deb" | awk '{ print $6 }' | sort)
diff <(sort <<<"$expected") <(echo "$actual") || fail "the package's files differ from the list above (- expected, + packaged)"

# Every entry belongs to root, the programs are executable and nothing
# else is (plug-in libraries are loaded, not run).
dpkg-deb --contents "$deb" | awk '$2 != "root/root" { print; bad = 1 } END { exit bad }' \
    || fail "entries not owned by root"
modes=$(dpkg-deb --contents "$deb" | awk '$1 !~ /^[dl]/ { print $1, $6 }')
grep -qx -- "-rwxr-xr-x ./usr/bin/marrowtone" <<<"$modes" || fail "marrowtone is not executable"
grep -qx -- "-rwxr-xr-x ./usr/bin/marrowtone-render" <<<"$modes" || fail "marrowtone-render is not executable"
! grep -v "/usr/bin/" <<<"$modes" | grep -qv "^-rw-r--r--" || fail "files other than the programs are not 0644: $modes"

# CLAP hosts find the plug-in in /usr/lib/clap, through a relative link.
clap_link=$(dpkg-deb --contents "$deb" | awk '$6 == "./usr/lib/clap/Marrowtone.clap" { print $1, $7, $8 }')
[ "$clap_link" = "lrwxrwxrwx -> ../$multiarch/marrowtone/Marrowtone.clap" ] \
    || fail "/usr/lib/clap/Marrowtone.clap is not the link to the plug-in: $clap_link"

echo "Package fields and file list are as expected"
