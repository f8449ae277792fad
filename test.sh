#!/usr/bin/env bash
# Builds with warnings as errors and runs every test, then again under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
. tools/ensure-packages.sh
ensure_packages deps/debian-packages.txt
ensure_npm

jobs=$(nproc)
cmake -S . -B build -DVANTREL_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

cmake -S . -B build-asan -DVANTREL_WERROR=ON -DVANTREL_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-asan -j"$jobs"
# Leaks are checked too, but for those inside the libraries that leaks.supp
# names. Tests labelled browser or emulator run no code of this build.
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS=suppressions=$PWD/tools/sanitizers/leaks.supp:print_suppressions=0 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs" -LE 'browser|emulator'
