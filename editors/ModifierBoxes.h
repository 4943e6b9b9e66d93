#pragma once
// The four modifier boxes of a key assignment dialog: "ctrl_check",
// "alt_check", "shift_check" and "win_check", each followed by the suffix the
// dialog's control names carry (none on the keyboard's dialog, "_<code>" on a
// mouse family's). The boxes decide the modifiers of a choice; the key text
// they change is only a display.
//
// UI thread only.

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "base/WideString.h"
#include "input/KeyCapture.h"

namespace kit {
class CControlUI;
class CPaintManagerUI;
}  // namespace kit

namespace editors {

struct ModifierBox {
  std::u16string_view stem;  // the control name without the suffix
  std::u16string_view name;  // what the key text shows: "Ctrl"
  uint32_t bit;              // Ctrl 1, Shift 2, Alt 4, Win 8
};

inline constexpr std::array<ModifierBox, 4> kModifierBoxes = {{
    {u"ctrl_check", u"Ctrl", input::kModifierCtrl},
    {u"alt_check", u"Alt", input::kModifierAlt},
    {u"shift_check", u"Shift", input::kModifierShift},
    {u"win_check", u"Win", input::kModifierWin},
}};

class ModifierBoxes {
 public:
  ModifierBoxes(const kit::CPaintManagerUI& manager, base::CWideString suffix)
      : manager_(manager), suffix_(std::move(suffix)) {}

  base::CWideString NameOf(const ModifierBox& box) const { return base::CWideString(box.stem) + suffix_; }
  // The box a control of that name is (names compared without regard to
  // case); none for any other control.
  const ModifierBox* BoxNamed(const base::CWideString& name) const;
  // The ticked boxes' bits; a box the skin lacks counts as not ticked.
  uint32_t Bits() const;
  // Whether the box is ticked.
  bool Checked(const ModifierBox& box) const;

  // The key text after a click on the box, whose state before the click is
  // `wasChecked` (the kit reports the click before it toggles the box):
  // ticking puts the name in front ("Ctrl+A", or "Ctrl" alone on an empty
  // text); unticking takes out every "Ctrl+", or every "Ctrl" when there is
  // none.
  static void ToggleText(kit::CControlUI* text, const ModifierBox& box, bool wasChecked);

 private:
  const kit::CPaintManagerUI& manager_;
  base::CWideString suffix_;
};

}  // namespace editors
