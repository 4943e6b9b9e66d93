// The macro tab of the N8Px button assignment dialog and the upkeep of the
// device's macro list, against the emulated mice.
#include <gtest/gtest.h>

#include "kit/TreeView.h"
#include "tests/editors/KeyEditSupport.h"
#include "tests/editors/WorkerHost.h"
#include "tests/support/NamedCases.h"

namespace keyedittest {
namespace {

constexpr DeviceFamily kN8PA = DeviceFamily::N8PA;

// The device's list as (name, address), read afresh.
struct DeviceMacro {
  std::string name;
  int32_t address;
  bool operator==(const DeviceMacro&) const = default;
};
std::vector<DeviceMacro> DeviceList(DeviceFamily family) {
  std::vector<DeviceMacro> list;
  for (int32_t position = 0;; ++position) {
    std::array<uint8_t, 32> name{};
    std::vector<uint8_t> data(512);
    int32_t address = 0, length = 0;
    const int32_t result =
        family == kN8PA ? Dll().Call_Device_Get_Macro_Data_N8PA(position, name.data(), data.data(), &address, &length)
                        : Dll().Call_Device_Get_Macro_Data_N8RB(position, name.data(), data.data(), &address, &length);
    if (result != 0) break;
    std::string text;
    for (size_t i = 0; i + 1 < 16 && name[i + 1] != 0; i += 2) text += static_cast<char>(name[i + 1]);  // stored swapped
    list.push_back({text, address});
  }
  return list;
}

AssignmentBytes MacroBytes(int32_t address) {
  return {16, static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address & 0xFF), 0};
}

class N8PAMacroAssign : public KeyEditTest {
 protected:
  // The device holds "first" and "second" (mirrored); the list file holds
  // both of them as the mirror's entries, plus "fresh" that is not on the
  // device. Key mode 0: button 0 left click, button 1 "first", button 2 "second".
  void SetUp() override {
    KeyEditTest::SetUp();
    PutOnDevice(kN8PA, u"first", {0x81, 0x04, 0x01, 0x04});
    PutOnDevice(kN8PA, u"second", {0x81, 0x05, 0x01, 0x05, 0x81, 0x06});
    ASSERT_TRUE(Dll().ReadDeviceMacros(kN8PA));
    ASSERT_EQ(DeviceMacroSlots_N8PA.size(), 2u);
    first = DeviceMacroSlots_N8PA[0];
    second = DeviceMacroSlots_N8PA[1];
    fresh = Macro(u"fresh");
    MacroList_N8PA = {first, second, fresh};
    SetTable(ButtonTables_N8PA, 0,
             {kLeftClick, MacroBytes(first->deviceIndex), MacroBytes(second->deviceIndex)});
    edited = ButtonTables_N8PA[0][1];
    deviceopstest::ClearLogs();
  }

  // Chooses row `row` of the macro list (none for -1) and presses OK, in
  // the dialog over the owner given (the test's plain window by default).
  bool ChooseListMacro(int row, kit::CWindowWnd* owner = nullptr) {
    return Edit(
        DeviceFamily::N8PA, *edited,
        [row](UiDriver& d, kit::CWindowWnd&) {
          ASSERT_TRUE(d.Click(u"base_macro_setting_N8PA"));
          EXPECT_TRUE(d.Visible(u"result_macro_file_value_N8PA"));
          if (row >= 0) {
            ASSERT_TRUE(d.SelectItem(u"result_macro_file_value_N8PA", row));
          }
          d.Click(u"btn_ok_N8PA");
        },
        owner);
  }
  bool ChooseStandard(int item) {
    return Edit(DeviceFamily::N8PA, *edited, [item](UiDriver& d, kit::CWindowWnd&) {
      d.Click(u"standard_mouse_keys_setting_N8PA");
      ASSERT_TRUE(d.SelectItem(u"result_standard_mouse_keys_value_N8PA", item));
      d.Click(u"btn_ok_N8PA");
    });
  }
  static size_t MacroCalls() {
    return CountCalls(kN8PA, "Device_Set_Macro_Data_N8PA") + CountCalls(kN8PA, "Device_Get_Macro_Data_N8PA");
  }

  MacroEntryPtr first, second, fresh;
  ButtonBindingPtr edited;
};

TEST_F(N8PAMacroAssign, TheListShowsTheMacroListInOrder) {
  std::vector<std::string> rows;
  Edit(DeviceFamily::N8PA, *edited, [&](UiDriver& d, kit::CWindowWnd&) {
    auto* list = d.Get<kit::CListUI>(u"result_macro_file_value_N8PA");
    for (int i = 0; i < list->GetCount(); ++i) rows.push_back(list->GetItemAt(i)->GetText().ToUtf8());
    d.Click(u"btn_cancel_N8PA");
  });
  EXPECT_EQ(rows, (std::vector<std::string>{"first", "second", "fresh"}));
}

TEST_F(N8PAMacroAssign, AMacroOnTheDeviceIsBoundWithoutADeviceCall) {
  ButtonTables_N8PA[0][1] = Binding(1, kRightClick);
  edited = ButtonTables_N8PA[0][1];
  EXPECT_TRUE(ChooseListMacro(1));
  EXPECT_EQ(Show(BytesOf(*edited)), Show(MacroBytes(second->deviceIndex)));
  EXPECT_EQ(MacroCalls(), 0u);
}

TEST_F(N8PAMacroAssign, ChoosingTheButtonsOwnMacroAgainChangesNothingOnTheDevice) {
  const auto before = DeviceList(kN8PA);
  EXPECT_TRUE(ChooseListMacro(0));
  EXPECT_EQ(Show(BytesOf(*edited)), Show(MacroBytes(first->deviceIndex)));
  EXPECT_EQ(CountCalls(kN8PA, "Device_Set_Macro_Data_N8PA"), 0u);
  EXPECT_EQ(DeviceList(kN8PA), before);
}

TEST_F(N8PAMacroAssign, AFreshMacroIsAppendedAndBoundToTheAddressReadBack) {
  ButtonTables_N8PA[0][1] = Binding(1, kRightClick);
  edited = ButtonTables_N8PA[0][1];
  EXPECT_TRUE(ChooseListMacro(2));
  const auto device = DeviceList(kN8PA);
  ASSERT_EQ(device.size(), 3u);
  EXPECT_EQ(device[2].name, "fresh");
  EXPECT_EQ(Show(BytesOf(*edited)), Show(MacroBytes(device[2].address)));
  EXPECT_EQ(fresh->deviceIndex, device[2].address);
  ASSERT_EQ(DeviceMacroSlots_N8PA.size(), 3u);
  EXPECT_EQ(DeviceMacroSlots_N8PA[2], fresh);
}

TEST_F(N8PAMacroAssign, AFreshMacroIsAppendedEvenWhenOneOfItsNameIsOnTheDevice) {
  MacroList_N8PA.push_back(Macro(u"second"));
  ButtonTables_N8PA[0][1] = Binding(1, kRightClick);
  edited = ButtonTables_N8PA[0][1];
  EXPECT_TRUE(ChooseListMacro(3));
  const auto device = DeviceList(kN8PA);
  ASSERT_EQ(device.size(), 3u);
  EXPECT_EQ(Show(BytesOf(*edited)), Show(MacroBytes(device[2].address)));
}

TEST_F(N8PAMacroAssign, ATenCharacterNameIsSentWithItsFirstEight) {
  MacroList_N8PA.push_back(Macro(u"abcdefghij"));
  EXPECT_TRUE(ChooseListMacro(3));
  const auto device = DeviceList(kN8PA);
  ASSERT_FALSE(device.empty());
  EXPECT_EQ(device.back().name, "abcdefgh");
}

TEST_F(N8PAMacroAssign, LeavingASoleUseMacroDeletesItAndRepointsTheOthers) {
  const int32_t secondBefore = second->deviceIndex;
  EXPECT_TRUE(ChooseStandard(1));
  EXPECT_EQ(Show(BytesOf(*edited)), Show(kRightClick));
  const auto device = DeviceList(kN8PA);
  ASSERT_EQ(device.size(), 1u);
  EXPECT_EQ(device[0].name, "second");
  EXPECT_NE(device[0].address, secondBefore);  // the emulated list packs its entries
  ASSERT_EQ(DeviceMacroSlots_N8PA.size(), 1u);
  EXPECT_EQ(DeviceMacroSlots_N8PA[0], second);
  EXPECT_EQ(second->deviceIndex, device[0].address);
  EXPECT_EQ(first->deviceIndex, -1);
  // The other button follows its macro, in the table and on the device.
  EXPECT_EQ(Show(BytesOf(*ButtonTables_N8PA[0][2])), Show(MacroBytes(device[0].address)));
  uint8_t t = 0, b1 = 0, b2 = 0, b3 = 0;
  ASSERT_EQ(Dll().Call_Devcie_Get_Macro_Key_N8PA(1, 3, &t, &b1, &b2, &b3), 0);
  EXPECT_EQ(Show({t, b1, b2, b3}), Show(MacroBytes(device[0].address)));
}

TEST_F(N8PAMacroAssign, AMacroAnotherButtonUsesStaysOnTheDevice) {
  SetTable(ButtonTables_N8PA, 2, {MacroBytes(first->deviceIndex)});
  EXPECT_TRUE(ChooseStandard(1));
  EXPECT_EQ(DeviceList(kN8PA).size(), 2u);
  EXPECT_EQ(CountCalls(kN8PA, "Device_Set_Macro_Data_N8PA"), 0u);
}

// The binding is worked out first: with no macro chosen nothing is released.
TEST_F(N8PAMacroAssign, TheMacroTabWithoutAChoiceKeepsTheButtonsMacro) {
  EXPECT_TRUE(ChooseListMacro(-1));
  EXPECT_EQ(Show(BytesOf(*edited)), Show(MacroBytes(first->deviceIndex)));
  EXPECT_EQ(DeviceList(kN8PA).size(), 2u);
  EXPECT_EQ(CountCalls(kN8PA, "Device_Set_Macro_Data_N8PA"), 0u);
}

TEST_F(N8PAMacroAssign, ARefusedAppendKeepsTheBindingAndTheOldMacro) {
  EMU(kN8PA, emu_fail_call)("Device_Set_Macro_Data_N8PA", 1);
  EXPECT_TRUE(ChooseListMacro(2));
  EMU(kN8PA, emu_fail_call)("Device_Set_Macro_Data_N8PA", 0);
  EXPECT_EQ(Show(BytesOf(*edited)), Show(MacroBytes(first->deviceIndex)));
  EXPECT_EQ(DeviceList(kN8PA).size(), 2u);
  EXPECT_EQ(DeviceMacroSlots_N8PA.size(), 2u);
  EXPECT_EQ(fresh->deviceIndex, -1);
}

TEST_F(N8PAMacroAssign, AFailedReadBackKeepsTheBindingAndTheMirrorInStep) {
  int32_t position = 2;
  EMU(kN8PA, emu_fail_call_ex)("Device_Get_Macro_Data_N8PA", 1, 1, &position);
  EXPECT_TRUE(ChooseListMacro(2));
  EXPECT_EQ(Show(BytesOf(*edited)), Show(MacroBytes(first->deviceIndex)));
  // The device took the macro, so the mirror holds it at the same position.
  ASSERT_EQ(DeviceList(kN8PA).size(), 3u);
  ASSERT_EQ(DeviceMacroSlots_N8PA.size(), 3u);
  EXPECT_EQ(DeviceMacroSlots_N8PA[2], fresh);
  EXPECT_EQ(fresh->deviceIndex, -1);
}

// An entry left at -1 by a failed read-back must not make the next fresh
// macro count as on the device (it would be bound to FF FF).
TEST_F(N8PAMacroAssign, AnEntryWithoutAddressNeverCountsAsOnTheDevice) {
  ButtonTables_N8PA[0][1] = Binding(1, kRightClick);
  edited = ButtonTables_N8PA[0][1];
  int32_t position = 2;
  EMU(kN8PA, emu_fail_call_ex)("Device_Get_Macro_Data_N8PA", 1, 1, &position);
  EXPECT_TRUE(ChooseListMacro(2));
  ASSERT_EQ(fresh->deviceIndex, -1);
  auto another = Macro(u"another");
  MacroList_N8PA.push_back(another);
  deviceopstest::ClearLogs();
  EXPECT_TRUE(ChooseListMacro(3));
  EXPECT_EQ(CountCalls(kN8PA, "Device_Set_Macro_Data_N8PA"), 1u);
  const auto device = DeviceList(kN8PA);
  ASSERT_EQ(device.size(), 4u);
  EXPECT_EQ(device[3].name, "another");
  EXPECT_EQ(Show(BytesOf(*edited)), Show(MacroBytes(device[3].address)));
}

// The button's sole-use macro goes after the new one was placed; the edited
// binding then takes its new macro's address as re-read after the deletion.
TEST_F(N8PAMacroAssign, ReplacingASoleUseMacroBindsTheNewMacrosAddressAfterTheDeletion) {
  EXPECT_TRUE(ChooseListMacro(2));
  const auto device = DeviceList(kN8PA);
  ASSERT_EQ(device.size(), 2u);
  EXPECT_EQ(device[0].name, "second");
  EXPECT_EQ(device[1].name, "fresh");
  EXPECT_EQ(Show(BytesOf(*edited)), Show(MacroBytes(device[1].address)));
  EXPECT_EQ(fresh->deviceIndex, device[1].address);
  EXPECT_EQ(Show(BytesOf(*ButtonTables_N8PA[0][2])), Show(MacroBytes(device[0].address)));
}

// Over the program's main window the append and the release of the old
// macro run on its device worker, one job each, and the dialog waits for
// the addresses they read back.
TEST_F(N8PAMacroAssign, OverTheMainWindowTheDeviceWorkerAppendsAndReleases) {
  editortest::HostWindow window(u"<VerticalLayout/>", {});
  const int threadsBefore = window.Host().ThreadsStarted();
  EXPECT_TRUE(ChooseListMacro(2, &window.Host()));
  EXPECT_EQ(window.Host().ThreadsStarted(), threadsBefore + 2);
  const auto device = DeviceList(kN8PA);
  ASSERT_EQ(device.size(), 2u);
  EXPECT_EQ(device[1].name, "fresh");
  EXPECT_EQ(Show(BytesOf(*edited)), Show(MacroBytes(device[1].address)));
  EXPECT_EQ(Show(BytesOf(*ButtonTables_N8PA[0][2])), Show(MacroBytes(device[0].address)));
  EXPECT_TRUE(window.Host().DeviceWorkerIdle());
}

TEST_F(N8PAMacroAssign, TheN8RBCountsItsTwoTables) {
  PutOnDevice(DeviceFamily::N8RB, u"rb", {0x81, 0x04});
  ASSERT_TRUE(Dll().ReadDeviceMacros(DeviceFamily::N8RB));
  const int32_t address = DeviceMacroSlots_N8RB[0]->deviceIndex;
  SetTable(ButtonTables_N8RB, 0, {kLeftClick, MacroBytes(address)});
  SetTable(ButtonTables_N8RB, 1, {kLeftClick, MacroBytes(address)});
  EXPECT_TRUE(Edit(DeviceFamily::N8RB, *ButtonTables_N8RB[0][1], [](UiDriver& d, kit::CWindowWnd&) {
    d.SelectItem(u"result_standard_mouse_keys_value_N8RB", 1);
    d.Click(u"btn_ok_N8RB");
  }));
  EXPECT_EQ(DeviceList(DeviceFamily::N8RB).size(), 1u);
  // The page opens the dialog on a button of the key mode it shows.
  DeviceState_N8RB.profile = 1;
  EXPECT_TRUE(Edit(DeviceFamily::N8RB, *ButtonTables_N8RB[1][1], [](UiDriver& d, kit::CWindowWnd&) {
    d.SelectItem(u"result_standard_mouse_keys_value_N8RB", 1);
    d.Click(u"btn_ok_N8RB");
  }));
  EXPECT_TRUE(DeviceList(DeviceFamily::N8RB).empty());
}

// --- A re-read in between ---------------------------------------------------------

struct ReReadCase : testsupport::NamedCase {
  int row;              // of the macro list: 0 "first", 1 "second"
  const char* chosen;   // the macro's name
  size_t deviceMacros;  // the device's list after the choice
};

class N8PAMacroAfterReRead : public N8PAMacroAssign, public ::testing::WithParamInterface<ReReadCase> {};

// Between two reads "first" left the device and "second" moved down to the
// address "first" had; the list still holds both entries of the read before.
TEST_P(N8PAMacroAfterReRead, AMacroChosenAfterTheMacrosMovedBindsThatMacro) {
  ButtonTables_N8PA[0][1] = Binding(1, kRightClick);
  edited = ButtonTables_N8PA[0][1];
  ASSERT_TRUE(Dll().SetMacroData(kN8PA, 0, nullptr, nullptr, 0));
  ASSERT_TRUE(Dll().ReadDeviceMacros(kN8PA));
  deviceopstest::ClearLogs();

  EXPECT_TRUE(ChooseListMacro(GetParam().row));
  const auto device = DeviceList(kN8PA);
  ASSERT_EQ(device.size(), GetParam().deviceMacros);
  const auto bound = std::find_if(device.begin(), device.end(), [&](const DeviceMacro& m) {
    return Show(MacroBytes(m.address)) == Show(BytesOf(*edited));
  });
  ASSERT_NE(bound, device.end()) << Show(BytesOf(*edited)) << " names no macro on the device";
  EXPECT_EQ(bound->name, GetParam().chosen);
}

INSTANTIATE_TEST_SUITE_P(Macros, N8PAMacroAfterReRead,
                         ::testing::Values(ReReadCase{{"OneTheDeviceStillHoldsIsNotAppendedAgain"}, 1, "second", 1},
                                           ReReadCase{{"OneTheDeviceLostIsAppended"}, 0, "first", 2}),
                         testsupport::CaseName());

// --- The key-mode-1 special binding -------------------------------------------------

struct SpecialCase : testsupport::NamedCase {
  DeviceFamily family;
  int32_t ledStripVariant;
  AssignmentBytes special;
};

// A real mouse hands out addresses of its own: here its second macro sits
// at the address the special binding's bytes 1 and 2 spell. Key mode 1:
// button 0 left click, button 1 the special binding, button 2 the first
// macro, which only it plays.
class SpecialBindingTest : public KeyEditTest, public ::testing::WithParamInterface<SpecialCase> {
 protected:
  void SetUp() override {
    KeyEditTest::SetUp();
    const SpecialCase& c = GetParam();
    device::N8PxView view = device::N8PxViewOf(c.family);
    if (view.uartLedVariant != nullptr) *view.uartLedVariant = c.ledStripVariant;
    view.profile = 1;
    PutOnDevice(c.family, u"first", {0x81, 0x04, 0x01, 0x04});
    PutOnDevice(c.family, u"second", {0x81, 0x05, 0x01, 0x05});
    ASSERT_TRUE(Dll().ReadDeviceMacros(c.family));
    ASSERT_EQ(view.deviceMacroSlots.size(), 2u);
    view.deviceMacroSlots[1]->deviceIndex = c.special.b1 * 256 + c.special.b2;
    ASSERT_GE(view.buttonTables.size(), 2u);
    SetTable(view.buttonTables, 1, {kLeftClick, c.special, MacroBytes(view.deviceMacroSlots[0]->deviceIndex)});
    tables_ = view.buttonTables;
    deviceopstest::ClearLogs();
  }
  ButtonTable& Mode1() { return tables_[1]; }
  // Chooses the right click for the button and presses OK.
  bool ChooseRightClick(ButtonBinding& binding) {
    const base::CWideString code(Family(GetParam().family).code);
    return Edit(GetParam().family, binding, [code](UiDriver& d, kit::CWindowWnd&) {
      d.Click(u"standard_mouse_keys_setting_" + code);
      ASSERT_TRUE(d.SelectItem(u"result_standard_mouse_keys_value_" + code, 1));
      d.Click(u"btn_ok_" + code);
    });
  }
  std::string SetMacroData() const {
    return "Device_Set_Macro_Data_" + base::CWideString(Family(GetParam().family).code).ToUtf8();
  }
  std::string SetMacroKey() const {
    return "Devcie_Set_Macro_Key_" + base::CWideString(Family(GetParam().family).code).ToUtf8();
  }

  std::span<ButtonTable> tables_;
};

TEST_P(SpecialBindingTest, LeavingItReleasesNoMacro) {
  EXPECT_TRUE(ChooseRightClick(*Mode1()[1]));
  EXPECT_EQ(Show(BytesOf(*Mode1()[1])), Show(kRightClick));
  EXPECT_EQ(CountCalls(GetParam().family, SetMacroData()), 0u);
  EXPECT_EQ(device::N8PxViewOf(GetParam().family).deviceMacroSlots.size(), 2u);
}

TEST_P(SpecialBindingTest, ItSurvivesTheReleaseOfAnotherButtonsMacro) {
  EXPECT_TRUE(ChooseRightClick(*Mode1()[2]));
  ASSERT_EQ(CountCalls(GetParam().family, SetMacroData()), 1u) << "the first macro is deleted";
  ASSERT_EQ(device::N8PxViewOf(GetParam().family).deviceMacroSlots.size(), 1u);
  EXPECT_EQ(Show(BytesOf(*Mode1()[1])), Show(GetParam().special));
  EXPECT_EQ(CountCalls(GetParam().family, SetMacroKey()), 0u) << "no other binding is rewritten";
}

INSTANTIATE_TEST_SUITE_P(
    Families, SpecialBindingTest,
    ::testing::Values(SpecialCase{{"N8PA"}, DeviceFamily::N8PA, 0, {0x10, 0x07, 0x10, 0xFF}},
                      SpecialCase{{"N8PA_LedStrip"}, DeviceFamily::N8PA, 1, {0x10, 0x01, 0x22, 0xFF}},
                      SpecialCase{{"N8PC"}, DeviceFamily::N8PC, 0, {0x10, 0x06, 0xA0, 0xFF}},
                      SpecialCase{{"N8RB"}, DeviceFamily::N8RB, 0, {0x10, 0x01, 0x30, 0xFF}}),
    testsupport::CaseName());

// --- The folder tree ----------------------------------------------------------------

class N8PAMacroTree : public N8PAMacroAssign {
 protected:
  void SetUp() override {
    N8PAMacroAssign::SetUp();
    DeviceState_N8PA.usesMacroFolders = 1;
    MacroFolderMap_N8PA.clear();
    MacroFolderMap_N8PA[u"ab.hexcd.hex"] = {Macro(u"inner1"), Macro(u"inner2")};
    MacroFolderMap_N8PA[u"zz.hex"] = {first};
  }
  // Opens the tree, expands every file and chooses row `row`.
  bool ChooseTreeRow(int row, std::vector<std::string>* texts = nullptr) {
    return Edit(DeviceFamily::N8PA, *edited, [row, texts](UiDriver& d, kit::CWindowWnd&) {
      ASSERT_TRUE(d.Click(u"base_macro_setting_N8PA"));
      EXPECT_TRUE(d.Visible(u"result_macro_folder_value_N8PA"));
      auto* tree = d.Get<kit::CTreeViewUI>(u"result_macro_folder_value_N8PA");
      tree->ExpandNode(true);
      if (texts != nullptr) {
        for (int i = 0; i < tree->GetCount(); ++i) {
          texts->push_back(dynamic_cast<kit::CTreeNodeUI*>(tree->GetItemAt(i))->GetItemText().ToUtf8());
        }
      }
      ASSERT_TRUE(d.SelectItem(u"result_macro_folder_value_N8PA", row));
      d.Click(u"btn_ok_N8PA");
    });
  }
};

TEST_F(N8PAMacroTree, FilesShowWithoutTheirFinalHexAndTheirMacrosCanBeChosen) {
  std::vector<std::string> texts;
  EXPECT_TRUE(ChooseTreeRow(2, &texts));
  EXPECT_EQ(texts, (std::vector<std::string>{"ab.hexcd", "inner1", "inner2", "zz", "first"}));
  const auto device = DeviceList(kN8PA);
  ASSERT_EQ(device.back().name, "inner2");
  EXPECT_EQ(Show(BytesOf(*edited)), Show(MacroBytes(device.back().address)));
}

TEST_F(N8PAMacroTree, NodesTakeTheSampleNodesColours) {
  kit::Color text = 0, hot = 0, selected = 0;
  Edit(DeviceFamily::N8PA, *edited, [&](UiDriver& d, kit::CWindowWnd&) {
    auto* tree = d.Get<kit::CTreeViewUI>(u"result_macro_folder_value_N8PA");
    auto* node = dynamic_cast<kit::CTreeNodeUI*>(tree->GetItemAt(1));
    ASSERT_NE(node, nullptr);
    text = node->GetItemTextColor();
    hot = node->GetItemHotTextColor();
    selected = node->GetSelectedItemTextColor();
    d.Click(u"btn_cancel_N8PA");
  });
  EXPECT_EQ(text, 0xFFE6E9EFu);
  EXPECT_EQ(hot, 0xFFFFFFFFu);
  EXPECT_EQ(selected, 0xFF7FB2FFu);
}

TEST_F(N8PAMacroTree, AFileNodeChangesNothingAndReleasesNothing) {
  EXPECT_TRUE(ChooseTreeRow(0));
  EXPECT_EQ(Show(BytesOf(*edited)), Show(MacroBytes(first->deviceIndex)));
  EXPECT_EQ(DeviceList(kN8PA).size(), 2u);
  EXPECT_EQ(CountCalls(kN8PA, "Device_Set_Macro_Data_N8PA"), 0u);
}

}  // namespace
}  // namespace keyedittest
