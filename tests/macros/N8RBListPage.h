// The N8RB page with the macro list panel where its layout has the folder
// panel: the folder tag goes to the page as the list tag, so the panel is
// made as any page makes its panels (pages::CreatePanel). The tests and the
// notification benchmark use it to have all five list panels in one window.
#pragma once

#include "pages/N8RBPage.h"

namespace macropaneltest {

class N8RBListPage final : public pages::CDialogMouseN8RBSetting {
 public:
  using CDialogMouseN8RBSetting::CDialogMouseN8RBSetting;
  kit::CControlUI* CreateCustomControl(const base::CWideString& tag) override {
    if (tag.EqualsNoCase(u"MacroSettingFolderPage_N8RB")) {
      return CDialogMouseN8RBSetting::CreateCustomControl(u"MacroSettingFilePage_N8RB");
    }
    return CDialogMouseN8RBSetting::CreateCustomControl(tag);
  }
};

}  // namespace macropaneltest
