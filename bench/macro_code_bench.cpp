// The macro byte code over a whole list: decode and encode 1,000 macros of
// one family of each group, each macro twenty key taps with a delay between
// press and release (the size of a short recording that fills most of a T2W
// record). Decoding is what selecting a macro costs, encoding what a
// recording's stop or an edit costs, here a thousand times over.
//
// Aim: a whole list under 2 ms (an eighth of a frame), so a macro's own cost
// stays in the microseconds. The label beside each figure says so.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "macros/MacroByteCode.h"
#include "macros/MacroTraits.h"

namespace {

constexpr const char* kTarget = "aim < 2000 us per 1,000 macros";
constexpr int kMacros = 1000;
constexpr int kTaps = 20;

// Twenty taps of keys A, B, ... in the family's rows.
std::vector<macros::MacroRow> TapRows(const macros::MacroTraits& traits) {
  const bool keyboard = traits.group == macros::MacroGroup::Keyboard;
  const int32_t press = keyboard ? macros::kKeyboardKeyPressCode : macros::kKeyPressCode;
  const int32_t release = keyboard ? macros::kKeyboardKeyReleaseCode : macros::kKeyReleaseCode;
  const int32_t delay = keyboard ? macros::kKeyboardDelayCode : macros::kDelayCode;
  std::vector<macros::MacroRow> rows;
  for (int i = 0; i < kTaps; ++i) {
    rows.push_back({press, 0x04 + i});
    rows.push_back({delay, 48});
    rows.push_back({release, 0x04 + i});
  }
  return rows;
}

std::vector<std::vector<uint8_t>> StoredList(const macros::MacroTraits& traits) {
  const auto rows = TapRows(traits);
  std::vector<std::vector<uint8_t>> list;
  for (int i = 0; i < kMacros; ++i) {
    list.push_back(macros::EncodeMacroBytes(traits, rows, {.loopMode = 0, .loopContinue = 1, .count = 1 + i % 100}));
  }
  return list;
}

void BM_DecodeList(benchmark::State& state, DeviceFamily family) {
  const auto& traits = macros::TraitsOf(family);
  const auto list = StoredList(traits);
  for (auto _ : state) {
    for (const auto& data : list) benchmark::DoNotOptimize(macros::DecodeMacroBytes(traits, data));
  }
  state.SetItemsProcessed(state.iterations() * kMacros);
  state.SetLabel(kTarget);
}

void BM_EncodeList(benchmark::State& state, DeviceFamily family) {
  const auto& traits = macros::TraitsOf(family);
  const auto rows = TapRows(traits);
  for (auto _ : state) {
    for (int i = 0; i < kMacros; ++i) {
      benchmark::DoNotOptimize(
          macros::EncodeMacroBytes(traits, rows, {.loopMode = 0, .loopContinue = 1, .count = 1 + i % 100}));
    }
  }
  state.SetItemsProcessed(state.iterations() * kMacros);
  state.SetLabel(kTarget);
}

void BM_PatchLoopList(benchmark::State& state, DeviceFamily family) {
  const auto& traits = macros::TraitsOf(family);
  const auto list = StoredList(traits);
  for (auto _ : state) {
    for (const auto& data : list) {
      benchmark::DoNotOptimize(macros::PatchMacroLoop(traits, data, {.loopMode = 0, .loopContinue = 0, .count = 3}));
    }
  }
  state.SetItemsProcessed(state.iterations() * kMacros);
  state.SetLabel(kTarget);
}

BENCHMARK_CAPTURE(BM_DecodeList, Keyboard, DeviceFamily::R4K)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DecodeList, T2W, DeviceFamily::T2W)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DecodeList, N8PA, DeviceFamily::N8PA)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_EncodeList, Keyboard, DeviceFamily::R4K)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_EncodeList, T2W, DeviceFamily::T2W)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_EncodeList, N8PA, DeviceFamily::N8PA)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PatchLoopList, T2W, DeviceFamily::T2W)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PatchLoopList, N8PA, DeviceFamily::N8PA)->Unit(benchmark::kMicrosecond);

}  // namespace
