// Where the N8PC page differs from the other N8Px pages, against the
// emulated N8PC mouse in the real main window: the wait before the read,
// the three presets on one operation, the import that needs a connected
// page, a mouse without valid settings, the brightness that stays on the
// page and the names and codes it leaves alone.

#include <gmock/gmock.h>

#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "input/AssignmentText.h"
#include "input/PointerSettings.h"
#include "pages/MouseCommon.h"
#include "platform/Clock.h"
#include "platform/FileDialogs.h"
#include "storage/MacroFiles.h"
#include "tests/pages/FamilyPageSupport.h"

namespace pagetest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

constexpr DeviceFamily kN8PC = DeviceFamily::N8PC;

class N8PCPageTest : public FamilyPageTest {
 protected:
  N8PCPageTest() : FamilyPageTest(kN8PC, "n8px-images") {}

  static auto Pointer() {
    const auto& p = PointerSettings;
    return std::tuple(p.accelerationOn, p.pointerSpeedLevel, p.doubleClickLevel, p.wheelScrollsPage,
                      p.wheelScrollLines);
  }
  // Pointer settings away from the defaults a preset puts back.
  static void MovePointerSettings() {
    PointerSettings.accelerationOn = 1;
    PointerSettings.pointerSpeedLevel = 9;
    PointerSettings.doubleClickLevel = 3;
    PointerSettings.wheelScrollsPage = 0;
    PointerSettings.wheelScrollLines = 11;
    WritePointerSettings();
  }
};

// --- The read ----------------------------------------------------------------------

struct ReadWaitCase : testsupport::NamedCase {
  bool plugged;
};

class ReadWaitTest : public N8PCPageTest, public ::testing::WithParamInterface<ReadWaitCase> {};

// The mouse answers only a while after it was opened; the wait comes before
// the open, whether the mouse is there or not.
TEST_P(ReadWaitTest, TheReadWaits500MsAlsoWhenTheMouseIsAbsent) {
  OpenPage();
  if (!GetParam().plugged) {
    ASSERT_EQ(EMU(kN8PC, emu_unplug)(), 0);
  }
  ClearCalls();
  const uint64_t start = platform::MillisecondClock();
  N8Px().ReadDeviceSettings();
  EXPECT_GE(platform::MillisecondClock() - start, 500u);
  EXPECT_EQ(Calls("InitMCUDevice_N8PC"), 1);
  EXPECT_EQ(N8Px().connected, GetParam().plugged ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Mouse, ReadWaitTest,
                         ::testing::Values(ReadWaitCase{{"Plugged"}, true}, ReadWaitCase{{"Absent"}, false}),
                         testsupport::CaseName());

TEST_F(N8PCPageTest, KeyMode2ShowsTheThirdTableAndProfile3SendsKeyMode2) {
  EMU(kN8PC, emu_device_change_profile)(2);
  OpenPage();
  ASSERT_EQ(N8PxBuffers().profile, 2);
  for (int32_t n = 1; n <= ButtonCount(); ++n) {
    const ButtonBinding& b = *ButtonTables_N8PC[2].at(static_cast<size_t>(n - 1));
    EXPECT_EQ(driver_->Text(N8Px().MouseControls()->KeyCaptionName(n)),
              AssignmentText_N8PC(b.type, b.b1, b.b2, b.b3))
        << "button " << n;
  }
  ShowTab(u"profile1");
  Settle();
  ASSERT_EQ(MouseKeyMode(), 0);
  SentRequests();

  ShowTab(u"profile3");
  EXPECT_THAT(SentRequests(), ElementsAre(Pair(1, 0)));
  EXPECT_EQ(N8PxBuffers().profile, 2);
  Settle();
  EXPECT_EQ(MouseKeyMode(), 2);
}

// --- Presets and import -----------------------------------------------------------------

// The three buttons share operation 9; the request names the preset.
TEST_F(N8PCPageTest, TheSecondPresetButtonWritesTheSecondPresetFile) {
  OpenPage();
  MovePointerSettings();
  const auto path = pages::PresetPath(kN8PC, 1);
  ASSERT_TRUE(path.has_value());
  const std::optional<std::vector<uint8_t>> preset = ReadWholeFile(*path);
  ASSERT_TRUE(preset.has_value());
  ASSERT_NE(*preset, DeviceImage());
  ShowTab(u"advanced_Settings");
  ClearCalls();

  ASSERT_TRUE(driver_->Click(u"reset_data2_N8PC"));
  EXPECT_THAT(SentRequests(), ElementsAre(Pair(9, 1)));
  EXPECT_EQ(N8Px().LastFileChosen(), *path);
  Settle();
  EXPECT_EQ(DeviceImage(), *preset);
  EXPECT_EQ(Calls("EEPROM_Write_Configuration_N8PC"), 1);
  // A preset that reached the mouse puts the pointer settings back.
  EXPECT_EQ(PointerSettings.pointerSpeedLevel, kDefaultPointerLevel);
}

struct InvalidMouseCase : testsupport::NamedCase {
  bool fileChosen;  // the user saved the mouse's image to a file before
  std::vector<base::CWideString> warnings;
};

class InvalidMouseTest : public N8PCPageTest, public ::testing::WithParamInterface<InvalidMouseCase> {};

// A mouse without valid settings is offered the file chosen last; the read
// does not count as connected, so nothing is written and the pointer
// settings stay; the user is warned only when there is a file to offer.
TEST_P(InvalidMouseTest, TheReadWritesNothingKeepsThePointerSettingsAndWarnsOnlyWithAFile) {
  OpenPage();
  if (GetParam().fileChosen) {
    platform::ScriptedFileDialogs dialogs;
    dialogs.Answer(base::CWideString::FromUtf8((folder_ / "chosen.bin").string()));
    ShowTab(u"advanced_Settings");
    ASSERT_TRUE(driver_->Click(u"save_data_N8PC"));
    Settle();
    ASSERT_TRUE(std::filesystem::exists(folder_ / "chosen.bin"));
  }
  MovePointerSettings();
  const auto pointer = Pointer();
  ASSERT_EQ(EMU(kN8PC, emu_set_invalid)(EMU_INVALID_STICKY), 0);
  ClearCalls();

  N8Px().ReadDeviceSettings();
  driver_->Pump();

  EXPECT_EQ(warnings_, GetParam().warnings);
  EXPECT_EQ(Calls("EEPROM_Write_Configuration_N8PC"), 0);
  EXPECT_EQ(Calls("Devcie_Get_Key_Mode_N8PC"), 0);
  EXPECT_EQ(Pointer(), pointer);
  EXPECT_EQ(N8Px().connected, 0);
  EXPECT_FALSE(Panel()->IsEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Files, InvalidMouseTest,
    ::testing::Values(InvalidMouseCase{{"NoFileChosen"}, false, {}},
                      InvalidMouseCase{{"FileChosenBefore"}, true, {base::CWideString(u"*081")}}),
    testsupport::CaseName());

// --- LED ------------------------------------------------------------------------------

// The N8PC library has no entry point for the brightness: the choice stays
// on the page, and its write carries speed and effect only.
TEST_F(N8PCPageTest, TheBrightnessNeverReachesTheMouse) {
  OpenPage();
  ShowTab(u"led_Settings");
  const std::vector<uint8_t> before = DeviceImage();
  const int32_t brightness = N8PxBuffers().ledBrightness;
  ClearCalls();
  ASSERT_TRUE(driver_->Click(brightness != 0 ? u"result_LED_light_half_N8PC" : u"result_LED_light_all_N8PC"));
  EXPECT_THAT(SentOps(), ElementsAre(8));
  EXPECT_EQ(N8PxBuffers().ledBrightness, brightness != 0 ? 0 : 1);
  Settle();
  EXPECT_EQ(Calls("Device_Set_LED_Breath_Rate_N8PC"), 1);
  EXPECT_EQ(Calls("Device_Set_LED_Breath_Mode_N8PC"), 1);
  EXPECT_EQ(DeviceImage(), before);
}

// --- What the page leaves alone ----------------------------------------------------------

TEST_F(N8PCPageTest, OperationCodes0And12AndAboveOnlyToggleThePanel) {
  OpenPage();
  for (const int32_t code : {0, 12, 13, 16}) {
    ClearCalls();
    Send(code);
    EXPECT_TRUE(Panel()->IsEnabled()) << code;
    EXPECT_EQ(Calls("InitMCUDevice_N8PC"), 0) << code;
    EXPECT_EQ(DeviceWrites(), 0) << code;
  }
}

struct LeftAloneCase : testsupport::NamedCase {
  std::u16string_view type;
  std::u16string_view control;
};

class LeftAloneTest : public N8PCPageTest, public ::testing::WithParamInterface<LeftAloneCase> {};

// The keyboard page's unsuffixed LED sliders and the T2W page's unsuffixed
// switch boxes are not the N8PC page's.
TEST_P(LeftAloneTest, AnUnsuffixedNameChangesNothing) {
  OpenPage();
  DeviceState_T2W.gunKeyPressType = 7;
  const auto before = std::tuple(N8PxBuffers().ledSpeed, N8PxBuffers().ledBrightness, N8PxBuffers().ledMode);
  kit::CSliderUI slider;
  kit::CCheckBoxUI box;
  kit::CControlUI& sender = GetParam().type == kit::notify::kSelectChanged ? static_cast<kit::CControlUI&>(box)
                                                                          : static_cast<kit::CControlUI&>(slider);
  sender.SetName(base::CWideString(GetParam().control));
  box.SetChecked(true, false);
  slider.SetValue(1);
  kit::TNotifyUI msg{};
  msg.type = base::CWideString(GetParam().type);
  msg.sender = &sender;
  N8Px().OnNotify(msg);
  EXPECT_THAT(SentRequests(), IsEmpty());
  EXPECT_EQ(std::tuple(N8PxBuffers().ledSpeed, N8PxBuffers().ledBrightness, N8PxBuffers().ledMode), before);
  EXPECT_EQ(DeviceState_T2W.gunKeyPressType, 7);
}

INSTANTIATE_TEST_SUITE_P(
    Names, LeftAloneTest,
    ::testing::Values(LeftAloneCase{{"LedLightChanging"}, kit::notify::kValueChanging, u"led_light"},
                      LeftAloneCase{{"LedLightChanged"}, kit::notify::kValueChanged, u"led_light"},
                      LeftAloneCase{{"LedSpeedChanging"}, kit::notify::kValueChanging, u"led_Speed"},
                      LeftAloneCase{{"GunKeySwitchPro2"}, kit::notify::kSelectChanged, u"result_gun_key_switch_pro2"},
                      LeftAloneCase{{"MiddleKeySwitchPro1"}, kit::notify::kSelectChanged,
                                    u"result_middle_key_switch_pro1"}),
    testsupport::CaseName());

}  // namespace
}  // namespace pagetest
