#!/usr/bin/env bash
# Tabulo beside DuckDB: installs DuckDB's Node package into the build folder (beside the
# CSV peer suite, never into the project) and runs bench_peer with the line counts given
# (1,000,000, 5,000,000 and 10,000,000 by default). Build with -DTABULO_BUILD_BENCH=ON first.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${TABULO_BUILD_DIR:-build}
peer=$PWD/$build/peer
if [ ! -f "$peer/node_modules/@duckdb/node-api/package.json" ]; then
  mkdir -p "$peer"
  npm install --silent --no-audit --no-fund --prefix "$peer" @duckdb/node-api@2.0.0-r.1 >/dev/null
fi
TABULO_PEER_DIR=$peer exec "$build/bench/bench_peer" "$@"
