// T2W and driver-variant operations against the emulated mice: scalars,
// bindings, DPI, fire records and the layout of the device's macro buffer.
#include <array>

#include "input/AssignmentText.h"
#include "tests/device/DeviceOpsSupport.h"
#include "tests/support/NamedCases.h"

namespace {

using namespace deviceopstest;
using device::MacroSyncResult;

// Drives the T2W operations against emulated mice and compares the in-memory buffers, the device's
// own state and the log of library calls. Tests on T2WOps run once per Form, and the helpers at
// the top pick the buffers of that form's family. A layout test reads the binding tables, places
// macros, binds buttons in memory, then changes the layout and checks both sides. The buffers are
// globals shared with the operations, so a test often clears a map or resets a field before a
// read, to prove that the value came from the device.
struct Form : testsupport::NamedCase {
  DeviceFamily family;
  // Address the first macro gets when the map is empty. Both forms lay macros out from byte 256,
  // so the address points past the 32 name bytes, and for T2W one byte further.
  int32_t first;
  // Not the largest macro size: the fit test below works with capacity + 224 as the end of the
  // space that macros may fill.
  int32_t capacity;
};
const Form kT2W{"T2W", DeviceFamily::T2W, 289, 1024};
const Form kDriver{"T2W_Driver", DeviceFamily::T2W_Driver, 288, 40448};

// The form's entry point: the stem, "_" and the family code.
std::string EntryName(const Form& form, const char* stem) {
  // With the stem "Device_Set_Macro_Buffer" the T2W form gives "Device_Set_Macro_Buffer_T2W", the
  // spelling under which the emulator logs calls and takes failure requests.
  return std::string(stem) + "_" + base::CWideString(FamilyCode(form.family)).ToUtf8();
}

// Returns a reference to the family's real pair of tables, indexed by profile and then by button,
// so a test that resizes or edits them changes what the operations see.
auto& Tables(const Form& form) {
  return form.family == DeviceFamily::T2W ? ButtonTables_T2W : ButtonTables_T2W_Driver;
}
DeviceMacroMap& Map(const Form& form) {
  return form.family == DeviceFamily::T2W ? DeviceMacroSlots_T2W : DeviceMacroSlots_T2W_Driver;
}
// Changes only the count in memory. The tables keep their length, which lets a test make the two
// disagree on purpose.
void SetButtonCount(const Form& form, int32_t count) {
  if (form.family == DeviceFamily::T2W) {
    DeviceState_T2W.buttonCount = count;
  } else {
    DeviceState_T2W_Driver.buttonCount = count;
  }
}

// A macro of size bytes whose length field the emulated device understands.
MacroEntryPtr MakeMacro(const Form& form, size_t size, std::u16string_view name) {
  auto macro = std::make_shared<MacroEntry>();
  macro->name = name;
  macro->data.assign(size, 0x11);
  // T2W has a one-byte length that excludes the first two bytes, so 100 bytes store 98. The cap at
  // 224 keeps the value within a byte for larger macros: 860 bytes store 222.
  if (form.family == DeviceFamily::T2W) {
    macro->data[1] = static_cast<uint8_t>(std::min<size_t>(size, 224) - 2);
  } else {
    // The driver form has a two-byte length, high byte first, that excludes the first three bytes:
    // 100 bytes store 0 and 97. A size below 3 would wrap around and write past the data.
    macro->data[1] = static_cast<uint8_t>((size - 3) >> 8);
    macro->data[2] = static_cast<uint8_t>(size - 3);
  }
  return macro;
}

// The device's binding of a button: type, b1, b2.
std::array<int, 3> DeviceBinding(const Form& form, int32_t profile, int32_t button) {
  // Asks the emulated mouse and not the tables, so it shows whether a changed binding was really
  // sent.
  return T2WMouseBinding(form.family, profile, button);
}
// The in-memory counterpart of DeviceBinding, in the same order, so that both can be compared with
// one expected triple.
std::array<int, 3> Memory(const ButtonBindingPtr& b) { return {b->type, b->b1, b->b2}; }

class T2WOps : public DeviceOpsTest, public ::testing::WithParamInterface<Form> {
 protected:
  // Both profiles' tables read from the device, count buttons each.
  void ReadTables(int32_t count) {
    SetButtonCount(GetParam(), count);
    ASSERT_TRUE(Dll().ReadButtonBindings(GetParam().family, 0, count));
    ASSERT_TRUE(Dll().ReadButtonBindings(GetParam().family, 1, count));
  }
  // Edits the table entry only; the device learns of it when an operation writes the binding. The
  // table must already hold that button, so ReadTables comes first.
  void Bind(int32_t profile, int32_t button, uint8_t type, int32_t address) {
    ButtonBinding& b = *Tables(GetParam())[static_cast<size_t>(profile)][static_cast<size_t>(button)];
    b.type = type;
    SetBindingMacroAddress(b, address);
  }
};

INSTANTIATE_TEST_SUITE_P(Forms, T2WOps, ::testing::Values(kT2W, kDriver), testsupport::CaseName());

TEST_P(T2WOps, MacrosArePlacedBackToBack) {
  const Form form = GetParam();
  ReadTables(4);
  auto first = MakeMacro(form, 100, u"First");
  auto second = MakeMacro(form, 50, u"Second");
  int32_t address = 0;
  ASSERT_EQ(AllocateDeviceMacro(form.family, first, address), MacroSyncResult::Done);
  EXPECT_EQ(address, form.first);
  EXPECT_EQ(first->deviceIndex, form.first);
  ASSERT_EQ(AllocateDeviceMacro(form.family, second, address), MacroSyncResult::Done);
  // A macro takes its data plus 32 bytes for the name: 100 + 32 = 132. The second one therefore
  // lands at 421 for T2W and 420 for the driver.
  EXPECT_EQ(address, form.first + 132);
  EXPECT_EQ(second->deviceIndex, form.first + 132);
  EXPECT_EQ(Map(form).size(), 2u);

  // What the device now holds reads back under the same addresses.
  Map(form).clear();
  // With the map emptied, the fetch has to go to the device, and it files the macro under the
  // address it was asked for.
  ASSERT_TRUE(Dll().FetchMacroSlot(form.family, form.first + 132));
  EXPECT_EQ(Map(form).at(form.first + 132)->name, u"Second");
  EXPECT_EQ(Map(form).at(form.first + 132)->deviceIndex, form.first + 132);
}

TEST_P(T2WOps, AMacroThatDoesNotFitIsRefusedAndLeavesTheLayout) {
  const Form form = GetParam();
  ReadTables(4);
  auto placed = MakeMacro(form, 100, u"Placed");
  int32_t address = 0;
  ASSERT_EQ(AllocateDeviceMacro(form.family, placed, address), MacroSyncResult::Done);
  // next = 256 + 132; the largest that fits is capacity + 224 - next.
  const size_t largest = static_cast<size_t>(form.capacity + 224 - 388);
  auto tooBig = MakeMacro(form, largest + 1, u"Big");
  // A marker value: a refusal must leave the caller's address as it was.
  address = 7;
  EXPECT_EQ(AllocateDeviceMacro(form.family, tooBig, address), MacroSyncResult::DoesNotFit);
  EXPECT_EQ(address, 7);
  EXPECT_EQ(tooBig->deviceIndex, -1);
  ASSERT_EQ(Map(form).size(), 1u);
  EXPECT_EQ(Map(form).begin()->first, form.first);

  // The same free space is still there after the refusal, and the macro goes directly behind the
  // placed one, so the refused one left no gap.
  auto justFits = MakeMacro(form, largest, u"Fits");
  EXPECT_EQ(AllocateDeviceMacro(form.family, justFits, address), MacroSyncResult::Done);
  EXPECT_EQ(address, form.first + 132);
}

// A refused macro's buttons do not keep an address that may belong to another macro.
TEST_P(T2WOps, ARefusedMacroLosesItsButtonsAndItsAddress) {
  const Form form = GetParam();
  ReadTables(4);
  // Larger than the whole space even with an empty map: macros start at 256, which leaves 1024 +
  // 224 - 256 = 992 bytes for T2W, and this one has 1025.
  auto changed = MakeMacro(form, static_cast<size_t>(form.capacity + 1), u"Grown");
  changed->deviceIndex = 700;  // where it was before the caller took it out of the map
  // Types 6 and 14 both carry a macro address, and one button in each profile is used, so the
  // cleanup must cover both types and both tables. Address 700 is stored as 2 and 0xBC.
  Bind(0, 2, 6, 700);
  Bind(1, 3, 14, 700);
  int32_t address = 0;
  EXPECT_EQ(AllocateDeviceMacro(form.family, changed, address), MacroSyncResult::DoesNotFit);
  EXPECT_EQ(changed->deviceIndex, -1);
  EXPECT_EQ(Memory(Tables(form)[0][2]), (std::array<int, 3>{0, 0, 0}));
  // Clearing the tables alone would not be enough; the released buttons must have been sent to the
  // mouse as well.
  EXPECT_EQ(DeviceBinding(form, 0, 2), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(DeviceBinding(form, 1, 3), (std::array<int, 3>{0, 0, 0}));
}

TEST_P(T2WOps, RemovingTheFirstOfThreeMovesRepointsAndResends) {
  const Form form = GetParam();
  ReadTables(4);
  auto a = MakeMacro(form, 100, u"A");
  auto b = MakeMacro(form, 50, u"B");
  auto c = MakeMacro(form, 30, u"C");
  int32_t address = 0;
  // The resulting offsets from the first address are 0, 132 and 132 + 82 = 214, since B's 50 bytes
  // take 82.
  for (const auto& m : {a, b, c}) ASSERT_EQ(AllocateDeviceMacro(form.family, m, address), MacroSyncResult::Done);
  ASSERT_EQ(b->deviceIndex, form.first + 132);
  ASSERT_EQ(c->deviceIndex, form.first + 132 + 82);
  Bind(0, 0, 6, a->deviceIndex);
  Bind(0, 1, 6, b->deviceIndex);
  Bind(1, 2, 14, c->deviceIndex);
  // Gives the device the old addresses first, so that the later checks show bindings that were
  // changed there by the compaction.
  ASSERT_TRUE(Dll().WriteButtonBindings(form.family, 4));
  ClearLogs();

  // The order matters: the entry leaves the map first, then its old address goes to the
  // compaction, which moves the remaining macros down and clears the buttons that pointed at it.
  // The test's own pointer keeps A alive, so its deviceIndex can still be read.
  Map(form).erase(a->deviceIndex);
  EXPECT_EQ(CompactDeviceMacros(form.family, a->deviceIndex), MacroSyncResult::Done);

  EXPECT_EQ(b->deviceIndex, form.first);
  EXPECT_EQ(c->deviceIndex, form.first + 82);
  EXPECT_EQ(Map(form).at(form.first), b);
  EXPECT_EQ(Map(form).at(form.first + 82), c);
  // For T2W, B is now at 289, stored as 1 and 0x21, and C at 371, stored as 1 and 0x73.
  const int32_t bAddress = form.first, cAddress = form.first + 82;
  EXPECT_EQ(Memory(Tables(form)[0][0]), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(Memory(Tables(form)[0][1]), (std::array<int, 3>{6, bAddress >> 8, bAddress & 0xFF}));
  EXPECT_EQ(Memory(Tables(form)[1][2]), (std::array<int, 3>{14, cAddress >> 8, cAddress & 0xFF}));
  // The device's buttons follow their macros too.
  EXPECT_EQ(DeviceBinding(form, 0, 0), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(DeviceBinding(form, 0, 1), (std::array<int, 3>{6, bAddress >> 8, bAddress & 0xFF}));
  EXPECT_EQ(DeviceBinding(form, 1, 2), (std::array<int, 3>{14, cAddress >> 8, cAddress & 0xFF}));
  // One buffer write each for B and C, which moved; removing A needs none of its own.
  EXPECT_EQ(CountCalls(form.family, EntryName(form, "Device_Set_Macro_Buffer")), 2u);
  // Emptying the map forces C to be read from its new place on the device, which proves that the
  // data moved and not just the index.
  Map(form).clear();
  ASSERT_TRUE(Dll().FetchMacroSlot(form.family, cAddress));
  EXPECT_EQ(Map(form).at(cAddress)->name, u"C");
}

TEST_P(T2WOps, ShortTablesAreWalkedOnlyToTheirEnds) {
  const Form form = GetParam();
  ReadTables(4);
  auto a = MakeMacro(form, 40, u"A");
  int32_t address = 0;
  ASSERT_EQ(AllocateDeviceMacro(form.family, a, address), MacroSyncResult::Done);
  // Profile 1 now has a single entry while the button count still says 4, as after a read that
  // broke off early.
  Tables(form)[1].resize(1);
  SetButtonCount(form, 4);
  ClearLogs();
  EXPECT_FALSE(Dll().WriteButtonBindings(form.family, 4));
  // Four calls for profile 0 and one for profile 1. The entries that exist are still sent,
  // although the result is false because the second table is short.
  EXPECT_EQ(CountCalls(form.family, EntryName(form, "Device_Set_Pro_File_Data")), 5u);
  // Placing and compacting also walk the tables to repoint bindings, and must cope with the short
  // one just as the write does.
  auto b = MakeMacro(form, 40, u"B");
  EXPECT_EQ(AllocateDeviceMacro(form.family, b, address), MacroSyncResult::Done);
  Map(form).erase(a->deviceIndex);
  EXPECT_EQ(CompactDeviceMacros(form.family, a->deviceIndex), MacroSyncResult::Done);
  EXPECT_EQ(b->deviceIndex, form.first);
}

// Placing a macro moves the others; every binding that follows one of them
// reaches the device, wherever it sits in its table.
TEST_P(T2WOps, PlacingAMacroSendsEveryRepointedBinding) {
  const Form form = GetParam();
  ReadTables(4);
  auto a = MakeMacro(form, 40, u"A");
  auto b = MakeMacro(form, 30, u"B");
  int32_t address = 0;
  ASSERT_EQ(AllocateDeviceMacro(form.family, a, address), MacroSyncResult::Done);
  ASSERT_EQ(AllocateDeviceMacro(form.family, b, address), MacroSyncResult::Done);
  // Button 1 lies within the count of 2 set below and button 3 beyond it, so a walk limited by the
  // count would miss the second binding.
  Bind(0, 1, 6, b->deviceIndex);
  Bind(1, 3, 14, b->deviceIndex);
  ASSERT_TRUE(Dll().WriteButtonBindings(form.family, 4));
  SetButtonCount(form, 2);  // fewer buttons than the tables hold

  Map(form).erase(a->deviceIndex);  // taken out to be placed again, changed
  auto grown = MakeMacro(form, 60, u"A2");
  // No separate compaction is called here. The placement itself closes the gap that A left, which
  // moves B from first + 72 down to first.
  ASSERT_EQ(AllocateDeviceMacro(form.family, grown, address), MacroSyncResult::Done);
  ASSERT_EQ(b->deviceIndex, form.first);
  const std::array<int, 3> onB = {6, form.first >> 8, form.first & 0xFF};
  EXPECT_EQ(DeviceBinding(form, 0, 1), onB);
  EXPECT_EQ(DeviceBinding(form, 1, 3), (std::array<int, 3>{14, form.first >> 8, form.first & 0xFF}));
}

TEST_P(T2WOps, FetchOfAKnownAddressCallsNothing) {
  const Form form = GetParam();
  // The macro exists only in the map and was never sent, so a true result without a logged call
  // can come from nowhere else.
  Map(form)[form.first] = MakeMacro(form, 10, u"Known");
  ClearLogs();
  EXPECT_TRUE(Dll().FetchMacroSlot(form.family, form.first));
  EXPECT_TRUE(CallLog(form.family).empty());
  EXPECT_FALSE(Dll().FetchMacroSlot(form.family, form.first + 500));  // nothing there
  // The failed fetch must not leave an empty entry behind, or a later fetch would take the address
  // for known.
  EXPECT_EQ(Map(form).size(), 1u);
}

TEST_P(T2WOps, KeyModeFireAndDpiRoundTrip) {
  const Form form = GetParam();
  const DeviceFamily f = form.family;
  // These are references to the chosen family's own fields; copies would make the writes below
  // invisible to the operations.
  int32_t& profile = f == DeviceFamily::T2W ? DeviceState_T2W.profile : DeviceState_T2W_Driver.profile;
  int32_t& fireCount = f == DeviceFamily::T2W ? DeviceState_T2W.fireCount : DeviceState_T2W_Driver.fireCount;
  int32_t& fireTime = f == DeviceFamily::T2W ? DeviceState_T2W.fireTime : DeviceState_T2W_Driver.fireTime;
  int32_t& dpiCount = f == DeviceFamily::T2W ? DeviceState_T2W.dpiCount : DeviceState_T2W_Driver.dpiCount;
  auto& dpi = f == DeviceFamily::T2W ? DpiTable_T2W : DpiTable_T2W_Driver;

  profile = 1;
  ASSERT_TRUE(Dll().WriteKeyMode(f));
  // Overwritten so that the 1 expected after the read can only have come from the device.
  profile = 0;
  ASSERT_TRUE(Dll().ReadKeyMode(f));
  EXPECT_EQ(profile, 1);

  fireCount = 9;
  fireTime = 77;
  ASSERT_TRUE(Dll().WriteFireCountTime(f));
  fireCount = fireTime = 0;
  // The failure hits a single call, so the same read succeeds further down. In between, the count
  // keeps its 0 while the time is still filled with 77.
  EMU(f, emu_fail_call_ex)(EntryName(form, "Device_Get_Fire_Count").c_str(), 1, 1, nullptr);
  EXPECT_FALSE(Dll().ReadFireCountTime(f));
  EXPECT_EQ(fireCount, 0);
  EXPECT_EQ(fireTime, 77);  // the second call is made all the same
  ASSERT_TRUE(Dll().ReadFireCountTime(f));
  EXPECT_EQ(fireCount, 9);

  ASSERT_TRUE(Dll().ReadCpiSettings(f));
  ASSERT_EQ(dpi.size(), 7u);
  EXPECT_EQ(dpi[1]->value, 7);  // factory: 400 DPI a level, slider position 7 is 800 DPI
  EXPECT_EQ(dpi[0]->red, 255);
  dpi[6]->value = 5000;
  dpi[6]->blue = 9;
  dpiCount = 5;
  // The active level lives in a different field for each family, yet both must reach the device
  // through the same DPI write, as the direct query for the level shows.
  if (f == DeviceFamily::T2W) {
    DeviceState_T2W.currentDpi = 3;
  } else {
    DeviceState_T2W_Driver.tempData.activeDpiLevel = 3;
  }
  ASSERT_TRUE(Dll().WriteCpiSettings(f));
  dpi.clear();
  ASSERT_TRUE(Dll().ReadCpiSettings(f));
  EXPECT_EQ(dpi[6]->value, 5000);
  EXPECT_EQ(dpi[6]->blue, 9);
  EXPECT_EQ(dpiCount, 5);
  int32_t level = -1;
  ASSERT_EQ(f == DeviceFamily::T2W ? Dll().Call_Device_Get_Current_CPI_T2W(&level)
                                   : Dll().Call_Device_Get_Current_CPI_T2W_Driver(&level),
            0);
  EXPECT_EQ(level, 3);

  dpi.resize(3);  // a read that failed part-way
  // The DPI write needs all 7 levels and reports failure with 3, so a partial read is not passed
  // off as complete settings.
  EXPECT_FALSE(Dll().WriteCpiSettings(f));

  ClearLogs();
  EXPECT_TRUE(Dll().CommitDeviceSettings(f));
  EXPECT_EQ(CallNames(f), std::vector<std::string>{EntryName(form, "WriteMCUDevice")});
}

TEST_P(T2WOps, ReadingBindingsStopsAtAFailure) {
  const Form form = GetParam();
  const int32_t button = 2;
  // The last argument limits the failure to button 2; the calls for buttons 0 and 1 go through.
  EMU(form.family, emu_fail_call_ex)(EntryName(form, "Device_Get_Pro_File_Data").c_str(), 1, 1, &button);
  EXPECT_FALSE(Dll().ReadButtonBindings(form.family, 1, 5));
  // The entries read before the failure stay in the table, so its size tells how far the read came
  // and may be less than the count asked for.
  ASSERT_EQ(Tables(form)[1].size(), 2u);
  EXPECT_EQ(Tables(form)[1][1]->buttonIndex, 1);
  EXPECT_EQ(Memory(Tables(form)[1][1]), (std::array<int, 3>{1, 2, 0}));  // factory: right button
}

TEST_F(DeviceOpsTest, T2WOps_DriverPressTypesNeedNoCall) {
  ClearLogs();
  EXPECT_TRUE(Dll().WritePressTypes(DeviceFamily::T2W_Driver));
  EXPECT_TRUE(Dll().ReadPressTypes(DeviceFamily::T2W_Driver));
  EXPECT_TRUE(CallLog(DeviceFamily::T2W_Driver).empty());
  // The driver form answers true because it has nothing to transfer, while a family outside the
  // T2W pair is refused.
  EXPECT_FALSE(Dll().WritePressTypes(DeviceFamily::N8PA));
}

// Holds the tests that use one family's own buffers, so they run once and not per Form.
class T2WOnly : public DeviceOpsTest {};

TEST_F(T2WOnly, T2WOps_PressTypesLedStateAndFireRecordsRoundTrip) {
  DeviceState_T2W.middleKeyPressType = 2;
  DeviceState_T2W.cpiKeyPressType = 1;
  DeviceState_T2W.gunKeyPressType = 3;
  ASSERT_TRUE(Dll().WritePressTypes(DeviceFamily::T2W));
  DeviceState_T2W.ledOnOff = 0;
  DeviceState_T2W.mcuLedMode = 4;
  DeviceState_T2W.ledSpecialKeys = {0, 1, 1, 0};
  ASSERT_TRUE(Dll().WriteLedState());
  // Wipes the whole state, so the values checked below must come back through the two reads.
  DeviceState_T2W = {};
  ASSERT_TRUE(Dll().ReadPressTypes(DeviceFamily::T2W));
  ASSERT_TRUE(Dll().ReadLedState());
  EXPECT_EQ(DeviceState_T2W.gunKeyPressType, 3);
  EXPECT_EQ(DeviceState_T2W.mcuLedMode, 4);
  EXPECT_EQ(DeviceState_T2W.ledSpecialKeys, (std::array<int32_t, 4>{0, 1, 1, 0}));

  ASSERT_TRUE(Dll().ReadFireRecord(0));
  ASSERT_TRUE(Dll().ReadFireRecord(1));
  FireRecords_T2W[1]->red = 12;
  FireRecords_T2W[1]->fireBuffer[23] = 0x5A;
  // Sends the changed record to its slot. Setting red to 0 afterwards makes the next read prove
  // that 12 was stored on the device.
  ASSERT_TRUE(Dll().WriteFireRecord(1));
  EXPECT_TRUE(Dll().WriteFireRecord(5));  // nothing there: nothing sent
  // Reading again replaces each slot's record: the table does not grow.
  FireRecords_T2W[1]->red = 0;
  ASSERT_TRUE(Dll().ReadFireRecord(0));
  ASSERT_TRUE(Dll().ReadFireRecord(1));
  EXPECT_EQ(FireRecords_T2W.size(), 2u);
  EXPECT_EQ(FireRecords_T2W[1]->red, 12);
  EXPECT_EQ(FireRecords_T2W[1]->fireBuffer[23], 0x5A);
  EXPECT_FALSE(Dll().ReadFireRecord(10));  // there are ten slots
  EXPECT_FALSE(Dll().ReadFireRecord(-1));
  EXPECT_EQ(FireRecords_T2W.size(), 2u);
  // Slot 4 lies past the two records held, so the table grows to 5 and the skipped slots 2 and 3
  // get records too. Code that walks the table relies on finding no null there.
  ASSERT_TRUE(Dll().ReadFireRecord(4));
  ASSERT_EQ(FireRecords_T2W.size(), 5u);
  EXPECT_NE(FireRecords_T2W[3], nullptr);
}

TEST_F(T2WOnly, T2WOps_DriverStateBytesAreSentInOrder) {
  DeviceState_T2W_Driver.tempData = DriverTempData{2, 6, 0x80, 1};
  ClearLogs();
  ASSERT_TRUE(Dll().WriteLedCpiData());
  EXPECT_EQ(CallNames(DeviceFamily::T2W_Driver), std::vector<std::string>{"Device_WriteLedCPIData_T2W_Driver"});
  // Reads the device's memory by a direct library call and parses the bytes from there, so the
  // comparison does not depend on the state in memory.
  std::vector<uint8_t> image(40960);
  ASSERT_EQ(Dll().Call_Device_Get_Device_Data_T2W_Driver(image.data(), static_cast<int32_t>(image.size())), 0);
  EXPECT_EQ(DriverTempData::FromDeviceImage(image), (DriverTempData{2, 6, 0x80, 1}));
}

TEST_F(T2WOnly, T2WOps_MacroSlotWritesASwappedNameAndTheFetchTrimsTheData) {
  auto macro = MakeMacro(kT2W, 12, u"Renamed");
  DeviceMacroSlots_T2W[289] = macro;
  EXPECT_TRUE(Dll().WriteMacroSlot(DeviceFamily::T2W, 289));
  // The failed call sends nothing, which is why the count below stays at 1.
  EXPECT_FALSE(Dll().WriteMacroSlot(DeviceFamily::T2W, 300));  // not in the map: nothing
  EXPECT_EQ(CountCalls(DeviceFamily::T2W, "Device_Set_Macro_Buffer_T2W"), 1u);
  // The refusal stays in force until the same call with 0 lifts it. The content read afterwards is
  // that of the earlier successful write.
  EMU(DeviceFamily::T2W, emu_fail_call)("Device_Set_Macro_Buffer_T2W", 1);
  EXPECT_FALSE(Dll().WriteMacroSlot(DeviceFamily::T2W, 289)) << "the library's refusal is reported";
  EMU(DeviceFamily::T2W, emu_fail_call)("Device_Set_Macro_Buffer_T2W", 0);
  std::array<uint8_t, 34> name{};
  std::array<uint8_t, 256> data{};
  ASSERT_EQ(Dll().Call_Device_Get_Macro_Buffer_T2W(289, name.data(), data.data()), 0);
  // The device stores each name character high byte first, so the raw bytes are compared here; the
  // fetch below must swap them back.
  const auto expected = BigEndianName(u"Renamed", 32);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), name.begin()));

  DeviceMacroSlots_T2W.clear();
  ASSERT_TRUE(Dll().FetchMacroSlot(DeviceFamily::T2W, 289));
  const MacroEntryPtr& fetched = DeviceMacroSlots_T2W.at(289);
  EXPECT_EQ(fetched->name, u"Renamed");
  // The library fills a 256-byte buffer, but the macro keeps data[1] + 2 = 10 + 2 = 12 bytes,
  // which drops the unused tail.
  EXPECT_EQ(fetched->data, macro->data);  // data[1] + 2 bytes
}

// A caption never asks the device; the refresh brings in the bound macros
// the map lacks, and the caption names them from then on.
TEST_F(T2WOnly, T2WOps_TheRefreshFetchesBoundMacrosAndCaptionsOnlyReadTheMap) {
  auto macro = MakeMacro(kT2W, 12, u"Shown");
  DeviceMacroSlots_T2W[289] = macro;
  ASSERT_TRUE(Dll().WriteMacroSlot(DeviceFamily::T2W, 289));
  DeviceMacroSlots_T2W.clear();
  // The address is b1 * 256 + b2: 0x0121 is 289, while 0x00F0 is 240 and lies below the macro area
  // at 256, so no fetch is made for it.
  ButtonTables_T2W[1] = {std::make_shared<ButtonBinding>(ButtonBinding{6, 0x01, 0x21, 0, 0}),    // 289
                         std::make_shared<ButtonBinding>(ButtonBinding{6, 0x00, 0xF0, 0, 1})};  // no macro
  ClearLogs();
  // The macro is on the device but not in the map, so the caption is empty; drawing it must not
  // trigger a fetch.
  EXPECT_EQ(AssignmentText_T2W(6, 0x01, 0x21), u"");
  EXPECT_TRUE(CallLog(DeviceFamily::T2W).empty()) << "painting a caption calls no device";

  ASSERT_TRUE(Dll().FetchBoundMacros(DeviceFamily::T2W));
  EXPECT_EQ(CountCalls(DeviceFamily::T2W, "Device_Get_Macro_Buffer_T2W"), 1u);
  ASSERT_TRUE(DeviceMacroSlots_T2W.contains(289));
  EXPECT_EQ(AssignmentText_T2W(6, 0x01, 0x21), u"Shown");
  ClearLogs();
  ASSERT_TRUE(Dll().FetchBoundMacros(DeviceFamily::T2W));
  EXPECT_TRUE(CallLog(DeviceFamily::T2W).empty()) << "a macro the map holds is not fetched again";
}

}  // namespace
