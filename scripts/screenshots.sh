#!/usr/bin/env bash
# Takes the screenshots of the main views (docs/screenshots/*.png): builds the screenshot
# driver, starts a virtual X display, drives Tabulo over the example report on it and
# stops the display again. Needs Xvfb (Debian package xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
out=${1:-docs/screenshots}
display=${SCREENSHOT_DISPLAY:-:99}

cmake -S . -B "$build" -G Ninja -DTABULO_BUILD_TOOLS=ON >/dev/null
cmake --build "$build" --target tabulo_screenshots --parallel "${JOBS:-8}"

Xvfb "$display" -screen 0 1400x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  [ -e "/tmp/.X11-unix/X${display#:}" ] && break
  sleep 0.1
done

mkdir -p "$out"
DISPLAY="$display" QT_QPA_PLATFORM=xcb "$build/tools/screenshots/tabulo_screenshots" "$out"
