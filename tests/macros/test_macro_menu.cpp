// The macro lists' context menu on the program's skin: opened by a list's
// right click at the mouse point, kept inside the work area, the skin its
// owner list's name asks for, the picked item forwarded to the owner list,
// closed by Escape or a click elsewhere without a word, and its shadow
// following it and redrawing after a size change.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "kit/Combo.h"
#include "kit/List.h"
#include "kit/UiLoop.h"
#include "kit/testing/UiDriver.h"
#include "macros/MacroMenu.h"
#include "tests/macros/MacroMenuSupport.h"
#include "tests/support/KitState.h"
#include "tests/support/NamedCases.h"

namespace {

using base::CWideString;
using kit::HWND;
using kit::Point;
using kit::Rect;
using kit::testing::NotificationRecorder;
using kit::testing::UiDriver;
using Lines = std::vector<std::string>;
using macromenutest::OpenMenu;
using macromenutest::OwnerWindow;

// Opens the macro context menu over a real owner window and checks where it lands, what it sends
// and when it goes away. The MacroMenu fixture makes the owner with two lists, a driver for its
// input and a recorder on its paint manager; MakeOwner has to run before RightClick or ShowAt,
// which both return the open menu. Closing and forwarding are finished by the message loop, so
// tests pump before they look. A closed menu and its shadow free themselves, so tests keep window
// handles and ask FromHandle whether they still exist.
constexpr Rect kWorkArea{0, 0, 1920, 1040};
// "XML\MacroNameMenu.xml" and "XML\MacroContentMenu.xml" declare these sizes.
constexpr kit::Size kNameMenuSize{232, 280};
constexpr kit::Size kContentMenuSize{232, 88};

// Letter case is ignored, as it is for window class names on Windows. count_if returns a signed
// count, hence the cast.
size_t CountWindows(const CWideString& className) {
  const auto all = kit::CWindowWnd::AllWindows();
  return static_cast<size_t>(
      std::ranges::count_if(all, [&](kit::CWindowWnd* w) { return w->GetWindowClassName().EqualsNoCase(className); }));
}

// Every notification the owner heard that a menu item stands for.
Lines MenuLines(const NotificationRecorder& rec) {
  Lines lines;
  for (const auto& e : rec.Entries()) {
    // Selection and click notifications of the lists drop out here. A kept line reads type, colon,
    // sender, for example menu_Name_New:Macro_Info_list_N8PA.
    if (e.type.StartsWith(u"menu_")) lines.push_back(e.type.ToUtf8() + ":" + e.sender.ToUtf8());
  }
  return lines;
}

class MacroMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ResetKitScreen(CWideString::FromUtf8(KELVORIN_SKIN_DIR));
    testsupport::ResetLanguage();
    kit::UiLoop::Instance().UseManualClock(true);
    // The work area is 40 pixels shorter than the monitor, so a placement that went by the full
    // monitor would show up as a different rectangle.
    kit::SetMonitors({{{0, 0, 1920, 1080}, kWorkArea}});
  }
  void TearDown() override {
    // A menu left open closes with its shadow, and both free themselves.
    if (macros::CMenuWndEx* menu = OpenMenu()) menu->Close(0);
    // The loop runs to idle while the owner still exists, so that the closing can finish. The
    // recorder and the driver were built on the owner's paint manager and window, so they go
    // before it. The monitors and the loop are shared between tests and are put back last.
    kit::UiLoop::Instance().PumpUntilIdle();
    recorder_.reset();
    driver_.reset();
    owner_.reset();
    kit::SetMonitors({});
    kit::UiLoop::Instance().Rebind();
  }

  // An owner window at (100, 100) whose lists carry these names.
  UiDriver& MakeOwner(const CWideString& nameList = u"Macro_Info_list_N8PA",
                      const CWideString& contentList = u"Macro_Content_list_N8PA") {
    owner_ = std::make_unique<OwnerWindow>(nameList, contentList);
    // The window is created and pumped before the recorder is attached, so notifications from its
    // start-up are not recorded.
    owner_->Create(0, u"owner", kit::WS_POPUP | kit::WS_VISIBLE, 0, 100, 100, 400, 300);
    driver_ = std::make_unique<UiDriver>(*owner_);
    driver_->Pump();
    recorder_ = std::make_unique<NotificationRecorder>(owner_->GetPaintManager());
    return *driver_;
  }
  // Opens the menu of a list with a right click on its first row.
  macros::CMenuWndEx& RightClick(const CWideString& list) {
    // ASSERT macros need a function that returns void, and without a menu there is nothing to
    // return a reference to, so a missing menu ends the test with an exception.
    EXPECT_TRUE(driver_->RightClickItem(list, 0));
    macros::CMenuWndEx* menu = OpenMenu();
    if (menu == nullptr) throw std::runtime_error("no menu opened");
    return *menu;
  }
  // Opens the menu of the owner's first list at a screen point.
  macros::CMenuWndEx& ShowAt(Point at) {
    // Skips the mouse and calls the entry point itself, so any screen point can be tried. The list
    // is looked up by its default name, so the owner must have been made without renaming it.
    macros::ShowMacroMenu(driver_->Find(u"Macro_Info_list_N8PA"), at);
    macros::CMenuWndEx* menu = OpenMenu();
    if (menu == nullptr) throw std::runtime_error("no menu opened");
    return *menu;
  }

  std::unique_ptr<OwnerWindow> owner_;
  std::unique_ptr<UiDriver> driver_;
  std::unique_ptr<NotificationRecorder> recorder_;
};

TEST_F(MacroMenu, ARightClickOpensTheMenuAtTheMousePointAboveItsShadowWithTheFocus) {
  UiDriver& d = MakeOwner();
  macros::CMenuWndEx& menu = RightClick(u"Macro_Info_list_N8PA");
  const HWND handle = menu.GetWindowHandle();
  const HWND shadow = menu.GetShadowWindow();
  ASSERT_NE(shadow, 0u);
  // The driver clicks the middle of the first row, macro0; in screen coordinates that is where the
  // menu's top left corner belongs.
  const Point at = owner_->ClientToScreen(d.Get(u"macro0")->GetPos().Center());

  EXPECT_EQ(menu.GetWindowRect(), (Rect{at.x, at.y, at.x + kNameMenuSize.cx, at.y + kNameMenuSize.cy}));
  EXPECT_EQ(menu.GetOwnerControl(), d.Find(u"Macro_Info_list_N8PA"));
  EXPECT_EQ(menu.GetOwner(), owner_->GetWindowHandle());
  EXPECT_EQ(kit::CWindowWnd::FromHandle(shadow)->GetWindowRect(), menu.GetWindowRect()) << "the shadow lies under it";
  EXPECT_TRUE(kit::IsAbove(handle, shadow));
  EXPECT_EQ(kit::CWindowWnd::FromHandle(shadow)->GetExStyle() & kit::WS_EX_LAYERED, kit::WS_EX_LAYERED);
  EXPECT_EQ(kit::GetFocusWindow(), handle);
  // The menu is 232 by 280, and 8 pixels off each side leave 8, 8 to 224, 272. What lies outside
  // this region is left to the shadow window beneath.
  EXPECT_EQ(kit::GetWindowRegion(handle), (kit::WindowRegion{{8, 8, 224, 272}, {3, 3}}))
      << "cut 8 px inside for the shadow, with round corners";
  // Exactly one activation message with wParam 1: the menu has the focus, yet the owner is told to
  // draw its caption as active.
  EXPECT_EQ(owner_->ncActivations, (std::vector<kit::WPARAM>{1})) << "the owner's caption stays active";
  EXPECT_TRUE(MenuLines(*recorder_).empty());
}

struct PlacementCase : testsupport::NamedCase {
  Point at;
  Rect placed;  // the name menu, 232 x 280
};

class MacroMenuPlacement : public MacroMenu, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(MacroMenuPlacement, EndsInsideTheWorkAreaMovingOnlyUpAndLeft) {
  const PlacementCase& c = GetParam();
  MakeOwner();
  macros::CMenuWndEx& menu = ShowAt(c.at);
  EXPECT_EQ(menu.GetWindowRect(), c.placed);
  // The shadow has to end up where the menu was moved to, not where it was asked to open.
  EXPECT_EQ(kit::CWindowWnd::FromHandle(menu.GetShadowWindow())->GetWindowRect(), c.placed);
}

// The corner case runs over on both axes: 1800 + 232 passes 1920, so left becomes 1688, and 1000 +
// 280 passes 1040, so top becomes 760. The next two move along one axis and keep the other
// coordinate as given. Negative points are left alone: -50 + 232 = 182 and -20 + 280 = 260.
INSTANTIATE_TEST_SUITE_P(
    Points, MacroMenuPlacement,
    ::testing::Values(PlacementCase{{"Inside"}, {300, 200}, {300, 200, 532, 480}},
                      PlacementCase{{"BottomRightCorner"}, {1800, 1000}, {1688, 760, 1920, 1040}},
                      PlacementCase{{"BelowTheBottomOnly"}, {300, 900}, {300, 760, 532, 1040}},
                      PlacementCase{{"PastTheRightOnly"}, {1850, 100}, {1688, 100, 1920, 380}},
                      PlacementCase{{"LeftAndTopEdgesNotChecked"}, {-50, -20}, {-50, -20, 182, 260}}),
    testsupport::CaseName());

TEST_F(MacroMenu, AMenuTallerThanTheWorkAreaStartsAtTopZeroAndOneOnASecondMonitorStaysThere) {
  // Each entry is a monitor followed by its work area. The first work area is only 230 high;
  // moving a 280-high menu up to fit would give 250 - 280 = -30, which is held at 0 and not at the
  // work area's own top of 20.
  kit::SetMonitors({{{0, 0, 1280, 250}, {0, 20, 1280, 250}}, {{1280, 0, 3200, 1080}, {1280, 0, 3200, 1040}}});
  MakeOwner();
  EXPECT_EQ(ShowAt({300, 100}).GetWindowRect(), (Rect{300, 0, 532, 280})) << "taller than the work area: top 0";
  // ShowAt finds its menu through OpenMenu(), so the first menu has to be gone before a second one
  // is shown.
  OpenMenu()->Close(0);
  driver_->Pump();
  // The limits here are 3200 and 1040, which gives 3200 - 232 = 2968 and 1040 - 280 = 760.
  EXPECT_EQ(ShowAt({3100, 900}).GetWindowRect(), (Rect{2968, 760, 3200, 1040}))
      << "kept in the work area of the monitor clicked on";
}

struct ItemCase : testsupport::NamedCase {
  const char16_t* list;
  // Control name of the menu entry, which is also the notification type the owner hears.
  const char16_t* item;
};

class MacroMenuItems : public MacroMenu, public ::testing::WithParamInterface<ItemCase> {};

TEST_P(MacroMenuItems, ThePickedItemReachesTheOwnerListAfterTheMenuClosed) {
  const ItemCase& c = GetParam();
  UiDriver& d = MakeOwner();
  macros::CMenuWndEx& menu = RightClick(c.list);
  // Both handles are taken now, because the menu object frees itself when it closes and the
  // reference must not be used after that.
  const HWND handle = menu.GetWindowHandle();
  const HWND shadow = menu.GetShadowWindow();

  // The entry is looked for in the window of class MenuWnd, since the menu is a window of its own
  // with its own controls.
  ASSERT_TRUE(UiDriver::PickMenuEntry(u"MenuWnd", c.item));
  EXPECT_TRUE(MenuLines(*recorder_).empty()) << "queued behind the menu's own click";
  d.Pump();
  const std::string item = CWideString(c.item).ToUtf8();
  // The owner list, not the menu entry, is the sender, so the owner can tell from the sender which
  // list the choice is for.
  EXPECT_EQ(MenuLines(*recorder_), (Lines{item + ":" + CWideString(c.list).ToUtf8()}));
  for (const auto& e : recorder_->Entries()) {
    if (e.type == c.item) {
      EXPECT_EQ(e.wParam, 0u);
      EXPECT_EQ(e.lParam, 0);
    }
  }
  EXPECT_EQ(kit::CWindowWnd::FromHandle(handle), nullptr) << "the pick closes the menu";
  EXPECT_EQ(kit::CWindowWnd::FromHandle(shadow), nullptr) << "and its shadow";
}

// Eight entries of the name menu and two of the content menu, each opened from a list whose name
// selects that menu.
INSTANTIATE_TEST_SUITE_P(
    TenItems, MacroMenuItems,
    ::testing::Values(ItemCase{{"NameNew"}, u"Macro_Info_list_N8PA", u"menu_Name_New"},
                      ItemCase{{"NameChangeName"}, u"Macro_Info_list_N8PA", u"menu_Name_ChangeName"},
                      ItemCase{{"NameNewFile"}, u"Macro_Info_list_N8PA", u"menu_Name_New_File"},
                      ItemCase{{"NameDelete"}, u"Macro_Info_list_N8PA", u"menu_Name_Delete"},
                      ItemCase{{"NameExport"}, u"Macro_Info_list_N8PA", u"menu_Name_Export"},
                      ItemCase{{"NameImport"}, u"Macro_Info_list_N8PA", u"menu_Name_Import"},
                      ItemCase{{"NameExportSingle"}, u"Macro_Info_list_N8PA", u"menu_Name_Export_Single"},
                      ItemCase{{"NameImportSingle"}, u"Macro_Info_list_N8PA", u"menu_Name_Import_Single"},
                      ItemCase{{"ContentEdit"}, u"Macro_Content_list_N8PA", u"menu_Content_Edit"},
                      ItemCase{{"ContentDelete"}, u"Macro_Content_list_N8PA", u"menu_Content_Delete"}),
    testsupport::CaseName());

TEST_F(MacroMenu, AnItemWithAnotherNameOnlyClosesTheMenu) {
  UiDriver& d = MakeOwner();
  // None of these is an entry the menu forwards; the last one differs from menu_Content_Edit only
  // in letter case.
  for (const char16_t* name : {u"menu_Other", u"", u"MENU_CONTENT_EDIT"}) {
    SCOPED_TRACE(CWideString(name).ToUtf8());
    macros::CMenuWndEx& menu = RightClick(u"Macro_Content_list_N8PA");
    auto* list = menu.GetPaintManager().FindControlAs<kit::CListUI>(u"menu_list");
    ASSERT_NE(list, nullptr);
    // Put into the list of the menu that is already open. Add places it last, so it is picked by
    // GetCount() - 1.
    auto* item = new kit::CListLabelElementUI;
    item->SetName(name);
    item->SetText(u"extra");
    list->Add(item);
    // The driver from MakeOwner works on the owner's controls; the menu needs one on its own paint
    // manager.
    UiDriver m(menu.GetPaintManager());
    ASSERT_TRUE(m.SelectItem(u"menu_list", list->GetCount() - 1));
    d.Pump();
    EXPECT_EQ(OpenMenu(), nullptr);
    EXPECT_TRUE(MenuLines(*recorder_).empty());
  }
}

// A control in the menu that counts the key and wheel events it gets.
class InputProbe : public kit::CControlUI {
 public:
  int keys = 0;
  int wheels = 0;
  // Counts first and then hands the event on, so the probe otherwise behaves as an ordinary
  // control.
  void OnControlEvent(kit::TEventUI& event) override {
    if (event.type == kit::UiEvent::KeyDown) ++keys;
    if (event.type == kit::UiEvent::ScrollWheel) ++wheels;
    kit::CControlUI::OnControlEvent(event);
  }
};

TEST_F(MacroMenu, EscapeClosesTheMenuAndSendsNothingWhileOtherKeysAndTheWheelAreSwallowed) {
  MakeOwner();
  macros::CMenuWndEx& menu = RightClick(u"Macro_Info_list_N8PA");
  auto* root = menu.GetPaintManager().FindControlAs<kit::CVerticalLayoutUI>(u"menu_root");
  ASSERT_NE(root, nullptr);
  auto* probe = new InputProbe;
  root->Add(probe);
  // With focus and hover both on the probe, it is where keys and wheel turns would go if the menu
  // let them through. Without this the zero counts below would prove nothing.
  menu.GetPaintManager().SetFocus(probe);
  menu.GetPaintManager().SetHot(probe);
  for (kit::WPARAM key : {kit::WPARAM{kit::vk::kDown}, kit::WPARAM{kit::vk::kReturn}, kit::WPARAM{'A'}}) {
    EXPECT_EQ(menu.SendMessage(kit::WM_KEYDOWN, key), 0);
  }
  // The wheel distance sits in the high word of wParam. Going through uint16_t turns -120 into
  // 65416 and keeps its sign bits out of the rest of the parameter.
  EXPECT_EQ(menu.SendMessage(kit::WM_MOUSEWHEEL, static_cast<kit::WPARAM>(static_cast<uint16_t>(-120)) << 16), 0);
  driver_->Pump();
  ASSERT_EQ(OpenMenu(), &menu) << "other keys leave it open";
  EXPECT_EQ(probe->keys, 0) << "the menu's controls never see keys";
  EXPECT_EQ(probe->wheels, 0);

  const HWND shadow = menu.GetShadowWindow();
  menu.SendMessage(kit::WM_KEYDOWN, kit::VK_ESCAPE);
  driver_->Pump();
  EXPECT_EQ(OpenMenu(), nullptr);
  EXPECT_EQ(kit::CWindowWnd::FromHandle(shadow), nullptr);
  EXPECT_TRUE(MenuLines(*recorder_).empty());
}

TEST_F(MacroMenu, AClickOutsideClosesTheMenuAndSendsNothingAClickOnItsShadowKeepsIt) {
  UiDriver& d = MakeOwner();
  macros::CMenuWndEx& menu = RightClick(u"Macro_Content_list_N8PA");
  const HWND handle = menu.GetWindowHandle();
  const HWND shadow = menu.GetShadowWindow();

  kit::SetFocusWindow(shadow);  // a press in the 8 px margin lands on the shadow
  EXPECT_EQ(kit::GetFocusWindow(), handle) << "the menu takes the focus back";
  // Pumped so that a close that had only been queued would show.
  d.Pump();
  ASSERT_EQ(OpenMenu(), &menu);

  ASSERT_TRUE(d.SelectItem(u"Macro_Info_list_N8PA", 1));  // a click in the owner window
  d.Pump();
  EXPECT_EQ(kit::CWindowWnd::FromHandle(handle), nullptr);
  EXPECT_EQ(kit::CWindowWnd::FromHandle(shadow), nullptr);
  EXPECT_TRUE(MenuLines(*recorder_).empty());

  // The first menu is gone by now, so a new one is opened for the second way of losing the focus.
  RightClick(u"Macro_Content_list_N8PA");
  kit::SetFocusWindow(0);  // another program takes the keyboard
  d.Pump();
  EXPECT_EQ(OpenMenu(), nullptr);
  EXPECT_TRUE(MenuLines(*recorder_).empty());
}

TEST_F(MacroMenu, DisabledItemsShowButCannotBePicked) {
  MakeOwner();
  // In place before the right click, so the names are there when the menu opens.
  owner_->disabled = {u"menu_Name_Delete", u"menu_Name_Import"};
  macros::CMenuWndEx& menu = RightClick(u"Macro_Info_list_N8PA");
  UiDriver m(menu.GetPaintManager());
  EXPECT_TRUE(m.Visible(u"menu_Name_Delete"));
  EXPECT_FALSE(m.Enabled(u"menu_Name_Delete"));
  EXPECT_FALSE(m.Enabled(u"menu_Name_Import"));
  EXPECT_TRUE(m.Enabled(u"menu_Name_New"));
  // The pick is refused, and unlike a successful one it must leave the menu open.
  EXPECT_FALSE(UiDriver::PickMenuEntry(u"MenuWnd", u"menu_Name_Delete"));
  driver_->Pump();
  EXPECT_EQ(OpenMenu(), &menu);
  EXPECT_TRUE(MenuLines(*recorder_).empty());
}

TEST_F(MacroMenu, AnOwnerListGoneWhileTheMenuIsOpenHearsNothing) {
  UiDriver& d = MakeOwner();
  RightClick(u"Macro_Info_list_N8PA");
  auto* lists = d.Get<kit::CVerticalLayoutUI>(u"lists");
  // The menu was opened for this list and outlives it. The pick below goes through and closes the
  // menu as usual, but the forwarding step has to notice that its target is gone instead of using
  // the old pointer.
  ASSERT_TRUE(lists->Remove(d.Find(u"Macro_Info_list_N8PA")));
  d.Pump();
  ASSERT_TRUE(UiDriver::PickMenuEntry(u"MenuWnd", u"menu_Name_Delete"));
  d.Pump();
  EXPECT_EQ(OpenMenu(), nullptr);
  EXPECT_TRUE(MenuLines(*recorder_).empty());
}

TEST_F(MacroMenu, WithoutAnOwnerListNoMenuIsMade) {
  MakeOwner();
  // The total is compared as well as the two class counts, so a window left behind under some
  // other class would be noticed too.
  const size_t windows = kit::CWindowWnd::AllWindows().size();
  macros::ShowMacroMenu(nullptr, {300, 200});
  driver_->Pump();
  EXPECT_EQ(kit::CWindowWnd::AllWindows().size(), windows);
  EXPECT_EQ(CountWindows(u"MenuWnd") + CountWindows(u"UIShadow"), 0u);

  // A menu with a window frees itself on closing, so one on the stack works here only because no
  // window is ever made for it.
  macros::CMenuWndEx unshown;
  EXPECT_EQ(unshown.ShowMenuAt(nullptr, {300, 200}), 0u);
  EXPECT_FALSE(unshown.IsWindow());
  EXPECT_EQ(unshown.GetShadowWindow(), 0u);
}

struct SkinCase : testsupport::NamedCase {
  const char16_t* owner;
  const char16_t* skin;   // empty: none
  kit::Size size;         // of the menu window
};

class MacroMenuSkin : public MacroMenu, public ::testing::WithParamInterface<SkinCase> {};

TEST_P(MacroMenuSkin, FollowsTheOwnerListsName) {
  const SkinCase& c = GetParam();
  // The name rule is checked by itself first and then through an open menu, which also shows that
  // the skin was really loaded.
  EXPECT_EQ(macros::MacroMenuSkinFor(c.owner), CWideString(c.skin));
  // Only the first list takes part; the second just needs a name of its own.
  MakeOwner(c.owner, u"unused_content");
  macros::CMenuWndEx& menu = RightClick(c.owner);
  EXPECT_EQ(menu.GetClientSize(), c.size);
  UiDriver m(menu.GetPaintManager());
  const CWideString skin = c.skin;
  // One typical entry stands for each skin. Both lines compare presence with expectation, so a
  // case without a skin demands that neither entry is found.
  EXPECT_EQ(m.Find(u"menu_Name_New") != nullptr, skin == u"XML\\MacroNameMenu.xml");
  EXPECT_EQ(m.Find(u"menu_Content_Edit") != nullptr, skin == u"XML\\MacroContentMenu.xml");

  // Empty or not, it closes like any menu.
  const HWND shadow = menu.GetShadowWindow();
  menu.SendMessage(kit::WM_KEYDOWN, kit::VK_ESCAPE);
  driver_->Pump();
  EXPECT_EQ(OpenMenu(), nullptr);
  EXPECT_EQ(kit::CWindowWnd::FromHandle(shadow), nullptr);
}

// Letter case does not matter: name lists get the larger skin and content lists the smaller one.
// The prefix by itself is not enough, nor is the prefix with R4K behind it; those two and the
// unrelated list open a menu with a client area of 0 by 0.
INSTANTIATE_TEST_SUITE_P(
    Owners, MacroMenuSkin,
    ::testing::Values(SkinCase{{"NameListT2W"}, u"Macro_Info_list_T2W", u"XML\\MacroNameMenu.xml", kNameMenuSize},
                      SkinCase{{"NameListT2WDriverAnyCase"}, u"macro_info_list_t2w_driver", u"XML\\MacroNameMenu.xml",
                               kNameMenuSize},
                      SkinCase{{"NameListN8RB"}, u"Macro_Info_list_N8RB", u"XML\\MacroNameMenu.xml", kNameMenuSize},
                      SkinCase{{"KeyboardNameList"}, u"listex", u"XML\\MacroNameMenu.xml", kNameMenuSize},
                      SkinCase{{"ContentListN8PC"}, u"Macro_Content_list_N8PC", u"XML\\MacroContentMenu.xml",
                               kContentMenuSize},
                      SkinCase{{"ContentListT2WDriver"}, u"Macro_Content_list_T2W_Driver",
                               u"XML\\MacroContentMenu.xml", kContentMenuSize},
                      SkinCase{{"KeyboardContentListAnyCase"}, u"ListEx1", u"XML\\MacroContentMenu.xml",
                               kContentMenuSize},
                      SkinCase{{"KeyboardCodeIsNoPanelList"}, u"Macro_Info_list_R4K", u"", {0, 0}},
                      SkinCase{{"PrefixOnly"}, u"Macro_Info_list_", u"", {0, 0}},
                      SkinCase{{"OtherList"}, u"delay_list", u"", {0, 0}}),
    testsupport::CaseName());

TEST_F(MacroMenu, TheShadowRedrawsTheMenuPictureOnlyAfterASizeChangeOnItsTimer) {
  MakeOwner();
  macros::CMenuWndEx& menu = ShowAt({300, 200});
  const HWND shadow = menu.GetShadowWindow();
  EXPECT_FALSE(kit::GetLayeredState(shadow).has_value()) << "nothing drawn before its timer";
  // The shadow draws on a 10 ms timer, so a single period brings the first picture.
  kit::UiLoop::Instance().AdvanceClock(10);
  auto state = kit::GetLayeredState(shadow);
  ASSERT_TRUE(state.has_value());
  EXPECT_EQ(state->updates, 1);
  EXPECT_EQ(state->dest, (Point{300, 200}));
  EXPECT_EQ(state->size, kNameMenuSize);
  EXPECT_EQ(state->blend, (kit::BlendFunction{255, true}));
  // menu_bk.png, nine-grid: a soft shadow in the margin, the opaque panel inside.
  const kit::LayeredBitmap& bitmap = state->bitmap;
  // The top byte of a pixel is its alpha. The middle of 232 by 280 is (116, 140), well inside the
  // panel.
  EXPECT_EQ(bitmap.At(bitmap.width / 2, bitmap.height / 2) >> 24, 0xFFu) << "the panel";
  // Three rows up from the bottom is y = 277, below the menu region's edge at 272 and so in the
  // margin.
  const uint32_t margin = bitmap.At(bitmap.width / 2, bitmap.height - 3) >> 24;
  EXPECT_GT(margin, 0u) << "the shadow shows in the margin";
  EXPECT_LT(margin, 0xFFu) << "translucent";
  EXPECT_EQ(bitmap.At(0, 0) >> 24, 0u) << "nothing at the very corner";

  // Ten more timer periods pass with the count unchanged, so a tick alone does not redraw.
  kit::UiLoop::Instance().AdvanceClock(100);
  EXPECT_EQ(kit::GetLayeredState(shadow)->updates, 1) << "no size change, no redraw";

  menu.ResizeClient({300, 150});
  // The size follows at once but the picture waits for the timer, so after 9 ms the window has its
  // new size while updates is still 1.
  EXPECT_EQ(kit::CWindowWnd::FromHandle(shadow)->GetClientSize(), (kit::Size{300, 150})) << "the shadow follows";
  kit::UiLoop::Instance().AdvanceClock(9);
  EXPECT_EQ(kit::GetLayeredState(shadow)->updates, 1);
  kit::UiLoop::Instance().AdvanceClock(1);
  state = kit::GetLayeredState(shadow);
  EXPECT_EQ(state->updates, 2) << "redrawn on the next tick";
  EXPECT_EQ(state->size, (kit::Size{300, 150}));

  // SWP_NOSIZE makes the two zero sizes count for nothing. The menu stays 300 by 150, so the
  // shadow must end at 500 + 300 = 800 and 400 + 150 = 550.
  kit::SetWindowPos(menu.GetWindowHandle(), 0, 500, 400, 0, 0, kit::SWP_NOSIZE | kit::SWP_NOZORDER);
  EXPECT_EQ(kit::CWindowWnd::FromHandle(shadow)->GetWindowRect(), (Rect{500, 400, 800, 550})) << "and its moves";
}

}  // namespace
