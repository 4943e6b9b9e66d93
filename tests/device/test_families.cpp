// The family table: every fact spelled out once here, and checked against
// the skin and the files the build puts beside the program.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "device/Families.h"
#include "device/FamilyRow.h"
#include "tests/support/NamedCases.h"

namespace {

namespace fs = std::filesystem;

// The skin text, paths and failure messages are narrow strings, while the family table holds
// UTF-16, so names pass through here before they are searched for or printed.
std::string U8(std::u16string_view text) { return base::CWideString(text).ToUtf8(); }

// A file that cannot be opened comes back as an empty string, not as a failure, so a caller that
// needs the file has to check for that. Binary mode hands over the bytes unconverted.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The skin's "XML\<name>.xml" as a path in the source tree.
fs::path SkinFile(std::u16string_view layout) {
  std::string name = U8(layout);
  // Turns XML\KeyboardPage.xml into XML/KeyboardPage.xml. Where a backslash is an ordinary
  // character in file names, the unconverted text would name a single file instead of one inside a
  // folder.
  for (char& ch : name) ch = ch == '\\' ? '/' : ch;
  return fs::path(KELVORIN_SKIN_SOURCE) / name;
}

// The expected facts of one family, written as literals and not taken from the table, so that a
// changed record fails a comparison. The rows below fill the fields by position: a field added or
// moved here must be added or moved in every row.
struct FamilyCase : testsupport::NamedCase {
  DeviceFamily family;
  const char16_t* code;
  const char16_t* pageTag;
  const char16_t* pageLayout;
  const char16_t* devicePanel;
  const char16_t* writeNotification;
  const char16_t* connectErrorNotification;
  int workerMode;
  uint32_t connectErrorMessage;
  intptr_t connectErrorParam;
  const char16_t* macroListFile;
  const char16_t* macroFolder;
  // What MacroSubFolder returns, which is more than macroFolder: the folder name between two
  // backslashes, or a single backslash when macroFolder is empty, as for R4K.
  const char16_t* macroSubFolder;
  const char16_t* firstPreset;  // empty: no presets
  // In bytes; the presets on disk are held to the same size.
  size_t imageSize;
  const char16_t* libraryName;
  // T2W and T2W_Driver expect the same id, so an id alone does not tell those two families apart.
  DeviceId builtInId;
  bool idsFromSkin;
  size_t macroNameSize;
  size_t macroDataSize;
};

class FamilyTable : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(FamilyTable, RecordSpellsEveryFactExactly) {
  const FamilyCase& c = GetParam();
  const FamilyInfo& info = Family(c.family);
  EXPECT_EQ(info.family, c.family);
  EXPECT_EQ(info.code, c.code);
  // The code can be reached through the record or through FamilyCode, and both ways must agree.
  EXPECT_EQ(FamilyCode(c.family), c.code);
  EXPECT_EQ(info.pageTag, c.pageTag);
  EXPECT_EQ(info.pageLayout, c.pageLayout);
  EXPECT_EQ(info.devicePanel, c.devicePanel);
  EXPECT_EQ(info.writeNotification, c.writeNotification);
  EXPECT_EQ(info.connectErrorNotification, c.connectErrorNotification);
  EXPECT_EQ(info.workerMode, c.workerMode);
  EXPECT_EQ(info.connectErrorMessage, c.connectErrorMessage);
  EXPECT_EQ(info.connectErrorParam, c.connectErrorParam);
  EXPECT_EQ(info.macroListFile, c.macroListFile);
  EXPECT_EQ(info.macroFolder, c.macroFolder);
  EXPECT_EQ(MacroSubFolder(c.family).Str(), c.macroSubFolder);
  EXPECT_EQ(PresetFileName(c.family, 1).Str(), c.firstPreset);
  EXPECT_EQ(info.imageSize, c.imageSize);
  EXPECT_EQ(info.libraryName, c.libraryName);
  EXPECT_EQ(info.builtInId, c.builtInId);
  EXPECT_EQ(info.idsFromSkin, c.idsFromSkin);
  EXPECT_EQ(info.macroNameSize, c.macroNameSize);
  EXPECT_EQ(info.macroDataSize, c.macroDataSize);
}

TEST_P(FamilyTable, SkinHasThePageTagLayoutAndDevicePanel) {
  const FamilyInfo& info = Family(GetParam().family);
  const std::string frame = ReadText(SkinFile(u"XML\\main_frame.xml"));
  // The match needs an element without attributes and without a space before the slash. The
  // closing "/>" also keeps the tag MousePageT2W from being found inside MousePageT2WDriver.
  EXPECT_NE(frame.find("<" + U8(info.pageTag) + "/>"), std::string::npos) << U8(info.pageTag);
  const std::string layout = ReadText(SkinFile(info.pageLayout));
  // A missing layout file reads as empty, so stopping here reports the path instead of a panel
  // name that was not found.
  ASSERT_FALSE(layout.empty()) << SkinFile(info.pageLayout);
  // The quotes on both sides make this match the whole name and not the beginning of a longer one.
  EXPECT_NE(layout.find("name=\"" + U8(info.devicePanel) + "\""), std::string::npos) << U8(info.devicePanel);
}

TEST_P(FamilyTable, BuildPutsEveryPresetBesideTheProgram) {
  const DeviceFamily family = GetParam().family;
  for (int n = 1; n <= kPresetCount; ++n) {
    const base::CWideString name = PresetFileName(family, n);
    // An empty name means the family has no preset with this number. Joined to the program folder
    // it would name the folder itself, which exists but has no preset's size.
    if (name.IsEmpty()) continue;
    const fs::path preset = fs::path(KELVORIN_PROGRAM_DIR) / name.ToUtf8();
    // Has to stop the test, because file_size throws for a file that does not exist.
    ASSERT_TRUE(fs::exists(preset)) << preset;
    EXPECT_EQ(fs::file_size(preset), Family(family).imageSize) << preset;
  }
  // Presets are numbered from 1 to kPresetCount. The numbers just outside that range must give an
  // empty name, not the name of a file nobody ships.
  EXPECT_TRUE(PresetFileName(family, 0).IsEmpty());
  EXPECT_TRUE(PresetFileName(family, kPresetCount + 1).IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Families, FamilyTable,
    ::testing::Values(
        FamilyCase{"R4K", DeviceFamily::R4K, u"R4K", u"KeyboardPage", u"XML\\KeyboardPage.xml",
                   u"device_keyboard_page", u"WRITE_R4KDATA", u"R4K_Connet_Error", 1, 2000, 50,
                   u"MacroKeyBoardData_T2w.hex", u"", u"\\", u"", 2048, u"Quindalix_R4K.dll", {0x3A5C, 0x4B01}, false,
                   32, 144},
        FamilyCase{"T2W", DeviceFamily::T2W, u"T2W", u"MousePageT2W", u"XML\\MousePage_T2W.xml",
                   u"device_Mouse_T2w_page", u"WRITE_T2WDATA", u"T2W_Connet_Error", 2, 2001, 90,
                   u"MacroMouseT2wData.hex", u"MacroMouseT2WData", u"\\MacroMouseT2WData\\", u"VMQTT2wData_Cfg1.bin",
                   2048, u"Quindalix_T2w.dll", {0x3A5C, 0x7201}, false, 32, 224},
        FamilyCase{"T2W_Driver", DeviceFamily::T2W_Driver, u"T2W_Driver", u"MousePageT2WDriver",
                   u"XML\\MousePage_T2W_Driver.xml", u"device_Mouse_T2W_Driver_page", u"WRITE_T2W_DRIVER_DATA",
                   u"T2W_DRIVER_Connet_Error", 3, 2005, 90, u"MacroMouseT2wDriverData.hex",
                   u"MacroMouseT2WDriverData", u"\\MacroMouseT2WDriverData\\", u"Driver_VMQTT2wData_Cfg1.bin", 40960,
                   u"Quindalix_T2w_Driver.dll", {0x3A5C, 0x7201}, false, 32, 2016},
        FamilyCase{"N8PA", DeviceFamily::N8PA, u"N8PA", u"MousePageN8PA", u"XML\\MousePage_N8PA.xml",
                   u"device_Mouse_N8PA_page", u"WRITE_N8PADATA", u"N8PA_Connet_Error", 4, 2002, 90,
                   u"MacroMouseN8PAData.hex", u"MacroMouseN8PAData", u"\\MacroMouseN8PAData\\",
                   u"VMQTN8PABData_Cfg1.bin", 2048, u"Quindalix_N8PA.dll", {0x3A5C, 0x8A01}, true, 16, 224},
        FamilyCase{"N8PC", DeviceFamily::N8PC, u"N8PC", u"MousePageN8PC", u"XML\\MousePage_N8PC.xml",
                   u"device_Mouse_N8PC_page", u"WRITE_N8PCDATA", u"N8PC_Connet_Error", 5, 2003, 95,
                   u"MacroMouseN8PCData.hex", u"MacroMouseN8PCData", u"\\MacroMouseN8PCData\\",
                   u"VMQTN8PCBData_Cfg1.bin", 2048, u"Quindalix_N8PC.dll", {0x3A5C, 0x8C01}, true, 16, 224},
        FamilyCase{"N8RB", DeviceFamily::N8RB, u"N8RB", u"MousePageN8RB", u"XML\\MousePage_N8RB.xml",
                   u"device_Mouse_N8RB_page", u"WRITE_N8RBDATA", u"N8RB_Connet_Error", 6, 2004, 90,
                   u"MacroMouseN8RBData.hex", u"MacroMouseN8RBData", u"\\MacroMouseN8RBData\\",
                   u"VMQTN8Px005AData_Cfg1.bin", 2048, u"Quindalix_N8RB.dll", {0x3A5C, 0x8B01}, true, 16, 488}),
    testsupport::CaseName());

// insert reports false in its second member when the value is already in the set, which is how a
// duplicate is caught.
TEST(FamilyTableWhole, OneRecordPerFamilyWithNoSharedNames) {
  std::set<std::u16string_view> names;
  std::set<int> modes;
  std::set<uint32_t> messages;
  for (const FamilyInfo& info : kFamilies) {
    // All five kinds of name go into one set, so a page tag equal to another family's library name
    // fails as well. Device ids are left out because two families share one.
    for (std::u16string_view name : {info.pageTag, info.writeNotification, info.connectErrorNotification,
                                     info.macroListFile, info.libraryName}) {
      EXPECT_TRUE(names.insert(name).second) << U8(name);
    }
    // Family modes and the read-all mode are both plain worker mode numbers, so a family holding
    // this value could not be told from a read-all.
    EXPECT_NE(info.workerMode, kWorkerModeReadAll);
    EXPECT_TRUE(modes.insert(info.workerMode).second);
    EXPECT_TRUE(messages.insert(info.connectErrorMessage).second);
  }
}

TEST(FamilyTableWhole, FilesOutsideTheRecordsAreSpelledExactly) {
  EXPECT_EQ(kDriverTempDataFile, u"DriverTempCPIAndLedData.bin");
  EXPECT_EQ(kDefaultImageFile_R4K, u"DefaultData_1.bin");
}

// --- The lookup by family ----------------------------------------------------------

// A per-family table out of family order, without every family.
struct Row {
  DeviceFamily family;
  int value;
};
// R4K is family 0, yet index 0 holds N8RB, so a lookup that used the family's number as an index
// would return the wrong row.
constexpr std::array<Row, 3> kRows = {{{DeviceFamily::N8RB, 30}, {DeviceFamily::T2W, 10}, {DeviceFamily::N8PA, 20}}};
// Compiles only if RowOf can run in a constant expression.
static_assert(device::RowOf(kRows, DeviceFamily::T2W).value == 10, "the lookup serves constant tables");

struct RowCase : testsupport::NamedCase {
  DeviceFamily family;
  // Position in kRows, not the row's value.
  size_t index;
};

class RowLookup : public ::testing::TestWithParam<RowCase> {};

TEST_P(RowLookup, FindsTheFamilysOwnRow) {
  const Row& row = device::RowOf(kRows, GetParam().family);
  // Comparing addresses proves that the lookup returns the table's own element; a copy with equal
  // contents would fail.
  EXPECT_EQ(&row, &kRows[GetParam().index]);
}

INSTANTIATE_TEST_SUITE_P(Rows, RowLookup,
                         ::testing::Values(RowCase{"First", DeviceFamily::N8RB, 0},
                                           RowCase{"Middle", DeviceFamily::T2W, 1},
                                           RowCase{"Last", DeviceFamily::N8PA, 2}),
                         testsupport::CaseName());

TEST(FamilyLookupDeathTest, AFamilyWithoutARowAbortsNamingTheCaller) {
  // In this style the child process runs the test program afresh instead of continuing from a
  // fork, which matters when other threads may be running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The pattern expects this test's file name, so the message must carry the place of the call and
  // not that of the lookup.
  EXPECT_DEATH((void)device::RowOf(kRows, DeviceFamily::R4K),
               "test_families\\.cpp:[0-9]+ .*: family 0 \\(R4K\\) has no entry here");
  EXPECT_DEATH((void)device::RowOf(kRows, DeviceFamily::N8PC), "family 4 \\(N8PC\\) has no entry here");
}

TEST(FamilyLookupDeathTest, AValueOutsideTheFamiliesHasNoFacts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Families are numbered from 0, so the count, 6, is the first number that belongs to none of
  // them. It has no code to print, and the message shows a question mark instead.
  const auto outside = static_cast<DeviceFamily>(kFamilyCount);
  EXPECT_DEATH((void)Family(outside), "test_families\\.cpp:[0-9]+ .*: family 6 \\(\\?\\) has no entry here");
}

}  // namespace
