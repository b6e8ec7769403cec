#!/usr/bin/env bash
# Runs Debian's lintian on the built package: no errors, and every warning
# that remains is one the README lists and explains.
# Usage: check-package-lintian.sh PACKAGE.deb README.md
set -euo pipefail

deb=$1 readme=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

report=$(lintian --fail-on none --tag-display-limit 0 "$deb" 2>&1) || fail "lintian did not run: $report"
echo "$report"

! grep -q "^E: " <<<"$report" || fail "lintian reports errors"
for tag in $(sed -n 's/^W: [^:]*: \([a-z0-9-]*\).*/\1/p' <<<"$report" | sort -u); do
    grep -qF "\`$tag\`" "$readme" || fail "lintian warns $tag, which the README does not list"
done

echo "lintian reports no errors and only the warnings the README explains"
