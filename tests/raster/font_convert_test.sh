#!/usr/bin/env bash
# The font converter's command line: what a font's name does to the source
# it writes (nothing: a name that breaks the line and adds a directive still
# gives source that compiles, and says its name escaped), and the faults it
# reports with their exit status.
#
#   font_convert_test.sh CONVERTER COMPILER SOURCE_ROOT FONT WORK
set -euo pipefail
convert=$1 compiler=$2 root=$3 font=$4 work=$5
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
injected=$'x\n#error injected by a font name\n.psf'
cp "$font" "$work/$injected"
"$convert" -o "$work/out.cpp" "$work/$injected" 2>"$work/stderr" || {
  cat "$work/stderr"
  fail "converting the font with a line break in its name"
}
grep -q '^#error' "$work/out.cpp" && fail "the font's name put a line of its own into the source"
head -1 "$work/out.cpp" | grep -qF 'from x\x0A#error injected by a font name\x0A.psf; do not edit.' ||
  fail "the first line does not give the name escaped: $(head -1 "$work/out.cpp")"
"$compiler" -std=c++20 -fsyntax-only -I "$root" "$work/out.cpp" 2>"$work/compile" || {
  cat "$work/compile"
  fail "the source made from the font with that name does not compile"
}
# A backslash at the end of a comment line would take the next line into it.
cp "$font" "$work/y\\"
"$convert" -o "$work/slash.cpp" "$work/y\\" 2>/dev/null
head -1 "$work/slash.cpp" | grep -qF 'from y\x5C; do not edit.' ||
  fail "a backslash in a name stands raw: $(head -1 "$work/slash.cpp")"

# name... | status | what standard error says
mkdir "$work/folder"
while IFS='|' read -r args status message; do
  eval "set -- $args"
  got=0
  "$convert" "$@" 2>"$work/stderr" || got=$?
  [ "$got" = "$status" ] || fail "vantrel_font_convert $args: status $got, not $status"
  grep -qF -- "$message" "$work/stderr" ||
    fail "vantrel_font_convert $args says: $(cat "$work/stderr"), not $message"
done <<CASES
-o "$work/e.cpp" ""|2|usage: vantrel_font_convert
-o "" "$font"|2|usage: vantrel_font_convert
-o "$work/e.cpp"|2|usage: vantrel_font_convert
-o "$work/e.cpp" "$work/folder"|1|cannot read $work/folder: Is a directory
-o "$work/e.cpp" "$work/none.psf"|1|cannot open $work/none.psf: No such file or directory
CASES
[ ! -e "$work/e.cpp" ] || fail "a failed conversion left its output"
rm -rf "$work"
echo "font names stay out of the source; faults say why"
