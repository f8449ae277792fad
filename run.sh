#!/usr/bin/env bash
# Builds the show and starts it in this terminal; arguments go to vantrel3.
set -euo pipefail
cd "$(dirname "$0")"
. tools/ensure-packages.sh
ensure_packages deps/debian-packages.txt
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target vantrel3 >/dev/null
exec build/app/vantrel3 "$@"
