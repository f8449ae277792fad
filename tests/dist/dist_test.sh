#!/usr/bin/env bash
# The release as a reader and a BBS see it: the zip holds the program, the
# two texts and the page, each as built; FILE_ID.DIZ keeps the BBS limits (10
# lines of 45 characters, plain code page 437, the issue's name and number
# first); README.TXT is the source text in code page 437 with CR LF; the image
# is a sound 1.44 MB FAT12 floppy with the program and FILE_ID.DIZ in its root.
# Usage: dist_test.sh RELEASE (without .zip/.img) VANTREL3.COM PACKAGING_DIR WEB_DIR
set -euo pipefail
release=$1 program=$2 packaging=$3 web=$4
zip=$release.zip img=$release.img
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The zip's list, and each file as built.
expected=$( (printf '%s\n' VANTREL3.COM FILE_ID.DIZ README.TXT
  cd "$web" && find . -type f | sed 's|^\./|web/|') | sort)
listed=$(unzip -Z1 "$zip" | sort)
[ "$listed" = "$expected" ] || fail "the zip lists $(echo $listed), not $(echo $expected)"
unzip -q "$zip" -d "$work/zip"
cmp -s "$work/zip/VANTREL3.COM" "$program" || fail "the zip's VANTREL3.COM is not the one built"
(cd "$web" && find . -type f) | while read -r f; do
  cmp -s "$work/zip/web/$f" "$web/$f" || echo "FAIL: the zip's web/${f#./} is not the one built"
done | tee "$work/web-failures"
[ ! -s "$work/web-failures" ] || failures=$((failures + 1))

# text_rules NAME FILE: CR LF ends every line, no other control byte.
text_rules() {
  local name=$1 file=$2
  [ -s "$file" ] || { fail "$name is empty"; return; }
  [ "$(tail -c 2 "$file" | od -An -tx1 | tr -d ' ')" = 0d0a ] || fail "$name does not end in CR LF"
  local lines crlf
  lines=$(tr -cd '\n' <"$file" | wc -c)
  crlf=$(grep -c $'\r$' "$file" || true)
  [ "$lines" = "$crlf" ] || fail "$name: $((lines - crlf)) of $lines lines end without CR"
  if tr -d '\r\n' <"$file" | LC_ALL=C grep -q '[[:cntrl:]]'; then fail "$name holds a control byte"; fi
}

diz=$work/zip/FILE_ID.DIZ
text_rules FILE_ID.DIZ "$diz"
lines=$(wc -l <"$diz")
[ "$lines" -le 10 ] || fail "FILE_ID.DIZ has $lines lines, more than 10"
longest=$(tr -d '\r' <"$diz" | LC_ALL=C awk '{ if (length($0) > n) n = length($0) } END { print n }')
[ "$longest" -le 45 ] || fail "FILE_ID.DIZ has a line of $longest characters, more than 45"
head -1 "$diz" | grep -q '^vantrel#3 .*the final issue' ||
  fail "FILE_ID.DIZ does not start with the issue's name and number: $(head -1 "$diz")"
iconv -f CP437 -t UTF-8 "$diz" | tr -d '\r' | cmp -s - "$packaging/file_id.diz" ||
  fail "FILE_ID.DIZ is not packaging/file_id.diz in code page 437"

readme=$work/zip/README.TXT
text_rules README.TXT "$readme"
iconv -f CP437 -t UTF-8 "$readme" | tr -d '\r' | cmp -s - "$packaging/readme.txt" ||
  fail "README.TXT is not packaging/readme.txt in code page 437"

# The floppy: its size and format, a clean check, exactly its two files.
[ "$(stat -c %s "$img")" = 1474560 ] || fail "the image is $(stat -c %s "$img") bytes, not 1474560"
boot=$(od -An -tx1 -j11 -N11 "$img" | tr -d ' \n')
# bytes per sector 512, 1 per cluster, 1 reserved, 2 FATs, 224 root entries,
# 2880 sectors, media F0h
[ "$boot" = 000201010002e000400bf0 ] || fail "the boot sector's format is $boot, not 1.44 MB"
[ "$(dd if="$img" bs=1 skip=54 count=5 2>/dev/null)" = FAT12 ] || fail "the image is not FAT12"
fsck.fat -n "$img" >"$work/fsck" 2>&1 || { cat "$work/fsck"; fail "fsck.fat -n finds faults"; }
files=$(mdir -b -i "$img" :: | sort | tr '\n' ' ')
[ "$files" = "::/FILE_ID.DIZ ::/VANTREL3.COM " ] || fail "the image's root holds $files"
mcopy -n -i "$img" ::VANTREL3.COM "$work/floppy.com"
cmp -s "$work/floppy.com" "$program" || fail "the image's VANTREL3.COM is not the one built"
mcopy -n -i "$img" ::FILE_ID.DIZ "$work/floppy.diz"
cmp -s "$work/floppy.diz" "$diz" || fail "the image's FILE_ID.DIZ is not the zip's"

if [ "$failures" -eq 0 ]; then
  echo "$(basename "$zip"): $(echo "$listed" | wc -l) files; FILE_ID.DIZ $lines lines of at most" \
    "$longest characters; $(basename "$img"): FAT12, 1.44 MB, clean, $files"
fi
[ "$failures" -eq 0 ]
