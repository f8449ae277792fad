#!/usr/bin/env bash
# The manual page renders without a warning, has the sections a reader looks
# for, and gives the version the build has.
set -euo pipefail
page=$1 version=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1) || fail "groff failed: $warnings"
[ -z "$warnings" ] || fail "groff warns: $warnings"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS KEYS "EXIT STATUS" ENVIRONMENT FILES EXAMPLES; do
  grep -qx "\.SH \"\?$section\"\?" "$page" || fail "no section $section"
done
th=$(grep -m1 '^\.TH' "$page")
[[ "$th" == *"\"vantrel3 $version\""* ]] || fail "the page's title line gives another version: $th"
text=$(groff -man -Tutf8 -P-cbu "$page" 2>/dev/null)
for status in 0 1 2 3 4 5; do
  sed -n '/^EXIT STATUS/,/^ENVIRONMENT/p' <<<"$text" | grep -qE "^ +$status +" ||
    fail "exit status $status is not described"
done
echo "manual page sound"
