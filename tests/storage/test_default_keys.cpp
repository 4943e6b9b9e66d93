// The keyboard's default key tables and the driver variant's state bytes.

#include <gtest/gtest.h>

#include <string>

#include "device/SettingsBuffers.h"
#include "platform/Folders.h"
#include "storage/DataFileManager.h"
#include "storage/DefaultKeys.h"
#include "tests/storage/StorageTestSupport.h"
#include "tests/support/NamedCases.h"

namespace {

using namespace storagetest;

// The tests place a 2048-byte default image in the program folder, let a DataFileManager load it
// and then look at the global maps KeyMaps_R4K and FnKeyMaps_R4K, indexed by profile.
class DefaultKeysTest : public StorageTest {
 protected:
  // Key i of profile 0 gets code 0x10 + i, of profile 1 0x60 + i.
  Bytes Image() const {
    Bytes image(2048, 0);
    // The two key tables take bytes 80 to 231 and 304 to 455, so they don't overlap. The highest
    // codes, 0x10 + 151 = 167 and 0x60 + 151 = 247, still fit a byte, so none wraps round.
    for (size_t i = 0; i < 152; ++i) {
      image[80 + i] = static_cast<uint8_t>(0x10 + i);
      image[304 + i] = static_cast<uint8_t>(0x60 + i);
    }
    return image;
  }
};

TEST_F(DefaultKeysTest, TenChildrenGiveKB00ToKB09FromBothProfileAreas) {
  WriteBytes(appFolder_ / P(kDefaultImageFile_R4K), Image());
  DataFileManager manager;
  manager.LoadDefaultKeys(0, 10);
  manager.LoadDefaultKeys(1, 10);
  for (int profile = 0; profile < 2; ++profile) {
    ASSERT_EQ(KeyMaps_R4K[profile].size(), 10u);
    // The map is sorted by name, so its first and last entries show the whole range that ten keys
    // produce.
    EXPECT_EQ(KeyMaps_R4K[profile].begin()->first.Str(), u"KB_00");
    EXPECT_EQ(KeyMaps_R4K[profile].rbegin()->first.Str(), u"KB_09");
    for (int i = 0; i < 10; ++i) {
      const KeyAssignmentPtr& key = KeyMaps_R4K[profile].at(KeyMapName(i));
      // Key 3 should carry 0x13 in profile 0 and 0x63 in profile 1; reading both profiles from one
      // table would fail here.
      const int expected = (profile == 0 ? 0x10 : 0x60) + i;
      EXPECT_EQ(key->defaultCode, expected);
      EXPECT_EQ(key->assignedCode, expected);
      EXPECT_EQ(key->type, kKeyTypeKey);
      EXPECT_EQ(key->macro, nullptr);
    }
  }
}

TEST_F(DefaultKeysTest, CodesStayUnsignedAndTakeTheirNames) {
  Bytes image(2048, 0);
  image[80] = 0x04;
  // 0xA5 has its top bit set: kept in a signed byte it would come back as -91 instead of 165.
  image[81] = 0xA5;
  image[304] = 0x2A;
  // The Fn codes lie in tables of their own, 12 bytes from 264 for profile 0 and 12 from 488 for
  // profile 1. This sets the first of one and the last of the other.
  image[264] = 0x81;
  image[488 + 11] = 0x3A;
  WriteBytes(appFolder_ / P(kDefaultImageFile_R4K), image);
  DataFileManager manager;
  manager.LoadDefaultKeys(0, 2);
  manager.LoadDefaultKeys(1, 2);
  manager.LoadDefaultFnKeys();
  const auto& a = KeyMaps_R4K[0].at(u"KB_00");
  EXPECT_EQ(a->defaultCode, 0x04);
  EXPECT_EQ(a->displayName.Str(), u"A");
  EXPECT_EQ(a->defaultName.Str(), u"A");
  const auto& media = KeyMaps_R4K[0].at(u"KB_01");
  EXPECT_EQ(media->defaultCode, 0xA5);
  // A code without a display name still gets its entry; the name is just left empty.
  EXPECT_TRUE(media->displayName.IsEmpty());
  EXPECT_EQ(KeyMaps_R4K[1].at(u"KB_00")->displayName.Str(), u"Backspace");
  ASSERT_EQ(FnKeyMaps_R4K[0].size(), 12u);
  ASSERT_EQ(FnKeyMaps_R4K[1].size(), 12u);
  EXPECT_EQ(FnKeyMaps_R4K[0].at(u"FN_1")->defaultCode, 0x81);
  EXPECT_EQ(FnKeyMaps_R4K[0].at(u"FN_1")->displayName.Str(), u"Left Ctrl");
  // Fn names count from 1 in decimal, so offset 11 is FN_12, while KB names count from 0 in hex.
  EXPECT_EQ(FnKeyMaps_R4K[1].at(u"FN_12")->assignedCode, 0x3A);
}

TEST_F(DefaultKeysTest, ShippedImageBesideTheProgramIsReadFromAnyWorkingFolder) {
  // Pointing AppFolder at the running module's folder makes the lookup independent of the current
  // directory.
  AppFolder = platform::ModuleFolder();
  const Bytes image = ReadBytes(fs::path(AppFolder.ToUtf8()) / P(kDefaultImageFile_R4K));
  // This has to stop the test on failure, because the bytes are indexed directly further down.
  ASSERT_EQ(image.size(), 2048u) << "the emulated devices' default image belongs beside the tests";
  DataFileManager manager;
  manager.LoadDefaultKeys(1, 12);
  manager.LoadDefaultFnKeys();
  ASSERT_EQ(KeyMaps_R4K[1].size(), 12u);
  // Key 10 is KB_0A, in hex, but the tenth Fn key is FN_10, at offset 9.
  EXPECT_EQ(KeyMaps_R4K[1].at(u"KB_0A")->defaultCode, image[304 + 10]);
  EXPECT_EQ(FnKeyMaps_R4K[0].at(u"FN_10")->defaultCode, image[264 + 9]);
}

TEST_F(DefaultKeysTest, KeyCountIsCappedAt152) {
  WriteBytes(appFolder_ / P(kDefaultImageFile_R4K), Image());
  DataFileManager manager;
  manager.LoadDefaultKeys(0, 160);
  EXPECT_EQ(KeyMaps_R4K[0].size(), 152u);
  // The last of 152 keys has index 151, which is 0x97; KB_98 would be the 153rd.
  EXPECT_EQ(KeyMaps_R4K[0].count(u"KB_97"), 1u);
  EXPECT_EQ(KeyMaps_R4K[0].count(u"KB_98"), 0u);
}

TEST_F(DefaultKeysTest, WithoutImageOrKeysTheMapsStay) {
  // A placeholder entry makes it visible if a failed load clears the map.
  KeyMaps_R4K[0][u"KB_00"] = std::make_shared<KeyAssignment>();
  DataFileManager manager;
  manager.LoadDefaultKeys(0, 4);
  manager.LoadDefaultFnKeys();
  EXPECT_EQ(KeyMaps_R4K[0].size(), 1u);
  EXPECT_TRUE(FnKeyMaps_R4K[0].empty());

  WriteBytes(appFolder_ / P(kDefaultImageFile_R4K), Image());
  // The image exists now, so what keeps the maps unchanged is the count of 0 and the profile index
  // 2, beyond profiles 0 and 1.
  DataFileManager noPage;
  noPage.LoadDefaultKeys(0, 0);
  noPage.LoadDefaultKeys(2, 4);
  EXPECT_EQ(KeyMaps_R4K[0].size(), 1u);
  EXPECT_TRUE(KeyMaps_R4K[1].empty());
}

// ---------------------------------------------------------------------------

struct TempCase : testsupport::NamedCase {
  // A copy that is nullopt is not written at all, which differs from a file that is present but
  // short.
  std::optional<Bytes> userCopy;
  std::optional<Bytes> programCopy;
  DriverTempData expected;
};

class DriverTempDataTest : public StorageTest, public ::testing::WithParamInterface<TempCase> {};

TEST_P(DriverTempDataTest, LoadsTheFirstReadableCopy) {
  const TempCase& c = GetParam();
  if (c.userCopy) WriteBytes(userFolder_ / P(kDriverTempDataFile), *c.userCopy);
  if (c.programCopy) WriteBytes(appFolder_ / P(kDriverTempDataFile), *c.programCopy);
  // The nines appear in no expected result, so a load that leaves the old state alone fails each
  // case.
  DeviceState_T2W_Driver.tempData = DriverTempData{9, 9, 9, 9};
  DataFileManager manager;
  manager.LoadDriverTempData(kDriverTempDataFile);
  EXPECT_EQ(DeviceState_T2W_Driver.tempData, c.expected);
}

// Without a copy the defaults 1, 2, 0xFF, 4 are set. Bytes after the fourth are ignored, and a
// short file is filled up with zeros, not with those defaults: {3, 4} gives 3, 4, 0, 0.
INSTANTIATE_TEST_SUITE_P(
    Copies, DriverTempDataTest,
    ::testing::Values(TempCase{"NoCopy", std::nullopt, std::nullopt, DriverTempData{1, 2, 0xFF, 4}},
                      TempCase{"ProgramCopyOnly", std::nullopt, Bytes{5, 6, 7, 8}, DriverTempData{5, 6, 7, 8}},
                      TempCase{"UserCopyFirst", Bytes{0xA1, 0xA2, 0xA3, 0xA4, 0xA5}, Bytes{5, 6, 7, 8},
                               DriverTempData{0xA1, 0xA2, 0xA3, 0xA4}},
                      TempCase{"ShortUserCopy", Bytes{3, 4}, std::nullopt, DriverTempData{3, 4, 0, 0}}),
    testsupport::CaseName());

class DriverTempDataSaveTest : public StorageTest {};

TEST_F(DriverTempDataSaveTest, ProgramFolderCopyIsReadAndTheNextSaveMakesTheUserCopy) {
  WriteBytes(appFolder_ / kDriverTempDataFile, {5, 6, 7, 8});
  DataFileManager manager;
  manager.LoadDriverTempData(kDriverTempDataFile);
  EXPECT_FALSE(fs::exists(userFolder_ / kDriverTempDataFile));
  // activeDpiLevel is the first byte of the file, so the save should turn 5, 6, 7, 8 into 3, 6, 7,
  // 8 in the user folder and leave the program folder's copy as it was.
  DeviceState_T2W_Driver.tempData.activeDpiLevel = 3;
  manager.SaveDriverTempData(kDriverTempDataFile);
  EXPECT_EQ(ReadBytes(userFolder_ / P(kDriverTempDataFile)), (Bytes{3, 6, 7, 8}));
  EXPECT_EQ(ReadBytes(appFolder_ / P(kDriverTempDataFile)), (Bytes{5, 6, 7, 8}));

  // A name that would leave the folder is refused quietly.
  manager.SaveDriverTempData(u"../escaped.bin");
  EXPECT_FALSE(fs::exists(userFolder_.parent_path() / "escaped.bin"));
}

}  // namespace
