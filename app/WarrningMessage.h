#pragma once
// The program's modal OK / Cancel box.

#include "kit/Window.h"

namespace app {

// Used once: construct with `new`, then call Confirm, which deletes the
// object. Do not touch the pointer after Confirm.
class WarrningMessage : public kit::WindowImplBase {
 public:
  // `owner` may be none; the box then centres on the work area.
  WarrningMessage(kit::CWindowWnd* owner, const base::CWideString& text);

  // Shows the box modally over the owner, deletes the object and tells
  // whether OK closed it. UI thread only.
  bool Confirm();

  // For code on other threads (the device worker): runs the box on the UI
  // thread and waits for the answer.
  static bool ConfirmOnUiThread(kit::CWindowWnd* owner, const base::CWideString& text);

  base::CWideString GetWindowClassName() const override { return u"MessageBox"; }
  void OnNotify(kit::TNotifyUI& msg) override;

 protected:
  base::CWideString GetSkinFileName() const override { return u"XML\\MessageBox.xml"; }
  base::CWideString GetCancelButtonName() const override { return u"btn_cancel"; }
  base::CWideString GetDefaultButtonName() const override { return u"btn_ok"; }
  void OnWindowReady() override;

 private:
  kit::CWindowWnd* owner_;
  base::CWideString text_;
};

}  // namespace app
