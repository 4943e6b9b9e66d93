/*
 * Turns the choice made in a button assignment dialog into the four bytes of one binding.
 * ApplyAssignment leads: it asks IsChoiceAllowed first, lets the chosen tab's helper build the new
 * bytes from the old ones, releases a macro the binding leaves, and writes the result into the
 * binding last. Macro choices need an address from the device, so those steps wait for the device
 * worker, while the LED switch setting is only queued. The view's buffers supply the key mode, the
 * variant flags and the fire settings that the helpers read.
 */
#include "editors/N8PxKeyEdit.h"

#include "base/TextResources.h"
#include "device/DLLFunctionManager.h"
#include "device/FamilyRow.h"
#include "input/AssignmentText.h"
#include "kit/Combo.h"
#include "kit/Controls.h"
#include "kit/List.h"
#include "pages/DevicePage.h"
#include "pages/N8PxOps.h"
#include "pages/SkinPanel.h"

namespace editors {

using base::CWideString;

namespace {

constexpr uint8_t kStandardType = 1;
constexpr uint8_t kUserDefinedType = 2;
constexpr uint8_t kFireKeyType = 6;
// Has to equal kFireMacroBindingType in N8PxFirePanel.h, since the fire panel finds the bindings
// made here by that type.
constexpr uint8_t kFireMacroType = 11;

constexpr const char16_t* kStandard = kStandardTab;
constexpr const char16_t* kSpecial = kSpecialTab;
constexpr const char16_t* kFireMacro = kFireMacroTab;

// The N8Px device key modes are 0..2; a binding table per mode.
constexpr int32_t kOfficeKeyMode = 1;

// Splits a value with its highest byte first, so that byte becomes the type: 0x10000102 gives type
// 0x10 (16), b1 0, b2 1 and b3 2.
AssignmentBytes BigEndian(uint32_t v) {
  return {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
          static_cast<uint8_t>(v)};
}

// The inverse of MacroBinding: b1 1 and b2 4 give address 260.
int32_t MacroAddress(const AssignmentBytes& bytes) { return int32_t{bytes.b1} * 256 + bytes.b2; }

// Address 260 becomes b1 1 and b2 4. Two bytes carry it, so it has to lie in 0..65535; a caller
// must rule out a negative index first.
AssignmentBytes MacroBinding(int32_t address) {
  return {kN8PxMacroBindingType, static_cast<uint8_t>((address >> 8) & 0xFF), static_cast<uint8_t>(address & 0xFF),
          0};
}

}  // namespace

const N8PxKeyEditTraits& KeyEditTraitsOf(DeviceFamily family) { return device::RowOf(kN8PxKeyEditTraits, family); }

// ---------------------------------------------------------------------------
// Life

N8PxKeyEdit::N8PxKeyEdit(const N8PxKeyEditTraits& traits, kit::CWindowWnd* owner, ButtonBinding* binding,
                         AssignmentWarning warning, pages::PanelHost* page)
    : MouseKeyEdit({.family = traits.family,
                    .capture = {},
                    .traceNotifications = traits.traceNotifications,
                    .macroList = device::N8PxViewOf(traits.family).macroList,
                    .macroFolderMap = device::N8PxViewOf(traits.family).macroFolderMap},
                   owner, binding, std::move(warning), page),
      traits_(traits),
      view_(device::N8PxViewOf(traits.family)),
      deviceMacros_(traits.family, {.keyMode = view_.profile, .buttonIndex = binding->buttonIndex}) {}

// ---------------------------------------------------------------------------
// Window

void N8PxKeyEdit::ShowCurrentValue() {
  if (kit::CControlUI* current = Find(u"current_value")) {
    current->SetText(AssignmentText(traits_.family, *binding_));
  }
  kit::CControlUI* game = Find(u"key_game_mode_element");
  kit::CControlUI* office = Find(u"key_office_mode_element");
  const int32_t mode = view_.profile;
  // In any other key mode both elements keep the visibility they had.
  if (mode == 0 || mode == kOfficeKeyMode) {
    if (game != nullptr) game->SetVisible(mode == 0);
    if (office != nullptr) office->SetVisible(mode == kOfficeKeyMode);
  }
  if (kit::CControlUI* fireTab = Find(Name(u"fire_macro_setting"))) {
    // Without the flag the tab's own visibility is used, so this can hide the tab but not reveal
    // one the skin hides.
    const bool flag = traits_.fireTabNeedsFlag ? view_.fireTabVisible != 0 : fireTab->IsVisible();
    fireTab->SetVisible(mode == kOfficeKeyMode && flag);
  }
  paintManager_.NeedUpdate();
}

// ---------------------------------------------------------------------------
// The choice

uint32_t N8PxKeyEdit::SpecialBinding() const {
  return view_.LedStripVariant() ? traits_.specialBindingLedStrip : traits_.specialBinding;
}

// Accepts the value of either variant, because a list item may carry the one that does not fit the
// connected mouse. ApplyListChoice then replaces it with the value that does.
bool N8PxKeyEdit::IsSpecialBindingValue(uint32_t value) const {
  return value == traits_.specialBinding || value == traits_.specialBindingLedStrip;
}

// Keeps the guarded table from losing its last essential binding. A choice passes when it is
// itself the first standard item or, in key mode 1, the special binding; otherwise another button
// in the table must already hold one of these. With no table to look at, the choice is refused.
bool N8PxKeyEdit::IsChoiceAllowed() const {
  const int32_t mode = view_.profile;
  if (TabSelected(kStandard)) {
    const auto* list = dynamic_cast<kit::CListUI*>(Find(ListName(kStandard)));
    if (list != nullptr && list->GetCurrentSelection() == 0) return true;
  }
  if (TabSelected(kSpecial) && mode == kOfficeKeyMode) {
    if (const kit::CControlUI* item = ChosenItem(kSpecial); item != nullptr && IsSpecialBindingValue(UserValue(*item))) {
      return true;
    }
  }
  ButtonTable* table = nullptr;
  if (traits_.guardTable == GuardTable::KeyModeTable) {
    // A negative mode leaves the table null, so the choice is refused below; the test also keeps
    // the cast from turning it into a huge index.
    if (mode >= 0) table = view_.Table(static_cast<size_t>(mode));
  } else {
    table = view_.Table(mode == 0 ? 0 : 1);
  }
  if (table == nullptr) return false;
  const AssignmentBytes special = BigEndian(SpecialBinding());
  for (const ButtonBindingPtr& other : *table) {
    // The button being edited cannot vouch for itself, since its present bytes are about to be
    // replaced.
    if (other == nullptr || other->buttonIndex == binding_->buttonIndex) continue;
    if (other->type == kStandardType && other->b1 == 1) return true;
    // Only the value for the connected variant counts here, and b3 is not compared.
    if (mode == kOfficeKeyMode && other->type == kN8PxMacroBindingType && other->b1 == special.b1 &&
        other->b2 == special.b2) {
      return true;
    }
  }
  return false;
}

AssignmentBytes N8PxKeyEdit::ApplyListChoice(ListKind kind, const char16_t* stem, AssignmentBytes current) const {
  const kit::CControlUI* item = ChosenItem(stem);
  if (item == nullptr) return current;
  const uint32_t v = UserValue(*item);
  // The type is fixed and only the low 16 bits of the item's value are used: 0x0102 gives the
  // bytes 1, 1, 2, 0.
  if (kind == ListKind::Standard) return {kStandardType, static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v), 0};
  if (kind == ListKind::Plain) return BigEndian(v);
  if (item->GetUserData().EqualsNoCase(u"FireKey")) {
    using base::CTextResources;
    const CWideString text = CTextResources::LookupText(item->GetText());
    // Both sides go through the text lookup, so the comparison holds in the language shown. A text
    // matching neither of the first two picks entry 2.
    const size_t key = text.EqualsNoCase(CTextResources::LookupText(u"*122").Str())   ? 0
                       : text.EqualsNoCase(CTextResources::LookupText(u"*123").Str()) ? 1
                                                                                       : 2;
    const FireKeySetting& fire = view_.fireKeys[key];
    // Bit 0x10 is set in every case and bit 0x80 follows fireContinue. A count of 3 gives 0x93
    // with it and 0x13 without. Clearing bit 0x80 explicitly matters when the count itself has it.
    // The time follows in two bytes: 300 is stored as 1 and 0x2C.
    uint8_t b1 = static_cast<uint8_t>((fire.count & 0xFF) | 0x10);
    b1 = view_.fireContinue[key] != 0 ? static_cast<uint8_t>(b1 | 0x80) : static_cast<uint8_t>(b1 & 0x7F);
    return {kFireKeyType, b1, static_cast<uint8_t>(fire.time >> 8), static_cast<uint8_t>(fire.time)};
  }
  // The key-mode-1 special binding follows the mouse, whatever value the item carries.
  if (IsSpecialBindingValue(v)) return BigEndian(SpecialBinding());
  return BigEndian(v);
}

// The captured code takes two bytes, high byte first, with the modifier bits ahead of it in b1.
AssignmentBytes N8PxKeyEdit::ApplyUserDefinedChoice() const {
  const uint32_t code = CapturedCode();
  return {kUserDefinedType, static_cast<uint8_t>(ModifierBits()), static_cast<uint8_t>(code >> 8),
          static_cast<uint8_t>(code)};
}

AssignmentBytes N8PxKeyEdit::ApplyFireMacroChoice(AssignmentBytes current) const {
  const auto* list = dynamic_cast<kit::CListUI*>(Find(ListName(kFireMacro)));
  const int k = list != nullptr ? list->GetCurrentSelection() : -1;
  // No item chosen (or one past the table): the binding stays as it is.
  if (k < 0 || k > 6) return current;
  bool oneStage = traits_.fireMacroColumn == FireMacroColumn::OneStage;
  if (traits_.fireMacroColumn == FireMacroColumn::ByLedVariant) oneStage = view_.LedStripVariant();
  // A family without this flag has a null pointer, which counts as off.
  const bool seven = view_.sevenFireSlots != nullptr && *view_.sevenFireSlots != 0;
  int first = k;
  int stages = 1;
  if (!oneStage && k == 5) stages = seven ? 1 : 2;
  // Slot 6 starts at record 7 because a two-stage slot 5 takes records 5 and 6. With the
  // seven-slots flag set the start stays 7 and only the stage count drops from 3 to 1.
  if (!oneStage && k == 6) {
    first = 7;
    stages = seven ? 1 : 3;
  }
  // The record number is at most 7, so adding 0x10 sets the keep-left bit without a carry. Slot 6
  // with three stages and keep-left gives b1 0x17 and b2 3.
  if (view_.fireKeepLeft != 0) first += 0x10;
  return {kFireMacroType, static_cast<uint8_t>(first), static_cast<uint8_t>(stages),
          static_cast<uint8_t>(view_.lastFireValue)};
}

AssignmentBytes N8PxKeyEdit::ApplyLedSwitchChoice(AssignmentBytes current) {
  kit::CControlUI* option = Find(Name(u"led_switch_setting"));
  if (option == nullptr) return current;
  const AssignmentBytes bytes = BigEndian(UserValue(*option));
  // Any other mouse takes just the binding bytes, with no device call.
  if (view_.LedStripVariant() && view_.ledSwitches != nullptr) {
    for (size_t i = 0; i < 8; ++i) {
      const auto* combo = dynamic_cast<kit::CComboUI*>(
          Find(CWideString::Format(u"result_led_switch_%s_%d", Code(), static_cast<int>(i + 1))));
      // The controls are numbered from 1 and the array from 0. A missing combo or one without a
      // selection stores 0xFF.
      const int sel = combo != nullptr ? combo->GetCurrentSelection() : -1;
      (*view_.ledSwitches)[i] = sel < 0 ? 0xFF : static_cast<uint8_t>(sel);
    }
    // The device's answer changes nothing: the bytes stay as chosen.
    pages::DeviceWork work;
    // The job owns a copy of the switch bytes, so it depends neither on the dialog still being
    // open nor on later changes to the buffer. A nonzero answer counts as a refusal.
    work.run = [switches = *view_.ledSwitches, page = page_, family = traits_.family] {
      if (DLLFunctionManager::GetInstance().Call_Devcie_Set_Led_Mode_Data_N8PA(switches.data()) != 0 &&
          page != nullptr) {
        // The page's LED write stands for the switches: its read-back reads them too.
        page->ReportRefusedWrite(
            pages::WriteRequest{.family = family, .op = static_cast<int32_t>(pages::N8PxOp::LedBreath)});
      }
    };
    pages::SendDeviceWork(OwnerManager(), traits_.family, std::move(work));
  }
  return bytes;
}

bool N8PxKeyEdit::ApplyAssignment() {
  if (!IsChoiceAllowed()) {
    Warn(u"*183");
    return false;
  }
  const AssignmentBytes old = BytesOf(*binding_);
  // Starting from the old bytes means that a tab without a choice leaves the binding as it is.
  AssignmentBytes next = old;
  MacroEntryPtr placed;
  if (const TabChoiceRow* tab = ChosenTab()) {
    switch (tab->choice) {
      case TabChoice::StandardKey:
        next = ApplyListChoice(ListKind::Standard, tab->stem, next);
        break;
      case TabChoice::SpecialKey:
        next = ApplyListChoice(ListKind::Special, tab->stem, next);
        break;
      case TabChoice::ConsumerKey:
      case TabChoice::PcKey:
        next = ApplyListChoice(ListKind::Plain, tab->stem, next);
        break;
      case TabChoice::UserDefined:
        next = ApplyUserDefinedChoice();
        break;
      case TabChoice::Macro:
        // A macro that could not be placed leaves next equal to the old bytes. The release below
        // is then skipped, so the old macro is not lost to a failed choice.
        if (MacroEntryPtr macro = ChosenMacro(); macro != nullptr && ApplyMacroChoice(macro, next)) placed = macro;
        break;
      case TabChoice::FireMacro:
        next = ApplyFireMacroChoice(next);
        break;
      case TabChoice::LedSwitch:
        if (traits_.ledSwitchTab) next = ApplyLedSwitchChoice(next);
        break;
    }
  }

  // The old macro goes only once the new choice is known and placed, and
  // only when the binding really leaves it. The key-mode-1 special binding
  // is type 16 too but plays no macro: leaving it releases nothing.
  const ButtonBinding oldBinding{old.type, old.b1, old.b2, old.b3, binding_->buttonIndex};
  if (IsN8PxMacroBinding(traits_.family, oldBinding) &&
      !(next.type == old.type && MacroAddress(next) == MacroAddress(old))) {
    // The wait is needed because the new macro's deviceIndex is read right afterwards, and because
    // the job uses members of this dialog.
    pages::RunDeviceWorkAndWait(OwnerManager(), traits_.family, [this, address = MacroAddress(old)] {
      // Kept because another button plays it, or not on the device: nothing to report.
      if (deviceMacros_.Release(address) == device::MacroSyncResult::Refused) ReportRefusedMacroWrite();
    });
    // The release re-read the addresses: the new macro may have moved.
    if (placed != nullptr && next.type == kN8PxMacroBindingType && placed->deviceIndex >= 0) {
      next = MacroBinding(placed->deviceIndex);
    }
  }
  // The binding is written only now, so the release above ran while it still held the old address.
  // Its buttonIndex is not touched.
  binding_->type = next.type;
  binding_->b1 = next.b1;
  binding_->b2 = next.b2;
  binding_->b3 = next.b3;
  return true;
}

// ---------------------------------------------------------------------------
// Macros

bool N8PxKeyEdit::ApplyMacroChoice(const MacroEntryPtr& macro, AssignmentBytes& bytes) {
  // A macro already on the device is not appended again; its present address is enough.
  if (deviceMacros_.OnDevice(*macro)) {
    bytes = MacroBinding(macro->deviceIndex);
    return true;
  }
  // The binding needs the address the device gives the macro: the dialog waits for it.
  pages::RunDeviceWorkAndWait(OwnerManager(), traits_.family, [this, &macro] {
    // Every result but Done is reported here, while the release in ApplyAssignment reports only
    // Refused, since keeping a shared macro is a normal outcome there.
    if (deviceMacros_.Append(macro) != device::MacroSyncResult::Done) ReportRefusedMacroWrite();
  });
  // The read-back of a refusal may have found the macro on the device after all.
  if (!deviceMacros_.OnDevice(*macro)) return false;
  bytes = MacroBinding(macro->deviceIndex);
  return true;
}

void N8PxKeyEdit::ReportRefusedMacroWrite() {
  if (page_ == nullptr) return;
  // The read-back holds only the family and no pointer to the dialog, so it can run after the
  // dialog has closed.
  page_->ReportRefusedWrite([family = traits_.family] { device::ReadBackN8PxDeviceMacros(family); }, {});
}

}  // namespace editors
