#!/usr/bin/env bash
# Builds with warnings as errors, and again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test of both. Every part is
# built: a missing toolchain for the page or the DOS program is an error
# here.
set -euo pipefail
cd "$(dirname "$0")"
. tools/ensure-packages.sh
ensure_packages --npm deps/packages-run.txt deps/packages-web.txt deps/packages-test.txt

jobs=$(nproc)
# Each test takes its share of the processors (tests/CMakeLists.txt): a
# whole one, or a quarter or half of one for one on real time. As many
# run at once as their shares allow, up to four a processor, and never more
# than six beyond the processors' count: on 13 cores, 52 at once (browsers,
# X servers, emulators beside the sanitizer build) made three tests late.
at_once=$((jobs * 4 < jobs + 6 ? jobs * 4 : jobs + 6))
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# ctest as asked, with every test's share known; then a test that skipped
# is a failure, but for those the README says why: the lists above install
# every tool a test looks for.
run_ctest() {
  local unshared
  unshared=$(ctest "$@" --show-only=json-v1 | python3 -c 'import json, sys
for t in json.load(sys.stdin)["tests"]:
    if not any(p["name"] == "RESOURCE_GROUPS" for p in t.get("properties", [])):
        print(t["name"])')
  if [ -n "$unshared" ]; then
    echo "No share of the processors (vantrel_cpu, or vantrel_default_cpu at the end of the folder):" $unshared >&2
    exit 1
  fi
  ctest "$@" 2>&1 | tee "$log"
  local skipped
  skipped=$(grep -E '^[[:space:]]*[0-9]+ - .* \(Skipped\)$' "$log" | sed -E 's/^[[:space:]]*[0-9]+ - //; s/ \(Skipped\)$//' |
    grep -v -x -F -f <(allowed_skips) || true)
  if [ -n "$skipped" ]; then
    echo "Skipped, so not passed (a package of deps/ missing?):" $skipped >&2
    exit 1
  fi
}
# Only root makes device nodes: as anyone else that one test skips.
allowed_skips() {
  [ "$(id -u)" -eq 0 ] || printf '%s\n' Output.WritesIntoADeviceAndLeavesItADevice \
    sanitizers:Output.WritesIntoADeviceAndLeavesItADevice
}
cmake -S . -B build -DVANTREL_WERROR=ON -DBUILD_TESTING=ON -DVANTREL_WEB=ON -DVANTREL_DOS=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
# The DOS program, the page and the fuzz target are the same in both builds:
# the ordinary one has them.
cmake -S . -B build-asan -DVANTREL_WERROR=ON -DVANTREL_SANITIZE=ON -DBUILD_TESTING=ON -DVANTREL_DOS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
# Both are built at once: where one waits on a step of its own (a
# sub-build's configure, the page's last link) the other keeps the
# processors busy.
echo "Building the sanitizer build beside it (build-asan/build.log)"
setsid cmake --build build-asan -j"$jobs" >build-asan/build.log 2>&1 &
asan_build=$!
trap 'kill -- -$asan_build 2>/dev/null || true; rm -f "$log"' EXIT
cmake --build build -j"$jobs"
if ! wait "$asan_build"; then
  tail -40 build-asan/build.log
  echo "The sanitizer build failed: build-asan/build.log" >&2
  exit 1
fi
# Both builds' tests in one pass, on one count of the processors: each
# pass alone ended with a tail of tests on real time that left them half
# idle. The sanitizer build's are named "sanitizers:"; it leaves out those
# that would run none of its code. Leaks are checked too, but for those
# inside the libraries that leaks.supp names (the ordinary build's programs
# read none of this). The list of both is kept in the ordinary build's
# folder, which copies of the source leave out.
mkdir -p build/both-builds
printf 'subdirs("%s")\nsubdirs("%s")\n' "$PWD/build" "$PWD/build-asan" >build/both-builds/CTestTestfile.cmake
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$PWD/tools/sanitizers/leaks.supp:print_suppressions=0 \
  run_ctest --test-dir build/both-builds --resource-spec-file "$PWD/build/cpu-resources.json" \
  --output-on-failure -j"$at_once"
