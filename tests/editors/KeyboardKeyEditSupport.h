#pragma once
// The keyboard key dialog's tests: both profiles of the keyboard's buffers as
// the page loads them from the default image, and the dialog run on a copy
// of a key with a script, over a plain window or the program's main window.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "device/KeyboardTables.h"
#include "editors/KeyboardKeyEdit.h"
#include "input/KeyCodes.h"
#include "tests/editors/KeyEditSupport.h"

namespace keyedittest {

inline constexpr int kKeys = static_cast<int>(KeyProfileRecord_R4K::kKeyCount);

// Both profiles as the page loads them from the default image: key i has
// code i and the name of that code; FN key k has code 0x3A + k - 1.
class KeyboardKeyEditTest : public KeyEditTest {
 public:
  void SetUp() override {
    KeyEditTest::SetUp();
    for (int32_t p = 0; p < 2; ++p) {
      for (int i = 0; i < kKeys; ++i) Put({p, false, KeyMapName(i)}, i);
      for (size_t k = 0; k < FnKeyNames.size(); ++k) Put({p, true, base::CWideString(FnKeyNames[k])}, 0x3A + static_cast<int>(k));
    }
    for (int m = 0; m < 8; ++m) Buffers_R4K.macroList.push_back(Macro(base::CWideString::Format(u"M%d", m).Str()));
  }

  static void Put(const device::KeyboardKeyRef& at, int32_t code) {
    auto key = std::make_shared<KeyAssignment>();
    key->defaultCode = key->assignedCode = code;
    key->defaultName = key->displayName = HidUsageName(static_cast<uint32_t>(code));
    (at.fnKey ? Buffers_R4K.fnKeyMaps : Buffers_R4K.keyMaps)[static_cast<size_t>(at.profile)][at.name] = key;
  }
  static KeyAssignment& Key(const device::KeyboardKeyRef& at) {
    KeyAssignment* key = device::FindKeyboardKey(Buffers_R4K, at);
    EXPECT_NE(key, nullptr) << at.name.ToUtf8();
    return *key;
  }
  static const MacroEntryPtr& ListMacro(int m) { return Buffers_R4K.macroList[static_cast<size_t>(m)]; }
  // Gives a key a macro of the list, through the tables as the dialog would.
  static void GiveMacro(const device::KeyboardKeyRef& at, int m) {
    KeyAssignment edited = Key(at);
    edited.type = kKeyTypeMacro;
    edited.macro = ListMacro(m);
    edited.displayName = ListMacro(m)->name;
    ASSERT_EQ(device::ApplyKeyAssignment(Buffers_R4K, at, edited), device::KeyChangeResult::kApplied);
  }
  static void GiveCombination(const device::KeyboardKeyRef& at, const base::CWideString& text, int32_t code) {
    KeyAssignment edited = Key(at);
    edited.type = kKeyTypeCombination;
    edited.displayName = text;
    ASSERT_EQ(device::ApplyKeyAssignment(Buffers_R4K, at, edited, code), device::KeyChangeResult::kApplied);
  }

  static pages::KeyboardKeyChoice ChoiceOf(const device::KeyboardKeyRef& at) {
    return {.profile = at.profile, .fnKey = at.fnKey, .name = at.name, .key = Key(at)};
  }

  // Opens the dialog on a copy of the key (its FN list for an FN key), runs
  // the script inside it and returns the dialog's answer.
  bool EditKey(pages::KeyboardKeyChoice& choice, std::function<void(UiDriver&, kit::CWindowWnd&)> script,
               kit::CWindowWnd* owner = nullptr) {
    if (owner == nullptr) owner = &owner_;
    ModalAnswers answers;
    answers.Add(u"KeyEdit", std::move(script));
    const bool ok = editors::EditKeyboardKey(owner, choice, [this, owner](kit::CWindowWnd* over, const base::CWideString& text) {
      warnings.push_back(text.ToUtf8());
      EXPECT_EQ(over, owner);
    });
    EXPECT_EQ(answers.Pending(), 0u) << "the dialog never ran";
    return ok;
  }
  bool EditKey(const device::KeyboardKeyRef& at, std::function<void(UiDriver&, kit::CWindowWnd&)> script) {
    pages::KeyboardKeyChoice choice = ChoiceOf(at);
    return EditKey(choice, std::move(script));
  }

  // On tab `tab` picks row `row` of the macro list or the multimedia list,
  // then clicks `button`.
  bool Choose(const device::KeyboardKeyRef& at, const char16_t* tab, int row, const char16_t* button = u"btn_ok") {
    return EditKey(at, [=](UiDriver& d, kit::CWindowWnd&) {
      ASSERT_TRUE(d.Click(tab));
      if (base::CWideString(tab) == u"multimedia_setting") {
        ASSERT_TRUE(d.Select(u"result_mulitmedia_value", row));
      } else {
        ASSERT_TRUE(d.SelectItem(u"result_macro_value", row));
      }
      d.Click(button);
    });
  }

  // The record the emulated keyboard holds for the profile after the page's write.
  static KeyProfileRecord_R4K WrittenRecord(int32_t profile) {
    EXPECT_TRUE(Dll().WriteKeyboardProfile(profile));
    std::array<uint8_t, KeyProfileRecord_R4K::kSize> bytes{};
    EXPECT_EQ(Dll().Call_Device_GetProFileData(profile, bytes.data()), 0);
    return KeyProfileRecord_R4K::Parse(bytes);
  }
};

inline const device::KeyboardKeyRef kKeyC{0, false, u"KB_06"};

}  // namespace keyedittest
