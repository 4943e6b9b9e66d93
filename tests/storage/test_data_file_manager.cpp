// Loading the family lists and folders, the trims, and first-use seeding.

#include <gtest/gtest.h>

#include <string>

#include "device/SettingsBuffers.h"
#include "kit/PaintManager.h"
#include "storage/DataFileManager.h"
#include "storage/MacroFiles.h"
#include "tests/storage/StorageTestSupport.h"
#include "tests/support/NamedCases.h"

namespace {

using namespace storagetest;

std::vector<std::u16string> Names(const MacroList& list) {
  std::vector<std::u16string> names;
  for (const auto& entry : list) names.push_back(entry->name.Str());
  return names;
}

std::vector<std::u16string> Keys(const MacroFolderMap& map) {
  std::vector<std::u16string> keys;
  for (const auto& [key, list] : map) keys.push_back(key.Str());
  return keys;
}

class DataFileManagerTest : public StorageTest {
 protected:
  DataFileManager manager_{nullptr};
};

TEST_F(DataFileManagerTest, T2WListOf1000BytesHoldsThreeRecords) {
  Bytes file = Concat({Record(u"A", {0x01, 0x00}, 32, 224), Record(u"B", {0x01, 0x01, 0x07}, 32, 224),
                       Record(u"C", {}, 32, 224)});
  file.resize(1000, 0x44);
  WriteBytes(userFolder_ / P(ListFile(DeviceFamily::T2W)), file);
  manager_.LoadMacroList(DeviceFamily::T2W, ListFile(DeviceFamily::T2W), false);
  EXPECT_EQ(Names(MacroList_T2W), (std::vector<std::u16string>{u"A", u"B", u"C"}));
  for (const auto& entry : MacroList_T2W) EXPECT_EQ(entry->deviceIndex, -1);
  EXPECT_EQ(MacroList_T2W[1]->data, (Bytes{0x01, 0x01, 0x07}));
}

TEST_F(DataFileManagerTest, EmptyNamesAreDroppedAndFullNamesKeptExactly) {
  WriteBytes(userFolder_ / P(ListFile(DeviceFamily::N8PA)),
             Concat({Record(u"", {0x05, 0x00}, 16, 224), Record(u"ABCDEFGH", {0x00}, 16, 224),
                     Record(u"Z", {0x00}, 16, 224)}));
  manager_.LoadMacroList(DeviceFamily::N8PA, ListFile(DeviceFamily::N8PA), false);
  EXPECT_EQ(Names(MacroList_N8PA), (std::vector<std::u16string>{u"ABCDEFGH", u"Z"}));
}

struct TrimCase : testsupport::NamedCase {
  DeviceFamily family;
  Bytes data;
  size_t kept;
};

class DataFileManagerTrims : public DataFileManagerTest, public ::testing::WithParamInterface<TrimCase> {};

TEST_P(DataFileManagerTrims, EachFamilyKeepsItsShare) {
  const TrimCase& c = GetParam();
  const MacroFileRecord record = MacroFileRecord::Of(c.family);
  const fs::path path = folders_.Root() / "list.hex";
  WriteBytes(path, Record(u"M", c.data, record.nameSize, record.dataSize));
  manager_.LoadMacroList(c.family, W(path), true);
  const MacroList& list = MacroListOf(c.family);
  ASSERT_EQ(list.size(), 1u);
  ASSERT_EQ(list[0]->data.size(), c.kept);
  for (size_t i = 0; i < c.kept && i < c.data.size(); ++i) EXPECT_EQ(list[0]->data[i], c.data[i]);
}

INSTANTIATE_TEST_SUITE_P(
    Families, DataFileManagerTrims,
    ::testing::Values(TrimCase{"N8PA", DeviceFamily::N8PA, {0xFD, 0x01, 0x82, 0x04, 0x02, 0x04, 0xFC, 0x00}, 8},
                      TrimCase{"N8PC", DeviceFamily::N8PC, {0x00, 0x05}, 1},
                      TrimCase{"N8RB", DeviceFamily::N8RB, {0x01, 0x00, 0x04, 0x00, 0x00, 0xFF, 0x00}, 7},
                      TrimCase{"T2W", DeviceFamily::T2W, {0x01, 10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 12},
                      TrimCase{"T2W_StepPastTheEnd", DeviceFamily::T2W, {0x01, 0xFF}, 224},
                      TrimCase{"T2W_Driver", DeviceFamily::T2W_Driver, {0x01, 10}, 2016},
                      TrimCase{"R4K", DeviceFamily::R4K, {0x01, 10}, 144}),
    testsupport::CaseName());

TEST_F(DataFileManagerTest, OpcodeTrimStepsThroughEveryCodeRange) {
  // One byte of each step class, each followed by its operands, then the end.
  MacroEntry macro;
  macro.data = {0x02, 0xAA, 0x04, 0xAA, 0xAA, 0x80, 0x83, 0xAA, 0xFC, 0xFD, 0xAA, 0xFE, 0xAA, 0xAA, 0xFF, 0x00, 0x09};
  DataFileManager::TrimMacroByOpcodes(macro);
  EXPECT_EQ(macro.data.size(), 16u);
  // An operand that looks like the end is skipped over.
  macro.data = {0x04, 0x00, 0x00, 0x00, 0x07};
  DataFileManager::TrimMacroByOpcodes(macro);
  EXPECT_EQ(macro.data.size(), 4u);
}

TEST_F(DataFileManagerTest, BareListNameLooksInTheUserFolderThenTheProgramFolder) {
  WriteBytes(appFolder_ / P(ListFile(DeviceFamily::T2W)), Record(u"Shipped", {0x01, 0x00}, 32, 224));
  manager_.LoadMacroList(DeviceFamily::T2W, ListFile(DeviceFamily::T2W), false);
  EXPECT_EQ(Names(MacroList_T2W), std::vector<std::u16string>{u"Shipped"});

  WriteBytes(userFolder_ / P(ListFile(DeviceFamily::T2W)), Record(u"Mine", {0x01, 0x00}, 32, 224));
  manager_.LoadMacroList(DeviceFamily::T2W, ListFile(DeviceFamily::T2W), false);
  EXPECT_EQ(Names(MacroList_T2W), std::vector<std::u16string>{u"Mine"});

  // Neither file: the list keeps what it held.
  manager_.LoadMacroList(DeviceFamily::T2W, u"MacroMouseOther.hex", false);
  EXPECT_EQ(Names(MacroList_T2W), std::vector<std::u16string>{u"Mine"});
  manager_.LoadMacroList(DeviceFamily::T2W, W(folders_.Root() / "missing.hex"), true);
  EXPECT_EQ(Names(MacroList_T2W), std::vector<std::u16string>{u"Mine"});
}

TEST_F(DataFileManagerTest, LoadingOneFamilyLeavesTheOthersAlone) {
  MacroList_T2W = {Macro(u"T2W macro", {0x01, 0x00})};
  WriteBytes(userFolder_ / P(ListFile(DeviceFamily::T2W_Driver)), Record(u"Driver", {0x01}, 32, 2016));
  manager_.LoadMacroList(DeviceFamily::T2W_Driver, ListFile(DeviceFamily::T2W_Driver), false);
  EXPECT_EQ(Names(MacroList_T2W_Driver), std::vector<std::u16string>{u"Driver"});
  EXPECT_EQ(Names(MacroList_T2W), std::vector<std::u16string>{u"T2W macro"});
}

TEST_F(DataFileManagerTest, ImportReplacesTheListAndKeepsOldEntriesAlive) {
  const MacroEntryPtr held = Macro(u"Held", {0x05, 0x00});
  MacroList_N8RB = {held};
  const fs::path path = folders_.Root() / "import.hex";
  WriteBytes(path, Concat({Record(u"I1", {0x05, 0x00}, 16, 488), Record(u"I2", {0x00}, 16, 488)}));
  manager_.LoadMacroList(DeviceFamily::N8RB, W(path), true);
  EXPECT_EQ(Names(MacroList_N8RB), (std::vector<std::u16string>{u"I1", u"I2"}));
  EXPECT_EQ(held->name.Str(), u"Held");
}

TEST_F(DataFileManagerTest, KeyboardListReadsBareNamesBesideTheProgram) {
  WriteBytes(appFolder_ / P(ListFile(DeviceFamily::R4K)), Record(u"Key", {0x01, 0x02}, 32, 144));
  manager_.LoadMacroList(ListFile(DeviceFamily::R4K));
  ASSERT_EQ(Names(MacroList_R4K), std::vector<std::u16string>{u"Key"});
  EXPECT_EQ(MacroList_R4K[0]->data.size(), 144u);

  WriteBytes(userFolder_ / P(ListFile(DeviceFamily::R4K)), Record(u"User", {0x01}, 32, 144));
  manager_.LoadMacroList(W(userFolder_ / P(ListFile(DeviceFamily::R4K))));
  EXPECT_EQ(Names(MacroList_R4K), std::vector<std::u16string>{u"User"});
}

TEST_F(DataFileManagerTest, LoadMacroFileAppendsUnderTheKey) {
  const fs::path path = folders_.Root() / "Work.hex";
  WriteBytes(path, Concat({Record(u"One", {0x01, 0x00}, 32, 224), Record(u"", {}, 32, 224)}));
  MacroFolderMap_T2W[u"Work.hex"] = {Macro(u"Already", {0x01, 0x00})};
  manager_.LoadMacroFile(DeviceFamily::T2W, W(path), u"Work.hex");
  manager_.LoadMacroFile(DeviceFamily::T2W, W(folders_.Root() / "gone.hex"), u"gone.hex");
  EXPECT_EQ(Keys(MacroFolderMap_T2W), (std::vector<std::u16string>{u"Work.hex", u"gone.hex"}));
  EXPECT_EQ(Names(MacroFolderMap_T2W[u"Work.hex"]), (std::vector<std::u16string>{u"Already", u"One"}));
  EXPECT_TRUE(MacroFolderMap_T2W[u"gone.hex"].empty());
}

TEST_F(DataFileManagerTest, GetInstanceKeepsTheFirstPaintManager) {
  static kit::CPaintManagerUI paintManager;
  kit::CPaintManagerUI* first = &paintManager;
  DataFileManager& instance = DataFileManager::GetInstance(first);
  EXPECT_EQ(&DataFileManager::GetInstance(nullptr), &instance);
  EXPECT_EQ(instance.GetPaintManager(), first);
}

// ---------------------------------------------------------------------------

struct FolderCase : testsupport::NamedCase {
  DeviceFamily family;
  std::u16string_view folder;
};

class SeedingTest : public StorageTest, public ::testing::WithParamInterface<FolderCase> {
 protected:
  fs::path Folder() const { return base::CWideString(GetParam().folder).ToUtf8(); }
  Bytes File(std::u16string_view name) const {
    const MacroFileRecord record = MacroFileRecord::Of(GetParam().family);
    return Record(name, {0x00}, record.nameSize, record.dataSize);
  }
  MacroFolderMap& Map() const { return *MacroFolderMapOf(GetParam().family); }
  DataFileManager manager_{nullptr};
};

TEST_P(SeedingTest, FirstStartSeedsLaterStartsReadTheUserCopy) {
  WriteBytes(appFolder_ / Folder() / "Shipped.hex", File(u"S1"));
  WriteBytes(appFolder_ / Folder() / "Second.HEX", File(u"S2"));
  WriteBytes(appFolder_ / Folder() / "readme.txt", {});

  manager_.LoadMacroFolder(GetParam().family, base::CWideString(GetParam().folder));
  EXPECT_EQ(Keys(Map()), (std::vector<std::u16string>{u"Second.HEX", u"Shipped.hex"}));
  EXPECT_EQ(Names(Map()[u"Shipped.hex"]), std::vector<std::u16string>{u"S1"});
  const fs::path user = userFolder_ / Folder();
  EXPECT_EQ(ReadBytes(user / "Shipped.hex"), File(u"S1"));
  EXPECT_EQ(ReadBytes(user / "Second.HEX"), File(u"S2"));
  EXPECT_FALSE(fs::exists(user / "readme.txt"));
  // Nothing but the family folder appears in the user folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(userFolder_), fs::directory_iterator()), 1);

  // The user's changes are what later starts read; the seeds are not copied again.
  fs::remove(user / "Second.HEX");
  WriteBytes(user / "Added.hex", File(u"U1"));
  WriteBytes(appFolder_ / Folder() / "Later.hex", File(u"L1"));
  Map()[u"Stale.hex"] = {};
  manager_.LoadMacroFolder(GetParam().family, base::CWideString(GetParam().folder));
  EXPECT_EQ(Keys(Map()), (std::vector<std::u16string>{u"Added.hex", u"Shipped.hex"}));
  EXPECT_FALSE(fs::exists(user / "Later.hex"));
}

TEST_P(SeedingTest, WithoutShippedSeedsNoEmptyUserFolderIsLeft) {
  manager_.LoadMacroFolder(GetParam().family, base::CWideString(GetParam().folder));
  EXPECT_TRUE(Map().empty());
  EXPECT_FALSE(fs::exists(userFolder_ / Folder()));
  // Once seeds ship, the next start still seeds.
  WriteBytes(appFolder_ / Folder() / "Shipped.hex", File(u"S1"));
  manager_.LoadMacroFolder(GetParam().family, base::CWideString(GetParam().folder));
  EXPECT_EQ(Keys(Map()), std::vector<std::u16string>{u"Shipped.hex"});
  EXPECT_TRUE(fs::exists(userFolder_ / Folder() / "Shipped.hex"));
}

INSTANTIATE_TEST_SUITE_P(Families, SeedingTest,
                         ::testing::Values(FolderCase{"T2W", DeviceFamily::T2W, Folder(DeviceFamily::T2W)},
                                           FolderCase{"T2W_Driver", DeviceFamily::T2W_Driver, Folder(DeviceFamily::T2W_Driver)},
                                           FolderCase{"N8PA", DeviceFamily::N8PA, Folder(DeviceFamily::N8PA)},
                                           FolderCase{"N8PC", DeviceFamily::N8PC, Folder(DeviceFamily::N8PC)},
                                           FolderCase{"N8RB", DeviceFamily::N8RB, Folder(DeviceFamily::N8RB)}),
                         testsupport::CaseName());

}  // namespace
