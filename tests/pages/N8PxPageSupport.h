// The N8Px pages in the real main window against their emulated mice: the
// fixture the pages' device and control tests share, made for one family.
#pragma once

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/PanelRegistration.h"
#include "device/DLLFunctionManager.h"
#include "device/DeviceCallbacks.h"
#include "device/N8PxView.h"
#include "kit/Controls.h"
#include "kit/testing/UiDriver.h"
#include "pages/N8PxPage.h"
#include "tests/pages/PageTestSupport.h"
#include "vendor/EmuControl.h"

namespace pagetest {

constexpr DeviceFamily kN8PA = DeviceFamily::N8PA;

// An N8Px page in the real main window, read from its emulated mouse: what
// the tests of the N8Px pages share, for the family the fixture is made for.
class N8PxPageTest : public PageTest {
 protected:
  explicit N8PxPageTest(DeviceFamily family) : family_(family) {}

  void SetUp() override {
    PageTest::SetUp();
    folder_ = std::filesystem::path(apptest::UserFoldersEnvironment::Folders().Root()) / "n8px-images";
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    if (frame_ != nullptr) frame_->recordWarning = nullptr;
    PageTest::TearDown();
  }

  DeviceFamily F() const { return family_; }
  // "<pattern formatted>_<code>" for the fixture's family.
  template <typename... Args>
  base::CWideString Name(std::u16string_view pattern, const Args&... args) const {
    return pages::FamilyControlName(family_, pattern, args...);
  }

  // The real page, read from the mouse at start and shown.
  // `recordWarnings`: the warnings go to warnings_ instead of the application's box.
  pages::N8PxPage& OpenPage(bool recordWarnings = true) {
    OpenFrame(false);
    EXPECT_TRUE(driver_->Select(u"device_combo", static_cast<int>(family_)));
    driver_->Pump();
    if (recordWarnings) {
      frame_->recordWarning = [this](const base::CWideString& textId) { warnings_.push_back(textId); };
    }
    return MousePage();
  }
  pages::N8PxPage& MousePage() { return *dynamic_cast<pages::N8PxPage*>(Page(family_)); }
  kit::CControlUI* Panel() { return driver_->Find(base::CWideString(Family(family_).devicePanel)); }

  // The write request as the page's controls send it, carried out by the worker.
  void Send(int32_t code, int32_t arg = 0, const base::CWideString& path = {}) {
    pages::SendWriteRequest(Page(family_)->GetManager(),
                            pages::WriteRequest{.family = family_, .op = code, .arg = arg, .path = path});
    driver_->Pump();
    ASSERT_TRUE(WaitForWorkers());
    driver_->Pump();
  }
  // What the library says on its own thread; handled on the UI thread.
  // The read that follows runs on the worker: it has ended on return.
  void ReportReset(int32_t status) {
    device_callbacks::ResetEntry(&status, nullptr);
    driver_->Pump();
    ASSERT_TRUE(WaitForWorkers());
    driver_->Pump();
  }

  // The emulator's call log: how many calls of the entry point it saw.
  int Calls(const std::string& entryPoint) {
    std::string log(1 << 20, '\0');
    const int32_t length = EMU(family_, emu_call_log)(log.data(), static_cast<int32_t>(log.size()));
    log.resize(static_cast<size_t>(std::min<int32_t>(length, static_cast<int32_t>(log.size()) - 1)));
    std::istringstream lines(log);
    int count = 0;
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind(entryPoint + " ", 0) == 0) ++count;
    }
    return count;
  }
  void ClearCalls() { EMU(family_, emu_clear_call_log)(); }

  std::vector<uint8_t> MouseImage() {
    const std::string path = (folder_ / "dump.bin").string();
    EXPECT_EQ(EMU(family_, emu_dump_state)(path.c_str()), 0);
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  base::CWideString WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::filesystem::path path = folder_ / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return base::CWideString::FromUtf8(path.string());
  }
  int32_t ButtonCount() { return MousePage().MouseControls()->ButtonCount(); }
  // The binding the mouse holds (read back through the library).
  ButtonBinding MouseBinding(int32_t profile, size_t index) {
    DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
    std::span<ButtonTable> tables = device::N8PxViewOf(family_).buttonTables;
    const ButtonTable saved = tables[static_cast<size_t>(profile)];
    EXPECT_TRUE(dll.OpenDevice(family_));
    EXPECT_TRUE(dll.ReadButtonBindings(family_, profile, ButtonCount()));
    ButtonBinding binding = *tables[static_cast<size_t>(profile)].at(index);
    tables[static_cast<size_t>(profile)] = saved;
    return binding;
  }

  std::filesystem::path folder_;
  std::vector<base::CWideString> warnings_;

 private:
  DeviceFamily family_;
};

// The page driven by its controls: the requests it sends, the mouse's call
// log and image, for the family the fixture is made for.
class N8PxControlTest : public N8PxPageTest {
 protected:
  explicit N8PxControlTest(DeviceFamily family) : N8PxPageTest(family) {}
  void SetUp() override {
    N8PxPageTest::SetUp();
    app::RegisterPanels();
  }
  void TearDown() override {
    recorder_.reset();
    N8PxPageTest::TearDown();
  }

  device::N8PxView View() const { return device::N8PxViewOf(F()); }
  // "<stem><code>": the family's entry point.
  std::string Entry(const std::string& stem) const {
    return stem + std::string(base::CWideString(Family(F()).code).ToUtf8());
  }

  // The page read from the mouse, with its requests recorded from now on.
  void Open() {
    OpenPage();
    recorder_ = std::make_unique<kit::testing::NotificationRecorder>(*Page(F())->GetManager());
  }
  // The write requests the page asked for since the last call: (operation, argument).
  std::vector<std::pair<int, int>> SentRequests() {
    driver_->Pump();
    return WriteRequestsSince(*recorder_, F(), taken_);
  }
  std::vector<int> SentOps() {
    std::vector<int> ops;
    for (const auto& request : SentRequests()) ops.push_back(request.first);
    return ops;
  }
  // Lets the requests run on the mouse.
  void Settle() {
    driver_->Pump();
    ASSERT_TRUE(WaitForWorkers());
    driver_->Pump();
  }
  void ShowTab(std::u16string_view label) {
    ASSERT_TRUE(driver_->Click(Name(label)));
    driver_->Pump();
  }
  // The calls of the log that change the mouse.
  int DeviceWrites() {
    std::string log(1 << 20, '\0');
    const int32_t length = EMU(F(), emu_call_log)(log.data(), static_cast<int32_t>(log.size()));
    log.resize(static_cast<size_t>(std::min<int32_t>(length, static_cast<int32_t>(log.size()) - 1)));
    std::istringstream lines(log);
    int writes = 0;
    for (std::string line; std::getline(lines, line);) {
      const std::string name = line.substr(0, line.find(' '));
      if (name.find("_Set_") != std::string::npos || name.find("EEPROM_Write") != std::string::npos) ++writes;
    }
    return writes;
  }
  // Gives the mouse `byte` at `offset` of its image, as if it had always held it.
  void PatchMouse(size_t offset, uint8_t byte) {
    std::vector<uint8_t> image = MouseImage();
    image.at(offset) = byte;
    LoadMouse(image);
  }
  void LoadMouse(const std::vector<uint8_t>& image) {
    const std::string path = (folder_ / "loaded.bin").string();
    WriteFile("loaded.bin", image);
    ASSERT_EQ(EMU(F(), emu_load_state)(path.c_str()), 0);
  }
  // Puts the binding into the page's table and into the mouse.
  void Bind(int32_t profile, size_t index, ButtonBinding binding) {
    binding.buttonIndex = static_cast<int32_t>(index);
    *View().buttonTables[static_cast<size_t>(profile)][index] = binding;
    DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
    ASSERT_TRUE(dll.OpenDevice(F()));
    ASSERT_TRUE(dll.WriteButtonBinding(F(), profile, static_cast<int32_t>(index)));
  }
  static std::vector<int> Bytes(const ButtonBinding& b) { return {b.type, b.b1, b.b2, b.b3}; }
  // What the mouse holds, read back through the library; the page's buffers stay.
  FireKeySetting MouseFireKey(int32_t k) {
    DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
    EXPECT_TRUE(dll.OpenDevice(F()));
    const auto shown = View().fireKeys;
    EXPECT_TRUE(dll.ReadFireKeyData(F()));
    return std::exchange(View().fireKeys, shown)[static_cast<size_t>(k)];
  }
  int32_t MouseKeyMode() {
    const int32_t shown = View().profile;
    EXPECT_TRUE(DLLFunctionManager::GetInstance().OpenDevice(F()));
    EXPECT_TRUE(DLLFunctionManager::GetInstance().ReadKeyMode(F()));
    return std::exchange(View().profile, shown);
  }

  std::unique_ptr<kit::testing::NotificationRecorder> recorder_;
  size_t taken_ = 0;
};

// The N8PA page's tests: the group's fixture made for the N8PA.
class N8PADeviceTest : public N8PxPageTest {
 protected:
  N8PADeviceTest() : N8PxPageTest(kN8PA) {}
  pages::N8PxPage& N8PA() { return MousePage(); }
};

}  // namespace pagetest
