// The steps of a macro changed by hand on each mouse page's list panel: the
// insert combo's items, the content menu's edit and delete, each saved into
// the family's list file at once; a cancelled dialog, a full macro or an
// answer that changes nothing leaves the file and the mouse alone.

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "base/TextResources.h"
#include "tests/macros/MacroOperationsSupport.h"

namespace macropaneltest {
namespace {

using ::testing::IsEmpty;

// "press A, wait 48 ms, release A", count 1, in the family's byte code.
const Bytes kT2WPressA = {0x00, 0x0A, 0xFD, 0x00, 0x82, 0x04, 0xFE, 0x06, 0x02, 0x04, 0xFC, 0xCB};
// The T2W bytes with one more zero in front, for the families whose length field takes two bytes.
// The last byte is the same in both, so the extra zero does not alter it.
const Bytes kDriverPressA = {0x00, 0x00, 0x0A, 0xFD, 0x00, 0x82, 0x04, 0xFE, 0x06, 0x02, 0x04, 0xFC, 0xCB};
// Carries neither a length in front nor a check byte behind. Its delay is two bytes of
// milliseconds, 0x0030 being 48, where the two codes above hold one byte counted in steps of 8 ms,
// 6 for the same 48.
const Bytes kN8PxPressA = {0xFD, 0x01, 0x82, 0x04, 0xFE, 0x00, 0x30, 0x02, 0x04, 0xFC, 0x00};

// Gives the same three rows for whichever family a test runs on: row 0 the press, row 1 the delay,
// row 2 the release. The N8Px group is tested first; the others differ only in the width of their
// length field.
Bytes PressA(DeviceFamily family) {
  const macros::MacroTraits& traits = macros::TraitsOf(family);
  if (traits.group == macros::MacroGroup::N8Px) return kN8PxPressA;
  return traits.lengthFieldBytes == 2 ? kDriverPressA : kT2WPressA;
}

// What the dialog is answered with.
enum class Answer { None, Values, Button, Key, Cancel };

// What one content row should look like. An empty caption means the caption is not compared; the
// icon is compared regardless. In the cases below, icon 0 goes with a delay, 1 with a release, 2
// with a press and 3 with a move.
struct RowShown {
  int row = -1;  // -1: none checked
  std::u16string caption;
  int icon = -1;
};

// --- Insertion ---------------------------------------------------------------------

struct InsertCase : testsupport::NamedCase {
  DeviceFamily family;
  // The macro's bytes before the insertion; the expected bytes in stored are the complete result,
  // so a change to any other step fails the case too.
  Bytes start;
  int selectedRow;  // -1: none
  int item;         // of the insert combo
  Answer answer;
  // Typed into the dialog as text, in the unit the dialog takes and not always in milliseconds:
  // "10" on the T2W gives a row of 80 ms.
  std::u16string first;
  std::u16string second;
  // A Windows virtual key code, read only when the answer is Key.
  uint32_t key;
  Bytes stored;
  std::vector<RowShown> shown;
};

class MacroPanelInsert : public MacroOperationsTest, public ::testing::WithParamInterface<InsertCase> {
 protected:
  MacroPanelInsert() : MacroOperationsTest(GetParam().family) {}
};

// Queues at most one dialog answer, according to the case, then picks the combo item. The result
// is checked in memory, in the list file and in the rows shown, and an item with no answer queued
// must not open a dialog at all.
TEST_P(MacroPanelInsert, TheComboItemPutsItsRowsAfterTheSelectedRowAndSavesThem) {
  const InsertCase& c = GetParam();
  Open({Macro(u"Keys", c.start)});
  ASSERT_TRUE(SelectMacro(0));
  if (c.selectedRow >= 0) {
    ASSERT_TRUE(SelectRow(c.selectedRow));
  }
  // Empties the log so that the check at the end sees only calls made from the insertion on.
  EMU(F(), emu_clear_call_log)();
  {
    ModalAnswers answers;
    if (c.answer == Answer::Values) answers.Add(DialogClass(), Confirm(c.first, c.second));
    if (c.answer == Answer::Key) answers.Add(DialogClass(), ConfirmKey(c.key));
    Insert(c.item);
    EXPECT_EQ(answers.Pending(), 0u) << "the dialog was asked";
    // For Answer::None this is the check that matters: a click item must go in without asking.
    EXPECT_THAT(answers.Unanswered(), IsEmpty());
  }
  EXPECT_EQ(Stored(0).data, c.stored);
  ExpectStoredInFile(0, c.stored);
  const std::vector<ShownRow> rows = ContentRows();
  for (const RowShown& shown : c.shown) {
    ASSERT_LT(static_cast<size_t>(shown.row), rows.size());
    if (!shown.caption.empty()) {
      EXPECT_EQ(rows[shown.row].caption, CWideString(shown.caption)) << shown.row;
    }
    EXPECT_EQ(rows[shown.row].icon, shown.icon) << shown.row;
  }
  // The selection must be dropped after an insertion; otherwise picking the same item a second
  // time would be no change of selection.
  EXPECT_EQ(driver_->Selection(Name(u"macro_insert_combo")), -1) << "the next pick is a new choice";
  EXPECT_FALSE(driver_->Text(Name(u"macro_insert_combo")).IsEmpty()) << "its text stays";
  EXPECT_TRUE(driver_->Visible(Name(u"macro_edit_container")));
  EXPECT_THAT(warnings_, IsEmpty());
  EXPECT_THAT(pagetest::EmuCallNames(F()), IsEmpty()) << "the macro is on no device";
}

// Positions in the insert combo, not macro codes; they must follow the order of its items.
constexpr int kKeyPress = 0;
constexpr int kDelay = 2;
constexpr int kLeftClick = 3;
constexpr int kMove = 6;

// The starting macro has three rows, so with nothing selected the new row is row 3. Inserting also
// has to update the length field: a T2W delay adds two bytes and takes it from 0x0A to 0x0C, a
// click or a two-axis move adds four and makes it 0x0E. Negative moves are stored as signed bytes,
// -1 as 0xFF; the T2W's -4 becomes 0xFC, the same value as the byte that ends the steps. The right
// Ctrl key must give a modifier row, 0x81 0x01, and not a 0x82 key row.
INSTANTIATE_TEST_SUITE_P(
    Items, MacroPanelInsert,
    ::testing::Values(
        InsertCase{{"N8PA_LeftClickAfterRow2"}, DeviceFamily::N8PA, kN8PxPressA, 2, kLeftClick, Answer::None, u"", u"",
                   0,
                   {0xFD, 0x01, 0x82, 0x04, 0xFE, 0x00, 0x30, 0x02, 0x04, 0xA1, 0xFE, 0x00, 0x32, 0x21, 0xFC, 0x00},
                   {{3, u"", 2}, {4, u"50 ms", 0}, {5, u"", 1}}},
        InsertCase{{"T2W_Delay10Appended"}, DeviceFamily::T2W, kT2WPressA, -1, kDelay, Answer::Values, u"10", u"", 0,
                   WithCheckByte(
                       {0x00, 0x0C, 0xFD, 0x00, 0x82, 0x04, 0xFE, 0x06, 0x02, 0x04, 0xFE, 0x0A, 0xFC}),
                   {{3, u"80 ms", 0}}},
        InsertCase{{"N8PA_MoveMinus1And2"}, DeviceFamily::N8PA, kN8PxPressA, -1, kMove, Answer::Values, u"-1", u"2", 0,
                   {0xFD, 0x01, 0x82, 0x04, 0xFE, 0x00, 0x30, 0x02, 0x04, 0x04, 0xFF, 0x02, 0xFC, 0x00},
                   {{3, u"X: -1  Y: 2", 3}}},
        InsertCase{{"T2W_Move3AndMinus4"}, DeviceFamily::T2W, kT2WPressA, -1, kMove, Answer::Values, u"3", u"-4", 0,
                   WithCheckByte(
                       {0x00, 0x0E, 0xFD, 0x00, 0x82, 0x04, 0xFE, 0x06, 0x02, 0x04, 0xFB, 0x03, 0xFA, 0xFC, 0xFC}),
                   {{3, u"", 3}, {4, u"", 3}}},
        // One value for the click's delay: shown as stored, a multiple of 8 ms.
        InsertCase{{"T2W_Driver_LeftClickAfterRow0"}, DeviceFamily::T2W_Driver, kDriverPressA, 0, kLeftClick,
                   Answer::None, u"", u"", 0,
                   WithCheckByte({0x00, 0x00, 0x0E, 0xFD, 0x00, 0x82, 0x04, 0xA1, 0xFE, 0x06, 0x21,
                                                 0xFE, 0x06, 0x02, 0x04, 0xFC}),
                   {{1, u"", 2}, {2, u"48 ms", 0}, {3, u"", 1}}},
        InsertCase{{"N8PC_KeyPressB"}, DeviceFamily::N8PC, kN8PxPressA, -1, kKeyPress, Answer::Key, u"", u"", 'B',
                   {0xFD, 0x01, 0x82, 0x04, 0xFE, 0x00, 0x30, 0x02, 0x04, 0x82, 0x05, 0xFC, 0x00}, {{3, u"", 2}}},
        InsertCase{{"N8RB_RightCtrlIsAModifierRow"}, DeviceFamily::N8RB, kN8PxPressA, -1, kKeyPress, Answer::Key, u"",
                   u"", 0xA3, {0xFD, 0x01, 0x82, 0x04, 0xFE, 0x00, 0x30, 0x02, 0x04, 0x81, 0x01, 0xFC, 0x00},
                   {{3, u"Control", 2}}}),
    testsupport::CaseName());

// --- What changes nothing, per family ------------------------------------------------

class MacroPanelRows : public MacroOperationsTest, public ::testing::WithParamInterface<ListPanelCase> {
 protected:
  MacroPanelRows() : MacroOperationsTest(GetParam().family) {}
  int Unit() const { return macros::TraitsOf(F()).delayUnit; }
  // Turns milliseconds into the text the delay dialog takes. With a unit of 8, 80 becomes "10";
  // with a unit of 1 it stays "80". The division drops remainders, so the times used in these
  // tests are multiples of 8.
  std::u16string Units(int ms) const { return CWideString::Format(u"%d", ms / Unit()).Str(); }
};

// The two delays differ so that their order can be checked: 80 ms lands in row 3 and 160 ms behind
// it in row 4.
TEST_P(MacroPanelRows, TheSameItemTwiceInsertsTwice) {
  macros::MacroPanel& panel = Open({Macro(u"Keys", PressA(F()))});
  ASSERT_TRUE(SelectMacro(0));
  ModalAnswers answers;
  answers.Add(DialogClass(), Confirm(Units(80)));
  answers.Add(DialogClass(), Confirm(Units(160)));
  Insert(kDelay);
  Insert(kDelay);
  EXPECT_EQ(answers.Pending(), 0u);
  const std::vector<macros::MacroRow>& rows = panel.Editor().Rows();
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[3], (macros::MacroRow{macros::kDelayCode, 80}));
  EXPECT_EQ(rows[4], (macros::MacroRow{macros::kDelayCode, 160}));
  // Decodes the saved bytes and compares them with the editor's rows, so an insertion that reached
  // the screen but not the stored macro fails here.
  EXPECT_EQ(macros::DecodeMacroBytes(panel.Traits(), Stored(0).data).rows, rows);
}

// A cancel ends the insertion: nothing is encoded, sent or saved.
TEST_P(MacroPanelRows, ACancelledInsertionChangesWritesAndSendsNothing) {
  Open({Macro(u"Keys", PressA(F()))});
  ASSERT_TRUE(SelectMacro(0));
  const auto before = Snapshot();
  // With one cancel queued and none pending afterwards, the dialog is known to have opened; the
  // unchanged bytes are then the result of the cancel.
  ModalAnswers answers;
  answers.Add(DialogClass(), CancelDialog());
  Insert(kDelay);
  EXPECT_EQ(answers.Pending(), 0u);
  EXPECT_TRUE(HoldsBytes(Stored(0).data, PressA(F())));
  EXPECT_EQ(ContentRows().size(), 3u);
  // A cancel drops the combo's selection just as a finished insertion does, so the item can be
  // picked again.
  EXPECT_EQ(driver_->Selection(Name(u"macro_insert_combo")), -1);
  ExpectNothingDone(before);
}

TEST_P(MacroPanelRows, ACancelledEditOrDeletionChangesWritesAndSendsNothing) {
  Open({Macro(u"Keys", PressA(F()))});
  ASSERT_TRUE(SelectMacro(0));
  ASSERT_TRUE(SelectRow(1));
  const auto before = Snapshot();
  ModalAnswers answers;
  // One cancel for the edit dialog and one for the delete question. Both must be used up, or one
  // of the two menu items never asked.
  answers.Add(DialogClass(), CancelDialog());
  answers.Add(DialogClass(), CancelDialog());
  PickMenu(u"Macro_Content_list", 1, u"menu_Content_Edit");
  PickMenu(u"Macro_Content_list", 1, u"menu_Content_Delete");
  EXPECT_EQ(answers.Pending(), 0u);
  EXPECT_TRUE(HoldsBytes(Stored(0).data, PressA(F())));
  ExpectNothingDone(before);
}

// An answer that changes nothing is no change: no file, no job.
TEST_P(MacroPanelRows, AStepEditedToTheValueItHadWritesAndSendsNothing) {
  Open({Macro(u"Keys", PressA(F()))});
  ASSERT_TRUE(SelectMacro(0));
  ASSERT_TRUE(SelectRow(1));
  const auto before = Snapshot();
  ModalAnswers answers;
  // The delay already in row 1 is 48 ms, so this is "6" where the unit is 8 and "48" where it is
  // 1: the dialog is confirmed, yet the value stays the same.
  answers.Add(DialogClass(), Confirm(Units(48)));
  PickMenu(u"Macro_Content_list", 1, u"menu_Content_Edit");
  EXPECT_EQ(answers.Pending(), 0u);
  EXPECT_TRUE(HoldsBytes(Stored(0).data, PressA(F())));
  ExpectNothingDone(before);
}

// The dialog edits a copy: when its macro is no longer where it was once
// the dialog closes, the answer goes nowhere rather than to whatever is
// selected then.
TEST_P(MacroPanelRows, AnAnswerWhoseMacroWentMeanwhileChangesNothing) {
  macros::MacroPanel& panel = Open({Macro(u"One", PressA(F())), Macro(u"Two", PressA(F()))});
  ASSERT_TRUE(SelectMacro(0));
  ASSERT_TRUE(SelectRow(1));
  // Keeps hold of the first macro's entry, so its bytes can still be read once it has left the
  // list.
  const MacroEntryPtr one = MacroListOf(F()).at(0);
  ModalAnswers answers;
  // Runs while the edit dialog is open. It deletes the macro being edited, lets the panel show
  // that, and only then confirms the dialog with 800 ms. The second macro has by then moved to
  // index 0, so an answer applied by index alone would change the wrong steps.
  answers.Add(DialogClass(), [&](UiDriver& d, kit::CWindowWnd& w) {
    panel.ShowChange(panel.Store().DeleteMacro({.file = {}, .index = 0}));
    Confirm(Units(800))(d, w);
  });
  PickMenu(u"Macro_Content_list", 1, u"menu_Content_Edit");
  EXPECT_EQ(answers.Pending(), 0u);
  // Neither the removed entry nor the macro that took its place may receive the 800 ms; both
  // started from the same bytes, so both are compared with them.
  EXPECT_TRUE(HoldsBytes(one->data, PressA(F())));
  ASSERT_EQ(MacroListOf(F()).size(), 1u);
  EXPECT_TRUE(HoldsBytes(Stored(0).data, PressA(F()))) << "the macro now at its place keeps its steps";
}

// Walks from three rows down to none. Deleting row 2 moves the selection to row 1, the new last
// one; deleting row 0 when it is the only row leaves no selection, shown as -1.
TEST_P(MacroPanelRows, DeletingTheLastRowSelectsTheNewLastAndTheOnlyRowLeavesNoStep) {
  Open({Macro(u"Keys", PressA(F()))});
  ASSERT_TRUE(SelectMacro(0));
  ASSERT_TRUE(SelectRow(2));
  ModalAnswers answers;
  for (int i = 0; i < 3; ++i) answers.Add(DialogClass(), Confirm(u""));
  PickMenu(u"Macro_Content_list", 2, u"menu_Content_Delete");
  EXPECT_EQ(ContentRows().size(), 2u);
  EXPECT_EQ(driver_->Selection(Name(u"Macro_Content_list")), 1);
  PickMenu(u"Macro_Content_list", 1, u"menu_Content_Delete");
  ASSERT_TRUE(SelectRow(0));
  PickMenu(u"Macro_Content_list", 0, u"menu_Content_Delete");
  EXPECT_EQ(answers.Pending(), 0u);
  EXPECT_THAT(ContentRows(), IsEmpty());
  EXPECT_EQ(driver_->Selection(Name(u"Macro_Content_list")), -1);
  const macros::MacroTraits& traits = macros::TraitsOf(F());
  // A macro emptied by hand is still encoded, with its loop settings and a count of 1. It is not
  // the all-zero field that a newly added macro has.
  const Bytes empty = macros::EncodeMacroBytes(traits, {}, {.loopMode = 0, .loopContinue = 1, .count = 1});
  EXPECT_EQ(Stored(0).data, empty) << "encoded with no events";
  ExpectStoredInFile(0, empty);
  EXPECT_THAT(warnings_, IsEmpty());
}

// Opens the panel without choosing a macro, so the combo pick has nothing to insert into. No
// answer is queued, and no dialog may appear that would need one.
TEST_P(MacroPanelRows, WithoutASelectedMacroNoRowOperationRuns) {
  Open({Macro(u"Keys", PressA(F()))});
  const auto before = Snapshot();
  ModalAnswers answers;
  ASSERT_TRUE(driver_->Select(Name(u"macro_insert_combo"), kDelay));
  Settle();
  EXPECT_THAT(answers.Seen(), IsEmpty()) << "no dialog without a macro";
  ExpectNothingDone(before);
}

INSTANTIATE_TEST_SUITE_P(ListPanels, MacroPanelRows, ::testing::ValuesIn(kListPanelCases), testsupport::CaseName());

// The N8Px group's room: a macro that fills the N8RB field takes no step,
// asks nothing, and the combo keeps showing the choice.
class MacroPanelRoom : public MacroOperationsTest {
 protected:
  MacroPanelRoom() : MacroOperationsTest(DeviceFamily::N8RB) {}
};

// Fills the field to its last byte: 2 bytes in front, 242 steps of 2 bytes and 2 bytes behind make
// 488, which the assertion ties to the field's size. Should that size change, the loop count has
// to change with it.
TEST_F(MacroPanelRoom, AFullN8RBMacroRefusesEveryItemAndChangesNothing) {
  Bytes full = {0xFD, 0x01};
  for (int i = 0; i < 242; ++i) full.insert(full.end(), {0x82, 0x04});
  full.insert(full.end(), {0xFC, 0x00});
  ASSERT_EQ(full.size(), static_cast<size_t>(N8RB_MACRO_DATA_FIELD_SIZE));
  Open({Macro(u"Full", full)});
  ASSERT_TRUE(SelectMacro(0));
  const auto before = Snapshot();
  ModalAnswers answers;
  for (int item : {kDelay, kLeftClick, kMove}) {
    Insert(item);
    // The refusal comes before any dialog and leaves the combo alone. This differs from a finished
    // or cancelled insertion, after which the selection is -1.
    EXPECT_EQ(driver_->Selection(Name(u"macro_insert_combo")), item);
  }
  EXPECT_THAT(answers.Seen(), IsEmpty());
  EXPECT_EQ(Stored(0).data, full);
  // One row for each two-byte step, so none was dropped when the full field was decoded.
  EXPECT_EQ(ContentRows().size(), 242u);
  ExpectNothingDone(before);
}

// --- Editing -------------------------------------------------------------------------

struct EditCase : testsupport::NamedCase {
  DeviceFamily family;
  Bytes start;
  int row;
  Answer answer;
  std::u16string first;
  std::u16string second;
  // Read according to the answer: a button's index in the dialog for Button, where 0 is left and 2
  // is middle, or a virtual key code for Key. It is 0 and unused for Values.
  uint32_t keyOrButton;
  Bytes stored;
  RowShown shown;
};

class MacroPanelEdit : public MacroOperationsTest, public ::testing::WithParamInterface<EditCase> {
 protected:
  MacroPanelEdit() : MacroOperationsTest(GetParam().family) {}
};

// Selects the row, opens its editor from the menu and answers with the kind of value the case
// names. Comparing the complete stored bytes is what shows that the other rows, and the matching
// release of an edited press, were left alone.
TEST_P(MacroPanelEdit, TheRowsEditorChangesThatRowAloneAndSavesIt) {
  const EditCase& c = GetParam();
  Open({Macro(u"Steps", c.start)});
  ASSERT_TRUE(SelectMacro(0));
  ASSERT_TRUE(SelectRow(c.row));
  EMU(F(), emu_clear_call_log)();
  {
    ModalAnswers answers;
    if (c.answer == Answer::Values) answers.Add(DialogClass(), Confirm(c.first, c.second));
    if (c.answer == Answer::Button) answers.Add(DialogClass(), ConfirmButton(static_cast<int>(c.keyOrButton)));
    if (c.answer == Answer::Key) answers.Add(DialogClass(), ConfirmKey(c.keyOrButton));
    PickMenu(u"Macro_Content_list", c.row, u"menu_Content_Edit");
    EXPECT_EQ(answers.Pending(), 0u) << "the row's editor was asked";
  }
  EXPECT_EQ(Stored(0).data, c.stored);
  ExpectStoredInFile(0, c.stored);
  const std::vector<ShownRow> rows = ContentRows();
  ASSERT_LT(static_cast<size_t>(c.shown.row), rows.size());
  if (!c.shown.caption.empty()) {
    EXPECT_EQ(rows[c.shown.row].caption, CWideString(c.shown.caption));
  }
  EXPECT_EQ(rows[c.shown.row].icon, c.shown.icon);
  // The rows may be rebuilt after an edit, but the selection has to be the same row afterwards, so
  // a further edit or delete acts on the step the user was working on.
  EXPECT_EQ(driver_->Selection(Name(u"Macro_Content_list")), c.row) << "the edited row stays selected";
  EXPECT_THAT(warnings_, IsEmpty());
  EXPECT_THAT(pagetest::EmuCallNames(F()), IsEmpty()) << "the macro is on no device";
}

// A left click in three rows: press, 50 ms (0x0032), release.
const Bytes kN8PxClick = {0xFD, 0x01, 0xA1, 0xFE, 0x00, 0x32, 0x21, 0xFC, 0x00};

// The same answer of 255 means different times: the T2W stores it in one byte as steps of 8 ms,
// 255 * 8 = 2040 ms, while the N8PA stores 0x00FF and shows 255 ms. On the T2W the two axes of a
// move are separate rows, so changing X from 3 to 12 turns 0x03 into 0x0C and leaves the Y row's
// -4 as it was. Changing the key of a press from A to B moves 0x04 to 0x05 in that row only; the
// release still names A.
INSTANTIATE_TEST_SUITE_P(
    RowKinds, MacroPanelEdit,
    ::testing::Values(
        // The press goes to the middle button; its release stays the left one's.
        EditCase{{"N8PA_LeftPressToMiddle"}, DeviceFamily::N8PA, kN8PxClick, 0, Answer::Button, u"", u"", 2,
                 {0xFD, 0x01, 0xA4, 0xFE, 0x00, 0x32, 0x21, 0xFC, 0x00}, {0, u"", 2}},
        EditCase{{"T2W_LeftPressToMiddle"}, DeviceFamily::T2W,
                 WithCheckByte({0x00, 0x08, 0xFD, 0x00, 0xA1, 0xFE, 0x06, 0x21, 0xFC}), 0,
                 Answer::Button, u"", u"", 2,
                 WithCheckByte({0x00, 0x08, 0xFD, 0x00, 0xA4, 0xFE, 0x06, 0x21, 0xFC}), {0, u"", 2}},
        EditCase{{"T2W_Driver_RightReleaseToLeft"}, DeviceFamily::T2W_Driver,
                 WithCheckByte({0x00, 0x00, 0x08, 0xFD, 0x00, 0xA2, 0xFE, 0x06, 0x22, 0xFC}), 2,
                 Answer::Button, u"", u"", 0,
                 WithCheckByte({0x00, 0x00, 0x08, 0xFD, 0x00, 0xA2, 0xFE, 0x06, 0x21, 0xFC}),
                 {2, u"", 1}},
        EditCase{{"T2W_Delay255Is2040ms"}, DeviceFamily::T2W, kT2WPressA, 1, Answer::Values, u"255", u"", 0,
                 WithCheckByte({0x00, 0x0A, 0xFD, 0x00, 0x82, 0x04, 0xFE, 0xFF, 0x02, 0x04, 0xFC}),
                 {1, u"2040 ms", 0}},
        EditCase{{"N8PA_Delay255Is255ms"}, DeviceFamily::N8PA, kN8PxPressA, 1, Answer::Values, u"255", u"", 0,
                 {0xFD, 0x01, 0x82, 0x04, 0xFE, 0x00, 0xFF, 0x02, 0x04, 0xFC, 0x00}, {1, u"255 ms", 0}},
        EditCase{{"N8PC_MoveMinus1And5"}, DeviceFamily::N8PC, {0xFD, 0x01, 0x04, 0x00, 0x00, 0xFC, 0x00}, 0,
                 Answer::Values, u"-1", u"5", 0, {0xFD, 0x01, 0x04, 0xFF, 0x05, 0xFC, 0x00}, {0, u"X: -1  Y: 5", 3}},
        EditCase{{"T2W_MoveX12"}, DeviceFamily::T2W,
                 WithCheckByte({0x00, 0x08, 0xFD, 0x00, 0xFB, 0x03, 0xFA, 0xFC, 0xFC}), 0,
                 Answer::Values, u"12", u"", 0,
                 WithCheckByte({0x00, 0x08, 0xFD, 0x00, 0xFB, 0x0C, 0xFA, 0xFC, 0xFC}), {0, u"", 3}},
        EditCase{{"N8RB_KeyAToB"}, DeviceFamily::N8RB, kN8PxPressA, 0, Answer::Key, u"", u"", 'B',
                 {0xFD, 0x01, 0x82, 0x05, 0xFE, 0x00, 0x30, 0x02, 0x04, 0xFC, 0x00}, {0, u"", 2}}),
    testsupport::CaseName());

// A modifier row keeps its kind: it takes a modifier key only, never a
// key's code as its bit.
class MacroPanelModifierRow : public MacroOperationsTest {
 protected:
  MacroPanelModifierRow() : MacroOperationsTest(DeviceFamily::N8PA) {}
};

TEST_F(MacroPanelModifierRow, TakesAModifierKeyOnly) {
  // Two rows, the modifier's press (0x81) and its release (0x01), each followed by the modifier's
  // bit, here 0x01 for Ctrl.
  Open({Macro(u"Ctrl", {0xFD, 0x01, 0x81, 0x01, 0x01, 0x01, 0xFC, 0x00})});
  ASSERT_TRUE(SelectMacro(0));
  ASSERT_TRUE(SelectRow(0));
  const auto before = Snapshot();
  ModalAnswers answers;
  // The dialog accepts the key, so the refusal has to come after it closes: the answer is used up
  // and still nothing is written.
  answers.Add(DialogClass(), ConfirmKey('B'));
  PickMenu(u"Macro_Content_list", 0, u"menu_Content_Edit");
  EXPECT_EQ(answers.Pending(), 0u);
  ExpectNothingDone(before);

  constexpr uint32_t kVkLeftShift = 0xA0;
  answers.Add(DialogClass(), ConfirmKey(kVkLeftShift));
  PickMenu(u"Macro_Content_list", 0, u"menu_Content_Edit");
  // Only the press row's bit goes from 0x01 to 0x02; the release row keeps Ctrl's, as edits act on
  // a single row.
  EXPECT_EQ(Stored(0).data, (Bytes{0xFD, 0x01, 0x81, 0x02, 0x01, 0x01, 0xFC, 0x00}));
  EXPECT_EQ(ContentRows().at(0).caption, CWideString(u"Shift"));
}

}  // namespace
}  // namespace macropaneltest
