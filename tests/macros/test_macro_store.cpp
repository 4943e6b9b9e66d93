// The macro store of the five mouse families, without a window: locators
// into the family's list and folder files, the save, and the list
// operations with their refusals, each checked in the family's list file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "macros/MacroByteCode.h"
#include "macros/MacroStore.h"
#include "macros/MacroTraits.h"
#include "storage/DataFileManager.h"
#include "storage/MacroFiles.h"
#include "tests/storage/StorageTestSupport.h"
#include "tests/support/NamedCases.h"

namespace {

using namespace storagetest;
using base::CWideString;
using macros::MacroChange;
using macros::MacroChangeKind;
using macros::MacroLocator;
using macros::MacroStore;

// One test parameter: a printable name from NamedCase plus the family under test. Each suite built
// on MacroStoreTest runs all of its tests once for every entry of kListFamilies.
struct FamilyCase : testsupport::NamedCase {
  DeviceFamily family;
};

// The inner braces fill the NamedCase base, the second value the family. A family listed here must
// have a macro list and a folder map, because the fixture dereferences the result of
// MacroFolderMapOf without a check.
const FamilyCase kListFamilies[] = {
    {{"T2W"}, DeviceFamily::T2W},   {{"T2W_Driver"}, DeviceFamily::T2W_Driver}, {{"N8PA"}, DeviceFamily::N8PA},
    {{"N8PC"}, DeviceFamily::N8PC}, {{"N8RB"}, DeviceFamily::N8RB},
};

// With no file named, a locator means the family's own list. Its default index points at no entry,
// so kNone works for whole-list calls such as Save and ListOf, while DeleteMacro and
// ExportSingleMacro refuse it.
constexpr MacroLocator kNone{};
// An empty file selects the family's list; otherwise it is the exact key of a folder file,
// extension included. The index counts from 0 within that list.
MacroLocator At(int index, std::u16string_view file = {}) { return {.file = CWideString(file), .index = index}; }

// The fixture and the store work on the same lists: List() and Map() hand out references to the
// storage layer's own containers. A test can therefore set up state behind the store's back and
// see at once what the store did to it.
class MacroStoreTest : public StorageTest, public ::testing::WithParamInterface<FamilyCase> {
 protected:
  DeviceFamily Fam() const { return GetParam().family; }
  const macros::MacroTraits& Traits() const { return macros::TraitsOf(Fam()); }
  MacroFileRecord Fields() const { return MacroFileRecord::Of(Fam()); }
  MacroList& List() const { return MacroListOf(Fam()); }
  // Map()[key] on the returned reference inserts a missing key, as a map does. Tests use that to
  // create folder files, so a check for absence must go through size() or Keys() instead.
  MacroFolderMap& Map() const { return *MacroFolderMapOf(Fam()); }
  fs::path ListPath() const { return userFolder_ / P(ListFile(Fam())); }
  fs::path FolderPath(const char* file) const { return userFolder_ / P(Folder(Fam())) / file; }

  // Builds the expected bytes of one record, with the name and data fields at this family's sizes.
  // Comparing the store's files with it pins the on-disk layout rather than a round trip through
  // the same code.
  Bytes Rec(std::u16string_view name, const Bytes& data) const {
    return Record(name, data, Fields().nameSize, Fields().dataSize);
  }
  // Bytes of a small macro in the family's byte code: press A, wait, release A.
  Bytes Code() const {
    // Press and release differ only in the top bit of the first byte: 0x82 is 0x80 | 0x02. The
    // rows go through the family's encoder, so expected data must come from Code() and not from
    // fixed bytes.
    const std::vector<macros::MacroRow> rows = {{0x82, 0x04}, {0xFE, 48}, {0x02, 0x04}};
    return macros::EncodeMacroBytes(Traits(), rows, {});
  }
  // The list holds these macros, the first one in the device at 289.
  void Hold(std::initializer_list<std::u16string_view> names) {
    // Only the list in memory is replaced; no file is written. Tests rely on this: a list file
    // that exists after Hold, where there was none before, was written by the store.
    List().clear();
    for (std::u16string_view name : names) List().push_back(Macro(name, Code()));
    // The first entry gets a device index unlike the -1 of a macro outside the device, so tests
    // can tell whether it was kept or reset. The check for an empty list is needed for Hold({}),
    // where front() would be undefined.
    if (!List().empty()) List().front()->deviceIndex = 289;
  }
  std::vector<CWideString> Names() const {
    std::vector<CWideString> names;
    for (const MacroEntryPtr& entry : List()) names.push_back(entry->name);
    return names;
  }
  Bytes ListFileBytes() const { return ReadBytes(ListPath()); }
  // The expected list file is the records one after another, with no header, count or separator.
  // Each record carries Code() as its data, so this fits only macros made by Hold or with the same
  // bytes.
  Bytes ListFileOf(std::initializer_list<std::u16string_view> names) const {
    Bytes all;
    for (std::u16string_view name : names) {
      const Bytes record = Rec(name, Code());
      all.insert(all.end(), record.begin(), record.end());
    }
    return all;
  }

  // The parameter is already set when the fixture is constructed, so the store can be bound to the
  // family's traits in the member initialiser.
  MacroStore store_{macros::TraitsOf(GetParam().family)};
};

// ---------------------------------------------------------------------------
// Locators and the save

TEST_P(MacroStoreTest, ALocatorFindsItsListAndEntryAndNeverMakesAFolderFile) {
  Hold({u"One", u"Two"});
  Map()[u"Keys.hex"] = {Macro(u"Fold", Code())};
  EXPECT_EQ(store_.ListOf(kNone), &List());
  // Comparing raw pointers shows that Find returns the list's own entry and not a copy. With two
  // macros the valid indexes are 0 and 1, so 2 and -1 must both give null.
  EXPECT_EQ(store_.Find(At(1)), List()[1].get());
  EXPECT_EQ(store_.Find(At(2)), nullptr);
  EXPECT_EQ(store_.Find(At(-1)), nullptr);
  EXPECT_EQ(store_.Find(At(0, u"Keys.hex")), Map()[u"Keys.hex"][0].get());
  // The key is exact: another case or no extension is another file.
  EXPECT_EQ(store_.ListOf(At(0, u"keys.hex")), nullptr);
  EXPECT_EQ(store_.ListOf(At(0, u"Keys")), nullptr);
  // Looking a file up with the map's operator[] would have inserted "keys.hex" and "Keys" as empty
  // files. The size of 1 shows that the failed lookups added nothing.
  EXPECT_EQ(Map().size(), 1u);
}

TEST_P(MacroStoreTest, SaveWritesTheListFileOrTheFolderFileInTheFamilysSubFolder) {
  Hold({u"One", u"Two"});
  Map()[u"Keys.hex"] = {Macro(u"Fold", Code())};
  ASSERT_TRUE(store_.Save(kNone));
  EXPECT_EQ(ListFileBytes(), ListFileOf({u"One", u"Two"}));
  // The file part of the locator decides what is saved, and the whole file is written whatever the
  // index. HoldFiles depends on that when it saves with index -1.
  ASSERT_TRUE(store_.Save(At(0, u"Keys.hex")));
  EXPECT_EQ(ReadBytes(FolderPath("Keys.hex")), Rec(u"Fold", Code()));
  // A file the map does not hold is not made.
  EXPECT_FALSE(store_.Save(At(0, u"None.hex")));
  EXPECT_FALSE(fs::exists(FolderPath("None.hex")));
  EXPECT_EQ(Map().size(), 1u);
}

// ---------------------------------------------------------------------------
// New

TEST_P(MacroStoreTest, NewMacroIsAppendedOutsideTheDeviceAndSaved) {
  Hold({u"One"});
  const MacroChange change = store_.NewMacro(u"Fire");
  EXPECT_EQ(change.kind, MacroChangeKind::Added);
  // One macro is held at index 0, so the new one lands at 1. The change reports the place and
  // shares the entry itself, so a caller need not search for it.
  EXPECT_EQ(change.at, At(1));
  ASSERT_EQ(List().size(), 2u);
  EXPECT_EQ(change.macro, List()[1]);
  EXPECT_EQ(List()[1]->deviceIndex, -1);
  EXPECT_FALSE(change.notSaved);
  // An N8Px macro starts as its closing 00, a T2W one empty: in the file
  // both give a data field of zeros.
  const Bytes empty = Traits().group == macros::MacroGroup::N8Px ? Bytes{0x00} : Bytes{};
  EXPECT_EQ(List()[1]->data, empty);
  // The zero padding hides the difference between a lone 00 and no data at all, so the same
  // expected record serves every family.
  EXPECT_EQ(ListFileBytes(), Concat({Rec(u"One", Code()), Rec(u"Fire", {})}));
}

// Here taken means refused for any reason: it is also true for the empty and blank names, which no
// macro holds.
struct NameCase : testsupport::NamedCase {
  std::u16string text;
  bool taken;
};

// Adds nothing to the fixture; it only gives these tests a suite of their own, which needs its own
// instantiation below.
class MacroStoreNames : public MacroStoreTest {};

// Names are compared exactly; an empty or blank name would be dropped at
// the next load, so it is refused like a taken one.
TEST_P(MacroStoreNames, NewAndRenameRefuseTakenAndBlankNamesAndWriteNothing) {
  // "fire" passes because case counts, and " Fire " passes because the spaces around a name are
  // neither trimmed nor ignored in the comparison. Only a name made up of nothing but white space
  // is blank.
  static const NameCase kNames[] = {
      {{"SameName"}, u"Fire", true}, {{"OtherCase"}, u"fire", false}, {{"Empty"}, u"", true},
      {{"Blanks"}, u"  ", true},     {{"Tab"}, u"\t", true},          {{"Spaced"}, u" Fire ", false},
  };
  for (const NameCase& c : kNames) {
    SCOPED_TRACE(c.name);
    Hold({u"Fire", u"Ice"});
    // Since Hold writes nothing, removing the file left by the previous case makes its existence
    // afterwards proof that this call saved.
    fs::remove(ListPath());
    const MacroChange added = store_.NewMacro(CWideString(c.text));
    EXPECT_EQ(added.Changed(), !c.taken);
    EXPECT_EQ(List().size(), c.taken ? 2u : 3u);
    EXPECT_EQ(fs::exists(ListPath()), !c.taken);

    // The list is built afresh because an accepted NewMacro has just added the same name, which
    // would make the rename below a refusal for the wrong reason.
    Hold({u"Fire", u"Ice"});
    fs::remove(ListPath());
    const MacroChange renamed = store_.RenameMacro(At(1), CWideString(c.text));
    EXPECT_EQ(renamed.kind, c.taken ? MacroChangeKind::None : MacroChangeKind::Renamed);
    // The rename is aimed at "Ice" at index 1, while the taken name "Fire" sits at index 0. On a
    // refusal the old name must still be there.
    EXPECT_EQ(List()[1]->name, c.taken ? CWideString(u"Ice") : CWideString(c.text));
    EXPECT_EQ(fs::exists(ListPath()), !c.taken);
  }
}

TEST_P(MacroStoreTest, NewMacroInAFolderFileChecksEveryFileOfTheFamily) {
  Map()[u"A.hex"] = {Macro(u"Fire", Code())};
  Map()[u"B.hex"] = {};
  // "Fire" exists only in A.hex, yet B.hex may not take it: the check for a taken name reaches
  // beyond the file that receives the macro.
  EXPECT_FALSE(store_.NewMacro(u"Fire", u"B.hex").Changed());
  // An unknown key is refused even though the name "Ice" is free. The map still holds two files
  // afterwards, so the store does not create a file as a side effect.
  EXPECT_FALSE(store_.NewMacro(u"Ice", u"None.hex").Changed());
  EXPECT_EQ(Map().size(), 2u);
  const MacroChange change = store_.NewMacro(u"Ice", u"B.hex");
  EXPECT_EQ(change.at, At(0, u"B.hex"));
  // B.hex was empty, so exactly one record is on disk. The family's list stays empty, which shows
  // the macro went to the folder file alone.
  EXPECT_EQ(fs::file_size(FolderPath("B.hex")), Fields().RecordSize());
  EXPECT_TRUE(List().empty());
}

TEST_P(MacroStoreTest, AChangeTheStorageLayerRefusesToSaveStaysInMemoryAndSaysSo) {
  Hold({u"One"});
  // A good file is put on disk first, so the last check can show that the refused save left its
  // old content in place.
  ASSERT_TRUE(store_.Save(kNone));
  // The mark is set on the path the storage layer itself builds from the user folder and the
  // list's file name. A path spelled another way might not be matched, and the save would then go
  // through.
  const CWideString listFile = *UserFolderPath(u"\\", CWideString(ListFile(Fam())));
  MarkListFileUnreadable(listFile);
  const MacroChange change = store_.NewMacro(u"Two");
  // The mark is lifted before the checks, so it is in force for this one change only.
  MarkListFileReadable(listFile);
  EXPECT_EQ(change.kind, MacroChangeKind::Added);
  EXPECT_TRUE(change.notSaved);
  // The change is not rolled back: memory holds both macros while the file still holds "One". The
  // notSaved flag is what tells a caller that the two have parted.
  EXPECT_EQ(List().size(), 2u);
  EXPECT_EQ(ListFileBytes(), ListFileOf({u"One"}));
}

// ---------------------------------------------------------------------------
// Rename and delete

TEST_P(MacroStoreTest, RenameKeepsTheEntryAndItsPlace) {
  Hold({u"One", u"Two"});
  // A second owner of the entry is kept so its identity can be compared later. The rename must
  // edit this object in place, since others may hold the same pointer.
  const MacroEntryPtr two = List()[1];
  const MacroChange change = store_.RenameMacro(At(1), u"Fire");
  EXPECT_EQ(change.kind, MacroChangeKind::Renamed);
  EXPECT_EQ(change.at, At(1));
  EXPECT_EQ(change.macro, two);
  EXPECT_EQ(List()[1], two);
  EXPECT_EQ(ListFileBytes(), ListFileOf({u"One", u"Fire"}));
}

TEST_P(MacroStoreTest, RenameToItsOwnNameOrOfNoMacroChangesAndWritesNothing) {
  Hold({u"One", u"Two"});
  EXPECT_FALSE(store_.RenameMacro(At(1), u"Two").Changed());
  // Two macros are held, so index 2 is just past the end. The next call names a folder file that
  // is not in the map; both must end without a change.
  EXPECT_FALSE(store_.RenameMacro(At(2), u"Fire").Changed());
  EXPECT_FALSE(store_.RenameMacro(At(0, u"None.hex"), u"Fire").Changed());
  EXPECT_EQ(Names(), (std::vector<CWideString>{u"One", u"Two"}));
  // Hold wrote no file, so its absence shows that none of the three refused calls saved anything.
  EXPECT_FALSE(fs::exists(ListPath()));
}

TEST_P(MacroStoreTest, DeleteTakesTheEntryOutAndHandsItBackForTheDevice) {
  Hold({u"One", u"Two", u"Three"});
  const MacroEntryPtr one = List()[0];
  // The entry leaves the list but lives on through the returned pointer. Its device index of 289
  // must survive, because the list no longer has the entry to look it up in.
  const MacroChange change = store_.DeleteMacro(At(0));
  EXPECT_EQ(change.kind, MacroChangeKind::Removed);
  EXPECT_EQ(change.at, At(0));
  // Still the device's entry, address and all.
  EXPECT_EQ(change.macro, one);
  EXPECT_EQ(change.macro->deviceIndex, 289);
  EXPECT_EQ(Names(), (std::vector<CWideString>{u"Two", u"Three"}));
  EXPECT_EQ(ListFileBytes(), ListFileOf({u"Two", u"Three"}));
  // Two entries are left after the delete, so index 2, valid a moment ago, is now out of range.
  EXPECT_FALSE(store_.DeleteMacro(At(2)).Changed());
  EXPECT_FALSE(store_.DeleteMacro(kNone).Changed());
  EXPECT_EQ(List().size(), 2u);
}

// A removal the device refused puts the very entry back where it was.
TEST_P(MacroStoreTest, ARestoredMacroReturnsToItsPlaceOnce) {
  Hold({u"One", u"Two", u"Three"});
  const MacroEntryPtr two = List()[1];
  const MacroChange removed = store_.DeleteMacro(At(1));
  // The locator and the entry come straight from the removal's own result, which is all a caller
  // has to keep in order to undo it. The kind reported is Replaced and not Added.
  const MacroChange restored = store_.RestoreMacro(removed.at, removed.macro);
  EXPECT_EQ(restored.kind, MacroChangeKind::Replaced);
  EXPECT_EQ(List()[1], two);
  EXPECT_EQ(ListFileBytes(), ListFileOf({u"One", u"Two", u"Three"}));
  EXPECT_FALSE(store_.RestoreMacro(removed.at, removed.macro).Changed()) << "already back";
  // Deleting from the back keeps the indexes valid: 2 goes first, then 1, and only "One" is left.
  // Restoring at index 2 in a list of one then has to fall back to the end, which is position 1.
  store_.DeleteMacro(At(2));
  store_.DeleteMacro(At(1));
  ASSERT_TRUE(store_.RestoreMacro(At(2), two).Changed());
  EXPECT_EQ(Names(), (std::vector<CWideString>{u"One", u"Two"})) << "a shorter list takes it at its end";
}

// ---------------------------------------------------------------------------
// Export and import

TEST_P(MacroStoreTest, AnExportedListImportsAsTheWholeListNoneOfItInTheDevice) {
  Hold({u"One", u"Two"});
  const fs::path exported = folders_.Root() / "export" / "list.hex";
  fs::create_directories(exported.parent_path());
  ASSERT_TRUE(store_.ExportMacroList(W(exported)));
  EXPECT_EQ(ReadBytes(exported), ListFileOf({u"One", u"Two"}));

  // The list gets other content before the import. Were the import to append, "Other" would still
  // stand in front of the two imported names.
  Hold({u"Other"});
  const MacroChange change = store_.ImportMacroList(W(exported));
  EXPECT_EQ(change.kind, MacroChangeKind::Replaced);
  EXPECT_FALSE(change.notSaved);
  EXPECT_EQ(Names(), (std::vector<CWideString>{u"One", u"Two"}));
  // "One" was exported while it had index 289. The record has only name and data fields, so an
  // imported macro starts outside the device, whatever it was before.
  for (const MacroEntryPtr& entry : List()) EXPECT_EQ(entry->deviceIndex, -1);
  EXPECT_EQ(ListFileBytes(), ListFileOf({u"One", u"Two"}));
}

// Describes a file by its length alone: records times the record size, plus extra. A negative
// records value means that no file is there at all.
struct ForeignFile : testsupport::NamedCase {
  // The file's length in records of the family, plus extra bytes; none: no file.
  int records;
  // May be negative to cut into the last record, but then records must be at least 1, or the
  // computed length would fall below zero.
  int extra;
};

// The case's file of `record`s and extra bytes at the path; none for a
// missing one.
void WriteForeignFile(const fs::path& path, const ForeignFile& f, const Bytes& record) {
  // The cases of a loop share one path, so the previous case's file has to go first; otherwise
  // "Missing" would find it.
  fs::remove(path);
  if (f.records < 0) return;
  Bytes bytes;
  for (int i = 0; i < f.records; ++i) bytes = Concat({bytes, record});
  // Grows or cuts to the wanted length: 1 record with extra -1 loses its last byte, 0 records with
  // extra 10 become ten bytes of 0x41. The sum is signed because extra can be negative.
  bytes.resize(static_cast<size_t>(static_cast<long>(bytes.size()) + f.extra), 0x41);
  WriteBytes(path, bytes);
}

class MacroStoreForeignFiles : public MacroStoreTest {};

// A short or foreign file would leave the list empty and save it: both
// imports leave the list and its file as they were.
TEST_P(MacroStoreForeignFiles, ImportsOfFilesOfNoWholeRecordsChangeNothing) {
  static const ForeignFile kFiles[] = {
      {{"Missing"}, -1, 0}, {{"Empty"}, 0, 0}, {{"ShorterThanARecord"}, 0, 10},
      {{"OneByteShort"}, 1, -1}, {{"ARecordAndABit"}, 1, 1},
  };
  for (const ForeignFile& f : kFiles) {
    SCOPED_TRACE(f.name);
    Hold({u"One"});
    // The list file must exist before the imports, so the closing comparison can show it was not
    // overwritten with an empty or partial list.
    ASSERT_TRUE(store_.Save(kNone));
    const fs::path path = folders_.Root() / "foreign.hex";
    WriteForeignFile(path, f, Rec(u"Fire", Code()));
    EXPECT_FALSE(store_.ImportMacroList(W(path)).Changed());
    EXPECT_FALSE(store_.ImportSingleMacro(W(path)).Changed());
    EXPECT_EQ(Names(), (std::vector<CWideString>{u"One"}));
    EXPECT_EQ(ListFileBytes(), ListFileOf({u"One"}));
  }
}

TEST_P(MacroStoreTest, ASingleMacroComesBackAtTheEndCutByTheFamilysTrimCode) {
  Hold({u"One", u"Two"});
  const fs::path single = folders_.Root() / "single.hex";
  ASSERT_TRUE(store_.ExportSingleMacro(At(0), W(single)));
  EXPECT_EQ(ReadBytes(single), Rec(u"One", Code()));

  // The name may be taken: imports are not compared.
  const MacroChange change = store_.ImportSingleMacro(W(single));
  EXPECT_EQ(change.kind, MacroChangeKind::Added);
  // The two held macros take 0 and 1, so the import lands at 2. It is a new entry with index -1,
  // although the macro it was exported from has 289.
  EXPECT_EQ(change.at, At(2));
  EXPECT_EQ(Names(), (std::vector<CWideString>{u"One", u"Two", u"One"}));
  EXPECT_EQ(List()[2]->deviceIndex, -1);
  // The driver variant keeps the whole field; the others keep their code.
  Bytes kept = Code();
  // The file pads the data with zeros up to the family's field size. A variant that keeps the
  // whole field therefore holds Code() followed by those zeros; the other families hold Code()
  // alone.
  if (Traits().singleImportTrim == kMacroKeepWhole) kept.resize(Fields().dataSize, 0);
  EXPECT_EQ(List()[2]->data, kept);
  // Trimmed or whole, the data fills the same field when saved, so both forms give identical
  // records on disk.
  EXPECT_EQ(ListFileBytes(), ListFileOf({u"One", u"Two", u"One"}));
}

TEST_P(MacroStoreTest, ASingleMacroWithoutANameComesInAsABlank) {
  Hold({});
  const fs::path single = folders_.Root() / "noname.hex";
  WriteBytes(single, Rec(u"", Code()));
  ASSERT_TRUE(store_.ImportSingleMacro(W(single)).Changed());
  ASSERT_EQ(List().size(), 1u);
  // The single import turns an empty name into one space, unlike the whole-file import, which
  // skips nameless records. The NewMacro and RenameMacro checks would refuse such a name.
  EXPECT_EQ(List()[0]->name, CWideString(u" "));
}

TEST_P(MacroStoreTest, SingleExportOfNoMacroWritesNoFile) {
  Hold({u"One"});
  const fs::path single = folders_.Root() / "none.hex";
  EXPECT_FALSE(store_.ExportSingleMacro(At(1), W(single)));
  // A default locator selects the list but no macro in it, so the single export fails before any
  // file is created.
  EXPECT_FALSE(store_.ExportSingleMacro(kNone, W(single)));
  EXPECT_FALSE(fs::exists(single));
}

TEST_P(MacroStoreTest, ASingleMacroImportsIntoAFolderFile) {
  Map()[u"Keys.hex"] = {};
  const fs::path single = folders_.Root() / "single.hex";
  WriteBytes(single, Rec(u"Fire", Code()));
  const MacroChange change = store_.ImportSingleMacro(W(single), u"Keys.hex");
  // The file was empty, so the macro takes index 0. The chosen key decides the target; the picked
  // file's name, single.hex, plays no part here.
  EXPECT_EQ(change.at, At(0, u"Keys.hex"));
  EXPECT_EQ(ReadBytes(FolderPath("Keys.hex")), Rec(u"Fire", Code()));
  EXPECT_FALSE(store_.ImportSingleMacro(W(single), u"None.hex").Changed());
  EXPECT_EQ(Map().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(ListFamilies, MacroStoreTest, ::testing::ValuesIn(kListFamilies), testsupport::CaseName());
INSTANTIATE_TEST_SUITE_P(ListFamilies, MacroStoreNames, ::testing::ValuesIn(kListFamilies), testsupport::CaseName());
INSTANTIATE_TEST_SUITE_P(ListFamilies, MacroStoreForeignFiles, ::testing::ValuesIn(kListFamilies),
                         testsupport::CaseName());

// ---------------------------------------------------------------------------
// Files of another family: the record size decides.

struct CrossCase : testsupport::NamedCase {
  // The record is laid out with the field sizes of from and imported through a store for into;
  // taken says whether both imports should accept it.
  DeviceFamily from;
  DeviceFamily into;
  bool taken;
};

// The parameter is a pair of families, so this suite cannot use MacroStoreTest, whose parameter is
// a single one. Each test builds its own store.
class MacroStoreCrossImport : public StorageTest, public ::testing::WithParamInterface<CrossCase> {};

TEST_P(MacroStoreCrossImport, ASingleMacroOfAnotherFamilyComesInOnlyWithRecordsOfTheSameSize) {
  const CrossCase& c = GetParam();
  const MacroFileRecord from = MacroFileRecord::Of(c.from);
  const fs::path single = folders_.Root() / "other.hex";
  // The data bytes are the same in every case; only the sizes of the two fields vary with the
  // source family, so the outcome turns on the record's length.
  WriteBytes(single, Record(u"Fire", {0xFD, 0x01, 0x82, 0x04, 0xFC, 0x00}, from.nameSize, from.dataSize));
  MacroStore store(macros::TraitsOf(c.into));
  EXPECT_EQ(store.ImportSingleMacro(W(single)).Changed(), c.taken);
  // The list import replaces what the single import added. An accepted file thus leaves one macro
  // and not two, and a refused one leaves the list empty.
  EXPECT_EQ(store.ImportMacroList(W(single)).Changed(), c.taken);
  EXPECT_EQ(MacroListOf(c.into).size(), c.taken ? 1u : 0u);
}

// The pair with equal record sizes is tried in both directions. The other three pairs differ in
// size and must be refused.
INSTANTIATE_TEST_SUITE_P(Records, MacroStoreCrossImport,
                         ::testing::Values(CrossCase{{"N8PAIntoN8PC"}, DeviceFamily::N8PA, DeviceFamily::N8PC, true},
                                           CrossCase{{"N8PCIntoN8PA"}, DeviceFamily::N8PC, DeviceFamily::N8PA, true},
                                           CrossCase{{"N8RBIntoN8PA"}, DeviceFamily::N8RB, DeviceFamily::N8PA, false},
                                           CrossCase{{"T2WIntoN8PC"}, DeviceFamily::T2W, DeviceFamily::N8PC, false},
                                           CrossCase{{"T2WIntoT2W_Driver"}, DeviceFamily::T2W,
                                                     DeviceFamily::T2W_Driver, false}),
                         testsupport::CaseName());

// ---------------------------------------------------------------------------
// Folder files: new, rename, delete, whole-file import and export.

class MacroStoreFolders : public MacroStoreTest {
 protected:
  using MacroStoreTest::FolderPath;
  // Declaring this overload hides the base's version, hence the using line above. Without it,
  // c_str() would convert back to a string and this method would call itself without end.
  fs::path FolderPath(const std::string& file) const { return FolderPath(file.c_str()); }
  fs::path FamilyFolder() const { return userFolder_ / P(Folder(Fam())); }
  // The map holds these files, each written to the family's folder, and the
  // folder holds nothing else.
  void HoldFiles(std::initializer_list<std::pair<std::u16string_view, std::vector<std::u16string_view>>> files) {
    // Map and folder are both cleared, since several tests call this once per case in a loop and
    // leftovers of one case would count in the next.
    Map().clear();
    fs::remove_all(FamilyFolder());
    for (const auto& [key, names] : files) {
      MacroList& list = Map()[CWideString(key)];
      for (std::u16string_view name : names) list.push_back(Macro(name, Code()));
      // Writes one file per key; a key with no names gives an empty file. A failed ASSERT returns
      // only from this helper, not from the calling test.
      ASSERT_TRUE(store_.Save(At(-1, key)));
    }
  }
  // Keys come in the map's order, not the order of HoldFiles: "Work.hex" then "Other.hex" put in
  // comes back as "Other.hex", "Work.hex". The expected lists are written that way.
  std::vector<CWideString> Keys() const {
    std::vector<CWideString> keys;
    for (const auto& [key, list] : Map()) keys.push_back(key);
    return keys;
  }
  // The file names in the family's folder, sorted.
  std::vector<std::string> OnDisk() const {
    std::vector<std::string> names;
    // The iterator throws on a missing folder, so a folder that is not there counts as empty.
    if (fs::exists(FamilyFolder())) {
      for (const auto& entry : fs::directory_iterator(FamilyFolder())) names.push_back(entry.path().filename().string());
    }
    // A directory is walked in no particular order, so the names are sorted to compare with a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
  }
  Bytes FileOf(std::initializer_list<std::u16string_view> names) const { return ListFileOf(names); }
};

TEST_P(MacroStoreFolders, ANewFileIsAnEmptyFileUnderItsNameAndATakenNameChangesNothing) {
  HoldFiles({{u"Work.hex", {u"Jump"}}});
  EXPECT_FALSE(store_.NewMacroFile(u"Work").Changed());
  EXPECT_FALSE(store_.NewMacroFile(u"work").Changed()) << "the same file where case is ignored";
  EXPECT_EQ(Keys(), (std::vector<CWideString>{u"Work.hex"}));

  const macros::MacroFileChange change = store_.NewMacroFile(u"Work2");
  EXPECT_EQ(change.kind, MacroChangeKind::Added);
  EXPECT_EQ(change.file, CWideString(u"Work2.hex"));
  EXPECT_FALSE(change.notSaved);
  EXPECT_EQ(Keys(), (std::vector<CWideString>{u"Work.hex", u"Work2.hex"}));
  // operator[] would insert the key if it were missing, so this line proves emptiness only because
  // Keys() has already shown that the file is there.
  EXPECT_TRUE(Map()[u"Work2.hex"].empty());
  ASSERT_TRUE(fs::exists(FolderPath("Work2.hex")));
  EXPECT_EQ(fs::file_size(FolderPath("Work2.hex")), 0u);
}

struct RefusedName : testsupport::NamedCase {
  std::u16string_view text;
};

// These cover names that are blank, start with a dot, or hold a separator of either kind. The
// names are given without an extension, as NewMacroFile and RenameFile take them.
const RefusedName kRefusedFileNames[] = {
    {{"Empty"}, u""},         {{"Blank"}, u"  "},       {{"Parent"}, u"../x"}, {{"BackParent"}, u"..\\..\\x"},
    {{"LeadingDot"}, u".x"},  {{"Separator"}, u"a/b"},  {{"Dots"}, u".."},
};

// A name that is refused is refused like a taken one: nothing in the map, on
// the disk, or outside the family's folder.
TEST_P(MacroStoreFolders, UnsafeOrBlankFileNamesAreRefusedForNewAndRenamedFiles) {
  for (const RefusedName& c : kRefusedFileNames) {
    SCOPED_TRACE(c.name);
    HoldFiles({{u"Work.hex", {u"Jump"}}});
    EXPECT_FALSE(store_.NewMacroFile(CWideString(c.text)).Changed());
    EXPECT_FALSE(store_.RenameFile(u"Work.hex", CWideString(c.text)).Changed());
    EXPECT_EQ(Keys(), (std::vector<CWideString>{u"Work.hex"}));
    EXPECT_EQ(OnDisk(), (std::vector<std::string>{"Work.hex"}));
    // A name with ".." could place its file above the family's folder, where OnDisk does not look.
    // So the user folder and its parent are checked as well.
    EXPECT_FALSE(fs::exists(userFolder_ / "x.hex"));
    EXPECT_FALSE(fs::exists(userFolder_.parent_path() / "x.hex"));
  }
}

TEST_P(MacroStoreFolders, ARenamedFileKeepsItsMacrosAndItsContentOnDisk) {
  HoldFiles({{u"Work.hex", {u"Jump", u"Run"}}, {u"Other.hex", {}}});
  const MacroEntryPtr jump = Map()[u"Work.hex"][0];
  const macros::MacroFileChange change = store_.RenameFile(u"Work.hex", u"Play");
  EXPECT_EQ(change.kind, MacroChangeKind::Renamed);
  EXPECT_EQ(change.file, CWideString(u"Play.hex"));
  EXPECT_EQ(change.previousFile, CWideString(u"Work.hex"));
  EXPECT_EQ(Keys(), (std::vector<CWideString>{u"Other.hex", u"Play.hex"}));
  // The same entry must stand under the new key: the list is carried over and not read again from
  // disk, so pointers held elsewhere stay valid.
  EXPECT_EQ(Map()[u"Play.hex"][0], jump);
  EXPECT_EQ(OnDisk(), (std::vector<std::string>{"Other.hex", "Play.hex"}));
  EXPECT_EQ(ReadBytes(FolderPath("Play.hex")), FileOf({u"Jump", u"Run"}));
}

struct TakenFileName : testsupport::NamedCase {
  std::u16string_view text;
};

// Its own name, another file's in any case, or a macro's: refused quietly.
TEST_P(MacroStoreFolders, ARenameToATakenFileOrMacroNameChangesNothing) {
  // "Run" is a macro inside Other.hex, not in the file being renamed, so a new file name is
  // compared with macro names across the folder files.
  static const TakenFileName kTaken[] = {
      {{"OwnName"}, u"Work"}, {{"OwnNameOtherCase"}, u"WORK"}, {{"OtherFile"}, u"Other"},
      {{"OtherFileOtherCase"}, u"other"}, {{"AMacrosName"}, u"Run"},
  };
  for (const TakenFileName& c : kTaken) {
    SCOPED_TRACE(c.name);
    HoldFiles({{u"Work.hex", {u"Jump"}}, {u"Other.hex", {u"Run"}}});
    EXPECT_FALSE(store_.RenameFile(u"Work.hex", CWideString(c.text)).Changed());
    EXPECT_EQ(Keys(), (std::vector<CWideString>{u"Other.hex", u"Work.hex"}));
    EXPECT_EQ(OnDisk(), (std::vector<std::string>{"Other.hex", "Work.hex"}));
  }
  // A key the map does not hold is no file to rename.
  EXPECT_FALSE(store_.RenameFile(u"None.hex", u"Fresh").Changed());
}

// The disk refuses the rename (the target is there, unknown to the map):
// map and disk stay as they were.
TEST_P(MacroStoreFolders, AFailedDiskRenameLeavesMapAndDiskAsTheyWere) {
  HoldFiles({{u"Work.hex", {u"Jump"}}});
  // The file is written behind the store's back, so the name passes the check against the map and
  // the clash appears only on disk. Its single byte shows later that it was not overwritten.
  WriteBytes(FolderPath("Play.hex"), {7});
  EXPECT_FALSE(store_.RenameFile(u"Work.hex", u"Play").Changed());
  EXPECT_EQ(Keys(), (std::vector<CWideString>{u"Work.hex"}));
  EXPECT_EQ(Map()[u"Work.hex"].size(), 1u);
  EXPECT_EQ(ReadBytes(FolderPath("Work.hex")), FileOf({u"Jump"}));
  EXPECT_EQ(ReadBytes(FolderPath("Play.hex")), Bytes{7});
}

// Two files that show alike ("a.hex" and "a.hex.hex" both show "a...") are
// reached by their own keys.
TEST_P(MacroStoreFolders, AFileIsReachedByItsExactKeyNeverByItsShownName) {
  HoldFiles({{u"a.hex", {u"One"}}, {u"a.hex.hex", {u"Two"}}});
  // The key is used whole. Were the last ".hex" dropped in the lookup, "a.hex.hex" would lead to
  // "a.hex" and the wrong file would be renamed.
  ASSERT_TRUE(store_.RenameFile(u"a.hex.hex", u"b").Changed());
  EXPECT_EQ(Keys(), (std::vector<CWideString>{u"a.hex", u"b.hex"}));
  EXPECT_EQ(ReadBytes(FolderPath("a.hex")), FileOf({u"One"}));
  EXPECT_EQ(ReadBytes(FolderPath("b.hex")), FileOf({u"Two"}));
  ASSERT_TRUE(store_.DeleteFile(u"b.hex").Changed());
  EXPECT_EQ(Keys(), (std::vector<CWideString>{u"a.hex"}));
  EXPECT_EQ(OnDisk(), (std::vector<std::string>{"a.hex"}));
}

TEST_P(MacroStoreFolders, ADeletedFileLeavesDiskAndMapAndHandsItsMacrosBack) {
  HoldFiles({{u"Work.hex", {u"Jump", u"Run"}}, {u"Other.hex", {u"Walk"}}});
  // Copies the list but shares its entries, so the index set on the next line is set on the map's
  // own macro too. The comparison further down is then one of identity and order.
  const MacroList held = Map()[u"Work.hex"];
  held[0]->deviceIndex = 289;
  const macros::MacroFileChange change = store_.DeleteFile(u"Work.hex");
  EXPECT_EQ(change.kind, MacroChangeKind::Removed);
  EXPECT_EQ(change.file, CWideString(u"Work.hex"));
  EXPECT_EQ(change.macros, held);
  EXPECT_EQ(change.macros[0]->deviceIndex, 289) << "still the device's";
  EXPECT_EQ(Keys(), (std::vector<CWideString>{u"Other.hex"}));
  EXPECT_EQ(OnDisk(), (std::vector<std::string>{"Other.hex"}));
  EXPECT_FALSE(store_.DeleteFile(u"Work.hex").Changed());
}

// The disk refuses the delete (a folder stands where the file was): the
// file stays in the map.
TEST_P(MacroStoreFolders, AFailedDiskDeleteLeavesTheFileInTheMap) {
  HoldFiles({{u"Other.hex", {}}});
  // This file is put into the map without a save, leaving its path free for the folder created
  // next.
  Map()[u"Work.hex"] = {Macro(u"Jump", Code())};
  fs::create_directories(FolderPath("Work.hex"));
  EXPECT_FALSE(store_.DeleteFile(u"Work.hex").Changed());
  EXPECT_EQ(Keys(), (std::vector<CWideString>{u"Other.hex", u"Work.hex"}));
  // The folder must survive: a plain fs::remove would take an empty folder and count as a success.
  EXPECT_TRUE(fs::is_directory(FolderPath("Work.hex")));
}

TEST_P(MacroStoreFolders, ExportWritesTheWholeFileAndASingleMacroAsOneRecord) {
  HoldFiles({{u"Work.hex", {u"Jump", u"Run"}}});
  const fs::path whole = folders_.Root() / "export" / "whole.hex";
  fs::create_directories(whole.parent_path());
  ASSERT_TRUE(store_.ExportMacroFile(u"Work.hex", W(whole)));
  EXPECT_EQ(ReadBytes(whole), FileOf({u"Jump", u"Run"}));
  EXPECT_FALSE(store_.ExportMacroFile(u"None.hex", W(whole)));
  // An empty key means the family's list elsewhere in the store, but this call accepts only folder
  // files; the list has ExportMacroList.
  EXPECT_FALSE(store_.ExportMacroFile(u"", W(whole))) << "the list is no folder file";

  const fs::path single = folders_.Root() / "export" / "single.hex";
  ASSERT_TRUE(store_.ExportSingleMacro(At(1, u"Work.hex"), W(single)));
  // 240 bytes for the N8PA, 2048 for the T2W driver variant: one record.
  EXPECT_EQ(fs::file_size(single), Fields().RecordSize());
  EXPECT_EQ(ReadBytes(single), Rec(u"Run", Code()));
}

TEST_P(MacroStoreFolders, AFileImportedTwiceUnderItsNameAppendsTwice) {
  HoldFiles({{u"Work.hex", {u"Jump"}}});
  const fs::path picked = folders_.Root() / "picked" / "Extra.hex";
  WriteBytes(picked, FileOf({u"Fire", u"Ice"}));
  const macros::MacroFileChange first = store_.ImportMacroFile(W(picked));
  EXPECT_EQ(first.kind, MacroChangeKind::Added);
  EXPECT_EQ(first.file, CWideString(u"Extra.hex"));
  const macros::MacroFileChange second = store_.ImportMacroFile(W(picked));
  // The kind tells the two imports apart: Added when the key is new, Replaced when an existing
  // file grew. The second adds two macros to two, and repeated names are accepted.
  EXPECT_EQ(second.kind, MacroChangeKind::Replaced);
  ASSERT_EQ(Map()[u"Extra.hex"].size(), 4u);
  for (const MacroEntryPtr& entry : Map()[u"Extra.hex"]) EXPECT_EQ(entry->deviceIndex, -1);
  EXPECT_EQ(ReadBytes(FolderPath("Extra.hex")), FileOf({u"Fire", u"Ice", u"Fire", u"Ice"}));
}

struct ImportName : testsupport::NamedCase {
  const char* picked;     // the picked file's name
  std::u16string_view key;  // the key it joins: empty when refused
};

// The picked file's final name component names its file; another
// extension gives way to ".hex" so the file loads at the next start; a
// file of the folder in another case takes the macros.
TEST_P(MacroStoreFolders, AWholeImportJoinsTheFileItIsNamedAfter) {
  // The extension is settled before the match: "WORK.bin" becomes "WORK.hex", which differs from
  // "Work.hex" only in case and so joins it. An existing key keeps its spelling.
  static const ImportName kNames[] = {
      {{"OwnName"}, "Extra.hex", u"Extra.hex"},    {{"OtherExtension"}, "Extra.bin", u"Extra.hex"},
      {{"NoExtension"}, "Extra", u"Extra.hex"},    {{"UpperHexKept"}, "Old.HEX", u"Old.HEX"},
      {{"MergedInAnyCase"}, "work.hex", u"Work.hex"}, {{"MergedAfterNewExtension"}, "WORK.bin", u"Work.hex"},
      {{"HiddenRefused"}, ".x.hex", u""},         {{"HiddenStemRefused"}, ".bin", u""},
      {{"BlankStemRefused"}, "  .hex", u""},       {{"NothingButHexRefused"}, ".hex", u""},
  };
  for (const ImportName& c : kNames) {
    SCOPED_TRACE(c.name);
    HoldFiles({{u"Work.hex", {u"Jump"}}});
    const fs::path picked = folders_.Root() / "picked" / c.picked;
    // Clears the folder of the previous case's file, so names that differ only in case or
    // extension cannot get in each other's way.
    fs::remove_all(picked.parent_path());
    WriteBytes(picked, FileOf({u"Fire"}));
    const macros::MacroFileChange change = store_.ImportMacroFile(W(picked));
    if (c.key.empty()) {
      EXPECT_FALSE(change.Changed());
      EXPECT_EQ(Keys(), (std::vector<CWideString>{u"Work.hex"}));
      EXPECT_EQ(OnDisk(), (std::vector<std::string>{"Work.hex"}));
      continue;
    }
    EXPECT_EQ(change.file, CWideString(c.key));
    const std::string key = CWideString(c.key).ToUtf8();
    ASSERT_TRUE(fs::exists(FolderPath(key)));
    // "Work.hex" already held "Jump", so the import is appended after it; any other key is a new
    // file holding only "Fire".
    EXPECT_EQ(ReadBytes(FolderPath(key)), key == "Work.hex" ? FileOf({u"Jump", u"Fire"}) : FileOf({u"Fire"}));
  }
}

TEST_P(MacroStoreFolders, AnImportIntoAChosenFileAppendsThereAndMakesNoFileOfThePickedName) {
  HoldFiles({{u"Mine.hex", {u"Jump"}}});
  const fs::path picked = folders_.Root() / "picked" / "Extra.hex";
  WriteBytes(picked, FileOf({u"Fire"}));
  const macros::MacroFileChange change = store_.ImportMacroFile(W(picked), u"Mine.hex");
  // The chosen file was already in the map, so the import counts as Replaced although it only
  // appends.
  EXPECT_EQ(change.kind, MacroChangeKind::Replaced);
  EXPECT_EQ(change.file, CWideString(u"Mine.hex"));
  EXPECT_EQ(ReadBytes(FolderPath("Mine.hex")), FileOf({u"Jump", u"Fire"}));
  EXPECT_EQ(OnDisk(), (std::vector<std::string>{"Mine.hex"}));
  // A chosen file the map does not hold is never made.
  EXPECT_FALSE(store_.ImportMacroFile(W(picked), u"None.hex").Changed());
  EXPECT_EQ(Keys(), (std::vector<CWideString>{u"Mine.hex"}));
}

// A short or foreign file adds nothing and leaves no empty file under a new
// key (the loader alone would make one).
TEST_P(MacroStoreFolders, AWholeImportOfNoWholeRecordsChangesNothing) {
  static const ForeignFile kFiles[] = {
      {{"Missing"}, -1, 0}, {{"Empty"}, 0, 0}, {{"ShorterThanARecord"}, 0, 10}, {{"ARecordAndABit"}, 1, 1},
  };
  for (const ForeignFile& f : kFiles) {
    SCOPED_TRACE(f.name);
    HoldFiles({{u"Work.hex", {u"Jump"}}});
    const fs::path picked = folders_.Root() / "picked" / "Short.hex";
    WriteForeignFile(picked, f, Rec(u"Fire", Code()));
    // Each case tries both routes: under the picked name, which could leave a new "Short.hex", and
    // into the existing "Work.hex", which could be rewritten. The checks after them cover both.
    EXPECT_FALSE(store_.ImportMacroFile(W(picked)).Changed());
    EXPECT_FALSE(store_.ImportMacroFile(W(picked), u"Work.hex").Changed());
    EXPECT_EQ(Keys(), (std::vector<CWideString>{u"Work.hex"}));
    EXPECT_EQ(OnDisk(), (std::vector<std::string>{"Work.hex"}));
    EXPECT_EQ(ReadBytes(FolderPath("Work.hex")), FileOf({u"Jump"}));
  }
}

// Whole records whose name fields are empty are skipped by the loader: such
// a file yields no macro and changes nothing either.
TEST_P(MacroStoreFolders, AWholeImportOfNamelessRecordsChangesNothing) {
  HoldFiles({{u"Work.hex", {u"Jump"}}});
  const fs::path picked = folders_.Root() / "picked" / "Blank.hex";
  // Two full records pass the length check, so the refusal must come from finding no macro in
  // them. Checking the length alone would leave an empty "Blank.hex" behind.
  WriteBytes(picked, Concat({Rec(u"", Code()), Rec(u"", Code())}));
  EXPECT_FALSE(store_.ImportMacroFile(W(picked)).Changed());
  EXPECT_FALSE(store_.ImportMacroFile(W(picked), u"Work.hex").Changed());
  EXPECT_EQ(Keys(), (std::vector<CWideString>{u"Work.hex"}));
  EXPECT_EQ(OnDisk(), (std::vector<std::string>{"Work.hex"}));
}

INSTANTIATE_TEST_SUITE_P(FolderFamilies, MacroStoreFolders, ::testing::ValuesIn(kListFamilies),
                         testsupport::CaseName());

}  // namespace
