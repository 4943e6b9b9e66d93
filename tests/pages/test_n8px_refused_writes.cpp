// Writes an N8Px mouse refuses, made by the page's image operations, its
// sub-panels and its assignment dialog: the page reads back what the write
// was to change, shows what the mouse holds and warns once. Files that are
// no image never reach the mouse.

#include <gmock/gmock.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/PanelRegistration.h"
#include "device/N8PxView.h"
#include "device/SettingsBuffers.h"
#include "editors/UartLedEdit_N8PA.h"
#include "editors/UartLedEntry.h"
#include "input/AssignmentText.h"
#include "kit/List.h"
#include "kit/PaintManager.h"
#include "kit/testing/UiDriver.h"
#include "pages/N8PxPage.h"
#include "platform/Hooks.h"
#include "tests/pages/FamilyPageSupport.h"
#include "tests/support/NamedCases.h"

namespace pagetest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const base::CWideString kRefused(pages::kWriteRefusedText);

struct FamilyCase : testsupport::NamedCase {
  DeviceFamily family;
};

// The N8Px families, whose pages read and write their mouse.
const auto kFamilies = ::testing::Values(FamilyCase{{"N8PA"}, DeviceFamily::N8PA}, FamilyCase{{"N8PC"}, DeviceFamily::N8PC},
                                         FamilyCase{{"N8RB"}, DeviceFamily::N8RB});

class N8PxRefusalTest : public FamilyPageTest {
 protected:
  explicit N8PxRefusalTest(DeviceFamily family) : FamilyPageTest(family, "n8px-images") {}
  base::CWideString Caption(int32_t n) { return driver_->Text(N8Px().MouseControls()->KeyCaptionName(n)); }
  base::CWideString TextOf(const ButtonBinding& b) const {
    return AssignmentText(F(), b);
  }
  ButtonBinding& Shown(size_t keyMode, size_t index) {
    return *device::N8PxViewOf(F()).buttonTables[keyMode][index];
  }
};

// --- Image writes ---------------------------------------------------------------------

class RefusedImageTest : public N8PxRefusalTest, public ::testing::WithParamInterface<FamilyCase> {
 protected:
  RefusedImageTest() : N8PxRefusalTest(GetParam().family) {}
};

// The import the mouse refuses: the whole mouse is read again (what the page
// held in memory only goes), and the user is warned.
TEST_P(RefusedImageTest, ARefusedImportRereadsTheMouseAndWarns) {
  OpenPage();
  const base::CWideString file = WriteFile("image.bin", DeviceImage());
  const ButtonBinding held = MouseBinding(0, 1);
  Shown(0, 1).type = static_cast<uint8_t>(held.type + 1);
  N8Px().ShowProfileKeys();
  ASSERT_NE(Caption(2), TextOf(held));
  Refuse("EEPROM_Write_Configuration");
  ClearCalls();

  Send(static_cast<int32_t>(pages::N8PxOp::Import), 0, file);

  EXPECT_EQ(Calls(Entry("EEPROM_Write_Configuration")), 1);
  EXPECT_EQ(Calls(Entry("ReadDeviceData")), 1);
  EXPECT_EQ(Bytes(Shown(0, 1)), Bytes(held));
  EXPECT_EQ(Caption(2), TextOf(held));
  EXPECT_THAT(warnings_, ElementsAre(kRefused));
  EXPECT_TRUE(Panel()->IsEnabled());
  EXPECT_FALSE(N8Px().AwaitsDevice());
}

TEST_P(RefusedImageTest, ARefusedPresetRereadsTheMouseAndWarns) {
  OpenPage();
  Refuse("EEPROM_Write_Configuration");
  ClearCalls();
  Send(static_cast<int32_t>(pages::N8PxTraitsOf(F()).presetOperations[0]));
  EXPECT_EQ(Calls(Entry("ReadDeviceData")), 1);
  EXPECT_THAT(warnings_, ElementsAre(kRefused));
  EXPECT_TRUE(Panel()->IsEnabled());
}

INSTANTIATE_TEST_SUITE_P(Families, RefusedImageTest, kFamilies, testsupport::CaseName());

// What an import makes of a file that cannot be the mouse's image.
struct ImportFileCase : testsupport::NamedCase {
  DeviceFamily family;
  // Makes the file in the folder given; its path (may be empty).
  std::string (*make)(const std::filesystem::path& folder);
  // The warning shown; none for a file that cannot be read at all.
  const char16_t* warning;
};

class ImportFileTest : public N8PxRefusalTest, public ::testing::WithParamInterface<ImportFileCase> {
 protected:
  ImportFileTest() : N8PxRefusalTest(GetParam().family) {}
};

TEST_P(ImportFileTest, TheMouseIsNeitherWrittenNorReadAgain) {
  OpenPage();
  const std::vector<uint8_t> before = DeviceImage();
  const std::string path = GetParam().make(folder_);
  ClearCalls();
  Send(static_cast<int32_t>(pages::N8PxOp::Import), 0, base::CWideString::FromUtf8(path));
  EXPECT_EQ(Calls(Entry("EEPROM_Write_Configuration")), 0);
  EXPECT_EQ(Calls(Entry("ReadDeviceData")), 0);
  EXPECT_EQ(DeviceImage(), before);
  if (GetParam().warning == nullptr) {
    EXPECT_THAT(warnings_, IsEmpty());
  } else {
    EXPECT_THAT(warnings_, ElementsAre(base::CWideString(GetParam().warning)));
  }
  EXPECT_TRUE(Panel()->IsEnabled());
  EXPECT_FALSE(N8Px().AwaitsDevice());
}

std::string MissingFile(const std::filesystem::path& folder) { return (folder / "missing.bin").string(); }
std::string AFolder(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder / "folder.bin");
  return (folder / "folder.bin").string();
}
std::string NoPath(const std::filesystem::path&) { return {}; }
// Past the largest file the program's storage reads whole; sparse, so it costs no disk.
std::string Oversized(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / "huge.bin";
  std::ofstream(path, std::ios::binary).put('\0');
  std::filesystem::resize_file(path, std::uintmax_t{65} * 1024 * 1024);
  return path.string();
}

INSTANTIATE_TEST_SUITE_P(
    Files, ImportFileTest,
    ::testing::Values(ImportFileCase{{"N8PA_MissingFile"}, DeviceFamily::N8PA, &MissingFile, nullptr},
                      ImportFileCase{{"N8PA_Folder"}, DeviceFamily::N8PA, &AFolder, nullptr},
                      ImportFileCase{{"N8PA_EmptyPath"}, DeviceFamily::N8PA, &NoPath, nullptr},
                      ImportFileCase{{"N8PA_LongerThanAnyImage"}, DeviceFamily::N8PA, &Oversized, u"*083"}),
    testsupport::CaseName());

// --- Sub-panels and the assignment dialog ------------------------------------------------

class RefusedPanelWriteTest : public N8PxRefusalTest, public ::testing::WithParamInterface<FamilyCase> {
 protected:
  RefusedPanelWriteTest() : N8PxRefusalTest(GetParam().family) {}
  void ShowTab(const base::CWideString& label) {
    ASSERT_TRUE(driver_->Click(label));
    driver_->Pump();
  }
};

// The LED-strip panel's entry write, refused: the entry as the mouse holds
// it, shown by the panel, with one warning.
TEST_P(RefusedPanelWriteTest, ARefusedLedStripEntryShowsTheMousesEntryAndWarns) {
  if (!pages::N8PxTraitsOf(F()).ledStrip) GTEST_SKIP() << "the family has no LED strip";
  EMU(F(), emu_set_n8pa_variant)(1);
  OpenPage();
  ShowTab(Name(u"led_Settings"));
  auto* strip = dynamic_cast<editors::UartLedEdit_N8PA*>(N8Px().Panel(pages::PanelKind::LedStrip));
  ASSERT_NE(strip, nullptr);
  // The active slot plays an effect that has a direction.
  constexpr int kEffectWithDirection = 14;
  const base::CWideString code(Family(F()).code);
  ASSERT_TRUE(driver_->Select(
      base::CWideString::Format(u"result_led_switch_%s_%d", code, DeviceState_N8PA.ledMode + 1),
      kEffectWithDirection));
  Settle();
  ASSERT_EQ(strip->currentEntry, kEffectWithDirection);
  const int held = editors::uartled::Direction(*UartLedTable_N8PA.at(kEffectWithDirection));
  static constexpr const char16_t* kDirections[] = {u"left2right", u"right2left", u"up2down", u"down2up",
                                                    u"loop", u"left_change_right", u"down_change_up"};
  const auto option = [this](int direction) {
    return Name(u"result_uart_LED_direction_%s", kDirections[direction]);
  };
  const int tried = held == 1 ? 0 : 1;
  Refuse("Devcie_Set_Uart_Led_Data");

  ASSERT_TRUE(driver_->Click(option(tried)));
  ASSERT_EQ(editors::uartled::Direction(*UartLedTable_N8PA.at(static_cast<size_t>(strip->currentEntry))), tried);
  Settle();

  EXPECT_EQ(editors::uartled::Direction(*UartLedTable_N8PA.at(static_cast<size_t>(strip->currentEntry))), held);
  EXPECT_TRUE(driver_->Checked(option(held)));
  EXPECT_FALSE(driver_->Checked(option(tried)));
  EXPECT_THAT(warnings_, ElementsAre(kRefused));
  EXPECT_TRUE(Panel()->IsEnabled());
}

// The strip's DPI-colour entries, which the panel writes when the active
// level's colour changes, refused: the entries as the mouse holds them.
TEST_P(RefusedPanelWriteTest, RefusedDpiColourEntriesAreReadBackAndWarned) {
  const pages::N8PxTraits& traits = pages::N8PxTraitsOf(F());
  if (traits.dpiColourNotice.empty()) GTEST_SKIP() << "the family has no LED strip";
  EMU(F(), emu_set_n8pa_variant)(1);
  OpenPage();
  constexpr size_t kRgbEntry = 21;
  const UartLedEntry held = *UartLedTable_N8PA.at(kRgbEntry);
  const int32_t level = DeviceState_N8PA.currentDpi;
  ASSERT_GE(level, 1);
  DpiLevel_N8Px& dpi = *DpiTable_N8PA.at(static_cast<size_t>(level - 1));
  dpi.red = held.data0 == 0x12 ? 0x34 : 0x12;
  dpi.green = 0x56;
  dpi.blue = 0x78;
  Refuse("Devcie_Set_Uart_Led_Data");

  N8Px().GetManager()->SendNotification(nullptr, base::CWideString(traits.dpiColourNotice), 0, 2, false);
  ASSERT_NE(std::tuple(UartLedTable_N8PA.at(kRgbEntry)->data0, UartLedTable_N8PA.at(kRgbEntry)->data1,
                       UartLedTable_N8PA.at(kRgbEntry)->data2),
            std::tuple(held.data0, held.data1, held.data2));
  Settle();

  const UartLedEntry& shown = *UartLedTable_N8PA.at(kRgbEntry);
  EXPECT_EQ(std::tuple(shown.data0, shown.data1, shown.data2), std::tuple(held.data0, held.data1, held.data2));
  EXPECT_THAT(warnings_, ElementsAre(kRefused));
}

// The rapid-fire panel's record write, refused: the record as the mouse
// holds it, shown in the slot's fields, with one warning.
TEST_P(RefusedPanelWriteTest, ARefusedFireRecordShowsTheMousesRecordAndWarns) {
  OpenPage();
  ShowTab(Name(u"fire_macro_Settings"));
  // The single-stage panel names its first stage's fields without a number.
  const base::CWideString edit =
      driver_->Find(Name(u"result_fire_X_Value1")) != nullptr ? Name(u"result_fire_X_Value1") : Name(u"result_fire_X_Value");
  const base::CWideString held = driver_->Text(edit);
  ASSERT_FALSE(held.IsEmpty());
  const std::vector<uint8_t> record = DeviceImage();
  const base::CWideString tried = held == u"3" ? u"4" : u"3";
  Refuse("Device_Set_Fire_Macro_Data");
  ClearCalls();

  ASSERT_TRUE(driver_->Replace(edit, tried.Str()));
  Settle();

  EXPECT_GE(Calls(Entry("Device_Set_Fire_Macro_Data")), 1);
  EXPECT_EQ(driver_->Text(edit), held);
  EXPECT_EQ(DeviceImage(), record);
  EXPECT_THAT(warnings_, ElementsAre(kRefused));
}

INSTANTIATE_TEST_SUITE_P(Families, RefusedPanelWriteTest, kFamilies, testsupport::CaseName());

// What the user chooses in the assignment dialog, and the call the mouse refuses.
struct DialogChoiceCase : testsupport::NamedCase {
  DeviceFamily family;
  const char* refusedStem;
  // Makes the choice in the open dialog of the fixture's family.
  void (*choose)(kit::testing::UiDriver& dialog, const base::CWideString& code);
};

class RefusedDialogWriteTest : public N8PxRefusalTest, public ::testing::WithParamInterface<DialogChoiceCase> {
 protected:
  RefusedDialogWriteTest() : N8PxRefusalTest(GetParam().family) {}
};

// The dialog edits a copy: whatever the mouse refused of the choice, the
// page's table and caption show the binding the mouse holds, with one warning.
TEST_P(RefusedDialogWriteTest, ThePageShowsTheMousesBindingAndWarns) {
  OpenPage();
  constexpr int32_t kButton = 4;
  const ButtonBinding held = MouseBinding(0, kButton - 1);
  // A macro of the list that the mouse does not hold yet.
  auto fresh = std::make_shared<MacroEntry>();
  fresh->name = u"fresh";
  fresh->data = {0x81, 0x04, 0x01, 0x04};
  fresh->deviceIndex = -1;
  device::N8PxViewOf(F()).macroList.push_back(fresh);
  const base::CWideString code(Family(F()).code);
  kit::testing::ModalAnswers answers;
  answers.Add(u"KeyEdit_" + code, [&code](kit::testing::UiDriver& d, kit::CWindowWnd&) {
    GetParam().choose(d, code);
    d.Click(u"btn_ok_" + code);
  });
  Refuse(GetParam().refusedStem);

  ASSERT_TRUE(driver_->Click(N8Px().MouseControls()->KeyCaptionName(kButton)));
  Settle();

  EXPECT_EQ(answers.Pending(), 0u);
  EXPECT_EQ(Bytes(Shown(0, kButton - 1)), Bytes(held));
  EXPECT_EQ(Bytes(MouseBinding(0, kButton - 1)), Bytes(held));
  EXPECT_EQ(Caption(kButton), TextOf(held));
  EXPECT_THAT(warnings_, ElementsAre(kRefused));
}

void ChooseKeyA(kit::testing::UiDriver& d, const base::CWideString& code) {
  d.Click(u"user_defined_setting_" + code);
  platform::DispatchKeyboardEvent(platform::WM_KEYDOWN, 'A');
}
void ChooseLastMacro(kit::testing::UiDriver& d, const base::CWideString& code) {
  d.Click(u"base_macro_setting_" + code);
  auto* list = d.Get<kit::CListUI>(u"result_macro_file_value_" + code);
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(d.SelectItem(u"result_macro_file_value_" + code, list->GetCount() - 1));
}

INSTANTIATE_TEST_SUITE_P(
    Choices, RefusedDialogWriteTest,
    ::testing::Values(DialogChoiceCase{{"N8PA_KeyBindingRefused"}, DeviceFamily::N8PA, "Devcie_Set_Macro_Key", &ChooseKeyA},
                      DialogChoiceCase{{"N8PA_FreshMacroRefused"}, DeviceFamily::N8PA, "Device_Set_Macro_Data",
                                       &ChooseLastMacro}),
    testsupport::CaseName());

}  // namespace
}  // namespace pagetest
