// The macro menu on a real X display (Xvfb, started by run_under_xvfb.sh):
// what only the screen shows. The menu's picture appears where it opened,
// its shadow darkens the window beneath in the margin, a press on that
// margin keeps the menu, a click on an item reaches the owner list, and
// Escape takes menu and shadow off the screen.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "kit/UiLoop.h"
#include "kit/desktop/Desktop.h"
#include "kit/testing/UiDriver.h"
#include "tests/kit/PresenterPump.h"
#include "tests/kit/XProperty.h"
#include "tests/macros/MacroMenuSupport.h"
#include "tests/support/KitState.h"

namespace {

using kit::Point;
using kit::Rect;
using macromenutest::OpenMenu;
using macromenutest::OwnerWindow;
using presentertest::PumpUntil;

// Adds the red, green and blue bytes, giving 0 to 765; the top byte is ignored, so a colour with
// or without alpha compares the same.
uint32_t Brightness(uint32_t c) { return ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF); }

// Each test gets a shown owner window with a recorder on its notifications, then drives it with
// pushed SDL events and reads the result back from screen pixels. Effects arrive only as the loop
// is pumped, so checks that depend on them wait in PumpUntil.
class MacroMenuXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip leaves SetUp here, yet GoogleTest still runs TearDown, which therefore has to cope
    // with owner_ and recorder_ being null.
    if (std::getenv("KIT_XVFB_DISPLAY") == nullptr) GTEST_SKIP() << "Xvfb is not installed";
    testsupport::ResetKitScreen(base::CWideString::FromUtf8(KELVORIN_SKIN_DIR));
    testsupport::ResetLanguage();
    ASSERT_EQ(kit::desktop::StartPresenter(), kit::desktop::PresenterKind::Sdl) << kit::desktop::PresenterError();
    owner_ = std::make_unique<OwnerWindow>(u"Macro_Info_list_T2W", u"Macro_Content_list_T2W");
    owner_->Create(0, u"owner", kit::WS_POPUP, 0, 60, 60, 400, 300);
    owner_->Show(true, true);
    ASSERT_TRUE(PumpUntil([&] { return kit::desktop::HasNativeWindow(owner_->GetWindowHandle()); }));
    ownerId_ = kit::desktop::NativeWindowId(owner_->GetWindowHandle());
    // A native window can exist before its picture does, so this waits for the owner's own colour
    // near its lower left corner; the pixel checks use that colour as their baseline.
    ASSERT_TRUE(PumpUntil([&] { return xtest::ScreenPixel(70, 350) == (OwnerWindow::kBackground & 0xFFFFFF); }));
    recorder_ = std::make_unique<kit::testing::NotificationRecorder>(owner_->GetPaintManager());
  }
  void TearDown() override {
    // Closes a menu that a failed test left open, and the pump lets that finish while the owner
    // still exists.
    if (macros::CMenuWndEx* menu = OpenMenu()) menu->Close(0);
    kit::UiLoop::Instance().PumpUntilIdle();
    // The recorder was built on the owner's paint manager, so it goes first.
    recorder_.reset();
    owner_.reset();
    kit::desktop::StopPresenter();
    kit::UiLoop::Instance().Rebind();
  }

  void Press(uint32_t windowId, Point at, uint8_t button) {
    // The point is relative to the window named by windowId, not to the screen.
    presentertest::PushMouse(windowId, SDL_MOUSEMOTION, at);
    presentertest::PushMouse(windowId, SDL_MOUSEBUTTONDOWN, at, 1, button);
    presentertest::PushMouse(windowId, SDL_MOUSEBUTTONUP, at, 1, button);
  }
  void Key(uint32_t windowId, int32_t sym) {
    for (uint32_t type : {SDL_KEYDOWN, SDL_KEYUP}) {
      SDL_Event e{};
      e.type = type;
      e.key.windowID = windowId;
      e.key.keysym.sym = sym;
      SDL_PushEvent(&e);
    }
  }
  // Right-clicks the first macro and waits for the menu's picture on the screen.
  macros::CMenuWndEx* OpenOnScreen() {
    const Point row = owner_->GetPaintManager().FindControlByName(u"macro0")->GetPos().Center();
    Press(ownerId_, row, SDL_BUTTON_RIGHT);
    if (!PumpUntil([] { return OpenMenu() != nullptr; })) return nullptr;
    macros::CMenuWndEx* menu = OpenMenu();
    const Rect rc = menu->GetWindowRect();
    // The menu object exists before its picture, so a dark pixel inside the panel is awaited: the
    // three channels must sum to less than 144, an average below 48 each.
    if (!PumpUntil([&] { return Brightness(xtest::ScreenPixel(rc.left + 20, rc.top + 40)) < 0x30 * 3; })) {
      return nullptr;
    }
    return menu;
  }
  // Counts from the start of the test, since the recorder is never cleared.
  size_t MenuNotifications() const {
    size_t n = 0;
    for (const auto& e : recorder_->Entries()) n += e.type.StartsWith(u"menu_") ? 1 : 0;
    return n;
  }

  std::unique_ptr<OwnerWindow> owner_;
  std::unique_ptr<kit::testing::NotificationRecorder> recorder_;
  uint32_t ownerId_ = 0;
};

TEST_F(MacroMenuXvfb, TheMenuShowsOverItsShadowAndEscapeTakesBothOff) {
  macros::CMenuWndEx* menu = OpenOnScreen();
  ASSERT_NE(menu, nullptr) << "the menu's dark panel never showed";
  const Rect rc = menu->GetWindowRect();
  const kit::HWND shadow = menu->GetShadowWindow();
  ASSERT_TRUE(PumpUntil([&] { return kit::desktop::HasNativeWindow(shadow); }));

  // Below the menu's panel, in the margin, over the owner: the shadow darkens it.
  const Point margin{rc.left + rc.Width() / 2, rc.bottom - 5};
  const uint32_t ownerColour = OwnerWindow::kBackground & 0xFFFFFF;
  ASSERT_TRUE(PumpUntil([&] { return xtest::ScreenPixel(margin.x, margin.y) != ownerColour; }))
      << "no shadow in the margin";
  const uint32_t shade = xtest::ScreenPixel(margin.x, margin.y);
  EXPECT_LT(Brightness(shade), Brightness(ownerColour)) << std::hex << shade;
  EXPECT_GT(Brightness(shade), 0u) << "translucent, not black: " << std::hex << shade;
  // The corner lies inside the menu's window rectangle, so the owner's colour there shows that the
  // window paints nothing at that pixel.
  EXPECT_EQ(xtest::ScreenPixel(rc.left + 1, rc.top + 1), ownerColour) << "nothing at the very corner";

  // Kept by value, because the menu pointer must not be used once Escape has closed the menu.
  const kit::HWND handle = menu->GetWindowHandle();
  Key(kit::desktop::NativeWindowId(handle), SDLK_ESCAPE);
  EXPECT_TRUE(PumpUntil([&] {
    return OpenMenu() == nullptr && !kit::desktop::HasNativeWindow(handle) && !kit::desktop::HasNativeWindow(shadow);
  }));
  // Waited for separately, as the pixels may catch up only after the native windows are gone.
  EXPECT_TRUE(PumpUntil([&] { return xtest::ScreenPixel(margin.x, margin.y) == ownerColour; }))
      << "the shadow left the screen";
  EXPECT_EQ(MenuNotifications(), 0u);
}

TEST_F(MacroMenuXvfb, APressOnTheShadowKeepsTheMenuAndAClickOnAnItemReachesTheList) {
  macros::CMenuWndEx* menu = OpenOnScreen();
  ASSERT_NE(menu, nullptr);
  const kit::HWND handle = menu->GetWindowHandle();
  const kit::HWND shadow = menu->GetShadowWindow();
  ASSERT_TRUE(PumpUntil([&] { return kit::desktop::HasNativeWindow(shadow); }));
  const kit::Size size = menu->GetClientSize();
  Press(kit::desktop::NativeWindowId(shadow), {size.cx / 2, size.cy - 4}, SDL_BUTTON_LEFT);
  // The condition is never true, so this pumps for the full 100 ms and gives a wrongly triggered
  // close time to happen before the check.
  PumpUntil([] { return false; }, std::chrono::milliseconds(100));
  ASSERT_EQ(OpenMenu(), menu) << "a press in the margin keeps the menu";
  EXPECT_EQ(kit::GetFocusWindow(), handle);

  const Point item = menu->GetPaintManager().FindControlByName(u"menu_Name_Delete")->GetPos().Center();
  Press(kit::desktop::NativeWindowId(handle), item, SDL_BUTTON_LEFT);
  // Waits for both the notification and the close, whichever comes first.
  ASSERT_TRUE(PumpUntil([&] { return MenuNotifications() > 0 && OpenMenu() == nullptr; }));
  // Exactly one line is expected, and its sender is the macro list named in SetUp, not the menu's
  // item.
  ASSERT_EQ(recorder_->Lines(u"menu_Name_Delete"), (std::vector<std::string>{"menu_Name_Delete:Macro_Info_list_T2W"}));
  EXPECT_TRUE(PumpUntil([&] { return !kit::desktop::HasNativeWindow(handle) && !kit::desktop::HasNativeWindow(shadow); }));
}

}  // namespace
