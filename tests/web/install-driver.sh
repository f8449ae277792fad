#!/usr/bin/env bash
# Installs the browser tests' npm packages into DIR (which holds copies of
# package.json and package-lock.json), unless that lock is installed already.
set -euo pipefail
dir=$1
stamp=$dir/node_modules/.installed-lock.json
if cmp -s "$dir/package-lock.json" "$stamp"; then
  exit 0
fi
npm ci --prefix "$dir" --no-audit --no-fund --prefer-offline
cp "$dir/package-lock.json" "$stamp"
