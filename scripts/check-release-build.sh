#!/usr/bin/env bash
# Builds the program as a packager would, in Release (-O3) and from nothing, in a
# scratch folder that is removed afterwards; fails when that build fails. The
# arguments go to CMake: scripts/test.sh passes -DTABULO_WERROR=ON, so that a warning
# only the optimiser raises fails the test run too. Only the program and its libraries
# are built; the tests and benchmarks are built (and warning-free) in the other builds.
set -euo pipefail
cd "$(dirname "$0")/.."
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tabulo-release.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

echo "== Release build of the program in $scratch"
if ! cmake -S . -B "$scratch" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTABULO_BUILD_TESTS=OFF \
  -DTABULO_BUILD_BENCH=OFF "$@" >"$scratch/configure.log" 2>&1; then
  cat "$scratch/configure.log"
  echo "the Release build could not be configured"
  exit 1
fi
if ! cmake --build "$scratch" --parallel "${JOBS:-$(nproc)}" >"$scratch/build.log" 2>&1; then
  grep -E -A12 '^FAILED:' "$scratch/build.log" | head -80 || tail -40 "$scratch/build.log"
  echo "the Release build failed"
  exit 1
fi
if [ ! -x "$scratch/src/tabulo" ]; then
  echo "the Release build made no program"
  exit 1
fi
echo "the Release build succeeded"
