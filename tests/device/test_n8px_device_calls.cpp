// The family-taking N8Px calls of the page's read, export, import and macro
// bookkeeping, and the view of a family's buffers, against the emulated mice.
#include <array>
#include <chrono>
#include <functional>
#include <thread>

#include "device/N8PxView.h"
#include "tests/device/DeviceOpsSupport.h"
#include "tests/support/NamedCases.h"

namespace {

using namespace deviceopstest;
using F = DeviceFamily;

// What the tests expect of a family, written as literals so that a wrong size in the view cannot
// confirm itself.
struct Mouse : testsupport::NamedCase {
  DeviceFamily family;
  size_t bindingTables;
  size_t fireBuffer;
  size_t macroDataField;
};
const Mouse kN8PA{"N8PA", F::N8PA, 3, 24, 224};
const Mouse kN8PC{"N8PC", F::N8PC, 3, 32, 224};
const Mouse kN8RB{"N8RB", F::N8RB, 2, 24, 488};

// The family's code as UTF-8, used as the suffix of entry point names, as in "ReadDeviceData_" +
// Code(f).
std::string Code(DeviceFamily family) { return base::CWideString(FamilyCode(family)).ToUtf8(); }

// DeviceOpsTest is already a fixture, so only the parameter interface is added; plain TEST_F tests
// can then share the same base.
class N8PxCalls : public DeviceOpsTest, public ::testing::WithParamInterface<Mouse> {};

INSTANTIATE_TEST_SUITE_P(Mice, N8PxCalls, ::testing::Values(kN8PA, kN8PC, kN8RB), testsupport::CaseName());

// ---- The view ----

// The view's fields are the family's own buffers, its family-only fields
// are there for the families that have them, and its fire records and
// tables are the family's lists.
template <DeviceFamily Fam>
void ExpectViewOf(const Mouse& m) {
  const device::N8PxView view = device::N8PxViewOf(Fam);
  auto& b = BuffersOf<Fam>();
  auto& s = b.deviceState;
  EXPECT_EQ(view.family, Fam);
  EXPECT_EQ(&view.profile, &s.profile);
  EXPECT_EQ(&view.dpiCount, &s.dpiCount);
  EXPECT_EQ(&view.currentDpi, &s.currentDpi);
  EXPECT_EQ(&view.reportRate, &s.reportRate);
  EXPECT_EQ(&view.ledMode, &s.ledMode);
  EXPECT_EQ(&view.ledSpeed, &s.ledSpeed);
  EXPECT_EQ(&view.ledBrightness, &s.ledBrightness);
  EXPECT_EQ(&view.fireKeys, &s.fireKeys);
  EXPECT_EQ(&view.fireContinue, &s.fireContinue);
  EXPECT_EQ(&view.lastFireValue, &s.lastFireValue);
  EXPECT_EQ(&view.fireTabVisible, &s.fireTabVisible);
  EXPECT_EQ(&view.usesMacroFolders, &s.usesMacroFolders);
  // FireKeepLeft is one array shared by the N8Px families and indexed by distance from N8PA, which
  // has place 0. Reordering the DeviceFamily enumerators would move the places.
  EXPECT_EQ(&view.fireKeepLeft, &FireKeepLeft[static_cast<size_t>(Fam) - static_cast<size_t>(F::N8PA)]);
  EXPECT_EQ(view.buttonTables.data(), b.buttonTables.data());
  EXPECT_EQ(view.buttonTables.size(), m.bindingTables);
  EXPECT_EQ(view.Table(0), &b.buttonTables[0]);
  EXPECT_EQ(view.Table(m.bindingTables), nullptr);
  EXPECT_EQ(&view.dpiTable, &b.dpiTable);
  EXPECT_EQ(&view.deviceMacroSlots, &b.deviceMacroSlots);
  EXPECT_EQ(view.macroDataField, m.macroDataField);
  EXPECT_EQ(&view.macroList, &b.macroList);
  EXPECT_EQ(&view.macroFolderMap, &b.macroFolderMap);

  if constexpr (Fam == F::N8PA) {
    EXPECT_EQ(view.uartLedVariant, &DeviceState_N8PA.uartLedVariant);
    EXPECT_EQ(view.ledSwitches, &DeviceState_N8PA.ledSwitches);
    EXPECT_EQ(view.voiceControl, &DeviceState_N8PA.voiceControl);
    EXPECT_EQ(view.ledPower, &DeviceState_N8PA.ledPower);
    EXPECT_EQ(view.uartLedTable, &UartLedTable_N8PA);
    // Sets the variant through the global, so the next check shows that LedStripVariant reads the
    // live field.
    DeviceState_N8PA.uartLedVariant = 1;
    EXPECT_TRUE(view.LedStripVariant());
  } else {
    EXPECT_EQ(view.uartLedVariant, nullptr);
    EXPECT_EQ(view.ledSwitches, nullptr);
    EXPECT_EQ(view.voiceControl, nullptr);
    EXPECT_EQ(view.ledPower, nullptr);
    EXPECT_EQ(view.uartLedTable, nullptr);
    // The variant pointer is null here, so the call has to answer false without reading through
    // it.
    EXPECT_FALSE(view.LedStripVariant());
  }
  if constexpr (Fam == F::N8RB) {
    EXPECT_EQ(view.sevenFireSlots, nullptr);
  } else {
    // The type of s depends on Fam, so if constexpr discards this branch for the N8RB and its
    // state does not need such a member to compile.
    EXPECT_EQ(view.sevenFireSlots, &s.sevenFireSlots);
  }

  using Record = typename std::decay_t<decltype(b.fireRecords)>::value_type::element_type;
  // One real record and one null place. The count below is 2 because it counts places, so code
  // that walks the list has to check each result of FireRecord.
  b.fireRecords = {std::make_shared<Record>(), nullptr};
  ASSERT_EQ(view.FireRecordCount(), 2u);
  const auto first = view.FireRecord(0);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->buffer.data(), b.fireRecords[0]->fireBuffer.data());
  EXPECT_EQ(first->buffer.size(), m.fireBuffer);
  EXPECT_EQ(first->red, &b.fireRecords[0]->red);
  EXPECT_EQ(first->yAdjust, &b.fireRecords[0]->yAdjust);
  EXPECT_FALSE(view.FireRecord(1).has_value()) << "an empty place of the list";
  EXPECT_FALSE(view.FireRecord(2).has_value()) << "past the list";
  view.ClearFireRecords();
  EXPECT_TRUE(b.fireRecords.empty());
}

// Turns the family known at run time into the template argument that ExpectViewOf needs. The
// default branch stands for the N8RB, so a new mouse in the suite needs its own case here.
TEST_P(N8PxCalls, TheViewIsTheFamilysOwnBuffers) {
  switch (GetParam().family) {
    case F::N8PA: return ExpectViewOf<F::N8PA>(GetParam());
    case F::N8PC: return ExpectViewOf<F::N8PC>(GetParam());
    default: return ExpectViewOf<F::N8RB>(GetParam());
  }
}

// The threadsafe style runs the test binary afresh for the child instead of continuing from a bare
// fork, which matters once the process has other threads.
TEST(N8PxViewDeathTest, AFamilyWithoutN8PxBuffersEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (DeviceFamily family : {F::R4K, F::T2W, F::T2W_Driver}) {
    EXPECT_DEATH((void)device::N8PxViewOf(family), "has no N8Px buffers") << Code(family);
  }
}

// ---- Images ----

TEST_P(N8PxCalls, AnImageOfAnotherSizeIsRefusedWithoutACall) {
  const DeviceFamily f = GetParam().family;
  // Empty, one byte short and one byte over: the two near misses pin the check to the exact size.
  for (size_t size : {size_t{0}, size_t{VENDOR_IMAGE_SIZE - 1}, size_t{VENDOR_IMAGE_SIZE + 1}}) {
    SCOPED_TRACE(size);
    std::vector<uint8_t> image(size, 0x5A);
    EXPECT_FALSE(Dll().SaveDeviceImage(f, image));
    EXPECT_FALSE(Dll().WriteDeviceImage(f, image, 1));
  }
  // The empty log shows that the size is checked before the library is called, for the save as
  // well as the write.
  EXPECT_EQ(CallLog(f), std::vector<std::string>{});
}

TEST_P(N8PxCalls, AnImageRoundTripsThroughTheMouse) {
  const DeviceFamily f = GetParam().family;
  std::vector<uint8_t> factory(VENDOR_IMAGE_SIZE), preset(VENDOR_IMAGE_SIZE);
  ASSERT_EQ(EMU(f, emu_preset_image)(0, factory.data(), VENDOR_IMAGE_SIZE), VENDOR_IMAGE_SIZE);
  ASSERT_EQ(EMU(f, emu_preset_image)(2, preset.data(), VENDOR_IMAGE_SIZE), VENDOR_IMAGE_SIZE);
  // If the two images were equal, the final comparison would pass even when the write did nothing.
  ASSERT_NE(factory, preset);

  std::vector<uint8_t> image(VENDOR_IMAGE_SIZE, 0);
  ASSERT_TRUE(Dll().SaveDeviceImage(f, image));
  EXPECT_EQ(image, factory);

  // Drops the save above from the log, so the check after the write sees the calls of the write
  // alone.
  ClearLogs();
  ASSERT_TRUE(Dll().WriteDeviceImage(f, preset, 1));
  EXPECT_EQ(CallNames(f), std::vector<std::string>{"EEPROM_Write_Configuration_" + Code(f)});
  // The N8PC and N8RB restart after a write: a save fails until they are back.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool saved = false;
  // Stops at the first save that succeeds or after ten seconds. The assignment comes first in the
  // condition, so saved holds the result of the last try when the loop ends.
  while (!(saved = Dll().SaveDeviceImage(f, image)) && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // Tells a mouse that never came back from one that came back with the wrong contents.
  ASSERT_TRUE(saved);
  EXPECT_EQ(image, preset);
}

// ---- The read's start ----

TEST_P(N8PxCalls, TheReadsStartSaysWhetherTheMouseHoldsValidSettings) {
  const DeviceFamily f = GetParam().family;
  EXPECT_EQ(Dll().ReadDeviceData(f), 0);
  ASSERT_EQ(EMU(f, emu_set_invalid)(1), 0);
  // The library's code is passed on unchanged and not folded into a plain failure, so a caller can
  // tell invalid settings from other results.
  EXPECT_EQ(Dll().ReadDeviceData(f), E_UNEXPECTED);
  // Each read makes exactly one library call, also when the settings are invalid.
  EXPECT_EQ(CallNames(f), (std::vector<std::string>(2, "ReadDeviceData_" + Code(f))));
}

// What a stand-in for the N8PA read reports.
struct VariantReport : testsupport::NamedCase {
  int32_t result;
  int32_t reported;
  int32_t before;  // the variant the buffers held
  int32_t after;
};
int32_t reportedResult = 0;
int32_t reportedVariant = 0;
int32_t ReportVariant(int32_t* variant) {
  *variant = reportedVariant;
  return reportedResult;
}

class N8paVariant : public DeviceOpsTest, public ::testing::WithParamInterface<VariantReport> {};

// Results 0 and E_UNEXPECTED take over the reported variant; 1 and VENDOR_CALL_FAILED leave the
// old one. Where a change is expected, before differs from after, and where none is expected, the
// reported value differs from before, so neither ignoring the result nor ignoring the report can
// pass. For example, a reported 2 over a held 1 has to end as 0.
INSTANTIATE_TEST_SUITE_P(
    Reports, N8paVariant,
    ::testing::Values(VariantReport{"LedStrip", 0, 1, 0, 1}, VariantReport{"Plain", 0, 0, 1, 0},
                      // Only exactly 1 is the strip.
                      VariantReport{"AnyOtherValueIsPlain", 0, 2, 1, 0},
                      VariantReport{"NoValidSettings", E_UNEXPECTED, 1, 0, 1},
                      VariantReport{"RefusedKeepsTheVariant", 1, 0, 1, 1},
                      VariantReport{"AbsentKeepsTheVariant", VENDOR_CALL_FAILED, 1, 0, 0}),
    testsupport::CaseName());

TEST_P(N8paVariant, TheReadsStartLearnsTheVariant) {
  const VariantReport& r = GetParam();
  reportedResult = r.result;
  reportedVariant = r.reported;
  // Only the entry point is replaced, so the real ReadDeviceData still runs and decides what to do
  // with the answer.
  FieldSwap<PFN_ReadDeviceData_N8PA> fake(Dll().ReadDeviceData_N8PA, &ReportVariant);
  DeviceState_N8PA.uartLedVariant = r.before;
  EXPECT_EQ(Dll().ReadDeviceData(F::N8PA), r.result);
  EXPECT_EQ(DeviceState_N8PA.uartLedVariant, r.after);
}

TEST_F(DeviceOpsTest, N8PxCalls_TheEmulatedN8paReportsItsVariant) {
  for (int32_t variant : {1, 0}) {
    ASSERT_EQ(EMU(F::N8PA, emu_set_n8pa_variant)(variant), 0);
    // Starts from the opposite value, so a read that leaves the field alone fails.
    DeviceState_N8PA.uartLedVariant = 1 - variant;
    ASSERT_EQ(Dll().ReadDeviceData(F::N8PA), 0);
    EXPECT_EQ(DeviceState_N8PA.uartLedVariant, variant);
  }
}

// ---- Macro addresses ----

TEST_P(N8PxCalls, AMacroAppendedIsFoundAtTheEndOfTheList) {
  const DeviceFamily f = GetParam().family;
  const device::N8PxView view = device::N8PxViewOf(f);
  std::array<uint8_t, 16> name{};
  name[0] = 'P';  // machine order
  const std::vector<uint8_t> data = {0x81, 0x04, 0x01};
  // Both macros have the same name and bytes, so only their addresses tell them apart.
  for (int i = 0; i < 2; ++i) {
    // Position -1 appends a macro instead of changing an existing one.
    ASSERT_TRUE(Dll().SetMacroData(f, -1, name.data(), data.data(), static_cast<int32_t>(data.size())));
  }
  // Fills the mirror in deviceMacroSlots, which the addresses are compared with below.
  ASSERT_TRUE(Dll().ReadDeviceMacros(f));
  ASSERT_EQ(view.deviceMacroSlots.size(), 2u);

  for (int32_t position : {0, 1}) {
    int32_t address = -1;
    ASSERT_TRUE(Dll().ReadMacroAddress(f, position, address)) << position;
    EXPECT_EQ(address, view.deviceMacroSlots[static_cast<size_t>(position)]->deviceIndex) << position;
  }
  // Without this, a lookup that ignored the position could still match both entries.
  EXPECT_NE(view.deviceMacroSlots[0]->deviceIndex, view.deviceMacroSlots[1]->deviceIndex);

  int32_t untouched = 12345;
  EXPECT_FALSE(Dll().ReadMacroAddress(f, 2, untouched)) << "past the list";
  EXPECT_FALSE(Dll().ReadMacroAddress(f, -1, untouched));
  EXPECT_EQ(untouched, 12345);
}

// A library that writes its out-parameters and then refuses.
int32_t ScribbleAndRefuse(int32_t, uint8_t*, uint8_t*, int32_t* address, int32_t* length) {
  *address = 0x7777;
  *length = 3;
  // Nonzero means refused, although both outputs have been written by now.
  return 1;
}

// Passes only if the caller's variable does not keep what the library wrote during a refused call.
TEST_F(DeviceOpsTest, N8PxCalls_ARefusedMacroAddressReadLeavesTheAddressAlone) {
  FieldSwap<PFN_Device_Get_Macro_Data_N8PC> fake(Dll().Device_Get_Macro_Data_N8PC, &ScribbleAndRefuse);
  int32_t address = 0x4400;
  EXPECT_FALSE(Dll().ReadMacroAddress(F::N8PC, 0, address));
  EXPECT_EQ(address, 0x4400);
  EXPECT_FALSE(Dll().ReadMacroAddress(F::T2W, 0, address)) << "not an N8Px family";
}

// ---- The N8PA's LED switches, voice control and LED power ----

TEST_F(DeviceOpsTest, N8PxCalls_LedSwitchesVoiceControlAndPowerRoundTrip) {
  EMU(F::N8PA, emu_set_n8pa_variant)(1);
  auto& s = DeviceState_N8PA;
  ASSERT_TRUE(Dll().ReadLedSwitches());
  EXPECT_EQ(s.ledSwitches, (std::array<uint8_t, 8>{0, 1, 2, 3, 0, 1, 2, 3}));  // the factory image

  s.voiceControl = {5, 1, 0};
  ASSERT_TRUE(Dll().WriteVoiceControl());
  // Cleared between write and read, so the values can only come back from the mouse.
  s.voiceControl = {};
  ASSERT_TRUE(Dll().ReadVoiceControl());
  EXPECT_EQ(s.voiceControl, (std::array<uint8_t, 3>{5, 1, 0}));

  // The mouse keeps the power flag inverted; the read turns it round again.
  for (uint8_t power : {1, 0}) {
    s.ledPower = power;
    ASSERT_TRUE(Dll().WriteLedPower());
    // Starts at -1, which is neither flag value, so a call that writes nothing is noticed.
    int32_t onDevice = -1;
    ASSERT_EQ(Dll().Call_Devcie_Get_LED_Power_N8PA(&onDevice), 0);
    // Asks the library directly, past the wrapper: a ledPower of 1 is held as 0 and a 0 as 1. A
    // round trip alone would also pass if neither direction inverted the flag.
    EXPECT_EQ(onDevice, power == 0 ? 1 : 0);
    // The variant in the buffers is separate from the one set in the emulator at the start, so it
    // is set here as well.
    s.uartLedVariant = 1;
    // 7 is neither flag value, so the read has to replace it.
    s.ledPower = 7;
    ASSERT_TRUE(Dll().ReadLedSettings());
    EXPECT_EQ(s.ledPower, power);
  }
}

struct LedCall : testsupport::NamedCase {
  // Matched as text against the library's export, so the spelling "Devcie" has to stay as it is.
  const char* entryPoint;
  bool (*call)();
};

class N8paLedCalls : public DeviceOpsTest, public ::testing::WithParamInterface<LedCall> {};

INSTANTIATE_TEST_SUITE_P(
    Calls, N8paLedCalls,
    ::testing::Values(LedCall{"ReadLedSwitches", "Devcie_Get_Led_Mode_Data_N8PA", [] { return Dll().ReadLedSwitches(); }},
                      LedCall{"ReadVoiceControl", "Device_Get_Uart_Led_Voice_Control_N8PA",
                              [] { return Dll().ReadVoiceControl(); }},
                      LedCall{"WriteVoiceControl", "Device_Set_Uart_Led_Voice_Control_N8PA",
                              [] { return Dll().WriteVoiceControl(); }},
                      LedCall{"WriteLedPower", "Devcie_Set_LED_Power_N8PA", [] { return Dll().WriteLedPower(); }}),
    testsupport::CaseName());

TEST_P(N8paLedCalls, ARefusalOfItsEntryPointIsReported) {
  EMU(F::N8PA, emu_set_n8pa_variant)(1);
  // The call succeeds first, so the later failure is due to the injected refusal and not to a
  // setup in which it could never work.
  EXPECT_TRUE(GetParam().call());
  ASSERT_EQ(EMU(F::N8PA, emu_fail_call)(GetParam().entryPoint, 1), 0);
  EXPECT_FALSE(GetParam().call());
  // The refused call is counted too: two entries mean the second failure came from the library and
  // not from an early return.
  EXPECT_EQ(CountCalls(F::N8PA, GetParam().entryPoint), 2u);
}

}  // namespace
