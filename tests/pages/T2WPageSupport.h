// The T2W pages in the real main window against their emulated mice: the
// fixture the T2W and driver-variant page tests share, made for one family.
#pragma once

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/PanelRegistration.h"
#include "device/DLLFunctionManager.h"
#include "kit/Controls.h"
#include "kit/testing/UiDriver.h"
#include "pages/T2WPage.h"
#include "tests/pages/PageTestSupport.h"
#include "vendor/EmuControl.h"

namespace pagetest {

struct T2WCase : testsupport::NamedCase {
  DeviceFamily family;
};
// Both T2W families, for what their pages share.
inline const auto kT2WFamilies = ::testing::Values(T2WCase{{"T2W"}, DeviceFamily::T2W},
                                                   T2WCase{{"T2W_Driver"}, DeviceFamily::T2W_Driver});

class T2WPageTest : public PageTest {
 protected:
  explicit T2WPageTest(DeviceFamily family) : family_(family) {}

  void SetUp() override {
    PageTest::SetUp();
    app::RegisterPanels();
    folder_ = std::filesystem::path(apptest::UserFoldersEnvironment::Folders().Root()) / "t2w-images";
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    if (frame_ != nullptr) frame_->recordWarning = nullptr;
    PageTest::TearDown();
  }

  DeviceFamily F() const { return family_; }
  const FamilyInfo& Info() const { return Family(family_); }
  template <typename... Args>
  base::CWideString Name(std::u16string_view pattern, const Args&... args) const {
    return pages::FamilyControlName(family_, pattern, args...);
  }
  // "<stem>_<code>": the family's library entry point.
  std::string Entry(const std::string& stem) const {
    return stem + "_" + std::string(base::CWideString(Info().code).ToUtf8());
  }

  // The real page, read from the mouse at start and shown; its warnings go
  // to warnings_.
  pages::T2WPage& OpenPage() {
    OpenFrame(false);
    EXPECT_TRUE(driver_->Select(u"device_combo", static_cast<int>(family_)));
    driver_->Pump();
    frame_->recordWarning = [this](const base::CWideString& textId) { warnings_.push_back(textId); };
    return T2W();
  }
  pages::T2WPage& T2W() { return *dynamic_cast<pages::T2WPage*>(Page(family_)); }
  const device::T2WView& View() { return T2W().View(); }
  base::CWideString DevicePanel() const { return base::CWideString(Info().devicePanel); }

  // The write request as the page's buttons send it, carried out by the worker.
  void Send(pages::T2WOp op, const base::CWideString& path = {}) { Send(static_cast<int32_t>(op), path); }
  void Send(int32_t op, const base::CWideString& path = {}) {
    pages::SendWriteRequest(Page(family_)->GetManager(), pages::WriteRequest{.family = family_, .op = op, .path = path});
    Settle();
  }
  // Opens the tab of that label ("advanced_Settings", "led_Settings").
  void ShowTab(std::u16string_view label) {
    ASSERT_TRUE(driver_->Click(Name(label)));
    driver_->Pump();
  }
  // Lets what the page asked of the worker run.
  void Settle() {
    driver_->Pump();
    ASSERT_TRUE(WaitForWorkers());
    driver_->Pump();
  }

  // The emulator's call log, one line per call.
  std::vector<std::string> CallLog() {
    std::string log(1 << 20, '\0');
    const int32_t length = EMU(family_, emu_call_log)(log.data(), static_cast<int32_t>(log.size()));
    log.resize(static_cast<size_t>(std::min<int32_t>(length, static_cast<int32_t>(log.size()) - 1)));
    std::istringstream lines(log);
    std::vector<std::string> calls;
    for (std::string line; std::getline(lines, line);) calls.push_back(line.substr(0, line.find(' ')));
    return calls;
  }
  // Calls of the family's entry point "<stem>_<code>".
  int Calls(const std::string& stem) {
    const std::vector<std::string> log = CallLog();
    return static_cast<int>(std::count(log.begin(), log.end(), Entry(stem)));
  }
  // The calls that change the mouse.
  std::vector<std::string> SetCalls() {
    std::vector<std::string> sets;
    for (const std::string& call : CallLog()) {
      if (call.find("_Set_") != std::string::npos || call.rfind("Devcie_Set_", 0) == 0 ||
          call.rfind("WriteMCUDevice", 0) == 0 || call.rfind("Device_Write", 0) == 0) {
        sets.push_back(call);
      }
    }
    return sets;
  }
  void ClearCalls() { EMU(family_, emu_clear_call_log)(); }
  void Refuse(const std::string& stem) { EMU(family_, emu_fail_call)(Entry(stem).c_str(), 1); }

  std::vector<uint8_t> MouseImage() {
    const std::string path = (folder_ / "dump.bin").string();
    EXPECT_EQ(EMU(family_, emu_dump_state)(path.c_str()), 0);
    return ReadFile(path);
  }
  static std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  base::CWideString WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::filesystem::path path = folder_ / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return base::CWideString::FromUtf8(path.string());
  }
  // Preset n (0..2) of the emulated mouse, as the program's preset file holds it.
  std::vector<uint8_t> PresetImage(int32_t preset) {
    std::vector<uint8_t> image(Info().imageSize, 0);
    EXPECT_EQ(EMU(family_, emu_preset_image)(preset, image.data(), static_cast<int32_t>(image.size())),
              static_cast<int32_t>(image.size()));
    return image;
  }

  // What the mouse holds, read through the library; the page's buffers stay.
  template <typename Fn>
  auto ReadBack(Fn read) {
    DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
    EXPECT_TRUE(dll.OpenDevice(family_));
    return read(dll);
  }
  int32_t MouseKeyMode() {
    return ReadBack([this](DLLFunctionManager& dll) {
      const int32_t shown = View().profile;
      EXPECT_TRUE(dll.ReadKeyMode(family_));
      return std::exchange(View().profile, shown);
    });
  }
  std::pair<int32_t, int32_t> MouseFire() {
    return ReadBack([this](DLLFunctionManager& dll) {
      const auto shown = std::pair{View().fireCount, View().fireTime};
      EXPECT_TRUE(dll.ReadFireCountTime(family_));
      return std::pair{std::exchange(View().fireCount, shown.first), std::exchange(View().fireTime, shown.second)};
    });
  }
  int32_t MouseDpiCount() {
    return ReadBack([this](DLLFunctionManager& dll) {
      const int32_t shown = View().dpiCount;
      auto table = View().dpiTable;
      const int32_t level = View().currentDpi != nullptr ? *View().currentDpi : 0;
      EXPECT_TRUE(dll.ReadCpiSettings(family_));
      View().dpiTable = table;
      if (View().currentDpi != nullptr) *View().currentDpi = level;
      return std::exchange(View().dpiCount, shown);
    });
  }

  std::filesystem::path folder_;
  std::vector<base::CWideString> warnings_;

 private:
  DeviceFamily family_;
};

// The same fixture, run over both families.
class T2WPagesTest : public T2WPageTest, public ::testing::WithParamInterface<T2WCase> {
 protected:
  T2WPagesTest() : T2WPageTest(GetParam().family) {}
};

}  // namespace pagetest
