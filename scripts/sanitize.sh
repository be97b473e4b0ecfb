#!/usr/bin/env bash
# Builds Tabulo with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/
# (or SANITIZE_BUILD_DIR) and runs the test suite under them, leak checking on, without
# the tests labelled "long" as in scripts/test.sh.
# Fails on any test failure or sanitizer report. The arguments go to CMake.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${SANITIZE_BUILD_DIR:-build-asan}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTABULO_SANITIZE=ON \
  -DTABULO_BUILD_BENCH=OFF "$@" >/dev/null
cmake --build "$build" --parallel "${JOBS:-$(nproc)}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/fuzz/lsan.supp:print_suppressions=0}
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "${JOBS:-$(nproc)}" --timeout 1200 -LE long
