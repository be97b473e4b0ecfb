#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build, the program and its tests need
# and this machine lacks. Run as root (or through sudo) on Debian 12. libqt6svg6 reads
# the program's icon, an SVG drawing.
set -euo pipefail

packages=(
  cmake g++ make pkg-config ninja-build
  qt6-base-dev libgl-dev libxlsxwriter-dev zlib1g-dev libminizip-dev
  libqt6svg6
  fonts-dejavu-core
)
if [ "${1:-}" = "--tests" ]; then
  packages+=(
    clang libclang-rt-14-dev clang-format clang-tidy python3
    poppler-utils libreoffice-calc-nogui python3-openpyxl unzip
    xvfb xauth xdotool imagemagick
    at-spi2-core python3-pyatspi dbus
  )
  command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
