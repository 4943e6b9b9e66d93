#pragma once
// The button assignment dialog of the N8PA, N8PC and N8RB mice: one design
// for the three families, whose differences sit in a traits record. A page
// opens it on one binding of the family's current key mode; the user picks
// a captured key (with modifiers), a standard, special, multimedia, web or
// PC function, a rapid-fire key, a fire macro, a macro, or (N8PA) an LED
// switch setting, and OK writes the four assignment bytes into the binding.
//
// The dialog talks to the device only for macros (it appends the chosen
// macro when the device lacks it, deletes the button's old macro when no
// other button uses it any more, and re-points the other macro bindings:
// device::N8PxMacroSync) and for the N8PA LED switch setting. Those calls
// run on the owner's device worker: the macro calls while the dialog waits
// for their answer, the LED switch setting queued; a macro append, delete or
// binding write, or a switch setting, that the device refuses is reported to
// the page (pages::PanelHost), which reads back what it was to change and
// warns. Everything else reaches
// the device through the page once EditAssignment returned true.
//
// UI thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "device/Families.h"
#include "device/N8PxMacroSync.h"
#include "device/N8PxView.h"
#include "device/Records.h"
#include "device/SettingsBuffers.h"
#include "editors/MouseKeyEdit.h"

namespace kit {
class CControlUI;
class CPaintManagerUI;
}  // namespace kit

namespace pages {
class PanelHost;
}  // namespace pages

namespace editors {

// Which of the two columns of the fire-macro item table items 5 and 6 take.
enum class FireMacroColumn {
  ByLedVariant,  // the one-stage column on the LED-strip variant, else the multi-stage one
  MultiStage,    // 5: 5, 1 or 2; 6: 7, 1 or 3 (by sevenFireSlots)
  OneStage,      // 5: 5, 1; 6: 6, 1
};

// Which binding table the guard looks at.
enum class GuardTable {
  KeyModeTable,    // the current key mode's own table
  ZeroElseFirst,   // key mode 0: table 0; any other: table 1
};

// What the three families' dialogs do differently; the family's names (the
// suffix of the class, skin and control names) come from its FamilyInfo.
struct N8PxKeyEditTraits {
  DeviceFamily family;
  bool ledSwitchTab;      // the LED switch tab and its device call
  bool traceNotifications;
  bool fireTabNeedsFlag;  // key mode 1 and fireTabVisible; otherwise key mode 1 and the skin's own visibility
  // The key-mode-1 special binding, as a 32-bit big-endian value; the
  // LED-strip variant of the N8PA has its own.
  uint32_t specialBinding;
  uint32_t specialBindingLedStrip;
  FireMacroColumn fireMacroColumn;
  GuardTable guardTable;
};

inline constexpr std::array<N8PxKeyEditTraits, 3> kN8PxKeyEditTraits = {{
    {.family = DeviceFamily::N8PA,
     .ledSwitchTab = true,
     .traceNotifications = true,
     .fireTabNeedsFlag = true,
     .specialBinding = N8PxSpecialBindingOf(DeviceFamily::N8PA).value,
     .specialBindingLedStrip = N8PxSpecialBindingOf(DeviceFamily::N8PA).ledStripValue,
     .fireMacroColumn = FireMacroColumn::ByLedVariant,
     .guardTable = GuardTable::KeyModeTable},
    {.family = DeviceFamily::N8PC,
     .ledSwitchTab = false,
     .traceNotifications = false,
     .fireTabNeedsFlag = true,
     .specialBinding = N8PxSpecialBindingOf(DeviceFamily::N8PC).value,
     .specialBindingLedStrip = N8PxSpecialBindingOf(DeviceFamily::N8PC).ledStripValue,
     .fireMacroColumn = FireMacroColumn::MultiStage,
     .guardTable = GuardTable::KeyModeTable},
    {.family = DeviceFamily::N8RB,
     .ledSwitchTab = false,
     .traceNotifications = false,
     .fireTabNeedsFlag = false,
     .specialBinding = N8PxSpecialBindingOf(DeviceFamily::N8RB).value,
     .specialBindingLedStrip = N8PxSpecialBindingOf(DeviceFamily::N8RB).ledStripValue,
     .fireMacroColumn = FireMacroColumn::OneStage,
     .guardTable = GuardTable::ZeroElseFirst},
}};

// The dialog traits of an N8Px family; any other family is a programming
// error and aborts.
const N8PxKeyEditTraits& KeyEditTraitsOf(DeviceFamily family);

class N8PxKeyEdit : public MouseKeyEdit {
 public:
  // `binding` stays the caller's; the dialog writes into it on OK. A
  // library call of the dialog's own that the device refuses is reported to
  // `page` (none: not reported).
  N8PxKeyEdit(const N8PxKeyEditTraits& traits, kit::CWindowWnd* owner, ButtonBinding* binding,
              AssignmentWarning warning = {}, pages::PanelHost* page = nullptr);

 protected:
  void ShowCurrentValue() override;
  // True when the binding took the choice.
  bool ApplyAssignment() override;
  bool UsesMacroFolders() const override { return view_.usesMacroFolders != 0; }

 private:
  enum class ListKind { Standard, Special, Plain };

  bool IsChoiceAllowed() const;
  // Each tab's binding; a list without a chosen item gives `current` back.
  AssignmentBytes ApplyListChoice(ListKind kind, const char16_t* stem, AssignmentBytes current) const;
  AssignmentBytes ApplyUserDefinedChoice() const;
  AssignmentBytes ApplyFireMacroChoice(AssignmentBytes current) const;
  AssignmentBytes ApplyLedSwitchChoice(AssignmentBytes current);
  uint32_t SpecialBinding() const;
  bool IsSpecialBindingValue(uint32_t value) const;

  // Places the chosen macro on the device when it is not there; the macro's
  // binding, or nothing when it could not be placed.
  bool ApplyMacroChoice(const MacroEntryPtr& macro, AssignmentBytes& bytes);
  // A macro step the device refused: the page reads its macros and bindings
  // back and warns. Device worker.
  void ReportRefusedMacroWrite();

  const N8PxKeyEditTraits& traits_;
  // The family's buffers the dialog reads and writes.
  device::N8PxView view_;
  device::N8PxMacroSync deviceMacros_;
};

// The three families' dialogs by their own names.
class KeyEdit_N8PA : public N8PxKeyEdit {
 public:
  KeyEdit_N8PA(kit::CWindowWnd* owner, ButtonBinding* binding, AssignmentWarning warning = {})
      : N8PxKeyEdit(KeyEditTraitsOf(DeviceFamily::N8PA), owner, binding, std::move(warning)) {}
};
class KeyEdit_N8PC : public N8PxKeyEdit {
 public:
  KeyEdit_N8PC(kit::CWindowWnd* owner, ButtonBinding* binding, AssignmentWarning warning = {})
      : N8PxKeyEdit(KeyEditTraitsOf(DeviceFamily::N8PC), owner, binding, std::move(warning)) {}
};
class KeyEdit_N8RB : public N8PxKeyEdit {
 public:
  KeyEdit_N8RB(kit::CWindowWnd* owner, ButtonBinding* binding, AssignmentWarning warning = {})
      : N8PxKeyEdit(KeyEditTraitsOf(DeviceFamily::N8RB), owner, binding, std::move(warning)) {}
};

}  // namespace editors
