// The pointer settings on a desktop with an X server (Xvfb): speed and
// acceleration live in the server's pointer control, read and set there;
// double-click time and wheel lines, which X has no place for, stay in the
// program's file, and without X all four do. Every test puts the server's
// pointer control back as it found it.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "input/PointerSettings.h"
#include "platform/PointerStore.h"
#include "tests/platform/XPointerControl.h"
#include "tests/support/NamedCases.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScopedUserFolders.h"

namespace {

using xtest::PointerControl;

class XPointerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("KIT_XVFB_DISPLAY") == nullptr) GTEST_SKIP() << "Xvfb is not installed";
    saved_ = xtest::ReadPointerControl();
    ASSERT_TRUE(saved_.has_value()) << "the display does not open";
    folders_.emplace("kelvorin-pointer-x");
    platform::EnableDisplayPointerControl(true);
    platform::InjectRegistryOpenFailure(false, false);
    platform::UsePointerStoreInMemory(false);
    platform::ReloadPointerStoreForTesting();
    PointerSettings = PointerSettingsRecord{};
  }
  void TearDown() override {
    PointerSettings = PointerSettingsRecord{};
    platform::ReloadPointerStoreForTesting();
    if (saved_) {
      ASSERT_TRUE(xtest::SetPointerControl(*saved_));
      EXPECT_EQ(xtest::ReadPointerControl(), saved_) << "the server's pointer control is back";
    }
    folders_.reset();
  }

  static int Speed() {
    int speed = 0;
    EXPECT_TRUE(platform::SystemParametersInfo(platform::SPI_GETMOUSESPEED, 0, &speed, 0));
    return speed;
  }
  static bool Accelerates() {
    int mouse[3] = {-1, -1, -1};
    EXPECT_TRUE(platform::SystemParametersInfo(platform::SPI_GETMOUSE, 0, mouse, 0));
    return mouse[0] != 0 || mouse[1] != 0 || mouse[2] != 0;
  }
  static void SetSpeed(int speed) {
    ASSERT_TRUE(platform::SystemParametersInfo(platform::SPI_SETMOUSESPEED, 0,
                                               reinterpret_cast<void*>(static_cast<intptr_t>(speed)),
                                               platform::SPIF_SENDCHANGE));
  }
  static void SetAcceleration(bool on) {
    int mouse[3] = {on ? 6 : 0, on ? 10 : 0, on ? 1 : 0};
    ASSERT_TRUE(platform::SystemParametersInfo(platform::SPI_SETMOUSE, 0, mouse, platform::SPIF_SENDCHANGE));
  }
  std::string SettingsFile() const {
    std::ifstream in(folders_->ConfigFolder() / "pointer-settings.ini", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::optional<PointerControl> saved_;
  std::optional<testsupport::ScopedUserFolders> folders_;
};

// The system speed and acceleration as the server's pointer control holds them.
struct WriteCase : testsupport::NamedCase {
  int speed;
  bool accelerate;
  PointerControl control;
};

class XPointerWrites : public XPointerTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(XPointerWrites, SpeedAndAccelerationReachTheServerAndReadBack) {
  const WriteCase& c = GetParam();
  // Either order of the two calls gives the same control.
  for (const bool speedFirst : {true, false}) {
    SCOPED_TRACE(speedFirst ? "speed first" : "acceleration first");
    ASSERT_TRUE(xtest::SetPointerControl({3, 7, 9}));
    if (speedFirst) SetSpeed(c.speed);
    SetAcceleration(c.accelerate);
    if (!speedFirst) SetSpeed(c.speed);
    EXPECT_EQ(xtest::ReadPointerControl(), c.control);
    EXPECT_EQ(Speed(), c.speed);
    EXPECT_EQ(Accelerates(), c.accelerate);
  }
}

INSTANTIATE_TEST_SUITE_P(Speeds, XPointerWrites,
                         ::testing::Values(WriteCase{"Speed10Accelerated", 10, true, {2, 1, 6}},
                                           WriteCase{"Speed10Flat", 10, false, {1, 1, 0}},
                                           WriteCase{"Speed1Flat", 1, false, {1, 10, 0}},
                                           WriteCase{"Speed20Accelerated", 20, true, {4, 1, 6}},
                                           WriteCase{"Speed4Accelerated", 4, true, {4, 5, 6}},
                                           WriteCase{"Speed14Flat", 14, false, {7, 5, 0}}),
                         testsupport::CaseName());

// What the server holds, set by anyone, as the program reads it at start.
struct ReadCase : testsupport::NamedCase {
  PointerControl control;
  int speed;
  bool accelerate;
  int32_t level;
};

class XPointerReads : public XPointerTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(XPointerReads, TheServersControlReadsAsTheSystemSpeedAndTheLevels) {
  const ReadCase& c = GetParam();
  ASSERT_TRUE(xtest::SetPointerControl(c.control));
  EXPECT_EQ(Speed(), c.speed);
  EXPECT_EQ(Accelerates(), c.accelerate);
  ReadPointerSettings();
  EXPECT_EQ(PointerSettings.pointerSpeedLevel, c.level);
  EXPECT_EQ(PointerSettings.accelerationOn, c.accelerate ? 1 : 0);
  EXPECT_EQ(xtest::ReadPointerControl(), c.control) << "reading changes nothing";
}

INSTANTIATE_TEST_SUITE_P(Controls, XPointerReads,
                         ::testing::Values(ReadCase{"ServerDefault", {2, 1, 4}, 10, true, 6},
                                           ReadCase{"NoAcceleration", {1, 1, 0}, 10, false, 6},
                                           ReadCase{"FasterThanTheScale", {3, 1, 0}, 20, false, 11},
                                           ReadCase{"SlowAccelerated", {1, 2, 10}, 3, true, 2},
                                           ReadCase{"SlowestFlat", {1, 20, 0}, 1, false, 1}),
                         testsupport::CaseName());

// A level written and read again on X is the level the panel showed.
TEST_F(XPointerTest, EveryLevelRoundTripsThroughTheServer) {
  for (int32_t level = kPointerLevelMin; level <= kPointerLevelMax; ++level) {
    for (const uint8_t on : {uint8_t{0}, uint8_t{1}}) {
      PointerSettings = PointerSettingsRecord{on, 0, 6, level, 3};
      WritePointerSettings();
      PointerSettings = PointerSettingsRecord{};
      ReadPointerSettings();
      EXPECT_EQ(PointerSettings.pointerSpeedLevel, level) << "acceleration " << int{on};
      EXPECT_EQ(PointerSettings.accelerationOn, on) << "level " << level;
    }
  }
}

// On X the program's file keeps double-click time and wheel lines only.
TEST_F(XPointerTest, TheFileKeepsDoubleClickAndWheelButNotSpeedOrAcceleration) {
  PointerSettings = PointerSettingsRecord{0, 0, 7, 9, 4};
  WritePointerSettings();
  EXPECT_EQ(xtest::ReadPointerControl(), (PointerControl{8, 5, 0}));
  const std::string file = SettingsFile();
  EXPECT_NE(file.find("DoubleClickTime=480"), std::string::npos) << file;
  EXPECT_NE(file.find("WheelScrollLines=4"), std::string::npos) << file;

  // Read from the file alone, speed and acceleration are the defaults: the
  // file never held them.
  platform::EnableDisplayPointerControl(false);
  platform::ReloadPointerStoreForTesting();
  EXPECT_EQ(Speed(), 10);
  int mouse[3] = {0, 0, 0};
  ASSERT_TRUE(platform::SystemParametersInfo(platform::SPI_GETMOUSE, 0, mouse, 0));
  EXPECT_EQ(mouse[0], 6) << "the default, not the 0 written to the server";
  uint32_t lines = 0;
  ASSERT_TRUE(platform::SystemParametersInfo(platform::SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
  EXPECT_EQ(lines, 4u);
}

// Without an X server to set (headless, no display, a Wayland desktop) all
// four stay in the file and the server is left alone.
struct NoXCase : testsupport::NamedCase {
  bool headless;
  const char* display;  // nullptr: unset
  const char* wayland;  // nullptr: unset
};

class XPointerAbsent : public XPointerTest, public ::testing::WithParamInterface<NoXCase> {};

TEST_P(XPointerAbsent, AllFourStayInTheFileAndTheServerIsUntouched) {
  const NoXCase& c = GetParam();
  constexpr PointerControl kMarker{3, 2, 7};
  ASSERT_TRUE(xtest::SetPointerControl(kMarker));
  testsupport::ScopedEnv env;
  env.Set("DISPLAY", c.display ? std::optional<std::string>(c.display) : std::nullopt);
  env.Set("WAYLAND_DISPLAY", c.wayland ? std::optional<std::string>(c.wayland) : std::nullopt);
  platform::EnableDisplayPointerControl(!c.headless);

  PointerSettings = PointerSettingsRecord{0, 1, 3, 8, 5};
  WritePointerSettings();
  EXPECT_EQ(xtest::ReadPointerControl(), kMarker);
  platform::ReloadPointerStoreForTesting();
  PointerSettings = PointerSettingsRecord{};
  ReadPointerSettings();
  EXPECT_EQ(PointerSettings, (PointerSettingsRecord{0, 1, 3, 8, -1}));
  EXPECT_EQ(Speed(), PointerSpeedForLevel(8));
  EXPECT_EQ(xtest::ReadPointerControl(), kMarker);
}

INSTANTIATE_TEST_SUITE_P(Desktops, XPointerAbsent,
                         ::testing::Values(NoXCase{"Headless", true, std::getenv("KIT_XVFB_DISPLAY"), nullptr},
                                           NoXCase{"NoDisplay", false, nullptr, nullptr},
                                           NoXCase{"Wayland", false, std::getenv("KIT_XVFB_DISPLAY"), "wayland-0"}),
                         testsupport::CaseName());

}  // namespace
