#!/usr/bin/env bash
# Installs what is missing, builds Tabulo and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --tests

# The layout of the sources first: a misformatted file fails the run before anything is
# built.
bash scripts/format.sh

# The public CSV test suite used as a peer check of the delimited-file loader.
peer=$PWD/build/peer
if [ ! -f "$peer/node_modules/csv-spectrum/package.json" ]; then
  mkdir -p "$peer"
  npm install --silent --no-audit --no-fund --prefix "$peer" csv-spectrum@2 >/dev/null
fi

# Everything (program, tests, benchmarks, developer tools), warnings as errors in this
# and every other build of the run.
bash scripts/build.sh -DTABULO_WERROR=ON -DTABULO_BUILD_TESTS=ON -DTABULO_BUILD_BENCH=ON \
  -DTABULO_BUILD_TOOLS=ON -DTABULO_CSV_SPECTRUM_DIR="$peer/node_modules/csv-spectrum"
# Every include from another library is declared by a link. The suite leaves out the
# tests labelled "long" (ctest -L long runs them).
python3 scripts/includes.py build
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$(nproc)" --timeout 600 -LE long)

# The program as a packager builds it (Release, from nothing), then the same suite
# under the address and undefined behaviour sanitizers, then every fuzz target for a
# bounded time (FUZZ_SECONDS each, default 45).
bash scripts/check-release-build.sh -DTABULO_WERROR=ON
bash scripts/sanitize.sh -DTABULO_WERROR=ON
# On a small machine the fuzzing stays shorter, so that the whole run keeps well within
# CI's time.
if [ -z "${FUZZ_SECONDS:-}" ] && [ "$(nproc)" -le 4 ]; then
  export FUZZ_SECONDS=20
fi
bash scripts/fuzz.sh -DTABULO_WERROR=ON

# Last, clang-tidy over the sources of build/ and of the fuzz build (about 20 minutes of
# processor time: a minute or two on 16 cores).
bash scripts/tidy.sh
