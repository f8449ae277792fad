#!/usr/bin/env bash
# Makes the Debian package from this build tree and has lintian check it: any
# error, warning or informational tag fails (pedantic ones are only shown).
set -euo pipefail
build=$1 version=$2 work=$3
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  fail "cpack could not make the package"
fi
deb=$work/vantrel3_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $deb"
status=0
timeout 100 lintian --info --display-info --pedantic --tag-display-limit 0 \
  --fail-on error,warning,info "$deb" >"$work/lintian.txt" 2>"$work/lintian.err" || status=$?
cat "$work/lintian.txt"
grep -v 'running with root privileges' "$work/lintian.err" >&2 || true
[ $status -eq 0 ] || fail "lintian found faults in the package (status $status)"
echo "lintian: no error, warning or informational tag on $(basename "$deb")"
