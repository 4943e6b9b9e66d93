// Mouse pages whose layout's macro panel tag is swapped for the panel kind a
// test asks for: the page then makes the other panel as any page makes its
// panels (pages::CreatePanel). The tests and the notification benchmark use
// them to have both panel kinds of every mouse family in one window.
#pragma once

#include <array>
#include <string_view>

#include "pages/N8PxPage.h"
#include "pages/N8RBPage.h"
#include "pages/PanelFactory.h"
#include "pages/T2WPage.h"

namespace macropaneltest {

template <class Base, pages::PanelKind Kind>
class PanelKindPage final : public Base {
 public:
  using Base::Base;
  kit::CControlUI* CreateCustomControl(const base::CWideString& tag) override {
    static constexpr std::array<std::u16string_view, 2> kTags = {u"MacroSettingFilePage_", u"MacroSettingFolderPage_"};
    const std::u16string_view wanted = Kind == pages::PanelKind::MacroFolder ? kTags[1] : kTags[0];
    for (std::u16string_view prefix : kTags) {
      if (tag.StartsWith(prefix)) return Base::CreateCustomControl(base::CWideString(wanted) + tag.Mid(prefix.size()));
    }
    return Base::CreateCustomControl(tag);
  }
};

// The N8RB page with the macro list panel where its layout has the folder panel.
using N8RBListPage = PanelKindPage<pages::CDialogMouseN8RBSetting, pages::PanelKind::MacroList>;

// The family's page with the macro panel of that kind; none where the
// program's page already has it (so that page is the program's own).
template <pages::PanelKind Kind>
pages::DevicePage* MakePanelKindPage(DeviceFamily family, kit::CWindowWnd* owner, const pages::PageServices& services) {
  switch (family) {
    case DeviceFamily::R4K: return nullptr;
    case DeviceFamily::T2W:
      return Kind == pages::PanelKind::MacroList ? nullptr
                                                 : new PanelKindPage<pages::CDialogMouseT2WSetting, Kind>(owner, services);
    case DeviceFamily::T2W_Driver:
      return Kind == pages::PanelKind::MacroList
                 ? nullptr
                 : new PanelKindPage<pages::CDialogMouseT2WDriverSetting, Kind>(owner, services);
    case DeviceFamily::N8PA:
      return Kind == pages::PanelKind::MacroList ? nullptr
                                                 : new PanelKindPage<pages::CDialogMouseN8PASetting, Kind>(owner, services);
    case DeviceFamily::N8PC:
      return Kind == pages::PanelKind::MacroList ? nullptr
                                                 : new PanelKindPage<pages::CDialogMouseN8PCSetting, Kind>(owner, services);
    case DeviceFamily::N8RB:
      return Kind == pages::PanelKind::MacroFolder ? nullptr
                                                   : new PanelKindPage<pages::CDialogMouseN8RBSetting, Kind>(owner, services);
  }
  return nullptr;
}

}  // namespace macropaneltest
