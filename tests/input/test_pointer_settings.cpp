/*
 * Checks how the global PointerSettings record moves between the registry, the running system and
 * its own levels. A test seeds the in-memory store or the record, calls ReadPointerSettings,
 * WritePointerSettings or ResetPointerSettings, then compares the record, the registry texts and
 * the log of system calls. Speed and double-click time are held as levels 1 to 11, so a value read
 * and written back lands on a table entry rather than on its original number. A full write logs
 * four calls in a fixed order: speed, acceleration, double-click time, wheel lines. The tests
 * index the log by that order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/ScopedUserFolders.h"
#include "input/PointerSettings.h"
#include "platform/PointerStore.h"

namespace {

namespace fs = std::filesystem;
using base::CWideString;

constexpr const char16_t* kMouse = u"Control Panel\\Mouse";
constexpr const char16_t* kDesktop = u"Control Panel\\Desktop";

// Runs against the platform's in-memory pointer store, with a private home
// in case anything reaches for the user's folders.
class PointerSettingsTest : public ::testing::Test {
 protected:
  // The record is global and would carry over between tests, so it is reset here and again in
  // TearDown. Display control goes off before the in-memory store comes on, and TearDown undoes
  // the two in the opposite order, so the fixture never has both on at once.
  void SetUp() override {
    folders_.emplace("pointer-settings", true);
    platform::EnableDisplayPointerControl(false);
    platform::UsePointerStoreInMemory(true);
    platform::InjectRegistryOpenFailure(false, false);
    platform::ClearSystemParameterCallLog();
    PointerSettings = PointerSettingsRecord{};
  }

  void TearDown() override {
    PointerSettings = PointerSettingsRecord{};
    platform::InjectRegistryOpenFailure(false, false);
    platform::ClearSystemParameterCallLog();
    platform::UsePointerStoreInMemory(false);
    platform::EnableDisplayPointerControl(true);
    folders_.reset();
  }

  // Gives nullopt when the read fails, so a test can tell a value that was never written from one
  // with an unexpected text.
  static std::optional<std::u16string> Registry(const char16_t* key, const char16_t* name) {
    CWideString text;
    if (!platform::RegistryReadString(key, name, text)) return std::nullopt;
    return text.Str();
  }
  // ASSERT_TRUE returns from the enclosing function, which must therefore be void. A failure here
  // ends only the helper, and the calling test runs on.
  static void SetRegistry(const char16_t* key, const char16_t* name, const char16_t* text) {
    ASSERT_TRUE(platform::RegistryWriteString(key, name, text));
  }
  static void SetSystemSpeed(int speed) {
    // SPI_SETMOUSESPEED takes the speed itself in the pointer argument, not the address of an int,
    // hence the cast through intptr_t.
    ASSERT_TRUE(platform::SystemParametersInfo(platform::SPI_SETMOUSESPEED, 0,
                                               reinterpret_cast<void*>(static_cast<intptr_t>(speed)), 0));
  }
  static void SetSystemMouse(int t1, int t2, int acc) {
    int values[3] = {t1, t2, acc};
    ASSERT_TRUE(platform::SystemParametersInfo(platform::SPI_SETMOUSE, 0, values, 0));
  }
  // A write, with the calls it made to the running system.
  static std::vector<std::string> WriteAndLog() {
    // Drops the calls made by seeding helpers such as SetSystemSpeed, so that index 0 is the first
    // call of the write itself.
    platform::ClearSystemParameterCallLog();
    WritePointerSettings();
    return platform::SystemParameterCallLog();
  }

  std::optional<testsupport::ScopedUserFolders> folders_;
};

TEST(PointerLevels, SpeedTableBothWays) {
  // Indexed by speed: two neighbouring speeds share a level, s / 2 + 1, so 10 and 11 both give 6
  // and only 20 gives 11.
  const int32_t levelForSpeed[21] = {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11};
  for (int32_t s = 0; s <= 20; ++s) EXPECT_EQ(PointerLevelForSpeed(s), levelForSpeed[s]) << s;
  EXPECT_EQ(PointerLevelForSpeed(-4), 1);
  // The way back is 2 * (level - 1), except that level 1 gives 1 and not 0.
  const int32_t speeds[11] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20};
  for (int32_t level = 1; level <= 11; ++level) EXPECT_EQ(PointerSpeedForLevel(level), speeds[level - 1]);
}

TEST(PointerLevels, DoubleClickTableBothWays) {
  struct Case {
    uint32_t ms;
    int32_t level;
  };
  // A level's own time is the lowest one that belongs to it: 830 is still level 2 and 829 is
  // already 3. Times above 900 stay at level 1, and anything below 270 is level 11, down to 0.
  const Case cases[] = {{5000, 1}, {900, 1}, {899, 2}, {830, 2}, {829, 3}, {760, 3}, {690, 4},  {620, 5},
                        {550, 6},  {549, 7}, {500, 7}, {480, 7}, {479, 8}, {410, 8}, {340, 9},  {339, 10},
                        {270, 10}, {269, 11}, {200, 11}, {0, 11}, {0xFFFFFFFFu, 1}};
  for (const Case& c : cases) EXPECT_EQ(DoubleClickLevelForMs(c.ms), c.level) << c.ms;
  for (int32_t level = 1; level <= 11; ++level) EXPECT_EQ(DoubleClickMsForLevel(level), 900 - 70 * (level - 1));
}

TEST_F(PointerSettingsTest, WindowsSpeedReadsAsLevelAndIsWrittenBackFromTheTable) {
  struct Case {
    int speed;
    int32_t level;
    const char* written;
  };
  // Odd speeds drop to the even one below when written back: 11 reads as level 6, which writes 10,
  // and 3 reads as level 2, which writes 2. Speed 1 is the exception and survives.
  const Case cases[] = {{10, 6, "SETMOUSESPEED 10 flags=2"}, {11, 6, "SETMOUSESPEED 10 flags=2"},
                        {1, 1, "SETMOUSESPEED 1 flags=2"},   {20, 11, "SETMOUSESPEED 20 flags=2"},
                        {3, 2, "SETMOUSESPEED 2 flags=2"}};
  for (const Case& c : cases) {
    SetSystemSpeed(c.speed);
    ReadPointerSettings();
    EXPECT_EQ(PointerSettings.pointerSpeedLevel, c.level) << c.speed;
    const auto log = WriteAndLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0], c.written) << c.speed;
    EXPECT_EQ(Registry(kMouse, u"MouseSensitivity"), CWideString::Format(u"%d", PointerSpeedForLevel(c.level)).Str());
  }
}

TEST_F(PointerSettingsTest, DoubleClickTextsReadAsLevelsAndAreWrittenBackRequantised) {
  struct Case {
    const char16_t* text;
    int32_t level;
    const char16_t* written;
    const char* system;
  };
  // The written text comes from the level, not from the text read: 500 falls in level 7, whose
  // time is 900 - 70 * 6 = 480. Leading blanks and trailing letters do not spoil a number, as "
  // 620ms" shows.
  const Case cases[] = {
      {u"500", 7, u"480", "SETDOUBLECLICKTIME 480 flags=2"},
      {u"900", 1, u"900", "SETDOUBLECLICKTIME 900 flags=2"},
      {u"1500", 1, u"900", "SETDOUBLECLICKTIME 900 flags=2"},
      {u"269", 11, u"200", "SETDOUBLECLICKTIME 200 flags=2"},
      {u"270", 10, u"270", "SETDOUBLECLICKTIME 270 flags=2"},
      {u"-5", 1, u"900", "SETDOUBLECLICKTIME 900 flags=2"},   // unsigned: very long
      {u"slow", 11, u"200", "SETDOUBLECLICKTIME 200 flags=2"},  // no number: 0
      {u" 620ms", 5, u"620", "SETDOUBLECLICKTIME 620 flags=2"},
  };
  for (const Case& c : cases) {
    SetRegistry(kMouse, u"DoubleClickSpeed", c.text);
    ReadPointerSettings();
    EXPECT_EQ(PointerSettings.doubleClickLevel, c.level) << base::CWideString(c.text).ToUtf8();
    const auto log = WriteAndLog();
    // Guards the indexing below; a shorter log would otherwise be read past its end.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[2], c.system);
    EXPECT_EQ(Registry(kMouse, u"DoubleClickSpeed"), std::u16string(c.written));
  }
}

TEST_F(PointerSettingsTest, WheelLinesPageAndZero) {
  struct Case {
    const char16_t* text;
    int32_t lines;
    uint8_t page;
    const char16_t* written;
    const char* system;
  };
  // A stored 0 and a text without a number both become 3 lines, unlike a missing value, which
  // gives 6. With -1 the record holds -1 as its line count as well as the page flag.
  const Case cases[] = {
      {u"-1", -1, 1, u"-1", "SETWHEELSCROLLLINES -1 flags=1"},
      {u"0", 3, 0, u"3", "SETWHEELSCROLLLINES 3 flags=1"},
      {u"7", 7, 0, u"7", "SETWHEELSCROLLLINES 7 flags=1"},
      {u"junk", 3, 0, u"3", "SETWHEELSCROLLLINES 3 flags=1"},
  };
  for (const Case& c : cases) {
    SetRegistry(kDesktop, u"WheelScrollLines", c.text);
    ReadPointerSettings();
    EXPECT_EQ(PointerSettings.wheelScrollLines, c.lines) << base::CWideString(c.text).ToUtf8();
    EXPECT_EQ(PointerSettings.wheelScrollsPage, c.page) << base::CWideString(c.text).ToUtf8();
    const auto log = WriteAndLog();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[3], c.system);
    EXPECT_EQ(Registry(kDesktop, u"WheelScrollLines"), std::u16string(c.written));
  }
}

TEST_F(PointerSettingsTest, MissingKeysAndValuesKeepTheReadDefaults) {
  // Neither key exists: defaults, and the page flag keeps its old value.
  PointerSettings.wheelScrollsPage = 1;
  // Differs from the default, so the 6 expected below must come from the read.
  PointerSettings.doubleClickLevel = 2;
  ReadPointerSettings();
  EXPECT_EQ(PointerSettings.doubleClickLevel, 6);
  EXPECT_EQ(PointerSettings.wheelScrollLines, 6);
  EXPECT_EQ(PointerSettings.wheelScrollsPage, 1);

  // The desktop key exists but has no wheel value: six lines, no page.
  SetRegistry(kDesktop, u"SomethingElse", u"1");
  // The page flag is still 1 from above, so this read has to clear it: an existing key without the
  // value resets the flag, while a missing key leaves it alone.
  ReadPointerSettings();
  EXPECT_EQ(PointerSettings.wheelScrollLines, 6);
  EXPECT_EQ(PointerSettings.wheelScrollsPage, 0);

  // Keys that cannot be opened read like missing ones.
  SetRegistry(kMouse, u"DoubleClickSpeed", u"200");
  SetRegistry(kDesktop, u"WheelScrollLines", u"-1");
  // The first argument makes opening for reading fail, the second opening for writing. Had the
  // stored texts got through, they would give level 11 and page scrolling.
  platform::InjectRegistryOpenFailure(true, false);
  ReadPointerSettings();
  EXPECT_EQ(PointerSettings.doubleClickLevel, 6);
  EXPECT_EQ(PointerSettings.wheelScrollLines, 6);
  EXPECT_EQ(PointerSettings.wheelScrollsPage, 0);
}

TEST_F(PointerSettingsTest, TextLongerThanTheReadBufferCountsAsUnreadable) {
  // 303 units. Cutting the text short would still leave 200 and give level 11, so the default 6
  // shows that an overlong text is refused whole.
  SetRegistry(kMouse, u"DoubleClickSpeed", (u"200" + std::u16string(300, u' ')).c_str());
  ReadPointerSettings();
  EXPECT_EQ(PointerSettings.doubleClickLevel, 6);
  SetRegistry(kMouse, u"DoubleClickSpeed", (u"200" + std::u16string(252, u' ')).c_str());  // 255 units fit
  ReadPointerSettings();
  EXPECT_EQ(PointerSettings.doubleClickLevel, 11);
}

TEST_F(PointerSettingsTest, AccelerationReadFromAnyNonZeroValueAndWrittenAsFixedTriples) {
  ReadPointerSettings();  // the system's own default is 6, 10, 1
  EXPECT_EQ(PointerSettings.accelerationOn, 1);
  SetSystemMouse(0, 0, 0);
  ReadPointerSettings();
  EXPECT_EQ(PointerSettings.accelerationOn, 0);
  // Thresholds of 0 do not matter, and the 2 is stored in the record as 1.
  SetSystemMouse(0, 0, 2);
  ReadPointerSettings();
  EXPECT_EQ(PointerSettings.accelerationOn, 1);

  struct Case {
    uint8_t on;
    const char16_t* speed;
    const char16_t* t1;
    const char16_t* t2;
    const char* system;
  };
  // The acceleration value comes first in these cases but last in the system call, after the two
  // thresholds.
  const Case cases[] = {{1, u"1", u"6", u"10", "SETMOUSE 6,10,1 flags=2"}, {0, u"0", u"0", u"0", "SETMOUSE 0,0,0 flags=2"}};
  for (const Case& c : cases) {
    PointerSettings.accelerationOn = c.on;
    const auto log = WriteAndLog();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[1], c.system);
    EXPECT_EQ(Registry(kMouse, u"MouseSpeed"), std::u16string(c.speed));
    EXPECT_EQ(Registry(kMouse, u"MouseThreshold1"), std::u16string(c.t1));
    EXPECT_EQ(Registry(kMouse, u"MouseThreshold2"), std::u16string(c.t2));
  }
}

TEST_F(PointerSettingsTest, ResetWritesTheDefaultsEverywhere) {
  // Fields in order: acceleration, page flag, double-click level, speed level, wheel lines. Each
  // one differs from its default, so a field that the reset skipped would show.
  PointerSettings = PointerSettingsRecord{1, 1, 2, 9, 12};
  platform::ClearSystemParameterCallLog();
  ResetPointerSettings();
  EXPECT_EQ(PointerSettings, (PointerSettingsRecord{0, 0, 6, 6, 6}));
  EXPECT_EQ(platform::SystemParameterCallLog(),
            (std::vector<std::string>{"SETMOUSESPEED 10 flags=2", "SETMOUSE 0,0,0 flags=2",
                                      "SETDOUBLECLICKTIME 550 flags=2", "SETWHEELSCROLLLINES 6 flags=1"}));
  const std::pair<const char16_t*, const char16_t*> mouseValues[] = {
      {u"MouseSpeed", u"0"},        {u"MouseThreshold1", u"0"},   {u"MouseThreshold2", u"0"},
      {u"DoubleClickSpeed", u"550"}, {u"MouseSensitivity", u"10"},
  };
  for (const auto& [name, text] : mouseValues) EXPECT_EQ(Registry(kMouse, name), std::u16string(text));
  EXPECT_EQ(Registry(kDesktop, u"WheelScrollLines"), u"6");

  // Reading back what was written gives the same record.
  ReadPointerSettings();
  // The round trip is exact because 10 and 550 are table values, both of level 6.
  EXPECT_EQ(PointerSettings, (PointerSettingsRecord{0, 0, 6, 6, 6}));
}

TEST_F(PointerSettingsTest, PageScrollWritesMinusOneAndKeepsTheLinesForLater) {
  PointerSettings = PointerSettingsRecord{0, 1, 6, 6, 5};
  auto log = WriteAndLog();
  EXPECT_EQ(log.back(), "SETWHEELSCROLLLINES -1 flags=1");
  EXPECT_EQ(Registry(kDesktop, u"WheelScrollLines"), u"-1");
  // The page flag overrides the line count on write without touching it, so clearing the flag
  // brings the 5 back. A read in between would replace the count with -1.
  EXPECT_EQ(PointerSettings.wheelScrollLines, 5);

  PointerSettings.wheelScrollsPage = 0;
  log = WriteAndLog();
  EXPECT_EQ(log.back(), "SETWHEELSCROLLLINES 5 flags=1");
  EXPECT_EQ(Registry(kDesktop, u"WheelScrollLines"), u"5");
}

TEST_F(PointerSettingsTest, LevelsOutsideTheTablesAreClampedOnWrite) {
  struct Case {
    int32_t speedLevel, doubleLevel;
    int32_t clampedSpeed, clampedDouble;
    const char* speedCall;
    const char16_t* ms;
  };
  const Case cases[] = {
      {0, 0, 1, 1, "SETMOUSESPEED 1 flags=2", u"900"},  // the record before the first read
      {-1, 12, 1, 11, "SETMOUSESPEED 1 flags=2", u"200"},
      {99, -7, 11, 1, "SETMOUSESPEED 20 flags=2", u"900"},
  };
  for (const Case& c : cases) {
    // The record takes the double-click level before the speed level, the reverse of the order in
    // Case.
    PointerSettings = PointerSettingsRecord{0, 0, c.doubleLevel, c.speedLevel, 3};
    const auto log = WriteAndLog();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0], c.speedCall);
    EXPECT_EQ(Registry(kMouse, u"DoubleClickSpeed"), std::u16string(c.ms));
    // The clamped levels are stored back in the record, not just used for the calls.
    EXPECT_EQ(PointerSettings.pointerSpeedLevel, c.clampedSpeed);
    EXPECT_EQ(PointerSettings.doubleClickLevel, c.clampedDouble);
  }
}

TEST_F(PointerSettingsTest, RegistryThatCannotBeOpenedForWritingStillSetsTheSystem) {
  // Seeded before the failure is switched on, since this helper needs to write to the registry
  // too.
  SetRegistry(kMouse, u"DoubleClickSpeed", u"830");
  platform::InjectRegistryOpenFailure(false, true);
  PointerSettings = PointerSettingsRecord{1, 0, 7, 6, 4};
  const auto log = WriteAndLog();
  EXPECT_EQ(log, (std::vector<std::string>{"SETMOUSESPEED 10 flags=2", "SETMOUSE 6,10,1 flags=2",
                                           "SETDOUBLECLICKTIME 480 flags=2", "SETWHEELSCROLLLINES 4 flags=1"}));
  // Reading still works, as only opening for writing fails: the old text stands although the
  // system was given 480, and the threshold was never created.
  EXPECT_EQ(Registry(kMouse, u"DoubleClickSpeed"), u"830");
  EXPECT_EQ(Registry(kMouse, u"MouseThreshold1"), std::nullopt);
}

}  // namespace
