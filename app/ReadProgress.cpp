#include "app/ReadProgress.h"

#include "kit/Control.h"

namespace app {

void ReadProgress::OnWindowReady() {
  // The window manager's title for the box (its switcher lists it): what the box says.
  if (const kit::CControlUI* text = paintManager_.FindControlByName(u"progress_text")) {
    SetWindowText(text->GetDisplayText());
  }
  kit::Size size = paintManager_.GetInitialSize();
  if (size.cx <= 0 || size.cy <= 0) size = GetClientSize();
  if (owner_ == nullptr || !owner_->IsWindow()) return;
  const kit::Rect area = owner_->GetWindowRect();
  ResizeClient(size);
  MoveWindow(area.left + (area.Width() - size.cx) / 2, area.top + (area.Height() - size.cy) / 2);
}

kit::LRESULT ReadProgress::OnWindowMessage(uint32_t msg, kit::WPARAM wParam, kit::LPARAM lParam) {
  if (msg == WM_WORKER_FINISHED) Close(1);
  return WindowImplBase::OnWindowMessage(msg, wParam, lParam);
}

}  // namespace app
