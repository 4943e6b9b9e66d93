#pragma once
// A macro window as the panels are, for the menu tests: a name list and a
// content list that send "menu" on a right click, answered by opening the
// macro menu at the mouse point taken to the screen.

#include <string_view>
#include <vector>

#include "kit/Window.h"
#include "macros/MacroMenu.h"

namespace macromenutest {

class OwnerWindow : public kit::WindowImplBase {
 public:
  static constexpr kit::Color kBackground = 0xFF3A6EA5;

  OwnerWindow(base::CWideString nameList, base::CWideString contentList)
      : nameList_(std::move(nameList)), contentList_(std::move(contentList)) {}
  base::CWideString GetWindowClassName() const override { return u"MacroMenuOwner"; }

  std::vector<kit::WPARAM> ncActivations;
  std::vector<std::u16string_view> disabled;

 protected:
  base::CWideString GetSkinFileName() const override {
    return u"<Window size=\"400,300\"><VerticalLayout name=\"lists\" bkcolor=\"#FF3A6EA5\">"
           u"<List name=\"" + nameList_ + u"\" menu=\"true\" height=\"120\">"
           u"<ListLabelElement name=\"macro0\" text=\"Fire\"/><ListLabelElement name=\"macro1\" text=\"Jump\"/></List>"
           u"<List name=\"" + contentList_ + u"\" menu=\"true\">"
           u"<ListLabelElement name=\"row0\" text=\"A\"/><ListLabelElement name=\"row1\" text=\"B\"/></List>"
           u"</VerticalLayout></Window>";
  }
  void OnNotify(kit::TNotifyUI& msg) override {
    if (msg.type == kit::notify::kMenu) macros::ShowMacroMenu(msg.sender, ClientToScreen(msg.mouse), disabled);
  }
  kit::LRESULT OnWindowMessage(uint32_t msg, kit::WPARAM wParam, kit::LPARAM lParam) override {
    if (msg == kit::WM_NCACTIVATE) ncActivations.push_back(wParam);
    return WindowImplBase::OnWindowMessage(msg, wParam, lParam);
  }

 private:
  base::CWideString nameList_;
  base::CWideString contentList_;
};

// The open menu, found as a person finds it: the topmost visible "MenuWnd".
inline macros::CMenuWndEx* OpenMenu() {
  for (kit::HWND handle : kit::GetZOrder()) {
    auto* menu = dynamic_cast<macros::CMenuWndEx*>(kit::CWindowWnd::FromHandle(handle));
    if (menu != nullptr && menu->IsWindowVisible()) return menu;
  }
  return nullptr;
}

}  // namespace macromenutest
