#pragma once
// The topmost popup shown while the device worker runs. It closes itself on
// the worker's end message, which the main window forwards to it, and frees
// its object once its window is gone.

#include "app/AppMessages.h"
#include "kit/Window.h"

namespace app {

class ReadProgress : public kit::WindowImplBase {
 public:
  explicit ReadProgress(kit::CWindowWnd* owner) : owner_(owner) {}
  base::CWideString GetWindowClassName() const override { return u"ReadProgress"; }

 protected:
  base::CWideString GetSkinFileName() const override { return u"XML\\ProgressBox.xml"; }
  void OnWindowReady() override;
  kit::LRESULT OnWindowMessage(uint32_t msg, kit::WPARAM wParam, kit::LPARAM lParam) override;
  void OnWindowDestroyed() override { delete this; }

 private:
  kit::CWindowWnd* owner_;
};

}  // namespace app
