// The N8RB switch-mode keys: the boxes the records and bindings stand for,
// and the boxes written into the records and into b3 of the bindings.

#include <gmock/gmock.h>

#include <array>
#include <ostream>
#include <vector>

#include "pages/N8RBSwitchMode.h"
#include "tests/support/NamedCases.h"

namespace pages {

// Checks a mapping in both directions, each from a table of cases. One way, a set of ticked boxes
// is applied to the button tables of both profiles and to the two records, and the records, the b3
// values and the returned list of changed bindings are compared. The other way, one binding placed
// among left buttons, together with a pair of records, must give the expected ticks. A last test
// takes each box through its bit form and back. The PrintTo overloads sit in the namespace of the
// types they print, where gtest finds them, so a failed comparison shows the fields.
void PrintTo(const SwitchModeBoxes& b, std::ostream* os) {
  *os << "{backLed " << b.backLed << ", middle " << b.middle << ", back " << b.back << ", forward " << b.forward
      << ", cpi " << b.cpi << ", cpi+ " << b.cpiUp << ", cpi- " << b.cpiDown << ", gun " << b.gun << "}";
}
void PrintTo(const SwitchModeBinding& b, std::ostream* os) {
  *os << "{profile " << b.profile << ", " << b.index << "}";
}

}  // namespace pages

namespace {

using pages::SwitchModeBinding;
using pages::SwitchModeBoxes;
using pages::SwitchModeRecords;
using Record = std::array<uint8_t, 4>;

// Expected in the record of the group that gives way: with only the middle box ticked, record A
// ends all zero and record B ends as kSwitch.
constexpr Record kOff = {0x00, 0x00, 0x00, 0x00};
constexpr Record kLed = {0x0E, 0x00, 0x00, 0x00};
constexpr Record kSwitch = {0x07, 0xD1, 0xF0, 0x18};
// What the mouse held before: kept where no box decides the record.
constexpr Record kOldA = {0x06, 0x07, 0x08, 0x09};
// The eight bytes of the two old records all differ, so swapped records or a partly written one
// cannot pass for untouched ones.
constexpr Record kOldB = {0x1E, 0x1F, 0x20, 0x21};

// Each call makes a new binding, so no two slots share one. The third field is left at 0, as no
// check here reads it.
ButtonBindingPtr Binding(uint8_t type, uint8_t b1, uint8_t b3, int32_t index) {
  return std::make_shared<ButtonBinding>(ButtonBinding{type, b1, 0, b3, index});
}

// --- Boxes into records and bindings -------------------------------------------

// Both profiles hold every switch-mode button; index 7 is a fire-macro binding
// in profile 1 and a left button in profile 2, index 8 the other way round.
enum Slot : size_t { kLeft, kMiddle, kBack, kForward, kCpi, kCpiUp, kCpiDown, kSeven, kEight, kSlots };
constexpr uint8_t kLeftB3 = 7;  // a left button's b3 means nothing here and stays

// Pushes in the order of Slot, because a slot's value is both its position in the table and the
// index stored in the binding. With marked set, the middle button, the CPI functions and the fire
// macro start at 8, back and forward at 2.
std::array<ButtonTable, 2> Tables(bool marked) {
  const uint8_t mid = marked ? 8 : 0;
  const uint8_t bck = marked ? 2 : 0;
  std::array<ButtonTable, 2> tables;
  for (int32_t p = 0; p < 2; ++p) {
    ButtonTable& t = tables[static_cast<size_t>(p)];
    t.push_back(Binding(1, 1, kLeftB3, kLeft));
    t.push_back(Binding(1, 4, mid, kMiddle));
    t.push_back(Binding(1, 8, bck, kBack));
    t.push_back(Binding(1, 16, bck, kForward));
    t.push_back(Binding(9, 0, mid, kCpi));
    t.push_back(Binding(9, 1, mid, kCpiUp));
    t.push_back(Binding(9, 2, mid, kCpiDown));
    t.push_back(p == 0 ? Binding(11, 3, mid, kSeven) : Binding(1, 1, kLeftB3, kSeven));
    t.push_back(p == 0 ? Binding(1, 1, kLeftB3, kEight) : Binding(11, 3, mid, kEight));
  }
  return tables;
}

// b3 the switch-mode bindings end with.
struct SwitchBytes {
  // The cpi value is expected of all three CPI functions, and fire of the fire macro, whose slot
  // differs between the profiles.
  uint8_t middle, back, forward, cpi, fire;
};

struct ApplyCase : testsupport::NamedCase {
  SwitchModeBoxes boxes;
  bool startMarked;  // the bindings start with every switch mark set
  Record recordA, recordB;
  SwitchBytes b3;
};

class SwitchModeApplyTest : public ::testing::TestWithParam<ApplyCase> {};

TEST_P(SwitchModeApplyTest, WritesTheRecordsAndTheButtonsOfBothProfiles) {
  const ApplyCase& c = GetParam();
  std::array<ButtonTable, 2> tables = Tables(c.startMarked);
  // Built a second time rather than copied: the tables hold shared pointers, so a copy would
  // change together with the tables under test.
  const std::array<ButtonTable, 2> start = Tables(c.startMarked);
  SwitchModeRecords records = {kOldA, kOldB};

  const std::vector<SwitchModeBinding> changed = pages::ApplySwitchModeBoxes(c.boxes, tables, records);

  EXPECT_EQ(records[0], c.recordA);
  EXPECT_EQ(records[1], c.recordB);
  std::vector<SwitchModeBinding> expectChanged;
  for (int32_t p = 0; p < 2; ++p) {
    const ButtonTable& t = tables[static_cast<size_t>(p)];
    SCOPED_TRACE(testing::Message() << "profile " << p + 1);
    // The fire macro and the left button swap slots between the profiles. Reusing profile 1's
    // index for profile 2 would mark a left button and miss the fire macro.
    const size_t fire = p == 0 ? kSeven : kEight;
    const size_t left = p == 0 ? kEight : kSeven;
    EXPECT_EQ(t[kMiddle]->b3, c.b3.middle);
    EXPECT_EQ(t[kBack]->b3, c.b3.back);
    EXPECT_EQ(t[kForward]->b3, c.b3.forward);
    EXPECT_EQ(t[kCpi]->b3, c.b3.cpi);
    EXPECT_EQ(t[kCpiUp]->b3, c.b3.cpi);
    EXPECT_EQ(t[kCpiDown]->b3, c.b3.cpi);
    EXPECT_EQ(t[fire]->b3, c.b3.fire);
    // The same index in the other profile holds another kind of binding.
    EXPECT_EQ(t[left]->b3, kLeftB3);
    EXPECT_EQ(t[kLeft]->b3, kLeftB3);
    for (size_t i = 0; i < kSlots; ++i) {
      EXPECT_EQ(t[i]->type, start[static_cast<size_t>(p)][i]->type);
      EXPECT_EQ(t[i]->b1, start[static_cast<size_t>(p)][i]->b1);
      // Collected by profile, then by index, and the comparison below depends on that order.
      // Ticking only the middle box on unmarked tables gives {0,1}, {0,7}, {1,1}, {1,8}; clearing
      // fully marked tables gives seven entries per profile.
      if (t[i]->b3 != start[static_cast<size_t>(p)][i]->b3) expectChanged.push_back({p, static_cast<int32_t>(i)});
    }
  }
  EXPECT_EQ(changed, expectChanged);
}

// The fire macro takes the mark of the group whose record becomes kSwitch: 8 with record B, 2 with
// record A. It gets 0 when the LED switch takes record A, although back is still marked 2. With
// middle and back both ticked, middle keeps its mark of 8 while record B goes to kOff.
INSTANTIATE_TEST_SUITE_P(
    Boxes, SwitchModeApplyTest,
    ::testing::Values(
        ApplyCase{{"LedSwitchAlone"}, {.backLed = true}, false, kLed, kOldB, {0, 2, 0, 0, 0}},
        ApplyCase{{"MiddleAlone"}, {.middle = true}, false, kOff, kSwitch, {8, 0, 0, 0, 8}},
        ApplyCase{{"CpiUpAloneMarksEveryCpiFunction"}, {.cpiUp = true}, false, kOff, kSwitch, {0, 0, 0, 8, 8}},
        ApplyCase{{"ForwardAlone"}, {.forward = true}, false, kSwitch, kOff, {0, 0, 2, 0, 2}},
        ApplyCase{{"MiddleAndBackTheBackGroupWins"},
                  {.middle = true, .back = true},
                  false,
                  kSwitch,
                  kOff,
                  {8, 2, 0, 0, 2}},
        ApplyCase{{"LedSwitchAndBackTheLedSwitchWins"},
                  {.backLed = true, .back = true},
                  false,
                  kLed,
                  kOldB,
                  {0, 2, 0, 0, 0}},
        ApplyCase{{"NoBoxKeepsTheRecordsAndClearsEveryMark"}, {}, true, kOldA, kOldB, {0, 0, 0, 0, 0}},
        ApplyCase{{"TheGunBoxIsNotRead"}, {.gun = true}, true, kOldA, kOldB, {0, 0, 0, 0, 0}}),
    testsupport::CaseName());

// --- Records and bindings into boxes -------------------------------------------

struct BoxesCase : testsupport::NamedCase {
  size_t profile;  // the table holding the binding
  uint8_t type, b1, b3;
  Record recordA, recordB;
  SwitchModeBoxes ticked;
};

class SwitchModeBoxesTest : public ::testing::TestWithParam<BoxesCase> {};

TEST_P(SwitchModeBoxesTest, TicksTheBoxOfABindingWhoseRecordMatches) {
  const BoxesCase& c = GetParam();
  std::array<ButtonTable, 2> tables;
  for (ButtonTable& t : tables) {
    for (int32_t i = 0; i < 4; ++i) t.push_back(Binding(1, 1, 0, i));
  }
  // The remaining bindings are unmarked left buttons, so a tick can come only from this slot or
  // from the records.
  tables[c.profile][2] = Binding(c.type, c.b1, c.b3, 2);
  EXPECT_EQ(pages::SwitchModeBoxesOf(tables, {c.recordA, c.recordB}), c.ticked);
}

constexpr Record kSwitchByMask = {0x07, 0x81, 0x00, 0x00};  // only k1 and bits 0x87 of k2 count
// 0xD0 & 0x87 is 0x80, while 0xD1 of kSwitch and 0x81 of kSwitchByMask both give 0x81, so the
// lowest bit alone decides here.
constexpr Record kNotSwitch = {0x07, 0xD0, 0xF0, 0x18};

// A mark of 2 is matched against record A and a mark of 8 against record B; a mark without its
// record, or a record without a mark, ticks nothing. With kLed in record A the LED box is ticked
// and back is not, even though back carries its mark.
INSTANTIATE_TEST_SUITE_P(
    Records, SwitchModeBoxesTest,
    ::testing::Values(
        BoxesCase{{"BackInProfile1"}, 0, 1, 8, 2, kSwitch, kOff, {.back = true}},
        BoxesCase{{"BackInProfile2"}, 1, 1, 8, 2, kSwitch, kOff, {.back = true}},
        BoxesCase{{"ForwardInProfile1"}, 0, 1, 16, 2, kSwitch, kOff, {.forward = true}},
        BoxesCase{{"ForwardInProfile2"}, 1, 1, 16, 2, kSwitchByMask, kOff, {.forward = true}},
        BoxesCase{{"BackWithoutItsMark"}, 0, 1, 8, 0, kSwitch, kOff, {}},
        BoxesCase{{"BackWhileRecordAIsNotInSwitchMode"}, 1, 1, 8, 2, kNotSwitch, kSwitch, {}},
        BoxesCase{{"BackWithTheLedSwitch"}, 0, 1, 8, 2, kLed, kOff, {.backLed = true}},
        BoxesCase{{"MiddleInProfile2"}, 1, 1, 4, 8, kOff, kSwitch, {.middle = true}},
        BoxesCase{{"MiddleWhileOnlyRecordAIsInSwitchMode"}, 0, 1, 4, 8, kSwitch, kOff, {}},
        BoxesCase{{"CpiCycle"}, 0, 9, 0, 8, kOff, kSwitch, {.cpi = true}},
        BoxesCase{{"CpiUp"}, 1, 9, 1, 8, kOff, kSwitch, {.cpiUp = true}},
        BoxesCase{{"CpiDown"}, 0, 9, 2, 8, kOff, kSwitchByMask, {.cpiDown = true}},
        BoxesCase{{"FireMacroWithTheBackGroup"}, 1, 11, 5, 2, kSwitch, kOff, {.gun = true}},
        BoxesCase{{"FireMacroWithTheMiddleGroup"}, 0, 11, 5, 8, kOff, kSwitch, {.gun = true}},
        BoxesCase{{"FireMacroWithoutAMark"}, 0, 11, 5, 0, kSwitch, kSwitch, {}}),
    testsupport::CaseName());

TEST(SwitchModeBoxesBits, EachBoxHasABitOfItsOwn) {
  const std::array<SwitchModeBoxes, 8> single = {{{.backLed = true},
                                                  {.middle = true},
                                                  {.back = true},
                                                  {.forward = true},
                                                  {.cpi = true},
                                                  {.cpiUp = true},
                                                  {.cpiDown = true},
                                                  {.gun = true}}};
  int32_t all = 0;
  for (const SwitchModeBoxes& boxes : single) {
    // A box without a bit would fail here: its value would be 0, which reads back as no box at
    // all.
    EXPECT_EQ(SwitchModeBoxes::FromBits(boxes.Bits()), boxes);
    // Compared before the box's own bits are added, so an overlap can only come from an earlier
    // box.
    EXPECT_EQ(all & boxes.Bits(), 0);
    all |= boxes.Bits();
  }
  EXPECT_EQ(SwitchModeBoxes::FromBits(0), SwitchModeBoxes{});
}

}  // namespace
