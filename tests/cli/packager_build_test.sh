#!/usr/bin/env bash
# A packager's build on a machine without the test packages (copy_build.sh
# made one in SHIPPED, with them hidden): with the tests on, the source does
# not configure there, for want of GoogleTest, which shows the packages are
# hidden; with them off it configures, says what it builds and leaves out,
# and the build makes vantrel3 and no tests, which installs and runs.
#
#   packager_build_test.sh SHIPPED VERSION WORK
set -euo pipefail
shipped=$1 version=$2 work=$3
fail() { echo "FAIL: $*" >&2; exit 1; }

# shellcheck source=tests/cli/copy_source.sh
. "$(dirname "$0")/copy_source.sh"
rm -rf "$work"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work"
hide_test_packages "$work/pkgconfig" || fail "hide the test packages"
configure() { # build-dir options...
  local dir=$1
  shift
  PKG_CONFIG_LIBDIR=$work/pkgconfig PKG_CONFIG_PATH= \
    cmake -S "$shipped/source" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_WEB=OFF \
    "${hidden_test_packages[@]}" "$@"
}

if configure "$work/with-tests" -DBUILD_TESTING=ON >"$work/with-tests.log" 2>&1; then
  fail "the tests configured without GoogleTest: the test packages were not hidden"
fi
grep -q GTest "$work/with-tests.log" || { cat "$work/with-tests.log"; fail "the failure does not name GTest"; }

# Configured only: the shipped build is this one, built.
configure "$work/build" -DBUILD_TESTING=OFF >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; fail "configure with -DBUILD_TESTING=OFF"; }
grep -q '^-- Building: the program (vantrel3)' "$work/configure.log" ||
  { cat "$work/configure.log"; fail "configure does not say what it builds"; }
grep '^-- Not building:' "$work/configure.log" | grep -qF 'the tests (-DBUILD_TESTING=ON)' ||
  { cat "$work/configure.log"; fail "configure does not say the tests are left out"; }
# (emscripten named only where it is missing)
grep '^-- Not building:' "$work/configure.log" | grep -qE 'the page \((emscripten, )?-DVANTREL_WEB=ON\)' ||
  { cat "$work/configure.log"; fail "configure does not say the page is left out"; }

[ -x "$shipped/build/app/vantrel3" ] || fail "the packager's build made no app/vantrel3"
[ ! -e "$shipped/build/tests" ] || fail "the packager's build made tests/"
DESTDIR=$work/root cmake --install "$shipped/build" --prefix /usr >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "install"; }
bin=$work/root/usr/bin/vantrel3
[ -x "$bin" ] || fail "no usr/bin/vantrel3 installed"
[ -e "$work/root/usr/share/man/man1/vantrel3.1.gz" ] || fail "no manual page installed"
[ "$("$bin" --version)" = "vantrel3 $version" ] || fail "--version"
"$bin" --headless --keys 'at 60 tap Space at 230 tap Esc at 380 tap Esc at 620 tap Esc' --frame 40 \
  >"$work/title" || fail "the installed program's run did not return 0"
grep -qF 'the final issue' "$work/title" || fail "the installed program does not show the title"
echo "configured without the test packages, built and installed vantrel3 $version"
