#!/usr/bin/env bash
# Installs what is needed, builds, and runs the whole test suite; runs the
# fuzz targets for a few seconds; then builds the tests again with
# ThreadSanitizer, and once more with AddressSanitizer and
# UndefinedBehaviorSanitizer, each in a build folder of its own, and runs
# them there too. Says the wall time of each stage as it ends, and all of them
# again at the end (also when a stage fails).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
# Under CI (CI=true) a warning in the project's code fails every build here;
# said on each configure, so a build folder made before follows it too.
if [ "${CI:-}" = true ]; then werror=ON; else werror=OFF; fi

began=$SECONDS
times=()
stage=""
# Usage: timed <stage> <command...>: runs the command, says how long it took.
timed() {
  local name="$1" start=$SECONDS
  shift
  stage="$name"
  "$@"
  stage=""
  times+=("$(printf '  %-18s %4d s' "$name" $((SECONDS - start)))")
  echo "test: $name took $((SECONDS - start)) s"
}
summary() {
  local status=$?
  echo "test: time of each stage"
  [ ${#times[@]} -eq 0 ] || printf '%s\n' "${times[@]}"
  [ -z "$stage" ] || echo "  $stage failed"
  printf '  %-18s %4d s   (aim: under 600 s from a fresh clone on 8 cores)\n' total $((SECONDS - began))
  exit "$status"
}
trap summary EXIT

timed "set-up" bash "$root/tools/setup.sh"
# Compiles through ccache where it is installed (tools/compiler-cache.sh): the
# objects a build folder shares with another (or with a clone built before)
# are compiled once.
source "$root/tools/compiler-cache.sh"

# The test code at -O0, which builds in half the time; the program's code
# keeps the build type's optimisation (the choice stays in the build folder).
# shellcheck disable=SC2086 # one word per option
timed "plain: configure" cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
  "${compiler_cache[@]}" -DKELVORIN_TEST_COMPILE_OPTIONS=-O0 -DKELVORIN_WARNINGS_AS_ERRORS="$werror" \
  ${KELVORIN_CMAKE_OPTIONS:-}
timed "plain: build" cmake --build "$build" --parallel "$(nproc)"
timed "plain: tests" ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 300

# The skin parsers under libFuzzer for a few seconds each (where clang exists).
timed "fuzz: build" bash "$root/tools/fuzz.sh" build
timed "fuzz: run" bash "$root/tools/fuzz.sh" run

# A sanitizer build: the test programs only (the test_programs target: no
# benchmark, demo or tool), the program's code at -O1 and the test code at -O0,
# with line tables only. It builds far quicker than the full build, every
# line is still instrumented, and a report still names file and line.
# Usage: sanitizer_build <name> <folder> <compile and link flags>
sanitizer_build() {
  timed "$1: configure" cmake -S "$root" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${compiler_cache[@]}" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DKELVORIN_TEST_COMPILE_OPTIONS=-O0 -DCMAKE_CXX_FLAGS="$3" \
    -DCMAKE_EXE_LINKER_FLAGS="$3" -DCMAKE_SHARED_LINKER_FLAGS="$3" -DCMAKE_MODULE_LINKER_FLAGS="$3" \
    -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON -DKELVORIN_WARNINGS_AS_ERRORS="$werror"
  timed "$1: build" cmake --build "$2" --parallel "$(nproc)" --target test_programs
}

# ThreadSanitizer: every race it reports is a fault. Tests labelled no_tsan
# cannot run under it (each label says why, in tests/); the suppressions file
# names third-party libraries only.
tsan="${TSAN_BUILD_DIR:-$root/build-tsan}"
sanitizer_build tsan "$tsan" "-fsanitize=thread"
# The crash-dump tests raise SIGSEGV and SIGFPE themselves: those go to the
# program's own handler or end the process, not to ThreadSanitizer.
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 handle_segv=0 handle_sigfpe=0 suppressions=$root/tools/tsan.supp" \
  timed "tsan: tests" ctest --test-dir "$tsan" --output-on-failure --parallel "$(nproc)" --timeout 300 -LE no_tsan

# AddressSanitizer and UndefinedBehaviorSanitizer: the first report of either
# ends the test, and every report is a fault, a leak too. Tests labelled
# no_asan cannot run under them (each label says why, in tests/); the leak
# and address suppressions files name third-party libraries only.
asan="${ASAN_BUILD_DIR:-$root/build-asan}"
sanitizer_build asan "$asan" "-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
# As under ThreadSanitizer, the signals the crash-dump tests raise go to the
# program's own handler.
ASAN_OPTIONS="halt_on_error=1 detect_leaks=1 check_initialization_order=1 handle_segv=0 handle_sigbus=0 handle_sigfpe=0 suppressions=$root/tools/asan.supp" \
LSAN_OPTIONS="suppressions=$root/tools/lsan.supp print_suppressions=0" \
UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1" \
  timed "asan: tests" ctest --test-dir "$asan" --output-on-failure --parallel "$(nproc)" --timeout 300 -LE no_asan
