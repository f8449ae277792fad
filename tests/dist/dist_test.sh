#!/usr/bin/env bash
# The release as a reader and a BBS see it: every DOS name 8.3; VANTREL3.ZIP
# holds the program and the two texts, each as built, and nothing else;
# FILE_ID.DIZ keeps the BBS limits (10 lines of 45 characters, CR LF, plain
# code page 437, the issue's name and number first) and each of its lines
# stands alone; README.TXT is the source text in code page 437 with CR LF and
# names the files released beside it; the image is a sound 1.44 MB FAT12
# floppy with the same three files and our boot sector; the web archive holds
# the page as built, in a folder of its own.
# Usage: dist_test.sh RELEASE_DIR NAME VANTREL3.COM PACKAGING_DIR BOOT_SECTOR [WEB_DIR]
set -euo pipefail
release=$1 name=$2 program=$3 packaging=$4 boot=$5 web=${6:-}
zip=$release/VANTREL3.ZIP img=$release/VANTREL3.IMG web_zip=$release/$name-web.zip
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# A DOS name: up to 8 characters, a dot and up to 3, in capitals as DOS
# lists them, of the characters every DOS takes.
dos_name() {
  [[ $1 =~ ^[A-Z0-9_~!#$%\&\'@^\`{}()-]{1,8}(\.[A-Z0-9_~!#$%\&\'@^\`{}()-]{1,3})?$ ]]
}
for file in "$zip" "$img"; do
  dos_name "$(basename "$file")" || fail "$(basename "$file") is not an 8.3 name"
done

# The zip's list, and each file as built.
dos_files='FILE_ID.DIZ README.TXT VANTREL3.COM'
listed=$(unzip -Z1 "$zip" | sort | tr '\n' ' ')
[ "$listed" = "$dos_files " ] || fail "the zip lists $listed, not $dos_files"
for file in $listed; do
  dos_name "$file" || fail "the zip's $file is not an 8.3 name"
done
unzip -q "$zip" -d "$work/zip"
cmp -s "$work/zip/VANTREL3.COM" "$program" || fail "the zip's VANTREL3.COM is not the one built"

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
# A BBS lists the lines one under another, often beside other files' lines:
# none may end halfway through a phrase, on a word that wants the next one.
{ tr -d '\r' <"$diz" | grep -Eni '([,;:-]|\<(a|an|the|and|or|of|to|for|with|in|on|between|by|from))$' || true; } |
  while read -r line; do echo "FAIL: FILE_ID.DIZ's line ${line%%:*} runs on into the next: ${line#*:}"; done |
  tee "$work/diz-failures"
[ ! -s "$work/diz-failures" ] || failures=$((failures + 1))

readme=$work/zip/README.TXT
text_rules README.TXT "$readme"
iconv -f CP437 -t UTF-8 "$readme" | tr -d '\r' | cmp -s - "$packaging/readme.txt" ||
  fail "README.TXT is not packaging/readme.txt in code page 437"
released=("$(basename "$img")")
[ -z "$web" ] || released+=("$(basename "$web_zip")")
for file in "${released[@]}"; do
  grep -qF "$file" "$readme" || fail "README.TXT does not name $file, released beside it"
done

# The floppy: its size and format, a clean check, exactly the zip's files.
[ "$(stat -c %s "$img")" = 1474560 ] || fail "the image is $(stat -c %s "$img") bytes, not 1474560"
format=$(od -An -tx1 -j11 -N11 "$img" | tr -d ' \n')
# bytes per sector 512, 1 per cluster, 1 reserved, 2 FATs, 224 root entries,
# 2880 sectors, media F0h
[ "$format" = 000201010002e000400bf0 ] || fail "the boot sector's format is $format, not 1.44 MB"
[ "$(dd if="$img" bs=1 skip=54 count=5 2>/dev/null)" = FAT12 ] || fail "the image is not FAT12"
fsck.fat -n "$img" >"$work/fsck" 2>&1 || { cat "$work/fsck"; fail "fsck.fat -n finds faults"; }
files=$(mdir -b -i "$img" :: | sed 's|^::/||' | sort | tr '\n' ' ')
[ "$files" = "$dos_files " ] || fail "the image's root holds $files, not $dos_files"
for file in $dos_files; do
  mcopy -n -i "$img" "::$file" "$work/floppy-$file"
  cmp -s "$work/floppy-$file" "$work/zip/$file" || fail "the image's $file is not the zip's"
done
# The boot sector's code and signature are ours; mformat wrote only the
# format (bytes 3 to 61) into it.
cmp -s <(head -c 512 "$img" | tail -c +63) <(tail -c +63 "$boot") ||
  fail "the image's boot sector is not dos/boot_sector.asm's"
cmp -s <(head -c 3 "$img") <(head -c 3 "$boot") || fail "the image's boot sector does not jump to ours"

# The page, in a folder of its own, each file as built.
if [ -n "$web" ]; then
  expected=$(cd "$web" && find . -type f | sed "s|^\./|$name-web/|" | sort)
  listed_web=$(unzip -Z1 "$web_zip" | sort)
  [ "$listed_web" = "$expected" ] || fail "the web archive lists $(echo $listed_web), not $(echo $expected)"
  unzip -q "$web_zip" -d "$work/web"
  (cd "$web" && find . -type f) | while read -r f; do
    cmp -s "$work/web/$name-web/$f" "$web/$f" || echo "FAIL: the web archive's ${f#./} is not the one built"
  done | tee "$work/web-failures"
  [ ! -s "$work/web-failures" ] || failures=$((failures + 1))
fi

if [ "$failures" -eq 0 ]; then
  echo "$(basename "$zip"): $listed; FILE_ID.DIZ $lines lines of at most $longest characters;" \
    "$(basename "$img"): FAT12, 1.44 MB, clean, our boot sector, $files"
  [ -z "$web" ] || echo "$(basename "$web_zip"): $(echo "$listed_web" | wc -l) files"
fi
[ "$failures" -eq 0 ]
