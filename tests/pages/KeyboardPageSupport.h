// The keyboard page in the real main window against the emulated keyboard:
// what the page's control, device and picture tests share.
#pragma once

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "device/DLLFunctionManager.h"
#include "device/KeyboardTables.h"
#include "device/SettingsBuffers.h"
#include "kit/Controls.h"
#include "kit/testing/UiDriver.h"
#include "pages/KeyboardPage.h"
#include "tests/pages/PageTestSupport.h"
#include "tests/support/CallLogThreads.h"
#include "vendor/EmuControl.h"

namespace pagetest {

constexpr DeviceFamily kR4K = DeviceFamily::R4K;

// Where the emulated keyboard keeps what the page reads: its LED records,
// active profile and profile records (key i at byte i, the combination table
// at 152, FN_k at 183 + k).
constexpr size_t kLedOffset = 16;
constexpr size_t kActiveProfileOffset = 24;
inline size_t ProfileOffset(int profile) { return R4K_IMAGE_PROFILE_OFFSET(profile); }
inline size_t LedByte(int profile, size_t field) { return kLedOffset + 4 * static_cast<size_t>(profile) + field; }
enum LedField : size_t { kLedType = 0, kLedSpeed = 1, kLedBrightness = 2, kLedSync = 3 };

// What the key dialog does with its copy on OK: it puts it into the buffers
// (by the key's name in its profile) and answers whether that was taken.
inline bool ApplyAsTheDialogDoes(const pages::KeyboardKeyChoice& choice) {
  const device::KeyboardKeyRef ref{.profile = choice.profile, .fnKey = choice.fnKey, .name = choice.name};
  return device::ApplyKeyAssignment(Buffers_R4K, ref, choice.key, choice.comboCode) ==
         device::KeyChangeResult::kApplied;
}

class KeyboardPageTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    folder_ = std::filesystem::path(apptest::UserFoldersEnvironment::Folders().Root()) / "keyboard-images";
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    if (frame_ != nullptr) frame_->recordWarning = nullptr;
    PageTest::TearDown();
  }

  // The main window with the program's pages, read at start and showing the
  // keyboard's page; the warnings recorded in warnings_. `services` changes
  // what the pages get from the application.
  pages::CDialogKeySetting& Open(const std::function<void(pages::PageServices&)>& services = {},
                                 const std::function<app::DevicePage*(DeviceFamily, kit::CWindowWnd*,
                                                                      const pages::PageServices&)>& makePage = {}) {
    OpenFrame(false, [&] {
      frame_->adjustServices = services;
      frame_->makePage = makePage;
      frame_->recordWarning = [this](const base::CWideString& textId) { warnings_.push_back(textId); };
    });
    EXPECT_TRUE(driver_->Select(u"device_combo", static_cast<int>(kR4K)));
    driver_->Pump();
    return Keyboard();
  }
  pages::CDialogKeySetting& Keyboard() { return *dynamic_cast<pages::CDialogKeySetting*>(Page(kR4K)); }

  // A click, and the worker it started run to its end.
  void ClickAndSettle(const base::CWideString& name) {
    ASSERT_TRUE(driver_->Click(name));
    Settle();
  }
  void Settle() {
    driver_->Pump();
    ASSERT_TRUE(WaitForWorkers());
    driver_->Pump();
  }

  std::vector<uint8_t> KeyboardImage() {
    const std::string path = (folder_ / "dump.bin").string();
    EXPECT_EQ(EMU(kR4K, emu_dump_state)(path.c_str()), 0);
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // What a write-all writes of an image: the LED records, the active
  // profile, and of each profile record the keys the page lays out, the
  // combination table and the FN keys, byte by byte with their offsets.
  std::map<size_t, uint8_t> WrittenPart(const std::vector<uint8_t>& image) const {
    std::map<size_t, uint8_t> bytes;
    const auto keep = [&](size_t from, size_t to) {
      for (size_t at = from; at < to && at < image.size(); ++at) bytes[at] = image[at];
    };
    keep(kLedOffset, kActiveProfileOffset + 1);
    for (int p = 0; p < 2; ++p) {
      keep(ProfileOffset(p), ProfileOffset(p) + KeyMaps_R4K[0].size());
      keep(ProfileOffset(p) + R4K_PROFILE_COMBO_OFFSET, ProfileOffset(p) + R4K_PROFILE_RECORD_SIZE);
    }
    return bytes;
  }
  void LoadKeyboard(const std::vector<uint8_t>& image) {
    const base::CWideString path = WriteFile("loaded.bin", image);
    ASSERT_EQ(EMU(kR4K, emu_load_state)(path.ToUtf8().c_str()), 0);
  }
  // Changes the keyboard's image as if it had always held the change.
  void PatchKeyboard(const std::function<void(std::vector<uint8_t>&)>& edit) {
    std::vector<uint8_t> image = KeyboardImage();
    edit(image);
    LoadKeyboard(image);
  }
  base::CWideString WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::filesystem::path path = folder_ / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return base::CWideString::FromUtf8(path.string());
  }

  // The emulator's call log, one line per call.
  std::vector<std::string> CallLines() {
    std::string log(1 << 20, '\0');
    const int32_t length = EMU(kR4K, emu_call_log)(log.data(), static_cast<int32_t>(log.size()));
    log.resize(static_cast<size_t>(std::min<int32_t>(length, static_cast<int32_t>(log.size()) - 1)));
    std::istringstream lines(log);
    std::vector<std::string> result;
    for (std::string line; std::getline(lines, line);) result.push_back(line);
    return result;
  }
  int Calls(const std::string& entryPoint) {
    const auto lines = CallLines();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.rfind(entryPoint + " ", 0) == 0;
    }));
  }
  // The calls that change the keyboard.
  int KeyboardWrites() {
    int writes = 0;
    for (const char* entry : {"Device_WriteProFileData", "Device_WriteProFileIndex", "Device_WriteMacroData",
                              "Device_WriteLedData", "Device_WriteEEpromData", "Device_ReloadDevice"}) {
      writes += Calls(entry);
    }
    return writes;
  }
  void ClearCalls() { EMU(kR4K, emu_clear_call_log)(); }
  std::filesystem::path folder_;
  std::vector<base::CWideString> warnings_;
};

}  // namespace pagetest
