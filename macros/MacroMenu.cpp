/*
 * Puts up a popup menu for a macro list as two windows sharing one owner: a layered shadow, then
 * the menu itself. The list's name picks the skin, the skin's initial size sizes the menu, and the
 * menu's own move and size messages carry the shadow along. A click on a known item is queued to
 * the owner list as a notification, provided that list can still be found in its window. Each of
 * the two objects lives on the heap and deletes itself once its window is destroyed, so code that
 * may run later reaches the shadow by handle.
 */
#include "macros/MacroMenu.h"

#include <algorithm>

#include "device/Families.h"
#include "kit/Container.h"
#include "kit/SkinBuilder.h"
#include "kit/render/Canvas.h"
#include "kit/render/Painter.h"
#include "macros/MacroTraits.h"

namespace macros {

namespace {

constexpr char16_t kNameMenuSkin[] = u"XML\\MacroNameMenu.xml";
constexpr char16_t kContentMenuSkin[] = u"XML\\MacroContentMenu.xml";

// Canvas pixels carry straight alpha; a layered window takes it premultiplied.
uint32_t Premultiply(uint32_t c) {
  // Each colour channel becomes v * a / 255, and the added 127 rounds to the nearest value. For
  // 0x80FF0000 the alpha is 128 and red becomes (255 * 128 + 127) / 255 = 128, giving 0x80800000.
  const uint32_t a = c >> 24;
  if (a == 255) return c;
  const auto mul = [a](uint32_t v) { return (v * a + 127) / 255; };
  return (a << 24) | (mul((c >> 16) & 0xFF) << 16) | (mul((c >> 8) & 0xFF) << 8) | mul(c & 0xFF);
}

// The comparison is exact, while the skin lookup below ignores case.
bool IsMenuItem(const base::CWideString& name) {
  return std::ranges::any_of(kMacroMenuItems, [&name](std::u16string_view item) { return name.Str() == item; });
}

}  // namespace

base::CWideString MacroMenuSkinFor(const base::CWideString& ownerName) {
  if (ownerName.EqualsNoCase(u"listex")) return kNameMenuSkin;
  if (ownerName.EqualsNoCase(u"listex1")) return kContentMenuSkin;
  // The list panels' and folder panels' lists of the mouse families (the
  // keyboard window's lists carry no family code).
  for (const MacroTraits& traits : kMacroTraits) {
    if (!traits.controlSuffix) continue;
    const base::CWideString code(Family(traits.family).code);
    if (ownerName.EqualsNoCase(u"Macro_Info_list_" + code)) return kNameMenuSkin;
    if (ownerName.EqualsNoCase(u"Macro_Content_list_" + code)) return kContentMenuSkin;
  }
  // An empty name tells OnCreate to build a bare layout instead of a skin.
  return {};
}

// ---- CShadowWnd ----

kit::LRESULT CShadowWnd::OnWindowMessage(uint32_t msg, kit::WPARAM wParam, kit::LPARAM lParam) {
  // The cases only record state and then go on to the default procedure. Drawing waits for the
  // timer, so a burst of size messages costs at most one redraw per tick.
  switch (msg) {
    case kit::WM_CREATE:
      SetTimer(kShadowRedrawTimer, kRedrawPeriodMs);
      break;
    case kit::WM_SIZE:
      minimized_ = wParam == kit::SIZE_MINIMIZED;
      needsRedraw_ = true;
      break;
    case kit::WM_CLOSE:
      // The timer is stopped while the window still exists; the default handling that follows is
      // what ends the window.
      KillTimer(kShadowRedrawTimer);
      break;
    case kit::WM_TIMER:
      if (wParam == kShadowRedrawTimer && needsRedraw_ && !minimized_) DrawShadow();
      break;
    default:
      break;
  }
  return DefaultWindowProc(msg, wParam, lParam);
}

// Draws the picture off screen at the client size, converts the pixels and hands the result to the
// layered window in one call.
void CShadowWnd::DrawShadow() {
  const kit::Size size = GetClientSize();
  kit::render::Canvas canvas(size.cx, size.cy);
  canvas.Clear(0);
  kit::render::RenderContext context(canvas, paintManager_);
  context.DrawImage(shadowImage_, {0, 0, size.cx, size.cy});
  auto bitmap = kit::LayeredBitmap::Cleared(size.cx, size.cy);
  // The count comes from the bitmap, so the canvas must hold at least as many pixels; both are
  // made from the same size.
  std::transform(canvas.Pixels(), canvas.Pixels() + bitmap.pixels.size(), bitmap.pixels.begin(), Premultiply);
  // The window's present corner is passed back in, so the update changes the picture but not the
  // position.
  const kit::Rect rc = GetWindowRect();
  kit::UpdateLayeredWindow(GetWindowHandle(), {rc.left, rc.top}, size, bitmap, {0, 0}, std::nullopt,
                           kit::BlendFunction{255, true});
  // From here the timer ticks do nothing until the next WM_SIZE sets the flag again.
  needsRedraw_ = false;
}

// ---- CMenuWndEx ----

kit::HWND CMenuWndEx::ShowMenuAt(kit::CControlUI* ownerList, kit::Point screenPoint,
                                 std::span<const std::u16string_view> disabledItems) {
  // A second call while the menu is open is refused too, so the stored owner and point stay those
  // of the open menu.
  if (ownerList == nullptr || IsWindow()) return 0;
  // The owner, the point and the disabled items are stored before the windows are made, because
  // WM_CREATE arrives during creation and OnCreate reads all three.
  ownerControl_ = ownerList;
  menuPoint_ = screenPoint;
  kit::CPaintManagerUI* ownerManager = ownerList->GetManager();
  kit::CWindowWnd* ownerWindow = ownerManager != nullptr ? ownerManager->GetWindow() : nullptr;
  ownerWindow_ = ownerWindow != nullptr ? ownerWindow->GetWindowHandle() : 0;
  disabledItems_ = disabledItems;  // read while the skin is built, not kept
  const kit::HWND menu = CreateWithShadow(ownerWindow_, u"",
                                          kit::WS_POPUP | kit::WS_VISIBLE | kit::WS_CLIPSIBLINGS | kit::WS_CLIPCHILDREN,
                                          kit::WS_EX_TOOLWINDOW);
  // The span points into the caller's storage, which need not outlive this call.
  disabledItems_ = {};
  const kit::HWND topLevel = kit::GetRootOwner(menu);
  Show(true, true);
  // The window the menu belongs to keeps its caption drawn as active.
  if (kit::CWindowWnd* top = kit::CWindowWnd::FromHandle(topLevel); top != nullptr && top != this) {
    top->SendMessage(kit::WM_NCACTIVATE, 1, 0);
  }
  return menu;
}

kit::HWND CMenuWndEx::CreateWithShadow(kit::HWND owner, const base::CWideString& name, uint32_t style,
                                       uint32_t exStyle, int x, int y, int cx, int cy) {
  if (IsWindow()) return GetWindowHandle();
  if (shadow_ == nullptr) shadow_ = new CShadowWnd;
  shadowWindow_ = shadow_->Create(owner, u"", kit::WS_POPUP | kit::WS_VISIBLE | kit::WS_CLIPSIBLINGS,
                                  kit::WS_EX_LAYERED | kit::WS_EX_TOOLWINDOW, x, y, cx, cy);
  // A tool window gets no taskbar button; the style is added whatever the caller passes.
  return Create(owner, name, style, exStyle | kit::WS_EX_TOOLWINDOW, x, y, cx, cy);
}

// Looks the handle up instead of using shadow_: the shadow deletes itself with its window, after
// which the pointer would dangle, while a dead handle is simply not found.
kit::HWND CMenuWndEx::GetShadowWindow() const {
  return kit::CWindowWnd::FromHandle(shadowWindow_) != nullptr ? shadowWindow_ : 0;
}

void CMenuWndEx::OnCreate() {
  kit::BindPaintManager(paintManager_, *this);
  const base::CWideString skin = MacroMenuSkinFor(ownerControl_ != nullptr ? ownerControl_->GetName() : u"");
  kit::CControlUI* root = nullptr;
  if (!skin.IsEmpty()) {
    kit::CSkinBuilder builder;
    root = builder.Create(skin, u"", nullptr, &paintManager_);
  }
  // An unknown list name or a skin that fails to build still needs a root to attach, so the menu
  // then opens without items.
  if (root == nullptr) root = new kit::CVerticalLayoutUI;
  paintManager_.AttachDialog(root);
  // The names are looked up in the tree attached just above; one that the skin lacks is passed
  // over.
  for (std::u16string_view item : disabledItems_) {
    if (kit::CControlUI* control = paintManager_.FindControlByName(base::CWideString(item))) control->SetEnabled(false);
  }
  paintManager_.AddNotifyListener(this);
  paintManager_.SetRoundCorner(3, 3);
  // The skin's size sizes the window; an empty menu keeps none.
  if (const kit::Size size = paintManager_.GetInitialSize(); size.cx > 0 && size.cy > 0) ResizeClient(size);
  // Comes last because the placement depends on the final client size.
  FitToWorkArea();
}

void CMenuWndEx::FitToWorkArea() {
  const kit::Size size = GetClientSize();
  // For a click at (1800, 900) and a client size of 200 by 300 this is the rectangle 1800, 900,
  // 2000, 1200.
  const kit::Rect wanted{menuPoint_.x, menuPoint_.y, menuPoint_.x + size.cx, menuPoint_.y + size.cy};
  // The work area of the monitor the user clicked on, so that a menu on a
  // second monitor stays there.
  const kit::Rect placed = kit::FitIntoWorkArea(wanted, kit::MonitorFromPoint(menuPoint_).workArea);
  // Only the corner of the fitted rectangle is used. When this moves the window, WM_MOVE brings
  // the shadow along through OnMove.
  kit::SetWindowPos(GetWindowHandle(), 0, placed.left, placed.top, 0, 0,
                    kit::SWP_NOSIZE | kit::SWP_NOZORDER | kit::SWP_NOACTIVATE);
}

void CMenuWndEx::OnMove(kit::Point topLeft) {
  if (const kit::HWND shadow = GetShadowWindow()) {
    kit::SetWindowPos(shadow, 0, topLeft.x, topLeft.y, 0, 0, kit::SWP_NOSIZE | kit::SWP_NOZORDER | kit::SWP_NOACTIVATE);
  }
}

// Cuts the menu window down to the part inside the margin and gives the shadow the full size, so
// the shadow shows around the menu. With a client size of 200 by 300 and a scaled margin of 8, the
// region is 8, 8, 192, 292.
void CMenuWndEx::OnSize() {
  const kit::Size size = GetClientSize();
  const int margin = paintManager_.Scale(kShadowMargin);
  kit::SetWindowRegion(GetWindowHandle(),
                       kit::WindowRegion{{margin, margin, size.cx - margin, size.cy - margin}, {}});
  if (const kit::HWND shadow = GetShadowWindow()) {
    kit::SetWindowPos(shadow, 0, 0, 0, size.cx, size.cy, kit::SWP_NOMOVE | kit::SWP_NOZORDER | kit::SWP_NOACTIVATE);
  }
}

void CMenuWndEx::OnKillFocus(kit::HWND gaining) {
  if (gaining == GetWindowHandle()) return;
  // The test for 0 matters: GetShadowWindow returns 0 once the shadow is gone, and a focus loss to
  // no known window also gives 0. Without it the two would match and the menu would stay open.
  if (gaining != 0 && gaining == GetShadowWindow()) {
    // A click on the shadow's margin: the menu stays and takes the focus back.
    kit::SetFocusWindow(GetWindowHandle());
    return;
  }
  Close(0);
}

// Starts from the window handle, not from ownerControl_->GetManager(), because calling into a
// freed control would be undefined.
bool CMenuWndEx::OwnerStillThere() const {
  kit::CPaintManagerUI* manager = kit::PaintManagerOf(ownerWindow_);
  if (manager == nullptr) return false;
  // Compared as addresses only: the owner may be gone.
  const kit::CControlUI* owner = ownerControl_;
  return !manager->FindControls([owner](kit::CControlUI* c) { return c == owner; }).empty();
}

void CMenuWndEx::OnNotify(kit::TNotifyUI& msg) {
  // Selecting closes the menu and sends nothing; telling the owner is left to the item click.
  if (msg.type == kit::notify::kItemSelect) {
    Close(1);
  } else if (msg.type == kit::notify::kItemClick) {
    if (msg.sender == nullptr || !IsMenuItem(msg.sender->GetName())) return;
    // OwnerStillThere has to pass before the owner pointer is used below.
    if (ownerControl_ == nullptr || !OwnerStillThere()) return;
    // Queued: the owner's handler runs after the menu has handled its own click.
    ownerControl_->GetManager()->SendNotification(ownerControl_, msg.sender->GetName(), 0, 0, true);
  }
}

// Cases that return 0 end the message here; those that break go on to the paint manager and, if it
// does not take them, to the default procedure.
kit::LRESULT CMenuWndEx::OnWindowMessage(uint32_t msg, kit::WPARAM wParam, kit::LPARAM lParam) {
  switch (msg) {
    case kit::WM_CREATE:
      OnCreate();
      return 0;
    case kit::WM_MOVE:
      OnMove(kit::PointFromParam(lParam));
      break;
    case kit::WM_SIZE:
      if (wParam != kit::SIZE_MINIMIZED) OnSize();
      break;
    case kit::WM_KILLFOCUS:
      OnKillFocus(static_cast<kit::HWND>(wParam));
      return 0;
    case kit::WM_CLOSE:
      if (kit::CWindowWnd* shadow = kit::CWindowWnd::FromHandle(GetShadowWindow())) shadow->Close(0);
      break;
    case kit::WM_KEYDOWN:
      // The menu's controls never see keys.
      if (wParam == kit::VK_ESCAPE) Close(0);
      return 0;
    case kit::WM_MOUSEWHEEL:
      return 0;
    default:
      break;
  }
  kit::LRESULT result = 0;
  if (kit::HandleManagerMessage(paintManager_, msg, wParam, lParam, result)) return result;
  return DefaultWindowProc(msg, wParam, lParam);
}

void ShowMacroMenu(kit::CControlUI* ownerList, kit::Point screenPoint,
                   std::span<const std::u16string_view> disabledItems) {
  // Tested before the new: ShowMenuAt would refuse a null owner, and an object that never had a
  // window is never told to delete itself.
  if (ownerList == nullptr) return;
  auto* menu = new CMenuWndEx;
  menu->ShowMenuAt(ownerList, screenPoint, disabledItems);
}

}  // namespace macros
