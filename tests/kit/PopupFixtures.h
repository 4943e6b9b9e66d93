#pragma once
// Raw popup windows as a program builds them on the kit: a context menu with
// its own paint manager and region, its layered drop shadow, and a skin
// window whose list opens the menu on a right click. Shared by the headless
// popup tests, the screenshots and the tests on a real display.

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "kit/List.h"
#include "kit/Popup.h"
#include "kit/SkinBuilder.h"

namespace popupfixtures {

using base::CWideString;
using kit::HWND;
using kit::LPARAM;
using kit::LRESULT;
using kit::Point;
using kit::Rect;
using kit::WPARAM;

constexpr uint32_t kShadowTimer = 9000;
constexpr uint32_t kShadowAlpha = 0x60;

// A layered window that redraws on a 10 ms timer after a size change: a
// soft black band `depth` pixels wide along its edges, darkest inside (or
// nothing at all with depth 0).
class Shadow : public kit::CWindowWnd {
 public:
  explicit Shadow(int depth = 0) : depth_(depth) {}
  CWideString GetWindowClassName() const override { return u"UIShadow"; }
  uint32_t GetClassStyle() const override { return 3; }
  int ticks = 0;
  int redraws = 0;

 protected:
  LRESULT OnWindowMessage(uint32_t msg, WPARAM wParam, LPARAM lParam) override {
    switch (msg) {
      case kit::WM_CREATE:
        SetTimer(kShadowTimer, 10);
        break;
      case kit::WM_SIZE:
        needsRedraw_ = true;
        break;
      case kit::WM_CLOSE:
        KillTimer(kShadowTimer);
        break;
      case kit::WM_TIMER:
        if (wParam == kShadowTimer) {
          ++ticks;
          if (needsRedraw_) {
            const kit::Size size = GetClientSize();
            const Rect rc = GetWindowRect();
            kit::UpdateLayeredWindow(GetWindowHandle(), {rc.left, rc.top}, size, Draw(size), {0, 0}, std::nullopt, {});
            ++redraws;
            needsRedraw_ = false;
          }
        }
        break;
      default:
        break;
    }
    return DefaultWindowProc(msg, wParam, lParam);
  }

 private:
  kit::LayeredBitmap Draw(kit::Size size) const {
    auto bitmap = kit::LayeredBitmap::Cleared(size.cx, size.cy);
    if (depth_ <= 0) return bitmap;
    for (int y = 0; y < size.cy; ++y) {
      for (int x = 0; x < size.cx; ++x) {
        // Distance to the nearest edge: the band fades out towards the edge.
        const int edge = std::min(std::min(x, y), std::min(size.cx - 1 - x, size.cy - 1 - y));
        const uint32_t alpha = edge >= depth_ ? kShadowAlpha : kShadowAlpha * (edge + 1) / (depth_ + 1);
        bitmap.pixels[static_cast<size_t>(y) * static_cast<size_t>(size.cx) + x] = alpha << 24;  // premultiplied black
      }
    }
    return bitmap;
  }

  int depth_;
  bool needsRedraw_ = false;
};

constexpr char16_t kMenuSkin[] =
    u"<Window size=\"120,90\"><List name=\"items\" bkcolor=\"#FF2E333D\" itemtextcolor=\"#FFE6E9EF\" inset=\"14,10,10,10\">"
    u"<ListLabelElement name=\"menu_Content_Edit\" text=\"Edit\"/>"
    u"<ListLabelElement name=\"other\" text=\"Other\"/>"
    u"</List></Window>";

// A context menu: own paint manager, placed inside the work area, region
// inset by 8 (scaled) for its shadow to show around it, followed by that
// shadow, closed on focus loss, ESC or a pick.
class Menu : public kit::CWindowWnd, public kit::INotifyUI {
 public:
  static constexpr int kInset = 8;
  Menu(kit::CControlUI* owner, Point at) : owner_(owner), at_(at) {}
  CWideString GetWindowClassName() const override { return u"MenuWnd"; }

  void Open(HWND ownerWindow) {
    shadow = std::make_unique<Shadow>(pm.Scale(kInset));
    shadow->Create(ownerWindow, u"", kit::WS_POPUP | kit::WS_VISIBLE, kit::WS_EX_LAYERED | kit::WS_EX_TOOLWINDOW);
    Create(ownerWindow, u"", kit::WS_POPUP | kit::WS_VISIBLE, kit::WS_EX_TOOLWINDOW);
    Show(true, true);
  }
  void OnNotify(kit::TNotifyUI& msg) override {
    if (msg.type == kit::notify::kItemSelect) Close(1);
    if (msg.type == kit::notify::kItemClick && msg.sender->GetName() == u"menu_Content_Edit") {
      owner_->GetManager()->SendNotification(owner_, msg.sender->GetName(), 0, 0, true);
    }
  }

  kit::CPaintManagerUI pm;
  std::unique_ptr<Shadow> shadow;
  std::vector<HWND> focusLosses;
  std::vector<WPARAM> keys;  // WM_KEYDOWN, in order

 protected:
  LRESULT OnWindowMessage(uint32_t msg, WPARAM wParam, LPARAM lParam) override {
    const HWND self = GetWindowHandle();
    switch (msg) {
      case kit::WM_CREATE: {
        kit::BindPaintManager(pm, *this);
        kit::CSkinBuilder builder;
        pm.AttachDialog(builder.Create(kMenuSkin, u"", nullptr, &pm));
        pm.AddNotifyListener(this);
        pm.SetRoundCorner(3, 3);
        ResizeClient(pm.GetInitialSize());
        const kit::Size size = GetClientSize();
        const Rect fit = kit::FitIntoWorkArea({at_.x, at_.y, at_.x + size.cx, at_.y + size.cy},
                                              kit::MonitorFromPoint(at_).workArea);
        kit::SetWindowPos(self, kit::HWND_TOP, fit.left, fit.top, 0, 0,
                          kit::SWP_NOSIZE | kit::SWP_NOZORDER | kit::SWP_NOACTIVATE);
        return 0;
      }
      case kit::WM_MOVE:
        if (shadow) {
          const Point p = kit::PointFromParam(lParam);
          kit::SetWindowPos(shadow->GetWindowHandle(), 0, p.x, p.y, 0, 0,
                            kit::SWP_NOSIZE | kit::SWP_NOZORDER | kit::SWP_NOACTIVATE);
        }
        break;
      case kit::WM_SIZE:
        if (wParam != kit::SIZE_MINIMIZED) {
          const kit::Size size = GetClientSize();
          const int inset = pm.Scale(kInset);
          kit::SetWindowRegion(self, kit::WindowRegion{{inset, inset, size.cx - inset, size.cy - inset}, {}});
          if (shadow) {
            kit::SetWindowPos(shadow->GetWindowHandle(), 0, 0, 0, size.cx, size.cy,
                              kit::SWP_NOMOVE | kit::SWP_NOZORDER | kit::SWP_NOACTIVATE);
          }
        }
        break;
      case kit::WM_KILLFOCUS:
        focusLosses.push_back(wParam);
        if (shadow && wParam == shadow->GetWindowHandle()) {
          kit::SetFocusWindow(self);
        } else if (wParam != self) {
          Close(0);
        }
        return 0;
      case kit::WM_CLOSE:
        if (shadow) shadow->Close(0);
        break;
      case kit::WM_KEYDOWN:
        keys.push_back(wParam);
        if (wParam == kit::VK_ESCAPE) Close(0);
        return 0;
      default:
        break;
    }
    LRESULT result = 0;
    if (kit::HandleManagerMessage(pm, msg, wParam, lParam, result)) return result;
    return DefaultWindowProc(msg, wParam, lParam);
  }

 private:
  kit::CControlUI* owner_;
  Point at_;
};

// The owner: a skin window with a list that sends "menu".
class Owner : public kit::WindowImplBase {
 public:
  CWideString GetWindowClassName() const override { return u"MacroManagerPage"; }
  std::unique_ptr<Menu> menu;

 protected:
  CWideString GetSkinFileName() const override {
    return u"<Window size=\"300,200\"><VerticalLayout bkcolor=\"#FF3A6EA5\"><List name=\"listex1\" menu=\"true\">"
           u"<ListLabelElement name=\"r0\" text=\"A\"/><ListLabelElement name=\"r1\" text=\"B\"/>"
           u"</List></VerticalLayout></Window>";
  }
  void OnNotify(kit::TNotifyUI& msg) override {
    if (msg.type != kit::notify::kMenu) return;
    const Rect rc = GetWindowRect();
    menu = std::make_unique<Menu>(msg.sender, Point{rc.left + msg.mouse.x, rc.top + msg.mouse.y});
    menu->Open(GetWindowHandle());
  }
};

}  // namespace popupfixtures
