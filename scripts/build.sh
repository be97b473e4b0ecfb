#!/usr/bin/env bash
# Configures and builds Tabulo into build/ (or the folder named by BUILD_DIR); the
# arguments go to CMake (-DTABULO_WERROR=ON, say). BUILD_TARGETS names the targets to
# build (default: every one the configuration has).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
targets=()
for target in ${BUILD_TARGETS:-}; do
  targets+=(--target "$target")
done
cmake --build "$build" --parallel "$(nproc)" "${targets[@]}"
