#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over every C++ source of src, tests,
# bench and tools, from the compile commands of build/ (or BUILD_DIR), configuring it
# first when it has none; fuzz/ too when the fuzz build (build-fuzz/ or FUZZ_BUILD_DIR)
# is configured. Fails on any warning and prints them. JOBS sets the parallelism
# (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${BUILD_DIR:-build}
fuzz_build=${FUZZ_BUILD_DIR:-build-fuzz}

# One pass over the sources of the given build folder that match the given pattern. The
# tests include their moc output, so the moc steps run first.
tidy() {
  local dir=$1 pattern=$2
  local autogen
  autogen=$(ninja -C "$dir" -t targets all | sed -n 's/^\([A-Za-z0-9_]*_autogen\): phony$/\1/p')
  # shellcheck disable=SC2086
  [ -z "$autogen" ] || ninja -C "$dir" $autogen >/dev/null
  local log
  log=$(mktemp)
  if ! run-clang-tidy -quiet -p "$dir" -j "${JOBS:-$(nproc)}" "$pattern" >"$log" 2>&1; then
    grep -E '(warning|error):' "$log" | sed 's/\x1b\[[0-9;]*m//g' | sort -u >&2 || cat "$log" >&2
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
}

if [ ! -f "$build/compile_commands.json" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
tidy "$build" "^$root/(src|tests|bench|tools)/.*\.cpp$"
if [ -f "$fuzz_build/compile_commands.json" ]; then
  tidy "$fuzz_build" "^$root/fuzz/.*\.cpp$"
fi
echo "clang-tidy: no findings"
