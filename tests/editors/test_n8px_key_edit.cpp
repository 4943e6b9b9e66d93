// The N8Px button assignment dialog, driven by control name with the real
// skins, key events injected through the hook chain, against the emulated mice.
#include <gtest/gtest.h>

#include "input/AssignmentText.h"
#include "kit/Controls.h"
#include "kit/PaintManager.h"
#include "platform/DebugOutput.h"
#include "platform/Hooks.h"
#include "tests/editors/KeyEditSupport.h"
#include "tests/editors/WorkerHost.h"
#include "tests/support/NamedCases.h"

namespace keyedittest {
namespace {

// Puts a left click on button 0 and a right click on button 1 of key mode 0, then runs a test's
// script inside the N8PA dialog opened on button 1. A script clicks tabs, picks items or injects
// keys and must end with a button that closes the dialog, as Edit returns only afterwards. The
// test then compares Edit's answer and the four bytes left in the binding. Tests for other key
// modes change the profile and fill that mode's table before opening the dialog.
class N8PAKeyEdit : public KeyEditTest {
 protected:
  // Key mode 0; button 0 the left click, button 1 (the edited one) the right click.
  void SetUp() override {
    KeyEditTest::SetUp();
    SetTable(ButtonTables_N8PA, 0, {kLeftClick, kRightClick});
    // Read from the table after SetTable has filled it, so the dialog edits the binding that
    // stands at button 1. A test that moves to another key mode has to point this at the new
    // table's entry.
    edited = ButtonTables_N8PA[0][1];
  }
  // Answers true when the dialog was accepted with OK or reset, even if the binding stayed the
  // same, and false after cancel, close or a refusal by the left click guard.
  bool EditN8PA(std::function<void(UiDriver&, kit::CWindowWnd&)> script) {
    return Edit(DeviceFamily::N8PA, *edited, std::move(script));
  }
  ButtonBindingPtr edited;
};

// --- Captured keys ------------------------------------------------------------

TEST_F(N8PAKeyEdit, ShiftAndCtrlTickedWithAGiveTheirBitsAndTheKey) {
  std::string shown;
  EXPECT_TRUE(EditN8PA([&](UiDriver& d, kit::CWindowWnd&) {
    ASSERT_TRUE(d.Click(u"user_defined_setting_N8PA"));
    EXPECT_TRUE(d.Visible(u"result_key_value_N8PA"));
    d.Click(u"ctrl_check_N8PA");
    d.Click(u"shift_check_N8PA");
    KeyDown(0xA0);  // the Shift key itself changes nothing
    KeyDown('A');
    shown = d.Text(u"result_key_value_N8PA").ToUtf8();
    d.Click(u"btn_ok_N8PA");
  }));
  EXPECT_EQ(shown, "Shift+Ctrl+A");
  EXPECT_EQ(Show(BytesOf(*edited)), Show({2, 3, 0, 0x04}));
}

// A combination fills both key bytes in the order pressed: A as 0x04 in the third, B as 0x05 in
// the fourth. A single key leaves the third byte 0. The gap is made on the virtual clock, so the
// test does not wait and the 499 ms are exact.
TEST_F(N8PAKeyEdit, TwoKeys499MsApartAreStoredAsACombination) {
  std::string shown;
  EXPECT_TRUE(EditN8PA([&](UiDriver& d, kit::CWindowWnd&) {
    d.Click(u"user_defined_setting_N8PA");
    KeyDown('A');
    platform::AdvanceVirtualClock(499);
    KeyDown('B');
    shown = d.Text(u"result_key_value_N8PA").ToUtf8();
    d.Click(u"btn_ok_N8PA");
  }));
  EXPECT_EQ(shown, "A+B");
  EXPECT_EQ(Show(BytesOf(*edited)), Show({2, 0, 0x04, 0x05}));
}

// B is pressed while the web tab is chosen, so its usage 0x05 must not turn up in the result.
// Coming back to the user defined tab keeps the A captured before, and OK stores that key alone.
TEST_F(N8PAKeyEdit, KeysAreCapturedOnlyWhileTheUserDefinedTabIsTheLastChosen) {
  EXPECT_TRUE(EditN8PA([&](UiDriver& d, kit::CWindowWnd&) {
    d.Click(u"user_defined_setting_N8PA");
    KeyDown('A');
    d.Click(u"web_setting_N8PA");
    platform::AdvanceVirtualClock(600);
    KeyDown('B');
    d.Click(u"user_defined_setting_N8PA");
    d.Click(u"btn_ok_N8PA");
  }));
  EXPECT_EQ(Show(BytesOf(*edited)), Show({2, 0, 0, 0x04}));
}

// The Win tick is bit 8 of the modifier byte. Both key bytes stay 0, and OK still accepts the
// binding without any key.
TEST_F(N8PAKeyEdit, OkWithoutAKeyGivesTheTickedModifiersAlone) {
  EXPECT_TRUE(EditN8PA([&](UiDriver& d, kit::CWindowWnd&) {
    d.Click(u"user_defined_setting_N8PA");
    d.Click(u"win_check_N8PA");
    d.Click(u"btn_ok_N8PA");
  }));
  EXPECT_EQ(Show(BytesOf(*edited)), Show({2, 8, 0, 0}));
}

// The text is rebuilt at each tick: Ctrl alone shows without a trailing plus sign, and unticking
// it gives the empty text back. A modifier ticked after the key is still put in front of it, as in
// Alt+A.
TEST_F(N8PAKeyEdit, TickingAndUntickingAModifierOnAnEmptyTextLeavesItEmpty) {
  std::string ticked, unticked, overKey;
  EditN8PA([&](UiDriver& d, kit::CWindowWnd&) {
    d.Click(u"user_defined_setting_N8PA");
    d.Click(u"ctrl_check_N8PA");
    ticked = d.Text(u"result_key_value_N8PA").ToUtf8();
    d.Click(u"ctrl_check_N8PA");
    unticked = d.Text(u"result_key_value_N8PA").ToUtf8();
    KeyDown('A');
    d.Click(u"alt_check_N8PA");
    overKey = d.Text(u"result_key_value_N8PA").ToUtf8();
    d.Click(u"btn_cancel_N8PA");
  });
  EXPECT_EQ(ticked, "Ctrl");
  EXPECT_EQ(unticked, "");
  EXPECT_EQ(overKey, "Alt+A");
}

// Which value controls each tab shows.
TEST_F(N8PAKeyEdit, EachTabShowsOnlyItsOwnValueControls) {
  // Collects the visible controls in the order of this list, each followed by a space, which is
  // why the expected strings end in one. A control missing from the list would go unnoticed, so a
  // new value control has to be added here.
  auto shown = [](UiDriver& d) {
    std::string names;
    for (const char16_t* name :
         {u"result_key_value_N8PA", u"check_layout_N8PA", u"result_standard_mouse_keys_value_N8PA",
          u"result_web_value_N8PA", u"result_macro_file_value_N8PA", u"result_macro_folder_value_N8PA"}) {
      if (d.Visible(name)) names += base::CWideString(name).ToUtf8() + " ";
    }
    return names;
  };
  std::string userDefined, web, macro;
  EditN8PA([&](UiDriver& d, kit::CWindowWnd&) {
    d.Click(u"user_defined_setting_N8PA");
    userDefined = shown(d);
    d.Click(u"web_setting_N8PA");
    web = shown(d);
    d.Click(u"base_macro_setting_N8PA");
    macro = shown(d);
    d.Click(u"btn_cancel_N8PA");
  });
  EXPECT_EQ(userDefined, "result_key_value_N8PA check_layout_N8PA ");
  EXPECT_EQ(web, "result_web_value_N8PA ");
  // The macro tab starts with the file value alone; the folder value is in the probed list and has
  // to be hidden.
  EXPECT_EQ(macro, "result_macro_file_value_N8PA ");
}

// --- Closing ---------------------------------------------------------------------

struct CloseCase : testsupport::NamedCase {
  // Control name of the button that ends the dialog. It has to match the skin's spelling exactly,
  // as the driver finds controls by name.
  const char16_t* button;
};
class N8PAKeyEditClose : public N8PAKeyEdit, public ::testing::WithParamInterface<CloseCase> {};

// Item 2 is chosen first because OK would turn it into 1, 4, 0, 0. An unchanged right click
// therefore shows that the choice was dropped, not that there was nothing to apply.
TEST_P(N8PAKeyEditClose, LeavesTheBindingAsItWas) {
  EXPECT_FALSE(EditN8PA([](UiDriver& d, kit::CWindowWnd&) {
    d.SelectItem(u"result_standard_mouse_keys_value_N8PA", 2);
    d.Click(GetParam().button);
  }));
  EXPECT_EQ(Show(BytesOf(*edited)), Show(kRightClick));
}

// The inner braces fill the NamedCase base, whose text CaseName uses to name each generated test.
// The other case tables in these tests are built the same way.
INSTANTIATE_TEST_SUITE_P(Buttons, N8PAKeyEditClose,
                         ::testing::Values(CloseCase{{"Cancel"}, u"btn_cancel_N8PA"},
                                           CloseCase{{"Close"}, u"btn_colse_N8PA"}),
                         testsupport::CaseName());

// Two tabs are visited, and the binding must come from the second: reset, like OK, applies the tab
// chosen last. Item 2 of the standard list has the value 4 behind the type byte 1.
TEST_F(N8PAKeyEdit, ResetAppliesTheChosenTabLikeOk) {
  EXPECT_TRUE(EditN8PA([](UiDriver& d, kit::CWindowWnd&) {
    d.Click(u"user_defined_setting_N8PA");
    d.Click(u"standard_mouse_keys_setting_N8PA");
    ASSERT_TRUE(d.SelectItem(u"result_standard_mouse_keys_value_N8PA", 2));
    d.Click(u"btn_reset_N8PA");
  }));
  EXPECT_EQ(Show(BytesOf(*edited)), Show({1, 4, 0, 0}));
}

// Accepting and changing are separate things here. OK closes the dialog with true although no item
// was chosen, and the old bytes stay.
TEST_F(N8PAKeyEdit, AListTabWithoutAChosenItemLeavesTheBinding) {
  EXPECT_TRUE(EditN8PA([](UiDriver& d, kit::CWindowWnd&) {
    d.Click(u"multimedia_setting_N8PA");
    d.Click(u"btn_ok_N8PA");
  }));
  EXPECT_EQ(Show(BytesOf(*edited)), Show(kRightClick));
}

struct ListCase : testsupport::NamedCase {
  const char16_t* tab;
  const char16_t* list;
  // Index from zero, while the case names count from one: StandardThird is item 2.
  int item;
  AssignmentBytes bytes;
};
class N8PAKeyEditList : public N8PAKeyEdit, public ::testing::WithParamInterface<ListCase> {};

// Covers one item from each list tab. The multimedia, web and PC tabs share the type byte 3 and
// differ in the two bytes after it, so a value written from the wrong list would show up.
TEST_P(N8PAKeyEditList, WritesTheItemsValue) {
  const ListCase& c = GetParam();
  EXPECT_TRUE(EditN8PA([&](UiDriver& d, kit::CWindowWnd&) {
    ASSERT_TRUE(d.Click(c.tab));
    ASSERT_TRUE(d.SelectItem(c.list, c.item));
    d.Click(u"btn_ok_N8PA");
  }));
  EXPECT_EQ(Show(BytesOf(*edited)), Show(c.bytes));
}

INSTANTIATE_TEST_SUITE_P(
    Tabs, N8PAKeyEditList,
    ::testing::Values(
        ListCase{{"StandardThird"}, u"standard_mouse_keys_setting_N8PA", u"result_standard_mouse_keys_value_N8PA", 2,
                 {1, 4, 0, 0}},
        ListCase{{"SpecialSecond"}, u"special_keys_setting_N8PA", u"result_special_keys_value_N8PA", 1,
                 {0x09, 0x00, 0x00, 0x00}},
        ListCase{{"MultimediaFirst"}, u"multimedia_setting_N8PA", u"result_multimedia_value_N8PA", 0,
                 {0x03, 0x00, 0xB5, 0x00}},
        ListCase{{"WebSecond"}, u"web_setting_N8PA", u"result_web_value_N8PA", 1, {0x03, 0x02, 0x23, 0x00}},
        ListCase{{"PcThird"}, u"pc_setting_N8PA", u"result_pc_value_N8PA", 2, {0x03, 0x01, 0x94, 0x00}}),
    testsupport::CaseName());

TEST_F(N8PAKeyEdit, ARapidFireKeyTakesItsCountTimeAndContinueFlag) {
  // Entry 1 belongs to the second fire key, which is item 19 of the special list. The count is 3
  // and the time 0x0123. In the result the count is the low digit of 0x93, and the time is split
  // high byte first into 0x01 and 0x23.
  DeviceState_N8PA.fireKeys[1] = {3, 0x0123, 0};
  DeviceState_N8PA.fireContinue[1] = 1;
  EXPECT_TRUE(EditN8PA([](UiDriver& d, kit::CWindowWnd&) {
    d.Click(u"special_keys_setting_N8PA");
    ASSERT_TRUE(d.SelectItem(u"result_special_keys_value_N8PA", 19));  // the second fire key ("*123")
    d.Click(u"btn_ok_N8PA");
  }));
  EXPECT_EQ(Show(BytesOf(*edited)), Show({6, 0x93, 0x01, 0x23}));
}

// --- The guard ---------------------------------------------------------------------

TEST_F(N8PAKeyEdit, TheOnlyLeftClickCannotBeGivenAway) {
  std::string shown;
  SetTable(ButtonTables_N8PA, 0, {kLeftClick, kRightClick});
  ButtonBindingPtr onlyLeft = ButtonTables_N8PA[0][0];
  EXPECT_FALSE(Edit(DeviceFamily::N8PA, *onlyLeft, [](UiDriver& d, kit::CWindowWnd&) {
    d.SelectItem(u"result_standard_mouse_keys_value_N8PA", 1);
    d.Click(u"btn_ok_N8PA");
  }));
  EXPECT_EQ(Show(BytesOf(*onlyLeft)), Show(kLeftClick));
  EXPECT_EQ(warnings, std::vector<std::string>{"*183"});
}

// The table has no left click at all, which must not block the edit that brings one back. No tab
// is clicked, since a dialog opened on a mouse click already applies the standard list.
TEST_F(N8PAKeyEdit, TheFirstStandardItemIsAlwaysAccepted) {
  SetTable(ButtonTables_N8PA, 0, {kRightClick, kRightClick});
  EXPECT_TRUE(Edit(DeviceFamily::N8PA, *ButtonTables_N8PA[0][1], [](UiDriver& d, kit::CWindowWnd&) {
    d.SelectItem(u"result_standard_mouse_keys_value_N8PA", 0);
    d.Click(u"btn_ok_N8PA");
  }));
  EXPECT_EQ(Show(BytesOf(*ButtonTables_N8PA[0][1])), Show(kLeftClick));
  EXPECT_TRUE(warnings.empty());
}

// In key mode 1 the special binding on the other button makes up for the missing left click, so
// button 0 may become a right click. Its fourth byte is 0 here, while the dialog writes 0xFF, so
// the guard must not insist on 0xFF.
TEST_F(N8PAKeyEdit, InKeyModeOneTheSpecialBindingElsewhereLetsTheLeftClickGo) {
  DeviceState_N8PA.profile = 1;
  SetTable(ButtonTables_N8PA, 1, {kLeftClick, {0x10, 0x07, 0x10, 0x00}});
  EXPECT_TRUE(Edit(DeviceFamily::N8PA, *ButtonTables_N8PA[1][0], [](UiDriver& d, kit::CWindowWnd&) {
    d.SelectItem(u"result_standard_mouse_keys_value_N8PA", 1);
    d.Click(u"btn_ok_N8PA");
  }));
  EXPECT_EQ(Show(BytesOf(*ButtonTables_N8PA[1][0])), Show(kRightClick));
}

// The special binding follows the mouse: the skin's item carries the value of
// the mouse without the LED strip.
struct SpecialCase : testsupport::NamedCase {
  // Copied to uartLedVariant before the dialog opens: 0 for the mouse without the LED strip, 1 for
  // the one with it.
  int32_t ledVariant;
  AssignmentBytes bytes;
};
class N8PASpecialBinding : public N8PAKeyEdit, public ::testing::WithParamInterface<SpecialCase> {};

// The only left click is replaced by the special binding itself, which the guard has to let
// through without a warning. Item 21 is the same in both cases; only the variant decides whether
// 0x07, 0x10 or 0x01, 0x22 is stored in the middle bytes.
TEST_P(N8PASpecialBinding, IsAcceptedForTheOnlyLeftClickAndFollowsTheVariant) {
  DeviceState_N8PA.profile = 1;
  DeviceState_N8PA.uartLedVariant = GetParam().ledVariant;
  SetTable(ButtonTables_N8PA, 1, {kLeftClick, kRightClick});
  bool shown = false;
  EXPECT_TRUE(Edit(DeviceFamily::N8PA, *ButtonTables_N8PA[1][0], [&](UiDriver& d, kit::CWindowWnd&) {
    d.Click(u"special_keys_setting_N8PA");
    shown = d.Visible(u"key_office_mode_element");
    ASSERT_TRUE(d.SelectItem(u"result_special_keys_value_N8PA", 21));
    d.Click(u"btn_ok_N8PA");
  }));
  EXPECT_TRUE(shown);
  EXPECT_EQ(Show(BytesOf(*ButtonTables_N8PA[1][0])), Show(GetParam().bytes));
  EXPECT_TRUE(warnings.empty());
}

INSTANTIATE_TEST_SUITE_P(Variants, N8PASpecialBinding,
                         ::testing::Values(SpecialCase{{"WithoutLedStrip"}, 0, {0x10, 0x07, 0x10, 0xFF}},
                                           SpecialCase{{"WithLedStrip"}, 1, {0x10, 0x01, 0x22, 0xFF}}),
                         testsupport::CaseName());

// Key mode 2 is guarded by its own table, not by key mode 1's.
struct ModeTwoCase : testsupport::NamedCase {
  // What button 1 holds in each table. Button 0 is a right click in table 1 and the edited left
  // click in table 2.
  AssignmentBytes tableOneOther;
  AssignmentBytes tableTwoOther;
  bool accepted;
};
class N8PAGuardModeTwo : public N8PAKeyEdit, public ::testing::WithParamInterface<ModeTwoCase> {};

// The two cases are mirror images, so a guard that read table 1 would get both wrong. With the
// other left click in table 2 the edit is accepted; with it only in table 1, button 0 of table 2
// is the last left click and must stay.
TEST_P(N8PAGuardModeTwo, LooksAtKeyModeTwosTable) {
  DeviceState_N8PA.profile = 2;
  SetTable(ButtonTables_N8PA, 1, {kRightClick, GetParam().tableOneOther});
  SetTable(ButtonTables_N8PA, 2, {kLeftClick, GetParam().tableTwoOther});
  EXPECT_EQ(Edit(DeviceFamily::N8PA, *ButtonTables_N8PA[2][0], [](UiDriver& d, kit::CWindowWnd&) {
              d.SelectItem(u"result_standard_mouse_keys_value_N8PA", 1);
              d.Click(u"btn_ok_N8PA");
            }),
            GetParam().accepted);
  EXPECT_EQ(Show(BytesOf(*ButtonTables_N8PA[2][0])), Show(GetParam().accepted ? kRightClick : kLeftClick));
}

INSTANTIATE_TEST_SUITE_P(Tables, N8PAGuardModeTwo,
                         ::testing::Values(ModeTwoCase{{"OtherLeftClickInModeTwo"}, kRightClick, kLeftClick, true},
                                           ModeTwoCase{{"OtherLeftClickOnlyInModeOne"}, kLeftClick, kRightClick,
                                                       false}),
                         testsupport::CaseName());

// --- Fire macros -------------------------------------------------------------------

class N8PAFireMacro : public N8PAKeyEdit {
 protected:
  // Runs the N8PA set-up first and then moves on to key mode 1, where the fire macro tab can show.
  // The edited pointer has to be set again, because the base left it on the table of key mode 0.
  // The value 0x42 is easy to spot as the last byte of the results.
  void SetUp() override {
    N8PAKeyEdit::SetUp();
    DeviceState_N8PA.profile = 1;
    DeviceState_N8PA.fireTabVisible = 1;
    DeviceState_N8PA.lastFireValue = 0x42;
    FireKeepLeft[0] = 1;
    SetTable(ButtonTables_N8PA, 1, {kLeftClick, kRightClick});
    edited = ButtonTables_N8PA[1][1];
  }
  // Chooses fire item k (none for -1) and presses OK.
  bool ChooseFireItem(int k) {
    // A failed ASSERT_TRUE leaves only this lambda, so OK is not pressed on a wrong choice. The
    // index is captured by value.
    return EditN8PA([k](UiDriver& d, kit::CWindowWnd&) {
      ASSERT_TRUE(d.Click(u"fire_macro_setting_N8PA"));
      if (k >= 0) {
        ASSERT_TRUE(d.SelectItem(u"result_fire_macro_value_N8PA", k));
      }
      d.Click(u"btn_ok_N8PA");
    });
  }
};

struct FireCase : testsupport::NamedCase {
  // Nonzero makes item 6 a macro of one stage instead of three.
  int32_t ledVariant;
  int32_t sevenSlots;
  // Goes into FireKeepLeft[0], the N8PA entry. A 1 adds 0x10 to the record number in the second
  // byte.
  uint8_t keepLeft;
  int item;
  AssignmentBytes bytes;
};
class N8PAFireMacroItem : public N8PAFireMacro, public ::testing::WithParamInterface<FireCase> {};

// The result is the type 11, the first record, the number of stages and lastFireValue. Without the
// strip item 5 has two stages, records 5 and 6, so item 6 starts at record 7; with three stages
// and the keep-left bit that gives 0x17, 3. With seven slots item 6 still starts at 7 but has one
// stage. With the strip each tested item is its own single record, so item 6 becomes 0x16, 1.
TEST_P(N8PAFireMacroItem, GivesItsFirstRecordAndStageCount) {
  const FireCase& c = GetParam();
  DeviceState_N8PA.uartLedVariant = c.ledVariant;
  DeviceState_N8PA.sevenFireSlots = c.sevenSlots;
  FireKeepLeft[0] = c.keepLeft;
  EXPECT_TRUE(ChooseFireItem(c.item));
  EXPECT_EQ(Show(BytesOf(*edited)), Show(c.bytes));
}

INSTANTIATE_TEST_SUITE_P(
    Items, N8PAFireMacroItem,
    ::testing::Values(FireCase{{"Item6ThreeStagesKeepLeft"}, 0, 0, 1, 6, {11, 0x17, 3, 0x42}},
                      FireCase{{"Item5TwoStages"}, 0, 0, 0, 5, {11, 0x05, 2, 0x42}},
                      FireCase{{"Item6SevenSlots"}, 0, 1, 0, 6, {11, 0x07, 1, 0x42}},
                      FireCase{{"Item2"}, 0, 0, 0, 2, {11, 0x02, 1, 0x42}},
                      FireCase{{"Item6LedStrip"}, 1, 0, 1, 6, {11, 0x16, 1, 0x42}},
                      FireCase{{"Item5LedStrip"}, 1, 0, 0, 5, {11, 0x05, 1, 0x42}}),
    testsupport::CaseName());

TEST_F(N8PAFireMacro, NoChosenItemLeavesTheBinding) {
  EXPECT_TRUE(ChooseFireItem(-1));
  EXPECT_EQ(Show(BytesOf(*edited)), Show(kRightClick));
}

TEST_F(N8PAFireMacro, TheTabShowsOnlyInKeyModeOneWithTheFlag) {
  // Each flag starts at the opposite of what is expected, so a script that never ran would fail
  // the test.
  bool modeOne = false, withoutFlag = true, modeZero = true;
  EditN8PA([&](UiDriver& d, kit::CWindowWnd&) {
    modeOne = d.Visible(u"fire_macro_setting_N8PA");
    d.Click(u"btn_cancel_N8PA");
  });
  DeviceState_N8PA.fireTabVisible = 0;
  EditN8PA([&](UiDriver& d, kit::CWindowWnd&) {
    withoutFlag = d.Visible(u"fire_macro_setting_N8PA");
    d.Click(u"btn_cancel_N8PA");
  });
  // The flag is switched on again so that the key mode is the only difference from the first
  // dialog.
  DeviceState_N8PA.fireTabVisible = 1;
  DeviceState_N8PA.profile = 0;
  SetTable(ButtonTables_N8PA, 0, {kLeftClick, kRightClick});
  edited = ButtonTables_N8PA[0][1];
  EditN8PA([&](UiDriver& d, kit::CWindowWnd&) {
    modeZero = d.Visible(u"fire_macro_setting_N8PA");
    d.Click(u"btn_cancel_N8PA");
  });
  EXPECT_TRUE(modeOne);
  EXPECT_FALSE(withoutFlag);
  EXPECT_FALSE(modeZero);
}

// --- The LED switch tab ---------------------------------------------------------------

TEST_F(N8PAKeyEdit, TheLedSwitchTabWithoutTheStripSetsTheBindingAndSendsNothing) {
  EXPECT_TRUE(EditN8PA([](UiDriver& d, kit::CWindowWnd&) {
    d.Click(u"led_switch_setting_N8PA");
    d.Click(u"btn_ok_N8PA");
  }));
  EXPECT_EQ(Show(BytesOf(*edited)), Show({0x05, 0, 0, 0}));
  EXPECT_EQ(CountCalls(DeviceFamily::N8PA, "Devcie_Set_Led_Mode_Data_N8PA"), 0u);
}

// The control names count zones from 1 and the array from 0, so zone 3 lands at index 2. All eight
// zones go out in one call, and reading them back from the emulated mouse shows that the stored
// state and the device agree.
TEST_F(N8PAKeyEdit, TheLedSwitchTabWithTheStripSendsTheEightZones) {
  DeviceState_N8PA.uartLedVariant = 1;
  EXPECT_TRUE(EditN8PA([](UiDriver& d, kit::CWindowWnd&) {
    d.Click(u"led_switch_setting_N8PA");
    ASSERT_TRUE(d.Select(u"result_led_switch_N8PA_3", 7));
    d.Click(u"btn_ok_N8PA");
  }));
  EXPECT_EQ(DeviceState_N8PA.ledSwitches, (std::array<uint8_t, 8>{0, 0, 7, 0, 0, 0, 0, 0}));
  EXPECT_EQ(CountCalls(DeviceFamily::N8PA, "Devcie_Set_Led_Mode_Data_N8PA"), 1u);
  std::array<uint8_t, 8> onDevice{};
  ASSERT_EQ(Dll().Call_Devcie_Get_Led_Mode_Data_N8PA(onDevice.data()), 0);
  EXPECT_EQ(onDevice, DeviceState_N8PA.ledSwitches);
}

// --- The window ------------------------------------------------------------------------

TEST_F(N8PAKeyEdit, OpensCentredOnItsOwnerShowingTheCurrentValue) {
  kit::Rect window;
  std::string current;
  bool game = false, office = true;
  EditN8PA([&](UiDriver& d, kit::CWindowWnd& w) {
    window = w.GetWindowRect();
    current = d.Text(u"current_value").ToUtf8();
    game = d.Visible(u"key_game_mode_element");
    office = d.Visible(u"key_office_mode_element");
    d.Click(u"btn_cancel_N8PA");
  });
  EXPECT_EQ(window.Width(), 720);
  EXPECT_EQ(window.left, 100 + (1310 - 720) / 2);
  EXPECT_EQ(window.top, 50 + (749 - window.Height()) / 2);
  EXPECT_EQ(current, AssignmentText_N8PA(1, 2, 0, 0).ToUtf8());
  EXPECT_TRUE(game);
  EXPECT_FALSE(office);
}

// 2561 is the first width above the limit. The skin's 720 grows to 1080, and the window is centred
// with the scaled width: 100 + 115 = 215. The metrics are set before the dialog opens, as it is
// already closed again when EditN8PA returns.
TEST_F(N8PAKeyEdit, AScreenWiderThan2560ScalesEveryWindowTo150PerCent) {
  kit::ScreenMetrics wide;
  wide.fullScreenClientWidth = 2561;
  kit::CPaintManagerUI::SetScreenMetrics(wide);
  kit::Rect window;
  EditN8PA([&](UiDriver& d, kit::CWindowWnd& w) {
    window = w.GetWindowRect();
    d.Click(u"btn_cancel_N8PA");
  });
  EXPECT_EQ(kit::CPaintManagerUI::GetScaleForAll(), 150);
  EXPECT_EQ(window.Width(), 1080);
  EXPECT_EQ(window.left, 100 + (1310 - 1080) / 2);
}

// The limit itself still counts as a normal screen, so the comparison has to be strictly greater
// than 2560.
TEST_F(N8PAKeyEdit, AScreenOf2560StaysAt100PerCent) {
  kit::ScreenMetrics exact;
  exact.fullScreenClientWidth = 2560;
  kit::CPaintManagerUI::SetScreenMetrics(exact);
  EditN8PA([](UiDriver& d, kit::CWindowWnd&) { d.Click(u"btn_cancel_N8PA"); });
  EXPECT_EQ(kit::CPaintManagerUI::GetScaleForAll(), 100);
}

TEST_F(N8PAKeyEdit, TracesEachNotificationWithoutALineBreak) {
  // Emptied first, so that an entry left by an earlier dialog cannot satisfy the search. The
  // search compares whole entries, so a trailing line break would make it fail.
  platform::ClearDebugOutput();
  EditN8PA([](UiDriver& d, kit::CWindowWnd&) { d.Click(u"btn_cancel_N8PA"); });
  const auto lines = platform::DebugOutputEntries();
  EXPECT_NE(std::find(lines.begin(), lines.end(), base::CWideString(u"btn_cancel_N8PA-click;")), lines.end());
}

// --- The other two families ---------------------------------------------------------------

TEST_F(KeyEditTest, TheN8PCGuardSeesOnlyItsKeyModesTable) {
  DeviceState_N8PC.profile = 2;
  SetTable(ButtonTables_N8PC, 1, {kRightClick, kLeftClick});
  SetTable(ButtonTables_N8PC, 2, {kLeftClick, kRightClick});
  EXPECT_FALSE(Edit(DeviceFamily::N8PC, *ButtonTables_N8PC[2][0], [](UiDriver& d, kit::CWindowWnd&) {
    d.SelectItem(u"result_standard_mouse_keys_value_N8PC", 1);
    d.Click(u"btn_ok_N8PC");
  }));
  EXPECT_EQ(Show(BytesOf(*ButtonTables_N8PC[2][0])), Show(kLeftClick));
}

// Item 6 here is record 6 with one stage, where an N8PA without the strip starts at record 7 with
// three. FireKeepLeft[2] is this family's entry; at 0 it leaves the record number without the 0x10
// bit.
TEST_F(KeyEditTest, TheN8RBFireItem6IsOneStage) {
  DeviceState_N8RB.profile = 1;
  DeviceState_N8RB.lastFireValue = 9;
  FireKeepLeft[2] = 0;
  SetTable(ButtonTables_N8RB, 1, {kLeftClick, kRightClick});
  EXPECT_TRUE(Edit(DeviceFamily::N8RB, *ButtonTables_N8RB[1][1], [](UiDriver& d, kit::CWindowWnd&) {
    ASSERT_TRUE(d.Click(u"fire_macro_setting_N8RB"));
    ASSERT_TRUE(d.SelectItem(u"result_fire_macro_value_N8RB", 6));
    d.Click(u"btn_ok_N8RB");
  }));
  EXPECT_EQ(Show(BytesOf(*ButtonTables_N8RB[1][1])), Show({11, 6, 1, 9}));
}

TEST_F(KeyEditTest, TheN8PCSpecialBindingIsItsOwn) {
  DeviceState_N8PC.profile = 1;
  SetTable(ButtonTables_N8PC, 1, {kLeftClick, kRightClick});
  EXPECT_TRUE(Edit(DeviceFamily::N8PC, *ButtonTables_N8PC[1][0], [](UiDriver& d, kit::CWindowWnd&) {
    d.Click(u"special_keys_setting_N8PC");
    auto* list = d.Get<kit::CListUI>(u"result_special_keys_value_N8PC");
    // The special binding is the last item, so its index is taken from the list's length and not
    // written as a number.
    const int last = list->GetCount() - 1;
    ASSERT_TRUE(d.SelectItem(u"result_special_keys_value_N8PC", last));
    d.Click(u"btn_ok_N8PC");
  }));
  EXPECT_EQ(Show(BytesOf(*ButtonTables_N8PC[1][0])), Show({0x10, 0x06, 0xA0, 0xFF}));
}

// --- The program's way in ----------------------------------------------------------------

struct FamilyCase : testsupport::NamedCase {
  DeviceFamily family;
  // Window class under which the scripted answer is registered, so the script runs only if this
  // family's dialog opens.
  const char16_t* dialogClass;
};

class EditMouseKeyTest : public KeyEditTest, public ::testing::WithParamInterface<FamilyCase> {};

// The family's own dialog opens on the binding and hands back the user's choice.
TEST_P(EditMouseKeyTest, OpensTheFamilysDialog) {
  const FamilyCase& c = GetParam();
  ModalAnswers answers;
  const base::CWideString code(Family(c.family).code);
  answers.Add(c.dialogClass, [code](UiDriver& d, kit::CWindowWnd&) {
    ASSERT_TRUE(d.SelectItem(u"result_standard_mouse_keys_value_" + code, 1));
    d.Click(u"btn_ok_" + code);
  });
  // Button 1 of key mode 0; button 0 keeps the left click the guard asks for.
  auto binding = Binding(1, kLeftClick);
  // The edited binding is placed in the table as well as passed to the dialog, so the guard judges
  // the same object that is being changed. Each family has its own view, hence the two checks.
  if (device::IsN8PxFamily(c.family)) device::N8PxViewOf(c.family).buttonTables[0] = {Binding(0, kLeftClick), binding};
  if (device::IsT2WFamily(c.family)) device::T2WViewOf(c.family).buttonTables[0] = {Binding(0, kLeftClick), binding};
  EXPECT_TRUE(editors::EditMouseKey(&owner_, c.family, *binding, {}));
  EXPECT_EQ(Show(BytesOf(*binding)), Show(kRightClick));
  // Nothing pending means that the scripted answer was used up, so the expected dialog really did
  // open.
  EXPECT_EQ(answers.Pending(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Families, EditMouseKeyTest,
                         ::testing::Values(FamilyCase{{"N8PA"}, DeviceFamily::N8PA, u"KeyEdit_N8PA"},
                                           FamilyCase{{"N8PC"}, DeviceFamily::N8PC, u"KeyEdit_N8PC"},
                                           FamilyCase{{"N8RB"}, DeviceFamily::N8RB, u"KeyEdit_N8RB"},
                                           FamilyCase{{"T2W"}, DeviceFamily::T2W, u"KeyEdit_T2W"},
                                           FamilyCase{{"T2W_Driver"}, DeviceFamily::T2W_Driver, u"KeyEdit_T2W_Driver"}),
                         testsupport::CaseName());

// The keyboard's keys have their own dialog: a mouse dialog for it is a
// programming error, not a dialog that silently answers "no change".
TEST(EditMouseKeyDeathTest, TheKeyboardHasNoMouseDialog) {
  // The threadsafe style runs the dying statement in a freshly started copy of the test program,
  // which avoids forking a process that may have other threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ButtonBinding binding;
  // The message is matched as a regular expression, so its brackets are escaped. The cast discards
  // the result, as the call is not expected to return.
  EXPECT_DEATH((void)editors::EditMouseKey(nullptr, DeviceFamily::R4K, binding, {}),
               "EditMouseKey.*: family 0 \\(R4K\\) has no entry here");
}

TEST(KeyEditTraitsDeathTest, AFamilyWithoutAnN8PxDialogAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // T2W_Driver has a mouse dialog, as the family cases above show, but not an N8Px one. Asking for
  // its N8Px traits must therefore stop the program and not hand back another family's.
  EXPECT_DEATH(editors::KeyEditTraitsOf(DeviceFamily::T2W_Driver),
               "KeyEditTraitsOf.*: family 2 \\(T2W_Driver\\) has no entry here");
}

}  // namespace
}  // namespace keyedittest
