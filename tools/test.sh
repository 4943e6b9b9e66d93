#!/usr/bin/env bash
# Installs what is needed, builds, and runs the whole test suite; runs the
# fuzz targets for a few seconds; then builds the tests again with
# ThreadSanitizer in a build folder of its own and runs them there too.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
bash "$root/tools/build.sh"
cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 300

# The skin parsers under libFuzzer for a few seconds each (where clang exists).
bash "$root/tools/fuzz.sh"

# ThreadSanitizer: every race it reports is a fault. Tests labelled no_tsan
# cannot run under it (each label says why, in tests/); the suppressions file
# names third-party libraries only.
tsan="${TSAN_BUILD_DIR:-$root/build-tsan}"
cmake -S "$root" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread" -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
cmake --build "$tsan" --parallel "$(nproc)"
cd "$tsan"
# The crash-dump tests raise SIGSEGV and SIGFPE themselves: those go to the
# program's own handler or end the process, not to ThreadSanitizer.
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 handle_segv=0 handle_sigfpe=0 suppressions=$root/tools/tsan.supp" \
  ctest --output-on-failure --parallel "$(nproc)" --timeout 300 -LE no_tsan
