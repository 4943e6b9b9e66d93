// The program on screens smaller than its skin's window (1310x749): openbox
// on an Xvfb screen of the size run_under_openbox.sh is given (1280x800 and
// 1024x768). The main window and its dialogs are drawn scaled down to fit
// the window manager's work area, their minimum size never exceeds it, the
// window manager can maximise the main window into it, and real clicks of
// the pointer (XTest) reach the controls drawn under them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "app/PanelRegistration.h"
#include "kit/Controls.h"
#include "kit/TextResources.h"
#include "kit/Window.h"
#include "kit/desktop/Desktop.h"
#include "pages/PageBase.h"
#include "tests/kit/XProperty.h"
#include "tests/kit/XScreen.h"
#include "tests/pages/PageTestSupport.h"
#include "tests/pages/ScreenPageSupport.h"
#include "tests/support/Screenshots.h"

namespace pagetest {
namespace {

using kit::Rect;

bool Inside(const Rect& inner, const Rect& outer) {
  return !inner.IsEmpty() && inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// The main window of the program on the screen, showing the N8PA page read
// from its emulated mouse.
class SmallScreenTest : public ScreenPageTest {
 protected:
  void SetUp() override {
    OpenOnScreen(DeviceFamily::N8PA, kit::desktop::StartMode::Now);
    if (HasFatalFailure() || IsSkipped()) return;
    work_ = xtest::WorkArea();
    ASSERT_FALSE(work_.IsEmpty()) << "the window manager sets its work area";
    mainX_ = xtest::XWindowOf(kit::desktop::NativeWindowId(handle_));
    ASSERT_NE(mainX_, 0u);
  }

  // Where a control of the window lies on the screen.
  static Rect OnScreen(unsigned long window, const kit::CControlUI& control) {
    const Rect at = xtest::WindowOnScreen(window);
    const Rect& pos = control.GetPos();
    return {at.left + pos.left, at.top + pos.top, at.left + pos.right, at.top + pos.bottom};
  }
  static kit::Point Centre(const Rect& rc) { return {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2}; }

  Rect work_;
  unsigned long mainX_ = 0;
};

TEST_F(SmallScreenTest, TheMainWindowIsScaledToFitTheWorkAreaWithItsCaptionButtonsAndTakesClicksThere) {
  kit::CPaintManagerUI& pm = frame_->GetPaintManager();
  EXPECT_LT(pm.GetScale(), 100) << "drawn smaller than the skin";
  testsupport::KeepIfAsked(pm, ("small_screen_" + std::to_string(work_.Width()) + ".png").c_str());
  ASSERT_TRUE(PumpWithScreenUntil([&] { return Inside(xtest::WindowOnScreen(mainX_), work_); }))
      << Show(xtest::WindowOnScreen(mainX_)) << " in " << Show(work_);
  for (const char16_t* name : {u"minbtn", u"closebtn", u"language_2", u"import_data_N8PA", u"save_data_N8PA"}) {
    const kit::CControlUI* control = driver_->Find(name);
    ASSERT_NE(control, nullptr) << base::CWideString(name).ToUtf8();
    EXPECT_TRUE(Inside(OnScreen(mainX_, *control), work_))
        << base::CWideString(name).ToUtf8() << " at " << Show(OnScreen(mainX_, *control)) << " in " << Show(work_);
  }
  const auto [minWidth, minHeight] = xtest::MinimumSize(kit::desktop::NativeWindowId(handle_));
  EXPECT_LE(minWidth, work_.Width());
  EXPECT_LE(minHeight, work_.Height());

  // A click where the French label is drawn switches the language, and the
  // one on the English label switches it back.
  const base::CWideString english = kit::CTextResources::LookupText(u"*215");
  ASSERT_TRUE(xtest::ClickAt(Centre(OnScreen(mainX_, *driver_->Find(u"language_2")))));
  ASSERT_TRUE(PumpWithScreenUntil([&] { return kit::CTextResources::LookupText(u"*215") != english; }));
  ASSERT_TRUE(xtest::ClickAt(Centre(OnScreen(mainX_, *driver_->Find(u"language_1")))));
  EXPECT_TRUE(PumpWithScreenUntil([&] { return kit::CTextResources::LookupText(u"*215") == english; }));
}

TEST_F(SmallScreenTest, TheWindowManagerMaximisesTheMainWindowIntoTheWorkArea) {
  ASSERT_TRUE(xtest::AskToMaximise(mainX_));
  EXPECT_TRUE(PumpWithScreenUntil([&] {
    const Rect at = xtest::WindowOnScreen(mainX_);
    return at.Width() == work_.Width() && Inside(at, work_);
  })) << Show(xtest::WindowOnScreen(mainX_)) << " in " << Show(work_);
  // The page fills the maximised window: its Import button still lies inside.
  EXPECT_TRUE(PumpWithScreenUntil([&] { return Inside(OnScreen(mainX_, *driver_->Find(u"import_data_N8PA")), work_); }));
}

TEST_F(SmallScreenTest, AnAssignmentDialogFitsTheWorkAreaAndItsTabAndApplyTakeClicks) {
  kit::testing::ModalAnswers answers;
  bool fits = false;
  bool tabClicked = false;
  bool closedByApply = false;
  answers.Add(u"KeyEdit_N8PA", [&](kit::testing::UiDriver& d, kit::CWindowWnd& dialog) {
    const kit::HWND handle = dialog.GetWindowHandle();
    ASSERT_TRUE(PumpWithScreenUntil([&] { return kit::desktop::HasNativeWindow(handle); }));
    const unsigned long x = xtest::XWindowOf(kit::desktop::NativeWindowId(handle));
    ASSERT_TRUE(PumpWithScreenUntil([&] { return Inside(xtest::WindowOnScreen(x), work_); }))
        << Show(xtest::WindowOnScreen(x)) << " in " << Show(work_);
    fits = true;
    auto* skin = dynamic_cast<kit::WindowImplBase*>(&dialog);
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->GetPaintManager().GetScale(), frame_->GetPaintManager().GetScale()) << "scaled as the main window";
    for (const char16_t* name : {u"btn_colse_N8PA", u"btn_reset_N8PA", u"btn_ok_N8PA", u"led_switch_setting_N8PA"}) {
      const kit::CControlUI* control = d.Find(name);
      ASSERT_NE(control, nullptr) << base::CWideString(name).ToUtf8();
      EXPECT_TRUE(Inside(OnScreen(x, *control), work_))
          << base::CWideString(name).ToUtf8() << " at " << Show(OnScreen(x, *control)) << " in " << Show(work_);
    }
    auto* tab = d.Get<kit::COptionUI>(u"special_keys_setting_N8PA");
    ASSERT_TRUE(xtest::ClickAt(Centre(OnScreen(x, *tab))));
    tabClicked = PumpWithScreenUntil([&] { return tab->IsSelected(); });
    ASSERT_TRUE(xtest::ClickAt(Centre(OnScreen(x, *d.Find(u"btn_reset_N8PA")))));
    closedByApply = PumpWithScreenUntil([&] { return kit::CWindowWnd::FromHandle(handle) == nullptr; });
  });
  std::string message;
  answers.Add(u"MessageBox", [&](kit::testing::UiDriver& d, kit::CWindowWnd& box) {
    message = d.Find(u"label_display")->GetDisplayText().ToUtf8();
    box.Close(1);
  });
  const auto* key = driver_->Find(u"profile_key_N8PA_3");
  ASSERT_NE(key, nullptr);
  ASSERT_TRUE(xtest::ClickAt(Centre(OnScreen(mainX_, *key))));
  // The dialog's own script has run once only the message box's is left.
  ASSERT_TRUE(PumpWithScreenUntil([&] { return answers.Pending() == 1u; })) << "the dialog opens";
  EXPECT_TRUE(fits);
  EXPECT_TRUE(tabClicked) << "a click on the tab selects it";
  EXPECT_TRUE(closedByApply) << "a click on Apply applies and closes the dialog";
  for (const base::CWideString& cls : answers.Unanswered()) ADD_FAILURE() << "unanswered: " << cls.ToUtf8();
  EXPECT_TRUE(WaitForWorkers());
  EXPECT_EQ(message, "") << "no warning";
}

}  // namespace
}  // namespace pagetest
