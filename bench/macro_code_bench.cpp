// The macro byte code over a whole list: decode and encode 1,000 macros of
// one family of each group, each macro twenty key taps with a delay between
// press and release (the size of a short recording that fills most of a T2W
// record). Decoding is what selecting a macro costs, encoding what a
// recording's stop or an edit costs, here a thousand times over.
//
// Aim: a whole list under 2 ms (an eighth of a frame), so a macro's own cost
// stays in the microseconds; decode, encode and loop patch of the whole list
// together under 1 ms per group. The label beside each figure says so.
//
// Apart from the code: the save of a 1,000-macro list file after one change,
// as the panels save it (the file replaced in one step and synced to disk
// with its folder). The disk decides that figure; it is printed, not aimed at.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <unistd.h>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/WideString.h"
#include "device/SettingsBuffers.h"
#include "macros/MacroByteCode.h"
#include "macros/MacroTraits.h"
#include "storage/MacroFiles.h"

namespace {

constexpr const char* kTarget = "aim < 2000 us per 1,000 macros";
constexpr const char* kRoundTarget = "aim < 1000 us per 1,000 macros (decode + encode + patch)";
constexpr const char* kSaveLabel = "no aim: one save after one change, synced to disk";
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

// What selecting, re-encoding and re-patching every macro of a list costs
// together: the work of one change, a thousand times over.
void BM_DecodeEncodePatchList(benchmark::State& state, DeviceFamily family) {
  const auto& traits = macros::TraitsOf(family);
  const auto list = StoredList(traits);
  const macros::LoopSettings loop{.loopMode = 0, .loopContinue = 0, .count = 3};
  for (auto _ : state) {
    for (const auto& data : list) {
      const macros::DecodedMacro decoded = macros::DecodeMacroBytes(traits, data);
      const std::vector<uint8_t> encoded = macros::EncodeMacroBytes(traits, decoded.rows, loop);
      benchmark::DoNotOptimize(macros::PatchMacroLoop(traits, encoded, loop));
    }
  }
  state.SetItemsProcessed(state.iterations() * kMacros);
  state.SetLabel(kRoundTarget);
}

// The list file of 1,000 macros written again after one macro changed, in a
// folder of its own under the system's temporary folder.
void BM_SaveListAfterOneChange(benchmark::State& state, DeviceFamily family) {
  const auto& traits = macros::TraitsOf(family);
  const MacroFileRecord record = MacroFileRecord::Of(family);
  MacroList list;
  for (auto& data : StoredList(traits)) {
    list.push_back(std::make_shared<MacroEntry>(
        MacroEntry{.name = base::CWideString(u"Macro"), .data = std::move(data), .deviceIndex = -1}));
  }
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("kelvorin-save-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const base::CWideString file = base::CWideString::FromUtf8((folder / "list.hex").string());
  uint8_t step = 0;
  for (auto _ : state) {
    list.front()->data.back() = ++step;
    if (!WriteMacroListFile(&list, file, false, base::CWideString(), record.dataSize, record.nameSize)) {
      state.SkipWithError("the list file could not be written");
      break;
    }
  }
  std::filesystem::remove_all(folder);
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(kSaveLabel);
}

BENCHMARK_CAPTURE(BM_DecodeEncodePatchList, Keyboard, DeviceFamily::R4K)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DecodeEncodePatchList, T2W, DeviceFamily::T2W)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DecodeEncodePatchList, N8PA, DeviceFamily::N8PA)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SaveListAfterOneChange, T2W, DeviceFamily::T2W)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SaveListAfterOneChange, N8PA, DeviceFamily::N8PA)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DecodeList, Keyboard, DeviceFamily::R4K)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DecodeList, T2W, DeviceFamily::T2W)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DecodeList, N8PA, DeviceFamily::N8PA)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_EncodeList, Keyboard, DeviceFamily::R4K)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_EncodeList, T2W, DeviceFamily::T2W)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_EncodeList, N8PA, DeviceFamily::N8PA)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PatchLoopList, T2W, DeviceFamily::T2W)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_PatchLoopList, N8PA, DeviceFamily::N8PA)->Unit(benchmark::kMicrosecond);

}  // namespace
