#!/usr/bin/env bash
# Installs what is missing, builds Tabulo and opens the bundled example report at Level 1.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
exec build/src/tabulo "$PWD/examples/report.csv" 1
