// The program's windows under a real window manager (openbox on a 1280x800
// Xvfb screen, started by run_under_openbox.sh), read back through the X
// API as the window manager and other clients see them: roles, owners,
// titles, class, group, focus, placement and size hints.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/Combo.h"
#include "kit/Popup.h"
#include "kit/UiLoop.h"
#include "kit/Window.h"
#include "kit/desktop/Desktop.h"
#include "tests/kit/XProperty.h"

namespace {

using base::CWideString;
using kit::UiLoop;

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    UiLoop::Instance().PumpUntilIdle();
    kit::desktop::PumpPresenter();
    if (done()) return true;
    SDL_Delay(2);
  }
  return done();
}

// A skin window given as layout text.
class SkinWindow : public kit::WindowImplBase {
 public:
  SkinWindow(CWideString className, CWideString skin) : className_(std::move(className)), skin_(std::move(skin)) {}
  CWideString GetWindowClassName() const override { return className_; }

 protected:
  CWideString GetSkinFileName() const override { return skin_; }

 private:
  CWideString className_;
  CWideString skin_;
};

// The main window: as wide as the program's, wider than the screen.
const char16_t* const kMainSkin =
    u"<Window size=\"1310,749\" caption=\"0,0,0,48\"><VerticalLayout bkcolor=\"#FF1B1E24\">"
    u"<Label name=\"title\" height=\"48\" text=\"Kelvorin\"/><Control/></VerticalLayout></Window>";
// A dialog whose caption shows its title; its class is an internal name.
const char16_t* const kDialogSkin =
    u"<Window size=\"420,220\" caption=\"0,0,0,36\"><VerticalLayout bkcolor=\"#FF23272F\">"
    u"<HorizontalLayout height=\"36\"><Label name=\"caption\" text=\"Assign a button\"/>"
    u"<Button name=\"close\" text=\"x\" width=\"32\"/></HorizontalLayout><Control/></VerticalLayout></Window>";
// A box without a caption, shown while work runs.
const char16_t* const kProgressSkin =
    u"<Window size=\"300,120\"><VerticalLayout bkcolor=\"#FF23272F\"><Label text=\"Reading\"/></VerticalLayout>"
    u"</Window>";

std::vector<std::string> AtomNames(uint32_t id, const char* property) {
  const xtest::XProperty p = xtest::ReadXProperty(id, property);
  std::vector<std::string> names;
  for (long atom : p.cardinals) names.push_back(xtest::AtomName(static_cast<unsigned long>(atom)));
  return names;
}

bool Has(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

class WindowManager : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* missing = std::getenv("KIT_NO_WM")) GTEST_SKIP() << missing;
    ASSERT_TRUE(PumpUntil(xtest::WindowManagerReady, std::chrono::seconds(10))) << "openbox did not start";
    UiLoop::Instance().Rebind();
    kit::SetMonitors({});
    ASSERT_EQ(kit::desktop::StartPresenter(), kit::desktop::PresenterKind::Sdl) << kit::desktop::PresenterError();
    main_ = std::make_unique<SkinWindow>(u"KELVORIN", kMainSkin);
    main_->Create(0, u"Kelvorin", kit::WS_OVERLAPPEDWINDOW, kit::WS_EX_APPWINDOW);
    main_->CenterWindow();
    main_->Show(true, true);
    ASSERT_TRUE(PumpUntil([this] { return kit::desktop::HasNativeWindow(main_->GetWindowHandle()); }));
    mainId_ = kit::desktop::NativeWindowId(main_->GetWindowHandle());
    mainX_ = xtest::XWindowOf(mainId_);
    ASSERT_TRUE(PumpUntil([this] { return xtest::FocusedWindow() == mainX_; })) << "the main window opens focused";
  }
  void TearDown() override {
    main_.reset();
    kit::desktop::StopPresenter();
    UiLoop::Instance().Rebind();
  }

  uint32_t IdOf(const kit::CWindowWnd& w) { return kit::desktop::NativeWindowId(w.GetWindowHandle()); }

  std::unique_ptr<SkinWindow> main_;
  uint32_t mainId_ = 0;
  unsigned long mainX_ = 0;
};

TEST_F(WindowManager, TheMainWindowOpensInsideTheScreenWithItsClassGroupAndMinimumSize) {
  EXPECT_EQ(main_->GetWindowRect().left, 0) << "1310 pixels wide on a 1280-pixel screen: at its left edge";
  EXPECT_GE(main_->GetWindowRect().top, 0);
  EXPECT_TRUE(PumpUntil([this] { return xtest::ScreenPosition(mainId_).first == 0; }))
      << xtest::ScreenPosition(mainId_).first;
  EXPECT_EQ(xtest::MinimumSize(mainId_), (std::pair<int, int>{1310, 749}));
  std::string instance;
  std::string className;
  ASSERT_TRUE(xtest::ReadWmClass(mainId_, instance, className));
  EXPECT_EQ(instance, "kelvorin");
  EXPECT_EQ(className, "Kelvorin");
  EXPECT_EQ(xtest::WindowGroup(mainId_), mainX_) << "the group is a window that exists: the main window";
  std::string title;
  ASSERT_TRUE(xtest::ReadWmName(mainId_, title));
  EXPECT_EQ(title, "Kelvorin");
}

TEST_F(WindowManager, AModalDialogIsATransientDialogTitledByItsCaptionThatHoldsTheFocusWhileOpen) {
  SkinWindow dialog(u"KeyEdit_N8PA", kDialogSkin);
  dialog.Create(main_->GetWindowHandle(), u"KeyEdit_N8PA", kit::WS_POPUP, kit::WS_EX_TOOLWINDOW);
  dialog.CenterWindow();
  uint32_t id = 0;
  unsigned long x = 0;
  bool focused = false;
  UiLoop::Instance().Post([&] {
    if (PumpUntil([&] { return kit::desktop::HasNativeWindow(dialog.GetWindowHandle()); })) {
      id = IdOf(dialog);
      x = xtest::XWindowOf(id);
      focused = PumpUntil([&] { return xtest::FocusedWindow() == x; });
      EXPECT_EQ(AtomNames(id, "_NET_WM_WINDOW_TYPE"), (std::vector<std::string>{"_NET_WM_WINDOW_TYPE_DIALOG"}));
      EXPECT_TRUE(Has(AtomNames(id, "_NET_WM_STATE"), "_NET_WM_STATE_MODAL"));
      EXPECT_EQ(xtest::TransientFor(id), mainX_);
      EXPECT_EQ(xtest::WindowGroup(id), mainX_);
      std::string title;
      EXPECT_TRUE(xtest::ReadWmName(id, title));
      EXPECT_EQ(title, "Assign a button") << "the caption the user sees, not the internal name";
      std::string instance;
      std::string className;
      EXPECT_TRUE(xtest::ReadWmClass(id, instance, className));
      EXPECT_EQ(instance, "KeyEdit_N8PA") << "the internal name stays in the class";
      EXPECT_EQ(className, "Kelvorin");
    }
    dialog.Close(1);
  });
  EXPECT_EQ(dialog.RunModal(), 1);
  EXPECT_NE(id, 0u);
  EXPECT_TRUE(focused) << "the dialog takes the keyboard when it opens";
  EXPECT_TRUE(PumpUntil([this] { return xtest::FocusedWindow() == mainX_; })) << "and gives it back when it closes";
}

TEST_F(WindowManager, AProgressBoxStaysAboveItsOwnerOnlyOffTheTaskbarWithATitleAndLeavesTheFocus) {
  SkinWindow progress(u"ReadProgress", kProgressSkin);
  progress.Create(main_->GetWindowHandle(), u"Reading the devices", kit::WS_POPUP | kit::WS_VISIBLE,
                  kit::WS_EX_TOPMOST);
  progress.CenterWindow();
  ASSERT_TRUE(PumpUntil([&] { return kit::desktop::HasNativeWindow(progress.GetWindowHandle()); }));
  const uint32_t id = IdOf(progress);
  EXPECT_EQ(xtest::TransientFor(id), mainX_);
  const std::vector<std::string> states = AtomNames(id, "_NET_WM_STATE");
  EXPECT_TRUE(Has(states, "_NET_WM_STATE_SKIP_TASKBAR"));
  EXPECT_TRUE(Has(states, "_NET_WM_STATE_SKIP_PAGER"));
  EXPECT_FALSE(Has(states, "_NET_WM_STATE_ABOVE")) << "not above every other program";
  EXPECT_FALSE(Has(states, "_NET_WM_STATE_MODAL"));
  std::string title;
  EXPECT_TRUE(xtest::ReadWmName(id, title));
  EXPECT_EQ(title, "Reading the devices");
  EXPECT_EQ(xtest::WindowGroup(id), mainX_);
  // Give the window manager time to focus it if it were going to.
  PumpUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_EQ(xtest::FocusedWindow(), mainX_) << "the box does not take the keyboard";
}

}  // namespace
