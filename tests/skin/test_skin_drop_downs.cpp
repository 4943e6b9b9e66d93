// The open lists of the skin's combos on a small screen (1280x800 with a
// panel along its bottom), driven by the pointer as a user would: each list
// lies inside the monitor's work area beside its combo, never over it,
// scrolls by the wheel, its scroll bar and the keys, and every entry of the
// 32-entry LED lists can be reached and chosen with the mouse.
#include <string>

#include "kit/Combo.h"
#include "kit/testing/UiDriver.h"
#include "tests/skin/SkinTestSupport.h"
#include "tests/support/NamedCases.h"

namespace skintest {
namespace {

constexpr kit::Rect kWorkArea{0, 0, 1280, 770};
constexpr int kLedEntries = 32;

kit::Rect OnScreen(const kit::Rect& rc, const kit::Rect& window) {
  return {rc.left + window.left, rc.top + window.top, rc.right + window.left, rc.bottom + window.top};
}

bool Inside(const kit::Rect& inner, const kit::Rect& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

bool Overlap(const kit::Rect& a, const kit::Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

std::string LedCombo(int k) { return "result_led_switch_N8PA_" + std::to_string(k); }

// Where the N8PA key dialog (720x648) sits on the screen.
struct PlacementCase : testsupport::NamedCase {
  int top;
};

class DropDownsOnASmallScreen : public SkinTest, public ::testing::WithParamInterface<PlacementCase> {
 protected:
  void SetUp() override {
    SkinTest::SetUp();
    kit::ScreenMetrics screen;
    screen.fullScreenClientWidth = 1280;
    screen.fullScreenClientHeight = 800;
    screen.workArea = kWorkArea;
    kit::CPaintManagerUI::SetScreenMetrics(screen);
  }

  // The key dialog at its place with its LED tab shown (the program shows it on the tab's click).
  SkinWindow& OpenLedTab() {
    SkinWindow& w = Open("KeyEdit_N8PA.xml");
    w.MoveWindow(280, GetParam().top);
    for (kit::CControlUI* c = w.Find(LedCombo(1).c_str()); c != nullptr; c = c->GetParent()) {
      auto* page = c->GetParent();
      if (auto* tabs = dynamic_cast<kit::CTabLayoutUI*>(page)) tabs->SelectTab(tabs->GetItemIndex(c));
    }
    w.GetPaintManager().LayoutIfNeeded();
    return w;
  }

  static kit::CComboUI* Combo(SkinWindow& w, int k) {
    return dynamic_cast<kit::CComboUI*>(w.Find(LedCombo(k).c_str()));
  }
};

TEST_P(DropDownsOnASmallScreen, EveryLedListFitsBesideItsComboAndItsLastEntryIsChosenWithTheMouse) {
  SkinWindow& w = OpenLedTab();
  kit::testing::UiDriver d(w);
  const kit::Rect window = w.GetWindowRect();
  for (int k = 1; k <= 8; ++k) {
    SCOPED_TRACE(LedCombo(k));
    kit::CComboUI* combo = Combo(w, k);
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->GetCount(), kLedEntries);
    ASSERT_TRUE(combo->IsUserReachable());
    ASSERT_TRUE(d.ClickPoint(combo->GetPos().Center()));
    ASSERT_TRUE(combo->IsDropDownOpen());

    const kit::Rect list = OnScreen(combo->GetDropBox(), window);
    EXPECT_TRUE(Inside(list, kWorkArea)) << "the list lies inside the work area";
    EXPECT_FALSE(Overlap(list, OnScreen(combo->GetPos(), window))) << "the list never covers its combo";
    EXPECT_GT(list.Height(), 5 * 22) << "the list takes the room there is";

    // The wheel over the list scrolls it until the last entry shows whole.
    kit::CControlUI* last = combo->GetItemAt(kLedEntries - 1);
    for (int notch = 0; notch < 20 && !Inside(last->GetPos(), combo->GetDropBox()); ++notch) {
      ASSERT_TRUE(d.WheelPoint(combo->GetDropBox().Center(), true));
    }
    EXPECT_TRUE(Inside(last->GetPos(), combo->GetDropBox()));
    EXPECT_EQ(combo->GetCurrentSelection(), 0) << "the wheel over an open list chooses nothing";
    EXPECT_TRUE(combo->IsDropDownOpen());

    ASSERT_TRUE(d.ClickPoint(last->GetPos().Center()));
    EXPECT_EQ(combo->GetCurrentSelection(), kLedEntries - 1);
    EXPECT_FALSE(combo->IsDropDownOpen());
  }
}

TEST_P(DropDownsOnASmallScreen, TheScrollBarAndTheKeysScrollAnOpenList) {
  SkinWindow& w = OpenLedTab();
  kit::testing::UiDriver d(w);
  kit::CComboUI* combo = Combo(w, 8);
  ASSERT_NE(combo, nullptr);
  ASSERT_TRUE(d.ClickPoint(combo->GetPos().Center()));
  ASSERT_TRUE(combo->IsDropDownOpen());
  ASSERT_GT(combo->GetDropScrollRange(), 0) << "32 entries do not fit on this screen";
  const kit::Rect bar = combo->GetDropScrollBar();
  ASSERT_FALSE(bar.IsEmpty());
  kit::CControlUI* first = combo->GetItemAt(0);
  kit::CControlUI* last = combo->GetItemAt(kLedEntries - 1);

  // The thumb dragged to the bar's end shows the last entry; a click at the bar's top goes back.
  ASSERT_TRUE(d.DragPoint(combo->GetDropScrollThumb().Center(), {bar.Center().x, bar.bottom + 40}));
  EXPECT_EQ(combo->GetDropScroll(), combo->GetDropScrollRange());
  EXPECT_TRUE(Inside(last->GetPos(), combo->GetDropBox()));
  EXPECT_TRUE(combo->IsDropDownOpen()) << "the scroll bar is part of the list, not a click beside it";
  ASSERT_TRUE(d.ClickPoint({bar.Center().x, bar.top + 1}));
  EXPECT_EQ(combo->GetDropScroll(), 0);
  EXPECT_TRUE(Inside(first->GetPos(), combo->GetDropBox()));

  // End marks the last entry and brings it into view, Home the first; Return chooses.
  ASSERT_TRUE(d.PressKey(kit::vk::kEnd));
  EXPECT_EQ(combo->GetHighlight(), kLedEntries - 1);
  EXPECT_TRUE(Inside(last->GetPos(), combo->GetDropBox()));
  ASSERT_TRUE(d.PressKey(kit::vk::kHome));
  EXPECT_TRUE(Inside(first->GetPos(), combo->GetDropBox()));
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(d.PressKey(kit::vk::kDown));
  EXPECT_TRUE(Inside(combo->GetItemAt(30)->GetPos(), combo->GetDropBox()));
  ASSERT_TRUE(d.PressKey(kit::vk::kReturn));
  EXPECT_EQ(combo->GetCurrentSelection(), 30);

  // Opened again, the list shows the chosen entry.
  ASSERT_TRUE(d.ClickPoint(combo->GetPos().Center()));
  EXPECT_TRUE(Inside(combo->GetItemAt(30)->GetPos(), combo->GetDropBox()));
}

INSTANTIATE_TEST_SUITE_P(Placements, DropDownsOnASmallScreen,
                         ::testing::Values(PlacementCase{"DialogCentred", (770 - 648) / 2},
                                           PlacementCase{"DialogAtTheTop", 0},
                                           PlacementCase{"DialogOnThePanel", 800 - 648}),
                         testsupport::CaseName());

}  // namespace
}  // namespace skintest
