#!/usr/bin/env bash
# Checks that the commands in the README's fenced shell blocks work in this
# checkout, as cheaply as each allows: scripts and built programs exist,
# test filters and ctest names select tests, build targets exist, the
# package the install line names is there, and example lines that write
# into /tmp run (in a scratch folder instead). The macOS section, which this
# machine cannot run, is left out.
# Usage: check-readme-commands.sh SOURCE-DIR
set -euo pipefail

cd "$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$HOME"
failures=0
fail() { echo "FAIL: $line: $*" >&2; failures=$((failures + 1)); }

commands=$(awk '
    !inside && /^#+ / { macos = ($0 ~ /macOS/) }
    /^```sh$/ { inside = 1; next }
    /^```$/ { inside = 0; next }
    inside && !macos {
        sub(/[ \t]+# .*$/, "")
        if ($0 ~ /\\$/) { held = held substr($0, 1, length($0) - 1); next }
        $0 = held $0; held = ""
        if ($0 !~ /^[ \t]*(#|$)/) print
    }
' README.md)
[ "$(wc -l <<<"$commands")" -ge 10 ] || { echo "FAIL: found only these commands: $commands" >&2; exit 1; }

while IFS= read -r line; do
    read -r -a words <<<"${line#xvfb-run -a }"
    case "${words[0]}" in
        tools/*)
            [ -x "${words[0]}" ] || fail "no executable script ${words[0]}" ;;
        build/*)
            [ -x "${words[0]}" ] || { fail "${words[0]} is not built"; continue; }
            if [[ $line =~ --gtest_filter=\'([^\']*)\' ]]; then
                grep -q '^  ' <<<"$("${words[0]}" --gtest_list_tests --gtest_filter="${BASH_REMATCH[1]}")" \
                    || fail "the filter selects no test"
            elif [[ $line == */tmp/* ]]; then
                eval "${line//\/tmp\//$work/}" > "$work/run.log" 2>&1 || { cat "$work/run.log" >&2; fail "exits with an error"; }
            fi ;;
        ctest)
            [[ $line =~ -R\ ([^ ]+) ]] || { fail "no -R NAME"; continue; }
            ctest --test-dir build -N -R "${BASH_REMATCH[1]}" | grep -q "Total Tests: [1-9]" || fail "selects no test" ;;
        cmake)
            if [[ $line =~ --preset\ ([^ ]+) ]]; then
                grep -qF "\"${BASH_REMATCH[1]}\"" <<<"$(cmake --list-presets=all)" || fail "no such preset"
            fi
            if [[ $line =~ --target\ ([^ ]+) ]]; then
                target=${BASH_REMATCH[1]}
                grep -qE "\.\.\. $target( |$)" <<<"$(cmake --build build --target help)" || fail "no such target"
            fi ;;
        parallel)
            # Runs on other machines (over ssh); here: parallel is installed
            # and the renderer knows every option the wrapped command uses.
            command -v parallel > /dev/null || { fail "GNU parallel is not installed"; continue; }
            [[ $line =~ [[:space:]]marrowtone-render[[:space:]] ]] || { fail "parallel runs no marrowtone-render"; continue; }
            usage=$(build/tools/render/marrowtone-render --help)
            for option in $(grep -oE -- '--[a-z-]+' <<<"${line#*marrowtone-render}"); do
                grep -qE -- "(^|[^a-z-])$option([^a-z-]|\$)" <<<"$usage" || fail "marrowtone-render has no option $option"
            done ;;
        sudo)
            [[ ${words[*]} =~ ^sudo\ apt-get\ install\ \./(build/[^ ]+\.deb)$ ]] || { fail "unexpected sudo command"; continue; }
            [ -f "${BASH_REMATCH[1]}" ] || fail "${BASH_REMATCH[1]} does not exist" ;;
        *)
            fail "this check does not know how to try '${words[0]}'; teach it" ;;
    esac
done <<<"$commands"

[ "$failures" -eq 0 ] || exit 1
echo "Every README command checked: $(wc -l <<<"$commands")"
