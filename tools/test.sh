#!/usr/bin/env bash
# Installs what is needed, builds, and runs the whole test suite.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
bash "$root/tools/build.sh"
# The skin parsers under arbitrary input, where clang is installed.
bash "$root/tools/fuzz.sh"
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 300
