#!/usr/bin/env bash
# The same source gives the same release and package, byte for byte, however
# it is built: the build that runs the tests (FIRST, with them, by whatever
# mask its user has) and a whole build of the source without them, in a
# folder of another name, by another mask, three days later by the clock its
# programs read (faketime) and some minutes later by the real one. Neither
# sets SOURCE_DATE_EPOCH, so both take the source's own time, which is then
# what the zip, the floppy and the package carry; one set by the caller
# still stands in their place. The second build runs niced, so that the
# tests on real time beside it keep the processor they need.
# Usage: reproducible_test.sh SOURCE_DIR WORK_DIR WEB(ON|OFF) FIRST MAKE_DIST ARGUMENTS...
#   FIRST: the first build's folder; MAKE_DIST ARGUMENTS...: how it makes its
#   release, with the folder to make it in left out.
set -euo pipefail
source=$1 work=$2 web=$3 first=$4 make_dist=$5
shift 5
first_release=("$@")
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v faketime >/dev/null || fail "no faketime (the Debian package faketime, deps/packages-test.txt)"

# The source's time, as the release and the package must carry it: its
# commit's, or its changelog's out of a git work tree.
source_time() {
  if [ "$(git -C "$source" rev-parse --show-toplevel 2>/dev/null)" = "$(cd "$source" && pwd -P)" ]; then
    git -C "$source" log -1 --format=%ct
  else
    dpkg-parsechangelog -l "$source/packaging/changelog" -S Timestamp
  fi
}
expected=$(source_time)

rm -rf "$work"
mkdir -p "$work/one"
# cpack gives the members of the package's outer archive (ar) the modes its
# user's mask leaves, so both builds pack under 022.
pack() { # BUILD OUT
  (umask 022 && env -u SOURCE_DATE_EPOCH cpack -G DEB --config "$1/CPackConfig.cmake" -B "$2")
}
env -u SOURCE_DATE_EPOCH "$make_dist" "$work/one" "${first_release[@]}" >"$work/one.log" 2>&1 &&
  pack "$first" "$work/one/package" >>"$work/one.log" 2>&1 ||
  { tail -30 "$work/one.log"; fail "the first build's release and package"; }

# build FOLDER: the package's and the release's build, the way a packager
# makes them.
build() {
  local folder=$1
  env -u SOURCE_DATE_EPOCH cmake -S "$source" -B "$folder" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBUILD_TESTING=OFF -DVANTREL_DOS=ON -DVANTREL_WEB="$web" >"$folder.log" 2>&1 &&
    env -u SOURCE_DATE_EPOCH nice -n 10 cmake --build "$folder" -j"$(nproc)" >>"$folder.log" 2>&1 &&
    env -u SOURCE_DATE_EPOCH nice -n 10 cmake --build "$folder" --target dist >>"$folder.log" 2>&1 &&
    pack "$folder" "$folder/package" >>"$folder.log" 2>&1 || { tail -30 "$folder.log"; fail "the build in $folder"; }
}
export source web
# Another mask than the first build's.
if [ "$(umask)" = 0002 ]; then mask=022; else mask=002; fi
# faketime moves the clock the programs read; NO_FAKE_STAT leaves the files'
# own times true, as a clock that is really later would.
(umask $mask && NO_FAKE_STAT=1 faketime -f +3d bash -c "$(declare -f build pack fail); build '$work/second-build-later'")

# Both builds are of one commit, or the test says nothing.
[ "$(source_time)" = "$expected" ] || fail "the source's commit changed during the builds: run the test again"

name=vantrel3-$(sed -n 's/^project(vantrel3 VERSION \([0-9]*\.[0-9]*\).*/\1/p' "$source/CMakeLists.txt")
made=(VANTREL3.ZIP VANTREL3.IMG)
[ "$web" = OFF ] || made+=("$name-web.zip")
deb=$(cd "$work/one/package" && ls -- *.deb)
made+=("package/$deb")
for file in "${made[@]}"; do
  a=$work/one/$file b=$work/second-build-later/$file
  [ -f "$a" ] && [ -f "$b" ] || fail "a build did not make $file"
  if ! cmp "$a" "$b"; then
    # Where a package differs: which of its files.
    if [[ $file == *.deb ]]; then
      for side in a b; do
        mkdir -p "$work/$side"
        dpkg-deb -x "${!side}" "$work/$side/root"
        dpkg-deb -e "${!side}" "$work/$side/control"
      done
      diff -r "$work/a" "$work/b" || true
    fi
    fail "$file differs between the two builds"
  fi
done

zips=(VANTREL3.ZIP)
[ "$web" = OFF ] || zips+=("$name-web.zip")
# times_are EPOCH DIR PACKAGE: every time in DIR's release and in PACKAGE is
# EPOCH (to the 2 seconds of a DOS time, to the minute that mdir shows).
times_are() {
  local epoch=$1 dir=$2 package=$3 zip_time fat_time
  # A DOS time counts seconds in twos; zip rounds an odd second up.
  zip_time=$(TZ=UTC date -d "@$(((epoch + 1) / 2 * 2))" +%Y%m%d.%H%M%S)
  for zip in "${zips[@]}"; do
    zipinfo -T "$dir/$zip" | awk '/^-/ { print $(NF - 1), $NF }' | while read -r time entry; do
      [ "$time" = "$zip_time" ] || echo "FAIL: $zip's $entry is dated $time, not $zip_time"
    done
  done
  fat_time=$(TZ=UTC date -d "@$epoch" '+%Y-%m-%d %k:%M' | tr -s ' ')
  mdir -i "$dir/VANTREL3.IMG" :: | awk '/^[A-Z0-9_]/ && NF >= 5 { print $1 "." $2, $4, $5 }' |
    while read -r entry day time; do
      [ "$day $time" = "$fat_time" ] || echo "FAIL: the floppy's $entry is dated $day $time, not $fat_time"
    done
  dpkg-deb --fsys-tarfile "$package" | tar -tv --full-time | awk '{ print $4, $5, $6 }' |
    while read -r day time entry; do
      [ "$(date -u -d "$day $time UTC" +%s)" = "$epoch" ] ||
        echo "FAIL: the package's $entry is dated $day $time, not $(date -u -d "@$epoch")"
    done
}
times_are "$expected" "$work/one" "$work/one/package/$deb" >"$work/times"
[ ! -s "$work/times" ] || { cat "$work/times"; fail "the release's times are not the source's"; }

# One the caller sets stands in for the source's time.
set_time=$((expected + 400 * 86400))
later=$work/second-build-later
SOURCE_DATE_EPOCH=$set_time cmake --build "$later" --target dist >"$work/set.log" 2>&1 &&
  SOURCE_DATE_EPOCH=$set_time cpack -G DEB --config "$later/CPackConfig.cmake" \
    -B "$later/package-set" >>"$work/set.log" 2>&1 ||
  { cat "$work/set.log"; fail "the release and the package with SOURCE_DATE_EPOCH set"; }
times_are "$set_time" "$later" "$later/package-set/$deb" >"$work/times"
[ ! -s "$work/times" ] || { cat "$work/times"; fail "a SOURCE_DATE_EPOCH set is not the release's time"; }

echo "the tests' build and another, $(cd "$work/one" && du -bc "${made[@]}" | tail -1 | cut -f1) bytes in ${made[*]}:" \
  "the same; dated $(date -u -d "@$expected"), the source's time"
rm -rf "$work"
