/*
 * Checks that a device::MouseView is a window onto a mouse family's own global buffers and not a
 * copy of them. A table of cases reaches those globals directly, so a test can change something
 * through the view and look at it through the case, or the other way round. The globals outlive a
 * single test, so the tests that change them reset them before and after. Separate tests cover the
 * packed level of the driver variant, the agreement with N8PxView and a family that has no mouse.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <tuple>
#include <vector>

#include "device/MouseView.h"
#include "device/N8PxView.h"
#include "tests/support/NamedCases.h"

namespace {

// Where each mouse family keeps what the view shows.
struct MouseViewCase : testsupport::NamedCase {
  DeviceFamily family;
  // The accessors run only when a test calls them, so building the table of cases during static
  // initialization does not touch globals defined elsewhere.
  std::span<ButtonTable> (*tables)();
  int32_t& (*dpiCount)();
  // Puts one DPI level of the given channels and value at the end of the
  // family's own table, in its record's field order.
  void (*appendLevel)(int32_t red, int32_t green, int32_t blue, int32_t value);
  // The family's own active-level field, read as the family keeps it.
  int32_t (*storedActive)();
};

// Assigns by member name, so the arguments reach the right channels whatever order Level declares
// them in; positional initialization would depend on that order.
template <class Level>
void AppendLevel(std::vector<std::shared_ptr<Level>>& table, int32_t red, int32_t green, int32_t blue, int32_t value) {
  auto level = std::make_shared<Level>();
  level->red = red;
  level->green = green;
  level->blue = blue;
  level->value = value;
  table.push_back(level);
}

// For T2W_Driver the stored level is read as the whole of state byte 0, which equals the level
// only while the high half of that byte is zero.
const std::vector<MouseViewCase> kCases = {
    {{"T2W"},
     DeviceFamily::T2W,
     [] { return std::span<ButtonTable>(ButtonTables_T2W); },
     []() -> int32_t& { return DeviceState_T2W.dpiCount; },
     [](int32_t r, int32_t g, int32_t b, int32_t v) { AppendLevel(DpiTable_T2W, r, g, b, v); },
     [] { return DeviceState_T2W.currentDpi; }},
    {{"T2W_Driver"},
     DeviceFamily::T2W_Driver,
     [] { return std::span<ButtonTable>(ButtonTables_T2W_Driver); },
     []() -> int32_t& { return DeviceState_T2W_Driver.dpiCount; },
     [](int32_t r, int32_t g, int32_t b, int32_t v) { AppendLevel(DpiTable_T2W_Driver, r, g, b, v); },
     [] { return static_cast<int32_t>(DeviceState_T2W_Driver.tempData[0]); }},
    {{"N8PA"},
     DeviceFamily::N8PA,
     [] { return std::span<ButtonTable>(ButtonTables_N8PA); },
     []() -> int32_t& { return DeviceState_N8PA.dpiCount; },
     [](int32_t r, int32_t g, int32_t b, int32_t v) { AppendLevel(DpiTable_N8PA, r, g, b, v); },
     [] { return DeviceState_N8PA.currentDpi; }},
    {{"N8PC"},
     DeviceFamily::N8PC,
     [] { return std::span<ButtonTable>(ButtonTables_N8PC); },
     []() -> int32_t& { return DeviceState_N8PC.dpiCount; },
     [](int32_t r, int32_t g, int32_t b, int32_t v) { AppendLevel(DpiTable_N8PC, r, g, b, v); },
     [] { return DeviceState_N8PC.currentDpi; }},
    {{"N8RB"},
     DeviceFamily::N8RB,
     [] { return std::span<ButtonTable>(ButtonTables_N8RB); },
     []() -> int32_t& { return DeviceState_N8RB.dpiCount; },
     [](int32_t r, int32_t g, int32_t b, int32_t v) { AppendLevel(DpiTable_N8RB, r, g, b, v); },
     [] { return DeviceState_N8RB.currentDpi; }},
};

class MouseViewTest : public ::testing::TestWithParam<MouseViewCase> {
 protected:
  void SetUp() override { ResetAllSettingsBuffers(); }
  void TearDown() override { ResetAllSettingsBuffers(); }
};

TEST_P(MouseViewTest, TheTablesAndCountAreTheFamilysOwn) {
  const device::MouseView view = device::MouseViewOf(GetParam().family);
  EXPECT_EQ(view.family, GetParam().family);
  const std::span<ButtonTable> tables = GetParam().tables();
  ASSERT_EQ(view.buttonTables.size(), tables.size());
  // Equal sizes alone would also fit a copy; the same data pointer shows it is the same storage.
  EXPECT_EQ(view.buttonTables.data(), tables.data());
  for (size_t mode = 0; mode < tables.size(); ++mode) EXPECT_EQ(view.Table(mode), &tables[mode]);
  // The index one past the last table gives null instead of a pointer beyond the span.
  EXPECT_EQ(view.Table(tables.size()), nullptr);

  // The view is const, yet this write reaches the family's state because the member refers to it.
  view.dpiCount = 5;
  EXPECT_EQ(GetParam().dpiCount(), 5);
  view.profile = 1;
  EXPECT_EQ(device::MouseViewOf(GetParam().family).profile, 1);
}

// The colours come out by name whichever order the family's record keeps them in.
TEST_P(MouseViewTest, DpiLevelsGiveEachChannelByName) {
  // Taken while the table is still empty, so the later counts show that the view reads the table
  // live and keeps no size of its own.
  const device::MouseView view = device::MouseViewOf(GetParam().family);
  EXPECT_EQ(view.DpiLevelCount(), 0u);
  EXPECT_FALSE(view.DpiLevel(0));
  GetParam().appendLevel(10, 20, 30, 40);
  GetParam().appendLevel(1, 2, 3, 4);
  ASSERT_EQ(view.DpiLevelCount(), 2u);
  const std::optional<device::DpiLevelFields> second = view.DpiLevel(1);
  ASSERT_TRUE(second);
  EXPECT_EQ(std::tuple(second->red, second->green, second->blue, second->value), std::tuple(1, 2, 3, 4));
  // Writes through a temporary result; the next call sees 99 only because the fields refer to the
  // stored record.
  view.DpiLevel(0)->blue = 99;
  EXPECT_EQ(view.DpiLevel(0)->blue, 99);
  EXPECT_EQ(view.DpiLevel(0)->red, 10);
  EXPECT_FALSE(view.DpiLevel(2));
}

TEST_P(MouseViewTest, ActiveLevelIsTheFamilysField) {
  const device::MouseView view = device::MouseViewOf(GetParam().family);
  view.SetActiveLevel(3);
  EXPECT_EQ(view.ActiveLevel(), 3);
  EXPECT_EQ(GetParam().storedActive(), 3);
}

INSTANTIATE_TEST_SUITE_P(Families, MouseViewTest, ::testing::ValuesIn(kCases), testsupport::CaseName());

// The driver variant keeps its active level in bits 0..3 of state byte 0;
// the other half of the byte belongs to the library and stays.
TEST(MouseViewDriverTest, TheActiveLevelKeepsTheHighHalfOfStateByte0) {
  ResetAllSettingsBuffers();
  const device::MouseView view = device::MouseViewOf(DeviceFamily::T2W_Driver);
  DeviceState_T2W_Driver.tempData[0] = 0xA5;
  EXPECT_EQ(view.ActiveLevel(), 5);
  view.SetActiveLevel(2);
  EXPECT_EQ(DeviceState_T2W_Driver.tempData[0], 0xA2);
  // 0x16 is cut to 6 and joined to the kept 0xA0, giving 0xA6; without the cut its upper bit would
  // turn the byte into 0xB6.
  view.SetActiveLevel(0x16);  // only the low half is a level
  EXPECT_EQ(DeviceState_T2W_Driver.tempData[0], 0xA6);
  ResetAllSettingsBuffers();
}

TEST(MouseViewN8PxTest, TheN8PxViewHandsOutTheSameBuffers) {
  ResetAllSettingsBuffers();
  const device::N8PxView n8px = device::N8PxViewOf(DeviceFamily::N8RB);
  const device::MouseView mouse = n8px.Mouse();
  EXPECT_EQ(&mouse.profile, &n8px.profile);
  EXPECT_EQ(&mouse.dpiCount, &n8px.dpiCount);
  mouse.SetActiveLevel(4);
  EXPECT_EQ(n8px.currentDpi, 4);
  ResetAllSettingsBuffers();
}

TEST(MouseViewDeathTest, TheKeyboardHasNoMouseView) {
  EXPECT_DEATH((void)device::MouseViewOf(DeviceFamily::R4K), "no mouse");
}

}  // namespace
