#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer and the address and undefined
# behaviour sanitizers into build-fuzz/ (or FUZZ_BUILD_DIR) and runs each for
# FUZZ_SECONDS (default 45) over a scratch copy of its corpus in fuzz/corpus/<name>/;
# the committed corpus never grows. FUZZ_TARGETS limits the run to the named targets,
# JOBS the build's parallelism (default: every core). The arguments go to CMake.
# Fails on any crash, leak, timeout, out-of-memory or sanitizer report; the input that
# caused it is kept in the scratch folder, whose path is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${FUZZ_BUILD_DIR:-build-fuzz}
seconds=${FUZZ_SECONDS:-45}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTABULO_FUZZ=ON "$@" >/dev/null
# The fuzz targets and the libraries they link; FUZZ_BUILD_ALL=1 builds everything
# (program, tests, benchmarks) with clang too, to keep that configuration warning-free.
if [ "${FUZZ_BUILD_ALL:-0}" = 1 ]; then
  cmake --build "$build" --parallel "${JOBS:-$(nproc)}"
else
  cmake --build "$build" --parallel "${JOBS:-$(nproc)}" --target fuzzers
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/tabulo-fuzz.XXXXXX")
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/fuzz/lsan.supp:print_suppressions=0}

failed=()
summary=()
targets=${FUZZ_TARGETS:-$(cat "$build/fuzz/fuzzers.txt")}
for target in $targets; do
  name=${target#fuzz_}
  work=$scratch/$name
  mkdir -p "$work/corpus" "$work/artifacts"
  if [ -d "fuzz/corpus/$name" ]; then
    cp -r "fuzz/corpus/$name/." "$work/corpus/"
  fi
  echo "== $target: ${seconds}s"
  status=0
  (cd "$work" && "$root/$build/fuzz/$target" -max_total_time="$seconds" -rss_limit_mb=2048 \
    -timeout=10 -max_len=65536 -print_final_stats=1 -artifact_prefix="$work/artifacts/" \
    corpus >"$work/log.txt" 2>&1) || status=$?
  done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$work/log.txt" | tail -1 || true)
  runs=$(grep -E '^stat::number_of_executed_units:' "$work/log.txt" | awk '{print $2}' | tail -1 || true)
  found=$(ls "$work/artifacts" 2>/dev/null | wc -l)
  if [ "$status" -ne 0 ] || [ "$found" -ne 0 ] || grep -qE 'ERROR: (Address|Leak|Undefined)Sanitizer|runtime error:' "$work/log.txt"; then
    failed+=("$target")
    grep -E 'ERROR:|runtime error:|check failed|SUMMARY|Test unit written|==[0-9]+==' "$work/log.txt" | head -20 || true
    summary+=("$target: FAILED after ${runs:-?} inputs (log $work/log.txt, inputs in $work/artifacts)")
  else
    summary+=("$target: ${runs:-?} inputs in ${seconds}s, nothing found ${done_line:+($done_line)}")
  fi
done

echo
printf '%s\n' "${summary[@]}"
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing failed: ${failed[*]} (scratch $scratch)"
  exit 1
fi
rm -rf "$scratch"
