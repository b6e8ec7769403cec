# What the test runs of the cross-built platforms share (run-windows-tests.sh,
# run-arm64-tests.sh). Source it, then:
#   $scratch                   a folder for the run, removed when it ends
#   check TITLE COMMAND...     runs one check and says whether it passed; a
#                              failure goes on to the next check and leaves
#                              status=1 for the script's `exit $status`
# The tests' home is in the scratch folder, and so is the folder through
# which this platform's build and the Linux x86-64 build exchange project
# states and renders (MARROWTONE_EXCHANGE_FOLDER).
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config"
mkdir -p "$HOME"
export MARROWTONE_EXCHANGE_FOLDER="$scratch/exchange"
mkdir -p "$MARROWTONE_EXCHANGE_FOLDER"

status=0
check() {
    local start=$SECONDS
    echo "== $1"
    shift
    if "$@"; then echo "   passed in $((SECONDS - start)) s"; else echo "   FAILED after $((SECONDS - start)) s"; status=1; fi
}
