// The macro list as a whole on each mouse page's list panel: new, rename
// and delete from the name menu and the buttons, the list and single
// macros exported and imported through the program's file dialogs, each
// change saved at once; refused names and unusable files change nothing.

#include <gmock/gmock.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/macros/MacroOperationsSupport.h"

namespace macropaneltest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Drives a mouse page's list panel through its buttons, menus and scripted dialogs, then checks
// that the places holding the list agree: the names shown, the family's list in memory, the
// records in the list file. Answers are queued before the click that opens their dialog and are
// taken in order, so a test that needs a dialog also checks that none is left pending. For a
// refusal or a cancel, a snapshot is taken first and compared afterwards. Successful changes are
// measured by names, record counts and stored entries, and the macros here stay off the mouse, so
// no device call is expected.
class MacroPanelLists : public MacroOperationsTest,
                        public ExportsFolder,
                        public ::testing::WithParamInterface<ListPanelCase> {
 protected:
  MacroPanelLists() : MacroOperationsTest(GetParam().family) {}

  size_t RecordSize() const { return MacroFileRecord::Of(F()).RecordSize(); }
  // Integer division counts whole records only: a file of two records and a few stray bytes would
  // still give 2.
  size_t ListFileRecords() const { return fs::file_size(ListFilePath()) / RecordSize(); }
  // Names as the family's list holds them.
  std::vector<CWideString> Listed() const {
    std::vector<CWideString> names;
    for (const MacroEntryPtr& entry : MacroListOf(F())) names.push_back(entry->name);
    return names;
  }
};

// Runs the same refusals through both ways in: the button is answered with the taken name, the
// menu with the blank one. Both dialogs must have opened for the pending count to reach 0, so the
// test cannot pass by never asking.
TEST_P(MacroPanelLists, ANewMacroNeedsAFreeNameCaseCountingAndNoBlankOne) {
  Open({Macro(u"Fire", Steps(F()))});
  const auto before = Snapshot();
  ModalAnswers answers;
  answers.Add(DialogClass(), Confirm(u"Fire"));
  answers.Add(DialogClass(), Confirm(u"   "));
  ClickButton(u"AddMacroButton");
  PickMenu(u"Macro_Info_list", 0, u"menu_Name_New");
  EXPECT_EQ(answers.Pending(), 0u);
  EXPECT_THAT(Names(), ElementsAre(u"Fire"));
  ExpectNothingDone(before);

  // Differs from the existing name in case alone, so it counts as free and the macro goes in
  // behind the first.
  answers.Add(DialogClass(), Confirm(u"fire"));
  ClickButton(u"AddMacroButton");
  EXPECT_THAT(Names(), ElementsAre(u"Fire", u"fire"));
  EXPECT_THAT(Listed(), ElementsAre(u"Fire", u"fire"));
  EXPECT_EQ(ListFileRecords(), 2u);
  // No steps: the data field is zeros (an N8Px macro's closing 00 among them).
  for (uint8_t byte : StoredData(1)) ASSERT_EQ(byte, 0);
  // A new macro is on no device yet, which is why adding it makes no device call.
  EXPECT_EQ(Stored(1).deviceIndex, -1);
  EXPECT_THAT(pagetest::EmuCallNames(F()), IsEmpty());
  EXPECT_THAT(warnings_, IsEmpty());
}

// A refused name writes nothing, not even the unchanged list.
TEST_P(MacroPanelLists, ARenameToItsOwnATakenOrABlankNameChangesNothing) {
  Open({Macro(u"Fire", Steps(F())), Macro(u"Ice", Steps(F()))});
  ASSERT_TRUE(SelectMacro(0));
  const auto before = Snapshot();
  ModalAnswers answers;
  answers.Add(DialogClass(), Confirm(u"Fire"));
  answers.Add(DialogClass(), Confirm(u"Ice"));
  answers.Add(DialogClass(), Confirm(u" "));
  answers.Add(DialogClass(), CancelDialog());
  // Each pick takes the next queued answer: own name, taken name, blank name, cancel. Were one
  // dialog not to open, an answer would stay pending.
  for (int i = 0; i < 4; ++i) PickMenu(u"Macro_Info_list", 0, u"menu_Name_ChangeName");
  EXPECT_EQ(answers.Pending(), 0u);
  EXPECT_THAT(Names(), ElementsAre(u"Fire", u"Ice"));
  ExpectNothingDone(before);

  answers.Add(DialogClass(), Confirm(u"Blaze"));
  PickMenu(u"Macro_Info_list", 0, u"menu_Name_ChangeName");
  EXPECT_THAT(Names(), ElementsAre(u"Blaze", u"Ice"));
  EXPECT_THAT(Listed(), ElementsAre(u"Blaze", u"Ice"));
  // The renamed macro must stay selected, so a rename followed by another action still acts on the
  // same row.
  EXPECT_EQ(driver_->Selection(Name(u"Macro_Info_list")), 0);
  // Just one file may differ from the snapshot taken before the refusals.
  ASSERT_THAT(Changed(before, UserFiles()), ::testing::SizeIs(1));
  EXPECT_THAT(pagetest::EmuCallNames(F()), IsEmpty());
}

TEST_P(MacroPanelLists, DeletingTakesTheSelectedMacroAndItsStepsAway) {
  Open({Macro(u"One", Steps(F())), Macro(u"Two", Steps(F())), Macro(u"Three", Steps(F()))});
  ASSERT_TRUE(SelectMacro(1));
  // Makes sure there are steps on show first; otherwise the empty content list expected after the
  // deletion would prove nothing.
  ASSERT_FALSE(ContentRows().empty());
  const auto before = Snapshot();
  ModalAnswers answers;
  answers.Add(DialogClass(), CancelDialog());
  PickMenu(u"Macro_Info_list", 1, u"menu_Name_Delete");
  EXPECT_THAT(Names(), ElementsAre(u"One", u"Two", u"Three"));
  ExpectNothingDone(before);

  answers.Add(DialogClass(), Confirm(u""));
  ClickButton(u"DeleteMacroButton");
  EXPECT_EQ(answers.Pending(), 0u);
  EXPECT_THAT(Names(), ElementsAre(u"One", u"Three"));
  EXPECT_THAT(Listed(), ElementsAre(u"One", u"Three"));
  // The macro that moves up into row 1 is not shown in place of the deleted one: the content list
  // stays empty until another choice.
  EXPECT_THAT(ContentRows(), IsEmpty());
  EXPECT_EQ(ListFileRecords(), 2u);
  EXPECT_THAT(warnings_, IsEmpty());
}

TEST_P(MacroPanelLists, AnExportedListComesBackWholeAndAShortFileChangesNothing) {
  Open({Macro(u"One", Steps(F())), Macro(u"Two", Steps(F()))});
  // Read before the export, so the exported file can be compared with it byte for byte.
  const Bytes listFile = [this] {
    std::ifstream in(ListFilePath(), std::ios::binary);
    return Bytes{std::istreambuf_iterator<char>(in), {}};
  }();
  platform::ScriptedFileDialogs dialogs;
  // Given without an extension on purpose: the file is looked for as All.hex below.
  dialogs.Answer(ExportPath("All"));
  PickMenu(u"Macro_Info_list", 0, u"menu_Name_Export");
  ASSERT_EQ(dialogs.Requests().size(), 1u);
  const platform::FileDialogRequest& request = dialogs.Requests()[0];
  EXPECT_TRUE(request.save);
  ASSERT_EQ(request.filters.size(), 1u);
  EXPECT_EQ(request.filters[0].pattern, CWideString(u"*.hex"));
  EXPECT_EQ(request.defaultExtension, CWideString(u"hex"));
  const fs::path exported = exports_ / "All.hex";
  ASSERT_TRUE(fs::exists(exported)) << "the default extension is added";
  {
    std::ifstream in(exported, std::ios::binary);
    EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), {}), listFile);
  }

  // A file shorter than one record, and one of a foreign size, leave the list.
  WriteBytes(exports_ / "Short.hex", Bytes(RecordSize() - 1, 0x41));
  // Holds one whole record and 7 bytes more. It must be refused as a whole, not cut down to the
  // record that would fit.
  WriteBytes(exports_ / "Odd.hex", Bytes(RecordSize() + 7, 0x41));
  const auto before = Snapshot();
  dialogs.Answer(ExportPath("Short.hex"));
  dialogs.Answer(ExportPath("Odd.hex"));
  PickMenu(u"Macro_Info_list", 0, u"menu_Name_Import");
  PickMenu(u"Macro_Info_list", 0, u"menu_Name_Import");
  // Request 0 was the export, so 1 is the first import; it must ask for a file to open, not to
  // save.
  EXPECT_FALSE(dialogs.Requests()[1].save);
  EXPECT_EQ(dialogs.Requests()[1].filters[0].pattern, CWideString(u"*.hex"));
  EXPECT_THAT(Names(), ElementsAre(u"One", u"Two"));
  ExpectNothingDone(before);

  // A third macro makes the list differ from the exported file. The import then has to bring three
  // names back to two, which shows that it replaces the list and does not append to it.
  ModalAnswers answers;
  answers.Add(DialogClass(), Confirm(u"Three"));
  ClickButton(u"AddMacroButton");
  ASSERT_EQ(Names().size(), 3u);
  dialogs.Answer(ExportPath("All.hex"));
  PickMenu(u"Macro_Info_list", 0, u"menu_Name_Import");
  EXPECT_THAT(Names(), ElementsAre(u"One", u"Two"));
  EXPECT_EQ(ListFileRecords(), 2u);
  for (const MacroEntryPtr& entry : MacroListOf(F())) EXPECT_EQ(entry->deviceIndex, -1);
  EXPECT_THAT(warnings_, IsEmpty());
}

TEST_P(MacroPanelLists, ASingleMacroGoesOutAndComesInAsANewLastOneBlankNamesAsASpace) {
  Open({Macro(u"One", Steps(F())), Macro(u"Two", Steps(F()))});
  platform::ScriptedFileDialogs dialogs;
  // The path is asked before the selection: with none, nothing is written.
  dialogs.Answer(ExportPath("None"));
  PickMenu(u"Macro_Info_list", 0, u"menu_Name_Export_Single");
  // The dialog did open, so the missing file comes from the missing selection and not from a menu
  // item that did nothing.
  EXPECT_EQ(dialogs.Requests().size(), 1u);
  EXPECT_EQ(dialogs.Requests()[0].defaultExtension, CWideString(u"hex"));
  EXPECT_FALSE(fs::exists(exports_ / "None.hex"));

  ASSERT_TRUE(SelectMacro(1));
  dialogs.Answer(ExportPath("Two"));
  PickMenu(u"Macro_Info_list", 1, u"menu_Name_Export_Single");
  ASSERT_TRUE(fs::exists(exports_ / "Two.hex"));
  EXPECT_EQ(fs::file_size(exports_ / "Two.hex"), RecordSize());

  // Taken names come in as they are; a blank one as " ".
  const MacroFileRecord record = MacroFileRecord::Of(F());
  const MacroEntry unnamed{u"", Steps(F()), -1};
  // Written directly to disk because the panel's own name dialog refuses a blank name.
  ASSERT_TRUE(WriteSingleMacroFile(&unnamed, record.dataSize, record.nameSize, ExportPath("Unnamed.hex")));
  WriteBytes(exports_ / "Short.hex", Bytes(RecordSize() - 1, 0x41));
  dialogs.Answer(ExportPath("Two.hex"));
  dialogs.Answer(ExportPath("Short.hex"));
  dialogs.Answer(ExportPath("Unnamed.hex"));
  for (int i = 0; i < 3; ++i) PickMenu(u"Macro_Info_list", 0, u"menu_Name_Import_Single");
  // Two macros plus two accepted imports make four. The short file, answered between them, adds
  // nothing and does not stop the import after it.
  EXPECT_THAT(Names(), ElementsAre(u"One", u"Two", u"Two", u" "));
  EXPECT_EQ(ListFileRecords(), 4u);
  // Index 3 is the unnamed macro: its name was replaced by a space, its steps must arrive
  // unchanged.
  EXPECT_TRUE(HoldsBytes(Stored(3).data, Steps(F())));
  EXPECT_EQ(Stored(2).deviceIndex, -1);
  EXPECT_THAT(warnings_, IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(ListPanels, MacroPanelLists, ::testing::ValuesIn(kListPanelCases), testsupport::CaseName());

}  // namespace
}  // namespace macropaneltest
