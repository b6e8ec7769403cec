#!/usr/bin/env bash
# Checks that what README.md and the notes in docs/ tell a reader to type or
# open is there, as cheaply as each allows. Commands in fenced shell blocks:
# scripts and built programs exist, test filters and ctest names select
# tests, presets and build targets exist, the package the install line names
# is there, and example lines that write into /tmp run (in a scratch folder
# instead). Paths into this repository written as code, and local links and
# pictures, must exist. The macOS sections, which this machine cannot run,
# are left out of the commands.
# Usage: check-readme-commands.sh SOURCE-DIR
set -euo pipefail

cd "$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$HOME"
failures=0
fail() { echo "FAIL: $document: $line: $*" >&2; failures=$((failures + 1)); }
documents=(README.md docs/*.md)

# The commands of one document's fenced shell blocks, one per line, with
# continued lines joined and comments dropped.
commands_of() {
    awk '
        !inside && /^#+ / { macos = ($0 ~ /macOS/) }
        /^```sh$/ { inside = 1; next }
        /^```$/ { inside = 0; next }
        inside && !macos {
            sub(/[ \t]+# .*$/, "")
            if ($0 ~ /\\$/) { held = held substr($0, 1, length($0) - 1); next }
            $0 = held $0; held = ""
            if ($0 !~ /^[ \t]*(#|$)/) print
        }
    ' "$1"
}

# Paths into the source tree, written as code: `tools/build.sh`,
# `dsp/HalfBandStage` (a header and its source), `tests/support/`. Paths
# with placeholders (NAME, <harness>, …) and build trees' outputs are not
# in a checkout.
check_paths() {
    local path
    for path in $(grep -oE '`(\.ci|assets|cmake|docs|dsp|formats|packaging|plugin|tests|tools)/[^`[:space:]]*`' "$document" \
                  | tr -d '`' | sort -u); do
        line=$path
        [[ $path =~ [\<\>*{}…]|NAME ]] && continue
        [ -e "$path" ] || compgen -G "$path.*" > /dev/null || fail "no such file or folder"
    done
}

# Local links and pictures: [text](path) and [text](path#heading), relative
# to the document; the heading must be one of the target's.
check_links() {
    local target file anchor folder
    folder=$(dirname "$document")
    for target in $(grep -oE '\]\([^)[:space:]]+\)' "$document" | sed 's/^](//; s/)$//' | sort -u); do
        line=$target
        [[ $target =~ ^[a-z]+: ]] && continue
        file=${target%%#*} anchor=
        [[ $target == *#* ]] && anchor=${target#*#}
        [ -n "$file" ] && file="$folder/$file" || file=$document
        [ -e "$file" ] || { fail "links to a missing file"; continue; }
        [ -z "$anchor" ] || grep -E '^#+ ' "$file" | sed -E 's/^#+ //' | tr 'A-Z' 'a-z' \
            | sed -E 's/[^a-z0-9 -]//g; s/ /-/g' | grep -qx -- "$anchor" || fail "links to a missing heading"
    done
}

# Tries each command of one document.
check_commands() {
    local commands=$1 words target usage option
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
}

total=0
for document in "${documents[@]}"; do
    check_paths
    check_links
    commands=$(commands_of "$document")
    [ -n "$commands" ] || continue
    total=$((total + $(wc -l <<<"$commands")))
    check_commands "$commands"
done

[ "$total" -ge 30 ] || { echo "FAIL: found only $total commands in ${documents[*]}" >&2; exit 1; }
[ "$failures" -eq 0 ] || exit 1
echo "Every command, path and link of ${documents[*]} checked: $total commands"
