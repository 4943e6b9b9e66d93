// The T2W and T2W driver button assignment dialog, driven by control name
// with the real skins, key events injected through the hook chain, against
// the emulated mice: the choice's three bytes, the guard (Escape and Return: test_key_dialog_keys.cpp).
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "input/AssignmentText.h"
#include "kit/Controls.h"
#include "kit/PaintManager.h"
#include "platform/Hooks.h"
#include "tests/editors/KeyEditSupport.h"
#include "tests/editors/T2WKeyEditSupport.h"
#include "tests/editors/WorkerHost.h"
#include "tests/support/NamedCases.h"

namespace keyedittest {
namespace {

// The three bytes as the dialog writes them (b3 stays 0).
constexpr AssignmentBytes kUserKeyA{2, 3, 0x04, 0};

// Profile 0: button 0 the left click, button 1 (the one edited) the right
// click. The dialog edits a copy of the button's binding, as the page hands it.
class T2WKeyEditBase : public T2WDialogTest {
 protected:
  void SetUpFamily(DeviceFamily family) {
    // The control names are built from the tab's stem: "web" clicks web_setting and then picks
    // from result_web_value. Item numbers start at 0, so 1 is the second entry.
    UseFamily(family);
    View().profile = 0;
    SetTable(View().buttonTables, 0, {kLeftClick, kRightClick});
    SetTable(View().buttonTables, 1, {kLeftClick, kRightClick});
  }
  // Chooses item `item` of a tab's list (none for -1) and presses OK.
  ButtonBinding ChooseItem(size_t button, std::u16string_view tab, int item, bool* ok = nullptr) {
    return EditButton(
        button,
        [&](UiDriver& d, kit::CWindowWnd&) {
          // An ASSERT inside the lambda returns from the lambda alone, which is why it sits here
          // and not in ChooseItem, which has a value to return. When it fails, OK is not pressed.
          ASSERT_TRUE(d.Click(N(std::u16string(tab) + u"_setting")));
          if (item >= 0) {
            ASSERT_TRUE(d.SelectItem(N(u"result_" + std::u16string(tab) + u"_value"), item));
          }
          d.Click(N(u"btn_ok"));
        },
        ok);
  }
};

class T2WKeyEdit : public T2WKeyEditBase, public ::testing::WithParamInterface<FamilyCase> {
 protected:
  // GoogleTest calls just the most derived SetUp, so the base's has to be called by hand, and
  // before the tables are filled.
  void SetUp() override {
    T2WKeyEditBase::SetUp();
    SetUpFamily(GetParam().family);
  }
};

INSTANTIATE_TEST_SUITE_P(Families, T2WKeyEdit, ::testing::Values(kT2W, kDriver), testsupport::CaseName());

// A behaviour's table of cases, run over both families.
template <class Case>
class T2WKeyEditWith : public T2WKeyEditBase, public ::testing::WithParamInterface<std::tuple<FamilyCase, Case>> {
 protected:
  void SetUp() override {
    T2WKeyEditBase::SetUp();
    // The parameter is a pair of family and case. Without this-> the name would not be looked up
    // in the base class, which depends on the template parameter.
    SetUpFamily(std::get<0>(this->GetParam()).family);
  }
};

// --- Captured keys -------------------------------------------------------------

struct CaptureCase : testsupport::NamedCase {
  std::vector<const char16_t*> boxes;  // stems of the modifier boxes ticked first
  std::vector<uint32_t> keys;          // virtual keys pressed 100 ms apart
  // The text of result_key_value after the last key, read before OK is pressed.
  const char* shown;
  AssignmentBytes bytes;
};

using T2WKeyCapture = T2WKeyEditWith<CaptureCase>;

TEST_P(T2WKeyCapture, GivesTheTickedModifiersAndTheLastSingleKey) {
  const CaptureCase& c = std::get<1>(GetParam());
  std::string shown;
  bool ok = false;
  const ButtonBinding result = EditButton(
      1,
      [&](UiDriver& d, kit::CWindowWnd&) {
        ASSERT_TRUE(d.Click(N(u"user_defined_setting")));
        EXPECT_TRUE(d.Visible(N(u"result_key_value")));
        // The boxes are ticked before the first key, so the text has to pick up modifiers that
        // were set while no key was captured yet.
        for (const char16_t* box : c.boxes) d.Click(N(box));
        for (uint32_t key : c.keys) {
          KeyDown(key);
          platform::AdvanceVirtualClock(100);
        }
        shown = d.Text(N(u"result_key_value")).ToUtf8();
        d.Click(N(u"btn_ok"));
      },
      &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(shown, c.shown);
  EXPECT_EQ(Show(BytesOf(result)), Show(c.bytes));
}

// The second byte is a sum of modifier bits: Ctrl 1 and Shift 2 give the 3 of ShiftCtrlA, Win
// alone gives 8. The third byte is the key's code, 0x04 for A and 0x05 for B, not the virtual key
// that was pressed. The pressed modifier keys (0xA0, 0xA3, 0xA4, 0x5B, 0x5C) set neither byte;
// that takes the boxes. The text has its own order: Ctrl is ticked first, yet "Shift+Ctrl+A" is
// shown. With nothing captured OK still writes type 2, with zero flags and value.
INSTANTIATE_TEST_SUITE_P(
    Keys, T2WKeyCapture,
    ::testing::Combine(
        ::testing::Values(kT2W, kDriver),
        ::testing::Values(
            CaptureCase{{"ShiftCtrlA"}, {u"ctrl_check", u"shift_check"}, {0xA0, 'A'}, "Shift+Ctrl+A", kUserKeyA},
            CaptureCase{{"ModifierKeysAloneCaptureNothing"}, {}, {0xA0, 0xA3, 0xA4, 0x5B, 0x5C}, "", {2, 0, 0, 0}},
            CaptureCase{{"NoKeyNoBox"}, {}, {}, "", {2, 0, 0, 0}},
            CaptureCase{{"WinOnly"}, {u"win_check"}, {}, "Win", {2, 8, 0, 0}},
            CaptureCase{{"SecondKeyReplacesTheFirst"}, {}, {'A', 'B'}, "B", {2, 0, 0x05, 0}})),
    PairedCaseName());

TEST_P(T2WKeyEdit, UntickingAModifierTakesItOutOfTheText) {
  std::string ticked, unticked;
  EditButton(1, [&](UiDriver& d, kit::CWindowWnd&) {
    d.Click(N(u"user_defined_setting"));
    KeyDown('A');
    // Alt is ticked after the key this time, so the text must be rebuilt by the box as well as by
    // a key press, and A must survive both clicks.
    d.Click(N(u"alt_check"));
    ticked = d.Text(N(u"result_key_value")).ToUtf8();
    d.Click(N(u"alt_check"));
    unticked = d.Text(N(u"result_key_value")).ToUtf8();
    // Only the two texts matter here, so the dialog is cancelled and the returned binding is
    // dropped.
    d.Click(N(u"btn_cancel"));
  });
  EXPECT_EQ(ticked, "Alt+A");
  EXPECT_EQ(unticked, "A");
}

// --- List tabs -----------------------------------------------------------------------

struct ListCase : testsupport::NamedCase {
  const char16_t* tab;
  int item;
  AssignmentBytes bytes;
};

using T2WKeyEditList = T2WKeyEditWith<ListCase>;

TEST_P(T2WKeyEditList, WritesTheItemsThreeBytes) {
  const ListCase& c = std::get<1>(GetParam());
  bool ok = false;
  const ButtonBinding result = ChooseItem(1, c.tab, c.item, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(Show(BytesOf(result)), Show(c.bytes));
}

// Multimedia, web and pc all write type 3, so the second and third bytes are what tells their
// items apart: the second web entry is {3, 2, 0x23}, the first pc entry {3, 1, 0x8A}.
INSTANTIATE_TEST_SUITE_P(
    Tabs, T2WKeyEditList,
    ::testing::Combine(::testing::Values(kT2W, kDriver),
                       ::testing::Values(ListCase{{"StandardThird"}, u"standard_mouse_keys", 2, {1, 4, 0, 0}},
                                         ListCase{{"SpecialSecond"}, u"special_keys", 1, {5, 0, 0, 0}},
                                         ListCase{{"MultimediaFirst"}, u"multimedia", 0, {3, 0, 0xB5, 0}},
                                         ListCase{{"WebSecond"}, u"web", 1, {3, 2, 0x23, 0}},
                                         ListCase{{"PcFirst"}, u"pc", 0, {3, 1, 0x8A, 0}},
                                         ListCase{{"FireMacroSecond"}, u"fire_macro", 1, {0x0C, 2, 0, 0}})),
    PairedCaseName());

// A former key binding keeps all three bytes, not type 1 over its old flags and value.
TEST_P(T2WKeyEdit, TheStandardTabWithoutAnItemLeavesTheBinding) {
  // The button starts as type 2 so that a stray write of the tab's type would show, as {1, 3, 4}
  // instead of {2, 3, 4}.
  SetTable(View().buttonTables, 0, {kLeftClick, kUserKeyA});
  bool ok = false;
  const ButtonBinding result = ChooseItem(1, u"standard_mouse_keys", -1, &ok);
  // Leaving the list without a choice still counts as OK; it is the binding that stays the same.
  EXPECT_TRUE(ok);
  EXPECT_EQ(Show(BytesOf(result)), Show(kUserKeyA));
}

TEST_P(T2WKeyEdit, AListTabWithoutAnItemLeavesTheBinding) {
  EXPECT_EQ(Show(BytesOf(ChooseItem(1, u"web", -1))), Show(kRightClick));
}

TEST_P(T2WKeyEdit, ResetAppliesTheChosenTabLikeOk) {
  bool ok = false;
  const ButtonBinding result = EditButton(
      1,
      [&](UiDriver& d, kit::CWindowWnd&) {
        // Two tabs are visited and the last one counts: the user-defined tab would have written
        // type 2, while the result is the third pc item, {3, 1, 0x94}.
        d.Click(N(u"user_defined_setting"));
        d.Click(N(u"pc_setting"));
        ASSERT_TRUE(d.SelectItem(N(u"result_pc_value"), 2));
        d.Click(N(u"btn_reset"));
      },
      &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(Show(BytesOf(result)), Show({3, 1, 0x94, 0}));
}

struct CloseCase : testsupport::NamedCase {
  const char16_t* button;
};
using T2WKeyEditClose = T2WKeyEditWith<CloseCase>;

TEST_P(T2WKeyEditClose, LeavesTheBindingAsItWas) {
  // Starts as true, so the test passes only if the dialog's outcome really reaches the flag.
  bool ok = true;
  const ButtonBinding result = EditButton(
      1,
      [&](UiDriver& d, kit::CWindowWnd&) {
        // OK would turn this choice into {1, 4, 0, 0}, so finding the right click afterwards shows
        // that the choice was dropped.
        d.SelectItem(N(u"result_standard_mouse_keys_value"), 2);
        d.Click(N(std::get<1>(GetParam()).button));
      },
      &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(Show(BytesOf(result)), Show(kRightClick));
}

INSTANTIATE_TEST_SUITE_P(Buttons, T2WKeyEditClose,
                         ::testing::Combine(::testing::Values(kT2W, kDriver),
                                            ::testing::Values(CloseCase{{"Cancel"}, u"btn_cancel"},
                                                              CloseCase{{"Close"}, u"btn_colse"})),
                         PairedCaseName());

// --- The guard -------------------------------------------------------------------------

struct GuardCase : testsupport::NamedCase {
  int32_t profile;
  std::vector<AssignmentBytes> profile0;
  std::vector<AssignmentBytes> profile1;
  // Counted from 0.
  int item;  // of the standard list, chosen for button 0
  bool accepted;
};

using T2WKeyEditGuard = T2WKeyEditWith<GuardCase>;

// A choice that would leave the current profile without a left click is refused with the warning
// "*183", and the button keeps its bytes.
TEST_P(T2WKeyEditGuard, KeepsALeftClickInTheCurrentProfile) {
  const GuardCase& c = std::get<1>(GetParam());
  View().profile = c.profile;
  auto fill = [this](size_t profile, const std::vector<AssignmentBytes>& bytes) {
    // The tables from SetUp are cleared first, so an empty case list leaves that profile with no
    // buttons at all.
    View().buttonTables[profile].clear();
    for (size_t i = 0; i < bytes.size(); ++i) View().buttonTables[profile].push_back(Binding(static_cast<int32_t>(i), bytes[i]));
  };
  fill(0, c.profile0);
  fill(1, c.profile1);
  // Button 0's bytes are taken before the dialog opens, from the table of the profile in use; any
  // profile number but 0 means table 1.
  const AssignmentBytes before = BytesOf(*View().buttonTables[c.profile != 0 ? 1 : 0][0]);
  // Starts as the opposite of the expected outcome, so a flag nobody sets fails the test.
  bool ok = !c.accepted;
  const ButtonBinding result = ChooseItem(0, u"standard_mouse_keys", c.item, &ok);
  EXPECT_EQ(ok, c.accepted);
  if (c.accepted) {
    EXPECT_TRUE(warnings.empty());
  } else {
    EXPECT_EQ(warnings, std::vector<std::string>{"*183"});
    EXPECT_EQ(Show(BytesOf(result)), Show(before));
  }
}

// In the first case button 0 holds profile 0's only left click, and the two in profile 1 do not
// help. In the second, button 1 still has one, so button 0 may change. In the third, item 0 is
// accepted although no button had a left click before. The last case mirrors the first: profile 0
// has two left clicks, but profile 1, the current one, would lose its only one.
INSTANTIATE_TEST_SUITE_P(
    Tables, T2WKeyEditGuard,
    ::testing::Combine(
        ::testing::Values(kT2W, kDriver),
        ::testing::Values(
            GuardCase{{"TheOnlyLeftClickIsRefused"}, 0, {kLeftClick, kRightClick}, {kLeftClick, kLeftClick}, 1, false},
            GuardCase{{"AnotherLeftClickLetsItGo"}, 0, {kLeftClick, kLeftClick}, {kRightClick, kRightClick}, 1, true},
            GuardCase{{"TheFirstStandardItemIsAlwaysAccepted"}, 0, {kRightClick, kRightClick}, {}, 0, true},
            GuardCase{{"ProfileOneLooksAtItsOwnTable"}, 1, {kLeftClick, kLeftClick}, {kLeftClick, kRightClick}, 1,
                      false})),
    PairedCaseName());

// --- The window ----------------------------------------------------------------------------

TEST_P(T2WKeyEdit, OpensCentredOverItsOwnerWithItsTextAndTheCurrentValue) {
  SetTable(View().buttonTables, 0, {kLeftClick, kUserKeyA});
  kit::Rect window;
  std::string text, current;
  EditButton(1, [&](UiDriver& d, kit::CWindowWnd& w) {
    // Everything is copied out while the dialog is open and compared after it has closed.
    window = w.GetWindowRect();
    text = w.GetWindowText().ToUtf8();
    current = d.Text(N(u"current_value")).ToUtf8();
    d.Click(N(u"btn_cancel"));
  });
  // The owner's rectangle starts at (100, 50) and is 1310 by 749. A dialog 510 wide would
  // therefore open at 100 + (1310 - 510) / 2 = 500.
  EXPECT_EQ(window.left, 100 + (1310 - window.Width()) / 2);
  EXPECT_EQ(window.top, 50 + (749 - window.Height()) / 2);
  EXPECT_EQ(text, GetParam().family == DeviceFamily::T2W ? "KeyEdit_T2W" : "KeyEdit_T2W_Driver_Driver");
  // 2, 3 and 4 are the first three bytes of kUserKeyA, the binding put on button 1 above.
  const auto caption = GetParam().family == DeviceFamily::T2W ? AssignmentText_T2W(2, 3, 4) : AssignmentText_T2W_Driver(2, 3, 4);
  EXPECT_EQ(current, caption.ToUtf8());
}

TEST(T2WKeyEditTraitsDeathTest, AFamilyWithoutAT2WDialogAborts) {
  // The threadsafe style runs the test program anew for the dying child instead of continuing from
  // a bare fork, and must be set before EXPECT_DEATH.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The expected message is a regular expression, hence the escaped parentheses around the
  // family's name.
  EXPECT_DEATH(editors::T2WKeyEditTraitsOf(DeviceFamily::N8PA),
               "T2WKeyEditTraitsOf.*: family 3 \\(N8PA\\) has no entry here");
}

}  // namespace
}  // namespace keyedittest
