#!/usr/bin/env bash
# Builds the show and starts it in this terminal; arguments go to vantrel3.
# With --web (and perhaps a port after it): builds the page and serves it on
# 127.0.0.1, saying which address to open. Installs only what that needs
# (deps/packages-run.txt, and packages-web.txt for the page) and builds in a
# folder of its own, build-run/, without the tests.
set -euo pipefail
cd "$(dirname "$0")"
. tools/ensure-packages.sh
if [ "${1:-}" = --web ]; then
  ensure_packages deps/packages-run.txt deps/packages-web.txt
  cmake -S . -B build-run -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DVANTREL_WEB=ON >/dev/null
  cmake --build build-run -j"$(nproc)" --target vantrel_web >/dev/null
  exec python3 tools/serve-web.py build-run/web ${2:+"$2"}
fi
ensure_packages deps/packages-run.txt
cmake -S . -B build-run -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build build-run -j"$(nproc)" --target vantrel3 >/dev/null
exec build-run/app/vantrel3 "$@"
