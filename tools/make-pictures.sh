#!/usr/bin/env bash
# Makes the README's pictures of the show from one scripted run, headless:
# doc/pictures/NAME.png as the VGA sends it (720x400) and NAME-4x3.png as a
# 4:3 monitor shows it, twice the size (1440x1080). Run it again whenever the
# art changes.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/ensure-packages.sh
ensure_packages deps/packages-run.txt
# The program alone, as run.sh builds it: no test libraries needed.
cmake -S . -B build-run -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build build-run -j"$(nproc)" --target vantrel3 >/dev/null

# Enter leaves the title; in each document PgDn once the rewind to its first
# page is over (up to ~190 rows), Esc 80 frames later. At 70 frames a second.
keys='at 150 tap Enter
      at 400 tap PgDn  at 480 tap Esc
      at 730 tap PgDn  at 810 tap Esc
      at 1060 tap PgDn at 1090 tap PgDn at 1170 tap Esc'
# name and frame; the end is after the program returned, the cursor lit.
pictures='title 140
          document-1 460
          document-2 790
          document-3 1150
          end 100000'

out=doc/pictures
mkdir -p "$out"
while read -r name frame; do
  build-run/app/vantrel3 --headless --keys "$keys" --frame "$frame" --png "$out/$name.png"
  build-run/app/vantrel3 --headless --keys "$keys" --frame "$frame" --png "$out/$name-4x3.png" \
    --scale 2 --aspect
  echo "$out/$name.png $out/$name-4x3.png"
done <<< "$pictures"
