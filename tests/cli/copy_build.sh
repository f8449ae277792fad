#!/usr/bin/env bash
# Builds the program as it is shipped, the way a packager does: from a copy
# of the source tree in WORK/source into WORK/build, on a machine without
# the test packages (their CMake configs, GoogleTest and Google Benchmark,
# and libvterm's pkg-config file hidden), with the tests and the page off,
# of the build type and with the DOS program as the build that runs the
# tests. The install, package and packager tests check what is made there;
# the test that removes WORK runs after them. It builds niced, so that the
# tests on real time beside it keep the processor they need.
#
#   copy_build.sh SOURCE WORK COMPILER BUILD_TYPE DOS
set -euo pipefail
from=$1 work=$2 compiler=$3 build_type=$4 dos=$5
fail() { echo "FAIL: $*" >&2; rm -rf "$work"; exit 1; }

# shellcheck source=tests/cli/copy_source.sh
. "$(dirname "$0")/copy_source.sh"
rm -rf "$work"
copy_source "$from" "$work/source"
hide_test_packages "$work/pkgconfig" || fail "hide the test packages"
PKG_CONFIG_LIBDIR=$work/pkgconfig PKG_CONFIG_PATH= \
  cmake -S "$work/source" -B "$work/build" -DCMAKE_CXX_COMPILER="$compiler" \
  -DCMAKE_BUILD_TYPE="$build_type" -DBUILD_TESTING=OFF -DVANTREL_WEB=OFF -DVANTREL_DOS="$dos" \
  "${hidden_test_packages[@]}" >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; fail "configure the copy"; }
nice -n 10 cmake --build "$work/build" -j"$(nproc)" >"$work/build.log" 2>&1 ||
  { tail -40 "$work/build.log"; fail "build the copy"; }
echo "built the program from a copy of the source in $work, as a packager does"
