#pragma once
// The button assignment dialog of the T2W mouse and of its driver variant:
// one dialog over either family's buffers, whose differences sit in a traits
// record. A page opens it on a copy of one binding of the current profile;
// the user picks a standard, special, multimedia, web, PC or fire-macro
// function, a single captured key with modifiers, or a macro, and OK writes
// the three binding bytes (type, flags, value) into the copy.
//
// The dialog talks to the device only for macros, through the sequence the
// macro panels share (device/T2WMacroSync): the chosen macro is placed in
// the device's macro buffer, and the button's old macro leaves it when no
// other button of either profile plays it any more. That runs on the
// owner's device worker while the dialog waits; a macro write the device
// refuses is reported to the page (pages::PanelHost), which reads back and
// warns.
//
// UI thread only.

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include "base/WideString.h"
#include "device/Records.h"
#include "device/T2WView.h"
#include "editors/MouseKeyEdit.h"
#include "input/AssignmentText.h"

namespace editors {

// What the two T2W dialogs do differently; the names (the suffix of the
// class, skin and control names) come from the family's FamilyInfo.
struct T2WKeyEditTraits {
  DeviceFamily family;
  // The text the window is created with.
  std::u16string_view windowText;
};

inline constexpr std::array<T2WKeyEditTraits, 2> kT2WKeyEditTraits = {{
    {.family = DeviceFamily::T2W, .windowText = u"KeyEdit_T2W"},
    {.family = DeviceFamily::T2W_Driver, .windowText = u"KeyEdit_T2W_Driver_Driver"},
}};

// The dialog traits of a T2W family; any other family is a programming error
// and aborts.
const T2WKeyEditTraits& T2WKeyEditTraitsOf(DeviceFamily family);

class T2WKeyEdit : public MouseKeyEdit {
 public:
  // `binding` stays the caller's; the dialog writes into it on OK. A macro
  // write the device refuses is reported to `page` (none: not reported).
  T2WKeyEdit(const T2WKeyEditTraits& traits, kit::CWindowWnd* owner, ButtonBinding* binding,
             AssignmentWarning warning = {}, pages::PanelHost* page = nullptr);

 protected:
  base::CWideString WindowText() const override { return base::CWideString(traits_.windowText); }
  void ShowCurrentValue() override;
  // True when the binding took the choice; false, the binding unchanged,
  // when the guard refused it ("*183"), the macro does not fit ("*080") or
  // the device refused the macro.
  bool ApplyAssignment() override;
  bool UsesMacroFolders() const override { return view_.usesMacroFolders != 0; }

 private:
  enum class ListKind {
    Standard,  // 1, v bits 8-15, v bits 0-7
    Typed,     // v bits 16-23, 8-15, 0-7
    Consumer,  // 3, v bits 8-15, v bits 0-7
  };

  // Keeps at least one button of the current profile on the binding 1, 1.
  bool IsChoiceAllowed() const;
  // A list without a chosen item gives `current` back.
  AssignmentBytes ApplyListChoice(ListKind kind, const char16_t* stem, AssignmentBytes current) const;
  // 2, the ticked modifiers, the low byte of the captured key (0 without one).
  AssignmentBytes ApplyUserDefinedChoice() const;

  // Tells the page that the device refused a macro write (device worker).
  void ReportRefusedMacroWrite() const;

  const T2WKeyEditTraits& traits_;
  // The family's buffers the dialog reads and writes.
  device::T2WView view_;
};

// The two families' dialogs by their own names.
class KeyEdit_T2W : public T2WKeyEdit {
 public:
  KeyEdit_T2W(kit::CWindowWnd* owner, ButtonBinding* binding, AssignmentWarning warning = {})
      : T2WKeyEdit(T2WKeyEditTraitsOf(DeviceFamily::T2W), owner, binding, std::move(warning)) {}
};
class KeyEdit_T2W_Driver : public T2WKeyEdit {
 public:
  KeyEdit_T2W_Driver(kit::CWindowWnd* owner, ButtonBinding* binding, AssignmentWarning warning = {})
      : T2WKeyEdit(T2WKeyEditTraitsOf(DeviceFamily::T2W_Driver), owner, binding, std::move(warning)) {}
};

}  // namespace editors
