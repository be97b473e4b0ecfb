#!/usr/bin/env bash
# Checks that every C++ file of src, tests, bench, fuzz and tools is laid out as
# .clang-format says, and names each one that is not; --fix rewrites them in place.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -d '' files < <(find src tests bench fuzz tools -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
if ! clang-format --dry-run -Werror "${files[@]}"; then
  echo "Some files are not formatted: run bash scripts/format.sh --fix" >&2
  exit 1
fi
