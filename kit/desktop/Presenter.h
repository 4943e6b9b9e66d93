#pragma once
// Where a window's frames go. Headless (no presenter) windows still draw
// into their canvas, on demand; a desktop presenter puts each frame on a
// native window as soon as it is painted.

#include <memory>

#include "kit/PaintManager.h"

namespace kit::desktop {

class IPresenter {
 public:
  virtual ~IPresenter() = default;
  virtual const char* Name() const = 0;
  // The window's tree was laid out and asked for a repaint.
  virtual void Present(CPaintManagerUI& manager) = 0;
  // The window's size is known while its controls are still being built:
  // its native window may be got ready meanwhile. True when its first frame
  // will be shown ahead of the rest of the start (see
  // CPaintManagerUI::DeferInit).
  virtual bool PrepareWindow(CPaintManagerUI&, Size) { return false; }
};

// None puts the kit back to headless.
void SetPresenter(std::shared_ptr<IPresenter> presenter);
IPresenter* GetPresenter();
// Called by the paint manager after each layout-and-paint.
void PresentWindow(CPaintManagerUI& manager);

}  // namespace kit::desktop
