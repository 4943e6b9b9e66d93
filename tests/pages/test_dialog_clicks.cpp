// Real clicks of the pointer (XTest) on the assignment dialogs under openbox
// (run_under_openbox.sh): the page's button that opens the dialog, each of
// its tabs, Apply and OK, over and over, with a click on the dialog's
// caption band before each (a user bringing the dialog forward, in some
// rounds back from another program's window). Every click must act: the
// dialog opens, the tab is selected, the dialog closes, the mouse gets the write.
// Before each click the test waits until the program is idle (its windows
// where the server has them, the worker ended, the last click's effect
// seen), so a click is never counted lost for being sent early.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <atomic>
#include <thread>

#include "app/PanelRegistration.h"
#include "kit/Controls.h"
#include "kit/UiLoop.h"
#include "kit/Window.h"
#include "kit/desktop/Desktop.h"
#include "pages/MouseCommon.h"
#include "pages/PageBase.h"
#include "platform/Clock.h"
#include "platform/Hooks.h"
#include "tests/kit/XProperty.h"
#include "tests/kit/XScreen.h"
#include "tests/pages/PageTestSupport.h"
#include "tests/pages/ScreenPageSupport.h"

namespace pagetest {
namespace {

using kit::Rect;

// Clicks per family: over the five mice and the keyboard, more than 500 in all.
constexpr int kClicksPerFamily = 84;


class DialogClickTest : public ScreenPageTest, public ::testing::WithParamInterface<FamilyCase> {
 protected:
  void SetUp() override {
    OpenOnScreen(F(), kit::desktop::StartMode::Background);
    if (HasFatalFailure() || IsSkipped()) return;
    // The loop's own clock, as the program has it.
    platform::UseVirtualClock(false);
  }

  DeviceFamily F() const { return GetParam().family; }
  base::CWideString Code() const { return base::CWideString(Family(F()).code); }
  bool IsKeyboard() const { return F() == DeviceFamily::R4K; }
  // The control's name in the family's dialog.
  base::CWideString InDialog(const char16_t* stem) const {
    return IsKeyboard() ? base::CWideString(stem) : base::CWideString(stem) + u"_" + Code();
  }
  base::CWideString DialogClass() const { return IsKeyboard() ? base::CWideString(u"KeyEdit") : u"KeyEdit_" + Code(); }
  // The page's control that opens the dialog: a key of the keyboard, a button's caption of a mouse.
  base::CWideString Opener() const {
    if (IsKeyboard()) return u"KB_06";
    return dynamic_cast<pages::PageBase*>(frame_->Page(F()))->MouseControls()->KeyCaptionName(4);
  }

  // What the clicking thread asks of the program: run on the UI thread while
  // its own loop runs, and waited for.
  template <typename Fn>
  static auto OnUi(Fn fn) {
    decltype(fn()) result{};
    kit::UiLoop::Instance().RunSync([&] { result = fn(); });
    return result;
  }

  // The kit window of that class, none when it is not open.
  static kit::HWND WindowOfClass(const base::CWideString& cls) {
    for (kit::CWindowWnd* w : kit::CWindowWnd::AllWindows()) {
      if (w->GetWindowClassName() == cls && w->IsWindowVisible()) return w->GetWindowHandle();
    }
    return 0;
  }
  static kit::CControlUI* Control(kit::HWND handle, const base::CWideString& name) {
    kit::CPaintManagerUI* pm = kit::PaintManagerOf(handle);
    return kit::CWindowWnd::FromHandle(handle) != nullptr && pm != nullptr ? pm->FindControlByName(name) : nullptr;
  }

  // Where the control lies on the screen once the program is idle towards
  // its window: the server shows the window where the kit has it, nothing
  // else of the program's lies over the control there, no worker runs, and
  // the window takes input. Empty until then. UI thread only.
  Rect TargetWhenIdle(kit::HWND handle, const base::CWideString& name) {
    kit::CWindowWnd* w = kit::CWindowWnd::FromHandle(handle);
    if (w == nullptr || !w->IsWindowEnabled() || !frame_->DeviceWorkerIdle()) return {};
    if (!kit::desktop::HasNativeWindow(handle)) return {};
    const unsigned long x = xtest::XWindowOf(kit::desktop::NativeWindowId(handle));
    if (x == 0 || !xtest::WindowViewable(x)) return {};
    const Rect at = xtest::WindowOnScreen(x);
    if (at != w->GetWindowRect()) return {};
    kit::CControlUI* control = Control(handle, name);
    if (control == nullptr || !control->IsUserReachable()) return {};
    const Rect& pos = control->GetPos();
    const Rect target{at.left + pos.left, at.top + pos.top, at.left + pos.right, at.top + pos.bottom};
    if (!xtest::WindowOnTopAt(x, target.Center())) return {};
    return target;
  }

  // From the clicking thread: waits for the program to be idle towards the
  // window, clicks the middle of the control, and waits for `acted` (asked
  // on the UI thread). A click that did not act is counted and described.
  bool Click(kit::HWND handle, const base::CWideString& name, const std::function<bool()>& acted) {
    ++clicks_;
    const std::string what = name.ToUtf8();
    Rect target;
    const auto idleBy = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((target = OnUi([&] { return TargetWhenIdle(handle, name); })).IsEmpty()) {
      if (std::chrono::steady_clock::now() > idleBy) {
        lost_.push_back(what + ": the program never became idle");
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!HumanClick(target.Center())) {
      lost_.push_back(what + ": XTest refused the click");
      return false;
    }
    const auto actBy = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!OnUi(acted)) {
      if (std::chrono::steady_clock::now() > actBy) {
        lost_.push_back(what + " at " + Show(target) + " did nothing");
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  // A point of the window's caption band where a press drags the window (no
  // control there takes it), on the screen; none when the band has no such
  // point. UI thread only.
  static std::optional<kit::Point> CaptionGripOnScreen(kit::HWND handle) {
    kit::CWindowWnd* w = kit::CWindowWnd::FromHandle(handle);
    kit::CPaintManagerUI* pm = kit::PaintManagerOf(handle);
    if (w == nullptr || pm == nullptr) return std::nullopt;
    const int y = pm->GetCaptionRect().bottom / 2;
    for (int x = 8; x < pm->GetClientSize().cx - 8; x += 4) {
      kit::CControlUI* c = pm->FindControlAt({x, y});
      if (c != nullptr && dynamic_cast<kit::CButtonUI*>(c) != nullptr) continue;
      const Rect at = w->GetWindowRect();
      return kit::Point{at.left + x, at.top + y};
    }
    return std::nullopt;
  }

  // A user bringing the dialog forward before the next click: in some rounds
  // back from another program, then a click on the dialog's caption band,
  // which starts and ends a drag of the window and must leave it in place.
  void ClickCaption(kit::HWND dialog, bool fromOtherProgram) {
    const auto grip = OnUi([dialog] { return CaptionGripOnScreen(dialog); });
    if (!grip) {
      lost_.push_back("the dialog's caption band has no place to grip");
      return;
    }
    if (fromOtherProgram) {
      HumanClick(otherProgramAt_.Center());
      const auto by = std::chrono::steady_clock::now() + std::chrono::seconds(2);
      while (!otherProgram_->Focused() && std::chrono::steady_clock::now() < by) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    }
    const auto where = [dialog] {
      kit::CWindowWnd* w = kit::CWindowWnd::FromHandle(dialog);
      return w != nullptr ? w->GetWindowRect() : Rect{};
    };
    const Rect before = OnUi(where);
    if (!HumanClick(*grip)) {
      lost_.push_back("XTest refused the click on the caption");
      return;
    }
    if (const Rect after = OnUi(where); after != before) {
      lost_.push_back("a click on the caption moved the dialog from " + Show(before) + " to " + Show(after));
    }
  }

  // Every other round as a test tool clicks (the pointer jumps there, the
  // button goes down and up at once), the others as a hand does (the pointer
  // glides there in steps, the button is held a moment).
  bool HumanClick(kit::Point at) const {
    if (!glide_) return xtest::ClickAt(at);
    const kit::Point from = xtest::PointerOnScreen();
    constexpr int kSteps = 4;
    for (int i = 1; i <= kSteps; ++i) {
      if (!xtest::MovePointer({from.x + (at.x - from.x) * i / kSteps, from.y + (at.y - from.y) * i / kSteps})) {
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    if (!xtest::PressLeftButton(true)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    return xtest::PressLeftButton(false);
  }

  // One round, from the clicking thread: the dialog opened by a click on
  // the page, its tabs clicked in turn, a key on its key tab, then Apply or
  // OK; a mouse must then get the write.
  void Round(int round) {
    const bool viaApply = round % 2 == 0;
    glide_ = round % 4 >= 2;
    const auto key = static_cast<uint32_t>('A' + round % 26);
    OnUi([&] {
      EMU(F(), emu_clear_call_log)();
      return true;
    });
    const base::CWideString cls = DialogClass();
    if (!Click(handle_, Opener(), [&cls] { return WindowOfClass(cls) != 0; })) return;
    const kit::HWND dialog = OnUi([&cls] { return WindowOfClass(cls); });
    // Its tabs, the one shown first and then the key tab last: each click changes the tab.
    std::vector<base::CWideString> tabs = OnUi([dialog] {
      std::vector<base::CWideString> names;
      for (kit::CControlUI* c : kit::PaintManagerOf(dialog)->FindControls([](kit::CControlUI* c) {
             auto* o = dynamic_cast<kit::COptionUI*>(c);
             return o != nullptr && o->GetGroup().EndsWithNoCase(u"_tab") && o->IsUserReachable();
           })) {
        names.push_back(c->GetName());
      }
      return names;
    });
    if (tabs.empty()) {
      lost_.push_back("the dialog shows no tabs");
      return;
    }
    std::rotate(tabs.begin(), tabs.begin() + 1, tabs.end());
    const base::CWideString userTab = InDialog(IsKeyboard() ? u"key_setting" : u"user_defined_setting");
    if (const auto it = std::find(tabs.begin(), tabs.end(), userTab); it != tabs.end()) {
      std::rotate(it, it + 1, tabs.end());
    }
    const bool fromOtherProgram = round % 3 == 0;
    for (const base::CWideString& tab : tabs) {
      ClickCaption(dialog, fromOtherProgram);
      Click(dialog, tab, [dialog, tab] {
        auto* option = dynamic_cast<kit::COptionUI*>(Control(dialog, tab));
        return option != nullptr && option->IsSelected();
      });
    }
    kit::UiLoop::Instance().Post([key] {
      platform::DispatchKeyboardEvent(platform::WM_KEYDOWN, key);
      platform::DispatchKeyboardEvent(platform::WM_KEYUP, key);
    });
    const base::CWideString button = InDialog(viaApply ? u"btn_reset" : u"btn_ok");
    ClickCaption(dialog, fromOtherProgram);
    const bool closed = Click(dialog, button, [dialog] { return kit::CWindowWnd::FromHandle(dialog) == nullptr; });
    // A lost click leaves the dialog up: it ends by the driver.
    if (!closed) {
      OnUi([&] {
        if (kit::CWindowWnd* w = kit::CWindowWnd::FromHandle(dialog)) kit::testing::UiDriver(*w).Click(InDialog(u"btn_ok"));
        return true;
      });
    }
    while (!OnUi([this] { return frame_->DeviceWorkerIdle() && WindowOfClass(DialogClass()) == 0; })) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (closed && !IsKeyboard()) {
      const bool written = OnUi([this] {
        for (const std::string& name : EmuCallNames(F())) {
          if (name.find("Set_") != std::string::npos || name.find("Write") != std::string::npos) return true;
        }
        return false;
      });
      if (!written) lost_.push_back("round " + std::to_string(round) + ": the mouse got no write");
    }
  }

  std::atomic<int> clicks_{0};
  bool glide_ = false;
  // Another program's window, clear of the program's own windows on the 1920x1080 screen.
  Rect otherProgramAt_{1650, 950, 1900, 1060};
  std::unique_ptr<xtest::OtherProgram> otherProgram_;
  std::vector<std::string> lost_;
};

// The program's own loop runs on the UI thread, as it does for a user; the
// clicks come from another thread.
TEST_P(DialogClickTest, EveryClickOnTheDialogsTabsApplyAndOkActs) {
  std::vector<base::CWideString> warnings;
  frame_->recordWarning = [&warnings](const base::CWideString& textId) { warnings.push_back(textId); };
  std::atomic<bool> done{false};
  otherProgram_ = std::make_unique<xtest::OtherProgram>(otherProgramAt_);
  ASSERT_TRUE(PumpUntil([this] { return otherProgram_->Shown(); }));
  std::thread clicker([&] {
    for (int round = 0; clicks_ < kClicksPerFamily && lost_.size() < 10; ++round) Round(round);
    done = true;
    kit::UiLoop::Instance().Post([] {});
  });
  kit::UiLoop::Instance().RunUntil([&done] { return done.load(); });
  clicker.join();
  frame_->recordWarning = nullptr;
  for (const base::CWideString& w : warnings) ADD_FAILURE() << "warning " << w.ToUtf8();
  EXPECT_GE(clicks_, kClicksPerFamily);
  EXPECT_TRUE(lost_.empty()) << lost_.size() << " of " << clicks_ << " clicks lost, the first: " << lost_.front();
  for (const std::string& l : lost_) std::printf("lost: %s\n", l.c_str());
}

INSTANTIATE_TEST_SUITE_P(Families, DialogClickTest, ::testing::ValuesIn(kFamilyCases), testsupport::CaseName());

}  // namespace
}  // namespace pagetest
