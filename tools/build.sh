#!/usr/bin/env bash
# Configures and builds the project into build/ (or $BUILD_DIR): every
# target, or only the targets named as arguments (and what they need).
# KELVORIN_CMAKE_OPTIONS may add -D options to the configure step.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
bash "$root/tools/setup.sh"
# Compiles through ccache where it is installed (tools/compiler-cache.sh).
source "$root/tools/compiler-cache.sh"
# shellcheck disable=SC2086 # one word per option
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" "${compiler_cache[@]}" \
  ${KELVORIN_CMAKE_OPTIONS:-}
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$build" --parallel "${KELVORIN_BUILD_JOBS:-$(nproc)}" "${targets[@]}"
