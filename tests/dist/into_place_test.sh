#!/usr/bin/env bash
# make-dist.sh puts each file into place by the file rules: into a folder
# where nothing stands yet; over a file of another mode, which keeps its
# mode; through a symbolic link, which stays a link to the file made; into a
# FIFO, as a stream; and where a folder stands in a file's place, it fails,
# leaving the folder as it was. Never a temporary left behind.
# Usage: into_place_test.sh MAKE_DIST WORK NAME SOURCE_DIR VANTREL3.COM BOOT_SECTOR PUT_FILE [WEB_DIR]
set -euo pipefail
make_dist=$1 work=$2
shift 2
fail() { echo "FAIL: $*" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work"
umask 022

# leftovers DIR: no temporary of ours in it.
leftovers() {
  local left
  left=$(find "$1" -name '.*' ! -name . | tr '\n' ' ')
  [ -z "$left" ] || fail "temporaries left in $1: $left"
}

# Where nothing stands: new files, of the mode new files get.
"$make_dist" "$work/fresh" "$@" >/dev/null
leftovers "$work/fresh"
for file in VANTREL3.ZIP VANTREL3.IMG; do
  [ "$(stat -c %a "$work/fresh/$file")" = 644 ] || fail "a new $file has mode $(stat -c %a "$work/fresh/$file")"
done

# Over a file of mode 600, through a link, into a FIFO.
mkdir -p "$work/over" "$work/elsewhere"
echo old >"$work/over/VANTREL3.ZIP"
chmod 600 "$work/over/VANTREL3.ZIP"
echo old >"$work/elsewhere/floppy.img"
ln -s ../elsewhere/floppy.img "$work/over/VANTREL3.IMG"
"$make_dist" "$work/over" "$@" >/dev/null
leftovers "$work/over"
leftovers "$work/elsewhere"
cmp -s "$work/over/VANTREL3.ZIP" "$work/fresh/VANTREL3.ZIP" || fail "the zip made over a file is not the zip"
[ "$(stat -c %a "$work/over/VANTREL3.ZIP")" = 600 ] ||
  fail "the zip made over a file of mode 600 has mode $(stat -c %a "$work/over/VANTREL3.ZIP")"
[ -L "$work/over/VANTREL3.IMG" ] || fail "the link to the image was replaced"
cmp -s "$work/elsewhere/floppy.img" "$work/fresh/VANTREL3.IMG" || fail "the link's file is not the image"

mkdir -p "$work/fifo"
mkfifo "$work/fifo/VANTREL3.ZIP"
cat "$work/fifo/VANTREL3.ZIP" >"$work/from-fifo" &
reader=$!
"$make_dist" "$work/fifo" "$@" >/dev/null
wait "$reader"
[ -p "$work/fifo/VANTREL3.ZIP" ] || fail "the FIFO was replaced"
cmp -s "$work/from-fifo" "$work/fresh/VANTREL3.ZIP" || fail "what came through the FIFO is not the zip"
leftovers "$work/fifo"

# A folder where the image would go: a clear fault, the folder untouched.
mkdir -p "$work/folder/VANTREL3.IMG"
touch "$work/folder/VANTREL3.IMG/keep"
if "$make_dist" "$work/folder" "$@" >"$work/folder.log" 2>&1; then
  fail "make-dist.sh put the image over a folder"
fi
grep -q 'cannot write .*VANTREL3.IMG: Is a directory' "$work/folder.log" ||
  { cat "$work/folder.log"; fail "the fault does not name the image and why"; }
[ "$(ls -A "$work/folder/VANTREL3.IMG")" = keep ] || fail "the folder in the image's place changed"
leftovers "$work/folder"

echo "new files 644; a file's mode 600 kept; a link followed; a FIFO streamed; a folder refused; no temporaries"
rm -rf "$work"
