#pragma once
// What every key assignment dialog does alike, the keyboard's and the mice's:
// the window "KeyEdit<suffix>" built from "XML\KeyEdit<suffix>.xml" over its
// owner (centred, scaled on a wide screen), live key capture into the key
// text, the modifier boxes, OK, cancel, close and reset, Escape and Return
// (captured as keys while the capture runs), refusals told through the
// warning the program hands in, and the modal run that applies the choice on
// OK or reset. A dialog derives from it and decides its tabs and what its
// choice writes.
//
// UI thread only.

#include <cstdint>
#include <functional>
#include <string_view>

#include "base/WideString.h"
#include "editors/ModifierBoxes.h"
#include "input/KeyCapture.h"
#include "kit/Window.h"

namespace kit {
class CControlUI;
}  // namespace kit

namespace editors {

// How a dialog tells the user that a choice was refused: a modal warning
// with the text, owned by the window given. The program hands in its
// warning box; without one the refusal is silent.
using AssignmentWarning = std::function<void(kit::CWindowWnd* owner, const base::CWideString& text)>;

struct KeyEditSetup {
  input::KeyCaptureOptions capture;
  // What follows the stem of every control name, and the class and skin
  // names after "KeyEdit": empty, or "_<code>" for a mouse family.
  base::CWideString suffix;
  // Each notification goes to the debugger output as "sender-type;".
  bool traceNotifications = false;
};

class KeyEditBase : public kit::WindowImplBase {
 public:
  ~KeyEditBase() override;

  // Runs the dialog modally over its owner, applies the choice on OK (or
  // reset) and deletes the object. True when the choice was taken; false
  // for cancel, close, or a choice that changed nothing or was refused.
  // Create the dialog with `new` and call this once.
  bool EditAssignment();

  base::CWideString GetWindowClassName() const override { return u"KeyEdit" + suffix_; }
  void OnNotify(kit::TNotifyUI& msg) override;
  // While the capture runs, Escape and Return are keys being captured, not
  // the dialog's cancel and OK.
  bool OnDialogKey(char16_t key) override;

  // Live key capture, from a click on the key tab until another tab, reset
  // or the end of the dialog.
  void InstallKeyboardHook() { capture_.Install(); }
  void RemoveKeyboardHook() { capture_.Remove(); }
  intptr_t OnHookedKey(int nCode, uintptr_t wParam, intptr_t lParam) { return capture_.OnHookedKey(nCode, wParam, lParam); }

 protected:
  KeyEditBase(const KeyEditSetup& setup, kit::CWindowWnd* owner, AssignmentWarning warning);

  base::CWideString GetSkinFileName() const override { return u"XML\\KeyEdit" + suffix_ + u".xml"; }
  // Centres over the owner, fills the dialog, then scales on a wide screen
  // and centres again.
  void OnWindowReady() override;
  base::CWideString GetCancelButtonName() const override { return Name(u"btn_cancel"); }
  base::CWideString GetDefaultButtonName() const override { return Name(u"btn_ok"); }

  // The text the window is created with.
  virtual base::CWideString WindowText() const { return GetWindowClassName(); }
  // What the dialog shows once its skin is built (the current value, the
  // macro source).
  virtual void FillDialog() = 0;
  // Writes the choice; true when it was taken.
  virtual bool ApplyAssignment() = 0;
  // A click on a control that is none of the buttons and boxes (the tabs).
  virtual void OnTabClick(const base::CWideString& sender) = 0;
  // Any notification other than a click.
  virtual void OnOtherNotify(const kit::TNotifyUI& /*msg*/) {}
  // Reset closes the dialog like OK once this has run.
  virtual void OnReset() {}
  // A click on a modifier box, `wasChecked` its state before the click:
  // the key text changes as ModifierBoxes::ToggleText says.
  virtual void OnModifierBoxClick(const ModifierBox& box, bool wasChecked);
  // A key captured: the key text shows it.
  virtual void OnKeyCaptured(const input::CapturedKey& key);

  // "<stem><suffix>".
  base::CWideString Name(std::u16string_view stem) const { return base::CWideString(stem) + suffix_; }
  kit::CControlUI* Find(const base::CWideString& name) const;
  kit::CControlUI* KeyText() const { return Find(Name(u"result_key_value")); }
  const ModifierBoxes& Boxes() const { return boxes_; }
  // The ticked modifier boxes: Ctrl 1, Shift 2, Alt 4, Win 8.
  uint32_t ModifierBits() const { return boxes_.Bits(); }
  input::KeyCapture& Capture() { return capture_; }
  uint32_t CapturedCode() const { return capture_.CapturedCode(); }

  // The warning box with the text of a text id, over the owner.
  void Warn(std::u16string_view textId) const;

  kit::CWindowWnd* owner_;

 private:
  void CentreOnOwner(kit::Size size);

  const base::CWideString suffix_;
  const bool traceNotifications_;
  AssignmentWarning warning_;
  ModifierBoxes boxes_;
  input::KeyCapture capture_;
};

}  // namespace editors
