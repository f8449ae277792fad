#!/usr/bin/env bash
# A packager's build on a machine without the test packages: their CMake
# configs (GoogleTest, Google Benchmark) and libvterm's pkg-config file are
# hidden. With -DBUILD_TESTING=OFF the source configures, says it leaves the
# tests out, builds vantrel3 and installs it; with the tests on, the same
# configure fails for want of GoogleTest, which shows the packages are hidden.
#
# It builds a copy of the source tree (copy_source.sh), removed with WORK.
#
#   packager_build_test.sh SOURCE VERSION WORK
set -euo pipefail
from=$1 version=$2 work=$3
fail() { echo "FAIL: $*" >&2; exit 1; }

# shellcheck source=tests/cli/copy_source.sh
. "$(dirname "$0")/copy_source.sh"
rm -rf "$work"
trap 'rm -rf "$work"' EXIT
source=$work/source
copy_source "$from" "$source"
mkdir -p "$work/pkgconfig"
# Every pkg-config file the machine has, but libvterm's.
IFS=: read -ra pc_dirs <<<"$(pkg-config --variable pc_path pkg-config)"
for dir in "${pc_dirs[@]}"; do
  for pc in "$dir"/*.pc; do
    [ -e "$pc" ] && [ "$(basename "$pc")" != vterm.pc ] && [ ! -e "$work/pkgconfig/$(basename "$pc")" ] &&
      ln -s "$pc" "$work/pkgconfig/"
  done
done
[ -e "$work/pkgconfig/sdl2.pc" ] || fail "no sdl2.pc among ${pc_dirs[*]}"
hide=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_GMock=ON
      -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)
configure() { # build-dir options...
  local dir=$1
  shift
  PKG_CONFIG_LIBDIR=$work/pkgconfig PKG_CONFIG_PATH= \
    cmake -S "$source" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_WEB=OFF "${hide[@]}" "$@"
}

if configure "$work/with-tests" -DBUILD_TESTING=ON >"$work/with-tests.log" 2>&1; then
  fail "the tests configured without GoogleTest: the test packages were not hidden"
fi
grep -q GTest "$work/with-tests.log" || { cat "$work/with-tests.log"; fail "the failure does not name GTest"; }

configure "$work/build" -DBUILD_TESTING=OFF >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; fail "configure with -DBUILD_TESTING=OFF"; }
grep -q '^-- Building: the program (vantrel3)' "$work/configure.log" ||
  { cat "$work/configure.log"; fail "configure does not say what it builds"; }
grep '^-- Not building:' "$work/configure.log" | grep -qF 'the tests (-DBUILD_TESTING=ON)' ||
  { cat "$work/configure.log"; fail "configure does not say the tests are left out"; }
# (emscripten named only where it is missing)
grep '^-- Not building:' "$work/configure.log" | grep -qE 'the page \((emscripten, )?-DVANTREL_WEB=ON\)' ||
  { cat "$work/configure.log"; fail "configure does not say the page is left out"; }

cmake --build "$work/build" -j4 >"$work/build.log" 2>&1 || { tail -40 "$work/build.log"; fail "build"; }
[ ! -e "$work/build/tests" ] || fail "the build made tests/"
DESTDIR=$work/root cmake --install "$work/build" --prefix /usr >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "install"; }
bin=$work/root/usr/bin/vantrel3
[ -x "$bin" ] || fail "no usr/bin/vantrel3 installed"
[ -e "$work/root/usr/share/man/man1/vantrel3.1.gz" ] || fail "no manual page installed"
[ "$("$bin" --version)" = "vantrel3 $version" ] || fail "--version"
"$bin" --headless --keys 'at 60 tap Space at 230 tap Esc at 380 tap Esc at 620 tap Esc' --frame 40 \
  >"$work/title" || fail "the installed program's run did not return 0"
grep -qF 'the final issue' "$work/title" || fail "the installed program does not show the title"
rm -rf "$work"
echo "configured without the test packages, built and installed vantrel3 $version"
