/*
 * Holds the one current presenter and passes windows to it for showing; while none is set,
 * PresentWindow does nothing and GetPresenter returns null.
 */
#include "kit/desktop/Presenter.h"

namespace kit::desktop {

namespace {
// UI thread only, like every window.
std::shared_ptr<IPresenter>& Current() {
  static std::shared_ptr<IPresenter> presenter;
  return presenter;
}
}  // namespace

void SetPresenter(std::shared_ptr<IPresenter> presenter) { Current() = std::move(presenter); }

IPresenter* GetPresenter() { return Current().get(); }

void PresentWindow(CPaintManagerUI& manager) {
  if (IPresenter* p = Current().get()) p->Present(manager);
}

}  // namespace kit::desktop
