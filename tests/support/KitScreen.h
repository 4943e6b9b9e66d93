#pragma once
// The window-less screen: a control tree built from a skin on a paint manager
// without a window, with a driver and a notification recorder, for tests of
// controls. When the constructor returns, the first layout (and its
// "windowinit") has run and the recorder is empty.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/WideString.h"
#include "kit/PaintManager.h"
#include "kit/SkinBuilder.h"
#include "kit/testing/UiDriver.h"

namespace testsupport {

class Screen {
 public:
  // The body is what goes inside a window of the given size.
  explicit Screen(std::u16string_view body, int width = 400, int height = 300)
      : Screen(InWindow(body, width, height), nullptr) {}
  // A whole skin, "<Window ...>...</Window>"; the callback makes the program's own tags.
  Screen(const base::CWideString& skin, kit::IDialogBuilderCallback* callback) {
    kit::CSkinBuilder builder;
    root_ = builder.Create(skin, u"", callback, &pm);
    if (root_ == nullptr) ADD_FAILURE() << "skin did not build: " << builder.GetLastError().Describe().ToUtf8();
    pm.AttachDialog(root_);
    d.Pump();
    rec.Clear();
  }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  template <typename T = kit::CControlUI>
  T* Get(const base::CWideString& name) const {
    return d.Get<T>(name);
  }

  kit::CPaintManagerUI pm;
  kit::testing::UiDriver d{pm};
  kit::testing::NotificationRecorder rec{pm};

 private:
  static base::CWideString InWindow(std::u16string_view body, int width, int height) {
    const std::u16string size = base::CWideString::Format(u"%d,%d", width, height).Str();
    return base::CWideString(u"<Window size=\"" + size + u"\">" + std::u16string(body) + u"</Window>");
  }

  kit::CControlUI* root_ = nullptr;
};

}  // namespace testsupport
