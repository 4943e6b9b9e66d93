// The shown macro of every family's window, without a window: loading its
// bytes into rows and loop settings, encoding them back, the loop patch and
// the rows' looks.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "macros/MacroByteCode.h"
#include "macros/MacroEditor.h"
#include "macros/MacroTraits.h"
#include "tests/support/NamedCases.h"

namespace {

using macros::LoopSettings;
using macros::MacroEditor;
using macros::MacroRow;
using Bytes = std::vector<uint8_t>;
using Rows = std::vector<MacroRow>;

struct FamilyCase : testsupport::NamedCase {
  DeviceFamily family;
};

// Runs once for each of the six families. What differs between them is read from the family's
// traits or chosen by group, so one test body holds for the keyboard and the mice alike.
class MacroEditorTest : public ::testing::TestWithParam<FamilyCase> {
 protected:
  const macros::MacroTraits& Traits() const { return macros::TraitsOf(GetParam().family); }
  bool Keyboard() const { return Traits().group == macros::MacroGroup::Keyboard; }
  // Press A, wait 48 ms, release A in the group's row codes.
  Rows PressA() const {
    // The keyboard codes a delay as 0x04, the mouse groups as 0xFE. 48 ms is a multiple of 8, so a
    // T2W mouse, which stores whole 8 ms units, keeps it as 6 and gives 48 back; 50 would come
    // back as 48 and break the comparisons.
    if (Keyboard()) return {{0x81, 0x04}, {0x04, 48}, {0x01, 0x04}};
    return {{0x82, 0x04}, {0xFE, 48}, {0x02, 0x04}};
  }
  // Choose a multiple of 8 for ms, or the row does not survive a T2W round trip.
  Rows Delay(int ms) const { return {{Keyboard() ? 0x04 : 0xFE, ms}}; }
  // The bytes of PressA repeated `count` times.
  Bytes Stored(int count) const {
    // Mode 0 is the counted loop. The count's byte differs by group: 5 is stored as 4 by the
    // keyboard and the T2W group and as 5 by the N8Px group.
    return macros::EncodeMacroBytes(Traits(), PressA(), {.loopMode = 0, .loopContinue = 1, .count = count});
  }

  MacroEditor editor_{macros::TraitsOf(GetParam().family)};
};

TEST_P(MacroEditorTest, StartsWithoutRowsAndWithTheWindowsFirstLoopSettings) {
  EXPECT_TRUE(editor_.Rows().empty());
  EXPECT_EQ(editor_.Loop(), (LoopSettings{.loopMode = Traits().initialLoopMode,
                                          .loopContinue = Traits().initialLoopContinue,
                                          .count = 1}));
}

TEST_P(MacroEditorTest, LoadedBytesGiveTheirRowsAndCountAndEncodeBackTheSame) {
  // Moves the mode away from 0 first, so the 0 expected below can come only from the loaded bytes.
  editor_.SetLoopMode(1);
  const Bytes stored = Stored(5);
  const macros::DecodedMacro decoded = editor_.Load(stored);
  EXPECT_EQ(editor_.Rows(), PressA());
  EXPECT_EQ(decoded.rows, PressA());
  EXPECT_EQ(editor_.Loop().loopMode, 0);
  EXPECT_EQ(editor_.Loop().count, 5);
  EXPECT_EQ(editor_.Encode(), stored);
}

TEST_P(MacroEditorTest, EmptyDataClearsTheRowsAndKeepsTheSettings) {
  editor_.Load(Stored(5));
  editor_.SetLoopMode(1);
  // Empty bytes carry no loop setting, so the mode set after the first load and the count 5 taken
  // from it must both outlive this one.
  const macros::DecodedMacro decoded = editor_.Load(Bytes{});
  EXPECT_TRUE(editor_.Rows().empty());
  EXPECT_FALSE(decoded.count.has_value());
  EXPECT_EQ(editor_.Loop().loopMode, 1);
  EXPECT_EQ(editor_.Loop().count, 5);
}

TEST_P(MacroEditorTest, RowsChangedInPlaceAreWhatTheNextEncodingHolds) {
  editor_.Load(Stored(2));
  const Rows delay = Delay(96);
  // Rows() hands out the editor's own rows, so this insert bypasses the row operations. 96 ms is
  // 12 units of 8 and survives T2W encoding; it lands beside the 48 ms delay, and the two must
  // stay separate rows.
  editor_.Rows().insert(editor_.Rows().begin() + 1, delay.front());
  Rows expected = PressA();
  expected.insert(expected.begin() + 1, delay.front());
  EXPECT_EQ(macros::DecodeMacroBytes(Traits(), editor_.Encode()).rows, expected);
  EXPECT_EQ(editor_.Describe().size(), expected.size());
}

// The loop option "1" of every family (for ever, stop, stop on any key):
// the patched bytes load with it and keep their steps.
TEST_P(MacroEditorTest, ThePatchedLoopLoadsBackWithTheSameSteps) {
  const Bytes stored = Stored(3);
  editor_.Load(stored);
  editor_.SetLoopMode(1);
  const std::optional<Bytes> patched = editor_.PatchLoop(stored);
  ASSERT_TRUE(patched.has_value());
  // The loop bytes must really differ: going from count 3 to option 1 turns 05 02 into 07 05 FF on
  // the keyboard and the count byte 02 into FF on a T2W mouse.
  EXPECT_NE(*patched, stored);
  // A second editor starts without rows, so the steps checked below must come out of the patched
  // bytes.
  MacroEditor reloaded(Traits());
  reloaded.Load(*patched);
  EXPECT_EQ(reloaded.Rows(), PressA());
  EXPECT_EQ(reloaded.Loop().loopMode, 1);
}

TEST_P(MacroEditorTest, TheCountStaysWithinTheWindowsBounds) {
  // Values out of range are moved to the nearest bound, not refused; 7 lies within the bounds of
  // all six families and is kept as it is.
  editor_.SetCount(0);
  EXPECT_EQ(editor_.Loop().count, Traits().countEditMin);
  editor_.SetCount(100000);
  EXPECT_EQ(editor_.Loop().count, Traits().countEditMax);
  editor_.SetCount(7);
  EXPECT_EQ(editor_.Loop().count, 7);
}

TEST_P(MacroEditorTest, EachRowHasItsLook) {
  editor_.Load(Stored(1));
  const std::vector<macros::RowLook> looks = editor_.Describe();
  ASSERT_EQ(looks.size(), 3u);
  // Press, delay, release.
  EXPECT_EQ(looks[0].icon, 2);
  EXPECT_EQ(looks[1].icon, 0);
  EXPECT_EQ(looks[2].icon, 1);
  // Press and release name the same key, so their captions agree and the icon alone tells them
  // apart.
  EXPECT_EQ(looks[0].caption, looks[2].caption);
}

// The row operations change the editor's rows only when they answer a change.
TEST_P(MacroEditorTest, ARowOperationChangesTheRowsOnlyWhenItAnswersAChange) {
  editor_.Load(Stored(1));
  const Rows before = editor_.Rows();
  EXPECT_FALSE(editor_.Insert(0, macros::InsertItem::KeyPress, std::nullopt)) << "a cancelled dialog";
  EXPECT_FALSE(editor_.DeleteRow(7)) << "a row that is not there";
  macros::StepValues sameDelay;
  // A delay is edited in the family's units, not in milliseconds: with a unit of 8 the field holds
  // 48 / 8 = 6.
  sameDelay.first = 48 / Traits().delayUnit;
  EXPECT_FALSE(editor_.EditRow(1, sameDelay)) << "a delay edited to its own value";
  EXPECT_EQ(editor_.Rows(), before);

  // A left click asks for no values, so nullopt is no cancelled dialog here, unlike the key press
  // above. The click adds three rows.
  const auto inserted = editor_.Insert(0, macros::InsertItem::LeftClick, std::nullopt);
  ASSERT_TRUE(inserted.has_value());
  EXPECT_EQ(editor_.Rows(), inserted->rows);
  EXPECT_EQ(editor_.Rows().size(), before.size() + 3);
  ASSERT_TRUE(editor_.EditorFor(2).has_value());
  EXPECT_EQ(editor_.EditorFor(2)->kind, macros::RowEditKind::Delay);
  macros::StepValues longer;
  longer.first = 20;
  const auto edited = editor_.EditRow(2, longer);
  ASSERT_TRUE(edited.has_value());
  // The row keeps milliseconds while the edit was given in units: 20 units of 8 ms are stored as
  // 160.
  EXPECT_EQ(editor_.Rows().at(2).value, 20 * Traits().delayUnit);
  const auto deleted = editor_.DeleteRow(0);
  ASSERT_TRUE(deleted.has_value());
  EXPECT_EQ(editor_.Rows(), deleted->rows);
  EXPECT_EQ(editor_.Rows().size(), before.size() + 2);
  EXPECT_TRUE(editor_.HasRoomToInsert(macros::InsertItem::Delay));
}

INSTANTIATE_TEST_SUITE_P(Families, MacroEditorTest,
                         ::testing::Values(FamilyCase{{"R4K"}, DeviceFamily::R4K}, FamilyCase{{"T2W"}, DeviceFamily::T2W},
                                           FamilyCase{{"T2W_Driver"}, DeviceFamily::T2W_Driver},
                                           FamilyCase{{"N8PA"}, DeviceFamily::N8PA},
                                           FamilyCase{{"N8PC"}, DeviceFamily::N8PC},
                                           FamilyCase{{"N8RB"}, DeviceFamily::N8RB}),
                         testsupport::CaseName());

}  // namespace
