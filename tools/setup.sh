#!/usr/bin/env bash
# Installs what the build and the tests need, from Debian packages only.
# Safe to run again: it does nothing when every package is present.
set -euo pipefail

packages=(
  cmake
  g++
  ninja-build
  googletest
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  libpugixml-dev
  pkg-config
  libsdl2-dev
  libx11-dev
  libfreetype-dev
  libfontconfig-dev
  libstb-dev
  fonts-dejavu-core
  xvfb
  xauth
  librsvg2-bin
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update
  $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
