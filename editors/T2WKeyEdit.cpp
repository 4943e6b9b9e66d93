/*
 * Turns the choice on the dialog's current tab into binding bytes and writes them into the
 * caller's binding. ApplyAssignment drives it: the guard runs first, then the tab's list, captured
 * key or macro gives the new bytes, and work on the device follows only when a macro comes or the
 * old one may go. The binding is written last, after a macro has been placed, so each failing path
 * leaves it untouched.
 */
#include "editors/T2WKeyEdit.h"

#include "device/FamilyRow.h"
#include "device/T2WMacroSync.h"
#include "kit/Controls.h"
#include "kit/List.h"
#include "pages/DevicePage.h"
#include "pages/SkinPanel.h"

namespace editors {

using base::CWideString;

namespace {

// These are values of a binding's type byte. Lists of the Typed kind carry the type in the chosen
// item instead.
constexpr uint8_t kStandardType = 1;
constexpr uint8_t kUserDefinedType = 2;
constexpr uint8_t kConsumerType = 3;

// The button index comes from the old binding, because the chosen bytes do not say which button
// they are for.
ButtonBinding AsBinding(const AssignmentBytes& bytes, int32_t buttonIndex) {
  return {bytes.type, bytes.b1, bytes.b2, 0, buttonIndex};
}

}  // namespace

const T2WKeyEditTraits& T2WKeyEditTraitsOf(DeviceFamily family) { return device::RowOf(kT2WKeyEditTraits, family); }

// The traits are kept by reference and must outlive the dialog, which the entries of the constant
// table do.
T2WKeyEdit::T2WKeyEdit(const T2WKeyEditTraits& traits, kit::CWindowWnd* owner, ButtonBinding* binding,
                       AssignmentWarning warning, pages::PanelHost* page)
    : MouseKeyEdit({.family = traits.family,
                    // Single keys only: a second key replaces the first.
                    .capture = {.twoKeyWindow = false},
                    .traceNotifications = false,
                    .macroList = device::T2WViewOf(traits.family).macroList,
                    .macroFolderMap = device::T2WViewOf(traits.family).macroFolderMap},
                   owner, binding, std::move(warning), page),
      traits_(traits),
      view_(device::T2WViewOf(traits.family)) {}

void T2WKeyEdit::ShowCurrentValue() {
  if (kit::CControlUI* current = Find(Name(u"current_value"))) {
    current->SetText(AssignmentText(traits_.family, *binding_));
  }
  paintManager_.NeedUpdate();
}

// ---------------------------------------------------------------------------
// The choice

bool T2WKeyEdit::IsChoiceAllowed() const {
  // The first row of the standard list passes without a look at the table. Any other choice needs
  // a second button that holds type 1 with b1 = 1.
  if (TabSelected(kStandardTab)) {
    const auto* list = dynamic_cast<kit::CListUI*>(Find(ListName(kStandardTab)));
    if (list != nullptr && list->GetCurrentSelection() == 0) return true;
  }
  const ButtonTable* table = view_.Table(view_.profile != 0 ? 1 : 0);
  if (table == nullptr) return false;
  for (size_t i = 0; i < table->size(); ++i) {
    const ButtonBindingPtr& other = (*table)[i];
    // The edited button does not count, since its present binding is the one about to be replaced.
    if (other == nullptr || static_cast<int32_t>(i) == binding_->buttonIndex) continue;
    if (other->type == kStandardType && other->b1 == 1) return true;
  }
  return false;
}

AssignmentBytes T2WKeyEdit::ApplyListChoice(ListKind kind, const char16_t* stem, AssignmentBytes current) const {
  const kit::CControlUI* item = ChosenItem(stem);
  if (item == nullptr) return current;
  const uint32_t v = UserValue(*item);
  // An item value of 0x010203 gives flags 2 and value 3; the Typed kind also takes type 1 from
  // bits 16 to 23.
  const auto flags = static_cast<uint8_t>(v >> 8);
  const auto value = static_cast<uint8_t>(v);
  switch (kind) {
    case ListKind::Standard: return {kStandardType, flags, value, 0};
    case ListKind::Consumer: return {kConsumerType, flags, value, 0};
    case ListKind::Typed: break;
  }
  return {static_cast<uint8_t>(v >> 16), flags, value, 0};
}

AssignmentBytes T2WKeyEdit::ApplyUserDefinedChoice() const {
  return {kUserDefinedType, static_cast<uint8_t>(ModifierBits()), static_cast<uint8_t>(CapturedCode()), 0};
}

bool T2WKeyEdit::ApplyAssignment() {
  if (!IsChoiceAllowed()) {
    Warn(u"*183");
    return false;
  }
  // Copied because the old bytes are still needed to release the old macro after the new ones are
  // known.
  const ButtonBinding old = *binding_;
  AssignmentBytes next = BytesOf(old);
  // A file node or no choice: the binding stays as it is.
  MacroEntryPtr chosen;
  if (const TabChoiceRow* tab = ChosenTab()) {
    switch (tab->choice) {
      case TabChoice::StandardKey:
        next = ApplyListChoice(ListKind::Standard, tab->stem, next);
        break;
      case TabChoice::ConsumerKey:
        next = ApplyListChoice(ListKind::Consumer, tab->stem, next);
        break;
      case TabChoice::SpecialKey:
      case TabChoice::PcKey:
      case TabChoice::FireMacro:
        next = ApplyListChoice(ListKind::Typed, tab->stem, next);
        break;
      case TabChoice::UserDefined:
        next = ApplyUserDefinedChoice();
        break;
      case TabChoice::Macro:
        chosen = ChosenMacro();
        break;
      case TabChoice::LedSwitch:
        // The T2W dialogs have no LED switch tab.
        break;
    }
  }

  // The new binding is known (a macro's once it is placed) before the old
  // macro may go; the device map and the tables change on the worker only.
  device::ButtonMacroChange change{.binding = AsBinding(next, old.buttonIndex)};
  if (chosen != nullptr || IsT2WMacroBinding(old)) {
    // The dialog holds a copy: the button is the one at its position in the
    // key mode's table.
    const device::EditedButton edited{.keyMode = view_.profile != 0 ? 1 : 0, .buttonIndex = old.buttonIndex};
    // The lambda captures locals by reference, which holds only because this call waits until the
    // work has ended.
    pages::RunDeviceWorkAndWait(OwnerManager(), FamilyOfDialog(), [&] {
      change = device::ChangeButtonMacro(FamilyOfDialog(), edited, old, change.binding, chosen);
      // A refusal of either half is reported, but only the placement decides the result: with the
      // macro placed and the old one's release refused, the binding is still written.
      if (change.placed == device::MacroSyncResult::Refused || change.released == device::MacroSyncResult::Refused) {
        ReportRefusedMacroWrite();
      }
    });
  }
  if (change.placed == device::MacroSyncResult::DoesNotFit) Warn(u"*080");
  if (change.placed != device::MacroSyncResult::Done) return false;
  // Taken from the change and not from `next`, because a macro's bytes are known only once it is
  // placed.
  binding_->type = change.binding.type;
  binding_->b1 = change.binding.b1;
  binding_->b2 = change.binding.b2;
  binding_->b3 = 0;
  return true;
}

void T2WKeyEdit::ReportRefusedMacroWrite() const {
  if (page_ == nullptr) return;
  // The closure holds just the family, so the read-back does not depend on the dialog still being
  // open.
  page_->ReportRefusedWrite([family = FamilyOfDialog()] { device::ReadBackT2WDeviceMacros(family); }, {});
}

}  // namespace editors
