#!/usr/bin/env bash
# The release as a disk magazine reaches its readers, every name in it 8.3 as
# DOS takes it:
#   VANTREL3.ZIP  VANTREL3.COM, FILE_ID.DIZ and README.TXT (code page 437,
#                 CR LF);
#   VANTREL3.IMG  a 1.44 MB FAT12 floppy with the same three files, and a boot
#                 sector that says it holds no system;
# and for the web, where the page's own names do not fit in 8.3,
#   NAME-web.zip  the page's files, whatever its build put into its folder, in
#                 NAME-web/ (with WEB_DIR only).
# The same source gives the same bytes: every time in them is the source's
# (tools/source-date.sh), in UTC, and every list is sorted. Each file is made
# in a folder of its own and then put into place by the file rules (PUT_FILE,
# tools/put_file.cpp); nothing half-made stays behind, even on a signal.
# Usage: make-dist.sh OUT_DIR NAME SOURCE_DIR VANTREL3.COM BOOT_SECTOR PUT_FILE [WEB_DIR]
set -euo pipefail
[ $# -ge 6 ] && [ $# -le 7 ] ||
  { echo "usage: make-dist.sh OUT_DIR NAME SOURCE_DIR VANTREL3.COM BOOT_SECTOR PUT_FILE [WEB_DIR]"; exit 2; }
out=$1 name=$2 source=$3 program=$4 boot=$5 put=$6 web=${7:-}
packaging=$source/packaging

for file in "$program" "$boot" "$put" "$packaging/file_id.diz" "$packaging/readme.txt"; do
  [ -f "$file" ] || { echo "make-dist.sh: no $file"; exit 1; }
done
[ "$(stat -c %s "$boot")" = 512 ] || { echo "make-dist.sh: $boot is not a boot sector"; exit 1; }
[ -z "$web" ] || [ -f "$web/index.html" ] || { echo "make-dist.sh: no page in $web"; exit 1; }
epoch=$("$(dirname "$0")/source-date.sh" "$source")
# DOS keeps local times; the release's are UTC, and mtools reads the volume
# label's from SOURCE_DATE_EPOCH.
export TZ=UTC SOURCE_DATE_EPOCH=$epoch

mkdir -p "$out"
work=$(mktemp -d "$out/.$name.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 1' INT TERM HUP

# Text for DOS: code page 437, CR LF.
dos_text() {
  iconv -f UTF-8 -t CP437 "$1" | sed 's/$/\r/' >"$2"
}

# stamp DIR: every file in DIR read-only for all but its owner, dated to the
# source, as a zip and a FAT directory entry keep them.
stamp() {
  find "$1" -type d -exec chmod 755 {} +
  find "$1" -type f -exec chmod 644 {} +
  find "$1" -exec touch -h -d "@$epoch" {} +
}

dos=$work/dos
mkdir "$dos"
cp "$program" "$dos/VANTREL3.COM"
dos_text "$packaging/file_id.diz" "$dos/FILE_ID.DIZ"
dos_text "$packaging/readme.txt" "$dos/README.TXT"
stamp "$dos"
dos_files=(VANTREL3.COM FILE_ID.DIZ README.TXT)

# -X: no Unix extras, -D: no entries for folders; DOS unzippers want neither.
(cd "$dos" && zip -q -X -D "$work/VANTREL3.ZIP" "${dos_files[@]}")

# The standard 1.44 MB format with our boot sector, and a fixed volume serial
# so that the same files give the same image.
truncate -s 1474560 "$work/VANTREL3.IMG"
mformat -i "$work/VANTREL3.IMG" -f 1440 -v VANTREL3 -N 19940303 -B "$boot" ::
(cd "$dos" && mcopy -i "$work/VANTREL3.IMG" -m "${dos_files[@]}" ::)
made=(VANTREL3.ZIP VANTREL3.IMG)

if [ -n "$web" ]; then
  page=$work/page/$name-web
  mkdir -p "$page"
  cp -R "$web/." "$page/"
  stamp "$work/page"
  (cd "$work/page" && find "$name-web" -type f | LC_ALL=C sort |
    zip -q -X -D "$work/$name-web.zip" -@)
  made+=("$name-web.zip")
fi

for file in "${made[@]}"; do
  "$put" "$work/$file" "$out/$file"
  echo "$out/$file"
done
