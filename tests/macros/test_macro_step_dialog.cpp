// The macro step dialog of every family on its real skin, driven by control
// name, with key events injected through the platform's hook chain: the
// fields each mode shows, the bounds typed numbers are kept in, key capture
// on release, Escape and Return, and answers written only on OK.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "input/KeyCodes.h"
#include "kit/Controls.h"
#include "kit/Window.h"
#include "kit/testing/UiDriver.h"
#include "macros/MacroStepDialog.h"
#include "platform/DebugOutput.h"
#include "platform/Hooks.h"
#include "tests/support/KitState.h"
#include "tests/support/NamedCases.h"

namespace {

using base::CWideString;
using kit::testing::ModalAnswers;
using kit::testing::UiDriver;
using macros::MacroEditMode;
using macros::StepValues;

// What tells one family's dialog from another's; the tests reach windows and controls through
// these strings, so they must match the skin letter for letter.
struct FamilyCase : testsupport::NamedCase {
  DeviceFamily family;
  const char16_t* className;  // and the window's text
  const char16_t* suffix;     // of every control name
  bool combo;                 // the mouse-button combo
  // Compared as a whole string, so the line end matters: the T2W and N8PC lines end in a newline
  // and the others do not.
  const char16_t* okTrace;    // the debugger line of a click on OK
};

const FamilyCase kKeyboard{{"Keyboard"}, DeviceFamily::R4K, u"MacroEdit", u"", false, u"btn_ok-click;"};
const FamilyCase kT2W{{"T2W"}, DeviceFamily::T2W, u"MacroEdit_T2W", u"_T2W", true, u"btn_ok_T2W-click;\n"};
const FamilyCase kDriver{{"T2W_Driver"}, DeviceFamily::T2W_Driver, u"MacroEdit_T2W_Driver", u"_T2W_Driver", true,
                         u"btn_ok_T2W_Driver-click;"};
const FamilyCase kN8PA{{"N8PA"}, DeviceFamily::N8PA, u"MacroEdit_N8PA", u"_N8PA", true, u"btn_ok_N8PA-click;"};
const FamilyCase kN8PC{{"N8PC"}, DeviceFamily::N8PC, u"MacroEdit_N8PC", u"_N8PC", true, u"btn_ok_N8PC-click;\n"};
const FamilyCase kN8RB{{"N8RB"}, DeviceFamily::N8RB, u"MacroEdit_N8RB", u"_N8RB", true,
                       u"btn_ok_N8RB---MacroEdit_N8RB----click;"};

const auto kAllFamilies = ::testing::Values(kKeyboard, kT2W, kDriver, kN8PA, kN8PC, kN8RB);
// The keyboard is left out because its dialog has no mouse-button combo.
const auto kMouseFamilies = ::testing::Values(kT2W, kDriver, kN8PA, kN8PC, kN8RB);

// "<family>_<case>" for a table run over the families.
struct PairedCaseName {
  // A template because the tuple's second type differs from table to table. GoogleTest wants names
  // that are unique and made of letters, digits and underscores, and the family prefix keeps a
  // case apart across families.
  template <typename Info>
  std::string operator()(const Info& info) const {
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
  }
};

// The virtual-key code of a letter is its upper-case ASCII code.
constexpr uint32_t kVkA = 'A';
constexpr uint32_t kVkB = 'B';
constexpr uint32_t kVkRightCtrl = 0xA3;

// What the caller holds before it asks: an answer that is not written stays so.
const CWideString kUntouchedText = u"untouched";
// The four values differ from one another and from the answers the tests expect, so a field that
// was written or swapped by mistake shows up.
const StepValues kUntouchedValues{u"first before", u"second before", 4711, -4711};
constexpr int32_t kUntouchedButton = 42;

class Owner : public kit::CWindowWnd {
 public:
  CWideString GetWindowClassName() const override { return u"StepDialogOwner"; }
  // Gives the fixture a public way to close the owner in TearDown.
  void Destroy() { DestroyWindow(); }
};

// A hook installed before the dialog's: what reaches it was passed on.
class OlderHook {
 public:
  OlderHook() {
    // The newest hook is called first, so this older one hears a key just when the dialog's hook
    // passes it down the chain. The lambda holds this, which is why the class cannot be copied.
    handle_ = platform::SetWindowsHookEx(platform::WH_KEYBOARD_LL, [this](int, uintptr_t, intptr_t) {
      ++seen;
      // Zero lets the event go on; a non-zero result would swallow the key.
      return intptr_t{0};
    });
  }
  // Must run before the object dies, or the chain would call into a dead counter.
  ~OlderHook() { platform::UnhookWindowsHookEx(handle_); }
  OlderHook(const OlderHook&) = delete;
  OlderHook& operator=(const OlderHook&) = delete;
  int seen = 0;

 private:
  platform::HookHandle handle_;
};

using Script = std::function<void(UiDriver&, kit::CWindowWnd&)>;

class StepDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Loads the real skin from the directory given by the build, so the control names tested are
    // the ones in the skin.
    testsupport::ResetKitScreen(CWideString::FromUtf8(KELVORIN_SKIN_DIR));
    testsupport::ResetLanguage();
    // Empties the debugger log, so a line found later was written by the running test.
    platform::ClearDebugOutput();
    // A popup at 100,50 of 1310 by 749; the dialogs are centred on this rectangle.
    owner_.Create(0, u"owner", kit::WS_POPUP, 0, 100, 50, 1310, 749);
  }
  void TearDown() override {
    // The owner is destroyed while the kit is still set up, and the screen is reset after it.
    if (owner_.IsWindow()) owner_.Destroy();
    testsupport::ResetKitScreen();
  }

  void UseFamily(const FamilyCase& family) { family_ = family; }
  // "<stem><suffix>".
  CWideString N(std::u16string_view stem) const { return CWideString(stem) + family_.suffix; }

  // Runs `ask` while `script` answers the family's dialog; a script that
  // leaves the dialog open has it closed with 3 (not OK).
  bool Answer(const Script& script, const std::function<bool()>& ask) {
    // The script has to be registered before ask() runs, because the dialog is modal and ask()
    // does not return until it closes.
    ModalAnswers answers;
    answers.Add(family_.className, [&script](UiDriver& d, kit::CWindowWnd& w) {
      script(d, w);
      // Without this a script that does not close the window would leave the modal loop waiting
      // for ever.
      if (w.IsWindow()) w.Close(3);
    });
    const bool ok = ask();
    // A dialog that did not open also yields false, which a cancel test would take for success; an
    // answer still pending exposes that.
    EXPECT_EQ(answers.Pending(), 0u) << "the dialog never ran";
    return ok;
  }
  bool AskText(MacroEditMode mode, CWideString& text, const Script& script) {
    return Answer(script, [&] { return macros::AskText(family_.family, &owner_, mode, text); });
  }
  bool AskValues(MacroEditMode mode, StepValues& values, const Script& script) {
    return Answer(script, [&] { return macros::AskValues(family_.family, &owner_, mode, values); });
  }
  bool AskMouseButton(int32_t& button, const Script& script) {
    return Answer(script, [&] { return macros::AskMouseButton(family_.family, &owner_, button); });
  }
  // Opens the dialog in `mode` through the Ask function of the mode; the
  // answer is dropped.
  void Open(MacroEditMode mode, const Script& script) {
    CWideString text;
    StepValues values;
    int32_t button = 0;
    // Names and the delete question answer with a text, the mouse button with a row, and the modes
    // left over (Key, Move, MoveX, MoveY, Delay) with StepValues.
    switch (mode) {
      case MacroEditMode::Name:
      case MacroEditMode::Rename:
      case MacroEditMode::ConfirmDelete:
        AskText(mode, text, script);
        return;
      case MacroEditMode::MouseButton:
        AskMouseButton(button, script);
        return;
      default:
        AskValues(mode, values, script);
    }
  }

  // A key as the desktop delivers it: the hook chain hears the press, the
  // window gets the key, then the hook chain hears the release.
  static void PressAndRelease(UiDriver& d, uint32_t vk) {
    // The dialog takes a key through the hook but Escape and Return could also reach it as window
    // keys, so both routes are played in the desktop's order.
    platform::DispatchKeyboardEvent(platform::WM_KEYDOWN, vk);
    d.PressKey(static_cast<char16_t>(vk));
    platform::DispatchKeyboardEvent(platform::WM_KEYUP, vk);
    // Lets the messages raised by the release run before the caller reads the fields.
    d.Pump();
  }

  Owner owner_;
  FamilyCase family_ = kT2W;
};

// Fixture for a table run over families: the tuple's first part selects the family, the second is
// the case, read through C().
template <typename Case>
class StepDialogWith : public StepDialogTest, public ::testing::WithParamInterface<std::tuple<FamilyCase, Case>> {
 protected:
  void SetUp() override {
    StepDialogTest::SetUp();
    // Follows the base SetUp, so the dialog opened by the test belongs to the family of the
    // parameter and N() adds its suffix. this-> is needed because GetParam comes from a base that
    // depends on the template argument.
    UseFamily(std::get<0>(this->GetParam()));
  }
  const Case& C() const { return std::get<1>(this->GetParam()); }
};

class StepDialogFamily : public StepDialogTest, public ::testing::WithParamInterface<FamilyCase> {
 protected:
  void SetUp() override {
    StepDialogTest::SetUp();
    UseFamily(GetParam());
  }
};

// --- The window ----------------------------------------------------------------------

TEST_P(StepDialogFamily, OpensAsAToolPopupCentredOnItsOwner) {
  kit::Rect rect;
  kit::Size size;
  CWideString text;
  kit::HWND ownerOfDialog = 0;
  uint32_t style = 0;
  uint32_t exStyle = 0;
  // The window is gone once Open returns, so everything to be checked is copied out while the
  // script runs.
  Open(MacroEditMode::Delay, [&](UiDriver& d, kit::CWindowWnd& w) {
    rect = w.GetWindowRect();
    size = d.Manager().GetInitialSize();
    text = w.GetWindowText();
    ownerOfDialog = w.GetOwner();
    style = w.GetStyle();
    exStyle = w.GetExStyle();
  });
  EXPECT_EQ(text, family_.className);
  EXPECT_EQ(ownerOfDialog, owner_.GetWindowHandle());
  EXPECT_EQ(style, kit::WS_POPUP);
  EXPECT_EQ(exStyle, kit::WS_EX_TOOLWINDOW);
  const kit::Rect o = owner_.GetWindowRect();
  // Half the spare width goes to the left: on an owner at 100 that is 1310 wide, a dialog 310 wide
  // would start at 100 + (1310 - 310) / 2 = 600.
  EXPECT_EQ(rect.left, o.left + (o.Width() - size.cx) / 2);
  EXPECT_EQ(rect.top, o.top + (o.Height() - size.cy) / 2);
  EXPECT_EQ(rect.Width(), size.cx);
  EXPECT_EQ(rect.Height(), size.cy);
}

TEST_P(StepDialogFamily, EachNotificationLeavesTheFamilysDebuggerLine) {
  CWideString text;
  ASSERT_TRUE(AskText(MacroEditMode::Rename, text, [&](UiDriver& d, kit::CWindowWnd&) { d.Click(N(u"btn_ok")); }));
  const std::vector<CWideString> lines = platform::DebugOutputEntries();
  // Looks for the line among the others, since further notifications of the same dialog may leave
  // lines of their own.
  EXPECT_NE(std::find(lines.begin(), lines.end(), CWideString(family_.okTrace)), lines.end());
}

INSTANTIATE_TEST_SUITE_P(Families, StepDialogFamily, kAllFamilies, testsupport::CaseName());

// --- What each mode shows --------------------------------------------------------------

struct LayoutCase : testsupport::NamedCase {
  MacroEditMode mode;
  bool first;
  bool second;
  bool xCaption;
  bool yCaption;
  bool warning;
  bool combo;
};

using StepDialogLayout = StepDialogWith<LayoutCase>;

// Checks the fields while the dialog is open and then cancels, so no answer is involved.
TEST_P(StepDialogLayout, ShowsTheFieldsOfTheMode) {
  const LayoutCase& c = C();
  Open(c.mode, [&](UiDriver& d, kit::CWindowWnd&) {
    EXPECT_EQ(d.Visible(N(u"result_value")), c.first);
    EXPECT_EQ(d.Visible(N(u"result_value2")), c.second);
    EXPECT_EQ(d.Visible(N(u"x_value_message")), c.xCaption);
    EXPECT_EQ(d.Visible(N(u"y_value_message")), c.yCaption);
    EXPECT_EQ(d.Visible(N(u"waring_messgae")), c.warning);
    // The keyboard's dialog has no such control, so its visibility is not asked for.
    if (family_.combo) {
      EXPECT_EQ(d.Visible(N(u"result_mouse_combo")), c.combo);
    }
    const bool named = c.mode == MacroEditMode::Name || c.mode == MacroEditMode::Rename;
    // Compares two truths: the name field has the focus in Name and Rename, and must not have it
    // in the other modes.
    EXPECT_EQ(d.FocusName() == N(u"result_value"), named);
    d.Click(N(u"btn_cancel"));
  });
}

// The flags after the mode follow LayoutCase: first field, second field, X caption, Y caption,
// warning, combo.
const LayoutCase kNameLayout{{"Name"}, MacroEditMode::Name, true, false, false, false, false, false};
const LayoutCase kRenameLayout{{"Rename"}, MacroEditMode::Rename, true, false, false, false, false, false};
const LayoutCase kConfirmLayout{{"ConfirmDelete"}, MacroEditMode::ConfirmDelete, false, false, false, false, true, false};
const LayoutCase kKeyLayout{{"Key"}, MacroEditMode::Key, true, false, false, false, false, false};
// A move shows both fields with their captions. MoveX keeps the first field and MoveY the second,
// so a lone Y step is still typed into result_value2.
const LayoutCase kMoveLayout{{"Move"}, MacroEditMode::Move, true, true, true, true, false, false};
const LayoutCase kDelayLayout{{"Delay"}, MacroEditMode::Delay, true, false, false, false, false, false};

INSTANTIATE_TEST_SUITE_P(
    Mice, StepDialogLayout,
    ::testing::Combine(kMouseFamilies,
                       ::testing::Values(kNameLayout, kRenameLayout, kConfirmLayout, kKeyLayout, kMoveLayout,
                                         kDelayLayout,
                                         LayoutCase{{"MoveX"}, MacroEditMode::MoveX, true, false, true, false, false, false},
                                         LayoutCase{{"MoveY"}, MacroEditMode::MoveY, false, true, false, true, false, false},
                                         LayoutCase{{"MouseButton"}, MacroEditMode::MouseButton, false, false, false,
                                                    false, false, true})),
    PairedCaseName());
// Runs the keyboard without MoveX, MoveY and MouseButton, which appear in the mice's table alone.
INSTANTIATE_TEST_SUITE_P(Keyboard, StepDialogLayout,
                         ::testing::Combine(::testing::Values(kKeyboard),
                                            ::testing::Values(kNameLayout, kRenameLayout, kConfirmLayout, kKeyLayout,
                                                              kMoveLayout, kDelayLayout)),
                         PairedCaseName());

// --- Numbers and names as typed ---------------------------------------------------------

struct FieldCase : testsupport::NamedCase {
  FamilyCase family;
  MacroEditMode mode;
  const char16_t* field;  // the stem of the field typed into
  const char16_t* typed;  // characters typed one by one; none: "12" typed, then both erased
  const char16_t* shown;  // the field afterwards, and its text in the answer
  // Unused for Name and Rename, whose answer is a text; those rows carry 0.
  int32_t number;         // the field's number in the answer
};

class StepDialogFields : public StepDialogTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(StepDialogFields, KeepTypedTextInTheModesBounds) {
  const FieldCase& c = GetParam();
  UseFamily(c.family);
  CWideString shown;
  const Script script = [&](UiDriver& d, kit::CWindowWnd&) {
    if (c.typed != nullptr) {
      d.Type(N(c.field), c.typed);
    } else {
      // The false keeps the focus in the field, so the two erasing keys act on an unfinished edit;
      // Blur then ends it, and an emptied number field is expected to show 0.
      d.Type(N(c.field), u"12", false);
      d.Backspace(N(c.field));
      d.Backspace(N(c.field));
      d.Blur();
    }
    // Read before the click on OK, because the controls go away with the window.
    shown = d.Text(N(c.field));
    d.Click(N(u"btn_ok"));
  };
  const bool named = c.mode == MacroEditMode::Name || c.mode == MacroEditMode::Rename;
  if (named) {
    CWideString text = kUntouchedText;
    ASSERT_TRUE(AskText(c.mode, text, script));
    EXPECT_EQ(text, c.shown);
  } else {
    StepValues values = kUntouchedValues;
    ASSERT_TRUE(AskValues(c.mode, values, script));
    // The field typed into decides which half of StepValues is checked: result_value2 fills second
    // and secondText.
    const bool second = std::u16string_view(c.field) == u"result_value2";
    EXPECT_EQ(second ? values.secondText : values.firstText, c.shown);
    EXPECT_EQ(second ? values.second : values.first, c.number);
  }
  // What the user saw and what the caller got must be the same text.
  EXPECT_EQ(shown, c.shown);
}

// A typed 300 becomes 127 in a move and -200 becomes -128. The top of a delay differs: 255 for
// both T2W dialogs, 65534 for the N8 ones and 65535 for the keyboard, so 70000 ends at two
// different values. Where the field takes digits alone, -5 loses its sign and gives 5; elsewhere
// it is raised to 0. Names stop at 15 characters for T2W, 7 for N8 and 16 for the keyboard. Text
// such as 7x or a lone minus can stay as typed, with 7 and 0 as its number.
INSTANTIATE_TEST_SUITE_P(
    Cases, StepDialogFields,
    ::testing::Values(
        FieldCase{{"T2W_MoveX300Becomes127"}, kT2W, MacroEditMode::Move, u"result_value", u"300", u"127", 127},
        FieldCase{{"T2W_MoveYMinus200BecomesMinus128"}, kT2W, MacroEditMode::Move, u"result_value2", u"-200", u"-128",
                  -128},
        FieldCase{{"T2W_MoveXAlone300Becomes127"}, kT2W, MacroEditMode::MoveX, u"result_value", u"300", u"127", 127},
        FieldCase{{"T2W_Driver_MoveYAloneMinus200BecomesMinus128"}, kDriver, MacroEditMode::MoveY, u"result_value2",
                  u"-200", u"-128", -128},
        FieldCase{{"T2W_MoveLoneMinusPasses"}, kT2W, MacroEditMode::Move, u"result_value", u"-", u"-", 0},
        FieldCase{{"N8PA_MoveX300Becomes127"}, kN8PA, MacroEditMode::Move, u"result_value", u"300", u"127", 127},
        FieldCase{{"N8PA_MoveLettersBecome0"}, kN8PA, MacroEditMode::Move, u"result_value", u"x", u"0", 0},
        FieldCase{{"N8PA_EmptiedMoveShows0"}, kN8PA, MacroEditMode::Move, u"result_value2", nullptr, u"0", 0},
        FieldCase{{"N8RB_MoveYMinus200BecomesMinus128"}, kN8RB, MacroEditMode::Move, u"result_value2", u"-200",
                  u"-128", -128},
        FieldCase{{"Keyboard_MoveX300Becomes127"}, kKeyboard, MacroEditMode::Move, u"result_value", u"300", u"127",
                  127},
        FieldCase{{"Keyboard_MoveTakesAnyText"}, kKeyboard, MacroEditMode::Move, u"result_value2", u"7x", u"7x", 7},
        FieldCase{{"T2W_Delay1000Becomes255"}, kT2W, MacroEditMode::Delay, u"result_value", u"1000", u"255", 255},
        FieldCase{{"T2W_DelayTakesDigitsOnly"}, kT2W, MacroEditMode::Delay, u"result_value", u"-5", u"5", 5},
        FieldCase{{"T2W_Driver_Delay300Becomes255"}, kDriver, MacroEditMode::Delay, u"result_value", u"300", u"255",
                  255},
        FieldCase{{"T2W_Driver_DelayMinus5Becomes0"}, kDriver, MacroEditMode::Delay, u"result_value", u"-5", u"0", 0},
        FieldCase{{"T2W_Driver_EmptiedDelayShows0"}, kDriver, MacroEditMode::Delay, u"result_value", nullptr, u"0", 0},
        FieldCase{{"N8PA_Delay70000Becomes65534"}, kN8PA, MacroEditMode::Delay, u"result_value", u"70000", u"65534",
                  65534},
        FieldCase{{"N8PA_DelayMinus5Becomes0"}, kN8PA, MacroEditMode::Delay, u"result_value", u"-5", u"0", 0},
        FieldCase{{"N8PC_Delay70000Becomes65534"}, kN8PC, MacroEditMode::Delay, u"result_value", u"70000", u"65534",
                  65534},
        FieldCase{{"N8RB_DelayMinus5Becomes0"}, kN8RB, MacroEditMode::Delay, u"result_value", u"-5", u"0", 0},
        FieldCase{{"N8RB_Delay65534Stays"}, kN8RB, MacroEditMode::Delay, u"result_value", u"65534", u"65534", 65534},
        FieldCase{{"Keyboard_Delay70000Becomes65535"}, kKeyboard, MacroEditMode::Delay, u"result_value", u"70000",
                  u"65535", 65535},
        FieldCase{{"Keyboard_DelayTakesDigitsOnly"}, kKeyboard, MacroEditMode::Delay, u"result_value", u"-5", u"5", 5},
        FieldCase{{"T2W_Name16thCharacterCannotBeTyped"}, kT2W, MacroEditMode::Name, u"result_value",
                  u"ABCDEFGHIJKLMNOP", u"ABCDEFGHIJKLMNO", 0},
        FieldCase{{"T2W_Driver_Rename16thCharacterCannotBeTyped"}, kDriver, MacroEditMode::Rename, u"result_value",
                  u"ABCDEFGHIJKLMNOP", u"ABCDEFGHIJKLMNO", 0},
        FieldCase{{"N8PA_Name8thCharacterCannotBeTyped"}, kN8PA, MacroEditMode::Name, u"result_value", u"ABCDEFGH",
                  u"ABCDEFG", 0},
        FieldCase{{"N8PC_Rename8thCharacterCannotBeTyped"}, kN8PC, MacroEditMode::Rename, u"result_value", u"ABCDEFGH",
                  u"ABCDEFG", 0},
        FieldCase{{"N8RB_Name8thCharacterCannotBeTyped"}, kN8RB, MacroEditMode::Name, u"result_value", u"ABCDEFGH",
                  u"ABCDEFG", 0},
        // The keyboard's list file holds 16 characters of a name.
        FieldCase{{"Keyboard_Name17thCharacterCannotBeTyped"}, kKeyboard, MacroEditMode::Name, u"result_value",
                  u"ABCDEFGHIJKLMNOPQ", u"ABCDEFGHIJKLMNOP", 0}),
    testsupport::CaseName());

// --- Key capture ------------------------------------------------------------------------

struct KeyCase : testsupport::NamedCase {
  uint32_t vk;
  // A mouse family's dialog: the modifier's name (none: the key's name), the
  // second field and the answer.
  const char16_t* modifier;
  const char16_t* second;
  // A modifier answers with its bit, so both Ctrl keys give 1, while the two Win keys keep apart
  // as 8 and 0x80. Another key answers with its usage code.
  int32_t mouseAnswer;
  // The keyboard's dialog: every key is a key, its device code the answer.
  int32_t keyboardAnswer;
};

using StepDialogKey = StepDialogWith<KeyCase>;

// Escape and Return too are keys here, and the window stays open for them.
TEST_P(StepDialogKey, IsTakenOnItsReleaseAndOnlyOkConfirms) {
  const KeyCase& c = C();
  // Having no combo marks the keyboard's dialog, which has neither modifier names nor the Special
  // text.
  const bool keyboard = !family_.combo;
  const int32_t answer = keyboard ? c.keyboardAnswer : c.mouseAnswer;
  // For a plain key the expected name is derived from the answer code itself; a mouse family's
  // modifier has its own name, such as Control for bit 1.
  const CWideString name = keyboard || c.modifier == nullptr ? HidUsageName(static_cast<uint32_t>(answer))
                                                             : CWideString(c.modifier);
  bool openAfterKey = false;
  StepValues values = kUntouchedValues;
  const bool ok = AskValues(MacroEditMode::Key, values, [&](UiDriver& d, kit::CWindowWnd& w) {
    PressAndRelease(d, c.vk);
    // Noted before OK is clicked, since Escape and Return would close the dialog in the other
    // modes and the click would hide the difference.
    openAfterKey = w.IsWindow();
    EXPECT_EQ(d.Text(N(u"result_value")), name);
    EXPECT_EQ(d.Text(N(u"result_value2")), keyboard ? CWideString() : CWideString(c.second));
    d.Click(N(u"btn_ok"));
  });
  EXPECT_TRUE(openAfterKey);
  ASSERT_TRUE(ok);
  EXPECT_EQ(values.first, answer);
  EXPECT_EQ(values.firstText, name);
}

// Eleven keys on six families make 66 tests. In the keyboard's codes a right-hand modifier is the
// left one plus 0x10, as with 0x81 and 0x91 for Ctrl, so the sides stay distinct there.
INSTANTIATE_TEST_SUITE_P(
    Keys, StepDialogKey,
    ::testing::Combine(
        kAllFamilies,
        ::testing::Values(KeyCase{{"RightCtrl"}, kVkRightCtrl, u"Control", u"Special", 1, 0x91},
                          KeyCase{{"LeftCtrl"}, 0xA2, u"Control", u"Special", 1, 0x81},
                          KeyCase{{"LeftShift"}, 0xA0, u"Shift", u"Special", 2, 0x82},
                          KeyCase{{"RightShift"}, 0xA1, u"Shift", u"Special", 2, 0x92},
                          KeyCase{{"LeftAlt"}, 0xA4, u"Alt", u"Special", 4, 0x84},
                          KeyCase{{"RightAlt"}, 0xA5, u"Alt", u"Special", 4, 0x94},
                          KeyCase{{"LeftWin"}, 0x5B, u"LWin", u"Special", 8, 0x88},
                          KeyCase{{"RightWin"}, 0x5C, u"RWin", u"Special", 0x80, 0x98},
                          KeyCase{{"KeyA"}, kVkA, nullptr, u"", 0x04, 0x04},
                          KeyCase{{"Escape"}, kit::vk::kEscape, nullptr, u"", 0x29, 0x29},
                          KeyCase{{"Return"}, kit::vk::kReturn, nullptr, u"", 0x28, 0x28})),
    PairedCaseName());

// Two presses without a release leave the field empty, and OK then counts as no answer: the result
// is false and the caller's values stay.
TEST_P(StepDialogFamily, AKeyHeldDownIsNotTakenAndOkWithoutAKeyChangesNothing) {
  StepValues values = kUntouchedValues;
  // A text the dialog would not show, so an empty string afterwards proves the field was read.
  CWideString shown = u"not read";
  const bool ok = AskValues(MacroEditMode::Key, values, [&](UiDriver& d, kit::CWindowWnd&) {
    platform::DispatchKeyboardEvent(platform::WM_KEYDOWN, kVkRightCtrl);
    platform::DispatchKeyboardEvent(platform::WM_KEYDOWN, kVkA);
    d.Pump();
    shown = d.Text(N(u"result_value"));
    d.Click(N(u"btn_ok"));
  });
  EXPECT_EQ(shown, u"");
  EXPECT_FALSE(ok);
  EXPECT_EQ(values.firstText, kUntouchedValues.firstText);
  EXPECT_EQ(values.secondText, kUntouchedValues.secondText);
  EXPECT_EQ(values.first, kUntouchedValues.first);
  EXPECT_EQ(values.second, kUntouchedValues.second);
}

TEST_P(StepDialogFamily, TheKeyReleasedLastIsTheAnswer) {
  StepValues values;
  ASSERT_TRUE(AskValues(MacroEditMode::Key, values, [&](UiDriver& d, kit::CWindowWnd&) {
    PressAndRelease(d, kVkRightCtrl);
    PressAndRelease(d, kVkB);
    d.Click(N(u"btn_ok"));
  }));
  // B has usage code 5, one after A. Without a reset on the second key, the modifier's answer 1 or
  // its Special text would remain.
  EXPECT_EQ(values.first, 0x05);
  EXPECT_EQ(values.firstText, u"B");
  // A mouse family's "Special" went with the modifier.
  EXPECT_EQ(values.secondText, u"");
}

TEST_P(StepDialogFamily, EveryKeyIsPassedOnToTheOtherHooks) {
  // Must be installed before the dialog opens, so that it sits behind the dialog's hook in the
  // chain.
  OlderHook older;
  StepValues values;
  ASSERT_TRUE(AskValues(MacroEditMode::Key, values, [&](UiDriver& d, kit::CWindowWnd&) {
    PressAndRelease(d, kVkA);
    PressAndRelease(d, kVkRightCtrl);
    d.Click(N(u"btn_ok"));
  }));
  // Two keys with a press and a release each make four events; a lower count would mean the dialog
  // held one back.
  EXPECT_EQ(older.seen, 4);
}

// --- Escape and Return outside Key mode ---------------------------------------------------

struct DialogKeyCase : testsupport::NamedCase {
  MacroEditMode mode;
  char16_t key;
  bool confirmed;
};

using StepDialogDialogKey = StepDialogWith<DialogKeyCase>;

// Outside Key mode these two keys act on the dialog itself, and they must do so with the focus in
// a field (Name) as well as after it has left (the number modes).
TEST_P(StepDialogDialogKey, ReturnConfirmsAndEscapeCancels) {
  const DialogKeyCase& c = C();
  bool closedByKey = false;
  const Script script = [&](UiDriver& d, kit::CWindowWnd& w) {
    if (c.mode == MacroEditMode::Name) {
      d.Type(N(u"result_value"), u"Go", false);  // the focus stays in the field
    } else {
      d.Type(N(u"result_value"), u"12");
    }
    d.PressKey(c.key);
    d.Pump();
    // Answer() closes a window left open and reports false, which looks just like a cancel; this
    // flag proves that the key itself closed it.
    closedByKey = !w.IsWindow();
  };
  if (c.mode == MacroEditMode::Name) {
    CWideString text = kUntouchedText;
    EXPECT_EQ(AskText(c.mode, text, script), c.confirmed);
    // A cancelled dialog has to leave the old text although Go was already typed into the field.
    EXPECT_EQ(text, c.confirmed ? CWideString(u"Go") : kUntouchedText);
  } else {
    StepValues values = kUntouchedValues;
    EXPECT_EQ(AskValues(c.mode, values, script), c.confirmed);
    EXPECT_EQ(values.first, c.confirmed ? 12 : kUntouchedValues.first);
  }
  EXPECT_TRUE(closedByKey);
}

// Covers both keys in a text mode and in a number mode, on the keyboard's dialog as well as the
// mice's.
INSTANTIATE_TEST_SUITE_P(
    Keys, StepDialogDialogKey,
    ::testing::Combine(kAllFamilies,
                       ::testing::Values(DialogKeyCase{{"ReturnConfirmsAName"}, MacroEditMode::Name, kit::vk::kReturn, true},
                                         DialogKeyCase{{"EscapeCancelsAName"}, MacroEditMode::Name, kit::vk::kEscape, false},
                                         DialogKeyCase{{"ReturnConfirmsADelay"}, MacroEditMode::Delay, kit::vk::kReturn, true},
                                         DialogKeyCase{{"EscapeCancelsAMove"}, MacroEditMode::Move, kit::vk::kEscape, false})),
    PairedCaseName());

// --- Any close but OK writes nothing --------------------------------------------------------

struct CloseCase : testsupport::NamedCase {
  const char16_t* button;  // none: Escape
};

using StepDialogClose = StepDialogWith<CloseCase>;

// Runs one way of closing against the text, the values and the button answer in turn. Something is
// typed or chosen beforehand each time, so a dialog that wrote its answer early would be caught.
TEST_P(StepDialogClose, LeavesEveryAnswerUntouched) {
  const Script close = [&](UiDriver& d, kit::CWindowWnd&) {
    if (C().button != nullptr) {
      d.Click(N(C().button));
    } else {
      // Takes the focus off the field first, so Escape goes to the dialog; the cancel case with
      // the focus inside the field is in the table above.
      d.Blur();
      d.PressKey(kit::vk::kEscape);
    }
  };
  CWideString text = kUntouchedText;
  EXPECT_FALSE(AskText(MacroEditMode::Rename, text, [&](UiDriver& d, kit::CWindowWnd& w) {
    d.Type(N(u"result_value"), u"New");
    close(d, w);
  }));
  EXPECT_EQ(text, kUntouchedText);

  StepValues values = kUntouchedValues;
  EXPECT_FALSE(AskValues(MacroEditMode::Move, values, [&](UiDriver& d, kit::CWindowWnd& w) {
    d.Type(N(u"result_value"), u"5");
    d.Type(N(u"result_value2"), u"6");
    close(d, w);
  }));
  EXPECT_EQ(values.firstText, kUntouchedValues.firstText);
  EXPECT_EQ(values.secondText, kUntouchedValues.secondText);
  EXPECT_EQ(values.first, kUntouchedValues.first);
  EXPECT_EQ(values.second, kUntouchedValues.second);

  // The keyboard's dialog has no combo, so its run ends here.
  if (!family_.combo) return;
  int32_t button = kUntouchedButton;
  EXPECT_FALSE(AskMouseButton(button, [&](UiDriver& d, kit::CWindowWnd& w) {
    // Row 1 differs from the 42 held by the caller, so a written answer could not go unnoticed.
    d.Select(N(u"result_mouse_combo"), 1);
    close(d, w);
  }));
  EXPECT_EQ(button, kUntouchedButton);
}

INSTANTIATE_TEST_SUITE_P(Closes, StepDialogClose,
                         ::testing::Combine(kAllFamilies,
                                            ::testing::Values(CloseCase{{"Cancel"}, u"btn_cancel"},
                                                              CloseCase{{"CloseButton"}, u"btn_colse"},
                                                              CloseCase{{"Escape"}, nullptr})),
                         PairedCaseName());

// --- The mouse button ------------------------------------------------------------------------

struct ButtonCase : testsupport::NamedCase {
  // Serves both as the combo row to select and as the expected answer, so the step button
  // constants must equal the row positions.
  int row;  // -1: none chosen
  const char16_t* caption;
};

using StepDialogButton = StepDialogWith<ButtonCase>;

// OK without a choice still confirms: the call returns true and the caller's 42 is overwritten
// with -1.
TEST_P(StepDialogButton, AnswersTheChosenRow) {
  int32_t button = kUntouchedButton;
  CWideString shown;
  ASSERT_TRUE(AskMouseButton(button, [&](UiDriver& d, kit::CWindowWnd&) {
    if (C().row >= 0) d.Select(N(u"result_mouse_combo"), C().row);
    shown = d.Text(N(u"result_mouse_combo"));
    d.Click(N(u"btn_ok"));
  }));
  EXPECT_EQ(button, C().row);
  EXPECT_EQ(shown, C().caption);
}

// The captions are text ids because no language texts are loaded, and a text that is not found
// shows its id.
INSTANTIATE_TEST_SUITE_P(Rows, StepDialogButton,
                         ::testing::Combine(kMouseFamilies,
                                            ::testing::Values(ButtonCase{{"NoneChosen"}, -1, u""},
                                                              ButtonCase{{"Left"}, macros::kStepLeftButton, u"*054"},
                                                              ButtonCase{{"Right"}, macros::kStepRightButton, u"*055"},
                                                              ButtonCase{{"Middle"}, macros::kStepMiddleButton, u"*056"})),
                         PairedCaseName());

// --- The faces ------------------------------------------------------------------------------

TEST_F(StepDialogTest, EachFaceIsItsFamilysDialog) {
  // Builds the dialog classes directly instead of through the Ask functions, to tie each class to
  // the window class name and controls of its family.
  struct Face {
    FamilyCase family;
    std::function<macros::MacroStepDialog*()> make;
  };
  // The lambdas delay construction until the loop reaches the family, so one dialog exists at a
  // time; they return a bare pointer that the loop takes over.
  const std::vector<Face> faces = {
      {kKeyboard, [&] { return new macros::MacroEdit(&owner_, MacroEditMode::Delay); }},
      {kT2W, [&] { return new macros::MacroEdit_T2W(&owner_, MacroEditMode::Delay); }},
      {kDriver, [&] { return new macros::MacroEdit_T2W_Driver(&owner_, MacroEditMode::Delay); }},
      {kN8PA, [&] { return new macros::MacroEdit_N8PA(&owner_, MacroEditMode::Delay); }},
      {kN8PC, [&] { return new macros::MacroEdit_N8PC(&owner_, MacroEditMode::Delay); }},
      {kN8RB, [&] { return new macros::MacroEdit_N8RB(&owner_, MacroEditMode::Delay); }},
  };
  for (const Face& face : faces) {
    // Needed before the script runs, as N() adds the suffix of the current family to the control
    // names.
    UseFamily(face.family);
    std::unique_ptr<macros::MacroStepDialog> dialog(face.make());
    EXPECT_EQ(dialog->GetWindowClassName(), face.family.className);
    ModalAnswers answers;
    answers.Add(face.family.className, [&](UiDriver& d, kit::CWindowWnd&) {
      // 9 lies within the delay bounds of all six families, so it comes back unchanged.
      d.Type(N(u"result_value"), u"9");
      d.Click(N(u"btn_ok"));
    });
    StepValues values;
    // The loop goes on after a failure, so the family's name is printed to tell which dialog it
    // was.
    EXPECT_TRUE(dialog->AskValues(values)) << face.family.name;
    EXPECT_EQ(values.first, 9) << face.family.name;
    EXPECT_EQ(answers.Pending(), 0u) << face.family.name;
  }
}

}  // namespace
