// The N8PA page in the real main window against the emulated N8PA mouse:
// the fixture the page's device and control tests share.
#pragma once

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "device/DLLFunctionManager.h"
#include "device/DeviceCallbacks.h"
#include "kit/Controls.h"
#include "kit/testing/UiDriver.h"
#include "pages/N8PxPage.h"
#include "tests/pages/PageTestSupport.h"
#include "vendor/EmuControl.h"

namespace pagetest {

constexpr DeviceFamily kN8PA = DeviceFamily::N8PA;

class N8PADeviceTest : public PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    folder_ = std::filesystem::path(apptest::UserFoldersEnvironment::Folders().Root()) / "n8pa-images";
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    if (frame_ != nullptr) frame_->recordWarning = nullptr;
    PageTest::TearDown();
  }

  // The real N8PA page, read from the mouse at start and shown.
  // `recordWarnings`: the warnings go to warnings_ instead of the application's box.
  pages::N8PxPage& OpenPage(bool recordWarnings = true) {
    OpenFrame(false);
    EXPECT_TRUE(driver_->Select(u"device_combo", static_cast<int>(kN8PA)));
    driver_->Pump();
    if (!recordWarnings) return N8PA();
    frame_->recordWarning = [this](const base::CWideString& textId) { warnings_.push_back(textId); };
    return *dynamic_cast<pages::N8PxPage*>(Page(kN8PA));
  }
  pages::N8PxPage& N8PA() { return *dynamic_cast<pages::N8PxPage*>(Page(kN8PA)); }
  kit::CControlUI* Panel() { return driver_->Find(base::CWideString(Family(kN8PA).devicePanel)); }

  // The write request as the page's controls send it, carried out by the worker.
  void Send(int32_t code, int32_t arg = 0, const base::CWideString& path = {}) {
    pages::SendWriteRequest(Page(kN8PA)->GetManager(),
                            pages::WriteRequest{.family = kN8PA, .op = code, .arg = arg, .path = path});
    driver_->Pump();
    ASSERT_TRUE(WaitForWorkers());
    driver_->Pump();
  }
  // What the library says on its own thread; handled on the UI thread.
  // The read that follows may ask for writes of its own (a refresh that
  // moves an LED option sends it): their worker ends first.
  void ReportReset(int32_t status) {
    device_callbacks::ResetEntry(&status, nullptr);
    driver_->Pump();
    ASSERT_TRUE(WaitForWorkers());
    driver_->Pump();
  }

  // The emulator's call log: how many calls of the entry point it saw.
  int Calls(const std::string& entryPoint) {
    std::string log(1 << 20, '\0');
    const int32_t length = EMU(kN8PA, emu_call_log)(log.data(), static_cast<int32_t>(log.size()));
    log.resize(static_cast<size_t>(std::min<int32_t>(length, static_cast<int32_t>(log.size()) - 1)));
    std::istringstream lines(log);
    int count = 0;
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind(entryPoint + " ", 0) == 0) ++count;
    }
    return count;
  }
  void ClearCalls() { EMU(kN8PA, emu_clear_call_log)(); }

  std::vector<uint8_t> MouseImage() {
    const std::string path = (folder_ / "dump.bin").string();
    EXPECT_EQ(EMU(kN8PA, emu_dump_state)(path.c_str()), 0);
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  base::CWideString WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::filesystem::path path = folder_ / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return base::CWideString::FromUtf8(path.string());
  }
  int32_t ButtonCount() { return N8PA().MouseControls()->ButtonCount(); }
  // The binding the mouse holds (read back through the library).
  ButtonBinding MouseBinding(int32_t profile, size_t index) {
    DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
    const ButtonTable saved = ButtonTables_N8PA[static_cast<size_t>(profile)];
    EXPECT_TRUE(dll.OpenDevice(kN8PA));
    EXPECT_TRUE(dll.ReadButtonBindings(kN8PA, profile, ButtonCount()));
    ButtonBinding binding = *ButtonTables_N8PA[static_cast<size_t>(profile)].at(index);
    ButtonTables_N8PA[static_cast<size_t>(profile)] = saved;
    return binding;
  }

  std::filesystem::path folder_;
  std::vector<base::CWideString> warnings_;
};

}  // namespace pagetest
