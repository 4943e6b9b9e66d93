// The macro tab of the T2W and T2W driver button assignment dialog and the
// upkeep of the device's macro buffer, against the emulated mice.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "kit/TreeView.h"
#include "platform/DeviceEvents.h"
#include "tests/editors/KeyEditSupport.h"
#include "tests/editors/T2WKeyEditSupport.h"
#include "tests/editors/WorkerHost.h"
#include "tests/support/NamedCases.h"

namespace keyedittest {
namespace {

using device::MacroSyncResult;

AssignmentBytes MacroBytes(int32_t address, uint8_t type = kT2WMacroBindingType) {
  return {type, static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address & 0xFF), 0};
}

// Profile 0: button 0 the left click, button 1 the right click, button 2
// "first", button 3 "second", both in the device's macro buffer. The macro
// list holds both, as the map's entries, and "fresh", which the device lacks.
class T2WMacroBase : public T2WDialogTest {
 protected:
  void SetUpFamily(DeviceFamily family) {
    UseFamily(family);
    View().buttonCount = 4;
    View().profile = 0;
    first = MakeMacro(10, u"first");
    second = MakeMacro(12, u"second");
    fresh = MakeMacro(14, u"fresh");
    SetTable(View().buttonTables, 0, {kLeftClick, kRightClick, kRightClick, kRightClick});
    SetTable(View().buttonTables, 1, {kLeftClick, kRightClick, kRightClick, kRightClick});
    int32_t address = 0;
    ASSERT_EQ(AllocateDeviceMacro(F(), first, address), MacroSyncResult::Done);
    ASSERT_EQ(AllocateDeviceMacro(F(), second, address), MacroSyncResult::Done);
    Bind(0, 2, first->deviceIndex);
    Bind(0, 3, second->deviceIndex);
    View().macroList = {first, second, fresh};
    deviceopstest::ClearLogs();
  }

  void Bind(size_t profile, size_t button, int32_t address) {
    const AssignmentBytes b = MacroBytes(address);
    View().buttonTables[profile][button] = Binding(static_cast<int32_t>(button), b);
  }

  // A macro of `size` bytes whose length field the emulated mouse understands.
  MacroEntryPtr MakeMacro(size_t size, std::u16string_view name, uint8_t firstByte = 0x11) const {
    auto macro = std::make_shared<MacroEntry>();
    macro->name = name;
    macro->data.assign(size, 0x22);
    macro->data[0] = firstByte;
    if (F() == DeviceFamily::T2W) {
      macro->data[1] = static_cast<uint8_t>(size - 2);
    } else {
      macro->data[1] = static_cast<uint8_t>((size - 3) >> 8);
      macro->data[2] = static_cast<uint8_t>(size - 3);
    }
    return macro;
  }

  // The name of the macro the mouse holds at the address; "-" for none.
  std::string DeviceMacroName(int32_t address) const { return deviceopstest::T2WMouseMacroName(F(), address); }
  size_t MacroWrites() const {
    return CountCalls(F(), "Device_Set_Macro_Buffer_" + code_.ToUtf8());
  }
  std::vector<int32_t> MapAddresses() const {
    std::vector<int32_t> addresses;
    for (const auto& [address, macro] : View().deviceMacroSlots) addresses.push_back(address);
    return addresses;
  }

  // Chooses row `row` of the macro list (none for -1) and presses OK.
  ButtonBinding ChooseListMacro(size_t button, int row, bool* ok = nullptr, kit::CWindowWnd* owner = nullptr,
                                pages::PanelHost* page = nullptr) {
    return EditButton(
        button,
        [&](UiDriver& d, kit::CWindowWnd&) {
          ASSERT_TRUE(d.Click(N(u"base_macro_setting")));
          EXPECT_TRUE(d.Visible(N(u"result_macro_file_value")));
          if (row >= 0) {
            ASSERT_TRUE(d.SelectItem(N(u"result_macro_file_value"), row));
          }
          d.Click(N(u"btn_ok"));
        },
        ok, owner, page);
  }
  ButtonBinding ChooseStandard(size_t button, int item, bool* ok = nullptr) {
    return EditButton(
        button,
        [&](UiDriver& d, kit::CWindowWnd&) {
          d.Click(N(u"standard_mouse_keys_setting"));
          ASSERT_TRUE(d.SelectItem(N(u"result_standard_mouse_keys_value"), item));
          d.Click(N(u"btn_ok"));
        },
        ok);
  }

  MacroEntryPtr first, second, fresh;
};

class T2WMacroAssign : public T2WMacroBase, public ::testing::WithParamInterface<FamilyCase> {
 protected:
  void SetUp() override {
    T2WMacroBase::SetUp();
    SetUpFamily(GetParam().family);
  }
};

INSTANTIATE_TEST_SUITE_P(Families, T2WMacroAssign, ::testing::Values(kT2W, kDriver), testsupport::CaseName());

TEST_P(T2WMacroAssign, AFreshMacroIsPlacedSentAndBoundToItsAddress) {
  bool ok = false;
  const ButtonBinding result = ChooseListMacro(1, 2, &ok);
  EXPECT_TRUE(ok);
  ASSERT_GT(fresh->deviceIndex, second->deviceIndex);
  EXPECT_EQ(Show(BytesOf(result)), Show(MacroBytes(fresh->deviceIndex)));
  EXPECT_EQ(View().deviceMacroSlots.at(fresh->deviceIndex), fresh);
  EXPECT_EQ(DeviceMacroName(fresh->deviceIndex), "fresh");
}

TEST_P(T2WMacroAssign, AMacroWhoseCodeStartsWithOneIsBoundWithTheOtherType) {
  View().macroList.push_back(MakeMacro(8, u"marked", 1));
  const ButtonBinding result = ChooseListMacro(1, 3);
  const MacroEntryPtr marked = View().macroList[3];
  EXPECT_EQ(Show(BytesOf(result)), Show(MacroBytes(marked->deviceIndex, kT2WMacroBindingTypeAlt)));
}

// The last user gives its macro up: the macro leaves the map and the others
// are sent again where they are, so no other binding has to follow them.
TEST_P(T2WMacroAssign, TheLastUsersReleaseResendsTheOthersAtTheirAddresses) {
  const int32_t firstAt = first->deviceIndex;
  const int32_t secondAt = second->deviceIndex;
  bool ok = false;
  const ButtonBinding result = ChooseStandard(2, 1, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(Show(BytesOf(result)), Show(kRightClick));
  EXPECT_EQ(MapAddresses(), std::vector<int32_t>{secondAt});
  EXPECT_EQ(View().deviceMacroSlots.at(secondAt), second);
  EXPECT_EQ(first->deviceIndex, -1);
  EXPECT_EQ(MacroWrites(), 1u);
  EXPECT_EQ(DeviceMacroName(secondAt), "second");
  EXPECT_EQ(Show(BytesOf(*View().buttonTables[0][3])), Show(MacroBytes(secondAt)));
  EXPECT_NE(firstAt, secondAt);
}

TEST_P(T2WMacroAssign, AMacroAButtonOfTheOtherProfilePlaysStays) {
  Bind(1, 3, first->deviceIndex);
  EXPECT_EQ(Show(BytesOf(ChooseStandard(2, 1))), Show(kRightClick));
  EXPECT_EQ(MapAddresses().size(), 2u);
  EXPECT_EQ(MacroWrites(), 0u);
}

TEST_P(T2WMacroAssign, ChoosingTheButtonsOwnMacroAgainKeepsIt) {
  const ButtonBinding result = ChooseListMacro(2, 0);
  EXPECT_EQ(Show(BytesOf(result)), Show(MacroBytes(first->deviceIndex)));
  EXPECT_EQ(View().deviceMacroSlots.at(first->deviceIndex), first);
  EXPECT_EQ(MapAddresses().size(), 2u);
}

// The binding is worked out first: with no macro chosen nothing is released.
TEST_P(T2WMacroAssign, TheMacroTabWithoutAChoiceKeepsTheButtonsMacro) {
  const ButtonBinding result = ChooseListMacro(2, -1);
  EXPECT_EQ(Show(BytesOf(result)), Show(MacroBytes(first->deviceIndex)));
  EXPECT_EQ(MapAddresses().size(), 2u);
  EXPECT_EQ(MacroWrites(), 0u);
}

// A macro the buffer cannot take: "*080", and the button keeps its old
// macro, which stays in the map and on the mouse.
TEST_P(T2WMacroAssign, AMacroThatDoesNotFitWarnsAndKeepsTheOldMacro) {
  // Fill the buffer until a macro of that size no longer fits.
  const size_t size = F() == DeviceFamily::T2W ? 200 : 2000;
  int32_t address = 0;
  for (int i = 0; i < 64; ++i) {
    if (AllocateDeviceMacro(F(), MakeMacro(size, u"filler"), address) != MacroSyncResult::Done) break;
  }
  View().macroList.push_back(MakeMacro(size, u"big"));
  deviceopstest::ClearLogs();
  const int32_t firstAt = first->deviceIndex;
  bool ok = true;
  const ButtonBinding result = ChooseListMacro(2, 3, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(warnings, std::vector<std::string>{"*080"});
  EXPECT_EQ(Show(BytesOf(result)), Show(MacroBytes(firstAt)));
  EXPECT_EQ(View().deviceMacroSlots.at(first->deviceIndex), first);
  EXPECT_EQ(DeviceMacroName(first->deviceIndex), "first");
}

// The mouse refuses the macro: no binding to it, the old macro kept, and the
// page hears of it and reads the macros back.
TEST_P(T2WMacroAssign, ARefusedMacroWriteIsReportedAndKeepsTheOldMacro) {
  RecordingHost page;
  const std::string entry = "Device_Set_Macro_Buffer_" + code_.ToUtf8();
  EMU(F(), emu_fail_call)(entry.c_str(), 1);
  const int32_t firstAt = first->deviceIndex;
  bool ok = true;
  const ButtonBinding result = ChooseListMacro(2, 2, &ok, nullptr, &page);
  EMU(F(), emu_fail_call)(entry.c_str(), 0);
  EXPECT_FALSE(ok);
  EXPECT_EQ(page.refusals, 1);
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(Show(BytesOf(result)), Show(MacroBytes(firstAt)));
  ASSERT_TRUE(View().deviceMacroSlots.contains(firstAt));
  EXPECT_EQ(View().deviceMacroSlots.at(firstAt)->name, u"first");
  EXPECT_EQ(DeviceMacroName(firstAt), "first");
}

// --- A re-read in between ---------------------------------------------------------

struct ReReadCase : testsupport::NamedCase {
  int row;             // of the macro list: 0 "first", 1 "second"
  const char* chosen;  // the macro's name
  size_t mapped;       // the device map's macros after the choice
};

class T2WMacroAfterReRead : public T2WMacroBase,
                            public ::testing::WithParamInterface<std::tuple<FamilyCase, ReReadCase>> {
 protected:
  void SetUp() override {
    T2WMacroBase::SetUp();
    SetUpFamily(std::get<0>(GetParam()).family);
  }
};

// Between two reads "first" left the mouse and "second" moved to the address
// "first" had; the read put the mouse's own copy of "second" in the map, and
// the list still holds both entries with the addresses of the read before.
TEST_P(T2WMacroAfterReRead, AMacroChosenAfterTheMacrosMovedBindsThatMacro) {
  const ReReadCase& c = std::get<1>(GetParam());
  const int32_t start = first->deviceIndex;
  View().deviceMacroSlots.clear();
  auto moved = std::make_shared<MacroEntry>(*second);
  int32_t address = 0;
  ASSERT_EQ(AllocateDeviceMacro(F(), moved, address), MacroSyncResult::Done);
  ASSERT_EQ(address, start);
  SetTable(View().buttonTables, 0, {kLeftClick, kRightClick, kRightClick, MacroBytes(start)});
  View().deviceMacroSlots.clear();
  ASSERT_TRUE(Dll().FetchBoundMacros(F()));
  ASSERT_EQ(MapAddresses(), std::vector<int32_t>{start});
  deviceopstest::ClearLogs();

  const ButtonBinding result = ChooseListMacro(1, c.row);
  const int32_t bound = BindingMacroAddress(ButtonBinding{result.type, result.b1, result.b2, 0, 0});
  EXPECT_EQ(DeviceMacroName(bound), c.chosen);
  EXPECT_EQ(View().deviceMacroSlots.size(), c.mapped);
  EXPECT_EQ(DeviceMacroName(start), "second") << "the other button's macro stays where it is";
  EXPECT_EQ(View().macroList[static_cast<size_t>(c.row)]->deviceIndex, c.mapped == 1 ? -1 : bound)
      << "a list entry the map does not hold keeps no address of the read before";
}

INSTANTIATE_TEST_SUITE_P(
    Macros, T2WMacroAfterReRead,
    ::testing::Combine(::testing::Values(kT2W, kDriver),
                       ::testing::Values(ReReadCase{{"OneTheMouseStillHoldsIsNotPlacedAgain"}, 1, "second", 1},
                                         ReReadCase{{"OneTheMouseLostIsPlaced"}, 0, "first", 2})),
    PairedCaseName());

// --- The folder tree ----------------------------------------------------------------

class T2WMacroTree : public T2WMacroAssign {
 protected:
  void SetUp() override {
    T2WMacroAssign::SetUp();
    View().usesMacroFolders = 1;
    View().macroFolderMap.clear();
    View().macroFolderMap[u"ab.hexcd.hex"] = {MakeMacro(6, u"inner1"), MakeMacro(8, u"inner2")};
    View().macroFolderMap[u"zz.hex"] = {first};
  }
  // Opens the tree, expands every file and chooses row `row`.
  ButtonBinding ChooseTreeRow(size_t button, int row, std::vector<std::string>* texts = nullptr) {
    return EditButton(button, [&](UiDriver& d, kit::CWindowWnd&) {
      ASSERT_TRUE(d.Click(N(u"base_macro_setting")));
      EXPECT_TRUE(d.Visible(N(u"result_macro_folder_value")));
      auto* tree = d.Get<kit::CTreeViewUI>(N(u"result_macro_folder_value"));
      tree->ExpandNode(true);
      if (texts != nullptr) {
        for (int i = 0; i < tree->GetCount(); ++i) {
          texts->push_back(dynamic_cast<kit::CTreeNodeUI*>(tree->GetItemAt(i))->GetItemText().ToUtf8());
        }
      }
      ASSERT_TRUE(d.SelectItem(N(u"result_macro_folder_value"), row));
      d.Click(N(u"btn_ok"));
    });
  }
};

INSTANTIATE_TEST_SUITE_P(Families, T2WMacroTree, ::testing::Values(kT2W, kDriver), testsupport::CaseName());

TEST_P(T2WMacroTree, FilesShowWithoutTheirFinalHexAndTheirMacrosCanBeChosen) {
  std::vector<std::string> texts;
  const ButtonBinding result = ChooseTreeRow(1, 2, &texts);
  EXPECT_EQ(texts, (std::vector<std::string>{"ab.hexcd", "inner1", "inner2", "zz", "first"}));
  const MacroEntryPtr inner2 = View().macroFolderMap[u"ab.hexcd.hex"][1];
  ASSERT_GE(inner2->deviceIndex, 0);
  EXPECT_EQ(Show(BytesOf(result)), Show(MacroBytes(inner2->deviceIndex)));
  EXPECT_EQ(DeviceMacroName(inner2->deviceIndex), "inner2");
}

TEST_P(T2WMacroTree, AFileNodeChangesNothingAndReleasesNothing) {
  const ButtonBinding result = ChooseTreeRow(2, 0);
  EXPECT_EQ(Show(BytesOf(result)), Show(MacroBytes(first->deviceIndex)));
  EXPECT_EQ(MapAddresses().size(), 2u);
  EXPECT_EQ(MacroWrites(), 0u);
}

// --- Over the program's main window ---------------------------------------------------

// The mouse unplugged and plugged in again while the dialog is up, over the
// program's own main window: the device changes wait for the dialog (nothing
// reads the mouse or rebuilds its tables meanwhile), and the choice reaches
// the copy the dialog was opened on.
TEST_P(T2WMacroAssign, AnUnplugAndReplugWhileOpenLeaveItsBindingIntact) {
  editortest::HostWindow window;
  // The window's page read the mouse into the buffers: the test's own go in again.
  SetUpFamily(GetParam().family);
  const std::string read = "ReadMCUDevice_" + code_.ToUtf8();
  bool untouchedWhileOpen = false;
  bool ok = false;
  const ButtonBinding result = EditButton(
      1,
      [&](UiDriver& d, kit::CWindowWnd&) {
        const ButtonBinding* table = View().buttonTables[0][1].get();
        deviceopstest::ClearLogs();
        ASSERT_EQ(EMU(F(), emu_unplug)(), 0);
        platform::EmitDeviceEvent(platform::DBT_DEVICEREMOVECOMPLETE);
        d.Pump();
        ASSERT_EQ(EMU(F(), emu_plug)(), 0);
        platform::EmitDeviceEvent(platform::DBT_DEVICEARRIVAL);
        d.Pump();
        untouchedWhileOpen = View().buttonTables[0][1].get() == table && CountCalls(F(), read) == 0;
        ASSERT_TRUE(d.Click(N(u"base_macro_setting")));
        ASSERT_TRUE(d.SelectItem(N(u"result_macro_file_value"), 2));
        d.Click(N(u"btn_ok"));
      },
      &ok, &window.Host());
  window.Settle();
  EXPECT_TRUE(untouchedWhileOpen);
  EXPECT_TRUE(ok);
  EXPECT_EQ(Show(BytesOf(result)), Show(MacroBytes(fresh->deviceIndex)));
  EXPECT_EQ(DeviceMacroName(fresh->deviceIndex), "fresh");
}

}  // namespace
}  // namespace keyedittest
