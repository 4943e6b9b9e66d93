// Every button of every window in the skin that the skin gives a hover or a
// pressed look shows it: the pixels under the pointer change on hover and on
// press, and go back when the pointer leaves. Tips resolve through the text table.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/Controls.h"
#include "kit/render/Painter.h"
#include "kit/testing/UiDriver.h"
#include "tests/skin/SkinTestSupport.h"

namespace {

using base::CWideString;
using kit::CButtonUI;
using kit::Rect;
using kit::Size;

// Opens the skin's window files one by one, renders them, and compares the pixels of a button's
// rectangle before and after hover and press. PixelsOf and Differing do the comparing; HasHotLook
// and HasPushedLook decide from the button's attributes whether a change is expected at all, so a
// plain button is checked only for keeping its normal look. The order matters: layout, normal
// snapshot, input, another snapshot, then hot and focus cleared before the next button. The second
// test drives the tooltip delay on a manual clock held by the shared UiLoop.
std::vector<uint32_t> PixelsOf(kit::CPaintManagerUI& pm, const Rect& rc) {
  const auto& canvas = kit::render::Snapshot(pm);
  std::vector<uint32_t> pixels;
  for (int y = rc.top; y < rc.bottom; ++y) {
    for (int x = rc.left; x < rc.right; ++x) pixels.push_back(canvas.At(x, y));
  }
  return pixels;
}

int Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  int n = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i] ? 1 : 0;
  return n;
}

bool Given(const kit::CControlUI& c, const char16_t* attribute) { return !c.GetCustomAttribute(attribute).IsEmpty(); }

// Whether the skin gives the button a look of its own for the state.
bool HasHotLook(const CButtonUI& b) {
  const bool text = !b.GetDisplayText().IsEmpty();
  const auto* box = dynamic_cast<const kit::CCheckBoxUI*>(&b);
  if (box != nullptr && box->GetNormalImage().IsEmpty() && box->GetSelectedImage().IsEmpty()) {
    return true;  // the drawn box lights its frame
  }
  // A hover text colour counts only when there is text to draw with it, and 0 is taken as no
  // colour set.
  return !b.GetHotImage().IsEmpty() || Given(b, u"hotbkcolor") || (text && b.GetHotTextColor() != 0);
}

bool HasPushedLook(const CButtonUI& b) {
  const bool text = !b.GetDisplayText().IsEmpty();
  // A hover background counts as a pressed look too, so a button with only hotbkcolor must still
  // differ from normal while pressed.
  return !b.GetPushedImage().IsEmpty() || Given(b, u"pushedbkcolor") || Given(b, u"hotbkcolor") ||
         (text && b.GetPushedTextColor() != 0);
}

std::vector<std::string> WindowFiles() {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(skintest::BuiltSkin() / "XML")) {
    if (entry.path().extension() != ".xml") continue;
    if (skintest::ReadFile(entry.path()).find("<Window") == std::string::npos) continue;
    files.push_back(entry.path().filename().string());
  }
  // directory_iterator gives no fixed order; sorting keeps the run order stable.
  std::sort(files.begin(), files.end());
  return files;
}

class SkinStatesTest : public skintest::SkinTest {};

TEST_F(SkinStatesTest, EveryButtonShowsTheHoverAndPressedLooksTheSkinGivesIt) {
  const auto files = WindowFiles();
  // Stops an empty or misplaced skin folder from passing with no window checked.
  ASSERT_GT(files.size(), 10u);
  int checked = 0;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    auto& window = Open(file);
    kit::CPaintManagerUI& pm = window.GetPaintManager();
    pm.LayoutIfNeeded();
    kit::testing::UiDriver d(pm);
    const auto buttons = pm.FindControls([](kit::CControlUI* c) {
      auto* b = dynamic_cast<CButtonUI*>(c);
      auto* o = dynamic_cast<kit::COptionUI*>(c);
      // Names are needed because Hover finds the button by name, and an empty rectangle would have
      // no pixels to compare. Options already selected are left out.
      return b != nullptr && b->IsUserReachable() && !b->GetPos().IsEmpty() && !b->GetName().IsEmpty() &&
             (o == nullptr || !o->IsSelected());
    });
    for (kit::CControlUI* c : buttons) {
      auto* b = static_cast<CButtonUI*>(c);
      SCOPED_TRACE(b->GetName().ToUtf8());
      const Rect rc = b->GetPos();
      const auto normal = PixelsOf(pm, rc);
      if (HasHotLook(*b)) {
        ASSERT_TRUE(d.Hover(b->GetName()));
        EXPECT_GT(Differing(PixelsOf(pm, rc), normal), 0) << "hover shows nothing";
        ++checked;
      }
      if (HasPushedLook(*b)) {
        kit::TEventUI press;
        press.type = kit::UiEvent::ButtonDown;
        press.mouse = rc.Center();
        ASSERT_TRUE(pm.DeliverUserEvent(b, press));
        // The reference is the normal look, not the hover one, even when the hover step has just
        // run.
        EXPECT_GT(Differing(PixelsOf(pm, rc), normal), 0) << "a press shows nothing";
        // Released away from the button: no click, the press ends.
        kit::TEventUI release;
        release.type = kit::UiEvent::ButtonUp;
        release.mouse = {rc.right + 5000, rc.bottom + 5000};
        pm.DeliverUserEvent(b, release);
        pm.SetCapture(nullptr);
        ++checked;
      }
      // Hot and focus are both cleared, so neither one's drawing enters the comparison below or
      // the next button's normal snapshot.
      pm.SetHot(nullptr);
      pm.SetFocus(nullptr);
      EXPECT_EQ(Differing(PixelsOf(pm, rc), normal), 0) << "the look did not go back";
    }
  }
  // Hover and press count separately, so a button with both looks adds 2.
  EXPECT_GT(checked, 100);
}

TEST_F(SkinStatesTest, CaptionButtonsShowTheirTipsAfterAShortHover) {
  kit::UiLoop::Instance().UseManualClock(true);
  auto& main = Open("main_frame.xml");
  kit::CPaintManagerUI& pm = main.GetPaintManager();
  pm.LayoutIfNeeded();
  kit::testing::UiDriver d(pm);
  struct Case {
    const char16_t* button;
    const char16_t* id;
  };
  for (const Case& c : {Case{u"minbtn", u"*210"}, Case{u"closebtn", u"*211"}}) {
    SCOPED_TRACE(CWideString(c.button).ToUtf8());
    const CWideString expected = kit::CTextResources::LookupText(c.id);
    ASSERT_NE(expected, CWideString(c.id)) << "the text table has the tip";
    ASSERT_TRUE(d.Hover(c.button));
    kit::UiLoop::Instance().AdvanceClock(kit::CPaintManagerUI::kToolTipDelayMs / 2);
    EXPECT_TRUE(pm.GetShownToolTip().IsEmpty()) << "not yet";
    // The clock has now moved 1.5 delays since the hover: half a delay showed nothing, and the
    // further full one passes the limit.
    kit::UiLoop::Instance().AdvanceClock(kit::CPaintManagerUI::kToolTipDelayMs);
    EXPECT_EQ(pm.GetShownToolTip(), expected);
    const Rect tip = pm.GetToolTipRect();
    const Size client = pm.GetClientSize();
    EXPECT_TRUE(tip.left >= 0 && tip.top >= 0 && tip.right <= client.cx && tip.bottom <= client.cy)
        << "inside the window";
    // Taken while the tip is up, as its pixels are needed for comparison after SetHot has removed
    // it.
    const auto shown = PixelsOf(pm, tip);
    skintest::KeepIfAsked(pm, "tooltip_" + CWideString(c.button).ToUtf8() + ".png");
    pm.SetHot(nullptr);
    EXPECT_TRUE(pm.GetShownToolTip().IsEmpty()) << "the pointer left";
    EXPECT_GT(Differing(PixelsOf(pm, tip), shown), 0) << "the tip is drawn and taken away again";
  }
  // Tab shows where the keyboard is.
  d.PressKey(kit::vk::kTab);
  d.PressKey(kit::vk::kTab);
  skintest::KeepIfAsked(pm, "focus_mark.png");
  pm.SetFocus(nullptr);
  // A press ends the tip at once.
  ASSERT_TRUE(d.Hover(u"minbtn"));
  kit::UiLoop::Instance().AdvanceClock(kit::CPaintManagerUI::kToolTipDelayMs);
  ASSERT_FALSE(pm.GetShownToolTip().IsEmpty());
  kit::TEventUI press;
  press.type = kit::UiEvent::ButtonDown;
  pm.DeliverUserEvent(pm.FindControlByName(u"minbtn"), press);
  EXPECT_TRUE(pm.GetShownToolTip().IsEmpty());
  // The loop is a shared instance, so the real clock is put back for whatever runs next.
  kit::UiLoop::Instance().UseManualClock(false);
}

}  // namespace
