#!/usr/bin/env bash
# Installs this build tree under a fresh prefix: the program and its manual
# page land where a shell and man look for them, the licences and the
# changelog beside the other programs' documentation, and nothing else does.
set -euo pipefail
build=$1 version=$2 work=$3 dos_program=${4:-none}
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work.log" 2>&1 || { cat "$work.log"; fail "install"; }
rm -f "$work.log"
files=$(cd "$prefix" && find . ! -type d | sort)
part=$(cd "$prefix" && echo lib/*/vantrel3/window.so)
expected="./bin/vantrel3
./$part
./share/applications/invalid.vantrel.vantrel3.desktop
./share/doc/vantrel3/changelog.gz
./share/doc/vantrel3/copyright
$(for size in 128 16 22 24 256 32 48 512 64; do echo "./share/icons/hicolor/${size}x$size/apps/vantrel3.png"; done)
./share/man/man1/vantrel3.1.gz
./share/metainfo/invalid.vantrel.vantrel3.metainfo.xml"
[ "$dos_program" = none ] || expected+=$'\n./share/vantrel3/VANTREL3.COM'
[ "$files" = "$expected" ] || fail "installed: $files"
if [ "$dos_program" != none ]; then
  cmp -s "$prefix/share/vantrel3/VANTREL3.COM" "$dos_program" ||
    fail "share/vantrel3/VANTREL3.COM is not the build's"
fi
[ -x "$prefix/bin/vantrel3" ] || fail "bin/vantrel3 is not executable"
[ "$(PATH=$prefix/bin:$PATH vantrel3 --version)" = "vantrel3 $version" ] || fail "--version"
page=$(man -M "$prefix/share/man" -w vantrel3) || fail "man does not find vantrel3 under $prefix"
[ "$page" = "$prefix/share/man/man1/vantrel3.1.gz" ] || fail "man finds $page"
MANWIDTH=80 man -M "$prefix/share/man" vantrel3 2>/dev/null | grep -q '^EXIT STATUS' ||
  fail "man does not show the page"
rm -rf "$work"
echo "installed under a prefix: $(tr '\n' ' ' <<<"$expected")"
