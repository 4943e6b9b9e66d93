// Escape and Return in the three key dialogs (the keyboard's, the N8Px
// mice's and the T2W mice's) over the program's main window: Return is OK
// and Escape is cancel, except on the tab that captures keys, where they are
// the key being captured.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "device/MouseView.h"
#include "tests/editors/KeyboardKeyEditSupport.h"
#include "tests/editors/WorkerHost.h"
#include "tests/support/NamedCases.h"

namespace keyedittest {
namespace {

struct DialogKeyCase : testsupport::NamedCase {
  DeviceFamily family;   // whose dialog: the keyboard's, or a mouse family's
  const char16_t* tab;   // the stem of the tab's name (a mouse's names end in "_<code>")
  const char16_t* list;  // on the tab, the list whose third item is chosen; none: the tab captures keys
  char16_t key;
  bool closedByKey;
  bool applied;
  // What the key holds afterwards: the keyboard key's type and code, or the
  // mouse button's four binding bytes.
  std::vector<int32_t> held;
};

class DialogKeyTest : public KeyboardKeyEditTest, public ::testing::WithParamInterface<DialogKeyCase> {
 protected:
  base::CWideString N(const char16_t* stem) const {
    const DeviceFamily family = GetParam().family;
    return family == DeviceFamily::R4K ? base::CWideString(stem)
                                       : base::CWideString(stem) + u"_" + base::CWideString(Family(family).code);
  }

  // Opens the family's dialog over `owner` on the keyboard's key C or on a
  // copy of the mouse's second button (the right click) and runs the script;
  // the dialog's answer, and in `held` what the key holds afterwards.
  bool EditInDialog(kit::CWindowWnd* owner, const std::function<void(UiDriver&, kit::CWindowWnd&)>& script,
                    std::vector<int32_t>& held) {
    const DeviceFamily family = GetParam().family;
    if (family == DeviceFamily::R4K) {
      pages::KeyboardKeyChoice choice = ChoiceOf(kKeyC);
      const bool applied = EditKey(choice, script, owner);
      held = {Key(kKeyC).type, Key(kKeyC).assignedCode};
      return applied;
    }
    const device::MouseView mouse = device::MouseViewOf(family);
    mouse.profile = 0;
    SetTable(mouse.buttonTables, 0, {kLeftClick, kRightClick});
    ButtonBinding copy = *mouse.buttonTables[0][1];
    const bool applied = Edit(family, copy, script, owner);
    held = {copy.type, copy.b1, copy.b2, copy.b3};
    return applied;
  }
};

TEST_P(DialogKeyTest, ReturnConfirmsAndEscapeCancelsUnlessTheTabCapturesKeys) {
  const DialogKeyCase& c = GetParam();
  editortest::HostWindow window(u"<VerticalLayout/>", {});
  bool openAfterKey = false;
  std::vector<int32_t> held;
  const bool applied = EditInDialog(
      &window.Host(),
      [&](UiDriver& d, kit::CWindowWnd& w) {
        ASSERT_TRUE(d.Click(N(c.tab)));
        if (c.list != nullptr) {
          ASSERT_TRUE(d.SelectItem(N(c.list), 2));
        }
        // The window answers the key, not a button that happens to hold the focus.
        d.Blur();
        PressAsTheKeyboard(d, c.key);
        d.Pump();
        openAfterKey = w.IsWindow();
        if (openAfterKey) d.Click(N(u"btn_ok"));
      },
      held);
  EXPECT_EQ(openAfterKey, !c.closedByKey);
  EXPECT_EQ(applied, c.applied);
  EXPECT_EQ(held, c.held);
}

constexpr char16_t kReturn = kit::vk::kReturn;
constexpr char16_t kEscape = kit::vk::kEscape;

std::vector<DialogKeyCase> Cases() {
  constexpr DeviceFamily kR4K = DeviceFamily::R4K;
  // The keyboard: macro M2 is code 0xC0; key C is code 6.
  std::vector<DialogKeyCase> cases = {
      {{"Keyboard_ReturnOnTheMacroTabConfirms"}, kR4K, u"macro_setting", u"result_macro_value", kReturn, true, true,
       {1, 0xC0}},
      {{"Keyboard_EscapeOnTheMacroTabCancels"}, kR4K, u"macro_setting", u"result_macro_value", kEscape, true, false,
       {0, 0x06}},
      {{"Keyboard_ReturnOnTheKeyTabIsCaptured"}, kR4K, u"key_setting", nullptr, kReturn, false, true, {0, 0x28}},
      {{"Keyboard_EscapeOnTheKeyTabIsCaptured"}, kR4K, u"key_setting", nullptr, kEscape, false, true, {0, 0x29}},
  };
  // The mice: the third standard key is the middle button (1, 4), the right
  // click (1, 2); a captured key goes to the byte `captured` (the N8Px
  // dialog's last, the T2W dialog's second).
  static std::deque<std::string> names;
  const auto named = [](DeviceFamily family, const char* behaviour) {
    names.push_back(std::string(base::CWideString(Family(family).code).ToUtf8()) + "_" + behaviour);
    return names.back().c_str();
  };
  const std::vector<std::pair<DeviceFamily, size_t>> mice = {
      {DeviceFamily::N8PA, 3}, {DeviceFamily::T2W, 2}, {DeviceFamily::T2W_Driver, 2}};
  for (const auto& [family, captured] : mice) {
    const auto capturedKey = [captured](int32_t code) {
      std::vector<int32_t> bytes = {2, 0, 0, 0};
      bytes[captured] = code;
      return bytes;
    };
    const char16_t* standard = u"standard_mouse_keys_setting";
    const char16_t* list = u"result_standard_mouse_keys_value";
    const char16_t* userDefined = u"user_defined_setting";
    cases.push_back({{named(family, "ReturnAppliesTheChoice")}, family, standard, list, kReturn, true, true, {1, 4, 0, 0}});
    cases.push_back({{named(family, "EscapeChangesNothing")}, family, standard, list, kEscape, true, false, {1, 2, 0, 0}});
    cases.push_back({{named(family, "ReturnIsCapturedOnTheUserDefinedTab")}, family, userDefined, nullptr, kReturn,
                     false, true, capturedKey(0x28)});
    cases.push_back({{named(family, "EscapeIsCapturedOnTheUserDefinedTab")}, family, userDefined, nullptr, kEscape,
                     false, true, capturedKey(0x29)});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogKeyTest, ::testing::ValuesIn(Cases()), testsupport::CaseName());

}  // namespace
}  // namespace keyedittest
