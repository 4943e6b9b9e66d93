#pragma once
// A window-less control tree built from a skin body, with a driver and a
// notification recorder, for tests of the kit's controls.

#include <gtest/gtest.h>

#include <string_view>

#include "kit/PaintManager.h"
#include "kit/SkinBuilder.h"
#include "kit/testing/UiDriver.h"

namespace kit::testing {

// The first layout (and its "windowinit") has run and the recorder is empty.
class Screen {
 public:
  explicit Screen(std::u16string_view body) {
    CSkinBuilder builder;
    const std::u16string xml = u"<Window size=\"400,300\">" + std::u16string(body) + u"</Window>";
    root_ = builder.Create(CWideString(xml), u"", nullptr, &pm);
    if (root_ == nullptr) ADD_FAILURE() << "skin did not build: " << builder.GetLastError().Describe().ToUtf8();
    pm.AttachDialog(root_);
    d.Pump();
    rec.Clear();
  }

  template <typename T = CControlUI>
  T* Get(const CWideString& name) const {
    return d.Get<T>(name);
  }

  CPaintManagerUI pm;
  UiDriver d{pm};
  NotificationRecorder rec{pm};

 private:
  CControlUI* root_ = nullptr;
};

}  // namespace kit::testing
