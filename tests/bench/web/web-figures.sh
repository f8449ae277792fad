#!/usr/bin/env bash
# Figures of the page (see web_figures.js). Usage: tests/bench/web/web-figures.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
"$here/../../web/install-driver.sh" "$build/web-test" >/dev/null
NODE_PATH=$build/web-test/node_modules exec node "$here/web_figures.js" "$build/web" "$build/app/vantrel3"
