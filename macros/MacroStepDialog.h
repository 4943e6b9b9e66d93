#pragma once
// The small modal dialog every macro window asks its single answers with: a
// name, a delete confirmation, a key captured from the live keyboard, a
// delay, a pointer move (both axes or one) or a mouse button. One class over
// the family's macro traits, with the six window names as thin faces.
//
// The dialog edits copies: it is handed the caller's values and writes new
// ones only when the user confirms; it holds no row, node or macro, so the
// caller finds its row again once the dialog has closed.
//
// UI thread only (the key capture's hook calls back there too).

#include <cstdint>
#include <string_view>

#include "base/WideString.h"
#include "device/Families.h"
#include "input/KeyCapture.h"
#include "kit/Window.h"
#include "macros/MacroStepValues.h"
#include "macros/MacroTraits.h"

namespace kit {
class CControlUI;
class CEditUI;
}  // namespace kit

namespace macros {

class MacroStepDialog : public kit::WindowImplBase {
 public:
  // The family's dialog over `owner` (none: a top-level dialog), asking in
  // `mode`. One of the Ask functions runs it, once.
  MacroStepDialog(DeviceFamily family, kit::CWindowWnd* owner, MacroEditMode mode);
  ~MacroStepDialog() override;

  // Each runs the dialog modally and answers true when the user confirmed
  // with OK; only then is the output written. Any other close (Cancel, the
  // close button, Escape outside Key mode) answers false and leaves it as
  // it was.
  //
  // Name, Rename, ConfirmDelete: the first field's text (a confirmation
  // needs only the answer).
  bool AskText(base::CWideString& text);
  // Key, Move, Delay, MoveX, MoveY. In Key mode OK before a key was released
  // (or for a key the devices have no code for) changes nothing: false, as
  // a cancel.
  bool AskValues(StepValues& values);
  // MouseButton: the combo's row (kStepLeftButton...), -1 when none is
  // chosen. The keyboard's dialog has no combo: asking it is a programming
  // error.
  bool AskMouseButton(int32_t& button);

  base::CWideString GetWindowClassName() const override { return className_; }
  void OnNotify(kit::TNotifyUI& msg) override;
  // In Key mode Escape and Return are keys to capture, like any other: only
  // the buttons confirm and cancel.
  bool OnDialogKey(char16_t key) override;

 protected:
  base::CWideString GetSkinFileName() const override { return u"XML\\" + className_ + u".xml"; }
  base::CWideString GetCancelButtonName() const override { return Name(u"btn_cancel"); }
  base::CWideString GetDefaultButtonName() const override { return Name(u"btn_ok"); }
  // Centres over the owner and sets the fields up for the mode.
  void OnWindowReady() override;

 private:
  // The control name of a stem: with the family's suffix, or the stem alone
  // in the keyboard's dialog.
  base::CWideString Name(std::u16string_view stem) const;
  kit::CControlUI* Find(std::u16string_view stem) const;
  kit::CEditUI* Field(std::u16string_view stem) const;
  // Creates the window and runs it; true for OK. The capture ends with it.
  bool Run();
  void SetUpFields();
  // Brings out-of-range numbers back into the mode's bounds, in the fields.
  void CorrectFields();
  void OnKeyCaptured(const input::CapturedKey& key);

  const MacroTraits& traits_;
  kit::CWindowWnd* owner_;
  const MacroEditMode mode_;
  const base::CWideString className_;
  int32_t capturedKey_ = 0;
  input::KeyCapture capture_;
};

// The six windows by the names the program knows them by.
class MacroEdit : public MacroStepDialog {
 public:
  MacroEdit(kit::CWindowWnd* owner, MacroEditMode mode) : MacroStepDialog(DeviceFamily::R4K, owner, mode) {}
};
class MacroEdit_T2W : public MacroStepDialog {
 public:
  MacroEdit_T2W(kit::CWindowWnd* owner, MacroEditMode mode) : MacroStepDialog(DeviceFamily::T2W, owner, mode) {}
};
class MacroEdit_T2W_Driver : public MacroStepDialog {
 public:
  MacroEdit_T2W_Driver(kit::CWindowWnd* owner, MacroEditMode mode)
      : MacroStepDialog(DeviceFamily::T2W_Driver, owner, mode) {}
};
class MacroEdit_N8PA : public MacroStepDialog {
 public:
  MacroEdit_N8PA(kit::CWindowWnd* owner, MacroEditMode mode) : MacroStepDialog(DeviceFamily::N8PA, owner, mode) {}
};
class MacroEdit_N8PC : public MacroStepDialog {
 public:
  MacroEdit_N8PC(kit::CWindowWnd* owner, MacroEditMode mode) : MacroStepDialog(DeviceFamily::N8PC, owner, mode) {}
};
class MacroEdit_N8RB : public MacroStepDialog {
 public:
  MacroEdit_N8RB(kit::CWindowWnd* owner, MacroEditMode mode) : MacroStepDialog(DeviceFamily::N8RB, owner, mode) {}
};

// The family's dialog, made, run once and gone: the callers' usual way in.
bool AskText(DeviceFamily family, kit::CWindowWnd* owner, MacroEditMode mode, base::CWideString& text);
bool AskValues(DeviceFamily family, kit::CWindowWnd* owner, MacroEditMode mode, StepValues& values);
bool AskMouseButton(DeviceFamily family, kit::CWindowWnd* owner, int32_t& button);

}  // namespace macros
