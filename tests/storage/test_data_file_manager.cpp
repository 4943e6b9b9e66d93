// Loading the family lists and folders, the trims, and first-use seeding.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "device/SettingsBuffers.h"
#include "storage/DataFileManager.h"
#include "storage/MacroFiles.h"
#include "tests/storage/StorageTestSupport.h"
#include "tests/support/NamedCases.h"
#include "tests/support/PipeWatchdog.h"

namespace {

using namespace storagetest;

// Writes small binary macro files into a private folder tree, has DataFileManager load them, and
// checks the global lists and folder maps that result. Names and Keys reduce those globals to
// plain strings for comparison. The manager is new for each test, but the lists, the folder
// variables and the marks for unreadable lists are global: StorageTest resets the settings
// buffers, and the tests that mark a list call ForgetUnreadableLists themselves. The parameterized
// suites repeat one scenario over device families or over the causes of an unreadable file.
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
  DataFileManager manager_;
};

TEST_F(DataFileManagerTest, T2WListOf1000BytesHoldsThreeRecords) {
  Bytes file = Concat({Record(u"A", {0x01, 0x00}, 32, 224), Record(u"B", {0x01, 0x01, 0x07}, 32, 224),
                       Record(u"C", {}, 32, 224)});
  // Three records of 32 + 224 = 256 bytes take 768 bytes, which leaves 232 bytes of 0x44. That is
  // less than a record, so no fourth entry may appear.
  file.resize(1000, 0x44);
  WriteBytes(userFolder_ / P(ListFile(DeviceFamily::T2W)), file);
  manager_.LoadMacroList(DeviceFamily::T2W, ListFile(DeviceFamily::T2W), false);
  EXPECT_EQ(Names(MacroList_T2W), (std::vector<std::u16string>{u"A", u"B", u"C"}));
  for (const auto& entry : MacroList_T2W) EXPECT_EQ(entry->deviceIndex, -1);
  // The second byte, 1, gives a length of 2 + 1 = 3, so the zero filling after 0x07 is cut off.
  EXPECT_EQ(MacroList_T2W[1]->data, (Bytes{0x01, 0x01, 0x07}));
}

TEST_F(DataFileManagerTest, EmptyNamesAreDroppedAndFullNamesKeptExactly) {
  // A 16-byte name field holds eight two-byte units, so ABCDEFGH fills it with no zero after it;
  // the reader must stop at the field's end and not run into the data.
  WriteBytes(userFolder_ / P(ListFile(DeviceFamily::N8PA)),
             Concat({Record(u"", {0x05, 0x00}, 16, 224), Record(u"ABCDEFGH", {0x00}, 16, 224),
                     Record(u"Z", {0x00}, 16, 224)}));
  manager_.LoadMacroList(DeviceFamily::N8PA, ListFile(DeviceFamily::N8PA), false);
  EXPECT_EQ(Names(MacroList_N8PA), (std::vector<std::u16string>{u"ABCDEFGH", u"Z"}));
}

struct TrimCase : testsupport::NamedCase {
  DeviceFamily family;
  Bytes data;
  // Bytes expected to remain after loading. It can exceed data.size(), because Record fills the
  // field with zeros up to the family's data size.
  size_t kept;
};

class DataFileManagerTrims : public DataFileManagerTest, public ::testing::WithParamInterface<TrimCase> {};

TEST_P(DataFileManagerTrims, EachFamilyKeepsItsShare) {
  const TrimCase& c = GetParam();
  const MacroFileRecord record = MacroFileRecord::Of(c.family);
  const fs::path path = folders_.Root() / "list.hex";
  WriteBytes(path, Record(u"M", c.data, record.nameSize, record.dataSize));
  // With true the given path is used as it stands, here a file outside both the user and the
  // program folder.
  manager_.LoadMacroList(c.family, W(path), true);
  const MacroList& list = MacroListOf(c.family);
  ASSERT_EQ(list.size(), 1u);
  ASSERT_EQ(list[0]->data.size(), c.kept);
  for (size_t i = 0; i < c.kept && i < c.data.size(); ++i) EXPECT_EQ(list[0]->data[i], c.data[i]);
}

// The N8 cases end after a zero opcode: FD 01, 82 04, 02 04, FC and 00 make 8 bytes. T2W keeps 2
// plus its second byte, so 10 gives 12, while 0xFF would give 257 and is held to the field's 224.
// T2W_Driver and R4K keep the whole field, 2016 and 144 bytes.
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
  TrimMacroByOpcodes(macro);
  // The steps are 2 + 3 + 1 + 2 + 1 + 2 + 3 + 1 = 15 bytes, and the ending zero is kept as the
  // 16th; only 0x09 goes.
  EXPECT_EQ(macro.data.size(), 16u);
  // An operand that looks like the end is skipped over.
  macro.data = {0x04, 0x00, 0x00, 0x00, 0x07};
  TrimMacroByOpcodes(macro);
  // 0x04 takes two operands, so the zeros at index 1 and 2 are passed over and the one at index 3
  // ends the macro, giving 4 bytes.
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
  // Entries are shared pointers, so replacing the list drops only the list's own reference, and a
  // holder elsewhere can still read its entry.
  EXPECT_EQ(held->name.Str(), u"Held");
}

TEST_F(DataFileManagerTest, KeyboardListReadsBareNamesBesideTheProgram) {
  WriteBytes(appFolder_ / P(ListFile(DeviceFamily::R4K)), Record(u"Key", {0x01, 0x02}, 32, 144));
  // The overload without a family fills the keyboard list. A bare name is found in the program
  // folder, and the full path further down is read from where it points.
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
  // A missing file still leaves its key in the map, with an empty list.
  manager_.LoadMacroFile(DeviceFamily::T2W, W(folders_.Root() / "gone.hex"), u"gone.hex");
  EXPECT_EQ(Keys(MacroFolderMap_T2W), (std::vector<std::u16string>{u"Work.hex", u"gone.hex"}));
  EXPECT_EQ(Names(MacroFolderMap_T2W[u"Work.hex"]), (std::vector<std::u16string>{u"Already", u"One"}));
  EXPECT_TRUE(MacroFolderMap_T2W[u"gone.hex"].empty());
}

// ---------------------------------------------------------------------------

struct FolderCase : testsupport::NamedCase {
  DeviceFamily family;
  // This is a view into the family table's text, not a copy, so that text has to outlive the
  // registered cases.
  std::u16string_view folder;
};

class SeedingTest : public StorageTest, public ::testing::WithParamInterface<FolderCase> {
 protected:
  fs::path Folder() const { return base::CWideString(GetParam().folder).ToUtf8(); }
  Bytes File(std::u16string_view name) const {
    const MacroFileRecord record = MacroFileRecord::Of(GetParam().family);
    return Record(name, {0x00}, record.nameSize, record.dataSize);
  }
  // The pointer is used without a null check, so a family added to the cases below must have a
  // folder map. R4K is not among them.
  MacroFolderMap& Map() const { return *MacroFolderMapOf(GetParam().family); }
  DataFileManager manager_;
};

TEST_P(SeedingTest, FirstStartSeedsLaterStartsReadTheUserCopy) {
  WriteBytes(appFolder_ / Folder() / "Shipped.hex", File(u"S1"));
  // The upper-case extension must be accepted like the lower-case one, with the file name's case
  // kept in both key and copy.
  WriteBytes(appFolder_ / Folder() / "Second.HEX", File(u"S2"));
  WriteBytes(appFolder_ / Folder() / "readme.txt", {});

  manager_.LoadMacroFolder(GetParam().family, base::CWideString(GetParam().folder));
  EXPECT_EQ(Keys(Map()), (std::vector<std::u16string>{u"Second.HEX", u"Shipped.hex"}));
  EXPECT_EQ(Names(Map()[u"Shipped.hex"]), std::vector<std::u16string>{u"S1"});
  const fs::path user = userFolder_ / Folder();
  // The whole file is compared, so a seed has to arrive with its zero filling, not written anew
  // from a trimmed entry.
  EXPECT_EQ(ReadBytes(user / "Shipped.hex"), File(u"S1"));
  EXPECT_EQ(ReadBytes(user / "Second.HEX"), File(u"S2"));
  EXPECT_FALSE(fs::exists(user / "readme.txt"));
  // Nothing but the family folder appears in the user folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(userFolder_), fs::directory_iterator()), 1);

  // The user's changes are what later starts read; the seeds are not copied again.
  fs::remove(user / "Second.HEX");
  WriteBytes(user / "Added.hex", File(u"U1"));
  WriteBytes(appFolder_ / Folder() / "Later.hex", File(u"L1"));
  // A key with no file behind it: the reload has to clear the map rather than add to it, or this
  // key would remain.
  Map()[u"Stale.hex"] = {};
  manager_.LoadMacroFolder(GetParam().family, base::CWideString(GetParam().folder));
  EXPECT_EQ(Keys(Map()), (std::vector<std::u16string>{u"Added.hex", u"Shipped.hex"}));
  EXPECT_FALSE(fs::exists(user / "Later.hex"));
}

TEST_P(SeedingTest, WithoutShippedSeedsNoEmptyUserFolderIsLeft) {
  manager_.LoadMacroFolder(GetParam().family, base::CWideString(GetParam().folder));
  EXPECT_TRUE(Map().empty());
  // A user folder that exists stops seeding, as the test above shows with Later.hex, so an empty
  // one left here could keep the seeds out at the next start.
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

// ---------------------------------------------------------------------------
// A user list file that is there but cannot be read is never replaced.

struct UnreadableCase {
  std::string name;
  // A plain function pointer, so the lambdas given for it cannot capture; each gets the list's
  // path and builds the obstacle there.
  void (*make)(const fs::path& path);
};

void PrintTo(const UnreadableCase& c, std::ostream* out) { *out << c.name; }

class UnreadableListTest : public DataFileManagerTest, public ::testing::WithParamInterface<UnreadableCase> {
 protected:
  void SetUp() override {
    DataFileManagerTest::SetUp();
    // The marks outlive a fixture, so they are cleared on both sides of the test: none comes in
    // from earlier tests and none is passed on.
    ForgetUnreadableLists();
  }
  void TearDown() override {
    ForgetUnreadableLists();
    DataFileManagerTest::TearDown();
  }
};

TEST_P(UnreadableListTest, TheListIsMarkedItsSavesAreRefusedAndTheReportComesOnce) {
  const fs::path userList = userFolder_ / P(ListFile(DeviceFamily::T2W));
  GetParam().make(userList);
  const auto before = fs::status(userList).type();
  // file_size fails on a folder or a pipe, so a size is taken only for a regular file and 0 stands
  // in otherwise.
  const auto sizeBefore = fs::is_regular_file(userList) ? fs::file_size(userList) : 0;
  WriteBytes(appFolder_ / P(ListFile(DeviceFamily::T2W)), Record(u"Shipped", {0x01, 0x00}, 32, 224));
  MacroList_T2W = {Macro(u"Held", {0x01, 0x00})};

  // Started before the load, because opening a pipe that has no writer blocks, and the test could
  // then not get to any later line.
  testsupport::PipeWatchdog watchdog(userList);
  manager_.LoadMacroList(DeviceFamily::T2W, ListFile(DeviceFamily::T2W), false);
  EXPECT_FALSE(watchdog.Stop()) << "the start waited on the list";
  // The readable shipped list is not used as a fallback, and the entries held in memory stay.
  EXPECT_EQ(Names(MacroList_T2W), (std::vector<std::u16string>{u"Held"}));
  EXPECT_TRUE(IsMacroListUnreadable(DeviceFamily::T2W));
  EXPECT_FALSE(IsMacroListUnreadable(DeviceFamily::N8PA));

  // Both ways of naming the same file are refused: the bare name with true and the full path with
  // false. The sizes go data first, then name, the reverse of Record.
  EXPECT_FALSE(WriteMacroListFile(&MacroList_T2W, ListFile(DeviceFamily::T2W), true, u"", 224, 32));
  EXPECT_FALSE(WriteMacroListFile(&MacroList_T2W, W(userList), false, u"", 224, 32));
  EXPECT_EQ(fs::status(userList).type(), before);
  if (fs::is_regular_file(userList)) {
    EXPECT_EQ(fs::file_size(userList), sizeBefore);
  }

  EXPECT_TRUE(TakeUnreadableListReport());
  EXPECT_FALSE(TakeUnreadableListReport());
  // The list is still unreadable, but a repeated load must not raise the report again after it was
  // taken.
  manager_.LoadMacroList(DeviceFamily::T2W, ListFile(DeviceFamily::T2W), false);
  EXPECT_FALSE(TakeUnreadableListReport()) << "the user is told once";

  // Other lists still save.
  EXPECT_TRUE(WriteMacroListFile(&MacroList_T2W, u"Other.hex", true, u"", 224, 32));
}

INSTANTIATE_TEST_SUITE_P(
    Causes, UnreadableListTest,
    ::testing::Values(UnreadableCase{"OverTheSizeLimit",
                                     [](const fs::path& path) {
                                       // The contents start with a valid record, so the size alone
                                       // is the cause.
                                       WriteBytes(path, Record(u"Mine", {0x01, 0x00}, 32, 224));
                                       fs::resize_file(path, kMaxStorageFileSize + 1);  // sparse
                                     }},
                      UnreadableCase{"AFolderInItsPlace",
                                     [](const fs::path& path) { fs::create_directories(path); }},
                      // A pipe would hold the start for good were it opened as a file.
                      UnreadableCase{"APipeInItsPlace",
                                     [](const fs::path& path) {
                                       // The user folder does not exist yet, and mkfifo does not
                                       // create parent folders.
                                       fs::create_directories(path.parent_path());
                                       ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
                                     }}),
    [](const auto& info) { return info.param.name; });

TEST_F(DataFileManagerTest, AReadableUserListIsNotMarkedAndSavesAgain) {
  ForgetUnreadableLists();
  const fs::path userList = userFolder_ / P(ListFile(DeviceFamily::T2W));
  WriteBytes(userList, Record(u"Mine", {0x01, 0x00}, 32, 224));
  fs::resize_file(userList, kMaxStorageFileSize + 1);
  manager_.LoadMacroList(DeviceFamily::T2W, ListFile(DeviceFamily::T2W), false);
  ASSERT_TRUE(IsMacroListUnreadable(DeviceFamily::T2W));

  // 256 bytes are exactly the first record, 32 + 224, which the resizing has left intact.
  fs::resize_file(userList, 256);  // readable again
  manager_.LoadMacroList(DeviceFamily::T2W, ListFile(DeviceFamily::T2W), false);
  EXPECT_EQ(Names(MacroList_T2W), (std::vector<std::u16string>{u"Mine"}));
  EXPECT_TRUE(WriteMacroListFile(&MacroList_T2W, ListFile(DeviceFamily::T2W), true, u"", 224, 32));
  ForgetUnreadableLists();
}

// ---------------------------------------------------------------------------
// Without a user macro folder nothing lands in the working folder or at the root.

TEST_F(DataFileManagerTest, NoUserFolderBuildsNoPath) {
  UserMacroFolder = u"";
  const fs::path working = fs::current_path();
  // The list has an entry, so the refused saves below cannot be put down to having nothing to
  // write.
  MacroList_T2W = {Macro(u"A", {0x01, 0x00})};
  WriteBytes(appFolder_ / P(Folder(DeviceFamily::T2W)) / "Seed.hex", Record(u"Seed", {0x01, 0x00}, 32, 224));

  EXPECT_FALSE(UserFolderPath(u"", ListFile(DeviceFamily::T2W)));
  EXPECT_FALSE(WriteMacroListFile(&MacroList_T2W, ListFile(DeviceFamily::T2W), true, u"", 224, 32));
  EXPECT_FALSE(WriteMacroListFile(&MacroList_T2W, ListFile(DeviceFamily::T2W), true, u"\\Sub\\", 224, 32));
  EXPECT_FALSE(RenameMacroFile(u"a.hex", u"b.hex", u""));
  manager_.LoadMacroFolder(DeviceFamily::T2W, Folder(DeviceFamily::T2W));
  manager_.SaveDriverTempData(kDriverTempDataFile);

  EXPECT_TRUE(fs::is_empty(working));
  // Joining an empty folder to a name with a separator would give a path at the root, so the root
  // is checked as well as the working folder.
  EXPECT_FALSE(fs::exists(fs::path("/") / P(ListFile(DeviceFamily::T2W))));
  EXPECT_FALSE(fs::exists(fs::path("/") / P(kDriverTempDataFile)));
  EXPECT_FALSE(fs::exists(fs::path("/") / P(Folder(DeviceFamily::T2W))));
  // The shipped seeds are still read for the session.
  EXPECT_EQ(Keys(MacroFolderMap_T2W), (std::vector<std::u16string>{u"Seed.hex"}));
}
