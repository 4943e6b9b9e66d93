// The macro list panels as the user meets them on the macros tab: the
// family's macros, the steps of the selected one, the loop options saved
// into the family's list file once per change, the clamps of the delay and
// count fields, every operation's control usable, and what another
// family's controls or a running recording leave alone.

#include <gmock/gmock.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/DebugOutput.h"
#include "tests/macros/MacroPanelSupport.h"

namespace macropaneltest {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

struct PanelCase : testsupport::NamedCase {
  DeviceFamily family;
  // The names of the family's sample macros beside the program, in order.
  std::vector<std::u16string> samples;
  // A loop option the samples do not carry, and the byte it puts where.
  std::u16string_view otherOption;
  size_t loopByteAt;
  uint8_t loopByte;
  // The debugger line of a click on that option; empty: the panel writes none.
  std::u16string_view trace;
  // The line a click on the record button adds after that one; empty: none.
  std::u16string_view recordTrace;
};

const std::vector<std::u16string> kLongSampleNames = {u"Copy", u"Paste", u"Double click"};
const std::vector<std::u16string> kShortSampleNames = {u"Copy", u"Paste", u"DblClick"};
constexpr int kDoubleClick = 2;

const auto kPanelCases = ::testing::Values(
    PanelCase{{"T2W"}, DeviceFamily::T2W, kLongSampleNames, u"circle_all", 3, 0xFF, u"", u""},
    PanelCase{{"T2W_Driver"}, DeviceFamily::T2W_Driver, kLongSampleNames, u"circle_all", 4, 0xFF,
              u"circle_all_T2W_Driver-click;\n", u""},
    PanelCase{{"N8PA"}, DeviceFamily::N8PA, kShortSampleNames, u"circle_all", 1, 0x00, u"", u""},
    PanelCase{{"N8PC"}, DeviceFamily::N8PC, kShortSampleNames, u"circle_all", 1, 0x00, u"circle_all_N8PC----click\n",
              u"recordButton_N8PC\n"},
    PanelCase{{"N8RB"}, DeviceFamily::N8RB, kShortSampleNames, u"circle_stop", 1, 0x80, u"", u""});

// "press A, wait 48 ms, release A", count 1, in the family's byte code.
Bytes PressA(DeviceFamily family) {
  switch (family) {
    case DeviceFamily::T2W: return {0x00, 0x0A, 0xFD, 0x00, 0x82, 0x04, 0xFE, 0x06, 0x02, 0x04, 0xFC, 0xCB};
    case DeviceFamily::T2W_Driver: return {0x00, 0x00, 0x0A, 0xFD, 0x00, 0x82, 0x04, 0xFE, 0x06, 0x02, 0x04, 0xFC, 0xCB};
    default: return {0xFD, 0x01, 0x82, 0x04, 0xFE, 0x00, 0x30, 0x02, 0x04, 0xFC, 0x00};
  }
}

class MacroPanelFamilies : public MacroPanelTest, public ::testing::WithParamInterface<PanelCase> {
 protected:
  MacroPanelFamilies() : MacroPanelTest(GetParam().family) {}
  const PanelCase& C() const { return GetParam(); }
  // Another mouse family's page, whose list panel sits in the same window.
  DeviceFamily Other() const { return F() == DeviceFamily::N8PA ? DeviceFamily::T2W : DeviceFamily::N8PA; }
};

TEST_P(MacroPanelFamilies, ANewUserSeesTheSampleMacrosBesideTheProgram) {
  Open();
  EXPECT_THAT(Names(), ElementsAreArray(std::vector<CWideString>(C().samples.begin(), C().samples.end())));
  EXPECT_THAT(ContentRows(), IsEmpty());
  // The insert combo shows its first step's text in the language, not the skin's text id.
  const CWideString keyPress = base::CTextResources::LookupText(u"*356");
  ASSERT_NE(keyPress, u"*356");
  EXPECT_EQ(driver_->Find(Name(u"macro_insert_combo"))->GetDisplayText(), keyPress);
}

TEST_P(MacroPanelFamilies, TheUsersListIsShownWithNamesAsTyped) {
  Open({Macro(u"{i x}", PressA(F())), Macro(u"<b>", PressA(F())), Macro(u"a{{b", PressA(F()))});
  EXPECT_THAT(Names(), ElementsAre(u"{i x}", u"<b>", u"a{{b"));
  for (int row = 0; row < 3; ++row) {
    for (const kit::MarkupRun& run : List(u"Macro_Info_list")->GetItemRuns(row)) {
      EXPECT_EQ(run.kind, kit::MarkupRun::Kind::Text) << "a name shows no picture and no space";
    }
  }
}

TEST_P(MacroPanelFamilies, SelectingAMacroShowsItsStepsAndLoopSettingsAndWritesNothing) {
  macros::MacroPanel& panel = Open();
  const auto before = UserFiles();
  EMU(F(), emu_clear_call_log)();
  ASSERT_TRUE(SelectMacro(kDoubleClick));
  const CWideString left = base::CTextResources::LookupText(u"*054");
  ASSERT_NE(left, u"*054");
  const std::vector<ShownRow> rows = ContentRows();
  ASSERT_EQ(rows.size(), 5u);
  const CWideString strip(macros::TraitsOf(F()).iconStrip);
  for (const ShownRow& row : rows) EXPECT_EQ(row.iconFile, strip);
  EXPECT_EQ(rows[0].icon, 2);
  EXPECT_EQ(rows[0].caption, left);
  EXPECT_EQ(rows[1].icon, 1);
  EXPECT_EQ(rows[1].caption, left);
  EXPECT_EQ(rows[2].icon, 0);
  EXPECT_EQ(rows[2].caption, u"48 ms");
  EXPECT_EQ(rows[3].icon, 2);
  EXPECT_EQ(rows[4].icon, 1);

  EXPECT_EQ(panel.LoopMode(), 0);
  EXPECT_TRUE(driver_->Checked(Name(u"circle_setting")));
  EXPECT_TRUE(driver_->Enabled(Name(u"circle_edit")));
  EXPECT_EQ(driver_->Text(Name(u"circle_edit")), u"1");
  EXPECT_THAT(Changed(before, UserFiles()), IsEmpty());
  EXPECT_THAT(pagetest::EmuCallNames(F()), IsEmpty());
}

TEST_P(MacroPanelFamilies, AnotherLoopOptionPatchesTheMacroAndRewritesOnlyTheFamilysListFile) {
  macros::MacroPanel& panel = Open();
  ASSERT_TRUE(SelectMacro(0));
  const Bytes sample = Stored(0).data;
  const auto before = UserFiles();
  EMU(F(), emu_clear_call_log)();
  platform::ClearDebugOutput();

  ASSERT_TRUE(ClickOption(C().otherOption));

  EXPECT_NE(panel.LoopMode(), 0);
  EXPECT_FALSE(driver_->Enabled(Name(u"circle_edit")));
  const Bytes& patched = Stored(0).data;
  ASSERT_EQ(patched.size(), sample.size()) << "the steps stay as stored";
  EXPECT_EQ(patched[C().loopByteAt], C().loopByte);
  for (size_t i = C().loopByteAt + 1; i + 1 < sample.size() && sample[i] != 0xFC; ++i) EXPECT_EQ(patched[i], sample[i]);

  const std::string listFile = fs::path(CWideString(Info().macroListFile).ToUtf8()).string();
  EXPECT_THAT(Changed(before, UserFiles()), ElementsAre(listFile)) << "the family's list file alone is written";
  const Bytes written = StoredData(0);
  ASSERT_GE(written.size(), patched.size());
  EXPECT_TRUE(std::equal(patched.begin(), patched.end(), written.begin()));
  EXPECT_THAT(pagetest::EmuCallNames(F()), IsEmpty()) << "the mouse is not called";
  EXPECT_THAT(warnings_, IsEmpty());

  const std::vector<CWideString> trace = platform::DebugOutputEntries();
  const bool traced = std::find(trace.begin(), trace.end(), CWideString(C().trace)) != trace.end();
  EXPECT_EQ(traced, !C().trace.empty());
}

// The record button's clicks, the start and the stop, each write the
// panel's line for the click and, where the family's panel has one, the
// record line right after it.
TEST_P(MacroPanelFamilies, EachRecordButtonClickWritesTheFamilysDebuggerLines) {
  Open();
  ASSERT_TRUE(SelectMacro(0));
  platform::ClearDebugOutput();
  ASSERT_TRUE(ClickOption(u"recordButton"));
  driver_->Leave(Name(u"recordButton"));
  ASSERT_TRUE(ClickOption(u"recordButton"));

  const std::vector<CWideString> lines = platform::DebugOutputEntries();
  const CWideString recordLine = Name(u"recordButton") + u"\n";
  std::vector<CWideString> recordLines;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != recordLine) continue;
    recordLines.push_back(lines[i]);
    ASSERT_GT(i, 0u);
    EXPECT_TRUE(lines[i - 1].StartsWith(Name(u"recordButton"))) << "follows the click's own line";
  }
  if (C().recordTrace.empty()) {
    EXPECT_THAT(recordLines, IsEmpty());
  } else {
    EXPECT_THAT(recordLines, ElementsAre(CWideString(C().recordTrace), CWideString(C().recordTrace)));
  }
}

// Every save attempt of a refused list shows a warning: the warnings count
// the writes the panel tries.
TEST_P(MacroPanelFamilies, OneWritePerChangeNoneForRepeatsEchoesEqualCountsOrLoading) {
  macros::MacroPanel& panel = Open();
  MarkListFileUnreadable(listFile_);
  EMU(F(), emu_clear_call_log)();
  ASSERT_TRUE(SelectMacro(0));
  ASSERT_TRUE(ClickOption(u"circle_setting"));
  ASSERT_TRUE(driver_->Replace(Name(u"circle_edit"), u"01"));
  driver_->Pump();
  ASSERT_TRUE(SelectMacro(1));
  ASSERT_TRUE(SelectMacro(0));
  EXPECT_THAT(warnings_, IsEmpty()) << "the option in force, an equal count and loading write nothing";

  ASSERT_TRUE(ClickOption(C().otherOption));
  ASSERT_TRUE(ClickOption(C().otherOption));
  EXPECT_EQ(warnings_.size(), 1u) << "a second click on the option in force writes nothing";

  ASSERT_TRUE(ClickOption(u"circle_setting"));
  EXPECT_EQ(warnings_.size(), 2u);
  const long max = macros::TraitsOf(F()).countEditMax;
  ASSERT_TRUE(driver_->Replace(Name(u"circle_edit"), u"300"));
  driver_->Pump();
  EXPECT_EQ(driver_->Text(Name(u"circle_edit")), CWideString::Format(u"%d", max));
  EXPECT_EQ(warnings_.size(), 3u) << "the clamp's echo writes nothing";
  EXPECT_EQ(panel.LoopMode(), 0);

  EXPECT_FALSE(fs::exists(ListFilePath()));
  EXPECT_THAT(pagetest::EmuCallNames(F()), IsEmpty());
}

TEST_P(MacroPanelFamilies, ARefusedSaveWarnsAndTheChangeStaysForTheNextSave) {
  Open();
  MarkListFileUnreadable(listFile_);
  ASSERT_TRUE(SelectMacro(0));
  ASSERT_TRUE(ClickOption(C().otherOption));
  EXPECT_THAT(warnings_, ElementsAre(CWideString(macros::kMacroListNotSavedText)));
  EXPECT_NE(base::CTextResources::LookupText(CWideString(macros::kMacroListNotSavedText)),
            CWideString(macros::kMacroListNotSavedText));
  EXPECT_EQ(Stored(0).data[C().loopByteAt], C().loopByte);
  EXPECT_FALSE(fs::exists(ListFilePath()));

  // Once the file can be written again, the next change saves both.
  MarkListFileReadable(listFile_);
  ASSERT_TRUE(SelectMacro(1));
  ASSERT_TRUE(ClickOption(C().otherOption));
  ASSERT_TRUE(fs::exists(ListFilePath()));
  EXPECT_EQ(StoredData(0).at(C().loopByteAt), C().loopByte);
  EXPECT_EQ(StoredData(1).at(C().loopByteAt), C().loopByte);
  EXPECT_EQ(warnings_.size(), 1u);
}

TEST_P(MacroPanelFamilies, TheDelayOptionsSetTheModeAndOnlyTheFixedDelayOpensItsField) {
  macros::MacroPanel& panel = Open();
  ASSERT_TRUE(SelectMacro(0));
  const auto before = UserFiles();
  EXPECT_FALSE(driver_->Enabled(Name(u"delay_edit")));
  const std::vector<std::pair<std::u16string_view, int>> options = {
      {u"delay_setting", 1}, {u"delay_no", 2}, {u"delay_setting", 1}, {u"delay_record", 0}};
  for (const auto& [option, mode] : options) {
    ASSERT_TRUE(ClickOption(option));
    EXPECT_EQ(panel.DelayMode(), mode) << CWideString(option).ToUtf8();
    EXPECT_EQ(driver_->Enabled(Name(u"delay_edit")), mode == 1) << CWideString(option).ToUtf8();
  }
  EXPECT_THAT(Changed(before, UserFiles()), IsEmpty()) << "the delay mode is the recorder's, not the macro's";
}

TEST_P(MacroPanelFamilies, EveryOperationsControlIsUsable) {
  Open();
  for (std::u16string_view stem : {u"recordButton", u"AddMacroButton", u"DeleteMacroButton", u"macro_insert_combo",
                                   u"Macro_Info_list", u"Macro_Content_list", u"delay_record", u"circle_setting"}) {
    EXPECT_TRUE(driver_->Reachable(Name(stem))) << CWideString(stem).ToUtf8();
  }
}

TEST_P(MacroPanelFamilies, AnotherFamilysControlsChangeNothingHere) {
  macros::MacroPanel& panel = Open();
  ASSERT_TRUE(SelectMacro(kDoubleClick));
  const std::vector<ShownRow> rows = ContentRows();
  const auto before = UserFiles();
  kit::CControlUI* otherCombo = driver_->Find(pages::FamilyControlName(Other(), u"macro_insert_combo"));
  kit::CControlUI* otherList = driver_->Find(pages::FamilyControlName(Other(), u"Macro_Info_list"));
  ASSERT_NE(otherCombo, nullptr);
  ASSERT_NE(otherList, nullptr);

  // What the other panel's controls send, heard here as a panel that hears
  // the whole window hears it.
  const auto send = [&panel](std::u16string_view type, kit::CControlUI* sender) {
    kit::TNotifyUI msg;
    msg.type = CWideString(type);
    msg.sender = sender;
    msg.mouse = {20, 20};
    panel.OnNotify(msg);
  };
  send(u"inset_content_data", otherCombo);
  send(kit::notify::kMenu, otherList);
  send(kit::notify::kItemSelect, otherList);
  driver_->Pump();

  EXPECT_EQ(OpenMenus(), 0);
  const std::vector<ShownRow> after = ContentRows();
  ASSERT_EQ(after.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(after[i].caption, rows[i].caption);
  EXPECT_THAT(Changed(before, UserFiles()), IsEmpty());
}

TEST_P(MacroPanelFamilies, NoMenuOpensWhileRecording) {
  macros::MacroPanel& panel = Open();
  ASSERT_TRUE(SelectMacro(0));
  ASSERT_TRUE(ClickOption(u"recordButton"));
  ASSERT_TRUE(panel.Recording());
  ASSERT_TRUE(driver_->RightClickItem(Name(u"Macro_Info_list"), 0));
  driver_->Pump();
  EXPECT_EQ(OpenMenus(), 0);

  ASSERT_TRUE(ClickOption(u"recordButton"));
  ASSERT_FALSE(panel.Recording());
  ASSERT_TRUE(driver_->RightClickItem(Name(u"Macro_Info_list"), 0));
  driver_->Pump();
  ASSERT_EQ(OpenMenus(), 1) << "once the recording stopped the menu opens";
  // Every entry works but the new folder file, which a list has none of.
  macros::CMenuWndEx* menu = OpenMenu();
  ASSERT_NE(menu, nullptr);
  int entries = 0;
  for (std::u16string_view item : macros::kMacroMenuItems) {
    if (kit::CControlUI* entry = menu->GetPaintManager().FindControlByName(CWideString(item))) {
      ++entries;
      EXPECT_EQ(entry->IsEnabled(), item != u"menu_Name_New_File") << CWideString(item).ToUtf8();
    }
  }
  EXPECT_GT(entries, 0);
}

// A macro of the family's folder, named by its file and its place there, as
// the folder panels name theirs: loading and the loop change work on that
// file's macro and rewrite that file alone.
TEST_P(MacroPanelFamilies, AFolderMacroIsLoadedAndItsFileAloneRewritten) {
  macros::MacroPanel& panel = Open();
  const CWideString key = u"Paste.hex";
  const MacroFolderMap* map = MacroFolderMapOf(F());
  ASSERT_TRUE(map != nullptr && map->contains(key));
  const macros::MacroLocator paste{.file = key, .index = 0};
  panel.LoadMacroRows(paste);
  EXPECT_EQ(ContentRows().size(), 6u);
  EXPECT_EQ(ContentRows()[2].caption, u"V");

  const auto before = UserFiles();
  ASSERT_TRUE(ClickOption(C().otherOption));
  EXPECT_THAT(Changed(before, UserFiles()), IsEmpty()) << "no macro selected in the list: nothing to change there";
  panel.OnLoopChanged(paste);
  EXPECT_EQ(map->at(key).at(0)->data.at(C().loopByteAt), C().loopByte);
  const auto after = UserFiles();
  const std::string file = (fs::path(CWideString(Info().macroFolder).ToUtf8()) / "Paste.hex").string();
  ASSERT_THAT(Changed(before, after), ElementsAre(file)) << "that file alone is written";
  const MacroFileRecord record = MacroFileRecord::Of(F());
  EXPECT_EQ(after.at(file).at(record.nameSize + C().loopByteAt), C().loopByte);
  panel.OnLoopChanged(macros::MacroLocator{.file = u"None.hex", .index = 0});
  EXPECT_FALSE(map->contains(u"None.hex")) << "a file that is not there is not made";
  EXPECT_THAT(Changed(after, UserFiles()), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Panels, MacroPanelFamilies, kPanelCases, testsupport::CaseName());

// --- The N8Px pointer move and loop header --------------------------------------

class MacroPanelN8PxMove : public MacroPanelFamilies {};

TEST_P(MacroPanelN8PxMove, AMoveShowsBothStepsSigned) {
  Open({Macro(u"Move", {0xFD, 0x01, 0x04, 0xFF, 0x02, 0xFC, 0x00})});
  ASSERT_TRUE(SelectMacro(0));
  const std::vector<ShownRow> rows = ContentRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].icon, 3);
  EXPECT_EQ(rows[0].caption, u"X: -1  Y: 2");
}

// A loop option on bytes without their one loop header: patched, the first
// step would become the header (82 04 02 04 as FD 01 02 04), or a second
// header would still say the old setting. Such a macro is left as it is.
TEST_P(MacroPanelN8PxMove, ALoopOptionLeavesAMacroWithoutItsOneHeaderAlone) {
  const Bytes headerless = {0x82, 0x04, 0x02, 0x04, 0xFC, 0x00};
  const Bytes doubled = {0xFD, 0x01, 0xFD, 0x05, 0x82, 0x04, 0x02, 0x04, 0xFC, 0x00};
  Open({Macro(u"Bare", headerless), Macro(u"Twice", doubled)});
  const auto before = UserFiles();
  EMU(F(), emu_clear_call_log)();
  for (int macro : {0, 1}) {
    ASSERT_TRUE(SelectMacro(macro));
    ASSERT_TRUE(ClickOption(u"circle_setting"));
    ASSERT_TRUE(ClickOption(C().otherOption));
    ASSERT_TRUE(ClickOption(u"circle_setting"));
  }
  EXPECT_EQ(Stored(0).data, headerless);
  EXPECT_EQ(Stored(1).data, doubled);
  EXPECT_THAT(Changed(before, UserFiles()), IsEmpty());
  EXPECT_THAT(pagetest::EmuCallNames(F()), IsEmpty());
  EXPECT_THAT(warnings_, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Panels, MacroPanelN8PxMove,
    ::testing::Values(PanelCase{{"N8PA"}, DeviceFamily::N8PA, kShortSampleNames, u"circle_all", 1, 0x00, u"", u""},
                      PanelCase{{"N8PC"}, DeviceFamily::N8PC, kShortSampleNames, u"circle_all", 1, 0x00, u"", u""},
                      PanelCase{{"N8RB"}, DeviceFamily::N8RB, kShortSampleNames, u"circle_stop", 1, 0x80, u"", u""}),
    testsupport::CaseName());

// --- Clamps of the delay and count fields ---------------------------------------

struct ClampCase : testsupport::NamedCase {
  DeviceFamily family;
  std::u16string_view edit;
  // The option that makes the edit usable.
  std::u16string_view option;
  std::u16string_view typed;
  std::u16string_view shown;
  // Whether the selected macro takes the shown count and is saved (a count
  // equal to the stored one is not).
  bool saved;
};

class MacroPanelClamps : public MacroPanelTest, public ::testing::WithParamInterface<ClampCase> {
 protected:
  MacroPanelClamps() : MacroPanelTest(GetParam().family) {}
};

TEST_P(MacroPanelClamps, TypedNumbersAreKeptWithinTheFieldsBounds) {
  const ClampCase& c = GetParam();
  Open();
  ASSERT_TRUE(SelectMacro(0));
  const Bytes sample = Stored(0).data;
  ASSERT_TRUE(ClickOption(c.option));
  ASSERT_TRUE(driver_->Replace(Name(c.edit), CWideString(c.typed)));
  driver_->Pump();
  EXPECT_EQ(driver_->Text(Name(c.edit)), CWideString(c.shown));
  EXPECT_THAT(warnings_, IsEmpty());
  if (c.saved) {
    ASSERT_TRUE(fs::exists(ListFilePath()));
    EXPECT_EQ(Stored(0).data.at(1), CWideString(c.shown).ToLong());
    EXPECT_EQ(StoredData(0).at(1), CWideString(c.shown).ToLong());
  } else {
    EXPECT_EQ(Stored(0).data, sample);
    EXPECT_FALSE(fs::exists(ListFilePath()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fields, MacroPanelClamps,
    ::testing::Values(
        ClampCase{{"T2WDelayAbove255"}, DeviceFamily::T2W, u"delay_edit", u"delay_setting", u"300", u"255", false},
        ClampCase{{"T2WDelayZero"}, DeviceFamily::T2W, u"delay_edit", u"delay_setting", u"0", u"1", false},
        ClampCase{{"N8PADelayAbove65534"}, DeviceFamily::N8PA, u"delay_edit", u"delay_setting", u"70000", u"65534",
                  false},
        ClampCase{{"N8PADelayZero"}, DeviceFamily::N8PA, u"delay_edit", u"delay_setting", u"0", u"0", false},
        ClampCase{{"N8RBCountAbove126"}, DeviceFamily::N8RB, u"circle_edit", u"circle_setting", u"200", u"126", true},
        ClampCase{{"N8PACountZero"}, DeviceFamily::N8PA, u"circle_edit", u"circle_setting", u"0", u"1", false}),
    testsupport::CaseName());

}  // namespace
}  // namespace macropaneltest
