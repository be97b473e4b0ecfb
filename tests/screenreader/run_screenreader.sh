#!/usr/bin/env bash
# Runs the screen-reader test: Tabulo on a virtual display of its own (Xvfb, the xcb
# platform) with a session bus of its own (dbus-run-session), on which the test starts
# the accessibility bus and its registry and reads Tabulo's windows through AT-SPI with
# pyatspi, as Orca does. Anything it needs that is missing fails the test with the name
# of the package to install: a screen reader that cannot be reached is no pass.
# usage: run_screenreader.sh TABULO EXAMPLES_FOLDER
set -u
tabulo=$1
examples=$2
here=$(cd "$(dirname "$0")" && pwd)

fail() { echo "FAIL: $*" >&2; exit 1; }
command -v Xvfb >/dev/null || fail "Xvfb is missing (package xvfb)"
command -v dbus-run-session >/dev/null || fail "dbus-run-session is missing (package dbus)"
launcher=""
for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
  [ -x "$candidate" ] && { launcher=$candidate; break; }
done
[ -n "$launcher" ] || fail "the AT-SPI bus launcher is missing (package at-spi2-core)"
python=""
for candidate in /usr/bin/python3 python3; do
  if "$candidate" -c 'import pyatspi' 2>/dev/null; then python=$candidate; break; fi
done
[ -n "$python" ] || fail "no python3 can import pyatspi (package python3-pyatspi)"

# A display of its own, whose number the server chooses and writes out.
scratch=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -rf "$scratch"' EXIT
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.05; done
display=$(tr -dc '0-9' <"$scratch/display")
[ -n "$display" ] || fail "Xvfb did not start"

export DISPLAY=:$display
export HOME=$scratch XDG_CONFIG_HOME=$scratch/config XDG_CACHE_HOME=$scratch/cache
export XDG_RUNTIME_DIR=$scratch/runtime
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM AT_SPI_BUS_ADDRESS DBUS_SESSION_BUS_ADDRESS
# Under the address sanitizer the system's keyboard library (libxkbcommon-x11) reads past
# the end of a name it copies with strndup while the xcb platform starts, and the program
# would stop there before it shows a window: the check of that call is left out, every
# other check stays.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}intercept_strndup=0"
dbus-run-session -- "$python" "$here/screenreader.py" "$launcher" "$tabulo" "$examples" "$scratch"
