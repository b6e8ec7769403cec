#!/usr/bin/env bash
# Prints the project's version (the one in CMakeLists.txt's project() line),
# so that no script writes it out.
set -euo pipefail

sed -n 's/^project(Marrowtone VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../CMakeLists.txt"
