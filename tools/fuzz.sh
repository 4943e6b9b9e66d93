#!/usr/bin/env bash
# Builds the skin builder, the text table, the row markup parser, the macro
# byte code and the path mapping as libFuzzer targets (clang, address and undefined-behaviour
# sanitizers) and runs each for a few seconds from a small seed corpus: a few
# files of res/ and every input kept in tests/fixtures/fuzz. Without clang it says so and
# does nothing. A crash leaves its input in the build folder's fuzz-artifacts/
# and fails the run; keep that input in tests/fixtures/fuzz/<target>/ once it
# is mended, so the regression test replays it. The targets run side by side,
# each on one core. "fuzz.sh build" only builds them, "fuzz.sh run" only runs
# those built before; with no argument it does both.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${FUZZ_SECONDS:-8}"
targets=(skin_layout text_table row_markup macro_code path)
step="${1:-all}"

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ is not installed; the fuzz targets are not built"
  exit 0
fi

# Under CI (CI=true) a warning in the project's code fails this build too.
if [ "${CI:-}" = true ]; then werror=ON; else werror=OFF; fi
if [ "$step" != run ]; then
  # Compiles through ccache where it is installed (tools/compiler-cache.sh).
  source "$root/tools/compiler-cache.sh"
  # At -O1 with line tables only, as the sanitizer builds of test.sh: it
  # builds far quicker than -O2 -g, and a report still names file and line.
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" "${compiler_cache[@]}" \
    -DKELVORIN_FUZZ=ON -DKELVORIN_WARNINGS_AS_ERRORS="$werror" >/dev/null
  cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]/#/fuzz_}"
fi
[ "$step" != build ] || exit 0

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/fuzz-artifacts"
for t in "${targets[@]}"; do
  mkdir -p "$work/$t"
  cp "$root/tests/fixtures/fuzz/$t/"* "$work/$t/"
done
cp "$root/res/Skin/XML/MessageBox.xml" "$root/res/Skin/XML/ProgressBox.xml" "$root/res/Skin/XML/MacroNameMenu.xml" \
  "$work/skin_layout/"
cp "$root/res/Skin/Languages/"*.xml "$work/text_table/"
printf '%s' '{i mouse_key.png 4 2}<x 6>Left button' >"$work/row_markup/seed_picture"
printf '%s' '<b>Macro</b> {c #FF00FF00}1{/c} <<escaped>> {{x 3}' >"$work/row_markup/seed_tags"

export LSAN_OPTIONS="suppressions=$root/tools/lsan.supp:print_suppressions=0"
echo "fuzz: ${targets[*]} side by side for ${seconds} s"
declare -A pids
for t in "${targets[@]}"; do
  (cd "$root/res/Skin" && exec "$build/tests/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=0 -artifact_prefix="$build/fuzz-artifacts/$t-" "$work/$t" 2>"$work/$t.log") &
  pids[$t]=$!
done
faults=0
for t in "${targets[@]}"; do
  if wait "${pids[$t]}"; then
    echo "fuzz: $t: $(grep -E "^Done [0-9]+ runs" "$work/$t.log" || echo done)"
  else
    tail -n 60 "$work/$t.log"
    echo "fuzz: $t found a fault; its input is in $build/fuzz-artifacts/"
    faults=1
  fi
done
[ "$faults" -eq 0 ] || exit 1
echo "fuzz: no fault found"
