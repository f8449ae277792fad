#!/usr/bin/env bash
# The build step that lists the invisible characters, on small Unicode data
# of its own: the categories it takes and those it leaves, ranges written as
# First/Last and as first..last, merged where they touch and in order; and
# the files it refuses.
#
#   invisible_table_test.sh SCRIPT WORK
set -euo pipefail
script=$1 work=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
cat >"$work/UnicodeData.txt" <<'DATA'
0009;<control>;Cc;0;S;;;;;N;CHARACTER TABULATION;;;;
0020;SPACE;Zs;0;WS;;;;;N;;;;;
0041;LATIN CAPITAL LETTER A;Lu;0;L;;;;;N;;;;0061;
00AD;SOFT HYPHEN;Cf;0;BN;;;;;N;;;;;
0600;ARABIC NUMBER SIGN;Cf;0;AN;;;;;N;;;;;
0601;ARABIC SIGN SANAH;Cf;0;AN;;;;;N;;;;;
2028;LINE SEPARATOR;Zl;0;WS;;;;;N;;;;;
2029;PARAGRAPH SEPARATOR;Zp;0;B;;;;;N;;;;;
202A;LEFT-TO-RIGHT EMBEDDING;Cf;0;LRE;;;;;N;;;;;
4E00;<CJK Ideograph, First>;Lo;0;L;;;;;N;;;;;
9FFF;<CJK Ideograph, Last>;Lo;0;L;;;;;N;;;;;
F0000;<Plane 15 Private Use, First>;Cf;0;L;;;;;N;;;;;
F0010;<Plane 15 Private Use, Last>;Cf;0;L;;;;;N;;;;;
DATA
cat >"$work/DerivedCoreProperties.txt" <<'DATA'
# Derived Property: Default_Ignorable_Code_Point
0602..0605    ; Default_Ignorable_Code_Point # not so in the real data: it shows merging
3164          ; Default_Ignorable_Code_Point # Lo       HANGUL FILLER
115F..1160    ; Default_Ignorable_Code_Point # Lo   [2] HANGUL CHOSEONG FILLER..
E0100..E01EF  ; Default_Ignorable_Code_Point # Mn [240] VARIATION SELECTOR-17..
0041          ; Alphabetic # Lu       LATIN CAPITAL LETTER A
DATA
make_table() { # unicode-data derived-core-properties
  cmake -DUNICODE_DATA="$1" -DDERIVED_CORE_PROPERTIES="$2" -DOUTPUT="$work/table.inc" -P "$script"
}
make_table "$work/UnicodeData.txt" "$work/DerivedCoreProperties.txt" >"$work/log" 2>&1 ||
  { cat "$work/log"; fail "the step failed on good data"; }
expected='{0x0000AD, 0x0000AD},
{0x000600, 0x000605},
{0x00115F, 0x001160},
{0x002028, 0x00202A},
{0x002800, 0x002800},
{0x003164, 0x003164},
{0x0E0100, 0x0E01EF},
{0x0F0000, 0x0F0010},'
got=$(grep -v '^//' "$work/table.inc")
[ "$got" = "$expected" ] || fail "the table is"$'\n'"$got"$'\n'"not"$'\n'"$expected"

# file... | what the step says
rm "$work/table.inc"
truncate -s 16777217 "$work/long.txt"
: >"$work/none.txt"
while IFS='|' read -r data derived message; do
  if make_table "$data" "$derived" >"$work/log" 2>&1; then
    fail "the step took $data and $derived"
  fi
  # CMake breaks its messages into indented lines.
  tr -s '\n ' '  ' <"$work/log" | grep -qF -- "$message" || { cat "$work/log"; fail "the step does not say: $message"; }
  [ ! -e "$work/table.inc" ] || fail "a failed step left a table"
done <<CASES
$work/long.txt|$work/DerivedCoreProperties.txt|longer than 16777216 bytes, the limit of the Unicode data
$work/UnicodeData.txt|$work/long.txt|longer than 16777216 bytes, the limit of the Unicode data
$work/missing.txt|$work/DerivedCoreProperties.txt|no such file (Debian package unicode-data)
$work/UnicodeData.txt|$work/none.txt|lists no Default_Ignorable_Code_Point
CASES
rm -rf "$work"
echo "the invisible characters come from the data as ranges"
