// What only one of the two T2W pages does: the T2W page's LED panel and its
// following of the mouse's own changes; the driver variant's state bytes,
// its 40,960-byte image and its paired press-type switches.

#include <gmock/gmock.h>

#include <filesystem>
#include <string>
#include <vector>

#include "device/SettingsBuffers.h"
#include "input/AssignmentText.h"
#include "platform/Path.h"
#include "storage/MacroFiles.h"
#include "tests/support/NamedCases.h"
#include "tests/pages/FamilyPageSupport.h"

namespace pagetest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const base::CWideString kRefused(pages::kWriteRefusedText);

class T2WOnlyTest : public FamilyPageTest {
 protected:
  T2WOnlyTest() : FamilyPageTest(DeviceFamily::T2W, "t2w-images") {}
  int32_t MouseLedMode() {
    return ReadBack([](DLLFunctionManager& dll) {
      const auto shown = DeviceState_T2W;
      EXPECT_TRUE(dll.ReadLedState());
      return std::exchange(DeviceState_T2W, shown).mcuLedMode;
    });
  }
};

// The option losing the selection writes nothing: one LED mode change, one write.
TEST_F(T2WOnlyTest, OneLedOptionChangeMakesOneLedWrite) {
  OpenPage();
  ShowTab(u"led_Settings");
  ClearCalls();
  ASSERT_TRUE(driver_->Click(Name(u"result_LED_mode_random_sleep")));
  Settle();
  EXPECT_EQ(Calls(Entry("Device_Set_MCULED_Current_Mode")), 1);
  EXPECT_EQ(MouseLedMode(), 3);
}

// Every LED option group: the option gaining the selection writes the LED
// state once, the one losing it nothing.
struct LedGroupCase : testsupport::NamedCase {
  const char16_t* first;
  const char16_t* second;
};

class LedGroupTest : public T2WOnlyTest, public ::testing::WithParamInterface<LedGroupCase> {};

TEST_P(LedGroupTest, ChangingTheOptionWritesTheLedStateOnce) {
  OpenPage();
  ShowTab(u"led_Settings");
  const base::CWideString chosen = Name(driver_->Checked(Name(GetParam().first)) ? GetParam().second : GetParam().first);
  ClearCalls();
  ASSERT_TRUE(driver_->Click(chosen));
  Settle();
  EXPECT_TRUE(driver_->Checked(chosen));
  EXPECT_EQ(Calls(Entry("Device_Set_Led_On_Off")), 1);
  EXPECT_EQ(Calls(Entry("Device_Set_MCULED_Current_Mode")), 1);
}

INSTANTIATE_TEST_SUITE_P(Groups, LedGroupTest,
                         ::testing::Values(LedGroupCase{{"Mode"}, u"result_LED_mode_rainbow", u"result_LED_mode_off"},
                                           LedGroupCase{{"Light"}, u"result_LED_light_all", u"result_LED_light_half"},
                                           LedGroupCase{{"Status"}, u"result_LED_status_on", u"result_LED_status_off"}),
                         testsupport::CaseName());

// A refused LED switch: what the mouse holds is read back and on screen
// before the warning opens, and the page stays on its tab.
TEST_F(T2WOnlyTest, ARefusedLedSwitchShowsTheMousesStateBeforeItsWarning) {
  OpenPage();
  ShowTab(u"led_Settings");
  auto* tabs = driver_->Get<kit::CTabLayoutUI>(Name(u"Setting_switch"));
  const int tab = tabs->GetCurSel();
  const base::CWideString held = Name(driver_->Checked(Name(u"result_LED_status_on")) ? u"result_LED_status_on" : u"result_LED_status_off");
  const base::CWideString other = held == Name(u"result_LED_status_on") ? Name(u"result_LED_status_off") : Name(u"result_LED_status_on");
  bool heldShownAtWarning = false;
  frame_->recordWarning = [&](const base::CWideString& textId) {
    warnings_.push_back(textId);
    heldShownAtWarning = driver_->Checked(held);
  };
  Refuse("Device_Set_Led_On_Off");
  ASSERT_TRUE(driver_->Click(other));
  Settle();
  EXPECT_THAT(warnings_, ::testing::ElementsAre(base::CWideString(pages::kWriteRefusedText)));
  EXPECT_TRUE(heldShownAtWarning) << "the refused state never stands behind the warning";
  EXPECT_TRUE(driver_->Checked(held));
  EXPECT_EQ(tabs->GetCurSel(), tab);
}

// The switches and the LED on/off option: each click writes its group once,
// and a read of the mouse shows what the click set.
struct SwitchCase : testsupport::NamedCase {
  const char16_t* control;
  const char* entry;  // one entry point of the group's write
};

class SwitchTest : public T2WOnlyTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SwitchTest, AClickWritesItsGroupOnce) {
  OpenPage();
  const base::CWideString name = Name(GetParam().control);
  if (!driver_->Reachable(name)) ShowTab(u"led_Settings");
  const bool before = driver_->Checked(name);
  ClearCalls();
  ASSERT_TRUE(driver_->Click(name));
  Settle();
  EXPECT_NE(driver_->Checked(name), before);
  EXPECT_EQ(Calls(Entry(GetParam().entry)), 1);
  Send(pages::kReadDeviceOp);
  EXPECT_NE(driver_->Checked(name), before);
}

INSTANTIATE_TEST_SUITE_P(
    Switches, SwitchTest,
    ::testing::Values(SwitchCase{{"MiddleKey"}, u"result_middle_key_switch_pro", "Device_Set_MiddleKey_Press_Type"},
                      SwitchCase{{"CpiKey"}, u"result_cpi_key_switch_pro", "Device_Set_CPIKey_Press_Type"},
                      SwitchCase{{"B4Cpi"}, u"result_B4CPI_On_Off", "Device_Set_LedSpecialKeys"},
                      SwitchCase{{"SaveKey"}, u"result_SaveKey_On_Off", "Device_Set_LedSpecialKeys"},
                      // The factory mouse's LED is off.
                      SwitchCase{{"LedOn"}, u"result_LED_status_on", "Device_Set_Led_On_Off"}),
    testsupport::CaseName());

TEST_F(T2WOnlyTest, ARefusedLedWriteIsReadBackAndWarned) {
  OpenPage();
  const int32_t before = MouseLedMode();
  ASSERT_NE(before, 3);
  Refuse("Device_Set_MCULED_Current_Mode");
  ShowTab(u"led_Settings");
  ClearCalls();
  ASSERT_TRUE(driver_->Click(Name(u"result_LED_mode_random_sleep")));
  Settle();
  EXPECT_THAT(warnings_, ElementsAre(kRefused));
  EXPECT_EQ(Calls(Entry("ReadMCUDevice")), 1);
  EXPECT_EQ(DeviceState_T2W.mcuLedMode, before);
  EXPECT_FALSE(driver_->Checked(Name(u"result_LED_mode_random_sleep")));
}

// A report of what the page already shows changes nothing; a new profile
// from the mouse shows its table, and nothing is written back.
TEST_F(T2WOnlyTest, ThePageFollowsTheMousesOwnProfileAndAnEqualReportChangesNothing) {
  OpenPage();
  ASSERT_EQ(T2WBuffers().profile, 0);
  const base::CWideString caption = T2W().MouseControls()->KeyCaptionName(1);
  driver_->Get(caption)->SetText(u"untouched");
  T2W().DeviceChangedCallback(T2WBuffers().profile, *T2WBuffers().currentDpi);
  driver_->Pump();
  EXPECT_EQ(driver_->Text(caption), u"untouched");

  ClearCalls();
  EMU(F(), emu_device_change_profile)(1);
  ASSERT_TRUE(PumpUntil([this] { return T2WBuffers().profile == 1; }));
  Settle();
  const ButtonBinding& second = *T2WBuffers().buttonTables[1][0];
  EXPECT_EQ(driver_->Text(caption), AssignmentText(F(), second));
  EXPECT_TRUE(driver_->Checked(Name(u"option_profile2")) || !driver_->Visible(Name(u"option_profile2")));
  EXPECT_THAT(WriteCalls(), IsEmpty());
}

TEST_F(T2WOnlyTest, ThePageHoldsItsRapidFirePanel) {
  OpenPage();
  EXPECT_NE(T2W().Panel(pages::PanelKind::Fire), nullptr);
}

// --- The driver variant ---------------------------------------------------------------

class DriverPageTest : public FamilyPageTest {
 protected:
  DriverPageTest() : FamilyPageTest(DeviceFamily::T2W_Driver, "t2w-images") {}
  DriverTempData& State() { return DeviceState_T2W_Driver.tempData; }
  std::filesystem::path StateFile() {
    const auto path = UserFolderPath(u"", base::CWideString(kDriverTempDataFile));
    EXPECT_TRUE(path.has_value());
    return platform::NativePath(path ? path->Str() : std::u16string_view());
  }
};

TEST_F(DriverPageTest, ChoosingLevelThreeKeepsItAndItsValueInTheStateBytes) {
  OpenPage();
  ASSERT_TRUE(driver_->Select(Name(u"result_DPI_count_setting"), 5));
  Settle();
  ClearCalls();
  ASSERT_TRUE(driver_->Click(Name(u"result_DPI3_check")));
  Settle();
  EXPECT_EQ(State().activeDpiLevel, 2);
  EXPECT_EQ(State().ledByte3, driver_->Value(Name(u"result_DPI3_slider")));
  EXPECT_EQ(Calls(Entry("Device_Set_Current_CPI")), 1);
}

// Every open hands the mouse the state bytes: the read after a refused level
// opens it with the level and value it holds, so the refused level never
// reaches it.
TEST_F(DriverPageTest, ARefusedLevelReachesTheMouseThroughNoCall) {
  OpenPage();
  ASSERT_TRUE(driver_->Select(Name(u"result_DPI_count_setting"), 5));
  Settle();
  const uint8_t heldLevel = State().activeDpiLevel;
  const uint8_t heldValue = State().ledByte3;
  ASSERT_NE(heldLevel & 0x0F, 2);
  Refuse("Device_Set_Current_CPI");
  ClearCalls();
  ASSERT_TRUE(driver_->Click(Name(u"result_DPI3_check")));
  Settle();
  EXPECT_THAT(warnings_, ElementsAre(kRefused));
  EXPECT_EQ(Calls(Entry("ReadMCUDevice")), 1);
  EXPECT_EQ(State().activeDpiLevel, heldLevel);
  EXPECT_EQ(State().ledByte3, heldValue);
  // The open of the read handed the mouse the level it took last.
  const std::vector<uint8_t> image = DeviceImage();
  EXPECT_EQ(image.at(DriverTempData::kImageOffset), heldLevel);
  EXPECT_EQ(image.at(DriverTempData::kImageOffset + 3), heldValue);
  EXPECT_FALSE(driver_->Checked(Name(u"result_DPI3_check")));
}

TEST_F(DriverPageTest, ChoosingTheLevelCountKeepsTheHighBitsOfStateByteZero) {
  OpenPage();
  State().activeDpiLevel = 0xA0;
  // An item other than the one shown: choosing that one again is no choice.
  const int item = driver_->Selection(Name(u"result_DPI_count_setting")) == 2 ? 3 : 2;
  ASSERT_TRUE(driver_->Select(Name(u"result_DPI_count_setting"), item));
  Settle();
  EXPECT_EQ(State().activeDpiLevel, 0xA0 | (item + 1));
  EXPECT_EQ(T2WBuffers().dpiCount, item + 2);
  EXPECT_TRUE(driver_->Checked(Name(u"result_DPI%d_check", item + 2)));
}

// The LED options change only state byte 1 (bits 0 to 2 the mode, bit 3 set
// for LED off, bits 4 to 7 untouched) and write nothing until the commit.
struct DriverLedCase : testsupport::NamedCase {
  uint8_t before;  // state byte 1 as the page shows it
  const char16_t* option;
  uint8_t after;
};

class DriverLedTest : public DriverPageTest, public ::testing::WithParamInterface<DriverLedCase> {};

TEST_P(DriverLedTest, AnOptionSetsItsBitsOfTheStateByteAndWritesNothing) {
  OpenPage();
  State().ledModeBits = GetParam().before;
  T2W().RefreshPage();
  Settle();
  ASSERT_EQ(State().ledModeBits, GetParam().before);
  ShowTab(u"led_Settings");
  ClearCalls();
  ASSERT_TRUE(driver_->Click(Name(GetParam().option)));
  Settle();
  EXPECT_EQ(State().ledModeBits, GetParam().after);
  EXPECT_THAT(WriteCalls(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Options, DriverLedTest,
    ::testing::Values(DriverLedCase{{"ModeOff"}, 0x01, u"result_LED_mode_off", 0x07},
                      DriverLedCase{{"StatusOff"}, 0x07, u"result_LED_status_off", 0x0F},
                      // From random sport (mode 4) with the LED off: rainbow's mode, still off.
                      DriverLedCase{{"RainbowFromMode4WithTheLedOff"}, 0xAC, u"result_LED_mode_rainbow", 0xA9}),
    testsupport::CaseName());

TEST_F(DriverPageTest, TheCommitSendsTheStateBytesAndSavesThemUnconnectedItDoesNothing) {
  OpenPage();
  std::filesystem::remove(StateFile());
  State().ledByte2 = 0x5A;
  ClearCalls();
  Send(pages::T2WOp::Commit);
  EXPECT_EQ(Calls(Entry("Device_WriteLedCPIData")), 1);
  EXPECT_EQ(Calls(Entry("WriteMCUDevice")), 1);
  EXPECT_EQ(ReadFile(StateFile()), (std::vector<uint8_t>{State().activeDpiLevel, State().ledModeBits, 0x5A,
                                                          State().ledByte3}));

  std::filesystem::remove(StateFile());
  T2W().connected = 0;
  ClearCalls();
  Send(pages::T2WOp::Commit);
  EXPECT_THAT(WriteCalls(), IsEmpty());
  EXPECT_FALSE(std::filesystem::exists(StateFile()));
}

TEST_F(DriverPageTest, TheExportCarriesTheStateBytesAndAnImportAdoptsAndSavesThem) {
  OpenPage();
  State() = DriverTempData{2, 0x03, 0x44, 9};
  const std::filesystem::path file = folder_ / "driver.bin";
  Send(pages::T2WOp::Export, 0, base::CWideString::FromUtf8(file.string()));
  std::vector<uint8_t> image = ReadFile(file);
  ASSERT_EQ(image.size(), size_t{40960});
  EXPECT_THAT(std::vector<uint8_t>(image.begin() + 160, image.begin() + 164), ElementsAre(2, 0x03, 0x44, 9));

  image[160] = 1;
  image[161] = 0x0C;
  image[162] = 0x77;
  image[163] = 5;
  std::filesystem::remove(StateFile());
  Send(pages::T2WOp::Import, 0, WriteFile("changed.bin", image));
  EXPECT_EQ(State(), (DriverTempData{1, 0x0C, 0x77, 5}));
  EXPECT_EQ(ReadFile(StateFile()), (std::vector<uint8_t>{1, 0x0C, 0x77, 5}));
  EXPECT_TRUE(driver_->Checked(Name(u"result_LED_status_off")));
  EXPECT_TRUE(driver_->Checked(Name(u"result_LED_mode_random_sport")));
}

// A press type has a switch per profile: a click sets the partner too, and
// the type stays on the page (the library has no entry point for it).
TEST_F(DriverPageTest, APressTypeSwitchSetsItsPartnerAndStaysOnThePage) {
  OpenPage();
  ASSERT_EQ(T2WBuffers().middleKeyPressType, 0);
  ClearCalls();
  ASSERT_TRUE(driver_->Click(Name(u"result_middle_key_switch_pro1")));
  Settle();
  EXPECT_EQ(T2WBuffers().middleKeyPressType, 1);
  EXPECT_TRUE(driver_->Checked(Name(u"result_middle_key_switch_pro2")));
  ASSERT_TRUE(driver_->Click(Name(u"result_middle_key_switch_pro2")));
  Settle();
  EXPECT_EQ(T2WBuffers().middleKeyPressType, 0);
  EXPECT_FALSE(driver_->Checked(Name(u"result_middle_key_switch_pro1")));
  EXPECT_THAT(WriteCalls(), IsEmpty());

  Send(pages::kReadDeviceOp);
  EXPECT_FALSE(driver_->Checked(Name(u"result_middle_key_switch_pro")));
}

TEST_F(DriverPageTest, TheDriverPageHasNoRapidFirePanelAndDoesNotFollowTheMouse) {
  OpenPage();
  EXPECT_EQ(T2W().Panel(pages::PanelKind::Fire), nullptr);
  EMU(F(), emu_device_change_profile)(1);
  Settle();
  EXPECT_EQ(T2WBuffers().profile, 0);
}

}  // namespace
}  // namespace pagetest
