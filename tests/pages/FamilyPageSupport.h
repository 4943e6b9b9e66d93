// One family's page in the real main window against its emulated device:
// the fixture every page test builds on, whichever family it is made for,
// with the page's requests, the library's call log and the device's image.
#pragma once

#include <gmock/gmock.h>

#include <algorithm>
#include <concepts>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/PanelRegistration.h"
#include "device/DLLFunctionManager.h"
#include "device/DeviceCallbacks.h"
#include "device/KeyboardTables.h"
#include "device/MouseView.h"
#include "device/N8PxView.h"
#include "device/T2WView.h"
#include "kit/Controls.h"
#include "kit/testing/UiDriver.h"
#include "pages/KeyboardPage.h"
#include "pages/MousePage.h"
#include "pages/N8PxPage.h"
#include "pages/T2WPage.h"
#include "tests/pages/PageTestSupport.h"
#include "vendor/EmuControl.h"

namespace pagetest {

constexpr DeviceFamily kN8PA = DeviceFamily::N8PA;
constexpr DeviceFamily kR4K = DeviceFamily::R4K;

// Both T2W families, for what their pages share.
struct T2WCase : testsupport::NamedCase {
  DeviceFamily family;
};
inline const auto kT2WFamilies = ::testing::Values(T2WCase{{"T2W"}, DeviceFamily::T2W},
                                                   T2WCase{{"T2W_Driver"}, DeviceFamily::T2W_Driver});

// Where the emulated keyboard keeps what the page reads: its LED records,
// active profile and profile records (key i at byte i, the combination table
// at 152, FN_k at 183 + k).
constexpr size_t kLedOffset = 16;
constexpr size_t kActiveProfileOffset = 24;
inline size_t ProfileOffset(int profile) { return R4K_IMAGE_PROFILE_OFFSET(profile); }
inline size_t LedByte(int profile, size_t field) { return kLedOffset + 4 * static_cast<size_t>(profile) + field; }
enum LedField : size_t { kLedType = 0, kLedSpeed = 1, kLedBrightness = 2, kLedSync = 3 };

// What a keyboard write-all writes of an image: the LED records, the active
// profile, and of each profile record the keys the page lays out, the
// combination table and the FN keys, byte by byte with their offsets.
inline std::map<size_t, uint8_t> WrittenPart(const std::vector<uint8_t>& image) {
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

// What the keyboard's key dialog does with its copy on OK: it puts it into
// the buffers (by the key's name in its profile) and answers whether that was taken.
inline bool ApplyAsTheDialogDoes(const pages::KeyboardKeyChoice& choice) {
  const device::KeyboardKeyRef ref{.profile = choice.profile, .fnKey = choice.fnKey, .name = choice.name};
  return device::ApplyKeyAssignment(Buffers_R4K, ref, choice.key, choice.comboCode) ==
         device::KeyChangeResult::kApplied;
}

class FamilyPageTest : public PageTest {
 protected:
  // The tests' files go to `folder` inside the run's user tree.
  FamilyPageTest(DeviceFamily family, std::string folder) : family_(family), folderName_(std::move(folder)) {}

  void SetUp() override {
    PageTest::SetUp();
    app::RegisterPanels();
    folder_ = std::filesystem::path(apptest::UserFoldersEnvironment::Folders().Root()) / folderName_;
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    recorder_.reset();
    if (frame_ != nullptr) frame_->recordWarning = nullptr;
    PageTest::TearDown();
  }

  DeviceFamily F() const { return family_; }
  const FamilyInfo& Info() const { return Family(family_); }
  // "<pattern formatted>_<code>": the family's control.
  template <typename... Args>
  base::CWideString Name(std::u16string_view pattern, const Args&... args) const {
    return pages::FamilyControlName(family_, pattern, args...);
  }
  // "<stem>_<code>": the family's library entry point.
  std::string Entry(const std::string& stem) const {
    return stem + "_" + std::string(base::CWideString(Info().code).ToUtf8());
  }

  // The main window with the program's pages, read at start and showing the
  // family's page, its requests recorded from then on. `recordWarnings`: the
  // pages' warnings go to warnings_ instead of the program's box from the
  // start on. `services` changes what the pages get from the application,
  // `makePage` makes a family's page (none: the program's).
  void OpenPage(bool recordWarnings = true, const std::function<void(pages::PageServices&)>& services = {},
                const std::function<app::DevicePage*(DeviceFamily, kit::CWindowWnd*, const pages::PageServices&)>&
                    makePage = {}) {
    OpenFrame(false, [&] {
      frame_->adjustServices = services;
      frame_->makePage = makePage;
      if (recordWarnings) {
        frame_->recordWarning = [this](const base::CWideString& textId) { warnings_.push_back(textId); };
      }
    });
    EXPECT_TRUE(driver_->Select(u"device_combo", static_cast<int>(family_)));
    driver_->Pump();
    recorder_ = std::make_unique<kit::testing::NotificationRecorder>(*Page(family_)->GetManager());
  }
  pages::MousePage& MousePage() { return *dynamic_cast<pages::MousePage*>(Page(family_)); }
  pages::N8PxPage& N8Px() { return *dynamic_cast<pages::N8PxPage*>(Page(family_)); }
  pages::T2WPage& T2W() { return *dynamic_cast<pages::T2WPage*>(Page(family_)); }
  pages::CDialogKeySetting& Keyboard() { return *dynamic_cast<pages::CDialogKeySetting*>(Page(family_)); }
  kit::CControlUI* Panel() { return driver_->Find(DevicePanel()); }
  base::CWideString DevicePanel() const { return base::CWideString(Info().devicePanel); }

  // The family's buffers: as every mouse page sees them, and as its group does.
  device::MouseView Mouse() const { return device::MouseViewOf(family_); }
  device::N8PxView N8PxBuffers() const { return device::N8PxViewOf(family_); }
  device::T2WView T2WBuffers() const { return device::T2WViewOf(family_); }

  // The write request as the page's controls send it, carried out by the worker.
  template <typename Op>
    requires std::is_enum_v<Op>
  void Send(Op op, int32_t arg = 0, const base::CWideString& path = {}) {
    Send(static_cast<int32_t>(op), arg, path);
  }
  void Send(int32_t op, int32_t arg = 0, const base::CWideString& path = {}) {
    pages::SendWriteRequest(Page(family_)->GetManager(),
                            pages::WriteRequest{.family = family_, .op = op, .arg = arg, .path = path});
    Settle();
  }
  // What the library says on its own thread; handled on the UI thread.
  // The read that follows runs on the worker: it has ended on return.
  void ReportReset(int32_t status) {
    device_callbacks::ResetEntry(&status, nullptr);
    Settle();
  }
  // Lets what the page asked of the worker run to its end.
  void Settle() {
    driver_->Pump();
    ASSERT_TRUE(WaitForWorkers());
    driver_->Pump();
  }
  void ClickAndSettle(const base::CWideString& name) {
    ASSERT_TRUE(driver_->Click(name));
    Settle();
  }
  // Opens the tab of that label ("advanced_Settings", "led_Settings").
  void ShowTab(std::u16string_view label) {
    ASSERT_TRUE(driver_->Click(Name(label)));
    driver_->Pump();
  }

  // The write requests the page asked for since the last call: (operation, argument).
  std::vector<std::pair<int, int>> SentRequests() {
    driver_->Pump();
    return WriteRequestsSince(*recorder_, family_, taken_);
  }
  std::vector<int> SentOps() {
    std::vector<int> ops;
    for (const auto& request : SentRequests()) ops.push_back(request.first);
    return ops;
  }

  // The emulator's call log since it was last cleared: a line per call, and
  // the entry points' names.
  std::vector<std::string> CallLines() const { return EmuCallLines(family_); }
  std::vector<std::string> CallLog() const { return EmuCallNames(family_); }
  // Calls of that entry point ("Device_Set_Key_Mode_T2W"; Entry makes one).
  int Calls(const std::string& entryPoint) const {
    const std::vector<std::string> names = CallLog();
    return static_cast<int>(std::count(names.begin(), names.end(), entryPoint));
  }
  // The calls that change the device.
  std::vector<std::string> WriteCalls() const {
    std::vector<std::string> writes;
    for (const std::string& name : CallLog()) {
      if (name.find("_Set_") != std::string::npos || name.find("Write") != std::string::npos ||
          name == "Device_ReloadDevice") {
        writes.push_back(name);
      }
    }
    return writes;
  }
  int DeviceWrites() const { return static_cast<int>(WriteCalls().size()); }
  void ClearCalls() { EMU(family_, emu_clear_call_log)(); }
  // The family's entry point "<stem>_<code>" fails from now on.
  void Refuse(const std::string& stem) { EMU(family_, emu_fail_call)(Entry(stem).c_str(), 1); }

  // The device's whole image, as the emulator holds it.
  std::vector<uint8_t> DeviceImage() {
    const std::string path = (folder_ / "dump.bin").string();
    EXPECT_EQ(EMU(family_, emu_dump_state)(path.c_str()), 0);
    return ReadFile(path);
  }
  // Gives the device that image, as if it had always held it.
  void LoadDevice(const std::vector<uint8_t>& image) {
    const base::CWideString path = WriteFile("loaded.bin", image);
    ASSERT_EQ(EMU(family_, emu_load_state)(path.ToUtf8().c_str()), 0);
  }
  void PatchDevice(const std::function<void(std::vector<uint8_t>&)>& edit) {
    std::vector<uint8_t> image = DeviceImage();
    edit(image);
    LoadDevice(image);
  }
  void PatchDevice(size_t offset, uint8_t byte) {
    PatchDevice([&](std::vector<uint8_t>& image) { image.at(offset) = byte; });
  }
  // Preset n (0..2) of the emulated mouse, as the program's preset file holds it.
  std::vector<uint8_t> PresetImage(int32_t preset) {
    std::vector<uint8_t> image(Info().imageSize, 0);
    EXPECT_EQ(EMU(family_, emu_preset_image)(preset, image.data(), static_cast<int32_t>(image.size())),
              static_cast<int32_t>(image.size()));
    return image;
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

  // What the mouse holds, read through the library; `read` reads it into
  // the buffers and takes it out, and the buffers are given back what they held.
  template <typename Fn>
  auto ReadBack(Fn read) {
    DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
    EXPECT_TRUE(dll.OpenDevice(family_));
    return read(dll);
  }
  int32_t ButtonCount() { return MousePage().MouseControls()->ButtonCount(); }
  static std::vector<int> Bytes(const ButtonBinding& b) { return {b.type, b.b1, b.b2, b.b3}; }
  ButtonBinding MouseBinding(int32_t keyMode, size_t index) {
    return ReadBack([&](DLLFunctionManager& dll) {
      ButtonTable& table = Mouse().buttonTables[static_cast<size_t>(keyMode)];
      const ButtonTable shown = table;
      EXPECT_TRUE(dll.ReadButtonBindings(family_, keyMode, ButtonCount()));
      const ButtonBinding binding = *table.at(index);
      table = shown;
      return binding;
    });
  }
  // Puts the binding into the page's table and into the mouse.
  void Bind(int32_t keyMode, size_t index, ButtonBinding binding) {
    binding.buttonIndex = static_cast<int32_t>(index);
    *Mouse().buttonTables[static_cast<size_t>(keyMode)][index] = binding;
    ReadBack([&](DLLFunctionManager& dll) {
      EXPECT_TRUE(dll.WriteButtonBinding(family_, keyMode, static_cast<int32_t>(index)));
      return 0;
    });
  }
  int32_t MouseKeyMode() {
    return ReadBack([this](DLLFunctionManager& dll) {
      const int32_t shown = Mouse().profile;
      EXPECT_TRUE(dll.ReadKeyMode(family_));
      return std::exchange(Mouse().profile, shown);
    });
  }
  // The DPI settings the mouse holds, as `read` takes them from the view.
  template <typename Fn>
  auto ReadBackDpi(Fn read) {
    const device::MouseView mouse = Mouse();
    std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>> shown;
    for (size_t i = 0; i < mouse.DpiLevelCount(); ++i) shown.push_back(DpiValues(*mouse.DpiLevel(i)));
    const auto counts = std::pair(mouse.dpiCount, mouse.ActiveLevel());
    const auto held = ReadBack([&](DLLFunctionManager& dll) {
      EXPECT_TRUE(dll.ReadCpiSettings(family_));
      return read(mouse);
    });
    for (size_t i = 0; i < shown.size(); ++i) {
      const device::DpiLevelFields level = *mouse.DpiLevel(i);
      std::tie(level.red, level.green, level.blue, level.value) = shown[i];
    }
    mouse.dpiCount = counts.first;
    mouse.SetActiveLevel(counts.second);
    return held;
  }
  // (red, green, blue, value) of DPI level `index` (0-based) on the mouse.
  std::tuple<int32_t, int32_t, int32_t, int32_t> MouseDpiLevel(size_t index) {
    return ReadBackDpi([index](const device::MouseView& mouse) { return DpiValues(*mouse.DpiLevel(index)); });
  }
  int32_t MouseDpiCount() {
    return ReadBackDpi([](const device::MouseView& mouse) { return mouse.dpiCount; });
  }
  static std::tuple<int32_t, int32_t, int32_t, int32_t> DpiValues(const device::DpiLevelFields& level) {
    return {level.red, level.green, level.blue, level.value};
  }
  FireKeySetting MouseFireKey(int32_t k) {
    return ReadBack([&](DLLFunctionManager& dll) {
      const auto shown = N8PxBuffers().fireKeys;
      EXPECT_TRUE(dll.ReadFireKeyData(family_));
      return std::exchange(N8PxBuffers().fireKeys, shown)[static_cast<size_t>(k)];
    });
  }
  // The T2W mouse's fire (count, time).
  std::pair<int32_t, int32_t> MouseFire() {
    return ReadBack([this](DLLFunctionManager& dll) {
      const device::T2WView view = T2WBuffers();
      const auto shown = std::pair{view.fireCount, view.fireTime};
      EXPECT_TRUE(dll.ReadFireCountTime(family_));
      return std::pair{std::exchange(view.fireCount, shown.first), std::exchange(view.fireTime, shown.second)};
    });
  }

  std::filesystem::path folder_;
  std::vector<base::CWideString> warnings_;
  std::unique_ptr<kit::testing::NotificationRecorder> recorder_;
  size_t taken_ = 0;

 private:
  DeviceFamily family_;
  std::string folderName_;
};

// The same fixture, run over both T2W families.
class T2WPagesTest : public FamilyPageTest, public ::testing::WithParamInterface<T2WCase> {
 protected:
  T2WPagesTest() : FamilyPageTest(GetParam().family, "t2w-images") {}
};

}  // namespace pagetest
