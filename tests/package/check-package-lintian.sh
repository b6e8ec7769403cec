#!/usr/bin/env bash
# Runs Debian's lintian on the built package: no errors, and every warning
# that remains is one the building notes list and explain.
# Usage: check-package-lintian.sh PACKAGE.deb docs/building.md
set -euo pipefail

deb=$1 notes=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

report=$(lintian --fail-on none --tag-display-limit 0 "$deb" 2>&1) || fail "lintian did not run: $report"
echo "$report"

! grep -q "^E: " <<<"$report" || fail "lintian reports errors"
for tag in $(sed -n 's/^W: [^:]*: \([a-z0-9-]*\).*/\1/p' <<<"$report" | sort -u); do
    grep -qF "\`$tag\`" "$notes" || fail "lintian warns $tag, which $notes does not list"
done

echo "lintian reports no errors and only the warnings $notes explains"
