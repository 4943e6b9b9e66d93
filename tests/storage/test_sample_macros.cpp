// The sample macros shipped beside the program: their text source, the byte
// code each family gets, and a new user's first start in the program folder
// the build fills.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "device/Families.h"
#include "device/SettingsBuffers.h"
#include "macros/MacroByteCode.h"
#include "platform/Folders.h"
#include "storage/DataFileManager.h"
#include "storage/MacroFiles.h"
#include "tests/storage/StorageTestSupport.h"
#include "tests/support/NamedCases.h"
#include "tools/sample_macros/SampleMacros.h"

namespace {

using namespace storagetest;

// Checks macro text in three ways: small sources given to the parser must produce exact bytes or
// an exact error, and the shipped source must match what the storage code loads. The shipped tests
// parse that source afresh in their fixture's SetUp and use the result as the expected value, so
// editing the samples needs no change here. Loading goes through DataFileManager into per-family
// lists and folder maps, which the tests read back through MacroListOf and MacroFolderMapOf. The
// later-start tests load, change the user's copy, then load again, so their steps depend on that
// order.
std::string SectionLine(DeviceFamily family) { return "[" + base::CWideString(Family(family).code).ToUtf8() + "]\n"; }

// ---------------------------------------------------------------------------
// One macro's byte code per family group.

struct EncodeCase : testsupport::NamedCase {
  DeviceFamily family;
  Bytes expected;  // T2W group: without the check byte, which closes it
};

class SampleEncoding : public ::testing::TestWithParam<EncodeCase> {};

// One text line holds a modifier press and release, a tap, a delay and a mouse click, so a single
// run covers each of these step kinds in the family's own encoding.
TEST_P(SampleEncoding, StepsBecomeTheFamilysByteCode) {
  const EncodeCase& c = GetParam();
  const auto result = samplemacros::Parse(
      SectionLine(c.family) +
      "M: press Left Ctrl, tap A, release Left Ctrl, delay 48, click mouse Right\n");
  ASSERT_EQ(result.error, "");
  // These size checks must stay fatal: the lines below index element 0 of both lists.
  ASSERT_EQ(result.families.size(), 1u);
  ASSERT_EQ(result.families[0].macros.size(), 1u);
  const MacroEntry& macro = *result.families[0].macros[0];
  EXPECT_EQ(macro.name, u"M");
  // A copy, because the case is const and the T2W group still needs its last byte appended.
  Bytes expected = c.expected;
  if (c.family == DeviceFamily::T2W || c.family == DeviceFamily::T2W_Driver) {
    // The check byte is computed over all bytes listed in the case, the stop flag and length
    // included, so it has to be added last. The listed length already counts it: in the T2W case
    // 0x10 is 16, the 15 bytes after it plus this one.
    expected.push_back(ComputeMacroCheckByte(expected));
  }
  EXPECT_EQ(macro.data, expected);
}

// The 48 ms delay shows how the encodings differ. The T2W group stores 48 / 8 = 6 in one byte
// (0x06), while the other families here store 48 as two bytes, high byte first (0x00 0x30).
// T2W_Driver differs from T2W only in its length, which takes two bytes (0x00 0x10) instead of
// one.
INSTANTIATE_TEST_SUITE_P(
    Groups, SampleEncoding,
    ::testing::Values(
        // Count 1, key codes for modifiers too, button bits, 16-bit delay, end.
        EncodeCase{"Keyboard", DeviceFamily::R4K,
                   {0x05, 0x00, 0x81, 0x81, 0x81, 0x04, 0x01, 0x04, 0x01, 0x81, 0x04, 0x00, 0x30, 0x82, 0x02,
                    0x02, 0x02, 0x06}},
        // Stop flag, length of what follows it, played once, delay in 8 ms units.
        EncodeCase{"T2W", DeviceFamily::T2W,
                   {0x01, 0x10, 0xFD, 0x00, 0x81, 0x01, 0x82, 0x04, 0x02, 0x04, 0x01, 0x01, 0xFE, 0x06, 0xA2,
                    0x22, 0xFC}},
        EncodeCase{"T2W_Driver", DeviceFamily::T2W_Driver,
                   {0x01, 0x00, 0x10, 0xFD, 0x00, 0x81, 0x01, 0x82, 0x04, 0x02, 0x04, 0x01, 0x01, 0xFE, 0x06,
                    0xA2, 0x22, 0xFC}},
        EncodeCase{"N8PA", DeviceFamily::N8PA,
                   {0xFD, 0x01, 0x81, 0x01, 0x82, 0x04, 0x02, 0x04, 0x01, 0x01, 0xFE, 0x00, 0x30, 0xA2, 0x22,
                    0xFC, 0x00}},
        EncodeCase{"N8RB", DeviceFamily::N8RB,
                   {0xFD, 0x01, 0x81, 0x01, 0x82, 0x04, 0x02, 0x04, 0x01, 0x01, 0xFE, 0x00, 0x30, 0xA2, 0x22,
                    0xFC, 0x00}}),
    testsupport::CaseName());

// ---------------------------------------------------------------------------
// A source the build cannot use names the line and yields no macros.

struct SourceErrorCase : testsupport::NamedCase {
  const char* source;
  // Compared as the whole message, line number included, so rewording a parser message means
  // changing its row here.
  const char* error;
};

class SampleSourceErrors : public ::testing::TestWithParam<SourceErrorCase> {};

TEST_P(SampleSourceErrors, NameTheLineAndYieldNothing) {
  const auto result = samplemacros::Parse(GetParam().source);
  EXPECT_EQ(result.error, GetParam().error);
  EXPECT_TRUE(result.families.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Sources, SampleSourceErrors,
    ::testing::Values(
        SourceErrorCase{"UnknownFamily", "# shipped\n[X9]\n", "line 2: unknown family \"[X9]\""},
        SourceErrorCase{"MacroBeforeSection", "M: tap A\n", "line 1: a macro before the first family section"},
        SourceErrorCase{"SecondSection", "[N8PA]\n[N8PA]\n", "line 2: family [N8PA] has a second section"},
        SourceErrorCase{"NoColon", "[T2W]\nM tap A\n", "line 2: a macro line is \"<name>: <steps>\""},
        SourceErrorCase{"UnknownKey", "[T2W]\nM: tap Nokey\n", "line 2: unknown key \"Nokey\""},
        SourceErrorCase{"UnknownStep", "[T2W]\nM: wiggle A\n", "line 2: unknown step \"wiggle A\""},
        SourceErrorCase{"UnknownButton", "[N8RB]\nM: click mouse Side\n", "line 2: unknown mouse button \"Side\""},
        SourceErrorCase{"KeyWithoutMouseCode", "[N8PC]\nM: press Right Ctrl\n",
                        "line 2: key \"Right Ctrl\" has no code in this family"},
        SourceErrorCase{"T2wDelayOffItsSteps", "[T2W]\nM: delay 50\n",
                        "line 2: this family's delays are 0 to 2040 ms in steps of 8"},
        SourceErrorCase{"DelayNotANumber", "[R4K]\nM: delay 5s\n",
                        "line 2: a delay takes milliseconds from 0 to 65535, not \"5s\""},
        SourceErrorCase{"NameLongerThanItsField", "[N8PA]\nNineChars: tap A\n",
                        "line 2: a macro name must fit 8 characters and be a file name"},
        SourceErrorCase{"NameNoFileName", "[T2W]\nA/B: tap A\n",
                        "line 2: a macro name must fit 16 characters and be a file name"},
        SourceErrorCase{"SameNameTwice", "[T2W]\nM: tap A\nM: tap B\n", "line 3: a second macro of that name"},
        SourceErrorCase{"LongerThanItsFamilyHolds",
                        "[T2W]\nM: tap A, tap A, tap A, tap A, tap A, tap A, tap A, tap A, tap A, tap A, tap A, "
                        "tap A, tap A, tap A, tap A, tap A, tap A, tap A, tap A, tap A, tap A, tap A, tap A, "
                        "tap A, tap A, tap A, tap A, tap A, tap A, tap A, tap A, tap A, tap A, tap A, tap A, "
                        "tap A, tap A, tap A, tap A, tap A, tap A, tap A, tap A, tap A, tap A, tap A, tap A, "
                        "tap A, tap A, tap A, tap A, tap A, tap A, tap A, tap A, tap A\n",
                        "line 2: the macro is longer than its family holds"}),
    testsupport::CaseName());

// ---------------------------------------------------------------------------
// A new user's first start with the program folder the build filled.

struct FamilyCase : testsupport::NamedCase {
  DeviceFamily family;
};

// WithParamInterface adds the parameter to a fixture that already has a base of its own;
// TestWithParam would bring in a second ::testing::Test.
class ShippedSamples : public StorageTest, public ::testing::WithParamInterface<FamilyCase> {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    AppFolder = platform::ModuleFolder();
    const auto source = samplemacros::ParseFile(SAMPLE_MACROS_SOURCE);
    ASSERT_EQ(source.error, "");
    const auto found = std::find_if(source.families.begin(), source.families.end(),
                                    [](const auto& samples) { return samples.family == GetParam().family; });
    // Must come before found is dereferenced: a family without a section in the source gives the
    // end iterator.
    ASSERT_NE(found, source.families.end()) << "every family ships samples";
    // The list is copied into the fixture because source is local to SetUp.
    samples_ = found->macros;
    ASSERT_FALSE(samples_.empty());
  }

  const FamilyInfo& Info() const { return Family(GetParam().family); }

  // The loaded macros are the source's, in order; a reader that keeps the
  // whole data field leaves zeros behind the byte code.
  void ExpectSamples(const MacroList& loaded, const MacroList& expected) const {
    ASSERT_EQ(loaded.size(), expected.size());
    // A fatal check in this helper ends only the helper, not the calling test. The size check
    // above keeps the indexing of both lists in range.
    for (size_t i = 0; i < loaded.size(); ++i) {
      EXPECT_EQ(loaded[i]->name, expected[i]->name);
      const Bytes& data = loaded[i]->data;
      const Bytes& code = expected[i]->data;
      // Has to be fatal, since std::equal below reads code.size() bytes from data without checking
      // its end.
      ASSERT_GE(data.size(), code.size()) << expected[i]->name.ToUtf8();
      EXPECT_TRUE(std::equal(code.begin(), code.end(), data.begin())) << expected[i]->name.ToUtf8();
      // Only zeros may follow the code: with 18 bytes of code in a 20-byte field, bytes 18 and 19
      // must be 0. When both sizes are equal the range is empty and the check passes.
      EXPECT_TRUE(std::all_of(data.begin() + static_cast<long>(code.size()), data.end(), [](uint8_t b) { return b == 0; }));
    }
  }

  // R4K takes the overload without a family; the other families pass theirs along. Tests call this
  // again to stand for a later program start.
  void LoadList() {
    if (GetParam().family == DeviceFamily::R4K) {
      manager_.LoadMacroList(base::CWideString(Info().macroListFile));
    } else {
      manager_.LoadMacroList(GetParam().family, base::CWideString(Info().macroListFile), false);
    }
  }

  MacroList samples_;
  DataFileManager manager_;
};

TEST_P(ShippedSamples, ProgramFolderListGivesTheSamples) {
  LoadList();
  ExpectSamples(MacroListOf(GetParam().family), samples_);
  // Read from the program folder: the user's folder gets nothing.
  EXPECT_FALSE(fs::exists(userFolder_ / P(Info().macroListFile)));
}

// The keyboard window names its own list by full path; the mouse families'
// lists are found by name.
class ShippedMouseSamples : public ShippedSamples {};

TEST_P(ShippedMouseSamples, TheUsersSavedListIsWhatLaterStartsRead) {
  LoadList();
  MacroList& list = MacroListOf(GetParam().family);
  // Makes the saved list differ from the shipped one; otherwise the last check could not tell
  // which of the two was read. SetUp has made sure there is a first element to erase.
  list.erase(list.begin());
  const MacroFileRecord record = MacroFileRecord::Of(GetParam().family);
  ASSERT_TRUE(WriteMacroListFile(&list, base::CWideString(Info().macroListFile), true, u"/", record.dataSize,
                                 record.nameSize));
  // Emptied so that the comparison sees only what the second load brings in.
  list.clear();
  LoadList();
  ExpectSamples(list, MacroList(samples_.begin() + 1, samples_.end()));
}

// Shared by the three mouse suites below, so a family added here runs in all of them.
const auto kMouseFamilies = ::testing::Values(FamilyCase{"T2W", DeviceFamily::T2W},
                                             FamilyCase{"T2W_Driver", DeviceFamily::T2W_Driver},
                                             FamilyCase{"N8PA", DeviceFamily::N8PA},
                                             FamilyCase{"N8PC", DeviceFamily::N8PC},
                                             FamilyCase{"N8RB", DeviceFamily::N8RB});

INSTANTIATE_TEST_SUITE_P(Keyboard, ShippedSamples, ::testing::Values(FamilyCase{"R4K", DeviceFamily::R4K}),
                         testsupport::CaseName());
INSTANTIATE_TEST_SUITE_P(Mice, ShippedSamples, kMouseFamilies, testsupport::CaseName());
INSTANTIATE_TEST_SUITE_P(Mice, ShippedMouseSamples, kMouseFamilies, testsupport::CaseName());

// A fixture type of its own gives these tests their own suite, which is instantiated for the mouse
// families and not for R4K.
class ShippedSeedFolders : public ShippedSamples {};

TEST_P(ShippedSeedFolders, FirstStartSeedsTheSamplesAndLaterStartsReadTheUserCopy) {
  const base::CWideString folder(Info().macroFolder);
  manager_.LoadMacroFolder(GetParam().family, folder);
  MacroFolderMap& map = *MacroFolderMapOf(GetParam().family);
  ASSERT_EQ(map.size(), samples_.size());
  for (const MacroEntryPtr& sample : samples_) {
    const base::CWideString file = sample->name + u".hex";
    // Counted before the lookup below, because operator[] would insert an empty entry for a
    // missing file.
    ASSERT_EQ(map.count(file), 1u) << file.ToUtf8();
    ExpectSamples(map[file], {sample});
    EXPECT_TRUE(fs::exists(userFolder_ / P(Info().macroFolder) / P(file.Str())));
  }

  // The user deletes one sample: the next start shows the user's folder, and
  // the program folder's seeds do not come back.
  const base::CWideString removed = samples_.front()->name + u".hex";
  fs::remove(userFolder_ / P(Info().macroFolder) / P(removed.Str()));
  // map still refers to the family's map from the first load, so the checks below also show that a
  // reload drops the entry whose file is gone.
  manager_.LoadMacroFolder(GetParam().family, folder);
  EXPECT_EQ(map.size(), samples_.size() - 1);
  EXPECT_EQ(map.count(removed), 0u);
}

INSTANTIATE_TEST_SUITE_P(Mice, ShippedSeedFolders, kMouseFamilies, testsupport::CaseName());

}  // namespace
