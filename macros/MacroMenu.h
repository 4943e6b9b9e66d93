#pragma once
// The context menu of the macro lists and its drop shadow: two raw popup
// windows opened by a list's "menu" notification. The menu forwards the item
// the user clicks to that list as a notification named like the item and
// closes on a pick, on Escape or when the focus goes elsewhere. UI thread only.

#include <array>
#include <span>
#include <string_view>

#include "kit/Popup.h"

namespace macros {

// The menu items that do something: each is also the notification the owner
// list gets when the user clicks it.
inline constexpr std::array<std::u16string_view, 10> kMacroMenuItems = {
    u"menu_Name_New",          u"menu_Name_ChangeName",    u"menu_Name_New_File", u"menu_Name_Delete",
    u"menu_Name_Export",       u"menu_Name_Import",        u"menu_Name_Export_Single",
    u"menu_Name_Import_Single", u"menu_Content_Edit",      u"menu_Content_Delete",
};

// The skin a list's menu builds, by the list's name (compared without case):
// the name lists (and folder trees) and "listex" get "XML\MacroNameMenu.xml",
// the content lists and "listex1" "XML\MacroContentMenu.xml", any other
// name none (the menu stays empty).
base::CWideString MacroMenuSkinFor(const base::CWideString& ownerName);

// A layered window under the menu, of the menu's rectangle, showing the
// menu picture whose margin is the shadow. It redraws on its own timer after
// a size change and frees itself when its window is destroyed.
class CShadowWnd : public kit::CWindowWnd {
 public:
  static constexpr uint32_t kShadowRedrawTimer = 9000;
  static constexpr uint32_t kRedrawPeriodMs = 10;

  base::CWideString GetWindowClassName() const override { return u"UIShadow"; }
  uint32_t GetClassStyle() const override { return 3; }  // redraw on horizontal and vertical size changes
  const base::CWideString& GetShadowImage() const { return shadowImage_; }

 protected:
  kit::LRESULT OnWindowMessage(uint32_t msg, kit::WPARAM wParam, kit::LPARAM lParam) override;
  void OnWindowDestroyed() override { delete this; }

 private:
  void DrawShadow();

  base::CWideString shadowImage_ = u"file='menu_bk.png' corner='40,8,8,8'";
  bool needsRedraw_ = false;
  bool minimized_ = false;
  // Never bound to the window: it gives the drawing its scale.
  kit::CPaintManagerUI paintManager_;
};

// The menu: a borderless popup with its own paint manager and skin, above
// its shadow. Made with new; once ShowMenuAt has shown it, it frees itself
// (and its shadow) when it closes, and nobody else holds it.
class CMenuWndEx : public kit::CWindowWnd, public kit::INotifyUI {
 public:
  // The menu window's margin on every side, where the shadow shows (unscaled).
  static constexpr int kShadowMargin = 8;

  CMenuWndEx() = default;

  base::CWideString GetWindowClassName() const override { return u"MenuWnd"; }

  // Opens the menu of `ownerList` with its top-left at a screen point,
  // `disabledItems` shown but not clickable. Without an owner it does
  // nothing, returns 0 and the object stays the caller's.
  kit::HWND ShowMenuAt(kit::CControlUI* ownerList, kit::Point screenPoint,
                       std::span<const std::u16string_view> disabledItems = {});
  // The shadow window first, then the menu window above it, both owned by `owner`.
  kit::HWND CreateWithShadow(kit::HWND owner, const base::CWideString& name, uint32_t style, uint32_t exStyle,
                             int x = kit::CW_USEDEFAULT, int y = kit::CW_USEDEFAULT, int cx = kit::CW_USEDEFAULT,
                             int cy = kit::CW_USEDEFAULT);

  void OnNotify(kit::TNotifyUI& msg) override;

  kit::CPaintManagerUI& GetPaintManager() { return paintManager_; }
  kit::CControlUI* GetOwnerControl() const { return ownerControl_; }
  kit::Point GetMenuPoint() const { return menuPoint_; }
  // The shadow's window while it lives, else 0.
  kit::HWND GetShadowWindow() const;

 protected:
  kit::LRESULT OnWindowMessage(uint32_t msg, kit::WPARAM wParam, kit::LPARAM lParam) override;
  void OnWindowDestroyed() override { delete this; }

 private:
  void OnCreate();
  void FitToWorkArea();
  void OnMove(kit::Point topLeft);
  void OnSize();
  void OnKillFocus(kit::HWND gaining);
  // Whether the owner list is still in its window: the menu may outlive it
  // (a page rebuilt while the menu is open) and then sends nothing.
  bool OwnerStillThere() const;

  kit::CPaintManagerUI paintManager_;
  kit::CControlUI* ownerControl_ = nullptr;
  kit::HWND ownerWindow_ = 0;
  kit::Point menuPoint_;
  std::span<const std::u16string_view> disabledItems_;
  CShadowWnd* shadow_ = nullptr;
  kit::HWND shadowWindow_ = 0;
};

// Shows the menu of the owner list at a screen point; no owner: nothing is
// made. The menu frees itself when it closes. Items named in `disabledItems`
// are shown disabled (operations the window does not serve).
void ShowMacroMenu(kit::CControlUI* ownerList, kit::Point screenPoint,
                   std::span<const std::u16string_view> disabledItems = {});

}  // namespace macros
