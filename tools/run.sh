#!/usr/bin/env bash
# Installs what is missing, builds the program (with its skin and the emulated
# device libraries) and the emulated-devices tool, no tests, and starts it: on
# the user's display when DISPLAY (or WAYLAND_DISPLAY) is set, headless
# otherwise or with KELVORIN_HEADLESS=1.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
bash "$root/tools/build.sh" kelvorin emulated-devices
exec "$build/bin/kelvorin"
