#!/usr/bin/env bash
# Builds the skin builder, the text table, the row markup parser, the macro
# byte code and the path mapping as libFuzzer targets (clang, address and undefined-behaviour
# sanitizers) and runs each for a few seconds from a small seed corpus: a few
# files of res/ and every input kept in tests/fixtures/fuzz. Without clang it says so and
# does nothing. A crash leaves its input in the build folder's fuzz-artifacts/
# and fails the run; keep that input in tests/fixtures/fuzz/<target>/ once it
# is mended, so the regression test replays it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${FUZZ_SECONDS:-8}"
targets=(skin_layout text_table row_markup macro_code path)

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ is not installed; the fuzz targets are not built"
  exit 0
fi

# Under CI (CI=true) a warning in the project's code fails this build too.
if [ "${CI:-}" = true ]; then werror=ON; else werror=OFF; fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DKELVORIN_FUZZ=ON -DKELVORIN_WARNINGS_AS_ERRORS="$werror" >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]/#/fuzz_}"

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
for t in "${targets[@]}"; do
  echo "fuzz: $t for ${seconds} s"
  (cd "$root/res/Skin" && "$build/tests/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=0 -artifact_prefix="$build/fuzz-artifacts/$t-" "$work/$t" 2>"$work/$t.log") || {
    tail -n 60 "$work/$t.log"
    echo "fuzz: $t found a fault; its input is in $build/fuzz-artifacts/"
    exit 1
  }
  grep -E "^Done [0-9]+ runs" "$work/$t.log" || true
done
echo "fuzz: no fault found"
