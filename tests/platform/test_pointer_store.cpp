/*
 * Checks a settings store that is reached in two ways: as registry-like text values under a key
 * and a name, and through SystemParametersInfo calls for pointer speed, thresholds, double-click
 * time and wheel lines. Both end up in one ini file, and a parameter call also updates the
 * matching registry value when its flags ask for it. Tests write, call
 * ReloadPointerStoreForTesting and read again, so that the answer has to come from disk. The
 * backend choice, the injected failures and the call log outlive a single test, so the fixture
 * resets them on both sides.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ScopedUserFolders.h"
#include "platform/PointerStore.h"

namespace fs = std::filesystem;
using base::CWideString;

namespace {

const CWideString kMouse = u"Control Panel\\Mouse";
const CWideString kDesktop = u"Control Panel\\Desktop";

// Binary mode keeps the line ends as they are on disk. A file that cannot be opened gives an empty
// string.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class PointerStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::EnableDisplayPointerControl(false);
    platform::InjectRegistryOpenFailure(false, false);
    platform::UsePointerStoreInMemory(false);
    platform::ClearSystemParameterCallLog();
  }
  // Runs even after a failed ASSERT, so neither an injected failure nor the in-memory backend
  // carries over into another test.
  void TearDown() override {
    platform::InjectRegistryOpenFailure(false, false);
    platform::UsePointerStoreInMemory(false);
    platform::ClearSystemParameterCallLog();
  }
  fs::path SettingsFile() const { return folders_.ConfigFolder() / "pointer-settings.ini"; }

  // As a member it is built before SetUp and destroyed after TearDown, so the folders are in place
  // for the whole test.
  testsupport::ScopedUserFolders folders_{"kelvorin-pointer", true};
};

// The two empty classes add nothing to the fixture; they only group the results under separate
// suite names.
class PointerStoreRegistry : public PointerStoreTest {};
class PointerStoreSystemParameters : public PointerStoreTest {};

// One stored value and the text expected back. Numbers are kept as text too, so "-1" is compared
// as a string.
struct RegistryCase {
  CWideString key;
  CWideString name;
  CWideString text;
};

TEST_F(PointerStoreRegistry, ValuesSurviveAReloadFromDiskWithTheirExactText) {
  const std::vector<RegistryCase> cases = {
      {kMouse, u"MouseSpeed", u"0"},         {kMouse, u"MouseThreshold1", u"6"},
      {kMouse, u"MouseThreshold2", u"10"},   {kMouse, u"DoubleClickSpeed", u"900"},
      {kMouse, u"MouseSensitivity", u"20"},  {kDesktop, u"WheelScrollLines", u"-1"},
      {u"Software\\Kelvorin\\Käse", u"Name", u"ünïcode 😀"},
  };
  for (const auto& c : cases) ASSERT_TRUE(platform::RegistryWriteString(c.key, c.name, c.text));
  // Overwriting keeps one value, the last one.
  ASSERT_TRUE(platform::RegistryWriteString(kMouse, u"MouseSpeed", u"1"));
  // The last write returns to the "0" listed in the cases, so the loop below still holds, while
  // the "1" in between must be gone from the file.
  ASSERT_TRUE(platform::RegistryWriteString(kMouse, u"MouseSpeed", u"0"));

  platform::ReloadPointerStoreForTesting();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.ToUtf8());
    // Preset to a text that no case uses, so a read that returned true without filling it would be
    // noticed.
    CWideString out = u"unchanged";
    ASSERT_TRUE(platform::RegistryReadString(c.key, c.name, out));
    EXPECT_EQ(out, c.text);
  }

  const std::string file = ReadFile(SettingsFile());
  EXPECT_NE(file.find("[Control Panel\\Mouse]\n"), std::string::npos) << file;
  EXPECT_NE(file.find("MouseSpeed=0\n"), std::string::npos) << file;
  EXPECT_NE(file.find("WheelScrollLines=-1\n"), std::string::npos) << file;
  EXPECT_EQ(file.find("MouseSpeed=1"), std::string::npos) << file;
  // The atomic write leaves no temporary file behind.
  size_t entries = 0;
  for (const auto& entry : fs::directory_iterator(folders_.ConfigFolder())) {
    ++entries;
    EXPECT_EQ(entry.path().filename(), "pointer-settings.ini");
  }
  // Also fails for an empty folder, which the loop alone would let pass.
  EXPECT_EQ(entries, 1u);
}

TEST_F(PointerStoreRegistry, KeysAndValueNamesCompareWithoutCaseAndMissingOnesReadFalse) {
  ASSERT_TRUE(platform::RegistryWriteString(kMouse, u"MouseThreshold1", u"6"));
  // Differs from the first write only in case, so it must replace the 6 rather than add a second
  // value. The file still shows the spelling of the first write.
  ASSERT_TRUE(platform::RegistryWriteString(u"CONTROL PANEL\\mouse", u"mousethreshold1", u"7"));
  platform::ReloadPointerStoreForTesting();

  CWideString out;
  for (const CWideString key : {u"Control Panel\\Mouse", u"control panel\\MOUSE", u"CONTROL PANEL\\MoUsE"}) {
    EXPECT_TRUE(platform::RegistryKeyExists(key));
    ASSERT_TRUE(platform::RegistryReadString(key, u"MOUSETHRESHOLD1", out));
    EXPECT_EQ(out, u"7");
  }
  // A failed read must leave the caller's text alone, so this value is checked again after the
  // misses.
  out = u"kept";
  EXPECT_FALSE(platform::RegistryReadString(kMouse, u"MouseThreshold2", out));
  EXPECT_FALSE(platform::RegistryReadString(kDesktop, u"WheelScrollLines", out));
  EXPECT_FALSE(platform::RegistryKeyExists(kDesktop));
  // A stored key must not count as a match for a longer path that begins with it.
  EXPECT_FALSE(platform::RegistryKeyExists(u"Control Panel\\Mouse\\Extra"));
  EXPECT_EQ(out, u"kept");
  // The original spelling is what the file keeps.
  EXPECT_NE(ReadFile(SettingsFile()).find("[Control Panel\\Mouse]"), std::string::npos);
}

TEST_F(PointerStoreRegistry, CorruptFilesReadAsEmptyAndAreReplacedOnWrite) {
  // The length is given because the bytes contain a zero, at which a plain C string would end. In
  // several other cases the section line is valid and only the value line is broken; even then the
  // key must not exist, so one bad line discards the whole file.
  const std::vector<std::string> corrupt = {
      std::string("\xff\xfe\x00\x01garbage\x80", 12),
      "MouseSpeed=1\n",                      // value outside any section
      "[Control Panel\\Mouse\nMouseSpeed=1\n",  // unterminated section
      "[Control Panel\\Mouse]\nMouseSpeed\n",   // no '='
      "[Control Panel\\Mouse]\nMouseSpeed=%Z1\n",
      "[Control Panel\\Mouse]\nMouseSpeed=1%\n",
      "[Control Panel\\Mouse]\nMouseSpeed=\xc3\n",
  };
  for (const auto& bytes : corrupt) {
    SCOPED_TRACE(bytes);
    // The first round comes before any write by the store, so the folder may not exist yet.
    fs::create_directories(folders_.ConfigFolder());
    std::ofstream(SettingsFile(), std::ios::binary | std::ios::trunc) << bytes;
    platform::ReloadPointerStoreForTesting();
    CWideString out;
    EXPECT_FALSE(platform::RegistryKeyExists(kMouse));
    EXPECT_FALSE(platform::RegistryReadString(kMouse, u"MouseSpeed", out));
    int speed = 0;
    EXPECT_TRUE(platform::SystemParametersInfo(platform::SPI_GETMOUSESPEED, 0, &speed, 0));
    // With the file discarded, the speed falls back to its default of 10.
    EXPECT_EQ(speed, 10);

    // A write must succeed over the corrupt file and leave one that loads again. The next round
    // then overwrites it with the next broken sample.
    ASSERT_TRUE(platform::RegistryWriteString(kMouse, u"MouseSpeed", u"2"));
    platform::ReloadPointerStoreForTesting();
    ASSERT_TRUE(platform::RegistryReadString(kMouse, u"MouseSpeed", out));
    EXPECT_EQ(out, u"2");
  }
}

TEST_F(PointerStoreRegistry, TextThatLooksLikeTheFileFormatRoundTrips) {
  // Written raw, the line breaks would end the value and open a Desktop section. The %41 must also
  // come back as those three characters and not as the letter A.
  const CWideString tricky = u"a=b\n[Control Panel\\Desktop]\nWheelScrollLines=99\r\n%41;#\t";
  ASSERT_TRUE(platform::RegistryWriteString(kMouse, u"Odd=Name[1]", tricky));
  ASSERT_TRUE(platform::RegistryWriteString(kMouse, u"After", u"ok"));
  // An empty value name is legal, and here both the key and the text contain characters that have
  // a meaning in the file.
  ASSERT_TRUE(platform::RegistryWriteString(u"Key]With\nBreak", u"", u"="));
  platform::ReloadPointerStoreForTesting();

  CWideString out;
  ASSERT_TRUE(platform::RegistryReadString(kMouse, u"Odd=Name[1]", out));
  EXPECT_EQ(out, tricky);
  ASSERT_TRUE(platform::RegistryReadString(kMouse, u"After", out));
  EXPECT_EQ(out, u"ok");
  ASSERT_TRUE(platform::RegistryReadString(u"Key]With\nBreak", u"", out));
  EXPECT_EQ(out, u"=");
  // Shows that the section header inside the text was never taken for a real one.
  EXPECT_FALSE(platform::RegistryKeyExists(kDesktop));
}

struct OpenFailureCase {
  bool forRead;
  bool forWrite;
};

TEST_F(PointerStoreRegistry, OpenFailuresForReadAndWriteAreSeparate) {
  for (const auto& c : {OpenFailureCase{true, false}, OpenFailureCase{false, true}, OpenFailureCase{true, true}}) {
    SCOPED_TRACE(std::to_string(c.forRead) + "," + std::to_string(c.forWrite));
    // Failures from the previous round are lifted first, otherwise the starting value "1" could
    // not be written.
    platform::InjectRegistryOpenFailure(false, false);
    ASSERT_TRUE(platform::RegistryWriteString(kMouse, u"MouseSpeed", u"1"));

    platform::InjectRegistryOpenFailure(c.forRead, c.forWrite);
    CWideString out;
    EXPECT_EQ(platform::RegistryReadString(kMouse, u"MouseSpeed", out), !c.forRead);
    EXPECT_EQ(platform::RegistryKeyExists(kMouse), !c.forRead);
    EXPECT_EQ(platform::RegistryWriteString(kMouse, u"MouseSpeed", u"2"), !c.forWrite);

    // Both failures are lifted so that the file itself can be inspected. A refused write must have
    // left "1" there, while a failure for reading alone must not have stopped the "2".
    platform::InjectRegistryOpenFailure(false, false);
    platform::ReloadPointerStoreForTesting();
    ASSERT_TRUE(platform::RegistryReadString(kMouse, u"MouseSpeed", out));
    EXPECT_EQ(out, c.forWrite ? u"1" : u"2");
  }
}

TEST_F(PointerStoreRegistry, InMemoryBackendStartsEmptyAndTouchesNoFile) {
  ASSERT_TRUE(platform::RegistryWriteString(kMouse, u"MouseSpeed", u"1"));
  platform::UsePointerStoreInMemory(true);
  CWideString out;
  EXPECT_FALSE(platform::RegistryReadString(kMouse, u"MouseSpeed", out));
  // The first write created this file. Removing it means that its absence at the end proves the
  // later writes never reached the disk.
  fs::remove(SettingsFile());

  ASSERT_TRUE(platform::RegistryWriteString(kMouse, u"MouseSpeed", u"2"));
  // The speed travels in the pointer argument itself, not behind it. Although the call updates the
  // registry, it must leave MouseSpeed at "2": this speed belongs to MouseSensitivity, and
  // MouseSpeed is the third number of SPI_SETMOUSE.
  ASSERT_TRUE(platform::SystemParametersInfo(platform::SPI_SETMOUSESPEED, 0, reinterpret_cast<void*>(intptr_t{5}),
                                             platform::SPIF_UPDATEINIFILE));
  ASSERT_TRUE(platform::RegistryReadString(kMouse, u"MouseSpeed", out));
  EXPECT_EQ(out, u"2");
  EXPECT_FALSE(fs::exists(SettingsFile()));
}

TEST_F(PointerStoreSystemParameters, DefaultsWhenNothingWasSet) {
  platform::UsePointerStoreInMemory(true);
  // Filled with -1, which differs from all three defaults, so an element left unwritten would
  // show.
  int mouse[3] = {-1, -1, -1};
  ASSERT_TRUE(platform::SystemParametersInfo(platform::SPI_GETMOUSE, 0, mouse, 0));
  EXPECT_EQ(mouse[0], 6);
  EXPECT_EQ(mouse[1], 10);
  EXPECT_EQ(mouse[2], 1);
  int speed = 0;
  ASSERT_TRUE(platform::SystemParametersInfo(platform::SPI_GETMOUSESPEED, 0, &speed, 0));
  EXPECT_EQ(speed, 10);
  uint32_t lines = 0;
  ASSERT_TRUE(platform::SystemParametersInfo(platform::SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
  EXPECT_EQ(lines, 3u);

  EXPECT_FALSE(platform::SystemParametersInfo(0x0042, 0, &speed, 0));
  EXPECT_FALSE(platform::SystemParametersInfo(platform::SPI_GETMOUSE, 0, nullptr, 0));
  EXPECT_FALSE(platform::SystemParametersInfo(platform::SPI_SETMOUSE, 0, nullptr, 0));
  // Valid speeds run from 1 to 20, so 0 and 21 lie just outside either end.
  for (intptr_t bad : {intptr_t{0}, intptr_t{21}, intptr_t{-3}})
    EXPECT_FALSE(platform::SystemParametersInfo(platform::SPI_SETMOUSESPEED, 0, reinterpret_cast<void*>(bad), 0));
  ASSERT_TRUE(platform::SystemParametersInfo(platform::SPI_GETMOUSESPEED, 0, &speed, 0));
  EXPECT_EQ(speed, 10);
  // Refused calls are logged as well, ten entries for ten calls. A null buffer is marked for
  // SETMOUSE, whose entry would otherwise list the three numbers, but not for GETMOUSE.
  const std::vector<std::string> expectedLog = {
      "GETMOUSE flags=0",      "GETMOUSESPEED flags=0", "GETWHEELSCROLLLINES flags=0",
      "UNKNOWN 0x0042 flags=0", "GETMOUSE flags=0",      "SETMOUSE null flags=0",
      "SETMOUSESPEED 0 flags=0", "SETMOUSESPEED 21 flags=0", "SETMOUSESPEED -3 flags=0",
      "GETMOUSESPEED flags=0",
  };
  EXPECT_EQ(platform::SystemParameterCallLog(), expectedLog);
}

TEST_F(PointerStoreSystemParameters, SetValuesPersistAndUpdateTheRegistryWhenAsked) {
  // The two flags are separate bits, 1 and 2, so the log shows 3 for both and 2 for
  // SPIF_SENDCHANGE alone.
  const uint32_t both = platform::SPIF_UPDATEINIFILE | platform::SPIF_SENDCHANGE;
  int mouse[3] = {0, 0, 0};
  ASSERT_TRUE(platform::SystemParametersInfo(platform::SPI_SETMOUSE, 0, mouse, both));
  ASSERT_TRUE(platform::SystemParametersInfo(platform::SPI_SETMOUSESPEED, 0, reinterpret_cast<void*>(intptr_t{12}),
                                             platform::SPIF_SENDCHANGE));
  // The time and the wheel lines go in the second argument, so a null pointer is right here,
  // unlike for SPI_SETMOUSE.
  ASSERT_TRUE(platform::SystemParametersInfo(platform::SPI_SETDOUBLECLICKTIME, 900, nullptr, both));
  // WHEEL_PAGESCROLL is the largest unsigned 32-bit value. The log and the registry text show it
  // as -1, and reading it back must give the unsigned value again.
  ASSERT_TRUE(platform::SystemParametersInfo(platform::SPI_SETWHEELSCROLLLINES, platform::WHEEL_PAGESCROLL, nullptr,
                                             both));

  const std::vector<std::string> expectedLog = {
      "SETMOUSE 0,0,0 flags=3",
      "SETMOUSESPEED 12 flags=2",
      "SETDOUBLECLICKTIME 900 flags=3",
      "SETWHEELSCROLLLINES -1 flags=3",
  };
  EXPECT_EQ(platform::SystemParameterCallLog(), expectedLog);

  platform::ReloadPointerStoreForTesting();
  int got[3] = {-1, -1, -1};
  ASSERT_TRUE(platform::SystemParametersInfo(platform::SPI_GETMOUSE, 0, got, 0));
  EXPECT_EQ(got[0], 0);
  EXPECT_EQ(got[1], 0);
  EXPECT_EQ(got[2], 0);
  int speed = 0;
  ASSERT_TRUE(platform::SystemParametersInfo(platform::SPI_GETMOUSESPEED, 0, &speed, 0));
  // This speed was set without SPIF_UPDATEINIFILE and still survives the reload, so a parameter
  // persists on its own and the flag decides only about the registry value.
  EXPECT_EQ(speed, 12);
  uint32_t lines = 0;
  ASSERT_TRUE(platform::SystemParametersInfo(platform::SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
  EXPECT_EQ(lines, platform::WHEEL_PAGESCROLL);

  // Only the calls with SPIF_UPDATEINIFILE reached the registry values.
  const std::vector<RegistryCase> written = {
      {kMouse, u"MouseThreshold1", u"0"}, {kMouse, u"MouseThreshold2", u"0"},
      {kMouse, u"MouseSpeed", u"0"},      {kMouse, u"DoubleClickSpeed", u"900"},
      {kDesktop, u"WheelScrollLines", u"-1"},
  };
  for (const auto& c : written) {
    SCOPED_TRACE(c.name.ToUtf8());
    CWideString out;
    ASSERT_TRUE(platform::RegistryReadString(c.key, c.name, out));
    EXPECT_EQ(out, c.text);
  }
  // The earlier call set the speed to 12 but did not ask for a registry update, so this value must
  // be missing until the same call is repeated with SPIF_UPDATEINIFILE.
  CWideString sensitivity;
  EXPECT_FALSE(platform::RegistryReadString(kMouse, u"MouseSensitivity", sensitivity));
  ASSERT_TRUE(platform::SystemParametersInfo(platform::SPI_SETMOUSESPEED, 0, reinterpret_cast<void*>(intptr_t{12}),
                                             platform::SPIF_UPDATEINIFILE));
  ASSERT_TRUE(platform::RegistryReadString(kMouse, u"MouseSensitivity", sensitivity));
  EXPECT_EQ(sensitivity, u"12");

  // After clearing, the log must hold just the one call that follows, with none of the earlier
  // entries.
  platform::ClearSystemParameterCallLog();
  ASSERT_TRUE(platform::SystemParametersInfo(platform::SPI_GETMOUSESPEED, 0, &speed, 0));
  EXPECT_EQ(platform::SystemParameterCallLog(), std::vector<std::string>{"GETMOUSESPEED flags=0"});
}

}  // namespace
