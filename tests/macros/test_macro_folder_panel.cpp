// The macro folder panels of the five mouse pages: the tree of the family's
// folder files, the files and macros made, renamed and deleted from the
// name menu and the buttons, whole files and single macros exported and
// imported through the program's file dialogs, and the N8RB mouse's random
// time. The N8RB panel sits on its own page; the other four on test pages
// whose layout asks for the folder panel.

#include <gmock/gmock.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "device/DLLFunctionManager.h"
#include "device/N8PxMacroSync.h"
#include "kit/TreeView.h"
#include "macros/MacroDeviceSteps.h"
#include "pages/DevicePage.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Hooks.h"
#include "macros/MacroFolderPanel.h"
#include "tests/macros/MacroFolderSupport.h"
#include "tests/pages/N8RBMouseSupport.h"

namespace macropaneltest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The tests compare three places that must agree: the folder map in memory, the files on disk and
// the tree. Held, DiskFiles and Shown describe them as plain lists, so that a change reaching just
// one of them fails.
class MacroFolderPanels : public MacroFolderTest,
                          public ExportsFolder,
                          public ::testing::WithParamInterface<ListPanelCase> {
 protected:
  MacroFolderPanels() : MacroFolderTest(GetParam().family) {}

  // Keys and names of the family's folder map.
  std::vector<CWideString> Held() const {
    // Lists the map in key order with the macros indented as in the tree, but with whole keys: the
    // tree's "a" is "a.hex" here.
    std::vector<CWideString> held;
    for (const auto& [key, list] : *MacroFolderMapOf(F())) {
      held.push_back(key);
      for (const MacroEntryPtr& macro : list) held.push_back(u"  " + macro->name);
    }
    return held;
  }
  std::vector<std::string> DiskFiles() const {
    std::vector<std::string> files;
    // A directory is iterated in no promised order, so the names are sorted before they are
    // compared.
    for (const auto& item : fs::directory_iterator(FolderPath())) files.push_back(item.path().filename().string());
    std::sort(files.begin(), files.end());
    return files;
  }
  size_t RecordsOnDisk(const std::string& file) const {
    // Records lie back to back without a header, so the size alone gives their number: 512 bytes
    // at 256 a record are 2. The division drops an incomplete last record.
    return fs::file_size(FolderPath() / file) / MacroFileRecord::Of(F()).RecordSize();
  }
};

// --- The tree -------------------------------------------------------------------

TEST_P(MacroFolderPanels, TheTreeShowsEachFileByKeyCollapsedAndItsMacrosBelow) {
  OpenFolder(Files({{u"b.hex", {u"Two"}}, {u"a.hex", {u"Jump", u"jump"}}, {u"C.hex", {}}}));
  // Keys are ordered by character code, which puts the capital C before a and b, whatever order
  // the files were given in. The macros keep their list order, and names differing only in case
  // stay two macros.
  EXPECT_THAT(Shown(), ElementsAre(u"C", u"a", u"  Jump", u"  jump", u"b", u"  Two"));
  EXPECT_THAT(Expanded(), ElementsAre(false, false, false));
  EXPECT_EQ(Tree()->GetCurrentSelection(), -1);
  EXPECT_THAT(ContentRows(), IsEmpty());
  // The node's text drops the extension while its user data keeps the whole key, which is what
  // finds the file in the map and on disk.
  EXPECT_EQ(Node(1)->GetUserData(), CWideString(u"a.hex"));
  // The folder buttons are the skin's, but the N8RB panel shows them.
  if (macros::TraitsOf(F()).folder.folderButtons) {
    EXPECT_TRUE(Node(0)->GetFolderButton()->IsVisible());
  }
}

TEST_P(MacroFolderPanels, AFolderButtonRebuildsTheTreeWithThatFileAloneOpen) {
  OpenFolder(Files({{u"a.hex", {u"One"}}, {u"b.hex", {u"Two"}}}));
  // Node numbers count the macros of closed files too: a is 0, One 1, b 2 and Two 3. That is why b
  // is opened with 2.
  ASSERT_TRUE(Expand(0));
  EXPECT_THAT(Expanded(), ElementsAre(true, false));
  ASSERT_TRUE(Expand(2));
  EXPECT_THAT(Expanded(), ElementsAre(false, true));
  EXPECT_TRUE(Node(3)->IsVisible());
  EXPECT_FALSE(Node(1)->IsVisible());
  // A macro node's button opens nothing.
  driver_->ExpandItem(TreeName(), 3, true);
  // Lets queued messages run first, so a late rebuild of the tree would still show up in the check
  // below.
  driver_->Pump();
  EXPECT_THAT(Expanded(), ElementsAre(false, true));
}

TEST_P(MacroFolderPanels, AMacroNodeLoadsItsRowsAndAFileNodeKeepsThem) {
  macros::MacroFolderPanel& panel = OpenFolder(Files({{u"Work.hex", {u"One", u"Two", u"Three"}}}));
  ASSERT_TRUE(Expand(0));
  ASSERT_TRUE(SelectMacro(3));
  EXPECT_EQ(ContentRows().size(), 2u);
  // The file node takes position 0, so node 3 is the third macro, index 2 in its file.
  EXPECT_EQ(panel.SelectedMacro(), (macros::MacroLocator{.file = u"Work.hex", .index = 2}));
  ASSERT_TRUE(SelectMacro(0));
  // Selecting the file node leaves the rows of macro Three on show.
  EXPECT_EQ(ContentRows().size(), 2u);
}

TEST_P(MacroFolderPanels, EachFaceTracesAndCaptionsModifiersAsItsTraitsSay) {
  const macros::MacroTraits& traits = macros::TraitsOf(F());
  MacroFolderMap files;
  const std::vector<macros::MacroRow> rows = {{macros::kModifierPressCode, 1}, {macros::kModifierReleaseCode, 1}};
  // The macro is encoded with the family's own code, so the panel has to decode real bytes before
  // it can caption the two modifier rows.
  files[u"a.hex"].push_back(
      Macro(u"Ctrl", macros::EncodeMacroBytes(traits, rows, {.loopMode = 0, .loopContinue = 1, .count = 1})));
  OpenFolder(files);
  ASSERT_TRUE(Expand(0));
  // Drops the lines written while the folder was opened, so a match below belongs to this
  // selection.
  platform::ClearDebugOutput();
  ASSERT_TRUE(SelectMacro(1));
  const macros::ModifierCaptions captions =
      traits.folder.languageModifiers ? macros::ModifierCaptions::Language : macros::ModifierCaptions::Fixed;
  ASSERT_EQ(ContentRows().size(), 2u);
  EXPECT_EQ(ContentRows()[0].caption, macros::ModifierCaption(1, captions));
  const std::vector<CWideString> lines = platform::DebugOutputEntries();
  // The trait's trace is a format string filled with the control's name and the notification's
  // name.
  const CWideString expected = CWideString::Format(traits.folder.trace, TreeName(), CWideString(u"itemselect"));
  // A face without a line of its own (N8PA) is only heard by other pages' panels.
  if (!traits.folder.trace.empty()) {
    EXPECT_THAT(lines, ::testing::Contains(expected));
  }

  // The notifications the folder panel takes itself are traced too.
  platform::ClearDebugOutput();
  ModalAnswers answers;
  answers.Add(DialogClass(), Confirm(u"Ctrl"));  // a taken name: nothing changes
  ClickButton(u"AddMacroButton");
  // Answers wait in a queue and each dialog takes one. None pending proves that the click did open
  // the name dialog, which a refused name alone would not show.
  EXPECT_EQ(answers.Pending(), 0u);
  const CWideString addClick =
      CWideString::Format(traits.folder.trace, Name(u"AddMacroButton"), CWideString(u"click"));
  if (!traits.folder.trace.empty()) {
    EXPECT_THAT(platform::DebugOutputEntries(), ::testing::Contains(addClick));
  }
}

// --- Files ----------------------------------------------------------------------

TEST_P(MacroFolderPanels, ANewFileNeedsAnAcceptableFreeNameAndComesLastEmpty) {
  OpenFolder(Files({{u"Work.hex", {u"One"}}}));
  const auto before = Snapshot();
  ModalAnswers answers;
  // In turn: a name in use, the same name in other case, a path leading out of the folder, a
  // leading dot and blanks. File names are compared without regard to case, while macro names may
  // differ by case alone.
  for (const char16_t* refused : {u"Work", u"work", u"../x", u".x", u"  "}) answers.Add(DialogClass(), Confirm(refused));
  for (int i = 0; i < 5; ++i) PickMenu(u"Macro_Info_list", 0, u"menu_Name_New_File");
  EXPECT_EQ(answers.Pending(), 0u);
  EXPECT_THAT(Shown(), ElementsAre(u"Work", u"  One"));
  ExpectNothingDone(before);

  answers.Add(DialogClass(), Confirm(u"Work2"));
  PickMenu(u"Macro_Info_list", 0, u"menu_Name_New_File");
  // Work2 follows Work in key order as well, because the dot of "Work.hex" sorts before the digit
  // 2.
  EXPECT_THAT(Shown(), ElementsAre(u"Work", u"  One", u"Work2"));
  EXPECT_THAT(DiskFiles(), ElementsAre("Work.hex", "Work2.hex"));
  // A file without macros has no records and no header, so it is zero bytes long.
  EXPECT_EQ(fs::file_size(FolderPath() / "Work2.hex"), 0u);
  EXPECT_THAT(warnings_, IsEmpty());
}

TEST_P(MacroFolderPanels, ANewMacroGoesLastIntoTheSelectedFileWithANameNoFileHas) {
  OpenFolder(Files({{u"a.hex", {u"Fire"}}, {u"b.hex", {u"Two"}}}));
  ASSERT_TRUE(Expand(2));
  // Node 3 is macro Two of b.hex. Selecting a macro is enough to choose its file as the target.
  ASSERT_TRUE(SelectMacro(3));
  ModalAnswers answers;
  // "Fire" is refused although it belongs to a.hex and not to the selected file: macro names are
  // unique across the whole folder. "fire" differs in case and is accepted by the second click.
  answers.Add(DialogClass(), Confirm(u"Fire"));
  answers.Add(DialogClass(), Confirm(u"fire"));
  ClickButton(u"AddMacroButton");
  ClickButton(u"AddMacroButton");
  EXPECT_EQ(answers.Pending(), 0u);
  EXPECT_THAT(Held(), ElementsAre(u"a.hex", u"  Fire", u"b.hex", u"  Two", u"  fire"));
  EXPECT_EQ(RecordsOnDisk("b.hex"), 2u);
  EXPECT_EQ(RecordsOnDisk("a.hex"), 1u);
  EXPECT_THAT(Shown(), ElementsAre(u"a", u"  Fire", u"b", u"  Two", u"  fire"));
}

TEST_P(MacroFolderPanels, AFileRenamedOnDiskAndInTheTreeOrNotAtAll) {
  OpenFolder(Files({{u"a.hex", {u"One"}}, {u"b.hex", {u"Two"}}}));
  ASSERT_TRUE(SelectMacro(0));
  const auto before = Snapshot();
  ModalAnswers answers;
  // In turn: another file's name, the file's own name, a path out of the folder, a leading dot and
  // an empty name. Each is refused without touching map or disk.
  for (const char16_t* refused : {u"b", u"a", u"../x", u".x", u""}) answers.Add(DialogClass(), Confirm(refused));
  for (int i = 0; i < 5; ++i) PickMenu(u"Macro_Info_list", 0, u"menu_Name_ChangeName");
  EXPECT_EQ(answers.Pending(), 0u);
  EXPECT_THAT(Held(), ElementsAre(u"a.hex", u"  One", u"b.hex", u"  Two"));
  ExpectNothingDone(before);

  // The extension is added to whatever was typed, even when the name already ends in it, so
  // "a.hex" becomes "a.hex.hex".
  answers.Add(DialogClass(), Confirm(u"a.hex"));
  PickMenu(u"Macro_Info_list", 0, u"menu_Name_ChangeName");
  EXPECT_THAT(Held(), ElementsAre(u"a.hex.hex", u"  One", u"b.hex", u"  Two"));
  EXPECT_THAT(DiskFiles(), ElementsAre("a.hex.hex", "b.hex"));
  // The node keeps its real key: a new macro reaches "a.hex.hex", not "a.hex".
  ASSERT_TRUE(SelectMacro(0));
  answers.Add(DialogClass(), Confirm(u"Three"));
  ClickButton(u"AddMacroButton");
  // Two records here mean the new macro was saved under the renamed key; a key rebuilt from the
  // shown text could have missed the file.
  EXPECT_EQ(RecordsOnDisk("a.hex.hex"), 2u);
  EXPECT_FALSE(MacroFolderMapOf(F())->contains(u"a.hex"));
}

TEST_P(MacroFolderPanels, AFailedDiskRenameLeavesMapTreeAndDisk) {
  OpenFolder(Files({{u"a.hex", {u"One"}}}));
  ASSERT_TRUE(SelectMacro(0));
  // A folder in the way of the new name: the disk step fails.
  fs::create_directories(FolderPath() / "c.hex" / "inside");
  // Taken after the obstructing folder is made, so that the folder itself does not count as a
  // change.
  const auto before = Snapshot();
  ModalAnswers answers;
  answers.Add(DialogClass(), Confirm(u"c"));
  PickMenu(u"Macro_Info_list", 0, u"menu_Name_ChangeName");
  EXPECT_EQ(answers.Pending(), 0u);
  // The map and the tree must not run ahead of the disk: when the rename fails there, the old key
  // and the old node both stay.
  EXPECT_THAT(Held(), ElementsAre(u"a.hex", u"  One"));
  EXPECT_THAT(Shown(), ElementsAre(u"a", u"  One"));
  EXPECT_TRUE(fs::exists(FolderPath() / "a.hex"));
  EXPECT_THAT(Changed(before, UserFiles()), IsEmpty());
}

TEST_P(MacroFolderPanels, DeletingAFileTakesItsNodeMapEntryAndDiskFile) {
  OpenFolder(Files({{u"a.hex", {u"One"}}, {u"b.hex", {u"Two", u"Three"}}, {u"c.hex", {}}}));
  // The nodes are a 0, One 1, b 2, Two 3, Three 4 and c 5. A file node is selected, so the delete
  // button takes the whole file with both its macros.
  ASSERT_TRUE(SelectMacro(2));
  ModalAnswers answers;
  // The delete question needs no text; an empty confirmation is a yes.
  answers.Add(DialogClass(), Confirm(u""));
  ClickButton(u"DeleteMacroButton");
  EXPECT_EQ(answers.Pending(), 0u);
  EXPECT_THAT(Shown(), ElementsAre(u"a", u"  One", u"c"));
  EXPECT_THAT(Held(), ElementsAre(u"a.hex", u"  One", u"c.hex"));
  EXPECT_THAT(DiskFiles(), ElementsAre("a.hex", "c.hex"));
}

TEST_P(MacroFolderPanels, TheSecondOfThreeMacrosDeletedAndRenamed) {
  OpenFolder(Files({{u"a.hex", {u"One", u"Two", u"Three"}}}));
  ASSERT_TRUE(Expand(0));
  ASSERT_TRUE(SelectMacro(3));
  ModalAnswers answers;
  answers.Add(DialogClass(), Confirm(u"Last"));
  // The rename comes before the deletion because deleting Two moves the following macro from node
  // 3 to node 2.
  PickMenu(u"Macro_Info_list", 3, u"menu_Name_ChangeName");
  EXPECT_THAT(Shown(), ElementsAre(u"a", u"  One", u"  Two", u"  Last"));
  ASSERT_TRUE(SelectMacro(2));
  answers.Add(DialogClass(), Confirm(u""));
  PickMenu(u"Macro_Info_list", 2, u"menu_Name_Delete");
  EXPECT_EQ(answers.Pending(), 0u);
  EXPECT_THAT(Shown(), ElementsAre(u"a", u"  One", u"  Last"));
  EXPECT_THAT(Held(), ElementsAre(u"a.hex", u"  One", u"  Last"));
  // The file is written anew with two records, so nothing of the deleted macro is left behind at
  // its end.
  EXPECT_EQ(RecordsOnDisk("a.hex"), 2u);
}

TEST_P(MacroFolderPanels, ANewMacroHoldsTheFamilysEmptyMacroAndARefusedSaveWarns) {
  OpenFolder(Files({{u"a.hex", {u"One"}}}));
  ASSERT_TRUE(SelectMacro(0));
  ModalAnswers answers;
  answers.Add(DialogClass(), Confirm(u"Two"));
  ClickButton(u"AddMacroButton");
  const MacroEntryPtr added = MacroFolderMapOf(F())->at(u"a.hex").back();
  // A new macro exists in memory and in the file but has no place on the mouse yet, which -1
  // stands for.
  EXPECT_EQ(added->deviceIndex, -1);
  if (macros::TraitsOf(F()).group == macros::MacroGroup::N8Px) {
    // A single zero is enough for this group: decoding stops at a zero, so the macro reads as
    // having no steps.
    EXPECT_EQ(added->data, Bytes{0x00});
  }
  EXPECT_THAT(warnings_, IsEmpty());

  // A folder where the file was: the save is refused, the macro stays.
  fs::remove(FolderPath() / "a.hex");
  fs::create_directories(FolderPath() / "a.hex" / "inside");
  answers.Add(DialogClass(), Confirm(u"Three"));
  ClickButton(u"AddMacroButton");
  // The macro joins the map before the file is saved, and a failed save does not take it out
  // again. The user gets one warning and keeps Three in memory, unlike a failed rename, which
  // changes nothing.
  EXPECT_THAT(warnings_, ElementsAre(CWideString(macros::kMacroListNotSavedText)));
  EXPECT_THAT(Held(), ElementsAre(u"a.hex", u"  One", u"  Two", u"  Three"));
}

TEST_P(MacroFolderPanels, ADeletedFilesMacrosLeaveTheMouseTogether) {
  OpenFolder(Files({{u"a.hex", {u"One", u"Two"}}, {u"b.hex", {u"Three"}}}));
  const macros::MacroDeviceSteps& steps = *macros::DeviceStepsOf(macros::TraitsOf(F()).deviceStep);
  const MacroList& file = MacroFolderMapOf(F())->at(u"a.hex");
  // Copies the list before the deletion removes it from the map, so the test can still ask about
  // the two macros afterwards. The reference above must not be used once the file is gone.
  const MacroList doomed = file;
  const MacroEntryPtr kept = MacroFolderMapOf(F())->at(u"b.hex").front();
  // On the mouse as the assignment dialog puts them.
  for (const MacroEntryPtr& macro : {doomed[0], doomed[1], kept}) {
    // Runs as a device job and waits for it, so the three macros are placed one after another
    // before the test goes on.
    pages::RunDeviceWorkAndWait(&frame_->GetPaintManager(), F(), [this, macro] {
      // The groups place a macro in different ways: N8Px mice append it through their sync, the
      // T2W group allocates a device address for it.
      if (macros::TraitsOf(F()).group == macros::MacroGroup::N8Px) {
        ASSERT_EQ(device::N8PxMacroSync(F(), {}).Append(macro), device::MacroSyncResult::Done);
      } else {
        int32_t address = 0;
        ASSERT_EQ(AllocateDeviceMacro(F(), macro, address), device::MacroSyncResult::Done);
      }
    });
  }
  driver_->Pump();
  // An ASSERT inside the job's lambda leaves just the lambda, not the test. This line is what
  // stops the test when a macro did not reach the mouse.
  for (const MacroEntryPtr& macro : {doomed[0], doomed[1], kept}) ASSERT_TRUE(steps.onDevice(F(), macro));

  ASSERT_TRUE(SelectMacro(0));
  // Created after the three placing jobs, so it counts the jobs of the deletion alone. Two macros
  // must go in one job, not in two.
  kit::testing::NotificationRecorder recorder(frame_->GetPaintManager());
  ModalAnswers answers;
  answers.Add(DialogClass(), Confirm(u""));
  ClickButton(u"DeleteMacroButton");
  EXPECT_EQ(recorder.Lines(CWideString(pages::kDeviceWorkNotification)).size(), 1u) << "one job for the file";
  EXPECT_FALSE(steps.onDevice(F(), doomed[0]));
  EXPECT_FALSE(steps.onDevice(F(), doomed[1]));
  EXPECT_TRUE(steps.onDevice(F(), kept));
  EXPECT_THAT(Held(), ElementsAre(u"b.hex", u"  Three"));
  EXPECT_THAT(warnings_, IsEmpty());
}

// --- Import and export -------------------------------------------------------------

TEST_P(MacroFolderPanels, AMacroNodeSelectedExportsItsWholeFile) {
  OpenFolder(Files({{u"a.hex", {u"One", u"Two"}}}));
  ASSERT_TRUE(Expand(0));
  ASSERT_TRUE(SelectMacro(2));
  platform::ScriptedFileDialogs dialogs;
  dialogs.Answer(ExportPath("All"));
  // The menu is opened on macro Two, yet this entry exports the whole file; the single export
  // further down takes just the macro.
  PickMenu(u"Macro_Info_list", 2, u"menu_Name_Export");
  ASSERT_EQ(dialogs.Requests().size(), 1u);
  const platform::FileDialogRequest& request = dialogs.Requests()[0];
  EXPECT_TRUE(request.save);
  ASSERT_EQ(request.filters.size(), 1u);
  EXPECT_EQ(request.filters[0].pattern, CWideString(u"*.hex"));
  EXPECT_EQ(request.defaultExtension, CWideString(u"hex"));
  ASSERT_TRUE(fs::exists(exports_ / "All.hex"));
  std::ifstream exported(exports_ / "All.hex", std::ios::binary), stored(FolderPath() / "a.hex", std::ios::binary);
  // Compared byte for byte, since an exported file has the same layout as a stored one and can be
  // imported again.
  EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(exported), {}), Bytes(std::istreambuf_iterator<char>(stored), {}));

  // One macro alone: one record of the family (name and data field).
  dialogs.Answer(ExportPath("Two"));
  PickMenu(u"Macro_Info_list", 2, u"menu_Name_Export_Single");
  // The sizes are written out instead of asked from MacroFileRecord, so a changed record layout
  // fails here and does not silently make old files unreadable.
  const std::map<DeviceFamily, uintmax_t> recordBytes = {{DeviceFamily::T2W, 256},
                                                         {DeviceFamily::T2W_Driver, 2048},
                                                         {DeviceFamily::N8PA, 240},
                                                         {DeviceFamily::N8PC, 240},
                                                         {DeviceFamily::N8RB, 504}};
  EXPECT_EQ(fs::file_size(exports_ / "Two.hex"), recordBytes.at(F()));
}

TEST_P(MacroFolderPanels, AFileImportedTwiceAppendsTwiceAndAShortOneChangesNothing) {
  OpenFolder(Files({{u"Mine.hex", {u"One"}}}));
  const MacroFileRecord record = MacroFileRecord::Of(F());
  const MacroList extra = {Macro(u"X", Steps(F())), Macro(u"Y", Steps(F()))};
  {
    // Written where the test can find it, then moved out of the folder.
    ASSERT_TRUE(WriteMacroListFile(&extra, u"Extra.hex", true, u"\\", record.dataSize, record.nameSize));
    fs::rename(fs::path(UserMacroFolder.ToUtf8()) / "Extra.hex", exports_ / "Extra.hex");
  }
  // One byte less than a record, so the file holds no complete macro.
  WriteBytes(exports_ / "Short.hex", Bytes(record.RecordSize() - 1, 0x41));
  platform::ScriptedFileDialogs dialogs;
  // Nothing selected: the file joins as a file of its own name, twice appended.
  dialogs.Answer(ExportPath("Extra.hex"));
  dialogs.Answer(ExportPath("Extra.hex"));
  PickMenu(u"Macro_Info_list", 0, u"menu_Name_Import");
  // With a file selected the import would go into that file. Clearing the selection makes the
  // second import join by name again, where it finds Extra.hex and appends: 2 + 2 = 4 records.
  Tree()->SelectItem(-1);
  PickMenu(u"Macro_Info_list", 0, u"menu_Name_Import");
  EXPECT_FALSE(dialogs.Requests()[0].save);
  EXPECT_THAT(Held(), ElementsAre(u"Extra.hex", u"  X", u"  Y", u"  X", u"  Y", u"Mine.hex", u"  One"));
  EXPECT_EQ(RecordsOnDisk("Extra.hex"), 4u);
  // Another extension: the file joins under its stem with ".hex", so the folder lists it again.
  fs::copy_file(exports_ / "Extra.hex", exports_ / "Other.bin");
  Tree()->SelectItem(-1);
  dialogs.Answer(ExportPath("Other.bin"));
  PickMenu(u"Macro_Info_list", 0, u"menu_Name_Import");
  EXPECT_EQ(RecordsOnDisk("Other.hex"), 2u);
  EXPECT_FALSE(fs::exists(FolderPath() / "Other.bin"));
  EXPECT_TRUE(MacroFolderMapOf(F())->contains(u"Other.hex"));

  // Into the selected file; a short file adds nothing.
  const int mine = 5;
  // Extra.hex is node 0 and its four macros are 1 to 4, so Mine.hex is 5. Other.hex sorts behind
  // it and does not move it.
  ASSERT_EQ(Node(mine)->GetUserData(), CWideString(u"Mine.hex"));
  ASSERT_TRUE(SelectMacro(mine));
  const auto before = Snapshot();
  dialogs.Answer(ExportPath("Short.hex"));
  PickMenu(u"Macro_Info_list", mine, u"menu_Name_Import");
  ExpectNothingDone(before);
  dialogs.Answer(ExportPath("Extra.hex"));
  PickMenu(u"Macro_Info_list", mine, u"menu_Name_Import");
  // One macro of its own and the two imported ones.
  EXPECT_EQ(RecordsOnDisk("Mine.hex"), 3u);
  // The import rebuilt the tree, which leaves nothing selected.
  ASSERT_TRUE(SelectMacro(mine));
  dialogs.Answer(ExportPath("Extra.hex"));
  PickMenu(u"Macro_Info_list", mine, u"menu_Name_Import_Single");
  // The single import takes one macro although Extra.hex holds two: 3 + 1 = 4.
  EXPECT_EQ(RecordsOnDisk("Mine.hex"), 4u);
  EXPECT_THAT(warnings_, IsEmpty());
}

// --- Recording ----------------------------------------------------------------------

class FolderRecording : public MacroFolderPanels {
 protected:
  void SetUp() override {
    MacroFolderPanels::SetUp();
    // Time moves only when the test advances it, so the recorded delay does not depend on how fast
    // the test runs.
    platform::UseVirtualClock(true);
  }
  void TearDown() override {
    // The panel is taken down while the virtual clock still runs; the real clock comes back last.
    MacroFolderPanels::TearDown();
    platform::UseVirtualClock(false);
  }
  // The button is a switch: one click starts the recording, the next ends it and stores the
  // result. The return value is that of the click, taken before the pointer leaves the button.
  bool ClickRecord() {
    const bool clicked = ClickOption(u"recordButton");
    driver_->Leave(Name(u"recordButton"));
    return clicked;
  }
};

TEST_P(FolderRecording, ARecordingGoesIntoTheMacroOfItsFileAndTheFile) {
  OpenFolder(Files({{u"a.hex", {u"One"}}, {u"b.hex", {u"Two", u"Three"}}}));
  ASSERT_TRUE(Expand(2));
  ASSERT_TRUE(SelectMacro(4));
  // Recording needs input hooks. The count must change when it starts and be back at this value
  // when it ends, or hooks would outlive the recording.
  const size_t hooks = platform::InstalledHookCount();
  ASSERT_TRUE(ClickRecord());
  EXPECT_NE(platform::InstalledHookCount(), hooks);
  platform::ClearDebugOutput();
  platform::DispatchMouseEvent(platform::WM_LBUTTONDOWN);
  platform::AdvanceVirtualClock(100);
  platform::DispatchMouseEvent(platform::WM_LBUTTONUP);
  driver_->Pump();
  ASSERT_TRUE(ClickRecord());
  EXPECT_EQ(platform::InstalledHookCount(), hooks);

  const MacroEntryPtr recorded = MacroFolderMapOf(F())->at(u"b.hex").at(1);
  std::vector<int32_t> codes;
  for (const macros::MacroRow& row : macros::DecodeMacroBytes(macros::TraitsOf(F()), recorded->data).rows) {
    codes.push_back(row.code);
  }
  // Codes are compared and delay values are not, because the families keep the 100 ms differently:
  // in units of 8 ms it becomes 12 units, or 96.
  EXPECT_THAT(codes, ElementsAre(0xA1, macros::kDelayCode, 0x21));
  // The neighbour in the same file must keep its steps; a recording stored at the wrong index
  // would show here.
  EXPECT_TRUE(HoldsBytes(MacroFolderMapOf(F())->at(u"b.hex").at(0)->data, Steps(F())));
  // Saved into its own file.
  {
    std::ifstream in(FolderPath() / "b.hex", std::ios::binary);
    const Bytes bytes{std::istreambuf_iterator<char>(in), {}};
    const MacroFileRecord record = MacroFileRecord::Of(F());
    // Stops the test before the iterators below could run past the end of a shorter file.
    ASSERT_EQ(bytes.size(), 2 * record.RecordSize());
    // Skips the whole first record and the name of the second, which leaves the data field of
    // macro Three. The field may be longer than the macro.
    const Bytes field(bytes.begin() + static_cast<long>(record.RecordSize() + record.nameSize), bytes.end());
    EXPECT_TRUE(HoldsBytes(field, recorded->data));
  }
  // The N8RB folder panel traces each recorded button row.
  const macros::FolderPanelTraits& folder = macros::TraitsOf(F()).folder;
  int traced = 0;
  for (const CWideString& line : platform::DebugOutputEntries()) {
    // The empty check is needed because every line ends with an empty text. A face with these
    // traces writes one line for the press and one for the release, so 2; a face without them must
    // give 0.
    if (!folder.buttonPressTrace.empty() && line.EndsWithNoCase(folder.buttonPressTrace)) ++traced;
    if (!folder.buttonReleaseTrace.empty() && line.EndsWithNoCase(folder.buttonReleaseTrace)) ++traced;
  }
  EXPECT_EQ(traced, folder.buttonPressTrace.empty() ? 0 : 2);
}

INSTANTIATE_TEST_SUITE_P(FolderPanels, FolderRecording, ::testing::ValuesIn(kListPanelCases), testsupport::CaseName());

// --- The N8RB mouse's random time ------------------------------------------------

class RandomTime : public MacroFolderPanels {
 protected:
  void TearDown() override {
    // It listens to the window, which goes with the frame.
    recorder_.reset();
    MacroFolderPanels::TearDown();
  }
  void OpenWithRequests() {
    OpenFolder(Files({{u"a.hex", {u"One"}}}));
    recorder_ = std::make_unique<kit::testing::NotificationRecorder>(*Page(F())->GetManager());
  }
  // The random-time writes asked for since the last look, by their values.
  std::vector<int> Writes() {
    // Delivers queued notifications first, so a write asked for a moment ago is not missed or
    // counted at the next look.
    driver_->Pump();
    std::vector<int> values;
    for (const auto& [op, arg] : pagetest::WriteRequestsSince(*recorder_, F(), taken_)) {
      // The window carries other device requests as well; those are passed over and only
      // random-time values are returned.
      if (op == macros::TraitsOf(F()).folder.randomTimeOperation) values.push_back(arg);
    }
    return values;
  }
  kit::CCheckBoxUI* Box() const { return driver_->Get<kit::CCheckBoxUI>(Name(u"random_time_check")); }
  kit::CEditUI* Edit() const { return driver_->Get<kit::CEditUI>(Name(u"random_time_edit")); }
  CWideString EditText() const { return Edit()->GetText(); }

  std::unique_ptr<kit::testing::NotificationRecorder> recorder_;
  size_t taken_ = 0;
};

TEST_P(RandomTime, WhatTheMouseHoldsIsShownAndNeverWrittenBack) {
  OpenWithRequests();
  pagetest::SetMouseRandomTime(50);
  ReadMouse();
  EXPECT_TRUE(Box()->IsChecked());
  EXPECT_TRUE(Edit()->IsEnabled());
  EXPECT_EQ(EditText(), CWideString(u"50"));
  // Showing a value sets the box and the edit in code. Those changes must not pass for the user's,
  // or reading the mouse would write to it.
  EXPECT_THAT(Writes(), IsEmpty());

  pagetest::SetMouseRandomTime(0);
  ReadMouse();
  EXPECT_FALSE(Box()->IsChecked());
  EXPECT_FALSE(Edit()->IsEnabled());
  EXPECT_EQ(EditText(), CWideString(u"50")) << "the edit keeps its text";
  EXPECT_THAT(Writes(), IsEmpty());
  EXPECT_EQ(pagetest::MouseRandomTime(), 0);
}

TEST_P(RandomTime, TheBoxSendsTenOrZeroOnce) {
  OpenWithRequests();
  pagetest::SetMouseRandomTime(0);
  ReadMouse();
  ASSERT_TRUE(driver_->Click(Name(u"random_time_check")));
  Settle();
  // Exactly one write: ticking the box also puts 10 into the edit, and that change must not send
  // the value a second time.
  EXPECT_THAT(Writes(), ElementsAre(10));
  EXPECT_EQ(EditText(), CWideString(u"10"));
  EXPECT_EQ(pagetest::MouseRandomTime(), 10);
  ASSERT_TRUE(driver_->Click(Name(u"random_time_check")));
  Settle();
  EXPECT_THAT(Writes(), ElementsAre(0));
  EXPECT_FALSE(Edit()->IsEnabled());
  EXPECT_EQ(pagetest::MouseRandomTime(), 0);
}

TEST_P(RandomTime, ATypedValueIsKeptInBoundsAndSentOnceWhenLeftOrOnReturn) {
  OpenWithRequests();
  pagetest::SetMouseRandomTime(50);
  ReadMouse();
  ASSERT_TRUE(driver_->Replace(Name(u"random_time_edit"), u"300"));
  Settle();
  // 300 is above the upper bound and becomes 255. The corrected text and the write must agree, and
  // the correction causes no second write.
  EXPECT_EQ(EditText(), CWideString(u"255"));
  EXPECT_THAT(Writes(), ElementsAre(255));
  EXPECT_EQ(pagetest::MouseRandomTime(), 255);

  // Typed digit by digit: 25, never 2.
  ASSERT_TRUE(driver_->Replace(Name(u"random_time_edit"), u"2", false));
  // The edit has not been left yet, so the 2 is still unsent. The 5 completes 25, and leaving the
  // edit sends that one value.
  ASSERT_TRUE(driver_->TypeChars(u"5"));
  driver_->Blur();
  Settle();
  EXPECT_EQ(EditText(), CWideString(u"25"));
  EXPECT_THAT(Writes(), ElementsAre(25));
  ASSERT_TRUE(driver_->Replace(Name(u"random_time_edit"), u"26", false));
  ASSERT_TRUE(driver_->Focus(Name(u"random_time_edit")));
  // Return sends the value while the edit keeps the focus, so this covers the way that needs no
  // leaving.
  ASSERT_TRUE(driver_->PressKey(kit::vk::kReturn));
  Settle();
  EXPECT_THAT(Writes(), ElementsAre(26));
  EXPECT_EQ(pagetest::MouseRandomTime(), 26);
  ASSERT_TRUE(driver_->Replace(Name(u"random_time_edit"), u"0"));
  Settle();
  // The lower bound is 1, because 0 means switched off and is sent by the box alone.
  EXPECT_EQ(EditText(), CWideString(u"1"));
  EXPECT_THAT(Writes(), ElementsAre(1));
}

TEST_P(RandomTime, ARefusedWriteWarnsAndShowsWhatTheMouseHolds) {
  OpenWithRequests();
  pagetest::SetMouseRandomTime(40);
  ReadMouse();
  // Lets one call of this function fail. The refused 90 never reaches the mouse, so a fresh read
  // finds 40 and the edit must return to it.
  EMU(F(), emu_fail_call)("Device_Set_Increased_Random_Time", 1);
  ASSERT_TRUE(driver_->Replace(Name(u"random_time_edit"), u"90"));
  Settle();
  EXPECT_EQ(warnings_.size(), 1u);
  EXPECT_EQ(pagetest::MouseRandomTime(), 40);
  EXPECT_EQ(EditText(), CWideString(u"40")) << "read again and shown";
}

// The random time is the N8RB mouse's alone.
INSTANTIATE_TEST_SUITE_P(N8RB, RandomTime, ::testing::Values(kListPanelCases.back()), testsupport::CaseName());

INSTANTIATE_TEST_SUITE_P(FolderPanels, MacroFolderPanels, ::testing::ValuesIn(kListPanelCases),
                         testsupport::CaseName());

}  // namespace
}  // namespace macropaneltest
