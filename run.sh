#!/usr/bin/env bash
# Builds the show and starts it in this terminal; arguments go to vantrel3.
# With --web (and perhaps a port after it): builds the page and serves it on
# 127.0.0.1, saying which address to open. Installs only what that needs
# (deps/packages-run.txt, and packages-web.txt for the page) and builds in a
# folder of its own, build-run/, without the tests.
set -euo pipefail
cd "$(dirname "$0")"
. tools/ensure-packages.sh

# The build's progress on one line of the terminal, each step over the last;
# anything else it says (a warning, an error) stays, in full.
progress() {
  local line tty=no width=${COLUMNS:-80}
  if [ -t 1 ]; then
    tty=yes
    width=$(tput cols 2>/dev/null || echo "$width")
  fi
  while IFS= read -r line; do
    case $line in
    \[*%\]* | \[*/*\]* | Consolidate\ compiler* | Scanning\ dependencies* | cache:INFO:* | --\ * | \
      configure:\ * | *make\[*\]:\ Entering\ directory* | *make\[*\]:\ Leaving\ directory*)
      if [ $tty = yes ]; then
        printf '\r\033[K  %s' "${line:0:$((width - 3))}"
      fi
      ;;
    *)
      [ $tty = yes ] && printf '\r\033[K'
      printf '%s\n' "$line"
      ;;
    esac
  done
  [ $tty = no ] || printf '\r\033[K'
}

# build WHAT TARGET [CMAKE OPTION...]
build() {
  local what=$1 target=$2 log start=$SECONDS
  shift 2
  echo "Building $what in build-run/ (the first time all of it, then what changed)"
  log=$(mktemp)
  if ! cmake -S . -B build-run -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF "$@" >"$log" 2>&1; then
    cat "$log"
    rm -f "$log"
    exit 1
  fi
  rm -f "$log"
  cmake --build build-run -j"$(nproc)" --target "$target" 2>&1 | progress
  echo "Built in $((SECONDS - start)) s."
}

if [ "${1:-}" = --web ]; then
  ensure_packages deps/packages-run.txt deps/packages-web.txt
  build "the page" vantrel_web -DVANTREL_WEB=ON
  exec python3 tools/serve-web.py build-run/web ${2:+"$2"}
fi
ensure_packages deps/packages-run.txt
build "the show" vantrel3
exec build-run/app/vantrel3 "$@"
