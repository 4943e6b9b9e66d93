// Button-assignment captions of the five mouse families: the caption table
// per type and family, key combinations, the fire-key match and what it
// writes, the last fire value, and macro names from the device lists.
//
// No language texts are loaded, so a text id comes back as itself: a
// caption "*095" means "the text of *095".

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "device/SettingsBuffers.h"
#include "input/AssignmentText.h"
#include "kit/TextResources.h"
#include "kit/UiLoop.h"
#include "tests/support/KitState.h"
#include "tests/support/NamedCases.h"

namespace {

using base::CWideString;

// Local to the tests and limited to the mouse families, so that one table row can list the
// families it holds for. The program's DeviceFamily also has the keyboard, which has no captions.
enum class Fam { N8PA, N8PC, N8RB, T2W, T2WD };

// Used for failure messages only, so a loop over several families says which one failed.
const char* FamName(Fam f) {
  switch (f) {
    case Fam::N8PA: return "N8PA";
    case Fam::N8PC: return "N8PC";
    case Fam::N8RB: return "N8RB";
    case Fam::T2W: return "T2W";
    case Fam::T2WD: return "T2W_Driver";
  }
  return "?";
}

// T2W families take (type, flags, value): b3 is not passed.
std::string Caption(Fam f, uint8_t type, uint8_t b1, uint8_t b2, uint8_t b3) {
  // Calls the function of each family directly and not through AssignmentText, which has a suite
  // of its own below. Because b3 is dropped for the T2W families, a row shared by all five can
  // carry any b3 only where the N8Px families ignore it too.
  switch (f) {
    case Fam::N8PA: return AssignmentText_N8PA(type, b1, b2, b3).ToUtf8();
    case Fam::N8PC: return AssignmentText_N8PC(type, b1, b2, b3).ToUtf8();
    case Fam::N8RB: return AssignmentText_N8RB(type, b1, b2, b3).ToUtf8();
    case Fam::T2W: return AssignmentText_T2W(type, b1, b2).ToUtf8();
    case Fam::T2WD: return AssignmentText_T2W_Driver(type, b1, b2).ToUtf8();
  }
  return {};
}

DeviceStateRecord_N8PA& N8PA() { return DeviceState_N8PA; }

// Returns a reference into the global device state, so a test can set the keys through it as well
// as read them. Any family other than N8PC and N8RB gets the N8PA keys, the T2W ones included, so
// pass only N8Px families.
std::array<FireKeySetting, 3>& FireKeys(Fam f) {
  if (f == Fam::N8PC) return DeviceState_N8PC.fireKeys;
  if (f == Fam::N8RB) return DeviceState_N8RB.fireKeys;
  return N8PA().fireKeys;
}
// Has the same fallback to N8PA as FireKeys. The type is wider than a byte, which leaves room for
// -1 as a mark that nothing was written.
int32_t LastFireValue(Fam f) {
  if (f == Fam::N8PC) return DeviceState_N8PC.lastFireValue;
  if (f == Fam::N8RB) return DeviceState_N8RB.lastFireValue;
  return DeviceState_N8PA.lastFireValue;
}

// Builds a device macro with just the two members the caption lookup needs. The device index is
// the address a binding refers to, with b1 as its high byte and b2 as its low byte: 0x0305 is
// reached by b1 = 3, b2 = 5.
MacroEntryPtr Macro(const char* name, int32_t deviceIndex) {
  auto m = std::make_shared<MacroEntry>();
  m->name = base::W(name);
  m->deviceIndex = deviceIndex;
  return m;
}

// Captions read the language table and the device buffers, and some of them write to the buffers.
// Both are global, so they are reset before each test, to make text ids come back as themselves,
// and again afterwards, so that no test leaves texts, fire keys or macros to the next.
class AssignmentTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::UiLoop::Instance().Rebind();
    testsupport::ResetLanguage();
    ResetAllSettingsBuffers();
  }
  void TearDown() override {
    testsupport::ResetLanguage();
    ResetAllSettingsBuffers();
  }
};

// ---------------------------------------------------------------------------
// The caption table

struct CaptionCase : testsupport::NamedCase {
  // The families that must all give the same caption for these bytes. A row that holds for one
  // family only lists that one.
  std::vector<Fam> families;
  // The binding as stored: the type selects the rule, and the meaning of the three bytes depends
  // on it. They are a button mask, modifiers with keys, a usage, a fire setting or a macro
  // address.
  uint8_t type, b1, b2, b3;
  // Either a text id, a spelled-out key combination, or "" where the binding has no caption.
  const char* caption;
};

const std::vector<Fam> kN8Px = {Fam::N8PA, Fam::N8PC, Fam::N8RB};
const std::vector<Fam> kT2Wx = {Fam::T2W, Fam::T2WD};
const std::vector<Fam> kAll = {Fam::N8PA, Fam::N8PC, Fam::N8RB, Fam::T2W, Fam::T2WD};

class AssignmentTextTable : public AssignmentTextTest, public ::testing::WithParamInterface<CaptionCase> {};

// Runs one row for each family it lists. The families share the loop but not the code, so the
// message names the family and the bytes.
TEST_P(AssignmentTextTable, CaptionOfTheBinding) {
  const CaptionCase& c = GetParam();
  for (Fam f : c.families) {
    EXPECT_EQ(Caption(f, c.type, c.b1, c.b2, c.b3), c.caption)
        << FamName(f) << " type " << int(c.type) << " " << int(c.b1) << " " << int(c.b2) << " " << int(c.b3);
  }
}

// In type 2, b1 holds the modifiers: 1 Ctrl, 2 Shift, 4 Alt, 8 Win, always written in that order,
// and 0x10 adds nothing. Keys are joined with '+', and a key without a name, such as 0x32, is left
// out. b2 = 0 with b3 = 5 and no modifier gives "+B", because the second key brings its own '+'.
// Win with key 7 has a text of its own, "*099", but a second key turns it back into "Win+D+A". In
// type 3 the usage is b1 * 256 + b2, so swapping the bytes of 0x00B5 finds nothing.
INSTANTIATE_TEST_SUITE_P(
    Shared, AssignmentTextTable,
    ::testing::Values(CaptionCase{"All_Type0_00_00_00", kAll, 0, 0, 0, 0, "*095"},
                      CaptionCase{"All_Type0_FF_12_34", kAll, 0, 0xFF, 0x12, 0x34, "*095"},
                      // Type 1: extra buttons 8 and 16 the other way round from the button names.
                      CaptionCase{"All_Type1_01_00_00", kAll, 1, 1, 0, 0, "*054"},
                      CaptionCase{"All_Type1_02_00_00", kAll, 1, 2, 0, 0, "*055"},
                      CaptionCase{"All_Type1_04_00_00", kAll, 1, 4, 0, 0, "*056"},
                      CaptionCase{"All_Type1_08_00_00", kAll, 1, 8, 0, 0, "*079"},
                      CaptionCase{"All_Type1_10_00_00", kAll, 1, 16, 0, 0, "*078"},
                      CaptionCase{"All_Type1_03_00_00", kAll, 1, 3, 0, 0, ""},
                      CaptionCase{"All_Type1_00_00_00", kAll, 1, 0, 0, 0, ""},
                      // Type 2: key combinations.
                      CaptionCase{"All_Type2_08_07_00", kAll, 2, 8, 7, 0, "*099"},
                      CaptionCase{"All_Type2_01_04_00", kAll, 2, 1, 0x04, 0, "Ctrl+A"},
                      CaptionCase{"All_Type2_0F_29_00", kAll, 2, 0x0F, 0x29, 0, "Ctrl+Shift+Alt+Win+Esc"},
                      CaptionCase{"All_Type2_00_2C_00", kAll, 2, 0, 0x2C, 0, "Space bar"},
                      CaptionCase{"All_Type2_03_00_00", kAll, 2, 3, 0, 0, "Ctrl+Shift"},
                      CaptionCase{"All_Type2_00_00_00", kAll, 2, 0, 0, 0, ""},
                      CaptionCase{"All_Type2_10_04_00", kAll, 2, 0x10, 0x04, 0, "A"},
                      CaptionCase{"All_Type2_02_32_00", kAll, 2, 2, 0x32, 0, "Shift"},
                      CaptionCase{"N8Px_Type2_03_04_05", kN8Px, 2, 3, 0x04, 0x05, "Ctrl+Shift+A+B"},
                      CaptionCase{"N8Px_Type2_08_07_04", kN8Px, 2, 8, 7, 4, "Win+D+A"},
                      CaptionCase{"N8Px_Type2_01_00_05", kN8Px, 2, 1, 0, 0x05, "Ctrl+B"},
                      CaptionCase{"N8Px_Type2_00_00_05", kN8Px, 2, 0, 0, 0x05, "+B"},
                      CaptionCase{"N8Px_Type2_08_07_32", kN8Px, 2, 8, 7, 0x32,
                                  "Win+D"},  // an unnamed second key adds nothing
                      // Type 3: consumer usages.
                      CaptionCase{"All_Type3_00_B5_00", kAll, 3, 0x00, 0xB5, 0, "*019"},
                      CaptionCase{"All_Type3_00_B6_00", kAll, 3, 0x00, 0xB6, 0, "*020"},
                      CaptionCase{"All_Type3_00_B7_00", kAll, 3, 0x00, 0xB7, 0, "*021"},
                      CaptionCase{"All_Type3_00_CD_00", kAll, 3, 0x00, 0xCD, 0, "*022"},
                      CaptionCase{"All_Type3_00_E2_00", kAll, 3, 0x00, 0xE2, 0, "*023"},
                      CaptionCase{"All_Type3_00_E9_00", kAll, 3, 0x00, 0xE9, 0, "*024"},
                      CaptionCase{"All_Type3_00_EA_00", kAll, 3, 0x00, 0xEA, 0, "*025"},
                      CaptionCase{"All_Type3_01_8A_00", kAll, 3, 0x01, 0x8A, 0, "*027"},
                      CaptionCase{"All_Type3_01_92_00", kAll, 3, 0x01, 0x92, 0, "*028"},
                      CaptionCase{"All_Type3_01_94_00", kAll, 3, 0x01, 0x94, 0, "*029"},
                      CaptionCase{"All_Type3_02_21_00", kAll, 3, 0x02, 0x21, 0, "*030"},
                      CaptionCase{"All_Type3_02_23_00", kAll, 3, 0x02, 0x23, 0, "*031"},
                      CaptionCase{"All_Type3_02_24_00", kAll, 3, 0x02, 0x24, 0, "*032"},
                      CaptionCase{"All_Type3_02_25_00", kAll, 3, 0x02, 0x25, 0, "*033"},
                      CaptionCase{"All_Type3_02_26_00", kAll, 3, 0x02, 0x26, 0, "*034"},
                      CaptionCase{"All_Type3_02_27_00", kAll, 3, 0x02, 0x27, 0, "*035"},
                      CaptionCase{"All_Type3_02_2A_00", kAll, 3, 0x02, 0x2A, 0, "*036"},
                      CaptionCase{"All_Type3_00_00_00", kAll, 3, 0x00, 0x00, 0, ""},
                      CaptionCase{"All_Type3_B5_00_00", kAll, 3, 0xB5, 0x00, 0, ""},
                      CaptionCase{"All_Type3_01_93_00", kAll, 3, 0x01, 0x93, 0, ""},
                      // Types past the table.
                      CaptionCase{"All_Type17_00_00_00", kAll, 17, 0, 0, 0, ""},
                      CaptionCase{"All_Type255_01_01_01", kAll, 0xFF, 1, 1, 1, ""}),
    testsupport::CaseName());

// Type 7 does not look at bits 3 to 6: 0xF8 reads as 0x80 and 0xF1 as 0x81, while 0x01, with the
// top bit clear, has no caption. Type 11 accepts an upper half of 0 or 1 for the same text, so
// 0x02 and 0x12 both give "*102", but 0x20 and 0x80 give none. The families part at 6, 7 and 0x8F.
// Type 16 is a macro address; each family has values of its own that mean no macro, and one
// family's value is an ordinary address to the others, here without a macro and so empty.
INSTANTIATE_TEST_SUITE_P(
    N8Px, AssignmentTextTable,
    ::testing::Values(CaptionCase{"N8Px_Type4_01_00_00", kN8Px, 4, 1, 0, 0, "*119"},
                      CaptionCase{"N8Px_Type4_02_00_00", kN8Px, 4, 2, 0, 0, "*120"},
                      CaptionCase{"N8Px_Type4_03_00_00", kN8Px, 4, 3, 0, 0, "*121"},
                      CaptionCase{"N8Px_Type4_00_00_00", kN8Px, 4, 0, 0, 0, ""},
                      CaptionCase{"N8Px_Type4_04_00_00", kN8Px, 4, 4, 0, 0, ""},
                      CaptionCase{"N8Px_Type5_09_09_09", kN8Px, 5, 9, 9, 9, "*093"},
                      CaptionCase{"N8Px_Type7_80_00_00", kN8Px, 7, 0x80, 0, 0, "*115"},
                      CaptionCase{"N8Px_Type7_81_00_00", kN8Px, 7, 0x81, 0, 0, "*116"},
                      CaptionCase{"N8Px_Type7_82_00_00", kN8Px, 7, 0x82, 0, 0, "*127"},
                      CaptionCase{"N8Px_Type7_F8_00_00", kN8Px, 7, 0xF8, 0, 0, "*115"},
                      CaptionCase{"N8Px_Type7_F1_00_00", kN8Px, 7, 0xF1, 0, 0, "*116"},
                      CaptionCase{"N8Px_Type7_83_00_00", kN8Px, 7, 0x83, 0, 0, ""},
                      CaptionCase{"N8Px_Type7_01_00_00", kN8Px, 7, 0x01, 0, 0, ""},
                      CaptionCase{"N8Px_Type8_00_00_00", kN8Px, 8, 0, 0, 0, "*092"},
                      CaptionCase{"N8Px_Type8_01_00_00", kN8Px, 8, 1, 0, 0, "*129"},
                      CaptionCase{"N8Px_Type8_02_00_00", kN8Px, 8, 2, 0, 0, ""},
                      CaptionCase{"N8Px_Type9_00_00_00", kN8Px, 9, 0, 0, 0, "*089"},
                      CaptionCase{"N8Px_Type9_01_00_00", kN8Px, 9, 1, 0, 0, "*090"},
                      CaptionCase{"N8Px_Type9_02_00_00", kN8Px, 9, 2, 0, 0, "*091"},
                      CaptionCase{"N8Px_Type9_03_00_00", kN8Px, 9, 3, 0, 0, ""},
                      CaptionCase{"N8Px_Type10_00_00_00", kN8Px, 10, 0, 0, 0, "*125"},
                      CaptionCase{"N8Px_Type10_01_00_00", kN8Px, 10, 1, 0, 0, "*126"},
                      CaptionCase{"N8Px_Type10_02_00_00", kN8Px, 10, 2, 0, 0, ""},
                      // Type 11, the texts of 0 to 5 everywhere, 6, 7 and 0x8F per family.
                      CaptionCase{"N8Px_Type11_00_00_00", kN8Px, 11, 0x00, 0, 0, "*100"},
                      CaptionCase{"N8Px_Type11_10_00_00", kN8Px, 11, 0x10, 0, 0, "*100"},
                      CaptionCase{"N8Px_Type11_01_00_00", kN8Px, 11, 0x01, 0, 0, "*101"},
                      CaptionCase{"N8Px_Type11_11_00_00", kN8Px, 11, 0x11, 0, 0, "*101"},
                      CaptionCase{"N8Px_Type11_02_00_00", kN8Px, 11, 0x02, 0, 0, "*102"},
                      CaptionCase{"N8Px_Type11_12_00_00", kN8Px, 11, 0x12, 0, 0, "*102"},
                      CaptionCase{"N8Px_Type11_03_00_00", kN8Px, 11, 0x03, 0, 0, "*103"},
                      CaptionCase{"N8Px_Type11_13_00_00", kN8Px, 11, 0x13, 0, 0, "*103"},
                      CaptionCase{"N8Px_Type11_04_00_00", kN8Px, 11, 0x04, 0, 0, "*104"},
                      CaptionCase{"N8Px_Type11_14_00_00", kN8Px, 11, 0x14, 0, 0, "*104"},
                      CaptionCase{"N8Px_Type11_05_00_00", kN8Px, 11, 0x05, 0, 0, "*105"},
                      CaptionCase{"N8Px_Type11_15_00_00", kN8Px, 11, 0x15, 0, 0, "*105"},
                      CaptionCase{"N8PA_N8RB_Type11_06_00_00", {Fam::N8PA, Fam::N8RB}, 11, 0x06, 0, 0, "*106"},
                      CaptionCase{"N8PA_N8RB_Type11_16_00_00", {Fam::N8PA, Fam::N8RB}, 11, 0x16, 0, 0, "*106"},
                      CaptionCase{"N8PC_Type11_06_00_00", {Fam::N8PC}, 11, 0x06, 0, 0, ""},
                      CaptionCase{"N8PC_Type11_16_00_00", {Fam::N8PC}, 11, 0x16, 0, 0, ""},
                      CaptionCase{"N8PA_N8PC_Type11_07_00_00", {Fam::N8PA, Fam::N8PC}, 11, 0x07, 0, 0, "*106"},
                      CaptionCase{"N8PA_N8PC_Type11_17_00_00", {Fam::N8PA, Fam::N8PC}, 11, 0x17, 0, 0, "*106"},
                      CaptionCase{"N8RB_Type11_07_00_00", {Fam::N8RB}, 11, 0x07, 0, 0, ""},
                      CaptionCase{"N8RB_Type11_17_00_00", {Fam::N8RB}, 11, 0x17, 0, 0, ""},
                      CaptionCase{"N8RB_Type11_8F_00_00", {Fam::N8RB}, 11, 0x8F, 0, 0, "*131"},
                      CaptionCase{"N8PA_N8PC_Type11_8F_00_00", {Fam::N8PA, Fam::N8PC}, 11, 0x8F, 0, 0, ""},
                      CaptionCase{"N8Px_Type11_08_00_00", kN8Px, 11, 0x08, 0, 0, ""},
                      CaptionCase{"N8Px_Type11_20_00_00", kN8Px, 11, 0x20, 0, 0, ""},
                      CaptionCase{"N8Px_Type11_9F_00_00", kN8Px, 11, 0x9F, 0, 0, ""},
                      CaptionCase{"N8Px_Type11_80_00_00", kN8Px, 11, 0x80, 0, 0, ""},
                      CaptionCase{"N8Px_Type12_00_00_00", kN8Px, 12, 0, 0, 0, "*128"},
                      CaptionCase{"N8Px_Type13_00_00_00", kN8Px, 13, 0, 0, 0, ""},
                      CaptionCase{"N8Px_Type14_00_00_00", kN8Px, 14, 0, 0, 0, "*094"},
                      CaptionCase{"N8Px_Type15_00_00_00", kN8Px, 15, 0, 0, 0, ""},
                      // Type 16, the no-macro values of each family.
                      CaptionCase{"N8PA_Type16_07_10_00", {Fam::N8PA}, 16, 7, 0x10, 0, "*130"},
                      CaptionCase{"N8PA_Type16_01_22_00", {Fam::N8PA}, 16, 1, 0x22, 0, "*130"},
                      CaptionCase{"N8PA_Type16_07_11_00", {Fam::N8PA}, 16, 7, 0x11, 0, ""},
                      CaptionCase{"N8PA_Type16_06_A0_00", {Fam::N8PA}, 16, 6, 0xA0, 0, ""},
                      CaptionCase{"N8PC_Type16_06_A0_00", {Fam::N8PC}, 16, 6, 0xA0, 0, "*130"},
                      CaptionCase{"N8PC_Type16_07_10_00", {Fam::N8PC}, 16, 7, 0x10, 0, ""},
                      CaptionCase{"N8PC_Type16_01_22_00", {Fam::N8PC}, 16, 1, 0x22, 0, ""},
                      CaptionCase{"N8RB_Type16_01_00_00", {Fam::N8RB}, 16, 1, 0x00, 0, "*130"},
                      CaptionCase{"N8RB_Type16_01_77_00", {Fam::N8RB}, 16, 1, 0x77, 0, "*130"},
                      CaptionCase{"N8RB_Type16_30_FF_00", {Fam::N8RB}, 16, 0x30, 0xFF, 0, "*130"},
                      CaptionCase{"N8RB_Type16_07_10_00", {Fam::N8RB}, 16, 7, 0x10, 0, ""},
                      CaptionCase{"N8RB_Type16_06_A0_00", {Fam::N8RB}, 16, 6, 0xA0, 0, ""}),
    testsupport::CaseName());

// The type numbers mean something else here than in the N8Px families: type 5 gives "*089", which
// those give for type 9, and their type 5 text "*093" belongs to type 10 here. Type 12 starts at 1
// and folds some values together: 6 and 7 both give "*105", and 8 to 10 all give "*106". Types 6
// and 14 take a macro address, flags first. Only 0x00F0 is the fixed "*097"; 0x01F0 is looked up
// like any other address.
INSTANTIATE_TEST_SUITE_P(T2W, AssignmentTextTable,
                         ::testing::Values(CaptionCase{"T2W_Type4_01_00_00", kT2Wx, 4, 1, 0, 0, ""},
                                           CaptionCase{"T2W_Type5_00_00_00", kT2Wx, 5, 0, 0, 0, "*089"},
                                           CaptionCase{"T2W_Type7_00_00_00", kT2Wx, 7, 0, 0, 0, "*090"},
                                           CaptionCase{"T2W_Type8_00_00_00", kT2Wx, 8, 0, 0, 0, "*091"},
                                           CaptionCase{"T2W_Type9_00_00_00", kT2Wx, 9, 0, 0, 0, "*092"},
                                           CaptionCase{"T2W_Type10_00_00_00", kT2Wx, 10, 0, 0, 0, "*093"},
                                           CaptionCase{"T2W_Type6_00_F0_00", kT2Wx, 6, 0, 0xF0, 0, "*097"},
                                           CaptionCase{"T2W_Type14_00_F0_00", kT2Wx, 14, 0, 0xF0, 0, "*097"},
                                           CaptionCase{"T2W_Type11_01_00_00", kT2Wx, 11, 1, 0, 0, ""},
                                           CaptionCase{"T2W_Type12_01_00_00", kT2Wx, 12, 1, 0, 0, "*100"},
                                           CaptionCase{"T2W_Type12_02_00_00", kT2Wx, 12, 2, 0, 0, "*101"},
                                           CaptionCase{"T2W_Type12_03_00_00", kT2Wx, 12, 3, 0, 0, "*102"},
                                           CaptionCase{"T2W_Type12_04_00_00", kT2Wx, 12, 4, 0, 0, "*103"},
                                           CaptionCase{"T2W_Type12_05_00_00", kT2Wx, 12, 5, 0, 0, "*104"},
                                           CaptionCase{"T2W_Type12_06_00_00", kT2Wx, 12, 6, 0, 0, "*105"},
                                           CaptionCase{"T2W_Type12_07_00_00", kT2Wx, 12, 7, 0, 0, "*105"},
                                           CaptionCase{"T2W_Type12_08_00_00", kT2Wx, 12, 8, 0, 0, "*106"},
                                           CaptionCase{"T2W_Type12_09_00_00", kT2Wx, 12, 9, 0, 0, "*106"},
                                           CaptionCase{"T2W_Type12_0A_00_00", kT2Wx, 12, 10, 0, 0, "*106"},
                                           CaptionCase{"T2W_Type12_00_00_00", kT2Wx, 12, 0, 0, 0, ""},
                                           CaptionCase{"T2W_Type12_0B_00_00", kT2Wx, 12, 11, 0, 0, ""},
                                           CaptionCase{"T2W_Type13_00_00_00", kT2Wx, 13, 0, 0, 0, "*098"},
                                           CaptionCase{"T2W_Type15_00_00_00", kT2Wx, 15, 0, 0, 0, "*096"},
                                           CaptionCase{"T2W_Type16_00_00_00", kT2Wx, 16, 0, 0, 0, "*094"},
                                           // No macro of that address in the map and nothing to fetch it.
                                           CaptionCase{"T2W_Type6_01_21_00", kT2Wx, 6, 1, 0x21, 0, ""},
                                           CaptionCase{"T2W_Type6_01_F0_00", kT2Wx, 6, 1, 0xF0, 0, ""}),
                         testsupport::CaseName());

// ---------------------------------------------------------------------------
// The caption by family

struct FamilyCaptionCase : testsupport::NamedCase {
  // The program's own family type, since this suite goes through the common entry point and not
  // through the per-family functions.
  DeviceFamily family;
  const char* caption;
};

class AssignmentTextByFamily : public AssignmentTextTest, public ::testing::WithParamInterface<FamilyCaptionCase> {};

// A binding's byte 3 is the N8Px families' second key; a T2W binding that
// happens to hold one shows none, as the T2W pages always did.
TEST_P(AssignmentTextByFamily, TheFamilysOwnRulesReadTheWholeBinding) {
  const FamilyCaptionCase& c = GetParam();
  // A type 2 binding: b1 = 1 is Ctrl, b2 = 0x04 is A and b3 = 0x05 is B. The second key is filled
  // on purpose, since it is the byte on which the families differ.
  const ButtonBinding binding{.type = 2, .b1 = 1, .b2 = 0x04, .b3 = 0x05, .buttonIndex = 3};
  // Checks both that the family picks the right function and that b3 is passed on only where the
  // family has a second key.
  EXPECT_EQ(AssignmentText(c.family, binding).ToUtf8(), c.caption);
}

// The same binding goes to all five families. If b3 leaked into the T2W rules, their rows would
// read "Ctrl+A+B".
INSTANTIATE_TEST_SUITE_P(Families, AssignmentTextByFamily,
                         ::testing::Values(FamilyCaptionCase{"N8PA", DeviceFamily::N8PA, "Ctrl+A+B"},
                                           FamilyCaptionCase{"N8PC", DeviceFamily::N8PC, "Ctrl+A+B"},
                                           FamilyCaptionCase{"N8RB", DeviceFamily::N8RB, "Ctrl+A+B"},
                                           FamilyCaptionCase{"T2W", DeviceFamily::T2W, "Ctrl+A"},
                                           FamilyCaptionCase{"T2W_Driver", DeviceFamily::T2W_Driver, "Ctrl+A"}),
                         testsupport::CaseName());

// The keyboard has no binding captions: asking for one is a programming error.
TEST(AssignmentTextDeathTest, TheKeyboardHasNoBindingCaptions) {
  // The threadsafe style starts the test program afresh for the child and does not rely on a bare
  // fork, which is unreliable once other threads are running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The pattern is a regular expression, hence the escaped brackets around the name. It pins down
  // the message, so a crash for some other reason does not pass.
  EXPECT_DEATH((void)AssignmentText(DeviceFamily::R4K, ButtonBinding{}), "family 0 \\(R4K\\) has no entry here");
}

// Gives two ids a text and expects the text in place of the id for all five families, which shows
// that the captions are looked up and not fixed. The fixture removes both texts afterwards.
TEST_F(AssignmentTextTest, CaptionsAreTheLanguageTextsOfTheirIds) {
  kit::CTextResources::SetText(u"*095", u"Disabled");
  kit::CTextResources::SetText(u"*079", u"Forward");
  for (Fam f : kAll) {
    EXPECT_EQ(Caption(f, 0, 0, 0, 0), "Disabled") << FamName(f);
    EXPECT_EQ(Caption(f, 1, 8, 0, 0), "Forward") << FamName(f);
  }
}

// ---------------------------------------------------------------------------
// Type 6 of the N8Px families: the fire keys

struct FireCase : testsupport::NamedCase {
  Fam family;
  // The keys are tried in this order, which matters when two of them have the same count.
  std::array<FireKeySetting, 3> before;  // count, time, continueFlag
  // The lower half of b1 is the shot count and its upper part says whether firing continues. The
  // time is b2 * 256 + b3, so 0x01 and 0x50 give 0x0150.
  uint8_t b1, b2, b3;
  // "*122", "*123" and "*124" stand for the first, second and third key; "" means that no key
  // matched.
  const char* caption;
  // All three keys after the call. Where nothing matches they equal the keys before it.
  std::array<FireKeySetting, 3> after;
};

class AssignmentTextFireKeys : public AssignmentTextTest, public ::testing::WithParamInterface<FireCase> {};

// Asking for a type 6 caption is not a pure read: a match also writes to the key it found. The
// test therefore checks the caption and the state together.
TEST_P(AssignmentTextFireKeys, MatchGivesTheKeysCaptionAndUpdatesOnlyThatKey) {
  const FireCase& c = GetParam();
  // Has to come before the caption is asked for, because the match runs against the keys in the
  // global state.
  FireKeys(c.family) = c.before;
  EXPECT_EQ(Caption(c.family, 6, c.b1, c.b2, c.b3), c.caption) << c.name;
  // Goes over all three keys and not just the matching one, since a write to a neighbour is the
  // error to catch.
  for (size_t i = 0; i < 3; ++i) {
    const FireKeySetting& got = FireKeys(c.family)[i];
    EXPECT_EQ(got.count, c.after[i].count) << c.name << " key " << i;
    EXPECT_EQ(got.time, c.after[i].time) << c.name << " key " << i;
    EXPECT_EQ(got.continueFlag, c.after[i].continueFlag) << c.name << " key " << i;
  }
}

// N8PA and N8PC match on the count alone and take over the time, but a time of 0 matches nothing.
// N8RB needs count and time to be equal, and there 0 matches a key whose time is 0. The continue
// flag also differs. For N8PA and N8RB an upper half of 1 clears it, and the other upper halves
// tried, 0 for both and 8 for N8PA, set it. For N8PC bit 7 alone decides: 0x82 sets it and 0x71
// clears it. With equal counts the first key wins, and the later one keeps its values.
INSTANTIATE_TEST_SUITE_P(Table, AssignmentTextFireKeys,
                         ::testing::Values(FireCase{"N8PA_SecondKeyOnly_TimeTaken",
                                                    Fam::N8PA,
                                                    {{{1, 5, 0}, {2, 7, 0}, {3, 9, 0}}},
                                                    0x02,
                                                    0x01,
                                                    0x50,
                                                    "*123",
                                                    {{{1, 5, 0}, {2, 0x0150, 1}, {3, 9, 0}}}},
                                           FireCase{"N8PA_UpperHalf10_ClearsContinue",
                                                    Fam::N8PA,
                                                    {{{1, 5, 1}, {2, 7, 1}, {3, 9, 1}}},
                                                    0x13,
                                                    0x00,
                                                    0x20,
                                                    "*124",
                                                    {{{1, 5, 1}, {2, 7, 1}, {3, 0x20, 0}}}},
                                           FireCase{"N8PA_UpperHalf80_SetsContinue",
                                                    Fam::N8PA,
                                                    {{{1, 5, 0}, {2, 7, 0}, {3, 9, 0}}},
                                                    0x81,
                                                    0x00,
                                                    0x10,
                                                    "*122",
                                                    {{{1, 0x10, 1}, {2, 7, 0}, {3, 9, 0}}}},
                                           FireCase{"N8PA_TimeZero_MatchesNothing",
                                                    Fam::N8PA,
                                                    {{{1, 5, 0}, {2, 7, 0}, {2, 9, 0}}},
                                                    0x02,
                                                    0x00,
                                                    0x00,
                                                    "",
                                                    {{{1, 5, 0}, {2, 7, 0}, {2, 9, 0}}}},
                                           FireCase{"N8PA_FirstOfEqualCountsTakesIt",
                                                    Fam::N8PA,
                                                    {{{4, 5, 0}, {4, 7, 0}, {3, 9, 0}}},
                                                    0x04,
                                                    0x00,
                                                    0x30,
                                                    "*122",
                                                    {{{4, 0x30, 1}, {4, 7, 0}, {3, 9, 0}}}},
                                           FireCase{"N8PA_NoKeyWithThatCount",
                                                    Fam::N8PA,
                                                    {{{1, 5, 0}, {2, 7, 0}, {3, 9, 0}}},
                                                    0x05,
                                                    0x00,
                                                    0x30,
                                                    "",
                                                    {{{1, 5, 0}, {2, 7, 0}, {3, 9, 0}}}},
                                           FireCase{"N8PC_Bit7Set_Continues",
                                                    Fam::N8PC,
                                                    {{{1, 5, 0}, {2, 7, 0}, {3, 9, 0}}},
                                                    0x82,
                                                    0x00,
                                                    0x40,
                                                    "*123",
                                                    {{{1, 5, 0}, {2, 0x40, 1}, {3, 9, 0}}}},
                                           FireCase{"N8PC_Bit7Clear_Stops",
                                                    Fam::N8PC,
                                                    {{{1, 5, 1}, {2, 7, 1}, {3, 9, 1}}},
                                                    0x71,
                                                    0x00,
                                                    0x40,
                                                    "*122",
                                                    {{{1, 0x40, 0}, {2, 7, 1}, {3, 9, 1}}}},
                                           FireCase{"N8PC_TimeZero",
                                                    Fam::N8PC,
                                                    {{{1, 5, 0}, {2, 7, 0}, {3, 9, 0}}},
                                                    0x01,
                                                    0x00,
                                                    0x00,
                                                    "",
                                                    {{{1, 5, 0}, {2, 7, 0}, {3, 9, 0}}}},
                                           FireCase{"N8RB_CountAndTimeEqual",
                                                    Fam::N8RB,
                                                    {{{1, 5, 0}, {2, 0x0150, 0}, {3, 9, 0}}},
                                                    0x02,
                                                    0x01,
                                                    0x50,
                                                    "*123",
                                                    {{{1, 5, 0}, {2, 0x0150, 1}, {3, 9, 0}}}},
                                           FireCase{"N8RB_UpperHalf10",
                                                    Fam::N8RB,
                                                    {{{1, 5, 1}, {2, 7, 1}, {3, 9, 1}}},
                                                    0x13,
                                                    0x00,
                                                    0x09,
                                                    "*124",
                                                    {{{1, 5, 1}, {2, 7, 1}, {3, 9, 0}}}},
                                           FireCase{"N8RB_TimeDiffers_NothingWritten",
                                                    Fam::N8RB,
                                                    {{{1, 5, 0}, {2, 7, 0}, {3, 9, 0}}},
                                                    0x02,
                                                    0x00,
                                                    0x08,
                                                    "",
                                                    {{{1, 5, 0}, {2, 7, 0}, {3, 9, 0}}}},
                                           FireCase{"N8RB_TimeZero_MatchesKeyWithTimeZero",
                                                    Fam::N8RB,
                                                    {{{1, 0, 0}, {2, 7, 0}, {3, 9, 0}}},
                                                    0x01,
                                                    0x00,
                                                    0x00,
                                                    "*122",
                                                    {{{1, 0, 1}, {2, 7, 0}, {3, 9, 0}}}}),
                         testsupport::CaseName());

// The bytes ask for count 1 and time 0x30. The N8PC key with count 1 would match them by its own
// rules, so the empty caption shows that N8PA searched only its own keys, which the fixture has
// reset.
TEST_F(AssignmentTextTest, FireKeyOfOneFamilyLeavesTheOthersAlone) {
  DeviceState_N8PC.fireKeys[0] = {1, 5, 0};
  DeviceState_N8RB.fireKeys[0] = {1, 5, 0};
  EXPECT_EQ(AssignmentText_N8PA(6, 0x01, 0x00, 0x30).ToUtf8(), "");
  // Still 5 and not 0x30, so the N8PC key was not written to.
  EXPECT_EQ(DeviceState_N8PC.fireKeys[0].time, 5);
  EXPECT_EQ(DeviceState_N8RB.fireKeys[0].continueFlag, 0);
}

// ---------------------------------------------------------------------------
// Type 11 and the last fire value

TEST_F(AssignmentTextTest, Type11SetsTheLastFireValueEvenForAnEmptyCaption) {
  // Type 11 stores b3 as the last fire value, and b1 only picks the caption. Half of the rows have
  // a b1 without a caption in their family, and the value must be stored for them all the same.
  // The last row also shows that 0 is stored like any other value.
  const struct {
    Fam family;
    uint8_t b1, b3;
    const char* caption;
  } cases[] = {
      {Fam::N8PA, 0x02, 0x33, "*102"}, {Fam::N8PA, 0x40, 0x44, ""}, {Fam::N8PC, 0x06, 0x55, ""},
      {Fam::N8PC, 0x15, 0x66, "*105"}, {Fam::N8RB, 0x8F, 0x77, "*131"}, {Fam::N8RB, 0x07, 0x00, ""},
  };
  for (const auto& c : cases) {
    // No byte can be -1, so a value that is still -1 afterwards was not written, even where b3 is
    // 0.
    DeviceState_N8PA.lastFireValue = DeviceState_N8PC.lastFireValue = DeviceState_N8RB.lastFireValue = -1;
    // The 0x99 in b2 is there to be ignored: it must turn up neither in the caption nor in the
    // stored value.
    EXPECT_EQ(Caption(c.family, 11, c.b1, 0x99, c.b3), c.caption) << FamName(c.family) << " " << int(c.b1);
    // Only the family that was asked may have changed; the other two must still hold -1. Both arms
    // of the conditional become int, so the byte compares correctly with the wider field.
    for (Fam f : kN8Px) EXPECT_EQ(LastFireValue(f), f == c.family ? c.b3 : -1) << FamName(f);
  }
}

// The bytes are chosen to do harm if a type took the wrong path: they match key 0 by count 1,
// would give it the time 0x30, and would set the last fire value to 0x30.
TEST_F(AssignmentTextTest, OtherTypesLeaveFireSettingsAlone) {
  DeviceState_N8PA.fireKeys[0] = {1, 5, 0};
  DeviceState_N8PA.lastFireValue = 9;
  // Runs to 19, past type 16, the last one with a caption, so that unknown types are covered too.
  for (uint8_t type = 0; type < 20; ++type) {
    // These two are the types that do write, and they have tests of their own above.
    if (type == 6 || type == 11) continue;
    // The caption does not matter here, only what the call leaves behind.
    AssignmentText_N8PA(type, 0x01, 0x00, 0x30);
  }
  EXPECT_EQ(DeviceState_N8PA.fireKeys[0].time, 5);
  EXPECT_EQ(DeviceState_N8PA.fireKeys[0].continueFlag, 0);
  EXPECT_EQ(DeviceState_N8PA.lastFireValue, 9);
}

// ---------------------------------------------------------------------------
// Macro names

TEST_F(AssignmentTextTest, N8PxMacroNameIsTheFirstDeviceMacroAtThatAddress) {
  // Beta and Gamma share address 0x0305 on purpose: the list is searched from the front, so the
  // caption must be Beta.
  DeviceMacroSlots_N8PA = {Macro("Alpha", 0x0102), Macro("Beta", 0x0305), Macro("Gamma", 0x0305)};
  // The same address as in the N8PA list but with another name, so a lookup in the wrong family's
  // list shows.
  DeviceMacroSlots_N8PC = {Macro("Delta", 0x0305)};
  DeviceMacroSlots_N8RB = {Macro("Omega", 0x0002)};
  // The address is b1 * 256 + b2, and both bytes have to match: 0x0005 finds nothing although
  // 0x0305 exists. N8PC has no macro at 0x0102, and the one in the N8PA list must not be found for
  // it.
  const struct {
    Fam family;
    uint8_t b1, b2;
    const char* caption;
  } cases[] = {
      {Fam::N8PA, 0x01, 0x02, "Alpha"}, {Fam::N8PA, 0x03, 0x05, "Beta"}, {Fam::N8PA, 0x00, 0x05, ""},
      {Fam::N8PC, 0x03, 0x05, "Delta"}, {Fam::N8PC, 0x01, 0x02, ""},     {Fam::N8RB, 0x00, 0x02, "Omega"},
      {Fam::N8RB, 0x01, 0x02, "*130"},  // a no-macro value wins over a macro
  };
  for (const auto& c : cases) {
    // b3 is not part of the address, so the 0x99 must make no difference.
    EXPECT_EQ(Caption(c.family, 16, c.b1, c.b2, 0x99), c.caption) << FamName(c.family) << " " << int(c.b1);
  }
}

// The T2W families keep their macros in a map keyed by address, where the N8Px families search a
// list. Each of the two has its own map.
TEST_F(AssignmentTextTest, T2WMacroNameComesFromItsOwnFamilysMap) {
  // The address is given twice, as the key of the map and as the device index of the macro; the
  // two are kept equal.
  DeviceMacroSlots_T2W[0x0121] = Macro("Reload", 0x0121);
  DeviceMacroSlots_T2W_Driver[0x0120] = Macro("Burst", 0x0120);
  // Types 6 and 14 read the same map, so both give "Reload" for 0x0121. Each family is also asked
  // for the address that only the other one has, 0x0120 for T2W and 0x0121 for the driver variant,
  // and must answer with nothing. The last row shows that 0x00F0 keeps its fixed text even when
  // the map holds macros.
  const struct {
    Fam family;
    uint8_t type, flags, value;
    const char* caption;
  } cases[] = {
      {Fam::T2W, 6, 0x01, 0x21, "Reload"},  {Fam::T2W, 14, 0x01, 0x21, "Reload"}, {Fam::T2W, 6, 0x01, 0x20, ""},
      {Fam::T2WD, 6, 0x01, 0x20, "Burst"}, {Fam::T2WD, 14, 0x01, 0x21, ""},       {Fam::T2W, 6, 0x00, 0xF0, "*097"},
  };
  for (const auto& c : cases) {
    // The final 0 is b3, which Caption does not pass on for these families.
    EXPECT_EQ(Caption(c.family, c.type, c.flags, c.value, 0), c.caption) << FamName(c.family) << " " << int(c.value);
  }
}

}  // namespace
