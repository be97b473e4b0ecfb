#!/usr/bin/env bash
# Installs what is missing, builds the program (only the program: not the tests and
# benchmarks) and opens the bundled example report at Level 1.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD_TARGETS=tabulo bash scripts/build.sh
exec build/src/tabulo "$PWD/examples/report.csv" 1
