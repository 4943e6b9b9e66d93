// A macro on the mouse follows each change made on its family's list panel:
// one device job per change, the count typed into the loop field sent once
// when the field is left, a write the mouse refuses warned about and read
// back, and nothing sent while the mouse is away.

#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include "device/N8PxMacroSync.h"
#include "kit/Types.h"
#include "tests/macros/MacroDeviceSupport.h"

namespace macropaneltest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr int kDelay = 2;

class MacroPanelDevice : public MacroDeviceTest, public ::testing::WithParamInterface<ListPanelCase> {
 protected:
  MacroPanelDevice() : MacroDeviceTest(GetParam().family) {}
};

TEST_P(MacroPanelDevice, AnInsertedStepIsOneJobAndReachesTheMouse) {
  macros::MacroPanel& panel = Open({Macro(u"Keys", Steps())});
  PutOnMouse(0);
  ASSERT_TRUE(SelectMacro(0));
  kit::testing::NotificationRecorder recorder(*Manager());
  ModalAnswers answers;
  answers.Add(DialogClass(), Confirm(u"10"));
  Insert(kDelay);
  EXPECT_EQ(Jobs(recorder), 1u);
  EXPECT_THAT(pagetest::EmuCallNames(F()), ::testing::Not(IsEmpty()));
  EXPECT_EQ(DecodedOnMouse(MacroListOf(F()).at(0)).rows, panel.Editor().Rows());
  EXPECT_THAT(warnings_, IsEmpty());
  EXPECT_TRUE(driver_->Enabled(Name(u"macro_edit_container")));
  EXPECT_TRUE(driver_->Enabled(Name(u"Macro_Info_list")));
}

// The count's device step waits for the field to be left: "1", then "12",
// then the focus goes; the file was saved at each change.
TEST_P(MacroPanelDevice, ACountTypedDigitByDigitReachesTheMouseOnceOnLeavingTheField) {
  Open({Macro(u"Keys", Steps(5))});
  PutOnMouse(0);
  ASSERT_TRUE(SelectMacro(0));
  kit::testing::NotificationRecorder recorder(*Manager());
  ASSERT_TRUE(driver_->Replace(Name(u"circle_edit"), u"1", false));
  Settle();
  EXPECT_EQ(macros::DecodeMacroBytes(macros::TraitsOf(F()), StoredData(0)).count, 1);
  ASSERT_TRUE(driver_->Type(Name(u"circle_edit"), u"2", false));
  Settle();
  EXPECT_EQ(macros::DecodeMacroBytes(macros::TraitsOf(F()), StoredData(0)).count, 12);
  EXPECT_EQ(Jobs(recorder), 0u);
  EXPECT_THAT(pagetest::EmuCallNames(F()), IsEmpty());

  driver_->Blur();
  Settle();
  EXPECT_EQ(Jobs(recorder), 1u);
  EXPECT_EQ(DecodedOnMouse(MacroListOf(F()).at(0)).count, 12);
  EXPECT_THAT(warnings_, IsEmpty());
}

TEST_P(MacroPanelDevice, ACountTypedDigitByDigitReachesTheMouseOnceOnReturn) {
  Open({Macro(u"Keys", Steps(5))});
  PutOnMouse(0);
  ASSERT_TRUE(SelectMacro(0));
  kit::testing::NotificationRecorder recorder(*Manager());
  ASSERT_TRUE(driver_->Replace(Name(u"circle_edit"), u"1", false));
  ASSERT_TRUE(driver_->Type(Name(u"circle_edit"), u"2", false));
  Settle();
  EXPECT_EQ(Jobs(recorder), 0u);
  driver_->PressKey(kit::vk::kReturn);
  Settle();
  EXPECT_EQ(Jobs(recorder), 1u);
  EXPECT_EQ(DecodedOnMouse(MacroListOf(F()).at(0)).count, 12);
  recorder.Clear();
  driver_->Blur();
  Settle();
  EXPECT_EQ(Jobs(recorder), 0u) << "sent once";
}

// Choosing another macro sends the count typed for the one shown so far.
TEST_P(MacroPanelDevice, ACountTypedIsSentBeforeAnotherMacroIsShown) {
  Open({Macro(u"Keys", Steps(5)), Macro(u"More", Steps(2))});
  PutOnMouse(0);
  ASSERT_TRUE(SelectMacro(0));
  ASSERT_TRUE(driver_->Replace(Name(u"circle_edit"), u"7", false));
  Settle();
  const MacroEntryPtr keys = MacroListOf(F()).at(0);
  ASSERT_TRUE(SelectMacro(1));
  Settle();
  EXPECT_EQ(DecodedOnMouse(keys).count, 7);
}

TEST_P(MacroPanelDevice, ALoopOptionReachesTheMouseAtOnceAndItsSecondClickSendsNothing) {
  Open({Macro(u"Keys", Steps())});
  PutOnMouse(0);
  ASSERT_TRUE(SelectMacro(0));
  kit::testing::NotificationRecorder recorder(*Manager());
  const std::u16string_view other = macros::TraitsOf(F()).loopOptions[1].control;
  ASSERT_TRUE(ClickOption(other));
  Settle();
  EXPECT_EQ(Jobs(recorder), 1u);
  EXPECT_EQ(DecodedOnMouse(MacroListOf(F()).at(0)).loopMode, 1);
  recorder.Clear();
  const auto before = Snapshot();
  ASSERT_TRUE(ClickOption(other));
  Settle();
  EXPECT_EQ(Jobs(recorder), 0u);
  ExpectNothingDone(before);
}

TEST_P(MacroPanelDevice, ARenameToItsOwnNameOrACancelledDialogSendsNothing) {
  Open({Macro(u"Keys", Steps())});
  PutOnMouse(0);
  ASSERT_TRUE(SelectMacro(0));
  ASSERT_TRUE(SelectRow(0));
  kit::testing::NotificationRecorder recorder(*Manager());
  const auto before = Snapshot();
  ModalAnswers answers;
  answers.Add(DialogClass(), Confirm(u"Keys"));
  for (int i = 0; i < 4; ++i) answers.Add(DialogClass(), CancelDialog());
  PickMenu(u"Macro_Info_list", 0, u"menu_Name_ChangeName");
  PickMenu(u"Macro_Info_list", 0, u"menu_Name_ChangeName");
  Insert(kDelay);
  PickMenu(u"Macro_Content_list", 0, u"menu_Content_Edit");
  PickMenu(u"Macro_Info_list", 0, u"menu_Name_Delete");
  EXPECT_EQ(answers.Pending(), 0u);
  EXPECT_EQ(Jobs(recorder), 0u);
  ExpectNothingDone(before);
}

TEST_P(MacroPanelDevice, WithTheMouseAwayAnEditSavesItsFileAndSendsNothing) {
  Open({Macro(u"Keys", Steps())});
  PutOnMouse(0);
  ASSERT_TRUE(SelectMacro(0));
  // The page no longer takes its mouse to be there (an unplug also disables
  // the page's device panel around the macros tab; the panel asks all the same).
  Page(F())->connected = 0;
  kit::testing::NotificationRecorder recorder(*Manager());
  const auto before = Snapshot();
  ModalAnswers answers;
  answers.Add(DialogClass(), Confirm(u"10"));
  Insert(kDelay);
  EXPECT_THAT(Changed(before, UserFiles()), ::testing::SizeIs(1));
  EXPECT_EQ(Jobs(recorder), 0u);
  EXPECT_THAT(pagetest::EmuCallNames(F()), IsEmpty());
  EXPECT_THAT(warnings_, IsEmpty());
  Page(F())->connected = 1;
}

// From the job's queueing to its end the panel takes no other change, and
// starts no recording.
TEST_P(MacroPanelDevice, TheEditAreaTheListsAndTheRecordButtonWaitForTheJob) {
  macros::MacroPanel& panel = Open({Macro(u"Keys", Steps())});
  PutOnMouse(0);
  ASSERT_TRUE(SelectMacro(0));
  const std::string slowEntry = N8Px() ? "Device_Check_Change_Macro_Length_" : "Device_Set_Macro_Buffer_";
  const std::string entry = slowEntry + base::CWideString(Family(F()).code).ToUtf8();
  // The job waits in the library until the delay is cleared.
  EMU(F(), emu_set_call_delay_ms)(entry.c_str(), 60000);
  ModalAnswers answers;
  answers.Add(DialogClass(), Confirm(u"10"));
  ASSERT_TRUE(driver_->Select(Name(u"macro_insert_combo"), kDelay));
  driver_->Pump();
  EXPECT_EQ(answers.Pending(), 0u);
  for (std::u16string_view stem : {u"macro_edit_container", u"Macro_Info_list", u"Macro_Content_list",
                                   u"AddMacroButton", u"DeleteMacroButton"}) {
    EXPECT_FALSE(driver_->Reachable(Name(stem))) << CWideString(stem).ToUtf8();
  }
  // No recording starts under the job: the record button itself is off.
  EXPECT_FALSE(driver_->Enabled(Name(u"recordButton")));
  panel.StartRecording();
  EXPECT_FALSE(panel.Recording());
  EXPECT_EQ(frame_->MacroRecordings(), 0);
  EMU(F(), emu_set_call_delay_ms)(entry.c_str(), 0);
  Settle();
  for (std::u16string_view stem : {u"macro_edit_container", u"Macro_Info_list", u"Macro_Content_list",
                                   u"AddMacroButton", u"DeleteMacroButton"}) {
    EXPECT_TRUE(driver_->Reachable(Name(stem))) << CWideString(stem).ToUtf8();
  }
  EXPECT_TRUE(driver_->Enabled(Name(u"recordButton")));
}

INSTANTIATE_TEST_SUITE_P(ListPanels, MacroPanelDevice, ::testing::ValuesIn(kListPanelCases), testsupport::CaseName());

// --- Refusals -----------------------------------------------------------------------

enum class Operation { Edit, Delete, Rename };

struct RefusalCase : testsupport::NamedCase {
  DeviceFamily family;
  Operation operation;
  // The entry point refused (the family's code appended), and only for this argument (-1: any).
  std::string entry;
  bool onlyAppend;
  // Whether the macro stays in the list (a delete the mouse refused).
  bool kept;
  // An entry point of the page's read that follows (the family's code appended).
  std::string readBack;
};

class MacroPanelRefusal : public MacroDeviceTest, public ::testing::WithParamInterface<RefusalCase> {
 protected:
  MacroPanelRefusal() : MacroDeviceTest(GetParam().family) {}
};

TEST_P(MacroPanelRefusal, AWriteTheMouseRefusesWarnsOnceAndThePageReadsTheMouseAgain) {
  const RefusalCase& c = GetParam();
  Open({Macro(u"Keys", Steps())});
  PutOnMouse(0);
  ASSERT_TRUE(SelectMacro(0));
  const std::string entry = c.entry + base::CWideString(Family(F()).code).ToUtf8();
  const int32_t append = -1;
  EMU(F(), emu_fail_call_ex)(entry.c_str(), 1, 1, c.onlyAppend ? &append : nullptr);
  EMU(F(), emu_clear_call_log)();
  ModalAnswers answers;
  switch (c.operation) {
    case Operation::Edit:
      answers.Add(DialogClass(), Confirm(u"10"));
      Insert(kDelay);
      break;
    case Operation::Delete:
      answers.Add(DialogClass(), Confirm(u""));
      ClickButton(u"DeleteMacroButton");
      break;
    case Operation::Rename:
      answers.Add(DialogClass(), Confirm(u"Fire"));
      PickMenu(u"Macro_Info_list", 0, u"menu_Name_ChangeName");
      break;
  }
  Settle();
  EMU(F(), emu_fail_call_ex)(entry.c_str(), 0, 0, nullptr);
  EXPECT_EQ(answers.Pending(), 0u);
  EXPECT_THAT(warnings_, ElementsAre(CWideString(u"*216")));
  const std::vector<std::string> calls = pagetest::EmuCallNames(F());
  const auto refused = std::find(calls.begin(), calls.end(), entry);
  ASSERT_NE(refused, calls.end());
  const std::string read = c.readBack + base::CWideString(Family(F()).code).ToUtf8();
  EXPECT_TRUE(std::any_of(refused, calls.end(), [&](const std::string& call) { return call == read; }))
      << "the page reads the mouse's macros again";
  EXPECT_EQ(MacroListOf(F()).size(), c.kept || c.operation != Operation::Delete ? 1u : 0u);
  EXPECT_EQ(Names().size(), MacroListOf(F()).size());
}

INSTANTIATE_TEST_SUITE_P(
    Writes, MacroPanelRefusal,
    ::testing::Values(RefusalCase{{"N8PA_Append"}, DeviceFamily::N8PA, Operation::Edit, "Device_Set_Macro_Data_", true,
                                  false, "Device_Get_Macro_Data_"},
                      RefusalCase{{"N8PC_Delete"}, DeviceFamily::N8PC, Operation::Delete, "Device_Set_Macro_Data_",
                                  false, true, "Device_Get_Macro_Data_"},
                      RefusalCase{{"N8RB_Rename"}, DeviceFamily::N8RB, Operation::Rename, "Device_Set_Macro_Name_",
                                  false, false, "Device_Get_Macro_Data_"},
                      RefusalCase{{"T2W_SlotWrite"}, DeviceFamily::T2W, Operation::Edit, "Device_Set_Macro_Buffer_",
                                  false, false, "Device_Get_Pro_File_Data_"},
                      RefusalCase{{"T2W_Driver_Rename"}, DeviceFamily::T2W_Driver, Operation::Rename,
                                  "Device_Set_Macro_Buffer_", false, false, "Device_Get_Pro_File_Data_"}),
    testsupport::CaseName());

}  // namespace
}  // namespace macropaneltest
