#!/usr/bin/env bash
# The release as a disk magazine reaches its readers: NAME.zip (VANTREL3.COM,
# FILE_ID.DIZ and README.TXT in code page 437 with CR LF, and the page's
# files, whatever the page's build put into its folder, in web/) and NAME.img,
# a 1.44 MB FAT12 floppy with VANTREL3.COM and FILE_ID.DIZ in its root. Both
# are made beside their place and renamed into it whole; nothing half-made
# stays behind, even on a signal.
# Usage: make-dist.sh OUT_DIR NAME VANTREL3.COM PACKAGING_DIR WEB_DIR
set -euo pipefail
out=$1 name=$2 program=$3 packaging=$4 web=$5

for file in "$program" "$packaging/file_id.diz" "$packaging/readme.txt"; do
  [ -f "$file" ] || { echo "make-dist.sh: no $file"; exit 1; }
done
[ -f "$web/index.html" ] || { echo "make-dist.sh: no page in $web"; exit 1; }

mkdir -p "$out"
work=$(mktemp -d "$out/.$name.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 1' INT TERM HUP

# Text for DOS: code page 437, CR LF.
dos_text() {
  iconv -f UTF-8 -t CP437 "$1" | sed 's/$/\r/' >"$2"
}

stage=$work/stage
mkdir -p "$stage/web"
cp "$program" "$stage/VANTREL3.COM"
dos_text "$packaging/file_id.diz" "$stage/FILE_ID.DIZ"
dos_text "$packaging/readme.txt" "$stage/README.TXT"
cp -R "$web/." "$stage/web/"

# -X: no Unix extras, -D: no entries for folders; DOS unzippers want neither.
(cd "$stage" && zip -q -X -D -r "$work/$name.zip" VANTREL3.COM FILE_ID.DIZ README.TXT web)

# The standard 1.44 MB format, a fixed volume serial so that the same files
# give the same image.
truncate -s 1474560 "$work/$name.img"
mformat -i "$work/$name.img" -f 1440 -v VANTREL3 -N 19940303 ::
mcopy -i "$work/$name.img" -m "$stage/VANTREL3.COM" "$stage/FILE_ID.DIZ" ::

# Into place: through a link to what it names, into a device or FIFO as a
# stream, an ordinary file replaced by a rename from beside it, keeping its mode.
pending=''
trap 'rm -rf "$work" $pending' EXIT
for file in "$name.zip" "$name.img"; do
  target=$(readlink -f "$out/$file")
  if [ -e "$target" ] && [ ! -f "$target" ]; then
    cat "$work/$file" >"$target"
  else
    temporary=$(mktemp "$(dirname "$target")/.$(basename "$target").XXXXXX")
    pending="$pending $temporary"
    cp "$work/$file" "$temporary"
    if [ -f "$target" ]; then chmod --reference="$target" "$temporary"; else chmod 644 "$temporary"; fi
    mv -f "$temporary" "$target"
  fi
  echo "$out/$file"
done
