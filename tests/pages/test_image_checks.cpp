// Image files on every family's page, against the emulated devices: each
// page writes its own family's exported images (factory and changed) into
// its device and refuses every other family's, and an own image with one
// field the page reads out of its range, with "*083" and no device write.
// The three N8Px families share one layout; their images pass each other's
// pages unless a field holds what the other family cannot show.

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/PanelRegistration.h"
#include "device/DLLFunctionManager.h"
#include "device/SettingsBuffers.h"
#include "pages/KeyboardPage.h"
#include "pages/N8PxPage.h"
#include "pages/T2WPage.h"
#include "tests/pages/PageTestSupport.h"
#include "tests/support/NamedCases.h"
#include "vendor/EmuControl.h"

namespace pagetest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr int kRestartMs = 20;

// An image exported from a family's emulated device.
struct ExportedImage {
  std::string name;
  DeviceFamily family;
  std::vector<uint8_t> bytes;
};

// One field of an own image given a value the page cannot show.
struct Damage {
  const char* field;
  size_t offset;
  std::vector<uint8_t> bytes;
};

// What each page is, for the test: how its import is asked for, the
// library call that writes an image, and its own image damaged field by field.
struct PageCase : testsupport::NamedCase {
  DeviceFamily family;
  int32_t importOp;
  const char* imageWrite;
  std::vector<Damage> damages;
  // Images of another family this page takes: their layouts cannot be told apart.
  std::vector<std::string> alsoTaken;
};

std::vector<Damage> N8PxDamages(uint8_t keyModes, uint8_t ledModes) {
  std::vector<Damage> damages = {
      {"KeyMode", 8, {keyModes}},
      {"ReportRate", 9, {4}},
      {"NoDpiLevel", 10, {0}},
      {"EightDpiLevels", 10, {8}},
      {"NoActiveLevel", 11, {0}},
      {"ActiveLevelEight", 11, {8}},
      {"LedSpeed", 12, {5}},
      {"LedMode", 16, {ledModes}},
      {"DpiPosition", 48, {0, 160}},
      {"LastDpiPosition", 48 + 5 * 6, {1, 0}},
      {"BindingType", 136, {13}},
      {"LastBindingType", 136 + 4 * (size_t{keyModes} * 24 - 1), {15}},
  };
  return damages;
}

const std::vector<PageCase>& PageCases() {
  static const std::vector<PageCase> cases = [] {
    std::vector<PageCase> c;
    c.push_back({{"R4K"},
                 DeviceFamily::R4K,
                 static_cast<int32_t>(pages::KeyboardOp::Import),
                 "Device_WriteEEpromData",
                 {{"LedEffect", 16, {8}},
                  {"LedSpeed", 17, {5}},
                  {"LedBrightness", 18, {5}},
                  {"LedSync", 19, {2}},
                  {"SecondProfileLedEffect", 20, {9}},
                  {"ActiveProfile", 24, {2}},
                  {"KeyCode", 80, {0x32}},
                  {"SecondProfileKeyCode", 304 + 5, {0x01}},
                  {"LastKeyCode", 80 + 151, {0xF0}},
                  {"CombinationFirstByte", 80 + 152, {0x01, 0x04}},
                  {"CombinationSecondByte", 80 + 153, {0x64}},
                  {"FnKeyCode", 80 + 184, {0x66}},
                  {"MacroSlotPresent", 560 + 180 * 5, {2}}},
                 {}});
    c.push_back({{"T2W"},
                 DeviceFamily::T2W,
                 static_cast<int32_t>(pages::T2WOp::Import),
                 "Device_Set_Device_Data_T2W",
                 {{"KeyMode", 8, {2}},
                  {"OneDpiLevel", 9, {1}},
                  {"EightDpiLevels", 9, {8}},
                  {"ActiveLevel", 10, {7}},
                  {"DpiPosition", 16, {0, 120}},
                  {"LedModeZero", 58, {0}},
                  {"LedModeEight", 58, {8}},
                  {"LedStep", 59, {5}},
                  {"LedSpecialKey", 61, {2}},
                  {"PressType", 66, {2}},
                  {"BindingType", 1616, {4}},
                  {"SecondProfileBindingType", 1616 + 3 * (32 + 4), {11}}},
                 {}});
    c.push_back({{"T2W_Driver"},
                 DeviceFamily::T2W_Driver,
                 static_cast<int32_t>(pages::T2WOp::Import),
                 "Device_Set_Device_Data_T2W_Driver",
                 {{"KeyMode", 8, {2}},
                  {"EightDpiLevels", 9, {8}},
                  {"LastDpiPosition", 16 + 5 * 6, {1, 0}},
                  {"NoActiveLevelInState", 160, {0}},
                  {"ActiveLevelEightInState", 160, {8}},
                  {"PressType", 64, {2}},
                  {"BindingType", 40704, {4}}},
                 {}});
    c.push_back({{"N8PA"},
                 DeviceFamily::N8PA,
                 static_cast<int32_t>(pages::N8PxOp::Import),
                 "EEPROM_Write_Configuration_N8PA",
                 N8PxDamages(3, 7),
                 {"N8PC_Factory", "N8PC_Changed", "N8RB_Factory", "N8RB_Changed"}});
    c.back().damages.push_back({"LedPower", 17, {2}});
    c.push_back({{"N8PC"},
                 DeviceFamily::N8PC,
                 static_cast<int32_t>(pages::N8PxOp::Import),
                 "EEPROM_Write_Configuration_N8PC",
                 N8PxDamages(3, 6),
                 {"N8PA_Factory", "N8PA_Changed", "N8RB_Factory", "N8RB_Changed"}});
    // The changed N8PA and N8PC images are in key mode 2, which the N8RB lacks.
    c.push_back({{"N8RB"},
                 DeviceFamily::N8RB,
                 static_cast<int32_t>(pages::N8PxOp::Import),
                 "EEPROM_Write_Configuration_N8RB",
                 N8PxDamages(2, 7),
                 {"N8PA_Factory", "N8PC_Factory"}});
    return c;
  }();
  return cases;
}

class ImageCheckTest : public PageTest, public ::testing::WithParamInterface<PageCase> {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    app::RegisterPanels();
    folder_ = std::filesystem::path(apptest::UserFoldersEnvironment::Folders().Root()) / "image-checks";
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    if (frame_ != nullptr) frame_->recordWarning = nullptr;
    PageTest::TearDown();
  }

  // Each family's image as its library exports it: at the factory, and
  // after the third preset with the device in another key mode (2 where the
  // family has it) and DPI level.
  std::vector<ExportedImage> ExportedImages() {
    DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
    std::vector<ExportedImage> images;
    // The driver's open hands it the program's state bytes, which its page
    // loads at start (here: what it uses when it has none kept).
    DeviceState_T2W_Driver.tempData = DriverTempData::Defaults();
    for (const FamilyCase& f : kFamilyCases) {
      const DeviceFamily family = f.family;
      std::vector<uint8_t> image(Family(family).imageSize, 0);
      EXPECT_TRUE(dll.OpenDevice(family));
      EXPECT_TRUE(dll.SaveDeviceImage(family, image));
      images.push_back({std::string(f.name) + "_Factory", family, image});

      std::vector<uint8_t> preset(Family(family).imageSize, 0);
      EXPECT_EQ(EMU(family, emu_preset_image)(2, preset.data(), static_cast<int32_t>(preset.size())),
                static_cast<int32_t>(preset.size()));
      const std::filesystem::path loaded = folder_ / "preset.bin";
      std::ofstream(loaded, std::ios::binary)
          .write(reinterpret_cast<const char*>(preset.data()), static_cast<std::streamsize>(preset.size()));
      EXPECT_EQ(EMU(family, emu_load_state)(loaded.string().c_str()), 0);
      std::filesystem::remove(loaded);
      if (EMU(family, emu_device_change_profile)(2) != 0) {
        EXPECT_EQ(EMU(family, emu_device_change_profile)(1), 0);
      }
      (void)EMU(family, emu_device_change_dpi)(2);
      DeviceState_T2W_Driver.tempData.activeDpiLevel = 3;
      EXPECT_TRUE(dll.OpenDevice(family));
      EXPECT_TRUE(dll.SaveDeviceImage(family, image));
      EXPECT_NE(image, images.back().bytes) << f.name;
      images.push_back({std::string(f.name) + "_Changed", family, image});
      EXPECT_EQ(EMU(family, emu_factory_reset)(), 0);
      DeviceState_T2W_Driver.tempData = DriverTempData::Defaults();
    }
    return images;
  }

  base::CWideString WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::filesystem::path path = folder_ / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return base::CWideString::FromUtf8(path.string());
  }

  // The page's import of the file, run by the worker; whether the device's
  // image write was called, and what the page warned.
  bool Import(const base::CWideString& path, std::vector<base::CWideString>& warned) {
    const PageCase& c = GetParam();
    EMU(c.family, emu_clear_call_log)();
    warnings_.clear();
    pages::SendWriteRequest(Page(c.family)->GetManager(),
                            pages::WriteRequest{.family = c.family, .op = c.importOp, .path = path});
    driver_->Pump();
    EXPECT_TRUE(WaitForWorkers());
    driver_->Pump();
    const std::vector<std::string> calls = EmuCallNames(c.family);
    const bool written = std::find(calls.begin(), calls.end(), c.imageWrite) != calls.end();
    if (written) {
      // A mouse that restarts after the image goes away and comes back
      // within kRestartMs; it is read again then.
      std::this_thread::sleep_for(std::chrono::milliseconds(3 * kRestartMs));
      driver_->Pump();
    }
    // Under load the mouse may still be away: the next image waits until the
    // page has seen it back.
    EXPECT_TRUE(PumpUntil([&] {
      return Page(c.family)->connected == 1 && !Page(c.family)->AwaitsDevice() && frame_->DeviceWorkerIdle();
    }));
    warned = warnings_;
    return written;
  }

  std::filesystem::path folder_;
  std::vector<base::CWideString> warnings_;
};

TEST_P(ImageCheckTest, APageWritesItsOwnFamilysImagesAndRefusesTheOthersAndDamagedOnes) {
  const PageCase& c = GetParam();
  const std::vector<ExportedImage> images = ExportedImages();
  // The mice that restart after an image are back soon.
  (void)EMU(c.family, emu_set_restart_ms)(kRestartMs);
  OpenFrame(false);
  ASSERT_TRUE(driver_->Select(u"device_combo", static_cast<int>(c.family)));
  driver_->Pump();
  frame_->recordWarning = [this](const base::CWideString& textId) { warnings_.push_back(textId); };
  ASSERT_EQ(Page(c.family)->connected, 1);

  const std::vector<uint8_t>* own = nullptr;
  for (const ExportedImage& image : images) {
    const bool taken = image.family == c.family ||
                       std::find(c.alsoTaken.begin(), c.alsoTaken.end(), image.name) != c.alsoTaken.end();
    if (image.family == c.family) own = &image.bytes;
    std::vector<base::CWideString> warned;
    EXPECT_EQ(Import(WriteFile(image.name + ".bin", image.bytes), warned), taken) << image.name;
    if (taken) {
      EXPECT_THAT(warned, IsEmpty()) << image.name;
    } else {
      EXPECT_THAT(warned, ElementsAre(u"*083")) << image.name;
    }
  }

  ASSERT_NE(own, nullptr);
  for (const Damage& damage : c.damages) {
    std::vector<uint8_t> damaged = *own;
    std::copy(damage.bytes.begin(), damage.bytes.end(), damaged.begin() + static_cast<std::ptrdiff_t>(damage.offset));
    ASSERT_NE(damaged, *own) << damage.field;
    std::vector<base::CWideString> warned;
    EXPECT_FALSE(Import(WriteFile(std::string("damaged-") + damage.field + ".bin", damaged), warned))
        << damage.field;
    EXPECT_THAT(warned, ElementsAre(u"*083")) << damage.field;
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, ImageCheckTest, ::testing::ValuesIn(PageCases()), testsupport::CaseName());

}  // namespace
}  // namespace pagetest
