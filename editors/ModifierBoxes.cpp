/*
 * Reads the ticked state straight from the controls on each call and keeps none of its own, so a
 * box's bit changes only once the kit has toggled it.
 */
#include "editors/ModifierBoxes.h"

#include "kit/Controls.h"
#include "kit/PaintManager.h"

namespace editors {

using base::CWideString;

const ModifierBox* ModifierBoxes::BoxNamed(const CWideString& name) const {
  for (const ModifierBox& box : kModifierBoxes) {
    if (name.EqualsNoCase(NameOf(box).Str())) return &box;
  }
  return nullptr;
}

bool ModifierBoxes::Checked(const ModifierBox& box) const {
  const auto* check = dynamic_cast<kit::CCheckBoxUI*>(manager_.FindControlByName(NameOf(box)));
  return check != nullptr && check->IsChecked();
}

uint32_t ModifierBoxes::Bits() const {
  uint32_t bits = 0;
  for (const ModifierBox& box : kModifierBoxes) {
    if (Checked(box)) bits |= box.bit;
  }
  return bits;
}

void ModifierBoxes::ToggleText(kit::CControlUI* control, const ModifierBox& box, bool wasChecked) {
  if (control == nullptr) return;
  const CWideString name(box.name);
  CWideString text = control->GetText();
  if (!wasChecked) {
    // Names go in front in click order: ticking Ctrl and then Alt on "A" shows "Alt+Ctrl+A",
    // whatever the order of kModifierBoxes.
    text = text.IsEmpty() ? name : name + u"+" + text;
  } else if (const CWideString withPlus = name + u"+"; text.Contains(withPlus.Str())) {
    text.Replace(withPlus.Str(), u"");
  } else {
    text.Replace(name.Str(), u"");
  }
  control->SetText(text);
}

}  // namespace editors
