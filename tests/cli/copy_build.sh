#!/usr/bin/env bash
# Builds the program as it is shipped (no tests, no page) from a copy of the
# source tree in WORK/source into WORK/build, configured as the build that
# runs the tests is (build type, sanitizers, the DOS program). The install
# and package tests check what is made there; the test that removes WORK
# runs after them.
#
#   copy_build.sh SOURCE WORK COMPILER BUILD_TYPE SANITIZE DOS
set -euo pipefail
from=$1 work=$2 compiler=$3 build_type=$4 sanitize=$5 dos=$6
fail() { echo "FAIL: $*" >&2; rm -rf "$work"; exit 1; }

# shellcheck source=tests/cli/copy_source.sh
. "$(dirname "$0")/copy_source.sh"
rm -rf "$work"
copy_source "$from" "$work/source"
cmake -S "$work/source" -B "$work/build" -DCMAKE_CXX_COMPILER="$compiler" \
  -DCMAKE_BUILD_TYPE="$build_type" -DBUILD_TESTING=OFF -DVANTREL_WEB=OFF \
  -DVANTREL_SANITIZE="$sanitize" -DVANTREL_DOS="$dos" >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; fail "configure the copy"; }
cmake --build "$work/build" -j4 >"$work/build.log" 2>&1 || { tail -40 "$work/build.log"; fail "build the copy"; }
echo "built the program from a copy of the source in $work"
