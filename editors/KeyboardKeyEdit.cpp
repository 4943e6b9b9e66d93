/*
 * Collects a choice for one keyboard key and commits it to Buffers_R4K when the user confirms. Tab
 * clicks, captured keys, box clicks and the reset each set kind_, and ApplyAssignment switches on
 * kind_ to build the new assignment from the captured code, the ticked boxes or the selected row.
 * This works on the copy in edited_ and editedName_, which the FN list can exchange for another
 * key; choice_ is written only after device::ApplyKeyAssignment has accepted the result. fnList_
 * has to be set before the dialog fills itself.
 */
#include "editors/KeyboardKeyEdit.h"

#include <utility>

#include "base/TextResources.h"
#include "device/KeyboardTables.h"
#include "device/SettingsBuffers.h"
#include "input/KeyCodes.h"
#include "kit/Combo.h"
#include "kit/Controls.h"
#include "kit/List.h"

namespace editors {

using base::CWideString;

namespace {

constexpr const char16_t* kKeyTab = u"key_setting";
constexpr const char16_t* kMacroTab = u"macro_setting";
constexpr const char16_t* kMultimediaTab = u"multimedia_setting";
constexpr const char16_t* kMacroList = u"result_macro_value";
constexpr const char16_t* kMultimediaList = u"result_mulitmedia_value";
constexpr const char16_t* kFnList = u"FN_key_setting";

// The modifier byte of a combination with modifiers.
constexpr uint32_t kModifierByteFlag = 0x80;

// Refusals: the combination table holds sixteen already; the six device
// macro slots are taken.
constexpr std::u16string_view kNoComboRoomText = u"*592";
constexpr std::u16string_view kNoMacroSlotText = u"*080";

}  // namespace

KeyboardKeyEdit::KeyboardKeyEdit(kit::CWindowWnd* owner, pages::KeyboardKeyChoice* choice, AssignmentWarning warning)
    : KeyEditBase({.capture = {.twoKeyWindow = true}, .suffix = {}, .traceNotifications = true}, owner,
                  std::move(warning)),
      choice_(choice),
      edited_(choice->key),
      editedName_(choice->name) {}

bool KeyboardKeyEdit::EditFnAssignment() {
  fnList_ = true;
  return EditAssignment();
}

// ---------------------------------------------------------------------------
// Window

void KeyboardKeyEdit::FillDialog() {
  ShowCurrentValue();
  FillMacroList();
  // The skin opens on the key tab: a key pressed at once is captured, as
  // after a click on that tab. Nothing is chosen until a key comes.
  if (const auto* tab = dynamic_cast<const kit::COptionUI*>(Find(kKeyTab)); tab != nullptr && tab->IsSelected()) {
    ShowTab(KeyChoiceKind::Key);
    InstallKeyboardHook();
  }
  if (!fnList_) return;
  if (auto* list = dynamic_cast<kit::CComboUI*>(Find(kFnList))) {
    list->SetVisible(true);
    list->SelectItem(0, false);
  }
}

void KeyboardKeyEdit::ShowCurrentValue() {
  kit::CControlUI* current = Find(u"current_value");
  if (current == nullptr) return;
  // The caption's "%{9}" and "%{39}" are the texts of "*009" and "*039" in
  // the language chosen.
  using base::CTextResources;
  CWideString text;
  if (edited_) {
    const CWideString label = CTextResources::LookupText(u"*009");
    switch (edited_->type) {
      case kKeyTypeKey:
      case kKeyTypeMultimedia:
      case kKeyTypeCombination:
        text = CWideString::Format(u"%s %s", label, edited_->displayName);
        break;
      case kKeyTypeMacro:
        text = CWideString::Format(u"%s %s--%s", label, CTextResources::LookupText(u"*039"), edited_->displayName);
        break;
      default:
        break;
    }
  }
  current->SetText(text);
  paintManager_.NeedUpdate();
}

void KeyboardKeyEdit::FillMacroList() {
  // The dialog keeps its own copy because ApplyAssignment turns a row index back into a macro. A
  // null entry still gets a row, an empty one, so that row i stays macros_[i].
  macros_ = Buffers_R4K.macroList;
  auto* list = dynamic_cast<kit::CListUI*>(Find(kMacroList));
  if (list == nullptr) return;
  for (const MacroEntryPtr& macro : macros_) {
    auto* row = new kit::CListLabelElementUI();
    row->SetText(macro != nullptr ? macro->name : CWideString());
    list->Add(row);
  }
}

// Changes visibility and nothing else; callers set kind_ themselves. FillDialog relies on that,
// since it shows the key tab while kind_ stays None.
void KeyboardKeyEdit::ShowTab(KeyChoiceKind tab) {
  auto show = [this](const CWideString& name, bool visible) {
    if (kit::CControlUI* c = Find(name)) c->SetVisible(visible);
  };
  const bool keyTab = tab != KeyChoiceKind::Macro && tab != KeyChoiceKind::Multimedia;
  show(Name(u"result_key_value"), keyTab);
  for (const ModifierBox& box : kModifierBoxes) show(Boxes().NameOf(box), keyTab);
  show(kMacroList, tab == KeyChoiceKind::Macro);
  show(kMultimediaList, tab == KeyChoiceKind::Multimedia);
}

void KeyboardKeyEdit::OnTabClick(const CWideString& sender) {
  if (sender.EqualsNoCase(kKeyTab)) {
    ShowTab(KeyChoiceKind::Key);
    // keyCode_ and twoKeys_ outlive a visit to another tab, so coming back makes the earlier
    // capture the choice again instead of None.
    kind_ = KeyTabKind(ModifierBits());
    InstallKeyboardHook();
  } else if (sender.EqualsNoCase(kMacroTab)) {
    ShowTab(KeyChoiceKind::Macro);
    kind_ = KeyChoiceKind::Macro;
    RemoveKeyboardHook();
  } else if (sender.EqualsNoCase(kMultimediaTab)) {
    ShowTab(KeyChoiceKind::Multimedia);
    kind_ = KeyChoiceKind::Multimedia;
    RemoveKeyboardHook();
  }
}

void KeyboardKeyEdit::OnOtherNotify(const kit::TNotifyUI& msg) {
  if (!fnList_ || msg.sender == nullptr || !msg.type.EqualsNoCase(kit::notify::kItemSelect)) return;
  if (!msg.sender->GetName().EqualsNoCase(kFnList)) return;
  if (const auto* list = dynamic_cast<const kit::CComboUI*>(msg.sender)) EditFnKey(list->GetCurrentSelection());
}

// Exchanges the edited key but leaves kind_, keyCode_ and the boxes alone, so a capture made
// before the switch is applied to the FN key picked last. A position outside FnKeyNames, such as
// -1, keeps the current key.
void KeyboardKeyEdit::EditFnKey(int position) {
  if (position < 0 || static_cast<size_t>(position) >= FnKeyNames.size()) return;
  editedName_ = CWideString(FnKeyNames[static_cast<size_t>(position)]);
  const KeyAssignment* key =
      device::FindKeyboardKey(Buffers_R4K, {.profile = choice_->profile, .fnKey = true, .name = editedName_});
  // A map without that key leaves nothing to edit: OK then changes nothing.
  edited_ = key != nullptr ? std::optional<KeyAssignment>(*key) : std::nullopt;
  ShowCurrentValue();
}

// ---------------------------------------------------------------------------
// Key capture and the modifier boxes

KeyChoiceKind KeyboardKeyEdit::KeyTabKind(uint32_t modifierBits) const {
  // The order matters: a ticked box wins even with no key captured, so bits 1 with keyCode_ 0 is
  // KeyWithModifiers, and twoKeys_ is asked before keyCode_ because a combination's code would
  // otherwise pass as a single key.
  if (modifierBits != 0) return KeyChoiceKind::KeyWithModifiers;
  if (twoKeys_) return KeyChoiceKind::Combination;
  return keyCode_ != 0 ? KeyChoiceKind::Key : KeyChoiceKind::None;
}

void KeyboardKeyEdit::OnKeyCaptured(const input::CapturedKey& key) {
  const uint32_t bits = ModifierBits();
  // A combination's first byte carries the modifiers, so with a box ticked
  // every key is a capture of its own.
  if (bits != 0) Capture().RestartWindow();
  keyCode_ = key.code;
  twoKeys_ = key.combination;
  kind_ = KeyTabKind(bits);
  KeyEditBase::OnKeyCaptured(key);
}

void KeyboardKeyEdit::OnModifierBoxClick(const ModifierBox& box, bool wasChecked) {
  // The click arrives before the box toggles, so ModifierBits() still holds the old state and the
  // new one is worked out here. With Ctrl (1) ticked, ticking Shift (2) gives 1 | 2 = 3; unticking
  // Ctrl after that gives 3 & ~1 = 2.
  const uint32_t bits = wasChecked ? ModifierBits() & ~box.bit : ModifierBits() | box.bit;
  // A key pressed next starts a capture of its own, never a combination with
  // the key before the tick.
  Capture().RestartWindow();
  // Left in place, a two-key code such as 0x0405 would reach ApplyCombination together with the
  // modifier, which takes the low byte 0x05 as its key.
  if (!wasChecked && twoKeys_) {
    // Two keys and a modifier do not fit one combination: the modifier replaces them.
    keyCode_ = 0;
    twoKeys_ = false;
    if (kit::CControlUI* text = KeyText()) text->SetText(CWideString(box.name));
  } else {
    KeyEditBase::OnModifierBoxClick(box, wasChecked);
  }
  kind_ = KeyTabKind(bits);
}

// ---------------------------------------------------------------------------
// The choice

KeyboardKeyEdit::Combination KeyboardKeyEdit::ApplyCombination() const {
  // Two layouts share the 16-bit code. Ctrl (1) and Shift (2) with usage 0x04 give (0x80 | 3) << 8
  // | 0x04 = 0x8304; Ctrl alone gives 0x8100; two keys 0x04 and 0x05 without a modifier stay
  // 0x0405. The caller makes sure there is a modifier or a pair, since a single key would get a
  // first byte of 0.
  Combination c;
  uint32_t bits = 0;
  // kModifierBoxes runs Ctrl, Alt, Shift, Win: the order of the text.
  for (const ModifierBox& box : kModifierBoxes) {
    if (!Boxes().Checked(box)) continue;
    bits |= box.bit;
    c.text += CWideString(box.name) + u"+";
  }
  if (bits != 0) {
    // Ctrl, Alt, Shift, Win in the text; the key, when there is one, last.
    if (keyCode_ == 0) {
      // Drops the trailing plus sign, so "Ctrl+" becomes "Ctrl".
      c.text = c.text.Left(c.text.GetLength() - 1);
    } else {
      c.text += HidUsageName(keyCode_ & 0xFF);
    }
    c.code = static_cast<int32_t>(((kModifierByteFlag | bits) << 8) | (keyCode_ & 0xFF));
    return c;
  }
  c.text = HidUsageName((keyCode_ >> 8) & 0xFF) + u"+" + HidUsageName(keyCode_ & 0xFF);
  c.code = static_cast<int32_t>(keyCode_ & 0xFFFF);
  return c;
}

bool KeyboardKeyEdit::ApplyAssignment() {
  if (!edited_) return false;
  // Starting from a copy keeps the fields a case does not set; the reset case reads defaultCode
  // and defaultName from it.
  KeyAssignment next = *edited_;
  int32_t comboCode = 0;
  switch (kind_) {
    case KeyChoiceKind::None:
      return false;
    case KeyChoiceKind::Key:
      next.type = kKeyTypeKey;
      next.assignedCode = static_cast<int32_t>(keyCode_);
      next.macro.reset();
      next.displayName = HidUsageName(keyCode_);
      break;
    case KeyChoiceKind::Macro: {
      const auto* list = dynamic_cast<kit::CListUI*>(Find(kMacroList));
      const int row = list != nullptr ? list->GetCurrentSelection() : -1;
      // The null test comes after the range tests that make the index valid; a null entry is an
      // empty row and has no name to copy.
      if (row < 0 || static_cast<size_t>(row) >= macros_.size() || macros_[static_cast<size_t>(row)] == nullptr) {
        return false;
      }
      next.type = kKeyTypeMacro;
      next.macro = macros_[static_cast<size_t>(row)];
      next.displayName = next.macro->name;
      break;
    }
    case KeyChoiceKind::Multimedia: {
      const auto* list = dynamic_cast<kit::CComboUI*>(Find(kMultimediaList));
      const int row = list != nullptr ? list->GetCurrentSelection() : -1;
      const kit::CControlUI* item = row >= 0 ? list->GetItemAt(row) : nullptr;
      if (item == nullptr) return false;
      next.type = kKeyTypeMultimedia;
      next.assignedCode = static_cast<int32_t>(base::WideToLong(item->GetUserData().Str()));
      next.macro.reset();
      next.displayName = item->GetText();
      break;
    }
    // kind_ is Default only until the next tab click, captured key or box click sets it anew, so a
    // later choice overrides the reset.
    case KeyChoiceKind::Default:
      // Never type 3: the key is a plain key again.
      next.type = kKeyTypeKey;
      next.assignedCode = next.defaultCode;
      next.macro.reset();
      next.displayName = next.defaultName;
      break;
    case KeyChoiceKind::Combination:
    case KeyChoiceKind::KeyWithModifiers: {
      // The combined code goes out through comboCode; assignedCode keeps the value copied from
      // edited_.
      const Combination c = ApplyCombination();
      next.type = kKeyTypeCombination;
      next.macro.reset();
      next.displayName = c.text;
      comboCode = c.code;
      break;
    }
  }

  // Takes editedName_ and not choice_->name, because the FN list may have moved to another key
  // since the dialog opened.
  const device::KeyboardKeyRef ref{.profile = choice_->profile, .fnKey = choice_->fnKey, .name = editedName_};
  switch (device::ApplyKeyAssignment(Buffers_R4K, ref, next, comboCode)) {
    case device::KeyChangeResult::kApplied:
      break;
    case device::KeyChangeResult::kTooManyCombinations:
      Warn(kNoComboRoomText);
      return false;
    case device::KeyChangeResult::kTooManyMacros:
      Warn(kNoMacroSlotText);
      return false;
    case device::KeyChangeResult::kNoSuchKey:
      return false;
  }
  // Reached only after kApplied. The key is read back from the buffers rather than taken from
  // next, so the caller sees it as it stands after the renumbering. comboCode is 0 for choices
  // other than combinations.
  choice_->name = editedName_;
  if (const KeyAssignment* applied = device::FindKeyboardKey(Buffers_R4K, ref)) choice_->key = *applied;
  choice_->comboCode = comboCode;
  return true;
}

// The dialog holds a pointer to choice and writes through it on OK, so choice has to stay alive
// until the dialog is done.
bool EditKeyboardKey(kit::CWindowWnd* owner, pages::KeyboardKeyChoice& choice, AssignmentWarning warning) {
  auto* dialog = new KeyboardKeyEdit(owner, &choice, std::move(warning));
  return choice.fnKey ? dialog->EditFnAssignment() : dialog->EditAssignment();
}

}  // namespace editors
