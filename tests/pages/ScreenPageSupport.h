// The program's main window on a real screen (Xvfb) with openbox managing
// it, showing one family's page, for the tests that click and look at it
// through the X server.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "app/PanelRegistration.h"
#include "kit/desktop/Desktop.h"
#include "tests/kit/XScreen.h"
#include "tests/pages/PageTestSupport.h"

namespace pagetest {

// "(left,top)-(right,bottom)", for failure messages.
inline std::string Show(const kit::Rect& rc) {
  return "(" + std::to_string(rc.left) + "," + std::to_string(rc.top) + ")-(" + std::to_string(rc.right) + "," +
         std::to_string(rc.bottom) + ")";
}

// Pumps the kit and the presenter until `done` or the limit.
inline bool PumpWithScreenUntil(const std::function<bool()>& done,
                                std::chrono::steady_clock::duration limit = std::chrono::seconds(30)) {
  return PumpUntil(
      [&] {
        kit::desktop::PumpPresenter();
        return done();
      },
      limit);
}

class ScreenPageTest : public PageTest {
 protected:
  // Starts the presenter, opens the main window on `family`'s page and
  // waits until it is on the screen. Without a window manager the test is
  // skipped; call it from SetUp and return when HasFatalFailure() or
  // IsSkipped().
  void OpenOnScreen(DeviceFamily family, kit::desktop::StartMode mode) {
    if (const char* missing = std::getenv("KIT_NO_WM")) GTEST_SKIP() << missing;
    ASSERT_TRUE(PumpUntil(xtest::WindowManagerReady)) << "openbox did not start";
    PageTest::SetUp();
    app::RegisterPanels();
    ASSERT_EQ(kit::desktop::StartPresenter(mode), kit::desktop::PresenterKind::Sdl) << kit::desktop::PresenterError();
    OpenFrame(false);
    ASSERT_TRUE(driver_->Select(u"device_combo", static_cast<int>(family)));
    driver_->Pump();
    ASSERT_TRUE(PumpWithScreenUntil([this] { return kit::desktop::HasNativeWindow(handle_); }));
  }
  void SetUp() override {}
  void TearDown() override {
    if (IsSkipped()) return;
    PageTest::TearDown();
    kit::desktop::StopPresenter();
  }
};

}  // namespace pagetest
