// The view of a T2W family's buffers: the shared fields are the family's
// own, the fields only one family has are there for it and null on the other.
#include <gtest/gtest.h>

#include <memory>

#include "device/T2WView.h"
#include "tests/support/NamedCases.h"

namespace {

using F = DeviceFamily;

// Checks that a T2WView is a set of aliases to one family's global buffers and not a copy of them.
// The parameterized tests run for both T2W families and compare addresses for the shared fields,
// then write through one view and look through a fresh one. The remaining tests cover what
// differs: fields that one family lacks are null pointers, and a family outside the pair has no
// view at all. The buffers outlive each test, so they are reset before use.
struct Mouse : testsupport::NamedCase {
  DeviceFamily family;
};
const Mouse kT2W{"T2W", F::T2W};
const Mouse kT2WDriver{"T2W_Driver", F::T2W_Driver};

class T2WViewTest : public ::testing::TestWithParam<Mouse> {
 protected:
  // The buffers are global, so a value written by one test would otherwise be seen by the next,
  // and the checks for zero on the other family would depend on test order.
  void SetUp() override { ResetAllSettingsBuffers(); }
  void TearDown() override { ResetAllSettingsBuffers(); }
};

INSTANTIATE_TEST_SUITE_P(Mice, T2WViewTest, ::testing::Values(kT2W, kT2WDriver), testsupport::CaseName());

// The family is a template argument because BuffersOf picks the buffers at compile time; the test
// below turns the run-time parameter into one of the two instantiations.
template <DeviceFamily Fam>
void ExpectSharedFieldsOf(const device::T2WView& view) {
  auto& b = BuffersOf<Fam>();
  auto& s = b.deviceState;
  EXPECT_EQ(view.family, Fam);
  // Addresses are compared, not values: two fresh buffers both hold zeros, so equal values would
  // not show which family the view refers to.
  EXPECT_EQ(&view.profile, &s.profile);
  EXPECT_EQ(&view.dpiCount, &s.dpiCount);
  EXPECT_EQ(&view.buttonCount, &s.buttonCount);
  EXPECT_EQ(&view.usesMacroFolders, &s.usesMacroFolders);
  EXPECT_EQ(&view.fireCount, &s.fireCount);
  EXPECT_EQ(&view.fireTime, &s.fireTime);
  EXPECT_EQ(&view.middleKeyPressType, &s.middleKeyPressType);
  EXPECT_EQ(&view.cpiKeyPressType, &s.cpiKeyPressType);
  EXPECT_EQ(&view.gunKeyPressType, &s.gunKeyPressType);
  EXPECT_EQ(view.buttonTables.data(), b.buttonTables.data());
  EXPECT_EQ(view.buttonTables.size(), 2u);
  EXPECT_EQ(view.Table(0), &b.buttonTables[0]);
  EXPECT_EQ(view.Table(1), &b.buttonTables[1]);
  // An index past the last profile gives null and not an out-of-range reference, so a caller with
  // an unchecked profile has to test the result.
  EXPECT_EQ(view.Table(2), nullptr) << "past the two profiles";
  EXPECT_EQ(&view.dpiTable, &b.dpiTable);
  EXPECT_EQ(&view.deviceMacroSlots, &b.deviceMacroSlots);
  EXPECT_EQ(&view.macroList, &b.macroList);
  EXPECT_EQ(&view.macroFolderMap, &b.macroFolderMap);
}

TEST_P(T2WViewTest, TheSharedFieldsAreTheFamilysOwnBuffers) {
  const device::T2WView view = device::T2WViewOf(GetParam().family);
  if (GetParam().family == F::T2W) {
    ExpectSharedFieldsOf<F::T2W>(view);
  } else {
    ExpectSharedFieldsOf<F::T2W_Driver>(view);
  }
}

// A change made through the view is seen in the family's buffers and in no
// other family's.
TEST_P(T2WViewTest, AChangeThroughTheViewReachesOnlyThatFamily) {
  const DeviceFamily f = GetParam().family;
  const DeviceFamily other = f == F::T2W ? F::T2W_Driver : F::T2W;
  const device::T2WView view = device::T2WViewOf(f);
  // The view is const, but its fields are references, so assigning through them changes the
  // buffers themselves.
  view.profile = 1;
  view.fireCount = 7;
  view.gunKeyPressType = 1;
  view.Table(1)->push_back(std::make_shared<ButtonBinding>());

  // A second view is made from scratch, so the values can only have travelled through the shared
  // buffers.
  const device::T2WView seen = device::T2WViewOf(f);
  EXPECT_EQ(seen.profile, 1);
  EXPECT_EQ(seen.fireCount, 7);
  EXPECT_EQ(seen.gunKeyPressType, 1);
  EXPECT_EQ(seen.Table(1)->size(), 1u);

  const device::T2WView untouched = device::T2WViewOf(other);
  EXPECT_EQ(untouched.profile, 0);
  EXPECT_EQ(untouched.fireCount, 0);
  EXPECT_EQ(untouched.gunKeyPressType, 0);
  EXPECT_TRUE(untouched.Table(1)->empty());
}

// The mouse view of the same family: the active level is the T2W's
// `currentDpi`, the driver's low half of state byte 0.
TEST_P(T2WViewTest, TheMouseViewIsTheSameFamilysBuffers) {
  const DeviceFamily f = GetParam().family;
  const device::T2WView view = device::T2WViewOf(f);
  const device::MouseView mouse = view.Mouse();
  EXPECT_EQ(mouse.family, f);
  EXPECT_EQ(&mouse.profile, &view.profile);
  EXPECT_EQ(&mouse.dpiCount, &view.dpiCount);
  EXPECT_EQ(mouse.buttonTables.data(), view.buttonTables.data());
  // One call serves both families: the mouse view passes the level on to currentDpi for T2W and to
  // the state byte for the driver.
  mouse.SetActiveLevel(3);
  if (f == F::T2W) {
    EXPECT_EQ(*view.currentDpi, 3);
  } else {
    // The mask leaves the high four bits out of the comparison, since the level is held in the low
    // half only.
    EXPECT_EQ(view.tempData->activeDpiLevel & 0x0F, 3);
  }
}

TEST(T2WViewFields, TheMouseHasFireRecordsLedAndActiveLevelAndNoStateBytes) {
  ResetAllSettingsBuffers();
  // Fields that exist for one family only are pointers in the view, unlike the shared ones, so
  // code must check them for null before use.
  const device::T2WView view = device::T2WViewOf(F::T2W);
  EXPECT_EQ(view.currentDpi, &DeviceState_T2W.currentDpi);
  EXPECT_EQ(view.fireRecords, &FireRecords_T2W);
  EXPECT_EQ(view.ledOnOff, &DeviceState_T2W.ledOnOff);
  EXPECT_EQ(view.mcuLedControl, &DeviceState_T2W.mcuLedControl);
  EXPECT_EQ(view.mcuLedMode, &DeviceState_T2W.mcuLedMode);
  EXPECT_EQ(view.mcuLedStep, &DeviceState_T2W.mcuLedStep);
  EXPECT_EQ(view.ledSpecialKeys, &DeviceState_T2W.ledSpecialKeys);
  EXPECT_EQ(view.tempData, nullptr);
}

TEST(T2WViewFields, TheDriverHasStateBytesAndNoFireRecordsLedOrActiveLevel) {
  ResetAllSettingsBuffers();
  const device::T2WView view = device::T2WViewOf(F::T2W_Driver);
  EXPECT_EQ(view.tempData, &DeviceState_T2W_Driver.tempData);
  // Null although the driver does have an active level: it is kept inside tempData, and the mouse
  // view is the way to set it for either family.
  EXPECT_EQ(view.currentDpi, nullptr);
  EXPECT_EQ(view.fireRecords, nullptr);
  EXPECT_EQ(view.ledOnOff, nullptr);
  EXPECT_EQ(view.mcuLedControl, nullptr);
  EXPECT_EQ(view.mcuLedMode, nullptr);
  EXPECT_EQ(view.mcuLedStep, nullptr);
  EXPECT_EQ(view.ledSpecialKeys, nullptr);
}

TEST(T2WViewGroup, OnlyTheTwoT2WFamiliesBelongToTheGroup) {
  EXPECT_TRUE(device::IsT2WFamily(F::T2W));
  EXPECT_TRUE(device::IsT2WFamily(F::T2W_Driver));
  // The negative half matters because callers use this answer to decide whether they may ask for a
  // view.
  for (DeviceFamily family : {F::R4K, F::N8PA, F::N8PC, F::N8RB}) {
    EXPECT_FALSE(device::IsT2WFamily(family)) << static_cast<int>(family);
  }
}

// T2WViewOf does not report a wrong family by its result but ends the process, so IsT2WFamily has
// to be asked first when the family is not known.
TEST(T2WViewDeathTest, AFamilyWithoutT2WBuffersEndsTheProcess) {
  // This style runs the test program anew for the child process instead of only forking, which
  // avoids trouble with threads that are already running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (DeviceFamily family : {F::R4K, F::N8PA, F::N8PC, F::N8RB}) {
    // The text is matched against the child's error output, so a crash for another reason does not
    // pass.
    EXPECT_DEATH((void)device::T2WViewOf(family), "has no T2W buffers") << static_cast<int>(family);
  }
}

}  // namespace
