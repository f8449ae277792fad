#!/usr/bin/env bash
# Installs the browser tests' npm packages into DIR (which holds copies of
# package.json and package-lock.json), unless that lock is installed already.
# One at a time (a benchmark beside ctest, two ctest runs): npm ci empties
# node_modules first, and two of them would do so under each other's feet.
set -euo pipefail
dir=$1
exec 9>"$dir/.install-lock"
flock 9
stamp=$dir/node_modules/.installed-lock.json
if cmp -s "$dir/package-lock.json" "$stamp"; then
  exit 0
fi
npm ci --prefix "$dir" --no-audit --no-fund --prefer-offline
cp "$dir/package-lock.json" "$stamp"
