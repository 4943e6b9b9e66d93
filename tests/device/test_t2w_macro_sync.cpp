// The T2W macro sync against the emulated mice: where the macros sit after
// an add, a change, a rename and a delete, the one release rule, the
// identity of a macro on the mouse, refused writes told apart from a macro
// that does not fit, and the name and data fields a rename hands over.
#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "device/T2WMacroSync.h"
#include "device/T2WView.h"
#include "tests/device/DeviceOpsSupport.h"
#include "tests/support/NamedCases.h"

namespace {

using namespace deviceopstest;
using device::ButtonMacroChange;
using device::MacroSyncResult;

using MacroSlotEntry = device::GuardedEntryPoint<PFN_Device_Set_Macro_Buffer_T2W>;

struct SyncForm : testsupport::NamedCase {
  DeviceFamily family;
  int32_t first;          // the first macro's address
  size_t dataField;       // the data a slot write hands over
  bool wideLengthField;   // the macro's length is 16-bit (bytes 1 and 2)
  MacroSlotEntry DLLFunctionManager::*setMacro;
};
const SyncForm kT2W{{"T2W"}, DeviceFamily::T2W, 289, 224, false, &DLLFunctionManager::Device_Set_Macro_Buffer_T2W};
const SyncForm kDriver{{"T2W_Driver"},
                       DeviceFamily::T2W_Driver,
                       288,
                       2016,
                       true,
                       &DLLFunctionManager::Device_Set_Macro_Buffer_T2W_Driver};
const auto kForms = ::testing::Values(kT2W, kDriver);

using Triple = std::array<int, 3>;
Triple Bytes(const ButtonBinding& b) { return {b.type, b.b1, b.b2}; }
Triple OnMacro(int32_t address) { return {kT2WMacroBindingType, address >> 8, address & 0xFF}; }
constexpr Triple kCleared{0, 0, 0};

// What a slot write handed over, for the one test that stands in for the entry point.
struct SlotCapture {
  int calls = 0;
  int32_t address = 0;
  std::vector<uint8_t> name;
  std::vector<uint8_t> data;
  size_t dataField = 0;
};
SlotCapture capture;
int32_t CaptureSlot(int32_t address, const uint8_t* name, const uint8_t* data) {
  ++capture.calls;
  capture.address = address;
  capture.name.assign(name, name + T2W_MACRO_NAME_FIELD_SIZE);
  capture.data.assign(data, data + capture.dataField);
  return 0;
}

// Profile 0: button 2 plays A, button 3 plays B; profile 1: button 2 plays
// C, button 3 plays B. A (100 bytes), B (50) and C (30) were placed one
// after the other, so they sit at first, first + 132 and first + 214; the
// mouse holds the macros and the bindings.
class T2WMacroSyncBase : public DeviceOpsTest {
 protected:
  void SetUpForm(const SyncForm& form) {
    form_ = form;
    View().buttonCount = 4;
    ASSERT_TRUE(Dll().ReadButtonBindings(F(), 0, 4));
    ASSERT_TRUE(Dll().ReadButtonBindings(F(), 1, 4));
    a = Make(100, u"A");
    b = Make(50, u"B");
    c = Make(30, u"C");
    int32_t address = 0;
    for (const MacroEntryPtr& m : {a, b, c}) ASSERT_EQ(AllocateDeviceMacro(F(), m, address), MacroSyncResult::Done);
    ASSERT_EQ(Offsets(), (Layout{{"A", 0}, {"B", 132}, {"C", 214}}));
    Bind(0, 2, a);
    Bind(0, 3, b);
    Bind(1, 2, c);
    Bind(1, 3, b);
    ASSERT_TRUE(Dll().WriteButtonBindings(F(), 4));
    ClearLogs();
  }

  DeviceFamily F() const { return form_.family; }
  device::T2WView View() const { return device::T2WViewOf(form_.family); }
  std::string Entry(const char* stem) const { return std::string(stem) + "_" + base::CWideString(FamilyCode(F())).ToUtf8(); }

  // A macro of size bytes whose length field the emulated mouse understands.
  MacroEntryPtr Make(size_t size, std::u16string_view name, uint8_t fill = 0x11) const {
    auto macro = std::make_shared<MacroEntry>();
    macro->name = name;
    macro->data.assign(size, fill);
    if (form_.wideLengthField) {
      macro->data[1] = static_cast<uint8_t>((size - 3) >> 8);
      macro->data[2] = static_cast<uint8_t>(size - 3);
    } else {
      macro->data[1] = static_cast<uint8_t>(size - 2);
    }
    return macro;
  }
  void Bind(size_t profile, size_t button, const MacroEntryPtr& macro) {
    ButtonBinding& binding = *View().buttonTables[profile][button];
    binding.type = kT2WMacroBindingType;
    SetBindingMacroAddress(binding, macro->deviceIndex);
  }

  // The map as (name, address - first), in address order.
  using Layout = std::vector<std::pair<std::string, int32_t>>;
  Layout Offsets() const {
    Layout layout;
    for (const auto& [address, macro] : View().deviceMacroSlots) {
      layout.emplace_back(macro->name.ToUtf8(), address - form_.first);
    }
    return layout;
  }
  Triple Memory(size_t profile, size_t button) const { return Bytes(*View().buttonTables[profile][button]); }
  Triple Mouse(int32_t profile, int32_t button) const { return T2WMouseBinding(F(), profile, button); }
  std::string MouseMacro(int32_t address) const { return T2WMouseMacroName(F(), address); }
  // The addresses the macro writes went to, in order.
  std::vector<int32_t> MacroWrites() const {
    std::vector<int32_t> addresses;
    const std::string entry = Entry("Device_Set_Macro_Buffer");
    for (const std::string& line : CallLog(F())) {
      if (line.rfind(entry + " ", 0) != 0) continue;
      const size_t at = line.find("arg=");
      addresses.push_back(at == std::string::npos ? -1 : std::stoi(line.substr(at + 4)));
    }
    return addresses;
  }
  size_t BindingWrites() const { return CountCalls(F(), Entry("Device_Set_Pro_File_Data")); }
  // Each address written at most once.
  static bool EachOnce(std::vector<int32_t> addresses) {
    std::sort(addresses.begin(), addresses.end());
    return std::adjacent_find(addresses.begin(), addresses.end()) == addresses.end();
  }
  void Refuse(const char* stem, int32_t count) {
    EMU(F(), emu_fail_call_ex)(Entry(stem).c_str(), 1, count, nullptr);
  }
  // Places fillers of size bytes until one no longer fits: a full mouse.
  void FillTheMouse(size_t size) {
    int32_t address = 0;
    for (int i = 0; i < 64; ++i) {
      if (AllocateDeviceMacro(F(), Make(size, u"filler"), address) != MacroSyncResult::Done) return;
    }
    FAIL() << "the mouse never filled";
  }

  SyncForm form_ = kT2W;
  MacroEntryPtr a, b, c;
};

class T2WMacroSync : public T2WMacroSyncBase, public ::testing::WithParamInterface<SyncForm> {
 protected:
  void SetUp() override {
    T2WMacroSyncBase::SetUp();
    SetUpForm(GetParam());
  }
};

INSTANTIATE_TEST_SUITE_P(Forms, T2WMacroSync, kForms, testsupport::CaseName());

// The same over each form and a table of cases.
template <class Case>
class T2WMacroSyncWith : public T2WMacroSyncBase, public ::testing::WithParamInterface<std::tuple<SyncForm, Case>> {
 protected:
  void SetUp() override {
    T2WMacroSyncBase::SetUp();
    SetUpForm(std::get<0>(this->GetParam()));
  }
};


// --- The layout after each change ------------------------------------------------------

TEST_P(T2WMacroSync, AnAddedMacroGoesBehindTheOthersAndEachMacroIsWrittenOnce) {
  auto d = Make(20, u"D");
  int32_t address = 0;
  ASSERT_EQ(AllocateDeviceMacro(F(), d, address), MacroSyncResult::Done);
  EXPECT_EQ(Offsets(), (Layout{{"A", 0}, {"B", 132}, {"C", 214}, {"D", 276}}));
  EXPECT_EQ(d->deviceIndex, form_.first + 276);
  EXPECT_EQ(address, d->deviceIndex);
  EXPECT_EQ(MacroWrites().size(), 4u);
  EXPECT_TRUE(EachOnce(MacroWrites()));
  EXPECT_EQ(MouseMacro(d->deviceIndex), "D");
  EXPECT_EQ(Mouse(1, 2), OnMacro(c->deviceIndex));
}

// A changed macro moves behind the others; every button follows its macro.
// Nothing is written before the placement: each macro once, by it alone.
TEST_P(T2WMacroSync, AChangedMacroMovesBehindTheOthersWithItsButtons) {
  a->data = Make(120, u"A", 0x33)->data;
  ASSERT_EQ(device::ResendDeviceMacros(F(), a), MacroSyncResult::Done);
  EXPECT_EQ(Offsets(), (Layout{{"B", 0}, {"C", 82}, {"A", 144}}));
  EXPECT_EQ(a->deviceIndex, form_.first + 144);
  EXPECT_EQ(b->deviceIndex, form_.first);
  EXPECT_EQ(MacroWrites().size(), 3u);
  EXPECT_TRUE(EachOnce(MacroWrites()));
  EXPECT_EQ(MacroWrites().back(), a->deviceIndex) << "the changed macro is written last";
  for (const auto& [profile, button, macro] :
       {std::tuple{0, 2, a}, std::tuple{0, 3, b}, std::tuple{1, 2, c}, std::tuple{1, 3, b}}) {
    EXPECT_EQ(Memory(profile, button), OnMacro(macro->deviceIndex)) << profile << "/" << button;
    EXPECT_EQ(Mouse(profile, button), OnMacro(macro->deviceIndex)) << profile << "/" << button;
  }
  EXPECT_EQ(MouseMacro(a->deviceIndex), "A");
  EXPECT_EQ(MouseMacro(form_.first), "B");
}

TEST_P(T2WMacroSync, ARenameRewritesOnlyThatMacroWhereItIs) {
  a->name = u"Alpha";
  ASSERT_EQ(device::SendMacroToDevice(F(), a), MacroSyncResult::Done);
  EXPECT_EQ(MacroWrites(), std::vector<int32_t>{form_.first});
  EXPECT_EQ(CallLog(F()).size(), 1u);
  EXPECT_EQ(Offsets(), (Layout{{"Alpha", 0}, {"B", 132}, {"C", 214}}));
  EXPECT_EQ(MouseMacro(form_.first), "Alpha");
  EXPECT_EQ(MouseMacro(form_.first + 132), "B");
}

// The release rule: the macro leaves the map, its buttons are cleared on
// the mouse, and the others stay where they are, each written once there.
TEST_P(T2WMacroSync, ADeletedMacroLeavesTheOthersWhereTheyAreAndItsButtonsCleared) {
  ASSERT_EQ(device::ReleaseDeviceSlot(F(), b), MacroSyncResult::Done);
  EXPECT_EQ(Offsets(), (Layout{{"A", 0}, {"C", 214}}));
  EXPECT_EQ(b->deviceIndex, -1);
  EXPECT_EQ(a->deviceIndex, form_.first);
  EXPECT_EQ(c->deviceIndex, form_.first + 214);
  EXPECT_EQ(MacroWrites(), (std::vector<int32_t>{form_.first, form_.first + 214}));
  EXPECT_EQ(BindingWrites(), 2u);
  for (const auto& [profile, button] : {std::pair{0, 3}, std::pair{1, 3}}) {
    EXPECT_EQ(Memory(profile, button), kCleared);
    EXPECT_EQ(Mouse(profile, button), kCleared);
  }
  EXPECT_EQ(Mouse(0, 2), OnMacro(form_.first));
  EXPECT_EQ(Mouse(1, 2), OnMacro(form_.first + 214));
  EXPECT_EQ(MouseMacro(form_.first + 214), "C");

  // The next placement lays the map out anew, the gap closed.
  ClearLogs();
  auto d = Make(20, u"D");
  int32_t address = 0;
  ASSERT_EQ(AllocateDeviceMacro(F(), d, address), MacroSyncResult::Done);
  EXPECT_EQ(Offsets(), (Layout{{"A", 0}, {"C", 132}, {"D", 194}}));
  EXPECT_EQ(Mouse(1, 2), OnMacro(form_.first + 132));
  EXPECT_TRUE(EachOnce(MacroWrites()));
}

// A deleted folder file takes all its macros off the mouse in one job: each
// button that played one of them is cleared once, and the macro left is
// written once where it was.
TEST_P(T2WMacroSync, AFilesMacrosLeaveTogetherAndTheRestIsWrittenOnce) {
  const auto off = Make(10, u"Off");
  const std::vector<MacroEntryPtr> file = {b, off, a};
  ASSERT_EQ(device::ReleaseDeviceSlots(F(), file), MacroSyncResult::Done);
  EXPECT_EQ(Offsets(), (Layout{{"C", 214}}));
  EXPECT_EQ(a->deviceIndex, -1);
  EXPECT_EQ(b->deviceIndex, -1);
  EXPECT_EQ(c->deviceIndex, form_.first + 214);
  EXPECT_EQ(MacroWrites(), (std::vector<int32_t>{form_.first + 214}));
  EXPECT_EQ(BindingWrites(), 3u) << "A's button and B's two";
  for (const auto& [profile, button] : {std::pair{0, 2}, std::pair{0, 3}, std::pair{1, 3}}) {
    EXPECT_EQ(Memory(profile, button), kCleared);
    EXPECT_EQ(Mouse(profile, button), kCleared);
  }
  EXPECT_EQ(Mouse(1, 2), OnMacro(form_.first + 214));
  EXPECT_EQ(MouseMacro(form_.first + 214), "C");

  // A file none of whose macros is on the mouse makes no call.
  ClearLogs();
  EXPECT_EQ(device::ReleaseDeviceSlots(F(), file), MacroSyncResult::NotOnDevice);
  EXPECT_EQ(device::ReleaseDeviceSlots(F(), {}), MacroSyncResult::NotOnDevice);
  EXPECT_TRUE(CallLog(F()).empty());
}

// The mouse refuses a binding write: reported, and the rest is done all the same.
TEST_P(T2WMacroSync, ARefusedWriteOfAFilesReleaseIsReported) {
  Refuse("Device_Set_Pro_File_Data", 1);
  const std::vector<MacroEntryPtr> file = {a, b};
  EXPECT_EQ(device::ReleaseDeviceSlots(F(), file), MacroSyncResult::Refused);
  EXPECT_EQ(Offsets(), (Layout{{"C", 214}}));
  EXPECT_EQ(BindingWrites(), 3u);
  EXPECT_EQ(MacroWrites(), (std::vector<int32_t>{form_.first + 214}));
}

// --- Identity ---------------------------------------------------------------------------

// An entry with the address, name and bytes of a macro on the mouse (the
// list's entry after the page read the mouse again) is not that macro:
// nothing is sent, released or moved for it.
TEST_P(T2WMacroSync, AnotherEntryAtTheSameAddressIsNotTheMacroOnTheMouse) {
  const auto lookalike = std::make_shared<MacroEntry>(*a);
  ASSERT_EQ(lookalike->deviceIndex, form_.first);
  const struct {
    const char* name;
    MacroSyncResult (*operation)(DeviceFamily, const MacroEntryPtr&);
  } kOperations[] = {{"rename", &device::SendMacroToDevice},
                     {"delete", &device::ReleaseDeviceSlot},
                     {"change", &device::ResendDeviceMacros}};
  for (const auto& op : kOperations) {
    EXPECT_EQ(op.operation(F(), lookalike), MacroSyncResult::NotOnDevice) << op.name;
    EXPECT_TRUE(CallLog(F()).empty()) << op.name;
    EXPECT_EQ(Offsets(), (Layout{{"A", 0}, {"B", 132}, {"C", 214}})) << op.name;
    EXPECT_EQ(View().deviceMacroSlots.at(form_.first), a) << op.name;
    EXPECT_EQ(Memory(0, 2), OnMacro(form_.first)) << op.name;
  }
  EXPECT_FALSE(device::DeviceAddressOf(F(), lookalike).has_value());
  EXPECT_EQ(device::DeviceAddressOf(F(), a), form_.first);
}

TEST_P(T2WMacroSync, AMacroOffTheMouseMakesNoCall) {
  auto off = Make(10, u"Off");
  for (auto operation : {&device::SendMacroToDevice, &device::ReleaseDeviceSlot, &device::ResendDeviceMacros}) {
    EXPECT_EQ(operation(F(), off), MacroSyncResult::NotOnDevice);
  }
  EXPECT_TRUE(CallLog(F()).empty());
  EXPECT_EQ(off->deviceIndex, -1);
}

// --- Does not fit, refused ----------------------------------------------------------------

// A full mouse is made by filling the map: the capacity is the program's rule.
TEST_P(T2WMacroSync, AChangedMacroThatNoLongerFitsLeavesTheMouseWithItsButtonsCleared) {
  FillTheMouse(form_.wideLengthField ? 2000 : 200);
  ClearLogs();
  a->data = Make(form_.wideLengthField ? 2016 : 224, u"A")->data;
  EXPECT_EQ(device::ResendDeviceMacros(F(), a), MacroSyncResult::DoesNotFit);
  EXPECT_EQ(a->deviceIndex, -1);
  EXPECT_FALSE(device::DeviceAddressOf(F(), a).has_value());
  EXPECT_EQ(Memory(0, 2), kCleared);
  EXPECT_EQ(Mouse(0, 2), kCleared);
  EXPECT_TRUE(EachOnce(MacroWrites()));
}

struct RefusalCase : testsupport::NamedCase {
  const char* refused;  // the entry point's stem, refused once
  MacroSyncResult (*operation)(DeviceFamily, const MacroEntryPtr&);
  bool onB;  // the operation acts on B, else on A (grown to 120 bytes)
};

using T2WMacroRefusals = T2WMacroSyncWith<RefusalCase>;

// A write the mouse refused is reported, not shown as done; every other
// write of the sequence is made all the same.
TEST_P(T2WMacroRefusals, ARefusedWriteIsReportedAndTheRestIsWritten) {
  const RefusalCase& r = std::get<1>(GetParam());
  const MacroEntryPtr macro = r.onB ? b : a;
  if (!r.onB) a->data = Make(120, u"A", 0x33)->data;
  const size_t mapped = View().deviceMacroSlots.size();
  Refuse(r.refused, 1);
  EXPECT_EQ(r.operation(F(), macro), MacroSyncResult::Refused);
  const std::vector<int32_t> writes = MacroWrites();
  EXPECT_TRUE(EachOnce(writes));
  if (r.operation == &device::ResendDeviceMacros) {
    EXPECT_EQ(writes.size(), mapped) << "every macro written";
    EXPECT_EQ(macro->deviceIndex, form_.first + 144);
  } else if (r.operation == &device::ReleaseDeviceSlot) {
    EXPECT_EQ(writes.size(), mapped - 1) << "every other macro written";
    EXPECT_EQ(BindingWrites(), 2u) << "every button of the macro cleared";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Writes, T2WMacroRefusals,
    ::testing::Combine(
        kForms, ::testing::Values(RefusalCase{{"SlotWriteOfAPlacement"}, "Device_Set_Macro_Buffer", &device::ResendDeviceMacros, false},
                                  RefusalCase{{"BindingWriteOfAPlacement"}, "Device_Set_Pro_File_Data", &device::ResendDeviceMacros, false},
                                  RefusalCase{{"SlotWriteOfARename"}, "Device_Set_Macro_Buffer", &device::SendMacroToDevice, true},
                                  RefusalCase{{"SlotWriteOfARelease"}, "Device_Set_Macro_Buffer", &device::ReleaseDeviceSlot, true},
                                  RefusalCase{{"BindingWriteOfARelease"}, "Device_Set_Pro_File_Data", &device::ReleaseDeviceSlot, true})),
    testsupport::PairedCaseName());

// A macro that would not have fitted, with a refused write on the way: the
// refusal comes first, so the caller reads the mouse back.
TEST_P(T2WMacroSync, ARefusalComesBeforeDoesNotFit) {
  FillTheMouse(form_.wideLengthField ? 2000 : 200);
  a->data = Make(form_.wideLengthField ? 2016 : 224, u"A")->data;
  Refuse("Device_Set_Pro_File_Data", 1);
  EXPECT_EQ(device::ResendDeviceMacros(F(), a), MacroSyncResult::Refused);
  EXPECT_EQ(a->deviceIndex, -1);
}

// --- A rename's fields ---------------------------------------------------------------------

struct NameCase : testsupport::NamedCase {
  std::u16string_view text;
  std::u16string_view sent;  // the units the field carries
};

class T2WRenameFields : public T2WMacroSyncBase,
                        public ::testing::WithParamInterface<std::tuple<SyncForm, NameCase>> {
 protected:
  void SetUp() override {
    T2WMacroSyncBase::SetUp();
    form_ = std::get<0>(GetParam());
    capture = SlotCapture{};
    capture.dataField = form_.dataField;
  }
};

// A rename at the first address: one write there, the name's units byte-
// swapped in a 32-byte field (16 units fill it with no terminator, more are
// cut), the unchanged bytes padded with zeros to the family's data field.
TEST_P(T2WRenameFields, ARenameAtTheFirstAddressSendsTheSwappedNameAndThePaddedBytes) {
  const NameCase& n = std::get<1>(GetParam());
  auto macro = Make(12, u"Old");
  View().deviceMacroSlots.clear();
  View().deviceMacroSlots[form_.first] = macro;
  macro->deviceIndex = form_.first;
  macro->name = n.text;
  {
    FieldSwap<PFN_Device_Set_Macro_Buffer_T2W> fake(Dll().*form_.setMacro, &CaptureSlot);
    ASSERT_EQ(device::SendMacroToDevice(F(), macro), MacroSyncResult::Done);
  }
  EXPECT_EQ(capture.calls, 1);
  EXPECT_EQ(capture.address, form_.first);
  EXPECT_EQ(capture.name, BigEndianName(n.sent, T2W_MACRO_NAME_FIELD_SIZE));
  std::vector<uint8_t> padded(form_.dataField, 0);
  std::copy(macro->data.begin(), macro->data.end(), padded.begin());
  EXPECT_EQ(capture.data, padded);
}

INSTANTIATE_TEST_SUITE_P(
    Names, T2WRenameFields,
    ::testing::Combine(kForms,
                       ::testing::Values(NameCase{{"Short"}, u"Fire", u"Fire"},
                                         NameCase{{"SixteenUnitsWithoutTerminator"}, u"ABCDEFGHIJKLMNOP", u"ABCDEFGHIJKLMNOP"},
                                         NameCase{{"SeventeenUnitsCut"}, u"ABCDEFGHIJKLMNOPQ", u"ABCDEFGHIJKLMNOP"})),
    testsupport::PairedCaseName());

// --- The assignment dialog's job -----------------------------------------------------------

// The edited button is known by its key mode and position: the dialog holds
// a copy of its binding. A macro only that button played leaves the mouse
// when the button gets another macro, and each macro is written once.
TEST_P(T2WMacroSync, AMacroOnlyTheEditedButtonPlayedLeavesWhenItGetsAnother) {
  const ButtonBinding copy = *View().buttonTables[0][2];
  auto d = Make(20, u"D");
  const ButtonMacroChange change = device::ChangeButtonMacro(F(), {.keyMode = 0, .buttonIndex = 2}, copy, copy, d);
  EXPECT_EQ(change.placed, MacroSyncResult::Done);
  EXPECT_EQ(change.released, MacroSyncResult::Done);
  EXPECT_EQ(Bytes(change.binding), OnMacro(d->deviceIndex));
  EXPECT_FALSE(device::DeviceAddressOf(F(), a).has_value());
  EXPECT_EQ(a->deviceIndex, -1);
  EXPECT_EQ(Offsets(), (Layout{{"B", 132}, {"C", 214}, {"D", 276}}));
  EXPECT_TRUE(EachOnce(MacroWrites()));
}

struct KeepCase : testsupport::NamedCase {
  device::EditedButton edited;
  size_t profile, button;  // where the old binding comes from
  MacroSyncResult released;
};

using T2WButtonRelease = T2WMacroSyncWith<KeepCase>;

// A button given a key: its old macro leaves the mouse only when no other
// button of either profile plays it; the others keep their addresses.
TEST_P(T2WButtonRelease, TheOldMacroLeavesOnlyWhenNoOtherButtonPlaysIt) {
  const KeepCase& k = std::get<1>(GetParam());
  const ButtonBinding old = *View().buttonTables[k.profile][k.button];
  const MacroEntryPtr oldMacro = device::DeviceMacroPlayedBy(F(), old);
  ASSERT_NE(oldMacro, nullptr);
  const ButtonBinding key{1, 2, 0, 0, old.buttonIndex};
  const ButtonMacroChange change = device::ChangeButtonMacro(F(), k.edited, old, key, nullptr);
  EXPECT_EQ(change.placed, MacroSyncResult::Done);
  EXPECT_EQ(change.released, k.released);
  EXPECT_EQ(Bytes(change.binding), Bytes(key));
  EXPECT_EQ(device::DeviceAddressOf(F(), oldMacro).has_value(), k.released != MacroSyncResult::Done);
  if (k.released == MacroSyncResult::Done) {
    EXPECT_EQ(MacroWrites().size(), 2u) << "the two others, each once where it is";
    EXPECT_EQ(BindingWrites(), 0u) << "the page writes the edited button";
  } else {
    EXPECT_TRUE(CallLog(F()).empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, T2WButtonRelease,
    ::testing::Combine(kForms,
                       ::testing::Values(KeepCase{{"OnlyUser"}, {0, 2}, 0, 2, MacroSyncResult::Done},
                                         KeepCase{{"OnlyUserInTheSecondKeyMode"}, {1, 2}, 1, 2, MacroSyncResult::Done},
                                         KeepCase{{"PlayedInTheOtherKeyMode"}, {0, 3}, 0, 3, MacroSyncResult::StillUsed},
                                         KeepCase{{"SamePositionOtherKeyMode"}, {1, 2}, 0, 2, MacroSyncResult::StillUsed})),
    testsupport::PairedCaseName());

// The read that follows a refusal: both tables and the macros they play as
// the mouse holds them.
TEST_P(T2WMacroSync, TheReadBackTakesTheMousesBindingsAndMacros) {
  View().buttonTables[0][2]->type = 0;
  View().deviceMacroSlots.clear();
  device::ReadBackT2WDeviceMacros(F());
  EXPECT_EQ(Memory(0, 2), OnMacro(form_.first));
  EXPECT_EQ(Offsets(), (Layout{{"A", 0}, {"B", 132}, {"C", 214}}));
  EXPECT_NE(View().deviceMacroSlots.at(form_.first), a) << "the mouse's own copy";
}

}  // namespace
