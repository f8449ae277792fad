#!/usr/bin/env bash
# Builds the show and starts it in this terminal; arguments go to vantrel3.
# With --web (and perhaps a port after it): builds the page and serves it on
# 127.0.0.1, saying which address to open.
set -euo pipefail
cd "$(dirname "$0")"
. tools/ensure-packages.sh
ensure_packages deps/debian-packages.txt
ensure_npm
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ "${1:-}" = --web ]; then
  cmake --build build -j"$(nproc)" --target vantrel_web >/dev/null
  exec python3 tools/serve-web.py build/web ${2:+"$2"}
fi
cmake --build build -j"$(nproc)" --target vantrel3 >/dev/null
exec build/app/vantrel3 "$@"
