// The record format, the file utilities, the name check and the decisions
// that keep user files safe.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <string>

#include "platform/FileDialogs.h"
#include "storage/DataFileManager.h"
#include "storage/MacroFiles.h"
#include "storage/NameCheck.h"
#include "tests/storage/StorageTestSupport.h"
#include "tests/support/NamedCases.h"

namespace {

using namespace storagetest;

class MacroFileRecordTest : public StorageTest {};

// A T2W record is a 32-byte name followed by 224 bytes of data, 256 in all, so two macros fill 512
// bytes with no header or separator between them.
TEST_F(MacroFileRecordTest, TwoT2WMacrosGive512BytesWithBigEndianNames) {
  const MacroList list = {Macro(u"AB", {0x01, 0x02, 0x03}), Macro(u"CD", {0x09})};
  ASSERT_TRUE(WriteMacroListFile(&list, ListFile(DeviceFamily::T2W), true, u"\\", 224, 32));
  const Bytes file = ReadBytes(userFolder_ / P(ListFile(DeviceFamily::T2W)));
  ASSERT_EQ(file.size(), 512u);
  // Names are stored as UTF-16 with the high byte first: u"AB" becomes 00 41 00 42, and the rest
  // of the field stays zero.
  Bytes expectedName(32, 0);
  expectedName[1] = 0x41;
  expectedName[3] = 0x42;
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 32), expectedName);
  EXPECT_EQ(Bytes(file.begin() + 32, file.begin() + 35), (Bytes{0x01, 0x02, 0x03}));
  // The whole file is compared as well, so the padding after the data and the start of the second
  // record at byte 256 are covered too.
  EXPECT_EQ(file, Concat({Record(u"AB", {1, 2, 3}, 32, 224), Record(u"CD", {9}, 32, 224)}));
}

// A null list is an error and must not create a file, while an empty list is a valid state to save
// and gives a file of 0 bytes.
TEST_F(MacroFileRecordTest, NoListWritesNothingAndAnEmptyListLeavesAnEmptyFile) {
  EXPECT_FALSE(WriteMacroListFile(nullptr, u"none.hex", true, u"\\", 224, 32));
  EXPECT_FALSE(fs::exists(userFolder_ / "none.hex"));
  const MacroList empty;
  // The subfolder argument decides where the file lands: u"\\" means the user folder itself,
  // MacroSubFolder the family's folder below it.
  ASSERT_TRUE(WriteMacroListFile(&empty, u"empty.hex", true, MacroSubFolder(DeviceFamily::T2W), 224, 32));
  EXPECT_EQ(fs::file_size(userFolder_ / P(Folder(DeviceFamily::T2W)) / "empty.hex"), 0u);
}

struct NameCase : testsupport::NamedCase {
  // The field size is in bytes, and each UTF-16 unit takes two, so 32 bytes hold 16 units and 16
  // bytes hold 8.
  size_t nameSize;
  std::u16string written;
  std::u16string readBack;
};

class MacroFileRecordNames : public MacroFileRecordTest, public ::testing::WithParamInterface<NameCase> {};

// Writes one macro to a file and reads it back, so that the writer's cut and the reader's handling
// of a completely filled name field are checked together.
TEST_P(MacroFileRecordNames, RoundTripCutsToTheField) {
  const NameCase& c = GetParam();
  const fs::path path = folders_.Root() / "single.hex";
  const MacroEntryPtr entry = Macro(c.written, {0x00});
  ASSERT_TRUE(WriteSingleMacroFile(entry.get(), 224, c.nameSize, W(path)));
  const Bytes file = ReadBytes(path);
  // The file size depends on the field sizes alone; a name too long for its field must not push
  // the data along.
  ASSERT_EQ(file.size(), c.nameSize + 224);
  MacroList list;
  ReadSingleMacroFile(W(path), list, 224, c.nameSize, kMacroKeepWhole);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->name.Str(), c.readBack);
  // A macro read from a file comes back with device index -1.
  EXPECT_EQ(list[0]->deviceIndex, -1);
}

// In the cases that fit, the longest names fill the field to its last byte, leaving no room for a
// closing zero, so the reader has to stop at the field's end. The 20 letters A to T are cut to the
// 16 letters A to P. The accented name checks that units above 0x7F survive the trip.
INSTANTIATE_TEST_SUITE_P(Fields, MacroFileRecordNames,
                         ::testing::Values(NameCase{"Field32_Fits", 32, u"ABCDEFGHIJKLMNOP", u"ABCDEFGHIJKLMNOP"},
                                           NameCase{"Field32_Cut", 32, u"ABCDEFGHIJKLMNOPQRST", u"ABCDEFGHIJKLMNOP"},
                                           NameCase{"Field16_Fits", 16, u"12345678", u"12345678"},
                                           NameCase{"Field16_Cut", 16, u"1234567890", u"12345678"},
                                           NameCase{"Field32_Accents", 32, u"\u00e9t\u00e9", u"\u00e9t\u00e9"}),
                         testsupport::CaseName());

struct FieldSizeCase : testsupport::NamedCase {
  DeviceFamily family;
  size_t nameSize;
  size_t dataSize;
};

class MacroFileRecordSizes : public ::testing::TestWithParam<FieldSizeCase> {};

// The field sizes are the family's own; a whole record is both.
TEST_P(MacroFileRecordSizes, EachFamilyHasItsFields) {
  // The sizes come from MacroFileRecord::Of, so a wrong entry there would shift the records of
  // that family's files.
  const FieldSizeCase& c = GetParam();
  const MacroFileRecord record = MacroFileRecord::Of(c.family);
  EXPECT_EQ(record.nameSize, c.nameSize);
  EXPECT_EQ(record.dataSize, c.dataSize);
  // One byte short of three records must count as two. For R4K a record has 32 + 144 = 176 bytes,
  // and 527 bytes hold two of them with 175 left over.
  EXPECT_EQ(record.CountIn(3 * (c.nameSize + c.dataSize) - 1), 2u);
}

// The three N8 families use a 16-byte name field, the others 32. Changing a number here means that
// files already written with the old size no longer line up.
INSTANTIATE_TEST_SUITE_P(Families, MacroFileRecordSizes,
                         ::testing::Values(FieldSizeCase{"R4K", DeviceFamily::R4K, 32, 144},
                                           FieldSizeCase{"T2W", DeviceFamily::T2W, 32, 224},
                                           FieldSizeCase{"T2W_Driver", DeviceFamily::T2W_Driver, 32, 2016},
                                           FieldSizeCase{"N8PA", DeviceFamily::N8PA, 16, 224},
                                           FieldSizeCase{"N8PC", DeviceFamily::N8PC, 16, 224},
                                           FieldSizeCase{"N8RB", DeviceFamily::N8RB, 16, 488}),
                         testsupport::CaseName());

// No family value outside the table has record sizes: the caller is named, nothing is read with empty fields.
TEST(MacroFileRecordDeathTest, AnImpossibleFamilyAborts) {
  // The threadsafe style runs the death test in a freshly started process instead of continuing in
  // a plain fork, which matters if other threads are running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The pattern expects this test's own file name in the message, so the abort has to report the
  // place that called Of and not the place where the check sits. The unknown family's name is
  // printed as (?).
  EXPECT_DEATH((void)MacroFileRecord::Of(static_cast<DeviceFamily>(7)),
               "test_macro_files\\.cpp:[0-9]+ .*family 7 \\(\\?\\) has no entry here");
}

struct SingleReadCase : testsupport::NamedCase {
  size_t fileBytes;
  size_t expectedMacros;
};

class MacroFileRecordCounts : public MacroFileRecordTest, public ::testing::WithParamInterface<SingleReadCase> {};

// A record that is cut short at the end of the file is dropped rather than read with missing
// bytes.
TEST_P(MacroFileRecordCounts, N8RBFileHoldsWholeRecordsOnly) {
  Bytes file = Record(u"One", {0x05, 0x00}, 16, 488);
  // The resize works both ways: it cuts the 504-byte record to 300 or 0 bytes, or pads it to 1000
  // with 0x77. In the padded file 496 bytes follow the first record, 8 too few for a second one.
  file.resize(GetParam().fileBytes, 0x77);
  const fs::path path = folders_.Root() / "n8rb.hex";
  WriteBytes(path, file);
  MacroList list;
  ReadSingleMacroFile(W(path), list, 488, 16, kMacroTrimN8RB);
  ASSERT_EQ(list.size(), GetParam().expectedMacros);
  if (!list.empty()) {
    // The trim code cuts the 488-byte field down to the code and its closing zero.
    EXPECT_EQ(list[0]->data, (Bytes{0x05, 0x00}));
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, MacroFileRecordCounts,
                         ::testing::Values(SingleReadCase{"Bytes1000", 1000, 1}, SingleReadCase{"Bytes504", 504, 1},
                                           SingleReadCase{"Bytes300", 300, 0}, SingleReadCase{"Empty", 0, 0}),
                         testsupport::CaseName());

// A name field full of zeros is shown as a single blank, so the macro doesn't end up with an empty
// name. The second read shows that a missing file neither adds an entry nor clears what the list
// already holds.
TEST_F(MacroFileRecordTest, ZeroNameReadsAsBlankAndMissingFileAppendsNothing) {
  const fs::path path = folders_.Root() / "blank.hex";
  WriteBytes(path, Record(u"", {0x03, 0x01}, 32, 224));
  MacroList list;
  ReadSingleMacroFile(W(path), list, 224, 32, kMacroKeepWhole);
  ReadSingleMacroFile(W(folders_.Root() / "missing.hex"), list, 224, 32, kMacroKeepWhole);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->name.Str(), u" ");
  // With kMacroKeepWhole the data keeps its full field length, padding included.
  EXPECT_EQ(list[0]->data.size(), 224u);
}

// The reader is told by a number how to find the end of the macro inside its fixed field; kept is
// the length expected after that cut.
struct TrimCodeCase : testsupport::NamedCase {
  int code;
  size_t dataSize;
  Bytes data;
  size_t kept;
};

class MacroFileRecordTrims : public MacroFileRecordTest, public ::testing::WithParamInterface<TrimCodeCase> {};

// The field is written padded to dataSize, so the original length is lost on disk and has to be
// worked out again from the bytes themselves.
TEST_P(MacroFileRecordTrims, SingleReadTrimsByFamilyCode) {
  const TrimCodeCase& c = GetParam();
  const fs::path path = folders_.Root() / "trim.hex";
  WriteBytes(path, Record(u"M", c.data, 32, c.dataSize));
  MacroList list;
  ReadSingleMacroFile(W(path), list, c.dataSize, 32, c.code);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->data.size(), c.kept);
}

// Code 0 takes the length from the second byte: 10 and the two leading bytes make 12. With code 1
// the zeros right after 0x04 don't end the macro, the one after 0x05 does, which gives 5 bytes.
// Code 2 keeps the closing zero as well, hence 4, and code 3 leaves one byte of a field that holds
// nothing but zeros. Codes 5 and 9 keep the field whole.
INSTANTIATE_TEST_SUITE_P(Codes, MacroFileRecordTrims,
                         ::testing::Values(TrimCodeCase{"Code0", 0, 224, {0x01, 10}, 12},
                                           TrimCodeCase{"Code1", 1, 224, {0x04, 0, 0, 0x05, 0x00}, 5},
                                           TrimCodeCase{"Code2", 2, 224, {0xFE, 1, 2, 0x00}, 4},
                                           TrimCodeCase{"Code3", 3, 224, {0x00}, 1},
                                           TrimCodeCase{"Code5", 5, 2016, {0x01, 10}, 2016},
                                           TrimCodeCase{"Code9", 9, 224, {0x01, 10}, 224}),
                         testsupport::CaseName());

// ---------------------------------------------------------------------------

class MacroFileUtilsTest : public StorageTest {};

// The file is read into a buffer of four bytes; expectedBuffer is the whole buffer afterwards and
// expectedCount the number of bytes that came from the file.
struct WholeReadCase : testsupport::NamedCase {
  Bytes file;
  Bytes expectedBuffer;
  size_t expectedCount;
};

class MacroFileUtilsWholeRead : public MacroFileUtilsTest, public ::testing::WithParamInterface<WholeReadCase> {};

TEST_P(MacroFileUtilsWholeRead, FillsTheBufferUpToItsCapacity) {
  const fs::path path = folders_.Root() / "whole.bin";
  WriteBytes(path, GetParam().file);
  // The 0xEE filling shows that the zeros behind a short file are written by the read and were not
  // there before.
  Bytes buffer(4, 0xEE);
  const WholeFileRead read = ReadWholeFile(W(path), buffer.data(), buffer.size());
  EXPECT_TRUE(read.opened);
  EXPECT_EQ(read.count, GetParam().expectedCount);
  EXPECT_EQ(buffer, GetParam().expectedBuffer);
}

// A file longer than the buffer is cut without an error. An empty file still counts as opened, so
// a caller can tell it from a missing one.
INSTANTIATE_TEST_SUITE_P(Sizes, MacroFileUtilsWholeRead,
                         ::testing::Values(WholeReadCase{"LongerThanTheBuffer", {1, 2, 3, 4, 5}, {1, 2, 3, 4}, 4},
                                           WholeReadCase{"ShorterThanTheBuffer", {7, 8}, {7, 8, 0, 0}, 2},
                                           WholeReadCase{"EmptyFile", {}, {0, 0, 0, 0}, 0}),
                         testsupport::CaseName());

// The two forms report failure differently: the buffer form through its opened flag, the form
// without a buffer by returning no value. A folder can't be read as a file and gives no value
// either.
TEST_F(MacroFileUtilsTest, ReadWholeFileReportsMissingFilesAndFolders) {
  Bytes buffer(4, 0xEE);
  EXPECT_FALSE(ReadWholeFile(W(folders_.Root() / "missing"), buffer.data(), buffer.size()).opened);
  EXPECT_FALSE(ReadWholeFile(W(folders_.Root())).has_value());
  EXPECT_FALSE(ReadWholeFile(W(folders_.Root() / "missing")).has_value());
}

TEST_F(MacroFileUtilsTest, EnumerateHexFilesListsHexFilesOfAnyCase) {
  const fs::path folder = folders_.Root() / "hexes";
  WriteBytes(folder / "b.hex", {});
  WriteBytes(folder / "Old.HEX", {});
  WriteBytes(folder / "note.bin", {});
  fs::create_directories(folder / "dir.hex");
  // The list already has an entry because found names are appended, not put in its place.
  std::vector<base::CWideString> names{u"kept"};
  EnumerateHexFiles(W(folder), names);
  std::vector<std::u16string> got;
  for (const auto& name : names) got.push_back(name.Str());
  // The extension matches in any case, and the folder named dir.hex is left out although its name
  // fits. b.hex comes before Old.HEX, which plain code order would reverse, since O has a lower
  // code than b.
  EXPECT_EQ(got, (std::vector<std::u16string>{u"kept", u"b.hex", u"Old.HEX"}));

  // An empty folder name and a folder that doesn't exist both add nothing, so a caller needn't
  // check first.
  EnumerateHexFiles(u"", names);
  EnumerateHexFiles(W(folders_.Root() / "nowhere"), names);
  EXPECT_EQ(names.size(), 3u);
}

// MacroFileExists takes the name without its extension and finds Test.hex for u"Test", so passing
// the full file name fails. MacroNameExists looks at the macros inside the files. Both accept
// their arguments in either order and respect case.
TEST_F(MacroFileUtilsTest, FileAndMacroNameTestsAreExact) {
  MacroFolderMap map;
  map[u"Test.hex"] = {Macro(u"Jump", {0})};
  map[u"other.hex"] = {};
  EXPECT_TRUE(MacroFileExists(u"Test", map));
  EXPECT_TRUE(MacroFileExists(map, u"Test"));
  EXPECT_FALSE(MacroFileExists(u"test", map));
  EXPECT_FALSE(MacroFileExists(u"Test.hex", map));
  EXPECT_TRUE(MacroNameExists(u"Jump", map));
  EXPECT_TRUE(MacroNameExists(map, u"Jump"));
  EXPECT_FALSE(MacroNameExists(u"jump", map));

  MacroFolderMap lower;
  lower[u"test.hex"] = {};
  EXPECT_FALSE(MacroFileExists(u"Test", lower));
}

// A folder that is already there counts as success, so callers can ask for it before every write.
TEST_F(MacroFileUtilsTest, CreateDirectoryPathMakesEveryMissingLevel) {
  const fs::path deep = folders_.Root() / "one" / "two" / "three";
  EXPECT_TRUE(CreateDirectoryPath(W(deep)));
  EXPECT_TRUE(fs::is_directory(deep));
  EXPECT_TRUE(CreateDirectoryPath(W(deep)));
  const fs::path backslashed = folders_.Root() / "a";
  // Backslashes in a path work as separators here, so b and c become two nested folders and not
  // one odd name.
  EXPECT_TRUE(CreateDirectoryPath(W(backslashed) + u"\\b\\c"));
  EXPECT_TRUE(fs::is_directory(backslashed / "b" / "c"));
  EXPECT_TRUE(EnsureDirectory(W(deep)));
  // FileExists answers true for a folder too; it tests whether the path exists, not what kind it
  // is.
  EXPECT_TRUE(FileExists(W(deep)));
  EXPECT_FALSE(FileExists(W(deep / "nothing")));
}

// A bare name would otherwise be created relative to the current directory, which the last check
// rules out.
TEST_F(MacroFileUtilsTest, CreateDirectoryPathRefusesANameWithoutSeparator) {
  EXPECT_FALSE(CreateDirectoryPath(u"bare"));
  EXPECT_FALSE(CreateDirectoryPath(u""));
  EXPECT_FALSE(fs::exists(fs::current_path() / "bare"));
}

// A plain POSIX rename silently replaces its target, so the target has to be checked beforehand;
// here both files must keep their own bytes.
TEST_F(MacroFileUtilsTest, RenameOntoAnExistingNameChangesNothing) {
  const fs::path folder = userFolder_ / P(Folder(DeviceFamily::T2W));
  WriteBytes(folder / "a.hex", {1});
  WriteBytes(folder / "b.hex", {2});
  EXPECT_FALSE(RenameMacroFile(u"a.hex", u"b.hex", MacroSubFolder(DeviceFamily::T2W)));
  EXPECT_EQ(ReadBytes(folder / "a.hex"), Bytes{1});
  EXPECT_EQ(ReadBytes(folder / "b.hex"), Bytes{2});
  EXPECT_FALSE(RenameMacroFile(u"missing.hex", u"c.hex", MacroSubFolder(DeviceFamily::T2W)));
  EXPECT_FALSE(fs::exists(folder / "c.hex"));

  // A change of case alone is a real rename: A.hex is a different, free name on a case-sensitive
  // file system.
  EXPECT_TRUE(RenameMacroFile(u"a.hex", u"A.hex", MacroSubFolder(DeviceFamily::T2W)));
  EXPECT_EQ(ReadBytes(folder / "A.hex"), Bytes{1});
  EXPECT_FALSE(fs::exists(folder / "a.hex"));
  EXPECT_TRUE(DeleteMacroFile(u"A.hex", MacroSubFolder(DeviceFamily::T2W)));
  EXPECT_FALSE(fs::exists(folder / "A.hex"));
  // Deleting the same file a second time fails, because there is nothing left to remove.
  EXPECT_FALSE(DeleteMacroFile(u"A.hex", MacroSubFolder(DeviceFamily::T2W)));
}

TEST_F(MacroFileUtilsTest, CancelledDialogsReturnEmptyWithTheDefaults) {
  platform::ScriptedFileDialogs dialogs;
  // Outcomes are queued before the dialogs are opened, one for each dialog, and every dialog
  // leaves a request that can be inspected afterwards.
  dialogs.Cancel();
  dialogs.Cancel();
  EXPECT_TRUE(SaveFileDialog().IsEmpty());
  EXPECT_TRUE(OpenFileDialog().IsEmpty());
  // The requests are indexed below, so a missing one must end the test here.
  ASSERT_EQ(dialogs.Requests().size(), 2u);
  for (const auto& request : dialogs.Requests()) {
    EXPECT_EQ(request.title.Str(), u"Please Seleted File");
    ASSERT_EQ(request.filters.size(), 1u);
    EXPECT_EQ(request.filters[0].description.Str(), u"Bin File");
    EXPECT_EQ(request.filters[0].pattern.Str(), u"*.bin");
  }
  // The first request is the save. It alone carries a default extension, since opening has no file
  // name to complete.
  EXPECT_TRUE(dialogs.Requests()[0].save);
  EXPECT_EQ(dialogs.Requests()[0].defaultExtension.Str(), u"bin");
  EXPECT_FALSE(dialogs.Requests()[1].save);
  EXPECT_TRUE(dialogs.Requests()[1].defaultExtension.IsEmpty());
}

TEST_F(MacroFileUtilsTest, OpenDialogReturnsAnExistingFile) {
  // The file is created first so that the scripted answer names something that exists.
  WriteBytes(folders_.Root() / "in.hex", {});
  platform::ScriptedFileDialogs dialogs;
  dialogs.Answer(W(folders_.Root() / "in.hex"));
  EXPECT_EQ(OpenFileDialog({kHexFileFilter}, u"Import"), W(folders_.Root() / "in.hex"));
  EXPECT_EQ(dialogs.Requests()[0].title.Str(), u"Import");
}

// ---------------------------------------------------------------------------

class MacroNameCheckTest : public StorageTest {};

// These names are joined to a folder path later, so both kinds of slash, the two dot names and
// control characters are refused on every platform.
TEST_F(MacroNameCheckTest, RefusesNamesThatCouldLeaveTheFolder) {
  const std::u16string refused[] = {u"",    u".",       u"..",    u"../x", u"..\\..\\x", u"a/b",
                                    u"a\\b", u"/abs",   u"x\u0001", u"tab\t", std::u16string(u"a\0b", 3), u"del\u007f"};
  // The name with a zero inside is built with its length, 3. From the bare literal the string
  // would end at the zero and become the harmless u"a". On failure the message shows which name
  // was at fault.
  for (const auto& name : refused) EXPECT_FALSE(IsSafeStorageName(name)) << base::CWideString(name).ToUtf8();
  // u"..x" is accepted: two leading dots are a problem when they are the whole name, not when more
  // text follows.
  const std::u16string accepted[] = {u"Work.hex", u"My macro", u"..x", u"a.b.c", u"\u00e9t\u00e9"};
  for (const auto& name : accepted) EXPECT_TRUE(IsSafeStorageName(name)) << base::CWideString(name).ToUtf8();

  // A subfolder may have separators, and an empty one stands for the user folder itself.
  EXPECT_TRUE(IsSafeSubFolder(u"\\"));
  EXPECT_TRUE(IsSafeSubFolder(u""));
  EXPECT_TRUE(IsSafeSubFolder(MacroSubFolder(DeviceFamily::N8PA)));
  EXPECT_FALSE(IsSafeSubFolder(u"\\..\\"));
  // Starting with a valid family folder is not enough, because the two parent steps after it would
  // end above the user folder.
  EXPECT_FALSE(IsSafeSubFolder(u"/" + base::CWideString(Folder(DeviceFamily::N8PA)) + u"/../../"));
}

struct NewNameCase : testsupport::NamedCase {
  // A view is enough because the cases below use string literals, which live as long as the
  // program.
  std::u16string_view text;
  bool accepted;
};

class NewNameCheckTest : public ::testing::TestWithParam<NewNameCase> {};

// A new or renamed file's name is held to more than a name found in the
// folder: no blanks only and no leading dot, but such files already there
// keep loading.
TEST_P(NewNameCheckTest, NewNamesAreSafeNotBlankAndNotHidden) {
  const NewNameCase& c = GetParam();
  EXPECT_EQ(IsAcceptableNewName(c.text), c.accepted);
  // Whatever passes the stricter check must pass the looser one too, or a file could be given a
  // name that the storage functions then refuse.
  if (c.accepted) {
    EXPECT_TRUE(IsSafeStorageName(c.text));
  }
}

// The blank check goes beyond the ASCII space: U+3000, the wide space, counts as blank. u"..x" is
// refused here for its leading dot, though IsSafeStorageName accepts it, and u".hex" is refused
// for the same reason.
INSTANTIATE_TEST_SUITE_P(Names, NewNameCheckTest,
                         ::testing::Values(NewNameCase{{"Plain"}, u"Work", true},
                                           NewNameCase{{"WithHex"}, u"Work.hex", true},
                                           NewNameCase{{"InnerBlank"}, u"my macro", true},
                                           NewNameCase{{"InnerDot"}, u"a.b", true},
                                           NewNameCase{{"Empty"}, u"", false},
                                           NewNameCase{{"Blanks"}, u"   ", false},
                                           NewNameCase{{"WideBlank"}, u"\u3000", false},
                                           NewNameCase{{"Dot"}, u".", false},
                                           NewNameCase{{"DotDot"}, u"..", false},
                                           NewNameCase{{"Parent"}, u"../x", false},
                                           NewNameCase{{"BackslashParent"}, u"..\\x", false},
                                           NewNameCase{{"LeadingDot"}, u".x", false},
                                           NewNameCase{{"OnlyHex"}, u".hex", false},
                                           NewNameCase{{"DotDotName"}, u"..x", false},
                                           NewNameCase{{"Separator"}, u"a/b", false},
                                           NewNameCase{{"Tab"}, u"a\tb", false}),
                         testsupport::CaseName());

// Neither name would be accepted for a new file, yet both load, so a user doesn't lose files that
// are already in the folder. The map is keyed by the file name with its extension.
TEST_F(MacroNameCheckTest, FilesAlreadyInTheFolderKeepLoadingWhateverTheirNames) {
  const fs::path folder = userFolder_ / P(Folder(DeviceFamily::N8PA));
  WriteBytes(folder / ".x.hex", Record(u"Hidden", {0}, 16, 224));
  WriteBytes(folder / " .hex", Record(u"Blank", {0}, 16, 224));
  DataFileManager::GetInstance().LoadMacroFolder(DeviceFamily::N8PA, base::CWideString(Folder(DeviceFamily::N8PA)));
  const MacroFolderMap& map = *MacroFolderMapOf(DeviceFamily::N8PA);
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map.at(u".x.hex").at(0)->name, base::CWideString(u"Hidden"));
  EXPECT_EQ(map.at(u" .hex").at(0)->name, base::CWideString(u"Blank"));
}

struct HexCase : testsupport::NamedCase {
  const char16_t* file;
  const char16_t* shown;
};

class WithoutFinalHexTest : public ::testing::TestWithParam<HexCase> {};

TEST_P(WithoutFinalHexTest, DropsOnlyOneFinalHex) {
  EXPECT_EQ(WithoutFinalHex(GetParam().file), GetParam().shown);
}

// The ending has to include its dot, so u"hex" stays as it is, while u".hex" leaves an empty
// string that callers must be ready for.
INSTANTIATE_TEST_SUITE_P(Names, WithoutFinalHexTest,
                         ::testing::Values(HexCase{{"FinalHex"}, u"guns.hex", u"guns"},
                                           HexCase{{"HexInsideStays"}, u"ab.hexcd.hex", u"ab.hexcd"},
                                           HexCase{{"OnlyTheLastOfTwo"}, u"guns.hex.hex", u"guns.hex"},
                                           HexCase{{"NoHex"}, u"guns.bin", u"guns.bin"},
                                           HexCase{{"UpperCaseStays"}, u"Old.HEX", u"Old.HEX"},
                                           HexCase{{"HexWithoutItsDot"}, u"hex", u"hex"},
                                           HexCase{{"NothingButHex"}, u".hex", u""}),
                         testsupport::CaseName());

TEST_F(MacroNameCheckTest, RefusedNamesChangeNothingOnDisk) {
  const fs::path folder = userFolder_ / P(Folder(DeviceFamily::N8PA));
  WriteBytes(folder / "a.hex", {1});
  // This file lies one level above the family folder, exactly where the two delete calls below
  // would reach if their parent steps were followed.
  WriteBytes(userFolder_ / "victim.hex", {2});
  const MacroList list = {Macro(u"M", {0})};

  EXPECT_FALSE(RenameMacroFile(u"a.hex", u"../x.hex", MacroSubFolder(DeviceFamily::N8PA)));
  EXPECT_FALSE(DeleteMacroFile(u"../victim.hex", MacroSubFolder(DeviceFamily::N8PA)));
  EXPECT_FALSE(DeleteMacroFile(u"victim.hex", MacroSubFolder(DeviceFamily::N8PA) + u"..\\"));
  // Two steps up from the family folder lead above the user folder; the checks on the parent
  // folder further down look for that file, with and without the extension.
  EXPECT_FALSE(WriteMacroListFile(&list, u"..\\..\\x", true, MacroSubFolder(DeviceFamily::N8PA), 224, 16));
  EXPECT_FALSE(WriteMacroListFile(&list, u"x.hex", true, u"\\..\\", 224, 16));

  EXPECT_EQ(ReadBytes(folder / "a.hex"), Bytes{1});
  EXPECT_EQ(ReadBytes(userFolder_ / "victim.hex"), Bytes{2});
  EXPECT_FALSE(fs::exists(userFolder_ / "x.hex"));
  EXPECT_FALSE(fs::exists(userFolder_.parent_path() / "x.hex"));
  EXPECT_FALSE(fs::exists(userFolder_.parent_path() / "x"));
  // One entry in the folder means that a refused write hasn't left a temporary file either.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

  // Loaders refuse such names the same quiet way.
  WriteBytes(userFolder_.parent_path() / "x", Record(u"Evil", {0}, 32, 224));
  // The file outside holds a valid T2W record, so the name is the one reason not to load it. A
  // list that kept its old macro shows that the refusal comes before anything is cleared.
  MacroList_T2W = {Macro(u"Kept", {0})};
  DataFileManager manager;
  manager.LoadMacroList(DeviceFamily::T2W, u"../x", false);
  ASSERT_EQ(MacroList_T2W.size(), 1u);
  EXPECT_EQ(MacroList_T2W[0]->name.Str(), u"Kept");
}

// ---------------------------------------------------------------------------

class MacroStorageDecisionsTest : public StorageTest {};

// A write that fails part-way (a full disk, here a file size limit) never
// reaches the rename: the old list stays whole and nothing is left behind.
TEST_F(MacroStorageDecisionsTest, InterruptedWriteLeavesTheOldFileIntact) {
  // Two records make a 512-byte file, which has to fit under the limit set later.
  const MacroList before = {Macro(u"Old1", {1}), Macro(u"Old2", {2})};
  ASSERT_TRUE(WriteMacroListFile(&before, ListFile(DeviceFamily::T2W), true, u"\\", 224, 32));
  const Bytes old = ReadBytes(userFolder_ / P(ListFile(DeviceFamily::T2W)));
  ASSERT_EQ(old.size(), 512u);

  // Three records need 768 bytes, more than the limit allows.
  const MacroList after = {Macro(u"New1", {3}), Macro(u"New2", {4}), Macro(u"New3", {5})};
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Going over the file size limit raises SIGXFSZ, which ends the process by default. When it is
  // ignored, the write call fails with an error instead, just as it would on a full disk.
  const auto previousHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = saved;
  // 600 lies between the old 512 and the new 768 bytes, so the third record is the one that can't
  // be completed.
  limited.rlim_cur = 600;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const bool written = WriteMacroListFile(&after, ListFile(DeviceFamily::T2W), true, u"\\", 224, 32);
  // Limit and handler are put back before the result is checked, so that the reads, the messages
  // and later tests run under normal conditions.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previousHandler);

  EXPECT_FALSE(written);
  EXPECT_EQ(ReadBytes(userFolder_ / P(ListFile(DeviceFamily::T2W))), old);
  // The old list must be the single entry in the user folder, which shows that the partly written
  // file was removed.
  EXPECT_EQ(std::distance(fs::directory_iterator(userFolder_), fs::directory_iterator()), 1);
}

TEST_F(MacroStorageDecisionsTest, ListsAreReadWholeButHugeFilesAreRefused) {
  // 101 driver records: 206,848 bytes, beyond the old 204,800-byte buffer.
  Bytes file;
  for (int i = 0; i < 101; ++i) {
    const Bytes record = Record(base::CWideString::Format(u"M%d", i).Str(), {0x01}, 32, 2016);
    file.insert(file.end(), record.begin(), record.end());
  }
  WriteBytes(userFolder_ / P(ListFile(DeviceFamily::T2W_Driver)), file);
  DataFileManager manager;
  manager.LoadMacroList(DeviceFamily::T2W_Driver, ListFile(DeviceFamily::T2W_Driver), false);
  ASSERT_EQ(MacroList_T2W_Driver.size(), 101u);
  // The last record, number 100 counted from 0, has to be there, as a read cut at a fixed buffer
  // size would lose the end first.
  EXPECT_EQ(MacroList_T2W_Driver.back()->name.Str(), u"M100");

  // Larger than 64 MiB (sparse, so cheap): refused, the list stays.
  const fs::path huge = folders_.Root() / "huge.hex";
  WriteBytes(huge, Record(u"Huge", {1}, 32, 2016));
  // The file starts with a valid record and is one byte over the limit, so its size is the one
  // thing that can cause the refusal.
  fs::resize_file(huge, kMaxStorageFileSize + 1);
  // The last argument goes with a full path; with false, as above, the name is looked up in the
  // user folder.
  manager.LoadMacroList(DeviceFamily::T2W_Driver, W(huge), true);
  EXPECT_EQ(MacroList_T2W_Driver.size(), 101u);
  EXPECT_FALSE(ReadWholeFile(W(huge)).has_value());
  // Exactly the maximum is still accepted, so the limit itself is part of the allowed range.
  fs::resize_file(huge, kMaxStorageFileSize);
  EXPECT_TRUE(ReadWholeFile(W(huge)).has_value());
}

TEST_F(MacroStorageDecisionsTest, UnterminatedN8PxCodeKeepsItsBytesThroughASave) {
  Bytes code(224, 0x05);  // no closing 0 inside the field
  // 0x04 followed by 223 bytes of 0x05 fills the field without a zero, so the search for the end
  // finds none. The data then has to stay whole, at 224 bytes, instead of being emptied or cut.
  code[0] = 0x04;
  WriteBytes(userFolder_ / P(ListFile(DeviceFamily::N8PC)), Concat({Record(u"Raw", code, 16, 224), Record(u"Ok", {0x05, 0x00}, 16, 224)}));
  DataFileManager manager;
  manager.LoadMacroList(DeviceFamily::N8PC, ListFile(DeviceFamily::N8PC), false);
  ASSERT_EQ(MacroList_N8PC.size(), 2u);
  EXPECT_EQ(MacroList_N8PC[0]->data, code);
  // The neighbour with a closing zero is still trimmed to two bytes, so the fallback applies to
  // each record on its own.
  EXPECT_EQ(MacroList_N8PC[1]->data, (Bytes{0x05, 0x00}));

  const Bytes before = ReadBytes(userFolder_ / P(ListFile(DeviceFamily::N8PC)));
  ASSERT_TRUE(WriteMacroListFile(&MacroList_N8PC, ListFile(DeviceFamily::N8PC), true, u"\\", 224, 16));
  // Saving pads the trimmed macro back to its field, so loading and saving without a change gives
  // the same file byte for byte.
  EXPECT_EQ(ReadBytes(userFolder_ / P(ListFile(DeviceFamily::N8PC))), before);
}

TEST_F(MacroStorageDecisionsTest, SaveDialogExtensionFollowsTheFilter) {
  const fs::path folder = folders_.Root() / "exports";
  fs::create_directories(folder);
  platform::ScriptedFileDialogs dialogs;
  // Both answers come without an extension, so whatever follows the dot in the results was added
  // by SaveFileDialog.
  dialogs.Answer(W(folder / "mine"));
  dialogs.Answer(W(folder / "image"));
  // The extension is taken from the filter passed in, hex here. The call without arguments uses
  // the Bin File filter and gets bin.
  const base::CWideString macroPath = SaveFileDialog({kHexFileFilter});
  const base::CWideString imagePath = SaveFileDialog();
  EXPECT_EQ(macroPath, W(folder / "mine.hex"));
  EXPECT_EQ(imagePath, W(folder / "image.bin"));
  EXPECT_EQ(dialogs.Requests()[0].defaultExtension.Str(), u"hex");
  EXPECT_EQ(dialogs.Requests()[1].defaultExtension.Str(), u"bin");

  // The exported macro is what the import filter lists.
  const MacroEntryPtr entry = Macro(u"Mine", {0x01, 0x00});
  // The dialog just returns a path; the file comes into being with this write.
  ASSERT_TRUE(WriteSingleMacroFile(entry.get(), 224, 32, macroPath));
  std::vector<base::CWideString> names;
  EnumerateHexFiles(W(folder), names);
  // An export that ended in .bin would be missing from this list and couldn't be picked for
  // import.
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].Str(), u"mine.hex");
}

}  // namespace
