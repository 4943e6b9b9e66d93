// The content rows of the macro windows: the icon table of rows made by hand,
// and the icon and caption of each decoded row in the three groups, with the
// language's button and modifier texts.

#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

#include "base/TextResources.h"
#include "device/SettingsBuffers.h"
#include "macros/MacroByteCode.h"
#include "macros/MacroRows.h"
#include "tests/support/NamedCases.h"

namespace {

using base::CWideString;
using macros::MacroGroup;
using macros::MacroRow;
using macros::RowLook;
using Rows = std::vector<MacroRow>;
using Looks = std::vector<RowLook>;

// Every test starts with these button texts and the language's modifier
// texts of a French table, so a caption shows which text it took.
class RowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The text table and ModifierKeyTexts are shared by the whole test program, so leftovers are
    // cleared first and the old modifier texts are kept for TearDown.
    base::CTextResources::Clear();
    for (const auto& [id, text] : kTexts) base::CTextResources::SetText(id, text);
    savedModifiers_ = ModifierKeyTexts;
    // The order is Ctrl, Alt, Shift, left Win, right Win, which is not the order of the modifier
    // bits: value 2 takes the third entry (Maj) and value 4 the second (Alt), as the
    // LanguageModifierNames case shows.
    ModifierKeyTexts = {u"Ctrl", u"Alt", u"Maj", u"Win G", u"Win D"};
  }
  // Puts the shared tables back, since the French names would otherwise leak into later tests of
  // the same program.
  void TearDown() override {
    ModifierKeyTexts = savedModifiers_;
    base::CTextResources::Clear();
  }

  static constexpr std::array<std::pair<const char16_t*, const char16_t*>, 5> kTexts = {{
      {u"*054", u"Left button"},
      {u"*055", u"Right button"},
      {u"*056", u"Middle button"},
      {u"*078", u"X button 1"},
      {u"*079", u"X button 2"},
  }};
  std::array<CWideString, 5> savedModifiers_;
};

// ---------------------------------------------------------------------------
// The icon of a row inserted or edited by hand.

struct IconCase : testsupport::NamedCase {
  MacroGroup group;
  std::vector<std::pair<int32_t, int>> codeIcons;
};

// Stands apart from RowTest because an icon follows from the group and the code alone and needs no
// texts.
class RowIcons : public ::testing::TestWithParam<IconCase> {};

TEST_P(RowIcons, FollowTheGroupsTable) {
  for (const auto& [code, icon] : GetParam().codeIcons) {
    // A mismatch does not stop the loop, and the message prints the code in decimal, so 0x81 reads
    // as 129.
    EXPECT_EQ(macros::RowIconIndex(GetParam().group, code), icon) << "code " << code;
  }
}

// Icon 1 marks a release, 2 a press, 3 a move, and 0 is what the remaining codes get. A move has
// its own code in each group: 3 for the keyboard, 0xFA and 0xFB for T2W, 4 for N8Px. The keyboard
// gives 0 for 0x02 and 0x82 here, while its decoded button rows show 1 and 2 for them.
INSTANTIATE_TEST_SUITE_P(
    Groups, RowIcons,
    ::testing::Values(
        IconCase{"Keyboard",
                 MacroGroup::Keyboard,
                 {{0x01, 1}, {0x02, 0}, {0x81, 2}, {0x82, 0}, {3, 3}, {4, 0}, {0xFA, 0}, {0xFB, 0}, {0xA1, 0}}},
        IconCase{"T2W",
                 MacroGroup::T2W,
                 {{0x01, 1}, {0x02, 1}, {0x81, 2}, {0x82, 2}, {3, 0}, {4, 0}, {0xFA, 3}, {0xFB, 3}, {0xFE, 0}}},
        IconCase{"N8Px",
                 MacroGroup::N8Px,
                 {{0x01, 1}, {0x02, 1}, {0x81, 2}, {0x82, 2}, {3, 0}, {4, 3}, {0xFA, 0}, {0xFB, 0}, {0xFE, 0}}}),
    testsupport::CaseName());

// ---------------------------------------------------------------------------
// Decoded rows: icon and caption of each.

struct DescribeCase : testsupport::NamedCase {
  DeviceFamily family;
  Rows rows;
  // One look per row in the same order, the icon index first and then the caption.
  Looks looks;
  // Fixed yields the built-in names such as Control even though SetUp loaded Ctrl; Language takes
  // the name from ModifierKeyTexts.
  macros::ModifierCaptions modifiers = macros::ModifierCaptions::Fixed;
};

// RowTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class DecodedRows : public RowTest, public ::testing::WithParamInterface<DescribeCase> {};

TEST_P(DecodedRows, ShowTheirIconAndCaption) {
  const DescribeCase& c = GetParam();
  // Whole lists are compared, so a lost, extra or swapped row fails just as a wrong caption does.
  EXPECT_EQ(macros::DescribeDecodedRows(macros::TraitsOf(c.family), c.rows, c.modifiers), c.looks);
}

// A press code is its release code plus 0x80: 0xA1 presses the left button, 0x21 releases it. In
// N8Px codes bit 8 is X button 1 (0xA8) and bit 16 is X button 2 (0x30), the reverse of the
// keyboard's bits. The keyboard's code 3 carries one step per row, so X and Y alternate by
// position. A modifier value that is no single known bit, such as 0x10 or 3, keeps its icon but
// has an empty caption.
INSTANTIATE_TEST_SUITE_P(
    Rows, DecodedRows,
    ::testing::Values(
        DescribeCase{"T2WLeftButtonPressAndRelease",
                     DeviceFamily::T2W,
                     {{0xA1, 0xA1}, {0x21, 0x21}},
                     {{2, u"Left button"}, {1, u"Left button"}}},
        DescribeCase{"N8PxExtraButtons",
                     DeviceFamily::N8PA,
                     {{0xA8, 0xA8}, {0x30, 0x30}},
                     {{2, u"X button 1"}, {1, u"X button 2"}}},
        DescribeCase{"T2WKeyAndDelay",
                     DeviceFamily::T2W_Driver,
                     {{0x82, 0x04}, {0xFE, 48}, {0x02, 0x04}},
                     {{2, u"A"}, {0, u"48 ms"}, {1, u"A"}}},
        DescribeCase{"T2WControlRelease", DeviceFamily::T2W, {{0x01, 0x01}}, {{1, u"Control"}}},
        DescribeCase{"FixedModifierNames",
                     DeviceFamily::N8PC,
                     {{0x81, 1}, {0x81, 2}, {0x81, 4}, {0x81, 8}, {0x81, 0x80}},
                     {{2, u"Control"}, {2, u"Shift"}, {2, u"Alt"}, {2, u"LWin"}, {2, u"RWin"}}},
        DescribeCase{"LanguageModifierNames",
                     DeviceFamily::N8PA,
                     {{0x81, 1}, {0x81, 2}, {0x01, 4}, {0x01, 8}, {0x01, 0x80}},
                     {{2, u"Ctrl"}, {2, u"Maj"}, {1, u"Alt"}, {1, u"Win G"}, {1, u"Win D"}},
                     macros::ModifierCaptions::Language},
        DescribeCase{"UnknownModifierBitEmpty", DeviceFamily::T2W, {{0x81, 0x10}, {0x01, 3}}, {{2, u""}, {1, u""}}},
        DescribeCase{"UnknownModifierBitEmptyInLanguage",
                     DeviceFamily::N8RB,
                     {{0x81, 0x10}},
                     {{2, u""}},
                     macros::ModifierCaptions::Language},
        DescribeCase{"T2WDecodedMoveWithColon",
                     DeviceFamily::T2W,
                     {{0xFB, -3}, {0xFA, 4}},
                     {{3, u"X: -3"}, {3, u"Y: 4"}}},
        DescribeCase{"N8PxMoveMinusOneTwo", DeviceFamily::N8RB, {{0x04, 0xFF02}}, {{3, u"X: -1  Y: 2"}}},
        DescribeCase{"N8PxDelay", DeviceFamily::N8PA, {{0xFE, 65535}}, {{0, u"65535 ms"}}},
        DescribeCase{"KeyboardKeysAndDelay",
                     DeviceFamily::R4K,
                     {{0x81, 0x04}, {0x04, 300}, {0x01, 0x81}},
                     {{2, u"A"}, {0, u"300 ms"}, {1, u"Left Ctrl"}}},
        DescribeCase{"KeyboardMovePairs",
                     DeviceFamily::R4K,
                     {{0x03, 5}, {0x03, -2}, {0x03, 0}, {0x03, 1}},
                     {{3, u"X 5"}, {3, u"Y -2"}, {3, u"X 0"}, {3, u"Y 1"}}},
        // The keyboard's bits come from the recorder: 8 is X button 2, 16 X button 1.
        DescribeCase{"KeyboardButtonsByRecordedBit",
                     DeviceFamily::R4K,
                     {{0x82, 1}, {0x02, 2}, {0x82, 4}, {0x82, 8}, {0x02, 16}, {0x82, 3}},
                     {{2, u"Left button"},
                      {1, u"Right button"},
                      {2, u"Middle button"},
                      {2, u"X button 2"},
                      {1, u"X button 1"},
                      {2, u""}}}),
    testsupport::CaseName());

// Bytes as stored, through decoding, to what the list shows.
TEST_F(RowTest, StoredT2WMacroShowsItsSteps) {
  // The steps begin at 0xA1, the press. 0xFE 0x06 shows as 48 ms, so a stored delay counts units
  // of 8 ms (6 * 8). 0x21 is the release, 0xFB 0xFF is X -1 and 0xFA 0x02 is Y 2. The four bytes
  // before and the two after give no row.
  const std::vector<uint8_t> stored = {0x00, 0x0B, 0xFD, 0x00, 0xA1, 0xFE, 0x06, 0x21, 0xFB, 0xFF, 0xFA, 0x02, 0xFC, 0x00};
  const auto& traits = macros::TraitsOf(DeviceFamily::T2W);
  const auto decoded = macros::DecodeMacroBytes(traits, stored);
  EXPECT_EQ(macros::DescribeDecodedRows(traits, decoded.rows),
            (Looks{{2, u"Left button"}, {0, u"48 ms"}, {1, u"Left button"}, {3, u"X: -1"}, {3, u"Y: 2"}}));
}

TEST_F(RowTest, MissingLanguageTextShowsItsId) {
  // Drops the texts SetUp loaded, so the lookup finds nothing and the caption falls back to the
  // id.
  base::CTextResources::Clear();
  EXPECT_EQ(macros::MouseEventCaption(0xA2), u"*055");
  EXPECT_EQ(macros::KeyboardButtonCaption(16), u"*078");
}

// ---------------------------------------------------------------------------
// Captions of rows made by hand.

TEST(RowCaptions, InsertedMovesHaveNoColon) {
  EXPECT_EQ(macros::InsertedMoveCaption(macros::MoveAxis::X, -5), u"X -5");
  EXPECT_EQ(macros::InsertedMoveCaption(macros::MoveAxis::Y, 7), u"Y 7");
  EXPECT_EQ(macros::DecodedMoveCaption(macros::MoveAxis::Y, 7), u"Y: 7");
}

TEST(RowCaptions, N8PxMoveValuePacksBothSteps) {
  // X sits in the high byte and Y in the low one, both as signed 8-bit numbers: -1 is 0xFF, giving
  // 0xFF02, and -3 is 0xFD, giving 0x05FD. A negative Y must not spill its sign bits into X.
  EXPECT_EQ(macros::PackN8PxMove(-1, 2), 0xFF02);
  EXPECT_EQ(macros::PackN8PxMove(5, -3), 0x05FD);
  EXPECT_EQ(macros::N8PxMoveX(0x05FD), 5);
  EXPECT_EQ(macros::N8PxMoveY(0x05FD), -3);
  // -128 and 127 are the ends of a signed byte, so both halves must come back from the packed
  // value with their signs.
  EXPECT_EQ(macros::N8PxMoveCaption(macros::PackN8PxMove(-128, 127)), u"X: -128  Y: 127");
}

TEST(RowCaptions, KeyNamesAndDelays) {
  EXPECT_EQ(macros::KeyCaption(0x04), u"A");
  // A code without a key name gives an empty caption, not a number or a placeholder.
  EXPECT_EQ(macros::KeyCaption(0x80), u"");
  EXPECT_EQ(macros::DelayCaption(0), u"0 ms");
}

}  // namespace
