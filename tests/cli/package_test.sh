#!/usr/bin/env bash
# Makes the Debian package from this build tree and checks it the way a person
# installing it would see it: its fields, its files, and the program unpacked.
set -euo pipefail
build=$1 source=$2 version=$3 work=$4 dos_program=${5:-none}
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$work"
mkdir -p "$work"
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  fail "cpack could not make the package"
fi
arch=$(dpkg --print-architecture)
deb=$work/vantrel3_${version}_${arch}.deb
[ -f "$deb" ] || fail "no $deb; made: $(ls "$work")"
dpkg-deb -I "$deb" >"$work/info"
field() { dpkg-deb -f "$deb" "$1"; }

[ "$(field Package)" = vantrel3 ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), expected $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[[ "$(field Maintainer)" == *"<dev@vantrel.invalid>" ]] || fail "Maintainer: $(field Maintainer)"
[ -n "$(field Description)" ] || fail "no Description"
[ "$(field Section)" = misc ] || fail "Section: $(field Section)"

# Every shared library the program loads belongs to a package that Depends
# names, and the C and C++ run-times are among them.
depends=$(field Depends)
names=$(echo "$depends" | tr ',' '\n' | sed 's/ *(.*//; s/^ *//; s/ *| */\n/g')
for lib in libc6 libstdc++6; do
  grep -qx "$lib" <<<"$names" || fail "Depends does not name $lib: $depends"
done
dpkg-deb -x "$deb" "$work/root"
program=$work/root/usr/bin/vantrel3
part=$(echo "$work"/root/usr/lib/*/vantrel3/window.so)
[ -f "$part" ] || fail "no window part in usr/lib/*/vantrel3"
for soname in $(readelf -d "$program" "$part" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort -u); do
  owners=$(dpkg-query -S "*/$soname" 2>/dev/null |
    awk -v tail="/$soname" 'substr($0, length($0) - length(tail) + 1) == tail' |
    sed 's/: \/.*//; s/, /\n/g' | sed 's/:.*//' | sort -u)
  [ -n "$owners" ] || fail "no package holds $soname"
  found=no
  for owner in $owners; do grep -qx "$owner" <<<"$names" && found=yes; done
  [ $found = yes ] || fail "$soname comes from $owners, which Depends does not name: $depends"
done

# Its files, and nothing else.
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sort)
expected="./usr/bin/vantrel3
./${part#"$work/root/"}
./usr/share/applications/invalid.vantrel.vantrel3.desktop
./usr/share/doc/vantrel3/changelog.gz
./usr/share/doc/vantrel3/copyright
$(for size in 128 16 22 24 256 32 48 512 64; do echo "./usr/share/icons/hicolor/${size}x$size/apps/vantrel3.png"; done)
./usr/share/man/man1/vantrel3.1.gz
./usr/share/metainfo/invalid.vantrel.vantrel3.metainfo.xml"
[ "$dos_program" = none ] || expected+=$'\n./usr/share/vantrel3/VANTREL3.COM'
[ "$files" = "$expected" ] || fail "files: $files"
if [ "$dos_program" != none ]; then
  cmp -s "$work/root/usr/share/vantrel3/VANTREL3.COM" "$dos_program" ||
    fail "the packaged VANTREL3.COM is not the build's"
fi
cmp -s "$work/root/usr/share/doc/vantrel3/copyright" "$source/packaging/copyright" ||
  fail "the packaged copyright file is not packaging/copyright"
# The changelog's newest entry is this version.
changelog_version=$(zcat "$work/root/usr/share/doc/vantrel3/changelog.gz" |
  dpkg-parsechangelog -l - -S Version)
[ "$changelog_version" = "$version" ] ||
  fail "the changelog's newest entry is $changelog_version, the package $version"
# Hardened as Debian builds: position-independent, bound at start, read-only
# relocations, fortified calls; and no compiler notes.
header=$(readelf -h "$program") dynamic=$(readelf -d "$program") segments=$(readelf -lW "$program")
symbols=$(readelf --dyn-syms -W "$program") sections=$(readelf -SW "$program")
grep -q 'Type: *DYN' <<<"$header" || fail "the program is not position-independent"
grep -q 'BIND_NOW' <<<"$dynamic" || fail "the program is not bound at start"
grep -q 'GNU_RELRO' <<<"$segments" || fail "the program has no read-only relocations"
grep -Eq '__[a-z]+_chk@' <<<"$symbols" || fail "the program calls no fortified function"
if grep -q ' \.comment ' <<<"$sections"; then fail "the program keeps its .comment"; fi
if readelf -SW "$part" | grep -q ' \.comment '; then fail "the window part keeps its .comment"; fi
zcat "$work/root/usr/share/man/man1/vantrel3.1.gz" | cmp -s - "$source/doc/vantrel3.1" ||
  fail "the packaged manual page is not doc/vantrel3.1"

# The program as unpacked runs, and finds its window's part (which says
# there is no display).
[ "$("$program" --version)" = "vantrel3 $version" ] || fail "--version: $("$program" --version)"
nowhere=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$program" --window 2>&1) &&
  fail "--window ran without a display"
[[ "$nowhere" == "vantrel3: cannot open a window (no display found);"* ]] ||
  fail "--window without a display: $nowhere"
visit='at 60 tap Space at 230 tap Esc at 380 tap Esc at 620 tap Esc'
status=0
screen=$("$program" --headless --keys "$visit") || status=$?
[ $status -eq 0 ] || fail "a headless visit ended with status $status"
grep -q '^thanks for reading vantrel#3 the final issue!' <<<"$screen" ||
  fail "a headless visit did not end on the farewell: $screen"
rm -rf "$work"
echo "package $deb: fields, files and program sound"
