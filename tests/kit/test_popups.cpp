// Raw popup windows: a context menu with its own paint manager and a
// layered shadow, as a program builds them on the kit: placement inside the
// work area, window timers, regions with round corners, z-order, the
// layered bitmap, focus loss, and picking an entry from a list's menu.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/List.h"
#include "kit/Popup.h"
#include "kit/SkinBuilder.h"
#include "kit/UiLoop.h"
#include "kit/testing/UiDriver.h"
#include "tests/kit/PopupFixtures.h"
#include "tests/support/KitState.h"
#include "tests/support/NamedCases.h"

namespace {

using kit::HWND;
using kit::Point;
using kit::Rect;
using kit::testing::NotificationRecorder;
using kit::testing::UiDriver;
using Lines = std::vector<std::string>;
using popupfixtures::Menu;
using popupfixtures::Owner;
using popupfixtures::Shadow;

// Timers follow a manual clock here, so tick counts depend on AdvanceClock and not on real time.
// The monitor list is emptied before and after each test, so a layout set by one does not carry
// over to the next.
class Popups : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ResetKitScreen();
    kit::UiLoop::Instance().UseManualClock(true);
    kit::SetMonitors({});
  }
  void TearDown() override {
    kit::SetMonitors({});
    kit::UiLoop::Instance().Rebind();
  }
};

TEST_F(Popups, PlacementKeepsThePopupInsideTheWorkArea) {
  const Rect work{0, 0, 1920, 1040};
  struct Case {
    Rect wanted;
    Rect placed;
  };
  const Case cases[] = {
      {{100, 100, 220, 190}, {100, 100, 220, 190}},        // inside: unchanged
      {{1850, 1000, 1970, 1090}, {1800, 950, 1920, 1040}},  // bottom-right corner: up and left
      {{100, 1000, 220, 1090}, {100, 950, 220, 1040}},      // bottom only
      {{100, 500, 220, 1700}, {100, 0, 220, 1200}},         // taller than the area: top 0
      {{1900, 100, 3900, 190}, {0, 100, 2000, 190}},        // wider than the area: left 0
  };
  // The size is kept and only the position moves. The second case is 120 by 90 and ends 50 past
  // the right and 50 past the bottom, so 1850,1000 becomes 1800,950. A rectangle larger than the
  // area starts at its left or top edge and runs over the far side.
  for (const Case& c : cases) {
    const Rect got = kit::FitIntoWorkArea(c.wanted, work);
    EXPECT_EQ(got, c.placed) << c.wanted.left << "," << c.wanted.top;
  }

  // A second monitor to the right: the point decides whose work area counts.
  kit::SetMonitors({{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}}, {{1920, 0, 3840, 1080}, {1920, 0, 3840, 1000}}});
  EXPECT_EQ(kit::MonitorFromPoint({2000, 10}).workArea, (Rect{1920, 0, 3840, 1000}));
  EXPECT_EQ(kit::MonitorFromPoint({-50, 10}).workArea, (Rect{0, 0, 1920, 1040})) << "on none: the primary";

  Owner owner;
  owner.Create(0, u"owner", kit::WS_POPUP | kit::WS_VISIBLE, 0, 3700, 900, 300, 200);
  Menu menu(nullptr, {3800, 980});
  menu.Create(owner.GetWindowHandle(), u"", kit::WS_POPUP | kit::WS_VISIBLE, kit::WS_EX_TOOLWINDOW);
  // The menu is 120 by 90, so opening at 3800,980 it would end at 3920,1070. That is 80 past the
  // right edge and 70 past the bottom of the second work area, which gives 3720,910.
  EXPECT_EQ(menu.GetWindowRect(), (Rect{3720, 910, 3840, 1000}));
  EXPECT_EQ(kit::MonitorFromWindow(menu.GetWindowHandle()).workArea, (Rect{1920, 0, 3840, 1000}));
}

// A menu opens at a point of its owner's client area, taken to the screen.
TEST_F(Popups, ClientPointsMapToTheScreenFromTheWindowsTopLeft) {
  Owner owner;
  owner.Create(0, u"owner", kit::WS_POPUP | kit::WS_VISIBLE, 0, 100, 200, 300, 150);
  EXPECT_EQ(owner.ClientToScreen({0, 0}), (Point{100, 200}));
  // The window's position is added to the point: 100 + 12 = 112 and 200 + 34 = 234.
  EXPECT_EQ(owner.ClientToScreen({12, 34}), (Point{112, 234}));
  EXPECT_EQ(owner.ClientToScreen({-5, 400}), (Point{95, 600})) << "points outside the client area map the same way";
  owner.MoveWindow(-40, 30);
  EXPECT_EQ(owner.ClientToScreen({12, 34}), (Point{-28, 64})) << "follows the window";
  // SWP_NOSIZE makes the two zero sizes ignored, so the window only moves.
  kit::SetWindowPos(owner.GetWindowHandle(), kit::HWND_TOP, 1900, 1000, 0, 0, kit::SWP_NOSIZE | kit::SWP_NOACTIVATE);
  EXPECT_EQ(owner.ClientToScreen({1, 2}), (Point{1901, 1002}));
}

// Owned windows centre on their owner, top-level ones on the work area; no
// part of either ends past the monitor's work area.
TEST_F(Popups, CentredWindowsStayInsideTheWorkArea) {
  // The first work area starts at y 24 and is 776 high, so centring on the whole screen would give
  // different tops.
  kit::SetMonitors({{{0, 0, 1280, 800}, {0, 24, 1280, 800}}, {{1280, 0, 2560, 800}, {1280, 0, 2560, 800}}});
  struct Case : testsupport::NamedCase {
    Rect owner;  // empty: no owner
    kit::Size size;
    Rect placed;
  };
  // The 400 by 200 window gets left (1280 - 400) / 2 = 440 and top 24 + (776 - 200) / 2 = 312.
  // Centring comes first and the limits after it: the dialog near the bottom would be centred at
  // 90,640 and end at 960, so its top moves up to 800 - 320 = 480. In the first case the spare
  // height of 27 halves to 13, giving top 37.
  const Case cases[] = {
      {{"WiderThanTheScreenAtTheTopLeft"}, {}, {1310, 749}, {0, 37, 1310, 786}},
      {{"TallerThanTheWorkAreaAtItsTop"}, {}, {600, 900}, {340, 24, 940, 924}},
      {{"SmallCentredOnTheWorkArea"}, {}, {400, 200}, {440, 312, 840, 512}},
      {{"DialogCentredOnItsOwner"}, {100, 100, 900, 700}, {400, 200}, {300, 300, 700, 500}},
      {{"DialogOfAnOwnerNearTheBottomMovedUp"}, {100, 600, 500, 1000}, {420, 320}, {90, 480, 510, 800}},
      {{"DialogOfAnOwnerPastTheLeftEdge"}, {-400, 100, 200, 400}, {420, 220}, {0, 140, 420, 360}},
      {{"DialogOnTheSecondMonitorKeptThere"}, {2300, 100, 2700, 400}, {420, 220}, {2140, 140, 2560, 360}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Owner owner;
    HWND ownerHandle = 0;
    // With an empty rectangle the handle stays 0, so the dialog is created without an owner and is
    // centred on the work area.
    if (!c.owner.IsEmpty()) {
      ownerHandle = owner.Create(0, u"owner", kit::WS_POPUP, 0, c.owner.left, c.owner.top, c.owner.Width(),
                                 c.owner.Height());
    }
    Owner dialog;
    dialog.Create(ownerHandle, u"dialog", kit::WS_POPUP, 0, 0, 0, c.size.cx, c.size.cy);
    dialog.CenterWindow();
    EXPECT_EQ(dialog.GetWindowRect(), c.placed);
  }
}

TEST_F(Popups, WindowTimersTickWithTheirIdUntilKilledOrTheWindowGoes) {
  auto shadow = std::make_unique<Shadow>();
  shadow->Create(0, u"", kit::WS_POPUP | kit::WS_VISIBLE, kit::WS_EX_LAYERED);
  // The shadow's timer has a period of 10: nothing at 9, the first tick at 10, and three more by
  // 40, which makes four.
  kit::UiLoop::Instance().AdvanceClock(9);
  EXPECT_EQ(shadow->ticks, 0);
  kit::UiLoop::Instance().AdvanceClock(1);
  EXPECT_EQ(shadow->ticks, 1);
  kit::UiLoop::Instance().AdvanceClock(30);
  EXPECT_EQ(shadow->ticks, 4);
  EXPECT_EQ(shadow->redraws, 0) << "nothing to redraw before a size change";

  shadow->ResizeClient({50, 40});
  // The size change is drawn on the next tick. The five ticks after that find nothing new, so the
  // count stays at 1.
  kit::UiLoop::Instance().AdvanceClock(10);
  EXPECT_EQ(shadow->redraws, 1);
  kit::UiLoop::Instance().AdvanceClock(50);
  EXPECT_EQ(shadow->redraws, 1) << "once per size change";

  shadow->Close(0);
  kit::UiLoop::Instance().PumpUntilIdle();
  // Read after the pump, once the close has gone through. A timer still alive would add ten ticks
  // over the next 100. The Shadow object outlives its window, so the counter can still be read.
  const int ticks = shadow->ticks;
  kit::UiLoop::Instance().AdvanceClock(100);
  EXPECT_EQ(shadow->ticks, ticks);
}

TEST_F(Popups, LayeredWindowsKeepTheirBitmapBlendAndRectangle) {
  Shadow plain;  // not layered
  plain.Create(0, u"", kit::WS_POPUP, 0);
  const auto bitmap = kit::LayeredBitmap::Cleared(4, 3);
  // Refused because the window was created without WS_EX_LAYERED.
  EXPECT_FALSE(kit::UpdateLayeredWindow(plain.GetWindowHandle(), {0, 0}, {4, 3}, bitmap, {0, 0}, std::nullopt, {}));

  Shadow layered;
  layered.Create(0, u"", kit::WS_POPUP, kit::WS_EX_LAYERED);
  auto pixels = kit::LayeredBitmap::Cleared(4, 3);
  // Rows are 4 pixels wide, so index 5 is 1 * 4 + 1, the second pixel of the second row.
  pixels.pixels[5] = 0x80402010u;  // (1, 1), premultiplied half alpha
  // A 3 by 2 piece taken from 1,1 covers columns 1 to 3 and rows 1 to 2, which just fits the 4 by
  // 3 bitmap. The marked pixel therefore becomes 0,0 of the stored piece.
  ASSERT_TRUE(kit::UpdateLayeredWindow(layered.GetWindowHandle(), {30, 40}, {3, 2}, pixels, {1, 1}, std::nullopt,
                                       {255, true}));
  const auto state = kit::GetLayeredState(layered.GetWindowHandle());
  ASSERT_TRUE(state.has_value());
  EXPECT_EQ(state->dest, (Point{30, 40}));
  EXPECT_EQ(state->bitmap.width, 3);
  EXPECT_EQ(state->bitmap.At(0, 0), 0x80402010u) << "the source point is the bitmap's top-left";
  EXPECT_EQ(state->bitmap.At(2, 1), 0u);
  EXPECT_TRUE(state->blend.perPixelAlpha);
  // The update also places the window: 30,40 plus the 3 by 2 size ends at 33,42.
  EXPECT_EQ(layered.GetWindowRect(), (Rect{30, 40, 33, 42}));
  // From 1,1 a 4 by 3 piece would need column 4 and row 3, one past the last of each.
  EXPECT_FALSE(kit::UpdateLayeredWindow(layered.GetWindowHandle(), {0, 0}, {4, 3}, pixels, {1, 1}, std::nullopt, {}))
      << "a source outside the bitmap";
}

TEST_F(Popups, AMenuFromAListsRightClickSendsThePickedEntryToTheListAndCloses) {
  Owner owner;
  owner.Create(0, u"owner", kit::WS_POPUP | kit::WS_VISIBLE, 0, 100, 100, 300, 200);
  UiDriver d(owner);
  d.Pump();
  NotificationRecorder rec(owner.GetPaintManager());

  ASSERT_TRUE(d.RightClickItem(u"listex1", 1));
  ASSERT_TRUE(owner.menu);
  Menu& menu = *owner.menu;
  // Both handles are kept now because the windows are gone by the end, when the region is looked
  // up again by the old handle.
  const HWND menuHandle = menu.GetWindowHandle();
  const HWND shadowHandle = menu.shadow->GetWindowHandle();
  const Point row = d.Get(u"r1")->GetPos().Center();

  // The row centre is in the owner's client coordinates and the owner sits at 100,100, so adding
  // 100 gives the screen point. The far corner adds the menu's 120 by 90.
  EXPECT_EQ(menu.GetWindowRect(), (Rect{100 + row.x, 100 + row.y, 220 + row.x, 190 + row.y}));
  EXPECT_EQ(menu.shadow->GetWindowRect(), menu.GetWindowRect()) << "the shadow follows the menu";
  EXPECT_TRUE(kit::IsAbove(menuHandle, shadowHandle)) << "created later, so above its shadow";
  EXPECT_EQ(kit::GetFocusWindow(), menuHandle);
  // The region is in window coordinates, 8 in from each side of the 120 by 90 menu: 120 - 8 = 112
  // and 90 - 8 = 82.
  EXPECT_EQ(kit::GetWindowRegion(menuHandle), (kit::WindowRegion{{8, 8, 112, 82}, {3, 3}}));
  EXPECT_EQ(kit::PaintManagerOf(menuHandle), &menu.pm);
  EXPECT_EQ(kit::GetRootOwner(menuHandle), owner.GetWindowHandle());

  // The shadow taking the focus gives it back to the menu.
  kit::SetFocusWindow(shadowHandle);
  EXPECT_EQ(kit::GetFocusWindow(), menuHandle);
  EXPECT_TRUE(menu.IsWindow());

  // The class name is in lower case here and in mixed case in the next test, and both have to find
  // the menu.
  ASSERT_TRUE(UiDriver::PickMenuEntry(u"menuwnd", u"menu_Content_Edit"));
  EXPECT_TRUE(rec.Lines(u"menu_Content_Edit").empty()) << "queued: it arrives after the menu's own click";
  d.Pump();
  // The recorded line is the notification type, then its sender. The type is the entry's name, and
  // the sender is the list that was clicked, not the menu.
  EXPECT_EQ(rec.Lines(u"menu_Content_Edit"), (Lines{"menu_Content_Edit:listex1"}));
  EXPECT_FALSE(menu.IsWindow());
  EXPECT_FALSE(menu.shadow->IsWindow()) << "closing the menu closes its shadow";
  EXPECT_FALSE(kit::GetWindowRegion(menuHandle).has_value()) << "nothing kept for a gone window";
}

TEST_F(Popups, AMenuClosesWhenTheFocusGoesElsewhereOrOnEscapeAndSendsNothing) {
  for (const char* how : {"click outside", "escape", "other entry"}) {
    SCOPED_TRACE(how);
    Owner owner;
    owner.Create(0, u"owner", kit::WS_POPUP | kit::WS_VISIBLE, 0, 0, 0, 300, 200);
    UiDriver d(owner);
    d.Pump();
    NotificationRecorder rec(owner.GetPaintManager());
    ASSERT_TRUE(d.RightClickItem(u"listex1", 0));
    Menu& menu = *owner.menu;
    // Made a std::string because == on two char pointers would compare addresses, not text.
    const std::string h = how;
    if (h == "click outside") {
      ASSERT_TRUE(d.SelectItem(u"listex1", 0));
      // The list records which window took the focus. A single entry shows that the loss was
      // reported once, and that it went to the owner.
      EXPECT_EQ(menu.focusLosses, (std::vector<HWND>{owner.GetWindowHandle()}));
    } else if (h == "escape") {
      menu.SendMessage(kit::WM_KEYDOWN, 'A');
      // Pumped before the check, so a close that had been queued for this key would have taken
      // effect by now.
      d.Pump();
      EXPECT_TRUE(menu.IsWindow()) << "other keys do nothing";
      menu.SendMessage(kit::WM_KEYDOWN, kit::VK_ESCAPE);
    } else {
      ASSERT_TRUE(UiDriver::PickMenuEntry(u"MenuWnd", u"other"));
    }
    // Lets queued work finish first, so the window checks see the end state and a menu
    // notification still waiting would be recorded.
    d.Pump();
    EXPECT_FALSE(menu.IsWindow());
    EXPECT_FALSE(menu.shadow->IsWindow());
    for (const auto& e : rec.Entries()) EXPECT_FALSE(e.type.StartsWith(u"menu_")) << e.type.ToUtf8();
  }
}

TEST_F(Popups, ZOrderFollowsCreationAndSetWindowPos) {
  Shadow a;
  Shadow b;
  a.Create(0, u"", kit::WS_POPUP, 0);
  b.Create(0, u"", kit::WS_POPUP, 0);
  EXPECT_TRUE(kit::IsAbove(b.GetWindowHandle(), a.GetWindowHandle()));
  // The two flags make the zero position and size ignored, leaving only the change of order and
  // the activation.
  kit::SetWindowPos(a.GetWindowHandle(), kit::HWND_TOP, 0, 0, 0, 0, kit::SWP_NOMOVE | kit::SWP_NOSIZE);
  EXPECT_TRUE(kit::IsAbove(a.GetWindowHandle(), b.GetWindowHandle()));
  EXPECT_EQ(kit::GetFocusWindow(), a.GetWindowHandle()) << "activated without SWP_NOACTIVATE";
  // The second argument is the window to go behind, so b lands below a and does not replace it at
  // the top.
  kit::SetWindowPos(b.GetWindowHandle(), a.GetWindowHandle(), 0, 0, 0, 0,
                    kit::SWP_NOMOVE | kit::SWP_NOSIZE | kit::SWP_NOACTIVATE);
  EXPECT_TRUE(kit::IsAbove(a.GetWindowHandle(), b.GetWindowHandle()));
  kit::SetWindowPos(a.GetWindowHandle(), kit::HWND_BOTTOM, 0, 0, 0, 0,
                    kit::SWP_NOMOVE | kit::SWP_NOSIZE | kit::SWP_NOACTIVATE);
  const auto order = kit::GetZOrder();
  // The order is listed from top to bottom, so the last element is the lowest window.
  EXPECT_EQ(order.back(), a.GetWindowHandle());
}

}  // namespace
