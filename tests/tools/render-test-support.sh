# Sourced by the renderer's command-line tests: the tools they need, a
# scratch folder that is both the current folder and the home, a count of
# failures, and a check of a rendered file's shape.

# require_tools TOOL...: ends the test when one is missing.
require_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" > /dev/null || { echo "FAIL: $tool is needed (tools/install-dependencies.sh)" >&2; exit 1; }
    done
}

# Into a fresh scratch folder, removed when the test ends; the renderer's
# preset folder lives below it, never in the real home.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME"
cd "$work" || exit 1

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# expect_wav FILE RATE CHANNELS SAMPLES: a 24-bit WAV of exactly that shape.
expect_wav() {
    local shape
    [ -f "$1" ] || { fail "$1 was not written"; return; }
    shape="$(soxi -t "$1") $(soxi -r "$1") $(soxi -c "$1") $(soxi -s "$1") $(soxi -b "$1")"
    [ "$shape" = "wav $2 $3 $4 24" ] || fail "$1 is '$shape', expected 'wav $2 $3 $4 24'"
}

# finish NAME: the verdict, as the exit status.
finish() {
    [ "$failures" -eq 0 ] && echo "all $1 checks passed"
    exit $((failures > 0))
}
