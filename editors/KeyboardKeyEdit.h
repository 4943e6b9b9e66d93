#pragma once
// The keyboard's key assignment dialog: what one key of the keyboard does in
// the current profile. The page opens it on a copy of a key of the profile's
// key map, or of "FN_1" of its FN map, where the dialog's FN list picks which
// of the twelve FN keys is edited. The user captures a key (alone, with the
// ticked modifiers, or two keys within 500 ms as a combination), picks a
// macro of the keyboard's macro list or a multimedia function, or resets the
// key to its default.
//
// On OK the choice goes into the keyboard's buffers through
// device::ApplyKeyAssignment: the key is found again by its name, and the
// combination table and the device macro slots are renumbered over every
// key of both profiles. A choice that needs a seventeenth combination or a
// seventh device macro is refused with a warning and changes nothing. The
// dialog makes no device call; the keyboard learns its keys with the page's
// next write.
//
// UI thread only.

#include <cstdint>
#include <optional>

#include "base/WideString.h"
#include "device/Records.h"
#include "device/SettingsBuffers.h"
#include "editors/KeyEditBase.h"
#include "pages/PageServices.h"

namespace editors {

// What OK applies: the tab or button chosen last, and on the key tab what
// was captured and ticked.
enum class KeyChoiceKind : int32_t {
  None = -1,             // nothing captured, chosen or ticked: OK changes nothing
  Key = 0,               // one captured key
  Macro = 1,             // the chosen row of the macro list
  Multimedia = 2,        // the chosen multimedia function
  Default = 3,           // reset: the key's own code
  Combination = 4,       // two keys within 500 ms
  KeyWithModifiers = 5,  // ticked modifiers with a key, or alone; stored as a combination
};

class KeyboardKeyEdit : public KeyEditBase {
 public:
  // `choice` stays the caller's: the dialog edits a copy of its key (and of
  // the FN key its list moves to) and on OK writes the key as applied, its
  // name and its combination code back into it.
  KeyboardKeyEdit(kit::CWindowWnd* owner, pages::KeyboardKeyChoice* choice, AssignmentWarning warning = {});

  // As EditAssignment, for an FN key: the FN list shows, and choosing its
  // first item makes "FN_1" of the profile the edited key.
  bool EditFnAssignment();

 protected:
  // Shows the current value, fills the macro list (and the FN list for an
  // FN key) and starts the capture of the key tab the dialog opens on.
  void FillDialog() override;
  // True when the key took the choice.
  bool ApplyAssignment() override;
  void OnTabClick(const base::CWideString& sender) override;
  void OnOtherNotify(const kit::TNotifyUI& msg) override;
  void OnReset() override { kind_ = KeyChoiceKind::Default; }
  void OnModifierBoxClick(const ModifierBox& box, bool wasChecked) override;
  void OnKeyCaptured(const input::CapturedKey& key) override;

 private:
  struct Combination {
    base::CWideString text;
    int32_t code = 0;  // first byte << 8 | second byte
  };

  void ShowCurrentValue();
  void FillMacroList();
  // The key tab's controls, the macro list or the multimedia list.
  void ShowTab(KeyChoiceKind tab);
  // FN key `position` of FnKeyNames becomes the edited key.
  void EditFnKey(int position);
  // What the key tab stands for with these modifier bits ticked.
  KeyChoiceKind KeyTabKind(uint32_t modifierBits) const;
  // A two-key combination, or the ticked modifiers with the captured key:
  // the modifier byte 0x80 | bits before the key's code.
  Combination ApplyCombination() const;

  pages::KeyboardKeyChoice* choice_;
  bool fnList_ = false;
  // The copy being edited, under its name; none when the FN map lacks the
  // FN key chosen.
  std::optional<KeyAssignment> edited_;
  base::CWideString editedName_;
  KeyChoiceKind kind_ = KeyChoiceKind::None;
  // The key tab's capture: one key's code, or first * 256 + second for two
  // keys (`twoKeys`); 0 for none.
  uint32_t keyCode_ = 0;
  bool twoKeys_ = false;
  // The macro list's rows, in order.
  MacroList macros_;
};

// The dialog by its window's name.
using KeyEdit = KeyboardKeyEdit;

// The keyboard key dialog over the owner on `choice` (its FN list for an FN
// key); true when the key took a new assignment. Refusals are told through
// `warning`.
bool EditKeyboardKey(kit::CWindowWnd* owner, pages::KeyboardKeyChoice& choice, AssignmentWarning warning);

}  // namespace editors
