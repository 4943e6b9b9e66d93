// The N8Px device macro sync against the emulated mice, over the three
// families: replacing, removing and renaming a macro on the mouse, the
// bindings that follow each macro, the refusals told apart, and the macro
// entry points the sync calls.
#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "device/N8PxMacroSync.h"
#include "tests/device/DeviceOpsSupport.h"
#include "tests/support/NamedCases.h"

namespace {

using namespace deviceopstest;
using device::EditedButton;
using device::MacroSyncResult;
using F = DeviceFamily;
using Bytes4 = std::array<int, 4>;

struct Mouse : testsupport::NamedCase {
  DeviceFamily family;
  size_t bindingTables;
  size_t dataField;
};
const Mouse kN8PA{"N8PA", F::N8PA, 3, 224};
const Mouse kN8PC{"N8PC", F::N8PC, 3, 224};
const Mouse kN8RB{"N8RB", F::N8RB, 2, 488};

// A macro as the mouse holds it.
struct MouseMacro {
  std::string name;
  int32_t address;
  std::vector<uint8_t> data;
};

constexpr size_t kButtons = 6;

// The name of a case of (mouse, behaviour): "<mouse>_<behaviour>".
struct PairName {
  template <typename Info>
  std::string operator()(const Info& info) const {
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
  }
};

const char* ResultName(MacroSyncResult r) {
  switch (r) {
    case MacroSyncResult::Done: return "Done";
    case MacroSyncResult::NotOnDevice: return "NotOnDevice";
    case MacroSyncResult::StillUsed: return "StillUsed";
    case MacroSyncResult::DoesNotFit: return "DoesNotFit";
    case MacroSyncResult::Refused: return "Refused";
  }
  return "?";
}

class N8PxMacroSyncTest : public DeviceOpsTest {
 protected:
  void Start(DeviceFamily family) {
    family_ = family;
    ASSERT_TRUE(Dll().OpenDevice(family));
    // Every table of the family: left clicks on the mouse and in the buffers.
    for (size_t mode = 0; mode < View().buttonTables.size(); ++mode) {
      ButtonTable& table = View().buttonTables[mode];
      table.clear();
      for (size_t i = 0; i < kButtons; ++i) {
        auto b = std::make_shared<ButtonBinding>();
        b->type = 1;
        b->b1 = 1;
        b->buttonIndex = static_cast<int32_t>(i);
        table.push_back(b);
        ASSERT_TRUE(Dll().WriteButtonBinding(family, static_cast<int32_t>(mode), static_cast<int32_t>(i)));
      }
    }
  }

  device::N8PxView View() const { return device::N8PxViewOf(family_); }
  std::string Entry(const std::string& stem) const { return stem + base::CWideString(FamilyCode(family_)).ToUtf8(); }
  template <class Fn>
  Fn Export(const std::string& stem) const {
    return reinterpret_cast<Fn>(platform::GetProcAddress(Dll().Module(family_), Entry(stem).c_str()));
  }

  // Puts the macros on the mouse behind its others and reads the mirror;
  // the mirror's entries in the order given.
  std::vector<MacroEntryPtr> PutMacros(std::initializer_list<std::pair<std::u16string_view, std::vector<uint8_t>>> macros) {
    for (const auto& [name, data] : macros) {
      std::array<uint8_t, 16> field{};
      for (size_t i = 0; i < name.size() && i < 8; ++i) field[2 * i] = static_cast<uint8_t>(name[i]);
      EXPECT_TRUE(Dll().SetMacroData(family_, -1, field.data(), data.data(), static_cast<int32_t>(data.size())));
    }
    EXPECT_TRUE(Dll().ReadDeviceMacros(family_));
    ClearLogs();
    return {View().deviceMacroSlots.begin(), View().deviceMacroSlots.end()};
  }

  // Binds the button to the macro in the buffers and on the mouse.
  void Bind(size_t mode, size_t index, const MacroEntryPtr& macro) {
    ButtonBinding& b = *View().buttonTables[mode].at(index);
    b = MakeN8PxMacroBinding(macro->deviceIndex, static_cast<int32_t>(index));
    ASSERT_TRUE(Dll().WriteButtonBinding(family_, static_cast<int32_t>(mode), static_cast<int32_t>(index)));
    ClearLogs();
  }

  Bytes4 TableBinding(size_t mode, size_t index) const {
    const ButtonBinding& b = *View().buttonTables[mode].at(index);
    return {b.type, b.b1, b.b2, b.b3};
  }
  // What the mouse holds for the button, asked with the library's own numbers.
  Bytes4 MouseBinding(int32_t modePlus1, int32_t buttonPlus1) const {
    uint8_t t = 0, b1 = 0, b2 = 0, b3 = 0;
    EXPECT_EQ(Export<PFN_Devcie_Get_Macro_Key_N8PA>("Devcie_Get_Macro_Key_")(modePlus1, buttonPlus1, &t, &b1, &b2, &b3),
              0);
    return {t, b1, b2, b3};
  }
  std::vector<MouseMacro> MouseMacros() const {
    std::vector<MouseMacro> list;
    const auto get = Export<PFN_Device_Get_Macro_Data_N8PA>("Device_Get_Macro_Data_");
    for (int32_t position = 0;; ++position) {
      std::array<uint8_t, 32> name{};
      std::vector<uint8_t> data(512);
      int32_t address = 0, length = 0;
      if (get(position, name.data(), data.data(), &address, &length) != 0) break;
      std::string text;
      for (size_t i = 0; i + 1 < 16 && (name[i] != 0 || name[i + 1] != 0); i += 2) {
        text += static_cast<char>(name[i + 1]);  // stored swapped
      }
      data.resize(static_cast<size_t>(length));
      list.push_back({text, address, data});
    }
    ClearLogs();
    return list;
  }
  // The mouse's macro at the address the binding carries; fails when none is there.
  MouseMacro PlayedBy(const Bytes4& binding) const {
    const int32_t address = binding[1] * 256 + binding[2];
    for (const MouseMacro& m : MouseMacros()) {
      if (m.address == address) return m;
    }
    ADD_FAILURE() << "no macro at " << address;
    return {};
  }
  // The calls of the family since the last clear, with their index argument.
  std::vector<std::string> Calls() const {
    std::vector<std::string> calls;
    for (const std::string& line : CallLog(family_)) {
      std::string call = line.substr(0, line.find(' '));
      if (const size_t arg = line.find(" arg="); arg != std::string::npos) {
        call += "(" + line.substr(arg + 5, line.find(' ', arg + 5) - arg - 5) + ")";
      }
      calls.push_back(call);
    }
    return calls;
  }
  size_t Count(const std::string& stem) const { return CountCalls(family_, Entry(stem)); }
  void FailCall(const std::string& stem, int32_t onlyArg) {
    ASSERT_EQ(EMU(family_, emu_fail_call_ex)(Entry(stem).c_str(), 1, 1, &onlyArg), 0);
  }

  DeviceFamily family_ = F::N8PA;
};

class N8PxMacroSync : public N8PxMacroSyncTest, public ::testing::WithParamInterface<Mouse> {
 protected:
  void SetUp() override {
    N8PxMacroSyncTest::SetUp();
    Start(GetParam().family);
  }
};

INSTANTIATE_TEST_SUITE_P(Mice, N8PxMacroSync, ::testing::Values(kN8PA, kN8PC, kN8RB), testsupport::CaseName());

const std::vector<uint8_t> kA = {0x82, 0x04, 0x02, 0x04};
const std::vector<uint8_t> kB = {0x82, 0x05, 0x02, 0x05};
const std::vector<uint8_t> kC = {0x82, 0x06, 0x02, 0x06};
const std::vector<uint8_t> kD = {0x82, 0x07, 0x02, 0x07};

// --- Replace ---------------------------------------------------------------------

TEST_P(N8PxMacroSync, ReplacingTheThirdOfFourChecksDeletesAppendsReadsBackAndRebinds) {
  const auto m = PutMacros({{u"a", kA}, {u"b", kB}, {u"c", kC}, {u"d", kD}});
  Bind(0, 0, m[0]);
  Bind(0, 1, m[2]);
  Bind(1, 2, m[3]);
  Bind(1, 3, m[2]);
  m[2]->data = {0x82, 0x06, 0xFE, 0x00, 0x10, 0x02, 0x06};

  EXPECT_EQ(device::UpdateDeviceMacro(GetParam().family, m[2]), MacroSyncResult::Done);

  const std::vector<std::string> calls = Calls();
  const auto mouse = MouseMacros();
  ASSERT_EQ(mouse.size(), 4u);
  EXPECT_EQ(mouse[3].name, "c");
  EXPECT_EQ(mouse[3].data, m[2]->data);
  EXPECT_EQ(View().deviceMacroSlots, (MacroList{m[0], m[1], m[3], m[2]}));
  for (size_t k = 0; k < 4; ++k) EXPECT_EQ(View().deviceMacroSlots[k]->deviceIndex, mouse[k].address) << k;
  ASSERT_GE(calls.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 7), (std::vector<std::string>{Entry("Device_Check_Change_Macro_Length_") + "(2)",
                                            Entry("Device_Set_Macro_Data_") + "(2)",
                                            Entry("Device_Set_Macro_Data_") + "(-1)",
                                            Entry("Device_Get_Macro_Data_") + "(0)",
                                            Entry("Device_Get_Macro_Data_") + "(1)",
                                            Entry("Device_Get_Macro_Data_") + "(2)",
                                            Entry("Device_Get_Macro_Data_") + "(3)"}));
  // Every macro binding is written once, with its macro's address and b3 0.
  EXPECT_EQ(calls.size(), 11u);
  for (size_t k = 7; k < calls.size(); ++k) EXPECT_EQ(calls[k].rfind(Entry("Devcie_Set_Macro_Key_"), 0), 0u) << k;
  EXPECT_EQ(MouseBinding(1, 1), TableBinding(0, 0));
  EXPECT_EQ(MouseBinding(1, 2), TableBinding(0, 1));
  EXPECT_EQ(MouseBinding(2, 3), TableBinding(1, 2));
  EXPECT_EQ(MouseBinding(2, 4), TableBinding(1, 3));
  EXPECT_EQ(PlayedBy(TableBinding(0, 1)).name, "c");
  EXPECT_EQ(PlayedBy(TableBinding(1, 3)).name, "c");
  EXPECT_EQ(PlayedBy(TableBinding(1, 2)).name, "d");
  EXPECT_EQ(PlayedBy(TableBinding(0, 0)).name, "a");
  EXPECT_EQ(TableBinding(0, 1)[3], 0);
}

// The check answers from the device: a mouse without room for the longer
// macro refuses as an injected refusal does, before anything is deleted.
struct CheckRefusal : testsupport::NamedCase {
  bool deviceFull;
};
class N8PxLengthCheck : public N8PxMacroSyncTest,
                        public ::testing::WithParamInterface<std::tuple<Mouse, CheckRefusal>> {
 protected:
  void SetUp() override {
    N8PxMacroSyncTest::SetUp();
    Start(std::get<0>(GetParam()).family);
  }
};

TEST_P(N8PxLengthCheck, ARefusedLengthCheckEndsTheReplaceBeforeAnyDelete) {
  const auto m = PutMacros({{u"a", kA}, {u"b", kB}});
  Bind(0, 0, m[1]);
  const auto before = MouseMacros();
  const int32_t address = m[1]->deviceIndex;
  m[1]->data.assign(200, 0x21);
  if (std::get<1>(GetParam()).deviceFull) {
    ASSERT_EQ(EMU(family_, emu_set_limits)(100, 0, 0), 0);
  } else {
    FailCall("Device_Check_Change_Macro_Length_", 1);
  }

  EXPECT_EQ(device::UpdateDeviceMacro(family_, m[1]), MacroSyncResult::Refused);

  EXPECT_EQ(Calls(), (std::vector<std::string>{Entry("Device_Check_Change_Macro_Length_") + "(1)"}));
  EXPECT_EQ(MouseMacros().size(), before.size());
  EXPECT_EQ(MouseMacros()[1].data, kB);
  EXPECT_EQ(View().deviceMacroSlots, (MacroList{m[0], m[1]}));
  EXPECT_EQ(m[1]->deviceIndex, address);
  EXPECT_EQ(TableBinding(0, 0), (Bytes4{16, address >> 8, address & 0xFF, 0}));
}

INSTANTIATE_TEST_SUITE_P(Mice, N8PxLengthCheck,
                         ::testing::Combine(::testing::Values(kN8PA, kN8PC, kN8RB),
                                            ::testing::Values(CheckRefusal{"Refused", false},
                                                              CheckRefusal{"DeviceFull", true})),
                         PairName());

TEST_P(N8PxMacroSync, AMacroNotOnTheMouseIsNeitherReplacedRemovedNorRenamed) {
  PutMacros({{u"a", kA}});
  auto fresh = std::make_shared<MacroEntry>();
  fresh->name = u"fresh";
  fresh->data = kB;
  // An address kept from before a re-read does not put it on the mouse.
  auto stale = std::make_shared<MacroEntry>(*View().deviceMacroSlots[0]);
  for (const MacroEntryPtr& macro : {fresh, stale, MacroEntryPtr()}) {
    EXPECT_EQ(device::UpdateDeviceMacro(family_, macro), MacroSyncResult::NotOnDevice);
    EXPECT_EQ(device::RemoveDeviceMacro(family_, macro), MacroSyncResult::NotOnDevice);
    EXPECT_EQ(device::RenameDeviceMacro(family_, macro), MacroSyncResult::NotOnDevice);
  }
  EXPECT_TRUE(Calls().empty());
}

// Longer data than the family's field is cut to it: the library never gets
// more than the field (an N8RB macro of 489 bytes is sent as 488).
TEST_P(N8PxMacroSync, AMacroLongerThanTheFieldIsSentCutToIt) {
  const auto m = PutMacros({{u"a", kA}});
  m[0]->data.assign(GetParam().dataField + 1, 0x21);
  EXPECT_EQ(device::UpdateDeviceMacro(family_, m[0]), MacroSyncResult::Done);
  const auto mouse = MouseMacros();
  ASSERT_EQ(mouse.size(), 1u);
  EXPECT_EQ(mouse[0].data.size(), GetParam().dataField);
}

// --- Refusals ----------------------------------------------------------------------

// The append after the delete is refused: the macro is off the mouse, so its
// buttons are reset (key mode 0 to 00 00 00 00, the others to 00 01 01 00)
// and written; the other macro's buttons follow it to its new address.
TEST_P(N8PxMacroSync, ARefusedAppendAfterTheDeleteResetsAndWritesTheBindings) {
  const auto m = PutMacros({{u"a", kA}, {u"b", kB}});
  Bind(0, 0, m[0]);
  Bind(1, 1, m[0]);
  Bind(0, 2, m[1]);
  FailCall("Device_Set_Macro_Data_", -1);

  EXPECT_EQ(device::UpdateDeviceMacro(family_, m[0]), MacroSyncResult::Refused);

  EXPECT_EQ(View().deviceMacroSlots, (MacroList{m[1]}));
  EXPECT_EQ(m[0]->deviceIndex, -1);
  const auto mouse = MouseMacros();
  ASSERT_EQ(mouse.size(), 1u);
  EXPECT_EQ(TableBinding(0, 0), (Bytes4{0, 0, 0, 0}));
  EXPECT_EQ(TableBinding(1, 1), (Bytes4{0, 1, 1, 0}));
  EXPECT_EQ(MouseBinding(1, 1), (Bytes4{0, 0, 0, 0}));
  EXPECT_EQ(MouseBinding(2, 2), (Bytes4{0, 1, 1, 0}));
  EXPECT_EQ(MouseBinding(1, 3), (Bytes4{16, mouse[0].address >> 8, mouse[0].address & 0xFF, 0}));
}

// A refused delete changes nothing: the macro stays on the mouse and in the
// mirror, no binding is reset or written; so a panel keeps the macro.
TEST_P(N8PxMacroSync, ARefusedDeleteResetsNoBindingAndKeepsTheMacro) {
  const auto m = PutMacros({{u"a", kA}, {u"b", kB}});
  Bind(0, 0, m[1]);
  Bind(1, 0, m[1]);
  const int32_t address = m[1]->deviceIndex;
  FailCall("Device_Set_Macro_Data_", 1);

  EXPECT_EQ(device::RemoveDeviceMacro(family_, m[1]), MacroSyncResult::Refused);

  EXPECT_TRUE(device::IsOnDevice(View(), *m[1]));
  EXPECT_EQ(View().deviceMacroSlots, (MacroList{m[0], m[1]}));
  EXPECT_EQ(Count("Devcie_Set_Macro_Key_"), 0u);
  EXPECT_EQ(TableBinding(0, 0), (Bytes4{16, address >> 8, address & 0xFF, 0}));
  EXPECT_EQ(MouseMacros().size(), 2u);
}

// A delete the mouse took but a binding write it refused: the macro is gone
// (the panel drops it), and the refusal is still reported.
TEST_P(N8PxMacroSync, ARefusedBindingWriteAfterATakenDeleteIsReported) {
  const auto m = PutMacros({{u"a", kA}, {u"b", kB}});
  Bind(0, 3, m[0]);
  FailCall("Devcie_Set_Macro_Key_", 4);

  EXPECT_EQ(device::RemoveDeviceMacro(family_, m[0]), MacroSyncResult::Refused);

  EXPECT_FALSE(device::IsOnDevice(View(), *m[0]));
  EXPECT_EQ(View().deviceMacroSlots, (MacroList{m[1]}));
  EXPECT_EQ(MouseMacros().size(), 1u);
}

// --- Remove ------------------------------------------------------------------------

// Two buttons of key mode 1 play the macro: both are reset to 00 01 01 00 and
// written with the library's key mode 2 and their button numbers + 1.
TEST_P(N8PxMacroSync, RemovingResetsTwoProfileOneButtonsWrittenWithProfileNumberTwo) {
  const auto m = PutMacros({{u"a", kA}, {u"b", kB}});
  Bind(1, 2, m[0]);
  Bind(1, 4, m[0]);
  Bind(0, 2, m[1]);

  EXPECT_EQ(device::RemoveDeviceMacro(family_, m[0]), MacroSyncResult::Done);

  const std::vector<std::string> calls = Calls();
  EXPECT_EQ(View().deviceMacroSlots, (MacroList{m[1]}));
  EXPECT_EQ(m[0]->deviceIndex, -1);
  EXPECT_EQ(TableBinding(1, 2), (Bytes4{0, 1, 1, 0}));
  EXPECT_EQ(TableBinding(1, 4), (Bytes4{0, 1, 1, 0}));
  EXPECT_EQ(MouseBinding(2, 3), (Bytes4{0, 1, 1, 0}));
  EXPECT_EQ(MouseBinding(2, 5), (Bytes4{0, 1, 1, 0}));
  EXPECT_EQ(MouseBinding(1, 3), TableBinding(0, 2));
  EXPECT_EQ(PlayedBy(TableBinding(0, 2)).name, "b");
  EXPECT_EQ(calls.front(), Entry("Device_Set_Macro_Data_") + "(0)");
  // Button 3 of key mode 0 follows "b", button 3 of key mode 1 is reset.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), Entry("Devcie_Set_Macro_Key_") + "(3)"), 2);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), Entry("Devcie_Set_Macro_Key_") + "(5)"), 1);
}

// A deleted folder file's macros leave one after another; the addresses are
// read back once and every binding is written once at the end, those of the
// removed macros reset, the others following their macros.
TEST_P(N8PxMacroSync, AFilesMacrosAreDeletedInTurnAndTheButtonsRewrittenOnce) {
  const auto m = PutMacros({{u"a", kA}, {u"b", kB}, {u"c", kC}, {u"d", kD}});
  Bind(0, 0, m[0]);
  Bind(0, 1, m[1]);
  Bind(0, 4, m[1]);
  Bind(1, 2, m[3]);
  Bind(1, 3, m[2]);
  const auto off = std::make_shared<MacroEntry>();
  off->name = u"off";
  const std::vector<MacroEntryPtr> file = {m[1], off, m[3]};

  EXPECT_EQ(device::RemoveDeviceMacros(family_, file), MacroSyncResult::Done);

  const std::vector<std::string> calls = Calls();
  ASSERT_GE(calls.size(), 4u);
  // b at position 1, then d, moved up to position 2.
  EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 4),
            (std::vector<std::string>{Entry("Device_Set_Macro_Data_") + "(1)", Entry("Device_Set_Macro_Data_") + "(2)",
                                      Entry("Device_Get_Macro_Data_") + "(0)",
                                      Entry("Device_Get_Macro_Data_") + "(1)"}));
  EXPECT_EQ(Count("Devcie_Set_Macro_Key_"), 5u) << "each macro binding once";
  EXPECT_EQ(calls.size(), 9u);
  EXPECT_EQ(View().deviceMacroSlots, (MacroList{m[0], m[2]}));
  EXPECT_EQ(m[1]->deviceIndex, -1);
  EXPECT_EQ(m[3]->deviceIndex, -1);
  const auto mouse = MouseMacros();
  ASSERT_EQ(mouse.size(), 2u);
  EXPECT_EQ(m[2]->deviceIndex, mouse[1].address);
  EXPECT_EQ(TableBinding(0, 1), (Bytes4{0, 0, 0, 0}));
  EXPECT_EQ(TableBinding(0, 4), (Bytes4{0, 0, 0, 0}));
  EXPECT_EQ(TableBinding(1, 2), (Bytes4{0, 1, 1, 0}));
  EXPECT_EQ(MouseBinding(1, 2), TableBinding(0, 1));
  EXPECT_EQ(MouseBinding(2, 3), TableBinding(1, 2));
  EXPECT_EQ(PlayedBy(TableBinding(0, 0)).name, "a");
  EXPECT_EQ(PlayedBy(TableBinding(1, 3)).name, "c");
  EXPECT_EQ(MouseBinding(2, 4), TableBinding(1, 3));

  // Nothing of the file on the mouse any more: no call.
  ClearLogs();
  EXPECT_EQ(device::RemoveDeviceMacros(family_, file), MacroSyncResult::NotOnDevice);
  EXPECT_TRUE(Calls().empty());
}

// The mouse refuses one delete: that macro and its buttons stay, the other
// macro of the file goes all the same, and the refusal is reported.
TEST_P(N8PxMacroSync, ARefusedDeleteOfAFilesMacroKeepsItAndTheOthersGo) {
  const auto m = PutMacros({{u"a", kA}, {u"b", kB}, {u"c", kC}});
  Bind(0, 1, m[1]);
  Bind(0, 2, m[2]);
  const int32_t bAddress = m[1]->deviceIndex;
  FailCall("Device_Set_Macro_Data_", 1);
  const std::vector<MacroEntryPtr> file = {m[1], m[2]};

  EXPECT_EQ(device::RemoveDeviceMacros(family_, file), MacroSyncResult::Refused);

  EXPECT_TRUE(device::IsOnDevice(View(), *m[1]));
  EXPECT_FALSE(device::IsOnDevice(View(), *m[2]));
  EXPECT_EQ(View().deviceMacroSlots, (MacroList{m[0], m[1]}));
  EXPECT_EQ(TableBinding(0, 2), (Bytes4{0, 0, 0, 0}));
  EXPECT_EQ(TableBinding(0, 1), (Bytes4{16, bAddress >> 8, bAddress & 0xFF, 0}));
  EXPECT_EQ(PlayedBy(TableBinding(0, 1)).name, "b");
}

// The N8RB has two binding tables: what follows a change touches key modes 0
// and 1 only, and every write it makes is one the mouse takes.
TEST_P(N8PxMacroSync, RebindingTouchesTheFamilysTablesOnly) {
  const auto m = PutMacros({{u"a", kA}, {u"b", kB}});
  for (size_t mode = 0; mode < GetParam().bindingTables; ++mode) Bind(mode, 1, m[1]);
  m[0]->data = kC;

  EXPECT_EQ(device::UpdateDeviceMacro(family_, m[0]), MacroSyncResult::Done);

  EXPECT_EQ(View().buttonTables.size(), GetParam().bindingTables);
  EXPECT_EQ(Count("Devcie_Set_Macro_Key_"), GetParam().bindingTables);
  for (size_t mode = 0; mode < GetParam().bindingTables; ++mode) {
    EXPECT_EQ(PlayedBy(TableBinding(mode, 1)).name, "b") << mode;
    EXPECT_EQ(MouseBinding(static_cast<int32_t>(mode) + 1, 2), TableBinding(mode, 1)) << mode;
  }
}

// --- Identity --------------------------------------------------------------------

// "Fire", "fire" and a second "Fire", each on its own button: whichever is
// replaced or removed, every other button keeps playing its own macro (by
// name, ignoring case or taking the last match, they would swap).
struct IdentityCase : testsupport::NamedCase {
  size_t changed;
  bool remove;
};
class N8PxMacroIdentity : public N8PxMacroSyncTest, public ::testing::WithParamInterface<IdentityCase> {
 protected:
  void SetUp() override {
    N8PxMacroSyncTest::SetUp();
    Start(F::N8PA);
  }
};

TEST_P(N8PxMacroIdentity, EachMacroKeepsItsOwnButtons) {
  const auto m = PutMacros({{u"Fire", kA}, {u"fire", kB}, {u"Fire", kC}});
  for (size_t k = 0; k < 3; ++k) {
    Bind(0, k, m[k]);
    Bind(1, k + 3, m[k]);
  }
  const size_t changed = GetParam().changed;
  m[changed]->data.push_back(0x00);
  const MacroSyncResult result = GetParam().remove ? device::RemoveDeviceMacro(family_, m[changed])
                                                   : device::UpdateDeviceMacro(family_, m[changed]);
  EXPECT_EQ(result, MacroSyncResult::Done) << ResultName(result);

  for (size_t k = 0; k < 3; ++k) {
    if (GetParam().remove && k == changed) {
      EXPECT_EQ(TableBinding(0, k), (Bytes4{0, 0, 0, 0}));
      continue;
    }
    for (const Bytes4& binding : {TableBinding(0, k), TableBinding(1, k + 3)}) {
      const MouseMacro played = PlayedBy(binding);
      EXPECT_EQ(played.data, m[k]->data) << "button of macro " << k << " plays " << played.name;
    }
    EXPECT_EQ(MouseBinding(1, static_cast<int32_t>(k) + 1), TableBinding(0, k));
  }
}

INSTANTIATE_TEST_SUITE_P(Macros, N8PxMacroIdentity,
                         ::testing::Values(IdentityCase{"FirstFireReplaced", 0, false},
                                           IdentityCase{"LowerCaseFireReplaced", 1, false},
                                           IdentityCase{"SecondFireReplaced", 2, false},
                                           IdentityCase{"FirstFireRemoved", 0, true},
                                           IdentityCase{"LowerCaseFireRemoved", 1, true}),
                         testsupport::CaseName());

// --- Rename ------------------------------------------------------------------------

TEST_P(N8PxMacroSync, RenamingSendsTheSwappedNameToTheMacrosAddress) {
  const auto m = PutMacros({{u"a", kA}, {u"b", kB}});
  // An entry of an earlier read at the same address takes the name too.
  auto twin = std::make_shared<MacroEntry>(*m[1]);
  View().deviceMacroSlots.push_back(twin);
  m[1]->name = u"Renamed9";
  ClearLogs();

  EXPECT_EQ(device::RenameDeviceMacro(family_, m[1]), MacroSyncResult::Done);

  EXPECT_EQ(Calls(), (std::vector<std::string>{Entry("Device_Set_Macro_Name_") + "(" +
                                               std::to_string(m[1]->deviceIndex) + ")"}));
  std::array<uint8_t, 32> name{};
  std::vector<uint8_t> data(512);
  int32_t address = 0, length = 0;
  ASSERT_EQ(Export<PFN_Device_Get_Macro_Data_N8PA>("Device_Get_Macro_Data_")(1, name.data(), data.data(), &address,
                                                                              &length),
            0);
  EXPECT_EQ(std::vector<uint8_t>(name.begin(), name.begin() + 16), BigEndianName(u"Renamed9", 16));
  EXPECT_EQ(twin->name, u"Renamed9");
  EXPECT_EQ(m[0]->name, u"a");
}

TEST_P(N8PxMacroSync, ARefusedRenameKeepsTheMirrorsNames) {
  const auto m = PutMacros({{u"a", kA}});
  auto twin = std::make_shared<MacroEntry>(*m[0]);
  View().deviceMacroSlots.push_back(twin);
  m[0]->name = u"new";
  FailCall("Device_Set_Macro_Name_", m[0]->deviceIndex);
  EXPECT_EQ(device::RenameDeviceMacro(family_, m[0]), MacroSyncResult::Refused);
  EXPECT_EQ(twin->name, u"a");
}

// --- The assignment dialog's release -------------------------------------------

// The dialog edits a copy of its button's binding: the button is known by
// its key mode and index, so a macro only it plays is deleted. A macro
// another button plays stays; a refused delete is told apart from that.
struct ReleaseCase : testsupport::NamedCase {
  bool otherButtonPlaysIt;
  bool deleteRefused;
  bool noMacroThere;
  MacroSyncResult result;
  size_t macrosLeft;
};
class N8PxMacroRelease : public N8PxMacroSyncTest,
                         public ::testing::WithParamInterface<std::tuple<Mouse, ReleaseCase>> {
 protected:
  void SetUp() override {
    N8PxMacroSyncTest::SetUp();
    Start(std::get<0>(GetParam()).family);
  }
};

TEST_P(N8PxMacroRelease, TheEditedButtonIsKnownByItsKeyModeAndIndex) {
  const ReleaseCase& c = std::get<1>(GetParam());
  const auto m = PutMacros({{u"a", kA}, {u"b", kB}});
  View().profile = 1;
  Bind(1, 2, m[0]);
  Bind(0, 4, m[1]);
  if (c.otherButtonPlaysIt) Bind(0, 2, m[0]);
  if (c.deleteRefused) FailCall("Device_Set_Macro_Data_", 0);
  const int32_t bound = m[0]->deviceIndex;
  const int32_t address = c.noMacroThere ? 0x4321 : bound;

  device::N8PxMacroSync sync(family_, EditedButton{.keyMode = 1, .buttonIndex = 2});
  const MacroSyncResult result = sync.Release(address);

  EXPECT_EQ(result, c.result) << ResultName(result);
  EXPECT_EQ(MouseMacros().size(), c.macrosLeft);
  EXPECT_EQ(View().deviceMacroSlots.size(), c.macrosLeft);
  EXPECT_EQ(device::IsOnDevice(View(), *m[0]), c.macrosLeft == 2);
  // The edited button is the dialog's to write; the other follows its macro.
  EXPECT_EQ(TableBinding(1, 2), (Bytes4{16, bound >> 8, bound & 0xFF, 0}));
  EXPECT_EQ(PlayedBy(TableBinding(0, 4)).name, "b");
  EXPECT_EQ(MouseBinding(1, 5), TableBinding(0, 4));
}

INSTANTIATE_TEST_SUITE_P(
    Mice, N8PxMacroRelease,
    ::testing::Combine(
        ::testing::Values(kN8PA, kN8PC, kN8RB),
        ::testing::Values(ReleaseCase{"OnlyTheEditedButtonPlaysIt", false, false, false, MacroSyncResult::Done, 1},
                          ReleaseCase{"AnotherButtonPlaysIt", true, false, false, MacroSyncResult::StillUsed, 2},
                          ReleaseCase{"TheDeleteIsRefused", false, true, false, MacroSyncResult::Refused, 2},
                          ReleaseCase{"NoMacroThere", false, false, true, MacroSyncResult::NotOnDevice, 2})),
    PairName());

// --- Terminating a recording's bytes ------------------------------------------

struct TerminateCase : testsupport::NamedCase {
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> expected;
};
class N8PxTerminate : public DeviceOpsTest, public ::testing::WithParamInterface<TerminateCase> {};

TEST_P(N8PxTerminate, TheBytesEndWithZero) {
  auto macro = std::make_shared<MacroEntry>();
  macro->data = GetParam().bytes;
  device::TerminateMacroData(F::N8PA, macro);
  EXPECT_EQ(macro->data, GetParam().expected);
  device::TerminateMacroData(F::N8PA, nullptr);
  EXPECT_TRUE(CallLog(F::N8PA).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, N8PxTerminate,
    ::testing::Values(TerminateCase{"EndingWithZero", {0xFD, 0x01, 0x00}, {0xFD, 0x01, 0x00}},
                      TerminateCase{"EndingOtherwise", {0xFD, 0x01, 0x05}, {0xFD, 0x01, 0x05, 0x00}},
                      TerminateCase{"Empty", {}, {0x00}},
                      TerminateCase{"FillingTheField", std::vector<uint8_t>(224, 0x21), std::vector<uint8_t>(224, 0x21)}),
    testsupport::CaseName());

TEST_F(DeviceOpsTest, N8PxMacroSync_TheN8rbFieldTakesMoreBeforeItIsFull) {
  auto macro = std::make_shared<MacroEntry>();
  macro->data.assign(224, 0x21);
  device::TerminateMacroData(F::N8RB, macro);
  EXPECT_EQ(macro->data.size(), 225u);
}

// --- The entry points ------------------------------------------------------------

TEST_P(N8PxMacroSync, TheLengthCheckAnswersForThePositionGiven) {
  PutMacros({{u"a", kA}});
  EXPECT_TRUE(Dll().CheckMacroLength(family_, 0, static_cast<int32_t>(GetParam().dataField)));
  EXPECT_FALSE(Dll().CheckMacroLength(family_, 0, static_cast<int32_t>(GetParam().dataField) + 1));
  EXPECT_FALSE(Dll().CheckMacroLength(family_, 1, 4)) << "no macro there";
  EXPECT_EQ(Calls(), (std::vector<std::string>{Entry("Device_Check_Change_Macro_Length_") + "(0)",
                                               Entry("Device_Check_Change_Macro_Length_") + "(0)",
                                               Entry("Device_Check_Change_Macro_Length_") + "(1)"}));
}

TEST_P(N8PxMacroSync, TheNameIsSentSwappedAndTheCallersBufferKept) {
  const auto m = PutMacros({{u"a", kA}});
  std::array<uint8_t, 16> name{};
  const std::u16string_view text = u"Zy\u00e9";
  for (size_t i = 0; i < text.size(); ++i) {
    name[2 * i] = static_cast<uint8_t>(text[i] & 0xFF);
    name[2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
  }
  const auto sent = name;
  EXPECT_TRUE(Dll().SetMacroName(family_, m[0]->deviceIndex, name.data()));
  EXPECT_EQ(name, sent);
  std::array<uint8_t, 32> stored{};
  std::vector<uint8_t> data(512);
  int32_t address = 0, length = 0;
  ASSERT_EQ(Export<PFN_Device_Get_Macro_Data_N8PA>("Device_Get_Macro_Data_")(0, stored.data(), data.data(), &address,
                                                                              &length),
            0);
  EXPECT_EQ(std::vector<uint8_t>(stored.begin(), stored.begin() + 16), BigEndianName(text, 16));
  EXPECT_FALSE(Dll().SetMacroName(family_, m[0]->deviceIndex + 1, name.data())) << "no macro at that address";
  EXPECT_FALSE(Dll().SetMacroName(family_, m[0]->deviceIndex, nullptr));
}

TEST_F(DeviceOpsTest, N8PxMacroSync_TheNewEntryPointsAreNoneOfOtherFamilies) {
  const std::array<uint8_t, 16> name{};
  EXPECT_FALSE(Dll().CheckMacroLength(F::T2W, 0, 4));
  EXPECT_FALSE(Dll().SetMacroName(F::T2W_Driver, 289, name.data()));
  EXPECT_TRUE(CallLog(F::T2W).empty());
  EXPECT_TRUE(CallLog(F::T2W_Driver).empty());
}

}  // namespace
