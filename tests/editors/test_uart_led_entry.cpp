// The LED-strip entry's bit fields, its colour forms, the loop count texts
// and the effect layout specs.

#include <gmock/gmock.h>

#include <functional>

#include "editors/UartLedEntry.h"
#include "tests/support/NamedCases.h"

namespace {

namespace led = editors::uartled;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// --- Bit fields --------------------------------------------------------------

struct FieldCase : testsupport::NamedCase {
  // Bits preset outside the field under test show whether an edit clobbers them: storing direction
  // 4 into 0xFF must give 0xFC, not 4.
  UartLedEntry before;
  // The edit may carry expectations of its own. The speed and loop-count setters return whether
  // they took the value, and those cases check that inside the lambda.
  std::function<void(UartLedEntry&)> edit;
  UartLedEntry after;
  std::function<int(const UartLedEntry&)> read;  // the field as the panel shows it
  // This need not equal the stored bits: speed 2 is stored as 5, and 8 colour loops are stored as
  // 7.
  int shown;
};

class UartLedFieldTest : public ::testing::TestWithParam<FieldCase> {};

// Edits a copy, compares all three data bytes and only then reads the field back. The whole-byte
// comparison is what catches a write into a neighbouring field; the read alone would miss it.
TEST_P(UartLedFieldTest, EditsOnlyItsBitsAndReadsBack) {
  const FieldCase& c = GetParam();
  UartLedEntry entry = c.before;
  c.edit(entry);
  EXPECT_EQ(entry.data0, c.after.data0);
  EXPECT_EQ(entry.data1, c.after.data1);
  EXPECT_EQ(entry.data2, c.after.data2);
  EXPECT_EQ(c.read(entry), c.shown);
}

// The leading 1 fills the entry's first member, which no test here compares.
UartLedEntry Bytes(uint8_t d0, uint8_t d1, uint8_t d2) { return {1, d0, d1, d2}; }

// In data0 the direction takes bits 0 to 2, the voice type bit 3 and the speed bits 4 to 6, stored
// as 7 minus the shown speed: 2 becomes 5, so 0x8B turns into 0xDB. In data1 the transition colour
// takes bits 0 to 2, the background switch bit 3 and the background colour bits 4 to 6. In data2
// both loop counts are stored less one, colour loops in bits 0 to 2 and direction loops in bits 3
// to 7: 32 becomes 31, so 0x05 turns into 0xFD. A refused value leaves the byte as it was.
INSTANTIATE_TEST_SUITE_P(
    Fields, UartLedFieldTest,
    ::testing::Values(
        FieldCase{"LoopDirectionStoresFour", Bytes(0xFF, 0x11, 0x22), [](auto& e) { led::SetDirection(e, led::kLoop); },
                  Bytes(0xFC, 0x11, 0x22), led::Direction, 4},
        FieldCase{"DownChangeUpStoresSix", Bytes(0x80, 0, 0), [](auto& e) { led::SetDirection(e, led::kDownChangeUp); },
                  Bytes(0x86, 0, 0), led::Direction, 6},
        FieldCase{"SpeedTwoStoresFive", Bytes(0x8B, 0, 0), [](auto& e) { EXPECT_TRUE(led::SetSpeed(e, 2)); },
                  Bytes(0xDB, 0, 0), led::Speed, 2},
        FieldCase{"SpeedBeyondSevenLeavesTheByte", Bytes(0x3B, 0, 0), [](auto& e) { EXPECT_FALSE(led::SetSpeed(e, 8)); },
                  Bytes(0x3B, 0, 0), led::Speed, 4},
        FieldCase{"SpeedIgnoresBitSeven", Bytes(0xF0, 0, 0), [](auto&) {}, Bytes(0xF0, 0, 0), led::Speed, 0},
        FieldCase{"VoiceRhythmSetsBitThree", Bytes(0x00, 0, 0), [](auto& e) { led::SetVoiceType(e, 1); },
                  Bytes(0x08, 0, 0), led::VoiceType, 1},
        FieldCase{"VoiceClassicClearsBitThree", Bytes(0xFF, 0, 0), [](auto& e) { led::SetVoiceType(e, 0); },
                  Bytes(0xF7, 0, 0), led::VoiceType, 0},
        FieldCase{"TransitionOrange", Bytes(0, 0xF0, 0), [](auto& e) { led::SetTransitionColour(e, 7); },
                  Bytes(0, 0xF7, 0), led::TransitionColour, 7},
        FieldCase{"BackgroundOn", Bytes(0, 0x80, 0), [](auto& e) { led::SetBackgroundEnabled(e, true); },
                  Bytes(0, 0x88, 0), [](const UartLedEntry& e) { return int{led::BackgroundEnabled(e)}; }, 1},
        FieldCase{"BackgroundPurple", Bytes(0, 0x8F, 0), [](auto& e) { led::SetBackgroundColour(e, 5); },
                  Bytes(0, 0xDF, 0), led::BackgroundColour, 5},
        FieldCase{"ColourLoopsEight", Bytes(0, 0, 0xF8), [](auto& e) { EXPECT_TRUE(led::SetColourLoops(e, 8)); },
                  Bytes(0, 0, 0xFF), led::ColourLoops, 8},
        FieldCase{"ColourLoopsNineRefused", Bytes(0, 0, 0xF8), [](auto& e) { EXPECT_FALSE(led::SetColourLoops(e, 9)); },
                  Bytes(0, 0, 0xF8), led::ColourLoops, 1},
        FieldCase{"DirectionLoopsThirtyTwoStoresThirtyOne", Bytes(0, 0, 0x05),
                  [](auto& e) { EXPECT_TRUE(led::SetDirectionLoops(e, 32)); }, Bytes(0, 0, 0xFD), led::DirectionLoops,
                  32},
        FieldCase{"DirectionLoopsZeroRefused", Bytes(0, 0, 0x05),
                  [](auto& e) { EXPECT_FALSE(led::SetDirectionLoops(e, 0)); }, Bytes(0, 0, 0x05), led::DirectionLoops,
                  1}),
    testsupport::CaseName());

// --- Colours -----------------------------------------------------------------

struct LevelCase : testsupport::NamedCase {
  // Both level suites share this struct but read it in opposite directions: ColourLevelTest maps
  // value to level, ShownLevelTest maps level to value.
  int value;
  int level;
};

class ColourLevelTest : public ::testing::TestWithParam<LevelCase> {};

TEST_P(ColourLevelTest, GivesTheStepLevel) { EXPECT_EQ(led::ColourLevel(GetParam().value), GetParam().level); }

// The cases sit on both sides of each step. Zero is a level of its own, and any other value gives
// value / 64 + 1: 63 gives 1, 64 gives 2 and 255 gives 3 + 1 = 4.
INSTANTIATE_TEST_SUITE_P(Values, ColourLevelTest,
                         ::testing::Values(LevelCase{"Zero", 0, 0}, LevelCase{"One", 1, 1}, LevelCase{"V63", 63, 1},
                                           LevelCase{"V64", 64, 2}, LevelCase{"V127", 127, 2},
                                           LevelCase{"V128", 128, 3}, LevelCase{"V191", 191, 3},
                                           LevelCase{"V192", 192, 4}, LevelCase{"V255", 255, 4}),
                         testsupport::CaseName());

class ShownLevelTest : public ::testing::TestWithParam<LevelCase> {};

TEST_P(ShownLevelTest, ShowsTheLevelAsAByte) { EXPECT_EQ(led::ShownLevel(GetParam().level), GetParam().value); }

// A level is shown as level * 64 cut to a byte, except that 4 gives 255, where the cut product
// would be 0. The field can hold levels above 4, and these wrap: 5 * 64 = 320 shows as 64, and 7 *
// 64 = 448 shows as 192.
INSTANTIATE_TEST_SUITE_P(Levels, ShownLevelTest,
                         ::testing::Values(LevelCase{"L0", 0, 0}, LevelCase{"L1", 64, 1}, LevelCase{"L2", 128, 2},
                                           LevelCase{"L3", 192, 3}, LevelCase{"L4IsFull", 255, 4},
                                           LevelCase{"L5WrapsTo64", 64, 5}, LevelCase{"L7", 192, 7}),
                         testsupport::CaseName());

// The channels 200, 64 and 0 become levels 4, 2 and 0 in the low three bits of data0, data1 and
// data2, so 0xF8 turns into 0xFC and 0x58 into 0x5A. Reading back gives the shown levels and not
// the input: 64 went in as level 2 and comes out as 128.
TEST(UartLedColour, StepColourKeepsTheUpperBitsAndShowsTheLevels) {
  UartLedEntry entry = Bytes(0xF8, 0x58, 0x07);
  led::SetStepColour(entry, {200, 64, 0});
  EXPECT_EQ(entry.data0, 0xFC);
  EXPECT_EQ(entry.data1, 0x5A);
  EXPECT_EQ(entry.data2, 0x00);
  EXPECT_EQ(led::StepColour(entry), (ColourChannels{255, 128, 0}));
}

// Unlike a step colour, an RGB colour survives the round trip exactly, so nothing of the earlier
// field bits may remain. The test does not fix which byte holds which channel.
TEST(UartLedColour, RgbColourTakesTheWholeBytes) {
  UartLedEntry entry = Bytes(0xF8, 0x58, 0x07);
  led::SetRgbColour(entry, {255, 0, 128});
  EXPECT_EQ(led::RgbColour(entry), (ColourChannels{255, 0, 128}));
}

// --- Loop count texts ----------------------------------------------------------

struct CountTextCase : testsupport::NamedCase {
  const char16_t* typed;
  int max;
  const char16_t* shown;  // null: the text stays
};

class LoopCountTextTest : public ::testing::TestWithParam<CountTextCase> {};

// An empty result means the typed text may stand; a value is the text to put in its place.
TEST_P(LoopCountTextTest, ClampsWhileTyping) {
  const CountTextCase& c = GetParam();
  const auto shown = led::ClampLoopCountText(c.typed, c.max);
  if (c.shown == nullptr) {
    // The message is only evaluated when the expectation fails, which is when shown holds a value,
    // so the dereference is valid.
    EXPECT_FALSE(shown.has_value()) << shown->ToUtf8();
  } else {
    // This has to be an ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(*shown, base::CWideString(c.shown));
  }
}

// A text in range, an empty one and a lone minus stay, so the user can go on typing. Zero rises to
// 1, but a negative number goes to the maximum and not to 1, as does a number too long for an int.
INSTANTIATE_TEST_SUITE_P(
    Texts, LoopCountTextTest,
    ::testing::Values(CountTextCase{"FortyBecomesThirtyTwo", u"40", 32, u"32"},
                      CountTextCase{"ThirtyTwoStays", u"32", 32, nullptr},
                      CountTextCase{"ZeroBecomesOne", u"0", 32, u"1"}, CountTextCase{"DoubleZero", u"00", 32, u"1"},
                      CountTextCase{"NineBecomesEight", u"9", 8, u"8"}, CountTextCase{"FiveStays", u"5", 8, nullptr},
                      CountTextCase{"NegativeBecomesMax", u"-3", 32, u"32"},
                      CountTextCase{"HugeBecomesMax", u"99999999999999", 32, u"32"},
                      CountTextCase{"EmptyStays", u"", 32, nullptr}, CountTextCase{"LoneMinusStays", u"-", 8, nullptr}),
    testsupport::CaseName());

// --- Layout specs ------------------------------------------------------------

TEST(UartLedLayoutSpec, SevenPiecesGiveSevenGroupsAndTextAfterTheLastIsNotTaken) {
  // The eighth piece has no closing ';' and is dropped, which leaves exactly the seven that a
  // layout needs. With a ';' after it there would be eight and the parse would give nothing.
  const auto groups =
      led::ParseLayoutSpec(u"all-true;all-false; all - true ;all-false;all-false;all-false;all-true;ignored-true");
  ASSERT_TRUE(groups.has_value());
  EXPECT_TRUE((*groups)[0].all && (*groups)[0].allVisible);
  EXPECT_TRUE((*groups)[1].all && !(*groups)[1].allVisible);
  EXPECT_TRUE((*groups)[2].all && (*groups)[2].allVisible) << "spaces are ignored";
  EXPECT_TRUE((*groups)[6].all && (*groups)[6].allVisible);
}

struct PieceCountCase : testsupport::NamedCase {
  const char16_t* spec;
  size_t pieces;
};

class LayoutSpecPiecesTest : public ::testing::TestWithParam<PieceCountCase> {};

// Ties the two functions together: a spec parses exactly when the split finds seven pieces,
// whatever the pieces say.
TEST_P(LayoutSpecPiecesTest, OnlySevenPiecesMakeALayout) {
  EXPECT_EQ(led::SplitLayoutSpec(GetParam().spec).size(), GetParam().pieces);
  EXPECT_EQ(led::ParseLayoutSpec(GetParam().spec).has_value(), GetParam().pieces == 7);
}

// A piece counts once its ';' is reached. Without the last ';' the seven letters give 6 pieces,
// while seven bare ';' give 7 empty pieces and still make a layout.
INSTANTIATE_TEST_SUITE_P(
    Specs, LayoutSpecPiecesTest,
    ::testing::Values(PieceCountCase{"Seven", u"a;b;c;d;e;f;g;", 7},
                      PieceCountCase{"LastNotEnded", u"a;b;c;d;e;f;g", 6},
                      PieceCountCase{"Eight", u"a;b;c;d;e;f;g;h;", 8}, PieceCountCase{"Empty", u"", 0},
                      PieceCountCase{"SevenEmptyPieces", u";;;;;;;", 7}),
    testsupport::CaseName());

// Each name ends with ',' and each part ends with '.'; the "-true" or "-false" before the '.'
// decides which list the names go to. The space before "loop" is dropped.
TEST(UartLedLayoutSpec, ListsNameTheChildrenToShowAndToHide) {
  const led::GroupSpec spec = led::ParseGroupSpec(u"caption, loop,left2right,-true.up2down,down2up,-false.");
  EXPECT_FALSE(spec.all);
  EXPECT_THAT(spec.show, ElementsAre(u"caption", u"loop", u"left2right"));
  EXPECT_THAT(spec.hide, ElementsAre(u"up2down", u"down2up"));
}

// The first part gives show = {a}, then the second replaces it with {b, c} instead of adding to
// it. The third never reaches a '.', so its "d" lands nowhere.
TEST(UartLedLayoutSpec, TheLastPartOfAKindCountsAndUnendedTextIsNotTaken) {
  const led::GroupSpec spec = led::ParseGroupSpec(u"a,-true.b,c,-true.d,-false");
  EXPECT_THAT(spec.show, ElementsAre(u"b", u"c"));
  EXPECT_THAT(spec.hide, IsEmpty()) << "the hide part has no closing '.'";
  EXPECT_THAT(led::ParseGroupSpec(u"a,b-true.").show, ElementsAre(u"a")) << "'b' has no closing ','";
}

struct ChildCase : testsupport::NamedCase {
  const char16_t* piece;
  const char16_t* userData;
  // The visibility before the piece is applied; it is also the result when the piece does not name
  // the child.
  bool before;
  bool after;
};

class ChildVisibleTest : public ::testing::TestWithParam<ChildCase> {};

TEST_P(ChildVisibleTest, FollowsThePiece) {
  const ChildCase& c = GetParam();
  EXPECT_EQ(led::ChildVisible(led::ParseGroupSpec(c.piece), c.userData, c.before), c.after);
}

// An "all" piece decides for any child, and without "true" after it the child is hidden. A list
// piece touches only the children it names: "loop,-false." leaves "speed" as it was, shown or
// hidden. Names must match in case, so "Loop" does not reach "loop".
INSTANTIATE_TEST_SUITE_P(
    Children, ChildVisibleTest,
    ::testing::Values(ChildCase{"AllTrueShows", u"all-true", u"x", false, true},
                      ChildCase{"AllFalseHides", u"all-false", u"x", true, false},
                      ChildCase{"AllWithoutTrueHides", u"all-", u"x", true, false},
                      ChildCase{"ShowListShows", u"loop,-true.", u"loop", false, true},
                      ChildCase{"HideListHides", u"loop,-false.", u"loop", true, false},
                      ChildCase{"UnlistedKeepsShown", u"loop,-false.", u"speed", true, true},
                      ChildCase{"UnlistedKeepsHidden", u"loop,-true.", u"speed", false, false},
                      ChildCase{"NamesAreCaseSensitive", u"Loop,-true.", u"loop", false, false}),
    testsupport::CaseName());

}  // namespace
