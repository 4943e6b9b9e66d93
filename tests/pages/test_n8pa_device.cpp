// The N8PA page's device side against the emulated N8PA mouse in the real
// main window: the read, the operation codes of its write request, the
// library's reset report, the presets, the export and import of the device
// image and the fire key write with the bindings that follow it.

#include <gmock/gmock.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/PanelRegistration.h"
#include "base/TextResources.h"
#include "device/DLLFunctionManager.h"
#include "device/DeviceCallbacks.h"
#include "editors/N8PxFirePanel.h"
#include "editors/UartLedEdit_N8PA.h"
#include "kit/Controls.h"
#include "kit/testing/UiDriver.h"
#include "pages/N8PxPage.h"
#include "platform/Path.h"
#include "tests/pages/FamilyPageSupport.h"
#include "vendor/EmuControl.h"

namespace pagetest {
namespace {

class N8PADeviceTest : public FamilyPageTest {
 protected:
  N8PADeviceTest() : FamilyPageTest(kN8PA, "n8px-images") {}
};

// --- Read -------------------------------------------------------------------

TEST_F(N8PADeviceTest, TheStartReadFillsTheBuffersAndEnablesThePanel) {
  EMU(kN8PA, emu_device_change_profile)(2);
  OpenPage();
  EXPECT_EQ(N8Px().connected, 1);
  EXPECT_TRUE(Panel()->IsEnabled());
  EXPECT_EQ(DeviceState_N8PA.profile, 2);
  EXPECT_EQ(DeviceState_N8PA.uartLedVariant, 0);
  // Three profiles and ten fire slots without the LED strip.
  EXPECT_EQ(ButtonTables_N8PA[2].size(), static_cast<size_t>(ButtonCount()));
  EXPECT_EQ(FireRecords_N8PA.size(), 10u);
}

TEST_F(N8PADeviceTest, TheLedStripVariantReadsTwoProfilesSevenFireSlotsAndTheStrip) {
  EMU(kN8PA, emu_set_n8pa_variant)(1);
  OpenPage();
  EXPECT_EQ(N8Px().connected, 1);
  EXPECT_NE(DeviceState_N8PA.uartLedVariant, 0);
  EXPECT_TRUE(ButtonTables_N8PA[2].empty());
  EXPECT_EQ(FireRecords_N8PA.size(), 7u);
  EXPECT_EQ(UartLedTable_N8PA.size(), 32u);
}

TEST_F(N8PADeviceTest, AMouseWithoutValidSettingsGetsPreset1AndThePageStaysAsItWas) {
  OpenPage();
  EMU(kN8PA, emu_set_reset_options)(EMU_RESET_NO_CALLBACK, 0);
  EMU(kN8PA, emu_set_invalid)(EMU_INVALID_UNTIL_WRITE);
  DeviceState_N8PA.profile = 1;  // what the page shows; the mouse holds 0
  ClearCalls();

  N8Px().ReadDeviceSettings();
  driver_->Pump();

  EXPECT_EQ(Calls("EEPROM_Write_Configuration_N8PA"), 1);
  EXPECT_EQ(Calls("Devcie_Get_Key_Mode_N8PA"), 0);
  EXPECT_EQ(DeviceState_N8PA.profile, 1);
  // Its values stay, but it counts as unconnected until a read succeeds.
  EXPECT_EQ(N8Px().connected, 0);
  std::vector<uint8_t> preset(2048);
  ASSERT_EQ(EMU(kN8PA, emu_preset_image)(0, preset.data(), 2048), 2048);
  EXPECT_EQ(DeviceImage(), preset);
}

// A mouse that keeps reporting no valid settings gets its preset once, not
// at every arrival that follows the preset's reset.
TEST_F(N8PADeviceTest, AMouseThatStaysInvalidGetsPreset1Once) {
  OpenPage();
  EMU(kN8PA, emu_set_reset_options)(EMU_RESET_NO_CALLBACK, 0);
  EMU(kN8PA, emu_set_invalid)(EMU_INVALID_STICKY);
  ClearCalls();
  N8Px().ReadDeviceSettings();
  N8Px().ReadDeviceSettings();
  driver_->Pump();
  EXPECT_EQ(Calls("EEPROM_Write_Configuration_N8PA"), 1);

  // Valid again and read: the next loss of its settings gets a preset again.
  EMU(kN8PA, emu_set_invalid)(0);
  N8Px().ReadDeviceSettings();
  EMU(kN8PA, emu_set_invalid)(EMU_INVALID_STICKY);
  N8Px().ReadDeviceSettings();
  driver_->Pump();
  EXPECT_EQ(Calls("EEPROM_Write_Configuration_N8PA"), 2);
}

struct DamagedPresetCase : testsupport::NamedCase {
  std::optional<size_t> size;  // none: the file is missing
};

class DamagedPresetTest : public N8PADeviceTest, public ::testing::WithParamInterface<DamagedPresetCase> {};

// A mouse without valid settings whose preset 1 file beside the program is
// not one image: the warning names the file, the mouse gets nothing, and the
// read ends while the warning is still up.
TEST_P(DamagedPresetTest, TheWarningNamesTheFileAndTheReadEndsWithoutWaitingForIt) {
  OpenPage(false);
  const base::CWideString programFolder = AppFolder;
  const std::filesystem::path presets = folder_ / "presets";
  std::filesystem::create_directories(presets);
  const std::filesystem::path preset1 = presets / PresetFileName(kN8PA, 1).ToUtf8();
  if (GetParam().size) {
    std::ofstream(preset1, std::ios::binary) << std::string(*GetParam().size, 'x');
  }
  AppFolder = base::CWideString::FromUtf8(presets.string() + "/");
  EMU(kN8PA, emu_set_invalid)(EMU_INVALID_STICKY);
  const std::vector<uint8_t> before = DeviceImage();
  ClearCalls();

  std::vector<base::CWideString> shown;
  bool readEndedWhileShown = false;
  kit::testing::ModalAnswers answers;
  answers.Add(u"MessageBox", [&](kit::testing::UiDriver& ui, kit::CWindowWnd&) {
    shown.push_back(ui.Text(u"label_display"));
    readEndedWhileShown = PumpUntil([&] { return frame_->DeviceWorkerIdle(); });
    ui.Click(u"btn_ok");
  });
  Send(pages::kReadDeviceOp);
  AppFolder = programFolder;

  EXPECT_TRUE(readEndedWhileShown);
  // The box opened while the read held the window disabled and closed after
  // it: the window takes input again.
  EXPECT_TRUE(PumpUntil([&] { return frame_->IsWindowEnabled(); }));
  base::CWideString expected = base::CTextResources::LookupText(base::CWideString(pages::kDamagedPresetText));
  EXPECT_EQ(expected.Replace(u"%s", base::CWideString::FromUtf8(preset1.string()).Str()), 1);
  EXPECT_THAT(shown, ::testing::ElementsAre(expected));
  EXPECT_EQ(Calls("EEPROM_Write_Configuration_N8PA"), 0);
  EXPECT_EQ(DeviceImage(), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedPresetTest,
                         ::testing::Values(DamagedPresetCase{{"Short"}, 100}, DamagedPresetCase{{"Long"}, 2049},
                                           DamagedPresetCase{{"Missing"}, std::nullopt}),
                         testsupport::CaseName());

// --- No mouse answering ------------------------------------------------------

struct NoAnswerCase : testsupport::NamedCase {
  std::function<void()> before;  // what the mouse is like when the program starts
};

class NoAnswerTest : public N8PADeviceTest, public ::testing::WithParamInterface<NoAnswerCase> {};

// A page whose mouse cannot be read does not look live: its controls are
// out of reach and one line says that no mouse of its kind answers.
TEST_P(NoAnswerTest, ThePageDisablesItsControlsAndShowsTheLine) {
  GetParam().before();
  OpenPage();
  EXPECT_EQ(N8Px().connected, 0);
  EXPECT_FALSE(Panel()->IsEnabled());
  EXPECT_FALSE(driver_->Reachable(u"profile1_N8PA"));
  ASSERT_NE(driver_->Find(u"no_device_N8PA"), nullptr);
  EXPECT_TRUE(driver_->Visible(u"no_device_N8PA"));
  EXPECT_EQ(driver_->Text(u"no_device_N8PA"), u"*215");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoAnswerTest,
    ::testing::Values(NoAnswerCase{{"Unplugged"}, [] { EMU(kN8PA, emu_unplug)(); }},
                      NoAnswerCase{{"NoValidSettings"},
                                   [] {
                                     EMU(kN8PA, emu_set_reset_options)(EMU_RESET_NO_CALLBACK, 0);
                                     EMU(kN8PA, emu_set_invalid)(EMU_INVALID_STICKY);
                                   }}),
    testsupport::CaseName());

TEST_F(N8PADeviceTest, ARemovedMouseDisablesThePageAndAPlugEnablesItAgain) {
  OpenPage();
  ASSERT_TRUE(Panel()->IsEnabled());
  ASSERT_NE(driver_->Find(u"no_device_N8PA"), nullptr);
  EXPECT_FALSE(driver_->Visible(u"no_device_N8PA"));

  EMU(kN8PA, emu_unplug)();
  ASSERT_TRUE(PumpUntil([this] { return N8Px().connected == 0 && frame_->DeviceWorkerIdle(); }));
  driver_->Pump();
  EXPECT_FALSE(Panel()->IsEnabled());
  EXPECT_TRUE(driver_->Visible(u"no_device_N8PA"));

  EMU(kN8PA, emu_plug)();
  ASSERT_TRUE(PumpUntil([this] { return N8Px().connected == 1 && frame_->DeviceWorkerIdle(); }));
  driver_->Pump();
  EXPECT_TRUE(Panel()->IsEnabled());
  EXPECT_TRUE(driver_->Reachable(u"profile1_N8PA"));
  EXPECT_FALSE(driver_->Visible(u"no_device_N8PA"));
}

TEST_F(N8PADeviceTest, AReadLetsTheFirePanelShowSlot0OfTheNewRecords) {
  OpenPage();
  editors::N8PxFirePanel* fire = nullptr;
  auto* tabs = driver_->Get<kit::CTabLayoutUI>(u"Setting_switch_N8PA");
  ASSERT_NE(tabs, nullptr);
  for (int i = 0; i < tabs->GetCount() && fire == nullptr; ++i) {
    fire = dynamic_cast<editors::N8PxFirePanel*>(tabs->GetItemAt(i));
  }
  ASSERT_NE(fire, nullptr);
  fire->EnsureSlotShown();
  ASSERT_EQ(fire->ShownSlot(), 0);
  N8Px().ReadDeviceSettings();
  EXPECT_EQ(fire->ShownSlot(), -1);
}

// --- Operations ---------------------------------------------------------------

TEST_F(N8PADeviceTest, AReportRateChangeKeepsThePanelDisabledUntilTheMouseIsBack) {
  OpenPage();
  EMU(kN8PA, emu_set_reset_options)(EMU_RESET_NO_CALLBACK, 0);
  DeviceState_N8PA.reportRate = 2;
  Send(7);
  EXPECT_FALSE(Panel()->IsEnabled());
  EXPECT_EQ(DeviceState_N8PA.resetting, 1);

  ReportReset(3);  // not back yet
  EXPECT_FALSE(Panel()->IsEnabled());
  EXPECT_EQ(DeviceState_N8PA.resetting, 1);

  ClearCalls();
  ReportReset(0);
  EXPECT_TRUE(Panel()->IsEnabled());
  EXPECT_EQ(DeviceState_N8PA.resetting, 0);
  EXPECT_EQ(DeviceState_N8PA.reportRate, 2);
  // Only the rate is read back.
  EXPECT_EQ(Calls("ReadDeviceData_N8PA"), 0);
}

// The application stops waiting for a reset report after ten seconds; the
// page then reads the mouse as after the report.
TEST_F(N8PADeviceTest, AResetNeverReportedIsReadAfterTheApplicationStopsWaiting) {
  OpenPage();
  kit::UiLoop::Instance().UseManualClock(true);
  EMU(kN8PA, emu_set_reset_options)(EMU_RESET_NO_CALLBACK, 0);
  Send(16);
  ASSERT_EQ(DeviceState_N8PA.resetting, 1);
  ASSERT_FALSE(Panel()->IsEnabled());
  ClearCalls();
  kit::UiLoop::Instance().AdvanceClock(app::kResetTimeoutMs);
  EXPECT_TRUE(PumpUntil([] { return DeviceState_N8PA.resetting == 0; }));
  driver_->Pump();
  ASSERT_TRUE(WaitForWorkers());
  driver_->Pump();
  EXPECT_EQ(Calls("ReadDeviceData_N8PA"), 1);
  EXPECT_TRUE(Panel()->IsEnabled());
}

struct FailedResetCase : testsupport::NamedCase {
  int32_t code;
  const char* refusedCall;  // null: the import file is missing
};

class FailedResetTest : public N8PADeviceTest, public ::testing::WithParamInterface<FailedResetCase> {};

// A resetting write that was refused (or never made) does not leave the page
// waiting for a reset that will not come.
TEST_P(FailedResetTest, ThePanelIsEnabledAtOnceAndNoResetIsAwaited) {
  OpenPage();
  base::CWideString path;
  if (GetParam().refusedCall != nullptr) {
    EMU(kN8PA, emu_fail_call)(GetParam().refusedCall, 1);
  } else {
    path = base::CWideString::FromUtf8((folder_ / "missing.bin").string());
  }
  Send(GetParam().code, 0, path);
  EXPECT_TRUE(Panel()->IsEnabled());
  EXPECT_EQ(DeviceState_N8PA.resetting, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, FailedResetTest,
                         ::testing::Values(FailedResetCase{{"RateRefused"}, 7, "Devcie_Set_Report_Rate_N8PA"},
                                           FailedResetCase{{"Preset1Refused"}, 9, "EEPROM_Write_Configuration_N8PA"},
                                           FailedResetCase{{"Preset3Refused"}, 16, "EEPROM_Write_Configuration_N8PA"},
                                           FailedResetCase{{"ImportOfMissingFile"}, 11, nullptr}),
                         testsupport::CaseName());

TEST_F(N8PADeviceTest, TheConnectErrorEndsAPendingReset) {
  OpenPage();
  EMU(kN8PA, emu_set_reset_options)(EMU_RESET_NO_CALLBACK, 0);
  Send(7);
  ASSERT_EQ(DeviceState_N8PA.resetting, 1);
  Page(kN8PA)->GetManager()->SendNotification(nullptr, u"N8PA_Connet_Error", 0, 0, false);
  driver_->Pump();
  EXPECT_EQ(DeviceState_N8PA.resetting, 0);
  EXPECT_EQ(N8Px().connected, 0);
  EXPECT_FALSE(Panel()->IsEnabled());
}

TEST_F(N8PADeviceTest, APresetIsReadBackWholeAfterTheMouseIsBack) {
  OpenPage();
  EMU(kN8PA, emu_set_reset_options)(EMU_RESET_NO_CALLBACK, 0);
  Send(15);
  EXPECT_FALSE(Panel()->IsEnabled());
  std::vector<uint8_t> preset(2048);
  ASSERT_EQ(EMU(kN8PA, emu_preset_image)(1, preset.data(), 2048), 2048);
  EXPECT_EQ(DeviceImage(), preset);
  ClearCalls();
  ReportReset(0);
  EXPECT_EQ(Calls("ReadDeviceData_N8PA"), 1);
  EXPECT_TRUE(Panel()->IsEnabled());
}

TEST_F(N8PADeviceTest, ABindingWrittenInProfile3ComesFromTheThirdTable) {
  OpenPage();
  ASSERT_GT(ButtonCount(), 2);
  DeviceState_N8PA.profile = 2;
  const ButtonBinding second = MouseBinding(1, 1);
  *ButtonTables_N8PA[2][1] = ButtonBinding{1, 0x05, 0x02, 0x00, 1};
  Send(3, pages::ButtonArg(2, 1));
  const ButtonBinding written = MouseBinding(2, 1);
  EXPECT_EQ(written.type, 1);
  EXPECT_EQ(written.b1, 0x05);
  EXPECT_EQ(written.b2, 0x02);
  const ButtonBinding untouched = MouseBinding(1, 1);
  EXPECT_EQ(untouched.type, second.type);
  EXPECT_EQ(untouched.b1, second.b1);
}

struct OperationCase : testsupport::NamedCase {
  int32_t code;
  const char* entryPoint;
};

class OperationTest : public N8PADeviceTest, public ::testing::WithParamInterface<OperationCase> {};

// Each code reaches its entry point; the panel is enabled again after it.
TEST_P(OperationTest, TheCodeReachesItsEntryPointAndThePanelComesBack) {
  EMU(kN8PA, emu_set_n8pa_variant)(1);
  OpenPage();
  ClearCalls();
  Send(GetParam().code);
  EXPECT_EQ(Calls(GetParam().entryPoint), 1);
  EXPECT_TRUE(Panel()->IsEnabled());
  EXPECT_EQ(DeviceState_N8PA.resetting, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OperationTest,
    ::testing::Values(OperationCase{{"KeyMode"}, 1, "Devcie_Set_Key_Mode_N8PA"},
                      OperationCase{{"DpiCountAndLevel"}, 2, "Device_Set_Current_CPI_Gear_N8PA"},
                      OperationCase{{"Binding"}, 3, "Devcie_Set_Macro_Key_N8PA"},
                      OperationCase{{"LedBreath"}, 8, "Device_Set_LED_Breath_Mode_N8PA"},
                      OperationCase{{"VoiceControl"}, 13, "Device_Set_Uart_Led_Voice_Control_N8PA"},
                      OperationCase{{"LedPower"}, 14, "Devcie_Set_LED_Power_N8PA"}),
    testsupport::CaseName());

class LedStripEntryTest : public N8PADeviceTest {
 protected:
  void SetUp() override {
    N8PADeviceTest::SetUp();
    EMU(kN8PA, emu_set_n8pa_variant)(1);
    OpenPage();
  }
};

// The panel sends the entry it showed when the user changed it.
TEST_F(LedStripEntryTest, Operation12WritesTheEntryOfItsRequest) {
  ASSERT_EQ(UartLedTable_N8PA.size(), 32u);
  *UartLedTable_N8PA[5] = UartLedEntry{1, 0x31, 0x28, 0x22};
  Send(12, 5);
  uint8_t d0 = 0, d1 = 0, d2 = 0;
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  ASSERT_TRUE(dll.OpenDevice(kN8PA));
  ASSERT_EQ(dll.Call_Devcie_Get_Uart_Led_Data_N8PA(5, &d0, &d1, &d2), 0);
  EXPECT_EQ((std::vector<int>{d0, d1, d2}), (std::vector<int>{0x31, 0x28, 0x22}));
  EXPECT_TRUE(Panel()->IsEnabled());
}

TEST_F(LedStripEntryTest, AnEntryOutsideTheTableWritesNothing) {
  ClearCalls();
  Send(12, 32);
  EXPECT_EQ(Calls("Devcie_Set_Uart_Led_Data_N8PA"), 0);
  EXPECT_TRUE(Panel()->IsEnabled());
}

struct LedPowerCase : testsupport::NamedCase {
  uint8_t ledPower;
  int32_t sent;
};

class LedPowerTest : public N8PADeviceTest, public ::testing::WithParamInterface<LedPowerCase> {};

// The mouse keeps the flag inverted: the write turns it round as the read does.
TEST_P(LedPowerTest, Operation14SendsTheInverseOfTheFlag) {
  EMU(kN8PA, emu_set_n8pa_variant)(1);
  OpenPage();
  DeviceState_N8PA.ledPower = GetParam().ledPower;
  Send(14);
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  ASSERT_TRUE(dll.OpenDevice(kN8PA));
  int32_t power = -1;
  ASSERT_EQ(dll.Call_Devcie_Get_LED_Power_N8PA(&power), 0);
  EXPECT_EQ(power, GetParam().sent);
  // Read back, the page holds what it wrote.
  ASSERT_TRUE(dll.ReadLedSettings());
  EXPECT_EQ(DeviceState_N8PA.ledPower, GetParam().ledPower);
}

INSTANTIATE_TEST_SUITE_P(Cases, LedPowerTest,
                         ::testing::Values(LedPowerCase{{"PowerSet"}, 1, 0}, LedPowerCase{{"PowerClear"}, 0, 1}),
                         testsupport::CaseName());

TEST_F(N8PADeviceTest, Operation0Or17OnlyDisablesAndEnablesThePanel) {
  OpenPage();
  for (int32_t code : {0, 17}) {
    ClearCalls();
    Send(code);
    EXPECT_TRUE(Panel()->IsEnabled()) << code;
    EXPECT_EQ(Calls("InitMCUDevice_N8PA"), 0) << code;
  }
}

// --- Export and import ------------------------------------------------------------

TEST_F(N8PADeviceTest, AnExportedImageImportsBackIntoTheMouse) {
  OpenPage();
  const std::vector<uint8_t> before = DeviceImage();
  const base::CWideString exportPath = base::CWideString::FromUtf8((folder_ / "export.bin").string());
  Send(10, 0, exportPath);
  std::ifstream in(folder_ / "export.bin", std::ios::binary);
  const std::vector<uint8_t> exported{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(exported, before);

  EMU(kN8PA, emu_set_reset_options)(EMU_RESET_NO_CALLBACK, 0);
  Send(15);  // preset 2 over it
  ReportReset(0);
  ASSERT_NE(DeviceImage(), before);
  Send(11, 0, exportPath);
  EXPECT_EQ(DeviceImage(), before);
  EXPECT_EQ(DeviceState_N8PA.resetting, 1);
}

struct ExportFailureCase : testsupport::NamedCase {
  const char* refusedCall;
};

class ExportFailureTest : public N8PADeviceTest, public ::testing::WithParamInterface<ExportFailureCase> {};

TEST_P(ExportFailureTest, NoFileIsWrittenAndThePanelComesBack) {
  OpenPage();
  const std::filesystem::path path = folder_ / "export-failed.bin";
  EMU(kN8PA, emu_fail_call)(GetParam().refusedCall, 1);
  Send(10, 0, base::CWideString::FromUtf8(path.string()));
  EMU(kN8PA, emu_fail_call)(GetParam().refusedCall, 0);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(Panel()->IsEnabled());
}

INSTANTIATE_TEST_SUITE_P(Cases, ExportFailureTest,
                         ::testing::Values(ExportFailureCase{{"SaveRefused"}, "EEPROM_Save_Configuration_N8PA"},
                                           ExportFailureCase{{"MouseDoesNotOpen"}, "InitMCUDevice_N8PA"}),
                         testsupport::CaseName());

// The program sets SIGXFSZ aside at start: an export past the file-size
// limit fails as a save, says so naming the file, and the old file stays.
TEST_F(N8PADeviceTest, AnExportPastTheFileSizeLimitWarnsAndKeepsTheOldFile) {
  OpenPage();
  const std::filesystem::path path = folder_ / "limited.bin";
  std::ofstream(path, std::ios::binary) << "old contents";
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit limited = before;
  limited.rlim_cur = 1024;  // half an image
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  Send(10, 0, base::CWideString::FromUtf8(path.string()));
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);

  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old contents");
  base::CWideString expected = base::CTextResources::LookupText(base::CWideString(pages::kFileNotSavedText));
  expected.Replace(u"%s", base::CWideString::FromUtf8(path.string()).Str());
  EXPECT_THAT(warnings_, ::testing::ElementsAre(expected));
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
  }
  EXPECT_TRUE(Panel()->IsEnabled());
}

struct ImageSizeCase : testsupport::NamedCase {
  size_t size;
};

class ImageSizeTest : public N8PADeviceTest, public ::testing::WithParamInterface<ImageSizeCase> {};

// A file that is not one device image is refused, not padded into the mouse.
TEST_P(ImageSizeTest, AFileOfAnotherSizeIsRefusedWithAWarning) {
  OpenPage();
  const std::vector<uint8_t> before = DeviceImage();
  const base::CWideString odd = WriteFile("odd.bin", std::vector<uint8_t>(GetParam().size, 0x5A));
  ClearCalls();
  Send(11, 0, odd);
  EXPECT_EQ(Calls("EEPROM_Write_Configuration_N8PA"), 0);
  EXPECT_EQ(DeviceImage(), before);
  EXPECT_TRUE(Panel()->IsEnabled());
  EXPECT_EQ(DeviceState_N8PA.resetting, 0);
  EXPECT_THAT(warnings_, ::testing::ElementsAre(base::CWideString(u"*083")));
}

INSTANTIATE_TEST_SUITE_P(Cases, ImageSizeTest,
                         ::testing::Values(ImageSizeCase{{"Empty"}, 0}, ImageSizeCase{{"Short100"}, 100},
                                           ImageSizeCase{{"OneByteShort"}, 2047}, ImageSizeCase{{"OneByteLong"}, 2049}),
                         testsupport::CaseName());

TEST_F(N8PADeviceTest, TheRefusalShowsInTheApplicationsWarningBox) {
  OpenPage(false);
  const base::CWideString shortFile = WriteFile("short.bin", std::vector<uint8_t>(100, 0x5A));
  std::vector<base::CWideString> shown;
  kit::testing::ModalAnswers answers;
  answers.Add(u"MessageBox", [&](kit::testing::UiDriver& ui, kit::CWindowWnd&) {
    shown.push_back(ui.Text(u"label_display"));
    ui.Click(u"btn_ok");
  });
  Send(11, 0, shortFile);
  EXPECT_THAT(shown, ::testing::ElementsAre(base::CWideString(u"Data transfer failed.")));
}

// --- Fire keys ------------------------------------------------------------------

class FireKeyTest : public N8PADeviceTest {
 protected:
  void SetFireEdits(int key, const char16_t* count, const char16_t* time, bool continuous) {
    driver_->Find(base::CWideString::Format(u"result_fire_count%d_N8PA", key))->SetText(count);
    driver_->Find(base::CWideString::Format(u"result_fire_time%d_N8PA", key))->SetText(time);
    driver_->Get<kit::CCheckBoxUI>(base::CWideString::Format(u"result_fire_continue%d_N8PA", key))
        ->SetChecked(continuous, false);
  }
  // Puts the binding into the page's table and into the mouse.
  void Bind(int32_t profile, size_t index, ButtonBinding binding) {
    binding.buttonIndex = static_cast<int32_t>(index);
    *ButtonTables_N8PA[static_cast<size_t>(profile)][index] = binding;
    DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
    ASSERT_TRUE(dll.OpenDevice(kN8PA));
    ASSERT_TRUE(dll.WriteButtonBinding(kN8PA, profile, static_cast<int32_t>(index)));
  }
  static std::vector<int> Bytes(const ButtonBinding& b) { return {b.type, b.b1, b.b2, b.b3}; }
  // The user leaves fire key `key`'s time edit: the page asks for the key's
  // write with what its edits hold, and the worker carries it out.
  void LeaveTimeEdit(int key) {
    kit::CControlUI* time = driver_->Find(base::CWideString::Format(u"result_fire_time%d_N8PA", key));
    time->GetManager()->SendNotification(time, kit::notify::kKillFocus);
    driver_->Pump();
    ASSERT_TRUE(WaitForWorkers());
    driver_->Pump();
  }
};

TEST_F(FireKeyTest, AFireKeyChangeRewritesOnlyTheMatchingFireBindings) {
  OpenPage();
  ASSERT_GE(ButtonCount(), 4);
  const int32_t old = DeviceState_N8PA.fireKeys[0].count;
  const auto oldB1 = static_cast<uint8_t>(old | 0x10);
  Bind(0, 0, {6, oldB1, 0x00, 0x20});                                 // follows key 1
  Bind(1, 1, {6, static_cast<uint8_t>(((old + 1) & 0x0F) | 0x10), 0x00, 0x20});  // another count
  Bind(2, 2, {6, oldB1, 0x00, 0x00});                                 // no time
  Bind(2, 3, {1, oldB1, 0x00, 0x20});                                 // not a fire binding
  Bind(2, 0, {6, oldB1, 0x01, 0x00});                                 // follows key 1
  SetFireEdits(1, u"5", u"300", true);

  LeaveTimeEdit(1);

  EXPECT_EQ(Bytes(MouseBinding(0, 0)), (std::vector<int>{6, 4 | 0x10 | 0x80, 1, 44}));
  EXPECT_EQ(Bytes(MouseBinding(2, 0)), (std::vector<int>{6, 4 | 0x10 | 0x80, 1, 44}));
  EXPECT_EQ(Bytes(MouseBinding(1, 1)), (std::vector<int>{6, ((old + 1) & 0x0F) | 0x10, 0, 0x20}));
  EXPECT_EQ(Bytes(MouseBinding(2, 2)), (std::vector<int>{6, oldB1, 0, 0}));
  EXPECT_EQ(Bytes(MouseBinding(2, 3)), (std::vector<int>{1, oldB1, 0, 0x20}));
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  int32_t count = -1, time = -1;
  ASSERT_EQ(dll.Call_Device_Get_Fire_Key_Data_N8PA(0, &count, &time), 0);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(time, 300);
  EXPECT_EQ(DeviceState_N8PA.fireKeys[0].count, 4);
}

TEST_F(FireKeyTest, OnTheLedStripVariantTheThirdTableIsNotTouched) {
  EMU(kN8PA, emu_set_n8pa_variant)(1);
  OpenPage();
  ASSERT_TRUE(ButtonTables_N8PA[2].empty());
  const int32_t old = DeviceState_N8PA.fireKeys[1].count;
  Bind(1, 0, {6, static_cast<uint8_t>(old | 0x10), 0x00, 0x20});
  SetFireEdits(2, u"3", u"16", false);
  LeaveTimeEdit(2);
  EXPECT_EQ(Bytes(MouseBinding(1, 0)), (std::vector<int>{6, 2 | 0x10, 0, 16}));
}

// A time of 0 would cut the key's bindings loose from it: leaving the edit
// shows 1, and 1 is what the key and the mouse get.
TEST_F(FireKeyTest, ATimeOfZeroIsStoredAndSentAsOne) {
  OpenPage();
  SetFireEdits(2, u"4", u"0", false);
  LeaveTimeEdit(2);
  EXPECT_EQ(driver_->Text(u"result_fire_time2_N8PA"), u"1");
  EXPECT_EQ(DeviceState_N8PA.fireKeys[1].time, 1);
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  int32_t count = -1, time = -1;
  ASSERT_TRUE(dll.OpenDevice(kN8PA));
  ASSERT_EQ(dll.Call_Device_Get_Fire_Key_Data_N8PA(1, &count, &time), 0);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(time, 1);
}

struct LowCountCase : testsupport::NamedCase {
  const char16_t* text;
};

class LowFireCountTest : public FireKeyTest, public ::testing::WithParamInterface<LowCountCase> {};

// A fire key shoots at least twice: a lower count never reaches the mouse
// (it would arrive as -1 and cut the bindings loose from their key).
TEST_P(LowFireCountTest, ACountBelow2IsNeitherStoredNorSent) {
  OpenPage();
  const FireKeySetting before = DeviceState_N8PA.fireKeys[2];
  SetFireEdits(3, GetParam().text, u"100", false);
  ClearCalls();
  LeaveTimeEdit(3);
  EXPECT_EQ(Calls("Device_Set_Fire_Key_Data_N8PA"), 0);
  EXPECT_EQ(Calls("Devcie_Set_Macro_Key_N8PA"), 0);
  EXPECT_EQ(DeviceState_N8PA.fireKeys[2].count, before.count);
  EXPECT_EQ(DeviceState_N8PA.fireKeys[2].time, before.time);
  EXPECT_TRUE(Panel()->IsEnabled());
}

INSTANTIATE_TEST_SUITE_P(Cases, LowFireCountTest,
                         ::testing::Values(LowCountCase{{"One"}, u"1"}, LowCountCase{{"Zero"}, u"0"},
                                           LowCountCase{{"Empty"}, u""}, LowCountCase{{"Negative"}, u"-3"}),
                         testsupport::CaseName());

}  // namespace
}  // namespace pagetest
