/*
 * Runs a question box in its own message loop and turns the way it closed into a bool. OnNotify
 * closes the window with 1 for OK and 2 for the cancel buttons; RunModal hands that number back to
 * Confirm, where 1 alone counts as yes.
 */
#include "app/WarrningMessage.h"

#include "kit/Controls.h"

namespace app {

WarrningMessage::WarrningMessage(kit::CWindowWnd* owner, const base::CWideString& text) : owner_(owner), text_(text) {}

bool WarrningMessage::Confirm() {
  const kit::HWND ownerHandle = owner_ != nullptr ? owner_->GetWindowHandle() : 0;
  Create(ownerHandle, u"MessageBox", kit::WS_POPUP, kit::WS_EX_TOOLWINDOW, 0, 0, kit::CW_USEDEFAULT,
         kit::CW_USEDEFAULT);
  const int result = RunModal();
  // The result sits in a local because no member may be read after this.
  delete this;
  return result == 1;
}

bool WarrningMessage::ConfirmOnUiThread(kit::CWindowWnd* owner, const base::CWideString& text) {
  bool ok = false;
  // Capturing `ok` by reference works because RunSync returns only after the lambda has run.
  kit::UiLoop::Instance().RunSync([&] { ok = (new WarrningMessage(owner, text))->Confirm(); });
  return ok;
}

void WarrningMessage::OnWindowReady() {
  kit::Size size = paintManager_.GetInitialSize();
  if (size.cx <= 0 || size.cy <= 0) size = GetClientSize();
  if (owner_ != nullptr && owner_->IsWindow()) {
    const kit::Rect area = owner_->GetWindowRect();
    ResizeClient(size);
    // With an owner at left 100, 1310 wide, and a box 400 wide, left is 100 + 910 / 2 = 555.
    MoveWindow(area.left + (area.Width() - size.cx) / 2, area.top + (area.Height() - size.cy) / 2);
  } else {
    ResizeClient(size);
    CenterWindow();
  }
  if (kit::CControlUI* label = paintManager_.FindControlByName(u"label_display")) label->SetText(text_);
}

void WarrningMessage::OnNotify(kit::TNotifyUI& msg) {
  if (!msg.type.EqualsNoCase(kit::notify::kClick) || msg.sender == nullptr) return;
  const base::CWideString& name = msg.sender->GetName();
  if (name.EqualsNoCase(u"btn_ok")) {
    Close(1);
  } else if (name.EqualsNoCase(u"btn_cancel") || name.EqualsNoCase(u"btn_colse")) {
    Close(2);
  }
}

}  // namespace app
