// The steps of a macro changed by hand, on its rows: every insert combo item
// per group with the bytes it encodes to, the room refusal at each family's
// field, the editor each row kind gets and what an edit makes of it,
// deletion (a keyboard move as one pair), and answers that change nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "macros/MacroByteCode.h"
#include "macros/MacroRowEdits.h"
#include "macros/MacroRows.h"
#include "macros/MacroTraits.h"
#include "storage/MacroFiles.h"
#include "tests/support/NamedCases.h"

namespace {

using macros::InsertItem;
using macros::LoopSettings;
using macros::MacroEditMode;
using macros::MacroRow;
using macros::RowChange;
using macros::RowEditKind;
using macros::StepValues;
using Bytes = std::vector<uint8_t>;
using Rows = std::vector<MacroRow>;

// The loop setting passed in nearly every call. It adds to the encoded size, so the room tests
// depend on it: on the keyboard a first field of 1 instead of 0 costs one more byte.
constexpr LoopSettings kOnce{0, 1, 1};

const macros::MacroTraits& Traits(DeviceFamily family) { return macros::TraitsOf(family); }

// Whole macro as stored, including the bytes a family puts before and after the steps. The loop
// setting is fixed, so two results for the same family differ only by their rows.
Bytes Encoded(DeviceFamily family, const Rows& rows) { return macros::EncodeMacroBytes(Traits(family), rows, kOnce); }

// The part must occur as one unbroken run, so a case that lists neighbouring bytes also checks the
// place of the new steps. An empty part would match any encoding that has bytes, so a case without
// bytes would check nothing here.
bool Contains(const Bytes& bytes, const Bytes& part) {
  return std::search(bytes.begin(), bytes.end(), part.begin(), part.end()) != bytes.end();
}

// The step dialog's answers as it gives them.
StepValues Key(int32_t code) {
  // Only the code is set. With the second text left at its default, the mouse families read the
  // answer as an ordinary key, not as a modifier.
  StepValues answer;
  answer.first = code;
  return answer;
}
// The second text is what marks the number as a modifier bit in the mouse families. The keyboard
// takes the same answer as a plain key code, as the cases with 0x91 show.
StepValues Modifier(int32_t bit) {
  StepValues answer;
  answer.first = bit;
  answer.secondText = u"Special";
  return answer;
}
// For delays, moves and button choices. A delay is given in the dialog's units, so 10 means 80 ms
// on T2W and 10 ms on N8PC.
StepValues Numbers(int32_t first, int32_t second = 0) {
  StepValues answer;
  answer.first = first;
  answer.second = second;
  return answer;
}

// Two keys pressed and released, with a delay inside the first, in the codes of the mouse
// families: 0x82 presses a key, 0x02 releases it and 0xFE waits. Valid row indexes are 0 to 4,
// which the refusal at row 5 relies on.
const Rows kN8PxFive = {{0x82, 4}, {0xFE, 10}, {0x02, 4}, {0x82, 5}, {0x02, 5}};
// The keyboard uses the same numbers differently: 0x81 and 0x01 press and release a key here,
// while in the mouse families they are modifiers. A move is two neighbouring rows of code 0x03, X
// first, so rows 1 and 2 belong together.
const Rows kKeyboardMove = {{0x81, 4}, {0x03, 1}, {0x03, 2}, {0x01, 4}};

// ---------------------------------------------------------------------------
// Insertion: every combo item, placed after the selected row or at the end.

struct InsertCase : testsupport::NamedCase {
  // These fields are filled by position after the name in the base, so a changed order here has to
  // be followed in every case below.
  DeviceFamily family;
  Rows rows;
  // Index of the row the new steps follow, or -1 to append them at the end.
  int selected;
  InsertItem item;
  // Empty for the clicks, which ask no dialog. For the other items an empty answer means a
  // cancelled dialog.
  std::optional<StepValues> answer;
  Rows expected;
  Bytes encodedPart;  // the inserted steps with their neighbours, as stored
};

class Insertion : public ::testing::TestWithParam<InsertCase> {};

// The selection is expected to stay where it was, even at -1, and not to move to the new rows. The
// assertion has to stop the test on a refusal, since the following lines read the result.
TEST_P(Insertion, PutsTheItemsRowsInPlace) {
  const InsertCase& c = GetParam();
  const auto change = macros::InsertMacroRow(Traits(c.family), c.rows, kOnce, c.selected, c.item, c.answer);
  ASSERT_TRUE(change.has_value());
  EXPECT_EQ(change->rows, c.expected);
  EXPECT_EQ(change->selection, c.selected);
  EXPECT_TRUE(Contains(Encoded(c.family, change->rows), c.encodedPart));
}

// What a row shows is what the macro plays: loaded again, the same rows.
TEST_P(Insertion, ShowsWhatTheMacroStores) {
  const InsertCase& c = GetParam();
  const auto change = macros::InsertMacroRow(Traits(c.family), c.rows, kOnce, c.selected, c.item, c.answer);
  ASSERT_TRUE(change.has_value());
  // The round trip catches a row that holds more than its bytes can. A T2W click showing 50 ms
  // would be stored as 6 units and come back as 48, so the row must already say 48 when it is
  // inserted.
  EXPECT_EQ(macros::DecodeMacroBytes(Traits(c.family), Encoded(c.family, change->rows)).rows, change->rows);
}

// A click becomes three rows: press, delay, release. Mouse families store a press or release as
// one byte, the keyboard as a code and a button. A delay is 0xFE with one byte of 8 ms units on
// T2W, and a code with two bytes, high byte first, elsewhere: 50 is 0x00 0x32. A packed move holds
// X in the high byte and Y in the low one, so -1 and 2 give 0xFF02. Steps are limited to -128 to
// 127, which turns 300 and -300 into 0x7F80.
INSTANTIATE_TEST_SUITE_P(
    Items, Insertion,
    ::testing::Values(
        InsertCase{"N8PALeftClickAfterRow2", DeviceFamily::N8PA, kN8PxFive, 2, InsertItem::LeftClick, std::nullopt,
                   {{0x82, 4}, {0xFE, 10}, {0x02, 4}, {0xA1, 0xA1}, {0xFE, 50}, {0x21, 0x21}, {0x82, 5}, {0x02, 5}},
                   {0x02, 0x04, 0xA1, 0xFE, 0x00, 0x32, 0x21, 0x82, 0x05}},
        InsertCase{"N8PALeftClickAppended", DeviceFamily::N8PA, kN8PxFive, -1, InsertItem::LeftClick, std::nullopt,
                   {{0x82, 4}, {0xFE, 10}, {0x02, 4}, {0x82, 5}, {0x02, 5}, {0xA1, 0xA1}, {0xFE, 50}, {0x21, 0x21}},
                   {0x02, 0x05, 0xA1, 0xFE, 0x00, 0x32, 0x21, 0xFC, 0x00}},
        InsertCase{"KeyboardLeftClick", DeviceFamily::R4K, {}, -1, InsertItem::LeftClick, std::nullopt,
                   {{0x82, 1}, {0x04, 50}, {0x02, 1}}, {0x82, 0x01, 0x04, 0x00, 0x32, 0x02, 0x01}},
        InsertCase{"KeyboardMiddleClick", DeviceFamily::R4K, {}, -1, InsertItem::MiddleClick, std::nullopt,
                   {{0x82, 4}, {0x04, 50}, {0x02, 4}}, {0x82, 0x04, 0x04, 0x00, 0x32, 0x02, 0x04}},
        // One value shown and stored: 48 ms, six units of 8 ms.
        InsertCase{"T2WLeftClickDelayInWholeUnits", DeviceFamily::T2W, {}, -1, InsertItem::LeftClick, std::nullopt,
                   {{0xA1, 0xA1}, {0xFE, 48}, {0x21, 0x21}}, {0xFD, 0x00, 0xA1, 0xFE, 0x06, 0x21, 0xFC}},
        InsertCase{"T2WDriverRightClick", DeviceFamily::T2W_Driver, {}, -1, InsertItem::RightClick, std::nullopt,
                   {{0xA2, 0xA2}, {0xFE, 48}, {0x22, 0x22}}, {0xA2, 0xFE, 0x06, 0x22, 0xFC}},
        InsertCase{"N8RBMiddleClick", DeviceFamily::N8RB, {}, -1, InsertItem::MiddleClick, std::nullopt,
                   {{0xA4, 0xA4}, {0xFE, 50}, {0x24, 0x24}}, {0xA4, 0xFE, 0x00, 0x32, 0x24}},
        InsertCase{"T2WDelayTenUnits", DeviceFamily::T2W, {}, -1, InsertItem::Delay, Numbers(10), {{0xFE, 80}},
                   {0xFE, 0x0A}},
        InsertCase{"N8PCDelayTenMs", DeviceFamily::N8PC, {}, -1, InsertItem::Delay, Numbers(10), {{0xFE, 10}},
                   {0xFE, 0x00, 0x0A}},
        // Past the byte code's 16 bits the delay is its largest.
        InsertCase{"KeyboardDelayKeptInItsField", DeviceFamily::R4K, {}, -1, InsertItem::Delay, Numbers(70000),
                   {{0x04, 65535}}, {0x04, 0xFF, 0xFF}},
        InsertCase{"N8PAMoveMinusOneTwo", DeviceFamily::N8PA, {}, -1, InsertItem::Move, Numbers(-1, 2),
                   {{0x04, 0xFF02}}, {0x04, 0xFF, 0x02}},
        InsertCase{"N8PAMoveStepsKeptInAByte", DeviceFamily::N8PA, {}, -1, InsertItem::Move, Numbers(300, -300),
                   {{0x04, 0x7F80}}, {0x04, 0x7F, 0x80}},
        InsertCase{"T2WMoveThreeMinusFour", DeviceFamily::T2W, {}, -1, InsertItem::Move, Numbers(3, -4),
                   {{0xFB, 3}, {0xFA, -4}}, {0xFB, 0x03, 0xFA, 0xFC}},
        InsertCase{"KeyboardMoveIsOnePair", DeviceFamily::R4K, {}, -1, InsertItem::Move, Numbers(5, -6),
                   {{0x03, 5}, {0x03, -6}}, {0x03, 0x05, 0xFA}},
        // Right Ctrl in the mouse families' dialog: the bit and "Special".
        InsertCase{"T2WRightCtrlIsAModifier", DeviceFamily::T2W, {{0x82, 4}, {0xFE, 16}, {0x02, 4}}, 0,
                   InsertItem::KeyPress, Modifier(1), {{0x82, 4}, {0x81, 1}, {0xFE, 16}, {0x02, 4}},
                   {0x82, 0x04, 0x81, 0x01, 0xFE, 0x02}},
        InsertCase{"N8RBShiftReleaseIsAModifier", DeviceFamily::N8RB, {}, -1, InsertItem::KeyRelease, Modifier(2),
                   {{0x01, 2}}, {0xFD, 0x01, 0x01, 0x02, 0xFC}},
        InsertCase{"N8PCKeyRelease", DeviceFamily::N8PC, {}, -1, InsertItem::KeyRelease, Key(4), {{0x02, 4}},
                   {0x02, 0x04}},
        // The keyboard's dialog names modifier keys by their codes.
        InsertCase{"KeyboardKeyPressTakesTheCode", DeviceFamily::R4K, {}, -1, InsertItem::KeyPress, Modifier(0x91),
                   {{0x81, 0x91}}, {0x81, 0x91}},
        // After the X row of a keyboard move the new step follows its Y.
        InsertCase{"KeyboardAfterAMoveFollowsItsY", DeviceFamily::R4K, kKeyboardMove, 1, InsertItem::KeyPress, Key(5),
                   {{0x81, 4}, {0x03, 1}, {0x03, 2}, {0x81, 5}, {0x01, 4}}, {0x03, 0x01, 0x02, 0x81, 0x05}}),
    testsupport::CaseName());

// ---------------------------------------------------------------------------
// Insertions that change nothing.

struct RefusedCase : testsupport::NamedCase {
  // The same inputs as an accepted insertion but no expected rows, because a refusal returns no
  // rows at all.
  DeviceFamily family;
  Rows rows;
  int selected;
  InsertItem item;
  std::optional<StepValues> answer;
};

class RefusedInsertion : public ::testing::TestWithParam<RefusedCase> {};

// An empty result is the one sign of a refusal, whatever its cause. The caller keeps its old rows,
// and there is no partly changed list to undo.
TEST_P(RefusedInsertion, ChangesNothing) {
  const RefusedCase& c = GetParam();
  EXPECT_FALSE(macros::InsertMacroRow(Traits(c.family), c.rows, kOnce, c.selected, c.item, c.answer).has_value());
}

// Each case has a single reason to fail. A bit value of 3 would be two modifiers at once, where a
// row takes one of 1, 2, 4 or 8. The code 0x0104 cut to a byte would become 0x04, a different key.
// The click needs no answer, so its refusal comes from row 5 being past the last index, 4.
INSTANTIATE_TEST_SUITE_P(
    Answers, RefusedInsertion,
    ::testing::Values(RefusedCase{"CancelledDialog", DeviceFamily::T2W, kN8PxFive, 1, InsertItem::KeyPress,
                                  std::nullopt},
                      RefusedCase{"KeyModeWithoutAKey", DeviceFamily::N8PA, kN8PxFive, 1, InsertItem::KeyPress, Key(0)},
                      RefusedCase{"KeyboardKeyModeWithoutAKey", DeviceFamily::R4K, {}, -1, InsertItem::KeyRelease,
                                  Key(0)},
                      RefusedCase{"ModifierBitOfNoModifier", DeviceFamily::T2W, {}, -1, InsertItem::KeyPress,
                                  Modifier(3)},
                      RefusedCase{"KeyCodeWiderThanAByte", DeviceFamily::N8RB, {}, -1, InsertItem::KeyPress,
                                  Key(0x0104)},
                      RefusedCase{"SelectedRowNoLongerThere", DeviceFamily::N8PC, kN8PxFive, 5, InsertItem::LeftClick,
                                  std::nullopt}),
    testsupport::CaseName());

// Index 6 is the last item and 7 is already outside, while -1 is what a combo without a choice
// gives. An item with no dialog mode, such as a click, is to be inserted straight away, without an
// answer.
TEST(InsertItems, ComboRowsAndTheModesTheyAskIn) {
  EXPECT_EQ(macros::InsertItemAt(-1), std::nullopt);
  EXPECT_EQ(macros::InsertItemAt(7), std::nullopt);
  EXPECT_EQ(macros::InsertItemAt(6), InsertItem::Move);
  EXPECT_EQ(macros::InsertDialogMode(InsertItem::KeyRelease), MacroEditMode::Key);
  EXPECT_EQ(macros::InsertDialogMode(InsertItem::Delay), MacroEditMode::Delay);
  EXPECT_EQ(macros::InsertDialogMode(InsertItem::Move), MacroEditMode::Move);
  EXPECT_EQ(macros::InsertDialogMode(InsertItem::RightClick), std::nullopt);
}

// ---------------------------------------------------------------------------
// Each family: the room, the same item twice, the last row deleted.

struct FamilyCase : testsupport::NamedCase {
  // The family is the whole parameter. Sizes and limits come from its traits, so these tests hold
  // for rooms of different length without numbers of their own.
  DeviceFamily family;
};

class EachFamily : public ::testing::TestWithParam<FamilyCase> {
 protected:
  // Set while the fixture is constructed. This works because GoogleTest stores the parameter
  // before it creates the test object.
  const macros::MacroTraits& traits_ = Traits(GetParam().family);

  // Key presses inserted at the end until the macro takes one no more (two
  // bytes each: an insertion that is never refused stops past the room).
  Rows Filled() const {
    Rows rows;
    // The bound keeps a missing refusal from looping forever. With a room of 488 bytes it lets the
    // loop reach 245 rows, which are 490 bytes of steps, so the size check in the next test fails
    // instead of the run hanging.
    while (rows.size() <= traits_.insertRoom / 2) {
      // The check for room is made with the rows so far, so the loop ends at the first key that
      // does not fit and leaves at most one spare byte.
      auto change = macros::InsertStepRow(traits_, rows, kOnce, -1, InsertItem::KeyPress, Key(4));
      if (!change) break;
      rows = std::move(change->rows);
    }
    return rows;
  }
};

// No item takes fewer than two bytes in any family, so a macro that cannot take another key must
// refuse all of them. Both the check made before a dialog opens and the insertion itself have to
// say no.
TEST_P(EachFamily, InsertsUpToTheRoomAndRefusesEveryItemPastIt) {
  const Rows filled = Filled();
  const size_t size = macros::EncodedSize(traits_, filled, kOnce);
  EXPECT_LE(size, traits_.insertRoom);
  EXPECT_GT(size + 2, traits_.insertRoom);  // a key takes two bytes
  for (int item = 0; item < macros::kInsertItemCount; ++item) {
    // Dereferenced without a check, which relies on every index below the item count giving an
    // item.
    const InsertItem insertItem = *macros::InsertItemAt(item);
    SCOPED_TRACE(item);
    EXPECT_FALSE(macros::HasRoomToInsert(traits_, filled, kOnce, insertItem));
    // Row 0 exists, and 4 is a valid key, delay and move step, so neither the selection nor the
    // answer can be the cause of the refusal. Only the room is left.
    EXPECT_FALSE(macros::InsertMacroRow(traits_, filled, kOnce, 0, insertItem, Numbers(4, 4)).has_value());
  }
}

// Taking one key off a full macro frees two bytes, three at most with the spare one. That is
// enough for a key, but the shortest click takes four bytes on T2W, five in the other mouse
// families and seven on the keyboard.
TEST_P(EachFamily, AKeyFitsWhereAClickWouldOutgrowTheRoom) {
  Rows rows = Filled();
  rows.pop_back();
  EXPECT_TRUE(macros::HasRoomToInsert(traits_, rows, kOnce, InsertItem::KeyPress));
  EXPECT_FALSE(macros::HasRoomToInsert(traits_, rows, kOnce, InsertItem::LeftClick));
  // Inserted after the first row and not at the end: the room depends on the total size, not on
  // the place.
  const auto key = macros::InsertStepRow(traits_, rows, kOnce, 0, InsertItem::KeyRelease, Key(7));
  ASSERT_TRUE(key.has_value());
  EXPECT_LE(macros::EncodedSize(traits_, key->rows, kOnce), traits_.insertRoom);
  // The click function is called directly, so it has to check the room itself and not rely on its
  // caller having asked first.
  EXPECT_FALSE(macros::InsertClickRows(traits_, rows, kOnce, -1, InsertItem::LeftClick).has_value());
}

// The room is the record's data field: nothing the file writer would cut.
TEST_P(EachFamily, RoomIsTheRecordsDataField) {
  EXPECT_EQ(traits_.insertRoom, MacroFileRecord::Of(GetParam().family).dataSize);
}

// Inserting does not merge or replace equal steps. Two clicks are six rows, and the first three
// must equal the last three.
TEST_P(EachFamily, TheSameItemTwiceInsertsTwice) {
  const auto once = macros::InsertMacroRow(traits_, {}, kOnce, -1, InsertItem::LeftClick, std::nullopt);
  ASSERT_TRUE(once.has_value());
  const auto twice = macros::InsertMacroRow(traits_, once->rows, kOnce, -1, InsertItem::LeftClick, std::nullopt);
  ASSERT_TRUE(twice.has_value());
  // Must stop the test when it fails, because the comparison below steps three rows into the list
  // and needs six to stay inside it.
  ASSERT_EQ(twice->rows.size(), 6u);
  EXPECT_TRUE(std::equal(twice->rows.begin(), twice->rows.begin() + 3, twice->rows.begin() + 3));
}

// With no row left the selection becomes -1, the same value that means append, so the next
// insertion works on the empty list. The bytes must match those of a macro that never had a step.
TEST_P(EachFamily, TheOnlyRowDeletedLeavesAMacroWithoutEvents) {
  const auto one = macros::InsertStepRow(traits_, {}, kOnce, -1, InsertItem::KeyPress, Key(4));
  ASSERT_TRUE(one.has_value());
  const auto none = macros::DeleteRow(traits_, one->rows, 0);
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->rows.empty());
  EXPECT_EQ(none->selection, -1);
  EXPECT_EQ(macros::EncodeMacroBytes(traits_, none->rows, kOnce), macros::EncodeMacroBytes(traits_, Rows{}, kOnce));
}

// The longest delay the dialog takes survives the byte code, and the editor
// offers it back in the dialog's units.
TEST_P(EachFamily, TheLongestDelayIsStoredAsShown) {
  // The limit is in the dialog's units, while the row holds milliseconds on T2W. There 255 units
  // become a row of 2040, and the editor has to divide by 8 again to offer 255.
  const auto delay = macros::InsertStepRow(traits_, {}, kOnce, -1, InsertItem::Delay,
                                           Numbers(static_cast<int32_t>(traits_.delayMax)));
  ASSERT_TRUE(delay.has_value());
  const Rows& rows = delay->rows;
  EXPECT_EQ(macros::DecodeMacroBytes(traits_, macros::EncodeMacroBytes(traits_, rows, kOnce)).rows, rows);
  const auto editor = macros::RowEditorFor(traits_, rows, 0);
  ASSERT_TRUE(editor.has_value());
  EXPECT_EQ(editor->mode, MacroEditMode::Delay);
  EXPECT_EQ(editor->initial.first, traits_.delayMax);
}

// All six families, including the keyboard. The button edit test further down uses a shorter list
// of mouse families.
INSTANTIATE_TEST_SUITE_P(Families, EachFamily,
                         ::testing::Values(FamilyCase{"Keyboard", DeviceFamily::R4K}, FamilyCase{"T2W", DeviceFamily::T2W},
                                           FamilyCase{"T2W_Driver", DeviceFamily::T2W_Driver},
                                           FamilyCase{"N8PA", DeviceFamily::N8PA},
                                           FamilyCase{"N8PC", DeviceFamily::N8PC},
                                           FamilyCase{"N8RB", DeviceFamily::N8RB}),
                         testsupport::CaseName());

// N8RB with 480 bytes of steps: a click of five bytes would make 489, one
// past the field, although three bytes would still fit.
TEST(InsertionRoom, N8RBClickThatWouldOutgrowTheFieldIsRefused) {
  const auto& traits = Traits(DeviceFamily::N8RB);
  const Rows rows(240, MacroRow{0x82, 4});
  // 240 steps of two bytes are 480, and the bytes around them add 4. A delay of three bytes
  // reaches 487 and fits, while the click reaches 489. A check that asked only for the smallest
  // step would let the click through.
  ASSERT_EQ(macros::EncodedSize(traits, rows, kOnce), 484u);
  EXPECT_TRUE(macros::HasRoomToInsert(traits, rows, kOnce, InsertItem::Delay));
  EXPECT_FALSE(macros::HasRoomToInsert(traits, rows, kOnce, InsertItem::LeftClick));
  // Row 3 is a valid selection, so the refusal comes from the size alone, also for an insertion in
  // the middle.
  EXPECT_FALSE(macros::InsertClickRows(traits, rows, kOnce, 3, InsertItem::LeftClick).has_value());
}

// The keyboard's loop setting takes a byte more for stop and continue: the
// room counts it.
TEST(InsertionRoom, KeyboardCountsItsLoopSetting) {
  const auto& traits = Traits(DeviceFamily::R4K);
  // A keyboard delay takes three bytes. With a count the macro grows from 141 to 144 and is
  // accepted, with stop from 142 to 145 and is refused, which puts the limit at exactly 144.
  const Rows rows(69, MacroRow{0x81, 4});  // 2 + 138 + 1 bytes with a count, a byte more with stop
  const LoopSettings stop{1, 1, 1};
  EXPECT_TRUE(macros::InsertStepRow(traits, rows, kOnce, -1, InsertItem::Delay, Numbers(5)).has_value());
  EXPECT_FALSE(macros::InsertStepRow(traits, rows, stop, -1, InsertItem::Delay, Numbers(5)).has_value());
}

// ---------------------------------------------------------------------------
// The editor of each row kind, and the row as the dialog is to show it.

struct EditorCase : testsupport::NamedCase {
  DeviceFamily family;
  MacroRow row;
  // Empty when the row gets no editor. The mode and initial values of such a case are fillers that
  // the test does not compare.
  std::optional<RowEditKind> kind;
  MacroEditMode mode;
  StepValues initial;
};

// The dialog shows texts beside the numbers, and both are compared. A row kind that uses only the
// first field expects 0 and an empty text in the second.
StepValues Shown(int32_t first, const char16_t* firstText, int32_t second = 0, const char16_t* secondText = u"") {
  StepValues values;
  values.first = first;
  values.firstText = firstText;
  values.second = second;
  values.secondText = secondText;
  return values;
}

class RowEditor : public ::testing::TestWithParam<EditorCase> {};

TEST_P(RowEditor, FitsTheRowsKind) {
  const EditorCase& c = GetParam();
  // The row stands alone in its list, so the editor has to be found from its code, its value and
  // the family, without help from neighbours.
  const auto editor = macros::RowEditorFor(Traits(c.family), Rows{c.row}, 0);
  if (!c.kind) {
    EXPECT_FALSE(editor.has_value());
    return;
  }
  ASSERT_TRUE(editor.has_value());
  EXPECT_EQ(editor->kind, *c.kind);
  EXPECT_EQ(editor->mode, c.mode);
  EXPECT_EQ(editor->initial, c.initial);
}

constexpr auto kNone = std::nullopt;

// Values are turned back into what the dialog takes. A T2W row of 2040 is 255 units, and 0xFF05
// splits into -1 and 5 because the bytes are signed. An axis row fills its own field and shows 0
// in the other. Modifiers share the key mode, so only the kind and the text "Special" set them
// apart. The same code can differ by family: 0x82 is a key on T2W but a button on the keyboard,
// where it has no editor.
INSTANTIATE_TEST_SUITE_P(
    Rows, RowEditor,
    ::testing::Values(
        EditorCase{"T2WKey", DeviceFamily::T2W, {0x82, 4}, RowEditKind::Key, MacroEditMode::Key,
                   Shown(4, macros::KeyCaption(4).Str().c_str())},
        EditorCase{"T2WModifier", DeviceFamily::T2W, {0x81, 4}, RowEditKind::Modifier, MacroEditMode::Key,
                   Shown(4, u"Alt", 0, u"Special")},
        EditorCase{"N8PCModifierRelease", DeviceFamily::N8PC, {0x01, 2}, RowEditKind::Modifier, MacroEditMode::Key,
                   Shown(2, u"Shift", 0, u"Special")},
        EditorCase{"T2WDelayInUnits", DeviceFamily::T2W, {0xFE, 2040}, RowEditKind::Delay, MacroEditMode::Delay,
                   Shown(255, u"255")},
        EditorCase{"N8PADelayInMs", DeviceFamily::N8PA, {0xFE, 255}, RowEditKind::Delay, MacroEditMode::Delay,
                   Shown(255, u"255")},
        EditorCase{"T2WMoveX", DeviceFamily::T2W, {0xFB, 3}, RowEditKind::MoveX, MacroEditMode::MoveX,
                   Shown(3, u"3", 0, u"0")},
        EditorCase{"T2WMoveY", DeviceFamily::T2W, {0xFA, -4}, RowEditKind::MoveY, MacroEditMode::MoveY,
                   Shown(0, u"0", -4, u"-4")},
        EditorCase{"N8RBMove", DeviceFamily::N8RB, {0x04, 0xFF05}, RowEditKind::Move, MacroEditMode::Move,
                   Shown(-1, u"-1", 5, u"5")},
        EditorCase{"T2WRightRelease", DeviceFamily::T2W_Driver, {0x22, 0x22}, RowEditKind::Button,
                   MacroEditMode::MouseButton, Shown(macros::kStepRightButton, u"")},
        EditorCase{"N8PAMiddlePress", DeviceFamily::N8PA, {0xA4, 0xA4}, RowEditKind::Button,
                   MacroEditMode::MouseButton, Shown(macros::kStepMiddleButton, u"")},
        EditorCase{"KeyboardKey", DeviceFamily::R4K, {0x81, 4}, RowEditKind::Key, MacroEditMode::Key,
                   Shown(4, macros::KeyCaption(4).Str().c_str())},
        EditorCase{"KeyboardDelay", DeviceFamily::R4K, {0x04, 300}, RowEditKind::Delay, MacroEditMode::Delay,
                   Shown(300, u"300")},
        // Rows no editor fits get none: the X buttons (the dialog lists
        // three buttons), a move along one axis outside the T2W group, the
        // keyboard's moves and buttons (it edits keys and delays), codes
        // of no step.
        EditorCase{"T2WXButtonPress", DeviceFamily::T2W, {0xA8, 0xA8}, kNone, MacroEditMode::Key, {}},
        EditorCase{"N8PCXButtonRelease", DeviceFamily::N8PC, {0x30, 0x30}, kNone, MacroEditMode::Key, {}},
        EditorCase{"N8PAAxisMove", DeviceFamily::N8PA, {0xFB, 3}, kNone, MacroEditMode::Key, {}},
        EditorCase{"KeyboardMove", DeviceFamily::R4K, {0x03, 1}, kNone, MacroEditMode::Key, {}},
        EditorCase{"KeyboardButton", DeviceFamily::R4K, {0x82, 1}, kNone, MacroEditMode::Key, {}},
        EditorCase{"T2WUnknownCode", DeviceFamily::T2W, {0x55, 0}, kNone, MacroEditMode::Key, {}}),
    testsupport::CaseName());

// ---------------------------------------------------------------------------
// Edits: the row keeps its kind, only it changes, an unchanged value is no
// change.

const Rows kT2WClick = {{0xA1, 0xA1}, {0xFE, 48}, {0x21, 0x21}};
// Press and release of one key in the mouse families' codes. Editing or deleting one row must
// leave the other as it is, so a macro may end up pressing one key and releasing another.
const Rows kKeyPressRelease = {{0x82, 4}, {0x02, 4}};

struct EditCase : testsupport::NamedCase {
  DeviceFamily family;
  Rows rows;
  // Row to edit. The selection is expected to stay on it after the change.
  int row;
  StepValues answer;
  std::optional<Rows> expected;  // none: nothing changes
};

class RowEdit : public ::testing::TestWithParam<EditCase> {};

// An edit that is refused and an edit that gives the old value look the same to the caller: an
// empty result. So a value confirmed without a change does not count as a change to the macro.
TEST_P(RowEdit, ChangesOnlyTheRow) {
  const EditCase& c = GetParam();
  const auto change = macros::EditRow(Traits(c.family), c.rows, c.row, c.answer);
  if (!c.expected) {
    EXPECT_FALSE(change.has_value());
    return;
  }
  ASSERT_TRUE(change.has_value());
  EXPECT_EQ(change->rows, *c.expected);
  EXPECT_EQ(change->selection, c.row);
}

// The row's code decides how the answer is read. A T2W X row takes the first number and ignores
// the 99 in the second, and a Y row does the reverse. A button edit keeps press or release: 0xA1
// becomes 0xA4, and 0x22 becomes 0x21. Equality is tested on the converted value, so 10 units on a
// T2W row of 80 are no change. On a modifier row an answer without "Special" is refused, since its
// number would be a key code and not a bit.
INSTANTIATE_TEST_SUITE_P(
    Rows, RowEdit,
    ::testing::Values(
        EditCase{"T2WLeftPressToMiddle", DeviceFamily::T2W, kT2WClick, 0, Numbers(macros::kStepMiddleButton),
                 Rows{{0xA4, 0xA4}, {0xFE, 48}, {0x21, 0x21}}},
        EditCase{"N8PARightReleaseToLeft", DeviceFamily::N8PA, {{0x22, 0x22}}, 0, Numbers(macros::kStepLeftButton),
                 Rows{{0x21, 0x21}}},
        EditCase{"T2WNoButtonChosenIsACancel", DeviceFamily::T2W, kT2WClick, 0, Numbers(-1), std::nullopt},
        EditCase{"T2WDelay255Units", DeviceFamily::T2W, {{0xFE, 80}}, 0, Numbers(255), Rows{{0xFE, 2040}}},
        EditCase{"N8PADelay255Ms", DeviceFamily::N8PA, {{0xFE, 10}}, 0, Numbers(255), Rows{{0xFE, 255}}},
        EditCase{"KeyboardDelayKeptInItsField", DeviceFamily::R4K, {{0x04, 10}}, 0, Numbers(70000),
                 Rows{{0x04, 65535}}},
        EditCase{"N8PAMoveMinusOneFive", DeviceFamily::N8PA, {{0x04, 0}}, 0, Numbers(-1, 5),
                 Rows{{0x04, 255 * 256 + 5}}},
        EditCase{"T2WMoveXTwelve", DeviceFamily::T2W, {{0xFB, 3}, {0xFA, -4}}, 0, Numbers(12, 99),
                 Rows{{0xFB, 12}, {0xFA, -4}}},
        EditCase{"T2WMoveYFromTheSecondField", DeviceFamily::T2W, {{0xFB, 3}, {0xFA, -4}}, 1, Numbers(99, 7),
                 Rows{{0xFB, 3}, {0xFA, 7}}},
        EditCase{"N8RBKeyToAnotherKey", DeviceFamily::N8RB, kKeyPressRelease, 0, Key(5),
                 Rows{{0x82, 5}, {0x02, 4}}},
        // A key row captured with a modifier key becomes a modifier row.
        EditCase{"T2WKeyPressToControl", DeviceFamily::T2W, kKeyPressRelease, 0, Modifier(1),
                 Rows{{0x81, 1}, {0x02, 4}}},
        EditCase{"N8PCKeyReleaseToShift", DeviceFamily::N8PC, kKeyPressRelease, 1, Modifier(2),
                 Rows{{0x82, 4}, {0x01, 2}}},
        // A modifier row takes only a modifier key.
        EditCase{"T2WModifierToAlt", DeviceFamily::T2W_Driver, {{0x81, 1}}, 0, Modifier(4), Rows{{0x81, 4}}},
        EditCase{"T2WModifierRefusesAKey", DeviceFamily::T2W, {{0x81, 1}}, 0, Key(4), std::nullopt},
        EditCase{"N8PAModifierRefusesAKey", DeviceFamily::N8PA, {{0x01, 2}}, 0, Key(0x2C), std::nullopt},
        // The keyboard's dialog gives codes for every key; its second field
        // holds whatever the skin put there.
        EditCase{"KeyboardKeyTakesAModifierKeysCode", DeviceFamily::R4K, {{0x81, 4}}, 0, Modifier(0x91),
                 Rows{{0x81, 0x91}}},
        EditCase{"KeyModeWithoutAKeyIsACancel", DeviceFamily::N8PA, kKeyPressRelease, 0, Key(0), std::nullopt},
        EditCase{"SameKeyIsNoChange", DeviceFamily::T2W, kKeyPressRelease, 1, Key(4), std::nullopt},
        EditCase{"SameModifierIsNoChange", DeviceFamily::N8RB, {{0x81, 8}}, 0, Modifier(8), std::nullopt},
        EditCase{"SameDelayIsNoChange", DeviceFamily::T2W, {{0xFE, 80}}, 0, Numbers(10), std::nullopt},
        EditCase{"SameMoveIsNoChange", DeviceFamily::N8PC, {{0x04, 0xFF05}}, 0, Numbers(-1, 5), std::nullopt},
        EditCase{"SameButtonIsNoChange", DeviceFamily::T2W, kT2WClick, 2, Numbers(macros::kStepLeftButton),
                 std::nullopt},
        EditCase{"RowNoLongerThere", DeviceFamily::T2W, kT2WClick, 3, Numbers(1), std::nullopt},
        EditCase{"XButtonHasNoEditor", DeviceFamily::T2W, {{0xA8, 0xA8}}, 0, Numbers(0), std::nullopt},
        EditCase{"KeyboardMoveHasNoEditor", DeviceFamily::R4K, kKeyboardMove, 1, Numbers(5, 6), std::nullopt},
        EditCase{"KeyboardButtonHasNoEditor", DeviceFamily::R4K, {{0x82, 1}}, 0, Key(4), std::nullopt}),
    testsupport::CaseName());

// Each edit function keeps to its own rows.
TEST(RowEdits, AnEditorOfAnotherKindChangesNothing) {
  const auto& traits = Traits(DeviceFamily::T2W);
  // One row of each kind, in the order key, delay, X move, button, so that every function below
  // can be pointed at a row it must not touch.
  const Rows rows = {{0x82, 4}, {0xFE, 80}, {0xFB, 3}, {0xA1, 0xA1}};
  EXPECT_FALSE(macros::EditDelayRow(traits, rows, 0, Numbers(5)).has_value());
  EXPECT_FALSE(macros::EditKeyRow(traits, rows, 1, Key(5)).has_value());
  EXPECT_FALSE(macros::EditButtonRow(traits, rows, 2, macros::kStepRightButton).has_value());
  EXPECT_FALSE(macros::EditMoveRow(traits, rows, 3, Numbers(5, 5)).has_value());
  // The counterpart to the refusal above it: the same function with the same answer works on a
  // move row, so it was the row's kind that was refused.
  EXPECT_TRUE(macros::EditMoveRow(traits, rows, 2, Numbers(5, 5)).has_value());
}

// The keyboard is left out because its button rows have no editor.
class MouseFamily : public ::testing::TestWithParam<FamilyCase> {};

// The example in every mouse family: the press shows the middle
// button's press icon, the release keeps its left button.
TEST_P(MouseFamily, LeftPressEditedToMiddle) {
  const auto& traits = Traits(GetParam().family);
  const auto click = macros::InsertClickRows(traits, {}, kOnce, -1, InsertItem::LeftClick);
  ASSERT_TRUE(click.has_value());
  // Only the press is edited. Nothing pairs it with its release, so the result presses the middle
  // button and releases the left one.
  const auto edited = macros::EditButtonRow(traits, click->rows, 0, macros::kStepMiddleButton);
  ASSERT_TRUE(edited.has_value());
  EXPECT_EQ(edited->rows[0], (MacroRow{0xA4, 0xA4}));
  // The icon is worked out from the group and the code, so it must still be that of a press once
  // the code has changed.
  EXPECT_EQ(macros::DecodedRowIconIndex(traits.group, edited->rows[0].code), macros::kPressIcon);
  EXPECT_EQ(edited->rows[1], click->rows[1]);
  EXPECT_EQ(edited->rows[2], (MacroRow{0x21, 0x21}));
  const Bytes bytes = macros::EncodeMacroBytes(traits, edited->rows, kOnce);
  // The press is one byte with the delay code right behind it, and the release is followed
  // directly by the end byte 0xFC. Matching the pairs shows that the repeated button value of a
  // row is not stored.
  EXPECT_TRUE(Contains(bytes, {0xA4, 0xFE}));
  EXPECT_TRUE(Contains(bytes, {0x21, 0xFC}));
}

INSTANTIATE_TEST_SUITE_P(Families, MouseFamily,
                         ::testing::Values(FamilyCase{"T2W", DeviceFamily::T2W},
                                           FamilyCase{"T2W_Driver", DeviceFamily::T2W_Driver},
                                           FamilyCase{"N8PA", DeviceFamily::N8PA},
                                           FamilyCase{"N8PC", DeviceFamily::N8PC},
                                           FamilyCase{"N8RB", DeviceFamily::N8RB}),
                         testsupport::CaseName());

// A window that edits keyboard moves edits the pair from either row; a lone
// X row gets its Y back. (The keyboard window itself offers no move edit.)
TEST(RowEdits, AKeyboardMoveIsEditedAsOnePair) {
  // A copy, not a reference, because the next line changes it. The shared traits have to stay as
  // they are for the other tests.
  macros::MacroTraits traits = Traits(DeviceFamily::R4K);
  traits.rowEdits.moves = true;
  // Row 1 holds X and row 2 holds Y. From either one the editor must offer both numbers, and the
  // edit must write both rows while the selection stays on the row that was chosen.
  for (const int row : {1, 2}) {
    SCOPED_TRACE(row);
    const auto editor = macros::RowEditorFor(traits, kKeyboardMove, row);
    ASSERT_TRUE(editor.has_value());
    EXPECT_EQ(editor->mode, MacroEditMode::Move);
    EXPECT_EQ(editor->initial.first, 1);
    EXPECT_EQ(editor->initial.second, 2);
    const auto change = macros::EditMoveRow(traits, kKeyboardMove, row, Numbers(5, -6));
    ASSERT_TRUE(change.has_value());
    EXPECT_EQ(change->rows, (Rows{{0x81, 4}, {0x03, 5}, {0x03, -6}, {0x01, 4}}));
    EXPECT_EQ(change->selection, row);
  }
  // An X row without its Y cannot be stored as a move, which needs both bytes after its code. The
  // edit therefore adds the missing row, and the list grows from two rows to three.
  const auto lone = macros::EditMoveRow(traits, Rows{{0x81, 4}, {0x03, 1}}, 1, Numbers(5, -6));
  ASSERT_TRUE(lone.has_value());
  EXPECT_EQ(lone->rows, (Rows{{0x81, 4}, {0x03, 5}, {0x03, -6}}));
  // The pair already holds 1 and 2, so the comparison has to cover both rows before it reports no
  // change.
  EXPECT_FALSE(macros::EditMoveRow(traits, kKeyboardMove, 1, Numbers(1, 2)).has_value());
}

// ---------------------------------------------------------------------------
// Deletion: one row, or both rows of a keyboard move; the selection follows
// the list's rule.

struct DeleteCase : testsupport::NamedCase {
  DeviceFamily family;
  Rows rows;
  int row;
  Rows expected;
  // Index expected afterwards: the place of the first removed row, or the new last row if that
  // place is gone, or -1 when the list is empty.
  int selection;
};

class RowDeletion : public ::testing::TestWithParam<DeleteCase> {};

// The input rows are constants and the result is a new list, so the caller decides whether to take
// it over.
TEST_P(RowDeletion, RemovesTheRowsEvent) {
  const DeleteCase& c = GetParam();
  const auto change = macros::DeleteRow(Traits(c.family), c.rows, c.row);
  ASSERT_TRUE(change.has_value());
  EXPECT_EQ(change->rows, c.expected);
  EXPECT_EQ(change->selection, c.selection);
}

// Deleting keyboard row 2 also removes row 1, so the selection becomes 1, the first removed place,
// and not 2. With the move at the end only one row is left, and the selection drops to 0. In a run
// of four move rows the pairs are counted from the start of the run: row 2 is the X of the second
// move and takes row 3 with it. Pairing it with row 1 would join the X of one move to the Y of
// another.
INSTANTIATE_TEST_SUITE_P(
    Rows, RowDeletion,
    ::testing::Values(
        DeleteCase{"T2WLastRowSelectsTheNewLast", DeviceFamily::T2W, kT2WClick, 2, {{0xA1, 0xA1}, {0xFE, 48}}, 1},
        DeleteCase{"N8RBMiddleRowSelectsTheNext", DeviceFamily::N8RB, kT2WClick, 1, {{0xA1, 0xA1}, {0x21, 0x21}}, 1},
        DeleteCase{"N8PAOnlyRow", DeviceFamily::N8PA, {{0x82, 4}}, 0, {}, -1},
        // A press goes without its release.
        DeleteCase{"N8PCPressAlone", DeviceFamily::N8PC, kKeyPressRelease, 0, {{0x02, 4}}, 0},
        // The T2W group stores each axis as a step of its own.
        DeleteCase{"T2WMoveAxisAlone", DeviceFamily::T2W, {{0xFB, 3}, {0xFA, -4}}, 0, {{0xFA, -4}}, 0},
        DeleteCase{"KeyboardMoveXTakesItsY", DeviceFamily::R4K, kKeyboardMove, 1, {{0x81, 4}, {0x01, 4}}, 1},
        DeleteCase{"KeyboardMoveYTakesItsX", DeviceFamily::R4K, kKeyboardMove, 2, {{0x81, 4}, {0x01, 4}}, 1},
        DeleteCase{"KeyboardLastMove", DeviceFamily::R4K, {{0x81, 4}, {0x03, 1}, {0x03, 2}}, 2, {{0x81, 4}}, 0},
        DeleteCase{"KeyboardSecondOfTwoMoves", DeviceFamily::R4K, {{0x03, 1}, {0x03, 2}, {0x03, 3}, {0x03, 4}}, 2,
                   {{0x03, 1}, {0x03, 2}}, 1},
        DeleteCase{"KeyboardLoneMove", DeviceFamily::R4K, {{0x81, 4}, {0x03, 1}}, 1, {{0x81, 4}}, 0}),
    testsupport::CaseName());

// Three rows have indexes 0 to 2, so 3 is just past the end, and -1 is the value for no selection.
// Both must be caught before the list is touched.
TEST(RowDeletion, RowNoLongerThereChangesNothing) {
  EXPECT_FALSE(macros::DeleteRow(Traits(DeviceFamily::N8PA), kT2WClick, 3).has_value());
  EXPECT_FALSE(macros::DeleteRow(Traits(DeviceFamily::N8PA), kT2WClick, -1).has_value());
}

// After a keyboard move is deleted no half of it is left to be stored.
TEST(RowDeletion, KeyboardMoveLeavesNoOrphanInTheBytes) {
  const auto& traits = Traits(DeviceFamily::R4K);
  const auto change = macros::DeleteRow(traits, kKeyboardMove, 2);
  ASSERT_TRUE(change.has_value());
  // The whole macro is compared: two bytes in front, two key steps of two bytes each and one byte
  // at the end, seven in all. A leftover half of the move would show up as extra bytes between the
  // press and the release.
  EXPECT_EQ(macros::EncodeMacroBytes(traits, change->rows, kOnce), (Bytes{0x05, 0x00, 0x81, 0x04, 0x01, 0x04, 0x06}));
}

}  // namespace
