/*
 * Checks the global settings buffers of the device families and the constants that go with them.
 * Names such as DeviceState_N8PA reach into one structure per family, here Buffers_N8PA, or into
 * ProgramWide, so a write through one name shows through the other and a Reset covers what that
 * structure owns. Because this state is shared by the whole process, the fixture resets it around
 * each test. Macro entries are shared pointers that may sit in several containers at once, which
 * the lifetime test relies on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <tuple>
#include <vector>

#include "device/SettingsBuffers.h"

namespace {

using base::CWideString;

// The profile count of each family is part of its tables' type.
template <class Tables>
constexpr size_t kProfiles = std::tuple_size_v<std::remove_reference_t<Tables>>;
// The type of such a name may be a reference, which tuple_size does not accept, so kProfiles
// strips it first.
static_assert(kProfiles<decltype(ButtonTables_T2W)> == 2);
static_assert(kProfiles<decltype(ButtonTables_T2W_Driver)> == 2);
static_assert(kProfiles<decltype(ButtonTables_N8PA)> == 3);
static_assert(kProfiles<decltype(ButtonTables_N8PC)> == 3);
static_assert(kProfiles<decltype(ButtonTables_N8RB)> == 2);

class SettingsBuffersTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetAllSettingsBuffers(); }
  // The second reset also drops the macros and bindings a test left behind, so tests outside this
  // fixture do not inherit them.
  void TearDown() override { ResetAllSettingsBuffers(); }
};

MacroEntryPtr NewMacro(const char16_t* name, int32_t deviceIndex) {
  auto entry = std::make_shared<MacroEntry>();
  entry->name = name;
  entry->data = {0x81, 0x04, 0x00};
  entry->deviceIndex = deviceIndex;
  return entry;
}

TEST_F(SettingsBuffersTest, StartStateHasEmptyTablesAndTheBuiltInValues) {
  for (const auto& table : ButtonTables_T2W) EXPECT_TRUE(table.empty());
  for (const auto& table : ButtonTables_T2W_Driver) EXPECT_TRUE(table.empty());
  for (const auto& table : ButtonTables_N8PA) EXPECT_TRUE(table.empty());
  for (const auto& table : ButtonTables_N8PC) EXPECT_TRUE(table.empty());
  for (const auto& table : ButtonTables_N8RB) EXPECT_TRUE(table.empty());
  EXPECT_TRUE(DpiTable_N8PA.empty());
  EXPECT_TRUE(UartLedTable_N8PA.empty());
  EXPECT_TRUE(KeyMaps_R4K[0].empty() && KeyMaps_R4K[1].empty());

  EXPECT_EQ(FireKeepLeft, (std::array<uint8_t, 3>{1, 1, 1}));
  // The expected ids come from the family table, so a family added to kFamilies is checked without
  // a change here.
  for (const FamilyInfo& info : kFamilies) EXPECT_EQ(DeviceIdOf(info.family), info.builtInId);
  EXPECT_EQ(PointerSettings, PointerSettingsRecord{});
  EXPECT_EQ(PointerSettings.doubleClickLevel, 0);
  EXPECT_EQ(DeviceState_T2W_Driver.tempData, DriverTempData{});
  EXPECT_EQ(DeviceState_N8RB.randomTime, 0);
  EXPECT_TRUE(UserMacroFolder.IsEmpty());
}

// Each pair writes through one name and reads through the other, in both directions. A global that
// held its own copy would fail.
TEST_F(SettingsBuffersTest, NamesAreTheFamilyStructuresMembers) {
  DeviceState_N8PA.profile = 2;
  EXPECT_EQ(Buffers_N8PA.deviceState.profile, 2);
  Buffers_T2W.macroList.push_back(NewMacro(u"A", -1));
  EXPECT_EQ(MacroList_T2W.size(), 1u);
  FireKeepLeft[1] = 0;
  EXPECT_EQ(ProgramWide.fireKeepLeft[1], 0);
}

// Three owners are changed: the N8PA, the N8PC and the program-wide values. Each Reset may clear
// just its own, so the N8PC's profile 1 has to survive both.
TEST_F(SettingsBuffersTest, ResettingOneFamilyLeavesTheOthers) {
  DeviceState_N8PA.profile = 2;
  DeviceState_N8PA.resetting = 1;
  ButtonTables_N8PA[2].push_back(std::make_shared<ButtonBinding>());
  MacroFolderMap_N8PA[u"Work.hex"].push_back(NewMacro(u"A", -1));
  DeviceState_N8PC.profile = 1;
  FireKeepLeft = {0, 0, 0};

  Buffers_N8PA.Reset();
  EXPECT_EQ(DeviceState_N8PA.profile, 0);
  EXPECT_EQ(DeviceState_N8PA.resetting, 0);
  EXPECT_TRUE(ButtonTables_N8PA[2].empty());
  EXPECT_TRUE(MacroFolderMap_N8PA.empty());
  EXPECT_EQ(DeviceState_N8PC.profile, 1);
  EXPECT_EQ(FireKeepLeft, (std::array<uint8_t, 3>{0, 0, 0}));

  ProgramWide.Reset();
  EXPECT_EQ(FireKeepLeft, (std::array<uint8_t, 3>{1, 1, 1}));
  EXPECT_EQ(DeviceState_N8PC.profile, 1);
}

TEST_F(SettingsBuffersTest, MacroTakenOutOfOneContainerStaysValidInTheOthers) {
  MacroEntryPtr macro = NewMacro(u"Burst", 300);
  // A weak pointer does not keep the entry alive, so expired() tells whether some container still
  // owns it.
  std::weak_ptr<MacroEntry> watch = macro;
  MacroList_N8PA.push_back(macro);
  DeviceMacroSlots_N8PA.push_back(macro);
  MacroFolderMap_N8PA[u"Work.hex"].push_back(macro);
  // The local pointer is an owner too. If it were kept, the entry would outlive the last container
  // and the final check would fail.
  macro.reset();

  // A panel deletes it from its list; the device slots still point to it.
  MacroList_N8PA.clear();
  MacroFolderMap_N8PA.erase(u"Work.hex");
  ASSERT_FALSE(watch.expired());
  EXPECT_EQ(DeviceMacroSlots_N8PA[0]->name, u"Burst");
  EXPECT_EQ(DeviceMacroSlots_N8PA[0]->deviceIndex, 300);

  // Gone from every container: released.
  Buffers_N8PA.Reset();
  EXPECT_TRUE(watch.expired());
}

TEST_F(SettingsBuffersTest, TextKeysOrderByCodeUnit) {
  // FN_1 is a prefix of FN_10 and so comes first; FN_10 to FN_12 come before FN_2 because '1' is
  // less than '2'. Walking the map therefore does not give the keys in number order; FnKeyNames
  // does.
  for (const auto name : FnKeyNames) FnKeyMaps_R4K[0][CWideString(name)] = std::make_shared<KeyAssignment>();
  std::vector<CWideString> order;
  for (const auto& [key, value] : FnKeyMaps_R4K[0]) order.push_back(key);
  const std::vector<CWideString> expected = {u"FN_1", u"FN_10", u"FN_11", u"FN_12", u"FN_2", u"FN_3",
                                             u"FN_4", u"FN_5",  u"FN_6",  u"FN_7",  u"FN_8", u"FN_9"};
  EXPECT_EQ(order, expected);

  // Upper case sorts before lower case; nothing folds case.
  MacroFolderMap_T2W[u"b.hex"];
  // Indexing a missing key inserts an empty list, so naming the file is enough. "b.hex" and
  // "B.hex" become two separate entries.
  MacroFolderMap_T2W[u"B.hex"];
  MacroFolderMap_T2W[u"a.hex"];
  std::vector<CWideString> files;
  for (const auto& [key, value] : MacroFolderMap_T2W) files.push_back(key);
  EXPECT_EQ(files, (std::vector<CWideString>{u"B.hex", u"a.hex", u"b.hex"}));
}

// Only the family whose library reports the end of a reset (the N8PA) ever
// counts as resetting; a reset begun for any other family holds nothing.
TEST_F(SettingsBuffersTest, OnlyTheN8PAEntersTheResettingState) {
  // Both the function and the N8PA's raw flag are checked, so a reset begun for another family
  // cannot set that flag unnoticed.
  for (DeviceFamily family : kEveryFamily) {
    BeginDeviceReset(family);
    EXPECT_EQ(DeviceResetting(family), family == DeviceFamily::N8PA) << static_cast<int>(family);
    EXPECT_EQ(DeviceState_N8PA.resetting != 0, family == DeviceFamily::N8PA) << static_cast<int>(family);
    // The end is also signalled for families whose begin set nothing, and must leave the flag at
    // 0.
    EndDeviceReset(family);
    EXPECT_FALSE(DeviceResetting(family));
    EXPECT_EQ(DeviceState_N8PA.resetting, 0);
  }
}

// A media code finds its name at index code - 0xA0: 0xA3 is entry 3 and 0xB7 is entry 23, the
// last. The trailing blank is part of two names, so a lookup by trimmed text does not match them.
TEST(SettingsConstants, MediaKeyNamesKeepTheirTrailingBlanks) {
  ASSERT_EQ(MediaKeyNames.size(), 24u);
  EXPECT_EQ(MediaKeyNames[3], u"Play/Pause ");
  EXPECT_EQ(MediaKeyNames[17], u"WWW Search ");
  EXPECT_NE(MediaKeyNames[3], u"Play/Pause");
  for (size_t i = 0; i < MediaKeyNames.size(); ++i) {
    const bool trailingBlank = MediaKeyNames[i].back() == u' ';
    EXPECT_EQ(trailingBlank, i == 3 || i == 17) << i;
  }
  EXPECT_EQ(MediaKeyNames[0], u"Scan Next Track");
  EXPECT_EQ(MediaKeyNames[0xB7 - 0xA0], u"WWW Favorites");
}

TEST(SettingsConstants, FnKeyNamesInOrder) {
  for (size_t k = 0; k < FnKeyNames.size(); ++k) {
    // The names count from 1 and the array from 0, so entry 0 is FN_1 and entry 11 would be FN_12.
    EXPECT_EQ(CWideString(FnKeyNames[k]), CWideString::Format(u"FN_%d", static_cast<int>(k + 1)));
  }
}

TEST(SettingsConstants, ProgramNotificationNamesAreSpelledExactly) {
  const std::pair<std::u16string_view, const char16_t*> names[] = {
      {kNotifyChangeLanguageProfile, u"Change_Language_Profile"},
      {kNotifyUpdateProfile, u"Update_Profile"},
  };
  // The whole text is compared, so a change of case or underscore in a constant fails here.
  for (const auto& [constant, text] : names) EXPECT_EQ(constant, std::u16string_view(text));
}

}  // namespace
