#!/usr/bin/env bash
# The browser build's figures (bench/web_bench.js), with the test's puppeteer-core.
#   ./dev web && bench/web_bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."
[[ -f build-web/site/quillon.wasm && -d build-web/npm/node_modules ]] ||
    { echo "build the page first (./dev web) and the test modules (./dev test does)" >&2; exit 2; }
NODE_PATH=$PWD/build-web/npm/node_modules exec node bench/web_bench.js
