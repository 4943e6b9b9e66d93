// The names the macro tree's file nodes show.
#include <gtest/gtest.h>

#include "editors/MacroSourceTree.h"
#include "tests/support/NamedCases.h"

namespace {

// Checks the text a macro file's node shows: one trailing .hex is cut and the rest of the name
// stays. Each case pairs a file name with the expected text, and one parameterised test compares
// them.
struct HexCase : testsupport::NamedCase {
  const char16_t* file;
  const char16_t* shown;
};

class WithoutFinalHexTest : public ::testing::TestWithParam<HexCase> {};

TEST_P(WithoutFinalHexTest, DropsOnlyOneFinalHex) {
  EXPECT_EQ(editors::WithoutFinalHex(GetParam().file), GetParam().shown);
}

// With two endings one is cut, so guns.hex.hex shows guns.hex; a bare hex has no dot and stays
// whole, while .hex leaves an empty name.
INSTANTIATE_TEST_SUITE_P(Names, WithoutFinalHexTest,
                         ::testing::Values(HexCase{"FinalHex", u"guns.hex", u"guns"},
                                           HexCase{"HexInsideStays", u"ab.hexcd.hex", u"ab.hexcd"},
                                           HexCase{"OnlyTheLastOfTwo", u"guns.hex.hex", u"guns.hex"},
                                           HexCase{"NoHex", u"guns.bin", u"guns.bin"},
                                           HexCase{"HexWithoutItsDot", u"hex", u"hex"},
                                           HexCase{"NothingButHex", u".hex", u""}),
                         testsupport::CaseName());

}  // namespace
