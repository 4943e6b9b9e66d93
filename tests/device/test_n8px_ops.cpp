// N8PA, N8PC and N8RB operations against the emulated mice, and the macro
// button bookkeeping.
#include <array>

#include "tests/device/DeviceOpsSupport.h"
#include "tests/support/NamedCases.h"

namespace {

using namespace deviceopstest;
using F = DeviceFamily;

// One test parameter: the family to address and the length in bytes its fire records are expected
// to have. The length is checked after a read and also sets how far a short buffer must come back
// padded.
struct Family : testsupport::NamedCase {
  DeviceFamily family;
  size_t fireBuffer;
};
const Family kN8PA{"N8PA", F::N8PA, 24};
const Family kN8PC{"N8PC", F::N8PC, 32};
const Family kN8RB{"N8RB", F::N8RB, 24};

// The family's entry point: the stem and the family code.
std::string EntryName(const char* stem, const Family& f) {
  // FamilyCode gives wide text, so it is narrowed before joining. The stem has to be spelled just
  // as the library exports it, Devcie_ included, because the emulator's failure hooks and call log
  // go by that name.
  return std::string(stem) + base::CWideString(FamilyCode(f.family)).ToUtf8();
}

// Hands fn the buffers of one family. Each family's buffers may be a type of their own, so callers
// pass generic lambdas, and all three calls must return the same type. decltype(auto) keeps a
// reference a reference, which lets a test hold the live list. A family outside the first two
// cases lands on N8RB.
template <class Fn>
decltype(auto) Buffers(DeviceFamily family, Fn&& fn) {
  switch (family) {
    case F::N8PA: return fn(Buffers_N8PA);
    case F::N8PC: return fn(Buffers_N8PC);
    default: return fn(Buffers_N8RB);
  }
}

MacroEntryPtr Entry(std::u16string_view name, int32_t deviceIndex) {
  auto e = std::make_shared<MacroEntry>();
  e->name = name;
  e->deviceIndex = deviceIndex;
  return e;
}
// The slot address is split over two bytes, high byte first: 0x4400 gives b1 0x44 and b2 0x00, and
// 0x0312 gives 0x03 and 0x12. The index is the button number that the rebinding functions pass to
// their write callback.
ButtonBindingPtr Binding(uint8_t type, int32_t slot, int32_t index, uint8_t b3 = 0) {
  auto b = std::make_shared<ButtonBinding>();
  b->type = type;
  SetBindingMacroAddress(*b, slot);
  b->b3 = b3;
  b->buttonIndex = index;
  return b;
}
// Widened to int so that a failed comparison prints numbers; gtest shows uint8_t values as
// characters.
std::array<int, 4> Bytes(const ButtonBinding& b) { return {b.type, b.b1, b.b2, b.b3}; }

// Writes the callback receives.
std::vector<std::pair<int32_t, int32_t>>& Written() {
  // One list for the whole process, because the callbacks are plain functions and cannot carry
  // state of their own. Entries outlive a test, so the fixtures that use it clear it in SetUp.
  static std::vector<std::pair<int32_t, int32_t>> writes;
  return writes;
}
bool Record(int32_t mode, int32_t index) {
  Written().emplace_back(mode, index);
  return true;
}
// A device that refuses every binding write.
bool Refuse(int32_t mode, int32_t index) {
  // The attempt is noted before it is refused, so a test can still see that later bindings were
  // tried after a failure.
  Written().emplace_back(mode, index);
  return false;
}

class N8PxOps : public DeviceOpsTest, public ::testing::WithParamInterface<Family> {
 protected:
  void SetUp() override {
    DeviceOpsTest::SetUp();
    Written().clear();
  }
};

INSTANTIATE_TEST_SUITE_P(Families, N8PxOps, ::testing::Values(kN8PA, kN8PC, kN8RB), testsupport::CaseName());

TEST_P(N8PxOps, KeyModeReportRateAndFireKeysRoundTrip) {
  const DeviceFamily f = GetParam().family;
  Buffers(f, [](auto& b) { b.deviceState.profile = 1; });
  ASSERT_TRUE(Dll().WriteKeyMode(f));
  // The local value is changed between write and read, so the 1 expected below can only come from
  // the mouse. The other round trips here reset their buffers for the same reason.
  Buffers(f, [](auto& b) { b.deviceState.profile = 0; });
  ASSERT_TRUE(Dll().ReadKeyMode(f));
  EXPECT_EQ(Buffers(f, [](auto& b) { return b.deviceState.profile; }), 1);
  EMU(f, emu_fail_call)(EntryName("Devcie_Get_Key_Mode_", GetParam()).c_str(), 1);
  // A value differing from the 1 the mouse holds shows that a failed read stores nothing: profile
  // must still be 2 afterwards.
  Buffers(f, [](auto& b) { b.deviceState.profile = 2; });
  EXPECT_FALSE(Dll().ReadKeyMode(f));
  EXPECT_EQ(Buffers(f, [](auto& b) { return b.deviceState.profile; }), 2);

  ASSERT_TRUE(Dll().ReadReportRate(f));
  EXPECT_EQ(Buffers(f, [](auto& b) { return b.deviceState.reportRate; }), 3);  // factory

  ASSERT_TRUE(Dll().ReadFireKeyData(f));
  Buffers(f, [](auto& b) {
    EXPECT_EQ(b.deviceState.fireKeys[2].count, 4);
    b.deviceState.fireKeys[1] = {7, 90, 1};
  });
  ASSERT_TRUE(Dll().WriteFireKeyData(f, 1));
  EXPECT_FALSE(Dll().WriteFireKeyData(f, 3));
  Buffers(f, [](auto& b) { b.deviceState.fireKeys = {}; });
  const int32_t key = 2;
  // Only key 2 is made to fail. The read reports failure, yet key 1 still arrives with 7 and 90,
  // while key 2 keeps the zero count left by the reset.
  EMU(f, emu_fail_call_ex)(EntryName("Device_Get_Fire_Key_Data_", GetParam()).c_str(), 1, 1, &key);
  EXPECT_FALSE(Dll().ReadFireKeyData(f));
  Buffers(f, [](auto& b) {
    EXPECT_EQ(b.deviceState.fireKeys[1].count, 7);
    EXPECT_EQ(b.deviceState.fireKeys[1].time, 90);
    // Only count and time make the round trip: the flag was set to 1 before the write and is 0
    // after the read.
    EXPECT_EQ(b.deviceState.fireKeys[1].continueFlag, 0);
    EXPECT_EQ(b.deviceState.fireKeys[2].count, 0);
  });
}

TEST_P(N8PxOps, BindingsTravelWithKeyModeAndButtonPlusOne) {
  const DeviceFamily f = GetParam().family;
  // Index of the family's last binding table: N8RB has two tables, the others three.
  const int32_t lastMode = f == F::N8RB ? 1 : 2;
  ASSERT_TRUE(Dll().ReadButtonBindings(f, lastMode, 8));
  auto& table = Buffers(f, [&](auto& b) -> ButtonTable& { return b.buttonTables[static_cast<size_t>(lastMode)]; });
  ASSERT_EQ(table.size(), 8u);
  EXPECT_EQ(Bytes(*table[5]), (std::array<int, 4>{4, 1, 0, 0}));  // factory: scroll left
  EXPECT_EQ(table[5]->buttonIndex, 5);
  *table[7] = *Binding(16, 0x4400, 7);
  ClearLogs();
  ASSERT_TRUE(Dll().WriteButtonBinding(f, lastMode, 7));
  // A find result of 0 is a prefix test: the first logged line must begin with the entry name
  // followed by a 0. The log was cleared above so that the reads do not come first.
  EXPECT_EQ(CallLog(f).front().find(EntryName("Devcie_Set_Macro_Key_", GetParam()) + " 0"), 0u);
  EXPECT_FALSE(Dll().WriteButtonBinding(f, lastMode, 8));  // past the end: no call
  EXPECT_EQ(CallLog(f).size(), 1u);
  uint8_t t = 0, b1 = 0, b2 = 0, b3 = 0;
  const auto get = f == F::N8PA ? Dll().Devcie_Get_Macro_Key_N8PA
                   : f == F::N8PC ? Dll().Devcie_Get_Macro_Key_N8PC
                                  : Dll().Devcie_Get_Macro_Key_N8RB;
  ASSERT_TRUE(Dll().WriteButtonBinding(f, lastMode, 7));
  // The library counts key modes and buttons from 1, the tables from 0. On N8PA table 2, button 7
  // is therefore asked for as mode 3, button 8, and on N8RB table 1 becomes mode 2.
  ASSERT_EQ(get(lastMode + 1, 8, &t, &b1, &b2, &b3), 0);
  EXPECT_EQ((std::array<int, 4>{t, b1, b2, b3}), (std::array<int, 4>{16, 0x44, 0x00, 0}));

  const int32_t button = 4;
  // Library button 4 is table index 3. Buttons 1 to 3 have been read by then, so the table ends
  // with three entries, and the read stops there instead of leaving a gap.
  EMU(f, emu_fail_call_ex)(EntryName("Devcie_Get_Macro_Key_", GetParam()).c_str(), 1, 1, &button);
  EXPECT_FALSE(Dll().ReadButtonBindings(f, 0, 8));
  EXPECT_EQ(Buffers(f, [](auto& b) { return b.buttonTables[0].size(); }), 3u);
}

TEST_F(DeviceOpsTest, N8PxOps_KeyModeTwoIsLibraryModeThreeAndN8RBHasTwoTables) {
  ButtonTables_N8PA[2] = {Binding(1, 0, 0)};
  ASSERT_TRUE(Dll().WriteButtonBinding(F::N8PA, 2, 0));
  uint8_t t = 0, b1 = 0, b2 = 0, b3 = 0;
  ASSERT_EQ(Dll().Call_Devcie_Get_Macro_Key_N8PA(3, 1, &t, &b1, &b2, &b3), 0);
  EXPECT_EQ(t, 1);
  EXPECT_EQ(b1, 0);  // factory has 1 here, so the write reached mode 3

  ButtonTables_N8RB[1] = {Binding(9, 0, 0)};
  // N8PA has tables 0 to 2, so index 3 is refused.
  EXPECT_FALSE(Dll().WriteButtonBinding(F::N8PA, 3, 0));
  ClearLogs();
  EXPECT_TRUE(Dll().WriteButtonBinding(F::N8RB, 1, 0));
  EXPECT_FALSE(Dll().WriteButtonBinding(F::N8RB, 0, 0));  // the first table is empty
  // Only the write that found a binding reached the mouse; the one on the empty table was turned
  // down before any library call.
  EXPECT_EQ(CallLog(F::N8RB).size(), 1u);
}

TEST_P(N8PxOps, DeviceMacrosAreReadAppendedAndDeleted) {
  const DeviceFamily f = GetParam().family;
  // A reference to the live list, so each later ReadDeviceMacros shows through it without fetching
  // it again.
  auto& slots = Buffers(f, [](auto& b) -> MacroList& { return b.deviceMacroSlots; });
  slots.push_back(Entry(u"stale", 1));
  ASSERT_TRUE(Dll().ReadDeviceMacros(f));
  EXPECT_TRUE(slots.empty());

  std::array<uint8_t, 16> name{};
  const std::u16string_view text = u"Macro";
  // Low byte first: 'M' becomes 0x4D, 0x00. The library keeps names the other way round, as
  // EndlessMacros below shows, so the bytes are swapped on the way out. Five letters fill ten of
  // the sixteen bytes and the rest stay zero.
  for (size_t i = 0; i < text.size(); ++i) name[2 * i] = static_cast<uint8_t>(text[i]);  // machine order
  const auto before = name;
  std::vector<uint8_t> data(224, 0);
  data[0] = 0x81;
  data[1] = 0x04;
  // Position -1 appends. Of the 224 bytes only the given length of 2 counts, which is why the data
  // read back below is just 0x81, 0x04.
  ASSERT_TRUE(Dll().SetMacroData(f, -1, name.data(), data.data(), 2));
  EXPECT_EQ(name, before);  // the caller's buffer is not touched
  // If the swap were done in the caller's buffer, this second call would store a garbled name. The
  // second entry, slots[1], is the one whose name is checked for that.
  ASSERT_TRUE(Dll().SetMacroData(f, -1, name.data(), data.data(), 2));  // the same buffer again
  ASSERT_TRUE(Dll().ReadDeviceMacros(f));
  ASSERT_EQ(slots.size(), 2u);
  EXPECT_EQ(slots[1]->name, u"Macro");
  EXPECT_EQ(slots[1]->data, (std::vector<uint8_t>{0x81, 0x04}));
  EXPECT_NE(slots[0]->deviceIndex, slots[1]->deviceIndex);

  // A position with null buffers and length 0 deletes the macro there, so two entries become one.
  ASSERT_TRUE(Dll().SetMacroData(f, 0, nullptr, nullptr, 0));
  ASSERT_TRUE(Dll().ReadDeviceMacros(f));
  EXPECT_EQ(slots.size(), 1u);
}

// Macro lists and folders share the entries of the list read: a re-read
// keeps the entry of a macro the device still holds, at its new address,
// and takes the address of one the device lost.
TEST_P(N8PxOps, AReReadKeepsTheEntriesOfTheMacrosTheDeviceStillHolds) {
  const DeviceFamily f = GetParam().family;
  auto& slots = Buffers(f, [](auto& b) -> MacroList& { return b.deviceMacroSlots; });
  for (const uint8_t letter : {uint8_t{'A'}, uint8_t{'B'}}) {
    std::array<uint8_t, 16> name{letter};
    const std::array<uint8_t, 2> data = {0x81, letter};
    ASSERT_TRUE(Dll().SetMacroData(f, -1, name.data(), data.data(), 2));
  }
  ASSERT_TRUE(Dll().ReadDeviceMacros(f));
  ASSERT_EQ(slots.size(), 2u);
  // These pointers keep both entries alive across the re-read, as a macro list or folder would, so
  // the checks below can compare object identity and look at an entry that has left the list.
  const MacroEntryPtr a = slots[0];
  const MacroEntryPtr b = slots[1];
  const int32_t addressOfA = a->deviceIndex;

  ASSERT_TRUE(Dll().SetMacroData(f, 0, nullptr, nullptr, 0));
  ASSERT_TRUE(Dll().ReadDeviceMacros(f));
  ASSERT_EQ(slots.size(), 1u);
  EXPECT_EQ(slots[0], b);
  EXPECT_EQ(b->deviceIndex, addressOfA);  // the emulated list packs its entries
  EXPECT_EQ(a->deviceIndex, -1);
}

// A library that fills the whole name buffer: the name ends with the buffer.
int32_t FullNameMacro(int32_t position, uint8_t* name, uint8_t*, int32_t* address, int32_t* length) {
  if (position > 0) return 1;
  // 32 bytes are 16 UTF-16 units with no terminator anywhere, so the reader has to stop at the
  // buffer's size. Any scan for a zero would run past it.
  std::fill(name, name + 32, 0x41);
  *address = 0x4400;
  *length = 0;
  return 0;
}

TEST_F(DeviceOpsTest, N8PxOps_ANameFillingItsBufferEndsThere) {
  FieldSwap<PFN_Device_Get_Macro_Data_N8PC> fake(Dll().Device_Get_Macro_Data_N8PC, &FullNameMacro);
  ASSERT_TRUE(Dll().ReadDeviceMacros(F::N8PC));
  ASSERT_EQ(DeviceMacroSlots_N8PC.size(), 1u);
  EXPECT_EQ(DeviceMacroSlots_N8PC[0]->name.GetLength(), 16u);
  EXPECT_EQ(DeviceMacroSlots_N8PC[0]->deviceIndex, 0x4400);
}

// A library that never reports the end of its macro list.
int32_t EndlessMacros(int32_t position, uint8_t* name, uint8_t*, int32_t* address, int32_t* length) {
  name[1] = 0x4D;  // "M", swapped
  *address = position;
  *length = 1;
  // Success for every position means that only the reader's own limit can end the loop.
  return 0;
}

TEST_F(DeviceOpsTest, N8PxOps_AMacroReadStopsAtTheCap) {
  FieldSwap<PFN_Device_Get_Macro_Data_N8PA> fake(Dll().Device_Get_Macro_Data_N8PA, &EndlessMacros);
  ASSERT_TRUE(Dll().ReadDeviceMacros(F::N8PA));
  ASSERT_EQ(DeviceMacroSlots_N8PA.size(), static_cast<size_t>(kMaxDeviceMacros));
  // The fake reports the position as the address, so the last entry shows that the final position
  // asked for was kMaxDeviceMacros - 1.
  EXPECT_EQ(DeviceMacroSlots_N8PA.back()->deviceIndex, kMaxDeviceMacros - 1);
}

// Read in slot order into an emptied list, as the pages do.
TEST_P(N8PxOps, AFailedFireMacroReadKeepsLaterSlotsAtTheirPositions) {
  const DeviceFamily f = GetParam().family;
  const int32_t failing = 1;
  // The failure is tied to slot 1 and stays in force for the second read of that slot further
  // down.
  EMU(f, emu_fail_call_ex)(EntryName("Device_Get_Fire_Macro_Data_", GetParam()).c_str(), 1, -1, &failing);
  EXPECT_TRUE(Dll().ReadFireMacro(f, 0));
  EXPECT_FALSE(Dll().ReadFireMacro(f, 1));
  EXPECT_TRUE(Dll().ReadFireMacro(f, 2));
  EXPECT_TRUE(Dll().ReadFireMacro(f, 3));
  Buffers(f, [](auto& b) {
    ASSERT_EQ(b.fireRecords.size(), 4u);
    ASSERT_TRUE(b.fireRecords[1] && b.fireRecords[2] && b.fireRecords[3]);
    EXPECT_EQ(b.fireRecords[1]->blue, 0);  // not read: an empty record holds its place
    EXPECT_EQ(b.fireRecords[2]->blue, 215);  // factory: 255 - 20 per slot
    EXPECT_EQ(b.fireRecords[3]->blue, 195);
  });

  // Read again over the list: the slot that fails keeps its record.
  Buffers(f, [](auto& b) {
    b.fireRecords[1] = b.fireRecords[0];
    // The 77 marks the record, telling one that survived the failed read from a fresh empty one,
    // whose colours would be zero.
    b.fireRecords[1]->red = 77;
  });
  EXPECT_FALSE(Dll().ReadFireMacro(f, 1));
  Buffers(f, [](auto& b) {
    ASSERT_EQ(b.fireRecords.size(), 4u);
    ASSERT_TRUE(b.fireRecords[1]);
    EXPECT_EQ(b.fireRecords[1]->red, 77);
  });
}

TEST_P(N8PxOps, FireMacrosAndDpiLevels) {
  const DeviceFamily f = GetParam().family;
  ASSERT_TRUE(Dll().ReadFireMacro(f, 0));
  ASSERT_TRUE(Dll().ReadFireMacro(f, 1));
  EXPECT_FALSE(Dll().ReadFireMacro(f, 40));
  Buffers(f, [&](auto& b) {
    ASSERT_EQ(b.fireRecords.size(), 2u);
    // 24 bytes for N8PA and N8RB, 32 for N8PC.
    EXPECT_EQ(b.fireRecords[1]->fireBuffer.size(), GetParam().fireBuffer);
    EXPECT_EQ(b.fireRecords[1]->blue, 235);  // factory: 255 - 20 per slot
    // A negative adjustment checks that the sign survives the trip, and a change to the last
    // buffer byte checks that the full length is sent.
    b.fireRecords[1]->xAdjust = -3;
    b.fireRecords[1]->fireBuffer.back() = 9;
  });
  ASSERT_TRUE(Dll().WriteFireMacro(f, 1));
  // Only slots 0 and 1 have been read, so there is no record at 2 to send.
  EXPECT_FALSE(Dll().WriteFireMacro(f, 2));
  // Reading again replaces each slot's record: the table does not grow.
  Buffers(f, [](auto& b) { b.fireRecords[1]->xAdjust = 0; });
  ASSERT_TRUE(Dll().ReadFireMacro(f, 0));
  ASSERT_TRUE(Dll().ReadFireMacro(f, 1));
  EXPECT_FALSE(Dll().ReadFireMacro(f, -1));
  Buffers(f, [](auto& b) {
    ASSERT_EQ(b.fireRecords.size(), 2u);
    EXPECT_EQ(b.fireRecords[1]->xAdjust, -3);
    EXPECT_EQ(b.fireRecords[1]->fireBuffer.back(), 9);
  });

  ASSERT_TRUE(Dll().ReadCpiSettings(f));
  Buffers(f, [](auto& b) {
    ASSERT_EQ(b.dpiTable.size(), 7u);
    EXPECT_EQ(b.dpiTable[1]->value, 7);  // slider position 7: 800 DPI
    EXPECT_EQ(b.deviceState.currentDpi, 2);
    b.dpiTable[2]->value = 1600;
    b.dpiTable[2]->green = 7;
    b.deviceState.currentDpi = 3;
  });
  ClearLogs();
  // Level -1 sends no level, only the current gear and the number of levels. The currentDpi of 3
  // set above gets to the mouse this way.
  ASSERT_TRUE(Dll().WriteCpiLevel(f, -1));
  EXPECT_EQ(CallNames(f), (std::vector<std::string>{EntryName("Device_Set_Current_CPI_Gear_", GetParam()),
                                                     EntryName("Device_Set_Number_CPI_", GetParam())}));
  // Levels count from 1: level 3 is dpiTable[2], the entry changed above. With seven entries,
  // level 8 is refused.
  ASSERT_TRUE(Dll().WriteCpiLevel(f, 3));
  EXPECT_FALSE(Dll().WriteCpiLevel(f, 8));
  Buffers(f, [](auto& b) { b.dpiTable.clear(); });
  ASSERT_TRUE(Dll().ReadCpiSettings(f));
  Buffers(f, [](auto& b) {
    EXPECT_EQ(b.dpiTable[2]->value, 1600);
    EXPECT_EQ(b.dpiTable[2]->green, 7);
    EXPECT_EQ(b.deviceState.currentDpi, 3);
  });
}

// What a panel hands the worker: values, sent as they are, the records and
// tables left alone; a short buffer goes padded with zeros.
TEST_P(N8PxOps, FireRecordAndBindingValuesAreSentWithoutTheBuffers) {
  const DeviceFamily f = GetParam().family;
  const FireRecordValues_N8Px values{.xAdjust = -2, .yAdjust = 3, .red = 10, .green = 20, .blue = 30,
                                     .fireBuffer = {0xFD, 7, 0x04}};
  ASSERT_TRUE(Dll().WriteFireMacro(f, 4, values));
  EXPECT_FALSE(Dll().WriteFireMacro(f, 40, values));
  // Table 1 is used because all three families have it; N8RB has no table 2.
  ASSERT_TRUE(Dll().WriteButtonBinding(f, 1, 2, *Binding(11, 0x0312, 2, 9)));
  Buffers(f, [](auto& b) {
    EXPECT_TRUE(b.fireRecords.empty());
    EXPECT_TRUE(b.buttonTables[1].empty());
  });

  // Reading slot 4 into an empty list has to grow it far enough for the record to sit at index 4,
  // its slot number.
  ASSERT_TRUE(Dll().ReadFireMacro(f, 4));
  Buffers(f, [&](auto& b) {
    const auto& r = *b.fireRecords.at(4);
    std::vector<uint8_t> expected(GetParam().fireBuffer, 0);
    expected[0] = 0xFD;
    expected[1] = 7;
    expected[2] = 0x04;
    EXPECT_EQ(std::vector<uint8_t>(r.fireBuffer.begin(), r.fireBuffer.end()), expected);
    EXPECT_EQ((std::array<int, 5>{r.xAdjust, r.yAdjust, r.red, r.green, r.blue}),
              (std::array<int, 5>{-2, 3, 10, 20, 30}));
  });
  ASSERT_TRUE(Dll().ReadButtonBindings(f, 1, 3));
  Buffers(f, [](auto& b) { EXPECT_EQ(Bytes(*b.buttonTables[1].at(2)), (std::array<int, 4>{11, 0x03, 0x12, 9})); });
}

TEST_F(DeviceOpsTest, N8PxOps_BreathEffectNamedRgbInAnyCaseUsesTheRgbPair) {
  DeviceState_N8RB.ledSpeed = 6;
  DeviceState_N8RB.ledBrightness = 1;
  ASSERT_TRUE(Dll().WriteLedBreath(F::N8RB, u"RGB"));
  DeviceState_N8RB.ledSpeed = 0;
  // Speed 6 was stored under "RGB" and must come back under "rgb". "Wave" below goes through the
  // other pair of calls and so gives a different speed.
  ASSERT_TRUE(Dll().ReadLedBreath(F::N8RB, u"rgb"));
  EXPECT_EQ(DeviceState_N8RB.ledSpeed, 6);
  ASSERT_TRUE(Dll().ReadLedBreath(F::N8RB, u"Wave"));
  EXPECT_NE(DeviceState_N8RB.ledSpeed, 6);

  DeviceState_N8PC.ledSpeed = 4;
  DeviceState_N8PC.ledMode = 2;
  ASSERT_TRUE(Dll().WriteLedBreath(F::N8PC));
  DeviceState_N8PC = {};
  ASSERT_TRUE(Dll().ReadLedBreath(F::N8PC));
  EXPECT_EQ(DeviceState_N8PC.ledSpeed, 4);
  EXPECT_EQ(DeviceState_N8PC.ledMode, 2);
  // N8PA has no breath read through this call; its values come with ReadLedSettings.
  EXPECT_FALSE(Dll().ReadLedBreath(F::N8PA));
}

TEST_F(DeviceOpsTest, N8PxOps_LedStripSettingsAndAFailedReadKeepsTheOldValues) {
  EMU(F::N8PA, emu_set_n8pa_variant)(1);
  // The emulated mouse and this flag are set to match, since the flag decides whether
  // ReadLedSettings and WriteLedBreath take the LED-strip path.
  DeviceState_N8PA.uartLedVariant = 1;
  ASSERT_TRUE(Dll().ReadLedSettings());
  ASSERT_TRUE(Dll().ReadLedSettings());  // read anew, not appended
  EXPECT_EQ(UartLedTable_N8PA.size(), 32u);
  EXPECT_EQ(DeviceState_N8PA.ledPower, 1);  // device value 0
  UartLedTable_N8PA[31]->data2 = 0x3C;
  ASSERT_TRUE(Dll().WriteUartLedZone(31));
  EXPECT_FALSE(Dll().WriteUartLedZone(32));
  uint8_t d0 = 0, d1 = 0, d2 = 0;
  ASSERT_EQ(Dll().Call_Devcie_Get_Uart_Led_Data_N8PA(31, &d0, &d1, &d2), 0);
  EXPECT_EQ(d2, 0x3C);

  // The LED-strip variant sends the mode only.
  ClearLogs();
  ASSERT_TRUE(Dll().WriteLedBreath(F::N8PA));
  EXPECT_EQ(CallNames(F::N8PA), std::vector<std::string>{"Device_Set_LED_Breath_Mode_N8PA"});

  DeviceState_N8PA.ledSpeed = 5;
  DeviceState_N8PA.ledBrightness = 6;
  DeviceState_N8PA.ledMode = 7;
  // Without the strip variant the settings come from the rate and mode calls. Both are made to
  // fail, and the 5, 6 and 7 set above must remain.
  DeviceState_N8PA.uartLedVariant = 0;
  EMU(F::N8PA, emu_fail_call)("Device_Get_LED_Breath_Rate_N8PA", 1);
  EMU(F::N8PA, emu_fail_call)("Device_Get_LED_Breath_Mode_N8PA", 1);
  EXPECT_FALSE(Dll().ReadLedSettings());
  EXPECT_EQ(DeviceState_N8PA.ledSpeed, 5);
  EXPECT_EQ(DeviceState_N8PA.ledBrightness, 6);
  EXPECT_EQ(DeviceState_N8PA.ledMode, 7);
}

// A strip whose zone 5 does not answer; the others report 0x40 + zone.
int32_t ZoneFiveFails(int32_t zone, uint8_t* d0, uint8_t* d1, uint8_t* d2) {
  // Fails before touching the outputs, so whatever zone 5 shows afterwards was not supplied by the
  // library.
  if (zone == 5) return 1;
  *d0 = *d1 = *d2 = static_cast<uint8_t>(0x40 + zone);
  return 0;
}

TEST_F(DeviceOpsTest, N8PxOps_AZoneThatCannotBeReadKeepsItsValues) {
  EMU(F::N8PA, emu_set_n8pa_variant)(1);
  DeviceState_N8PA.uartLedVariant = 1;
  ASSERT_TRUE(Dll().ReadLedSettings());
  ASSERT_EQ(UartLedTable_N8PA.size(), 32u);
  *UartLedTable_N8PA[5] = {1, 0x51, 0x52, 0x53};  // what the page showed
  UartLedTable_N8PA[4]->data0 = 0x99;

  FieldSwap<PFN_Devcie_Get_Uart_Led_Data_N8PA> fake(Dll().Devcie_Get_Uart_Led_Data_N8PA, &ZoneFiveFails);
  // One silent zone makes the whole read report failure, but the loop goes on: zone 4 gives up its
  // 0x99 for 0x44, and zone 31, well after the failure, holds 0x5F.
  EXPECT_FALSE(Dll().ReadLedSettings());
  ASSERT_EQ(UartLedTable_N8PA.size(), 32u);
  EXPECT_EQ(UartLedTable_N8PA[5]->present, 1);
  EXPECT_EQ(UartLedTable_N8PA[5]->data0, 0x51);
  EXPECT_EQ(UartLedTable_N8PA[5]->data1, 0x52);
  EXPECT_EQ(UartLedTable_N8PA[5]->data2, 0x53);
  EXPECT_EQ(UartLedTable_N8PA[4]->data0, 0x44);  // the zones read take the device's values
  EXPECT_EQ(UartLedTable_N8PA[31]->data2, 0x40 + 31);
}

TEST_F(DeviceOpsTest, N8PxOps_ComboKeysOfGroupsTwoAndFour) {
  ASSERT_TRUE(Dll().ReadComboKeys());
  EXPECT_EQ(DeviceState_N8RB.comboKeys[1], (std::array<uint8_t, 4>{0x1E, 0x1F, 0x20, 0x21}));
  DeviceState_N8RB.comboKeys[0] = {1, 2, 3, 4};
  ASSERT_TRUE(Dll().WriteComboKeys());
  DeviceState_N8RB.comboKeys = {};
  ASSERT_TRUE(Dll().ReadComboKeys());
  EXPECT_EQ(DeviceState_N8RB.comboKeys[0], (std::array<uint8_t, 4>{1, 2, 3, 4}));
}

TEST_F(DeviceOpsTest, N8PxOps_RandomTimeWrittenIsReadBack) {
  DeviceState_N8RB.randomTime = 50;
  ASSERT_TRUE(Dll().WriteRandomTime());
  DeviceState_N8RB.randomTime = 0;
  ASSERT_TRUE(Dll().ReadRandomTime());
  EXPECT_EQ(DeviceState_N8RB.randomTime, 50);
  // The log holds one write and one read. These two entry points carry no family suffix, so
  // EntryName does not fit them.
  EXPECT_EQ(CallNames(F::N8RB),
            (std::vector<std::string>{"Device_Set_Increased_Random_Time", "Device_Get_Increased_Random_Time"}));
}

TEST_F(DeviceOpsTest, N8PxOps_RandomTimeRefusedByTheMouseFailsAndKeepsTheValue) {
  EMU(F::N8RB, emu_fail_call)("Device_Set_Increased_Random_Time", 1);
  EMU(F::N8RB, emu_fail_call)("Device_Get_Increased_Random_Time", 1);
  DeviceState_N8RB.randomTime = 30;
  EXPECT_FALSE(Dll().WriteRandomTime());
  EXPECT_FALSE(Dll().ReadRandomTime());
  EXPECT_EQ(DeviceState_N8RB.randomTime, 30);
}

// ---- Rebinding

struct RebindFixture : DeviceOpsTest {
  void SetUp() override {
    DeviceOpsTest::SetUp();
    Written().clear();
  }
};
using N8PxOps_Rebind = RebindFixture;

TEST_F(N8PxOps_Rebind, ABindingFollowsItsMacroByExactNameFirstMatchWinning) {
  const MacroList oldList = {Entry(u"Fire", 0x4400), Entry(u"Jump", 0x4420)};
  const MacroList newList = {Entry(u"fire", 0x4410), Entry(u"Fire", 0x4430), Entry(u"Fire", 0x4440)};
  auto binding = Binding(16, 0x4400, 3);
  // The old list turns 0x4400 into the name "Fire". In the new list "fire" differs in case, so the
  // first exact match at 0x4430 wins over the later one at 0x4440. The callback gets the mode and
  // the binding's button index, 1 and 3.
  EXPECT_TRUE(RebindMacroButton(F::N8PA, oldList, newList, *binding, &Record, 1));
  EXPECT_EQ(BindingMacroAddress(*binding), 0x4430);
  EXPECT_EQ(Written(), (std::vector<std::pair<int32_t, int32_t>>{{1, 3}}));
}

TEST_F(N8PxOps_Rebind, ABindingOfASlotNoOldMacroHadIsLeftAlone) {
  const MacroList oldList = {Entry(u"Fire", 0x4400)};
  // The nameless entry is a trap: an address missing from the old list must not be treated as an
  // empty name and matched to it. Having nothing to write counts as success.
  const MacroList newList = {Entry(u"", 0x4410)};
  auto binding = Binding(16, 0x4477, 0, 5);
  EXPECT_TRUE(RebindMacroButton(F::N8PA, oldList, newList, *binding, &Record, 0));
  EXPECT_EQ(Bytes(*binding), (std::array<int, 4>{16, 0x44, 0x77, 5}));
  EXPECT_TRUE(Written().empty());
}

TEST_F(N8PxOps_Rebind, UnbindingResetsOnlyMacroBindingsOfTheDeletedSlot) {
  const MacroList oldList = {Entry(u"A", 0x4400), Entry(u"B", 0x4420)};
  const MacroList newList = {Entry(u"B", 0x4400)};
  ButtonTable first = {Binding(16, 0x4400, 0), Binding(1, 0x4400, 1), Binding(16, 0x4420, 2)};
  ButtonTable second = {Binding(16, 0x4400, 0, 9)};
  ButtonTable third = {Binding(16, 0x4400, 4)};
  // B moves to the very address that A gave up. Each binding must be judged by its old address,
  // since resetting after repointing would wipe B's button too. A reset gives 0, 0, 0, 0 in the
  // first table and 0, 1, 1, 0 in the other two.
  EXPECT_TRUE(UnbindDeletedMacro(F::N8PA, 0x4400, oldList, newList, &Record, &first, &second, &third));
  EXPECT_EQ(Bytes(*first[0]), (std::array<int, 4>{0, 0, 0, 0}));
  EXPECT_EQ(Bytes(*first[1]), (std::array<int, 4>{1, 0x44, 0x00, 0}));  // not a macro binding
  EXPECT_EQ(Bytes(*first[2]), (std::array<int, 4>{16, 0x44, 0x00, 0}));  // B moved down
  EXPECT_EQ(Bytes(*second[0]), (std::array<int, 4>{0, 1, 1, 0}));
  EXPECT_EQ(Bytes(*third[0]), (std::array<int, 4>{0, 1, 1, 0}));
  // Table by table, and in table order within each. The last pair carries the button index 4, not
  // the position 0 in its table.
  EXPECT_EQ(Written(), (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {0, 2}, {1, 0}, {2, 4}}));
}

TEST_F(N8PxOps_Rebind, RebindingSkipsTheEditedBindingAndMissingTables) {
  const MacroList oldList = {Entry(u"A", 0x4400)};
  const MacroList newList = {Entry(u"A", 0x4410)};
  ButtonTable first = {Binding(16, 0x4400, 0), Binding(16, 0x4400, 1)};
  ButtonTable second = {Binding(16, 0x4400, 6)};
  // The first argument is the binding being edited, left out by pointer identity; the null table
  // is skipped.
  EXPECT_TRUE(RebindMacroButtons(F::N8PA, first[0].get(), oldList, newList, &Record, &first, &second, nullptr));
  EXPECT_EQ(BindingMacroAddress(*first[0]), 0x4400);
  EXPECT_EQ(BindingMacroAddress(*first[1]), 0x4410);
  EXPECT_EQ(Written(), (std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {1, 6}}));
}

TEST_F(N8PxOps_Rebind, ARefusedWriteIsReportedAndTheOtherBindingsAreStillWritten) {
  const MacroList oldList = {Entry(u"A", 0x4400), Entry(u"B", 0x4420)};
  const MacroList newList = {Entry(u"B", 0x4400)};
  ButtonTable first = {Binding(16, 0x4400, 0), Binding(16, 0x4420, 1)};
  ButtonTable second = {Binding(16, 0x4420, 2)};
  EXPECT_FALSE(UnbindDeletedMacro(F::N8PA, 0x4400, oldList, newList, &Refuse, &first, &second, nullptr));
  EXPECT_EQ(Bytes(*first[0]), (std::array<int, 4>{0, 0, 0, 0}));
  // A refused write does not undo the change in memory: the binding already points to B's new
  // address although the mouse did not take it.
  EXPECT_EQ(BindingMacroAddress(*first[1]), 0x4400);
  EXPECT_EQ(Written(), (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {0, 1}, {1, 2}}));

  Written().clear();
  // The lists are swapped to move B back from 0x4400 to 0x4420. The reset binding no longer plays
  // a macro, so only two writes are tried. With null as the edited binding, none is left out.
  EXPECT_FALSE(RebindMacroButtons(F::N8PA, nullptr, newList, oldList, &Refuse, &first, &second, nullptr));
  EXPECT_EQ(Written().size(), 2u);
  auto unknown = Binding(16, 0x4477, 0);
  EXPECT_TRUE(RebindMacroButton(F::N8PA, oldList, newList, *unknown, &Refuse, 0));  // nothing to write
}

// A real mouse may hold a macro at the address the key-mode-1 special
// binding's bytes spell; that binding still plays no macro.
TEST_F(N8PxOps_Rebind, TheSpecialBindingIsNeitherResetNorRepointed) {
  const MacroList oldList = {Entry(u"A", 0x06A0), Entry(u"B", 0x4420)};
  const MacroList newList = {Entry(u"B", 0x06A0)};
  ButtonTable first = {Binding(16, 0x4420, 0)};
  // The special binding differs from an ordinary macro binding at 0x06A0 only in its last byte,
  // 0xFF. B's button ends up with the same first three bytes and a last byte of 0.
  ButtonTable second = {Binding(16, 0x06A0, 1, 0xFF)};
  EXPECT_TRUE(UnbindDeletedMacro(F::N8PC, 0x06A0, oldList, newList, &Record, &first, &second, nullptr));
  EXPECT_EQ(Bytes(*second[0]), (std::array<int, 4>{16, 0x06, 0xA0, 0xFF}));
  EXPECT_EQ(Bytes(*first[0]), (std::array<int, 4>{16, 0x06, 0xA0, 0}));  // B's binding follows B
  EXPECT_EQ(Written(), (std::vector<std::pair<int32_t, int32_t>>{{0, 0}}));
}

TEST_F(N8PxOps_Rebind, CopiedNamesCarryNoData) {
  MacroList source = {Entry(u"A", 0x4400)};
  source[0]->data = {1, 2};
  MacroList destination = {Entry(u"old", 1)};
  CopyMacroNames(&destination, &source);
  ASSERT_EQ(destination.size(), 1u);
  // The copy makes entries of its own, so changing one list's entry does not alter the other's.
  EXPECT_NE(destination[0], source[0]);
  EXPECT_EQ(destination[0]->name, u"A");
  EXPECT_EQ(destination[0]->deviceIndex, 0x4400);
  EXPECT_TRUE(destination[0]->data.empty());
  // A null source leaves the destination as it was instead of emptying it.
  CopyMacroNames(&destination, nullptr);
  EXPECT_EQ(destination.size(), 1u);
}

TEST_F(N8PxOps_Rebind, PushButtonBindingWritesTheFamilysTable) {
  ButtonTables_N8PC[1] = {Binding(16, 0x4410, 0)};
  const ButtonBindingWriter writer = PushButtonBindingWriter(F::N8PC);
  ASSERT_NE(writer, nullptr);
  EXPECT_TRUE(writer(1, 0));
  EXPECT_FALSE(writer(1, 5));  // nothing there: nothing written
  EXPECT_EQ(CountCalls(F::N8PC, "Devcie_Set_Macro_Key_N8PC"), 1u);
  // A family without such a writer gives null, so callers have to check before calling it.
  EXPECT_EQ(PushButtonBindingWriter(F::T2W), nullptr);
}

}  // namespace
