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
#include <tuple>
#include <vector>

#include "kit/Combo.h"
#include "kit/Popup.h"
#include "kit/UiLoop.h"
#include "kit/Window.h"
#include "kit/desktop/Desktop.h"
#include "tests/kit/PresenterPump.h"
#include "tests/kit/XProperty.h"

namespace {

using base::CWideString;
using kit::UiLoop;

using presentertest::PumpUntil;

// A skin window given as layout text.
class SkinWindow : public kit::WindowImplBase {
 public:
  // A test names the class and the layout itself, so a single type serves the main window, the
  // dialogs and the progress box.
  SkinWindow(CWideString className, CWideString skin) : className_(std::move(className)), skin_(std::move(skin)) {}
  CWideString GetWindowClassName() const override { return className_; }

 protected:
  // The layout text is handed over where a file name could stand, so these tests need no skin
  // files.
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

// A dialog with a choice of six at its bottom, its lists in the dialog's dark list look.
const char16_t* const kChoiceSkin =
    u"<Window size=\"420,220\" caption=\"0,0,0,36\"><Default name=\"List\" value=\"bkcolor=&quot;#FF23272F&quot; "
    u"bordercolor=&quot;#FF3A404C&quot; itemtextcolor=&quot;#FFE6E9EF&quot;\"/>"
    u"<VerticalLayout bkcolor=\"#FF2E333D\"><Label height=\"36\" text=\"LED switch\"/><Control/>"
    u"<Combo name=\"choice\" height=\"30\" selectedid=\"0\" normalimage=\"combo.png\">"
    u"<ListLabelElement text=\"Off\" height=\"28\"/><ListLabelElement text=\"Steady\" height=\"28\"/>"
    u"<ListLabelElement text=\"Breathing\" height=\"28\"/><ListLabelElement text=\"Wave\" height=\"28\"/>"
    u"<ListLabelElement text=\"Cycle\" height=\"28\"/><ListLabelElement text=\"Reactive\" height=\"28\"/>"
    u"</Combo><Control height=\"10\"/></VerticalLayout></Window>";

// A dialog with a choice of 32 (as the LED lists), 22 pixels a row: taller than the room on either side of it.
CWideString LongChoiceSkin() {
  // The rows alone come to 32 * 22 = 704 pixels. That would fit the 800-pixel screen by itself,
  // but not the part above or below a combo near the middle.
  std::u16string skin =
      u"<Window size=\"420,220\" caption=\"0,0,0,36\"><Default name=\"List\" value=\"bkcolor=&quot;#FF23272F&quot; "
      u"bordercolor=&quot;#FF3A404C&quot; itemtextcolor=&quot;#FFE6E9EF&quot;\"/>"
      u"<VerticalLayout bkcolor=\"#FF2E333D\"><Label height=\"36\" text=\"LED switch\"/><Control/>"
      u"<Combo name=\"choice\" height=\"30\" selectedid=\"0\" normalimage=\"combo.png\">";
  // The texts count from 1 while selections count from 0, so "Effect 32" is the row with index 31.
  for (int i = 1; i <= 32; ++i) {
    skin += CWideString::Format(u"<ListLabelElement text=\"Effect %d\" height=\"22\"/>", i).Str();
  }
  return CWideString(skin + u"</Combo><Control height=\"10\"/></VerticalLayout></Window>");
}

using presentertest::PushMouse;

// Sends the pointer to the spot before pressing and releasing there, as a real mouse would. The
// point is relative to the window named by the id, not to the screen.
void PushClick(uint32_t windowId, kit::Point at) {
  for (uint32_t type : {SDL_MOUSEMOTION, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) PushMouse(windowId, type, at);
}

// Window types and states are stored as lists of atoms, which are numbers given out by the X
// server at run time. Turning them into names lets the tests compare against fixed text.
std::vector<std::string> AtomNames(uint32_t id, const char* property) {
  const xtest::XProperty p = xtest::ReadXProperty(id, property);
  std::vector<std::string> names;
  for (long atom : p.cardinals) names.push_back(xtest::AtomName(static_cast<unsigned long>(atom)));
  return names;
}

bool Has(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Each test starts with the main window shown, known to X and holding the focus. Windows appear,
// move and take the focus asynchronously, so the tests pump the loop until a condition holds and
// do not read a state just once.
class WindowManager : public ::testing::Test {
 protected:
  void SetUp() override {
    // The variable's value is itself the reason shown for the skip. Skipping or failing here keeps
    // the test body from running, but TearDown still runs.
    if (const char* missing = std::getenv("KIT_NO_WM")) GTEST_SKIP() << missing;
    ASSERT_TRUE(PumpUntil(xtest::WindowManagerReady, std::chrono::seconds(10))) << "openbox did not start";
    UiLoop::Instance().Rebind();
    kit::SetMonitors({});
    ASSERT_EQ(kit::desktop::StartPresenter(), kit::desktop::PresenterKind::Sdl) << kit::desktop::PresenterError();
    main_ = std::make_unique<SkinWindow>(u"KELVORIN", kMainSkin);
    main_->Create(0, u"Kelvorin", kit::WS_OVERLAPPEDWINDOW, kit::WS_EX_APPWINDOW);
    main_->CenterWindow();
    main_->Show(true, true);
    // The native window comes into being only as the loop is pumped, so its ids can be read only
    // after this wait.
    ASSERT_TRUE(PumpUntil([this] { return kit::desktop::HasNativeWindow(main_->GetWindowHandle()); }));
    mainId_ = kit::desktop::NativeWindowId(main_->GetWindowHandle());
    // Two numbers name the same window: mainId_ is the id passed to the helpers, while mainX_ is
    // the X window that owner, group and focus are reported as.
    mainX_ = xtest::XWindowOf(mainId_);
    // Later tests check that the focus stays here or comes back, which means something only if it
    // was here to begin with.
    ASSERT_TRUE(PumpUntil([this] { return xtest::FocusedWindow() == mainX_; })) << "the main window opens focused";
  }
  void TearDown() override {
    // Closes the window while the presenter showing it still runs. After a skip or an early
    // failure there is no window, and resetting the empty pointer does nothing.
    main_.reset();
    kit::desktop::StopPresenter();
    UiLoop::Instance().Rebind();
  }

  // Use it only once HasNativeWindow is true for the window.
  uint32_t IdOf(const kit::CWindowWnd& w) { return kit::desktop::NativeWindowId(w.GetWindowHandle()); }

  std::unique_ptr<SkinWindow> main_;
  uint32_t mainId_ = 0;
  unsigned long mainX_ = 0;
};

TEST_F(WindowManager, TheMainWindowOpensInsideTheScreenWithItsClassGroupAndMinimumSize) {
  // Centring 1310 pixels on 1280 would put the left edge at -15, with the window's left end off
  // the screen; the position is held at 0 instead.
  EXPECT_EQ(main_->GetWindowRect().left, 0) << "1310 pixels wide on a 1280-pixel screen: at its left edge";
  EXPECT_GE(main_->GetWindowRect().top, 0);
  // The window manager has the last word on the placement and answers later, so the position X
  // reports is waited for.
  EXPECT_TRUE(PumpUntil([this] { return xtest::ScreenPosition(mainId_).first == 0; }))
      << xtest::ScreenPosition(mainId_).first;
  // The width is the smaller of 1310 and 1280; the height of 749 fits and is kept.
  EXPECT_EQ(xtest::MinimumSize(mainId_), (std::pair<int, int>{1280, 749}))
      << "the skin's size, but never wider than the work area: the window manager can maximise it into it";
  std::string instance;
  std::string className;
  ASSERT_TRUE(xtest::ReadWmClass(mainId_, instance, className));
  // The window was created with the class name KELVORIN, yet its instance name is in lower case,
  // unlike the dialogs, which keep theirs unchanged.
  EXPECT_EQ(instance, "kelvorin");
  EXPECT_EQ(className, "Kelvorin");
  EXPECT_EQ(xtest::WindowGroup(mainId_), mainX_) << "the group is a window that exists: the main window";
  std::string title;
  ASSERT_TRUE(xtest::ReadWmName(mainId_, title));
  EXPECT_EQ(title, "Kelvorin");
}

TEST_F(WindowManager, AModalDialogIsATransientDialogTitledByItsCaptionThatHoldsTheFocusWhileOpen) {
  // The internal name is given as class and as window title alike, so the visible caption can only
  // come from the skin's "caption" label.
  SkinWindow dialog(u"KeyEdit_N8PA", kDialogSkin);
  dialog.Create(main_->GetWindowHandle(), u"KeyEdit_N8PA", kit::WS_POPUP, kit::WS_EX_TOOLWINDOW);
  dialog.CenterWindow();
  // These keep their start values if the task below never finds the window, and the checks after
  // RunModal then fail.
  uint32_t id = 0;
  unsigned long x = 0;
  bool focused = false;
  // RunModal blocks until the dialog closes, so the inspection is posted first and runs inside its
  // loop. It uses EXPECT throughout: a failing ASSERT would return from the lambda before Close
  // and leave RunModal running.
  UiLoop::Instance().Post([&] {
    if (PumpUntil([&] { return kit::desktop::HasNativeWindow(dialog.GetWindowHandle()); })) {
      id = IdOf(dialog);
      x = xtest::XWindowOf(id);
      // Waited for before the properties are read, so that the window manager has dealt with the
      // window by then.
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
    // Stands outside the condition so that the dialog is closed even if its native window never
    // appeared.
    dialog.Close(1);
  });
  EXPECT_EQ(dialog.RunModal(), 1);
  EXPECT_NE(id, 0u);
  EXPECT_TRUE(focused) << "the dialog takes the keyboard when it opens";
  EXPECT_TRUE(PumpUntil([this] { return xtest::FocusedWindow() == mainX_; })) << "and gives it back when it closes";
}

TEST_F(WindowManager, AProgressBoxStaysAboveItsOwnerOnlyOffTheTaskbarWithATitleAndLeavesTheFocus) {
  SkinWindow progress(u"ReadProgress", kProgressSkin);
  // Shown by its style alone and not run as modal, so the test goes on while the box is open. The
  // topmost style is passed to show that, for an owned window, it does not turn into the state
  // that keeps it above other programs.
  progress.Create(main_->GetWindowHandle(), u"Reading the devices", kit::WS_POPUP | kit::WS_VISIBLE,
                  kit::WS_EX_TOPMOST);
  progress.CenterWindow();
  ASSERT_TRUE(PumpUntil([&] { return kit::desktop::HasNativeWindow(progress.GetWindowHandle()); }));
  const uint32_t id = IdOf(progress);
  // Being transient for the main window is what keeps the box above its owner.
  EXPECT_EQ(xtest::TransientFor(id), mainX_);
  const std::vector<std::string> states = AtomNames(id, "_NET_WM_STATE");
  EXPECT_TRUE(Has(states, "_NET_WM_STATE_SKIP_TASKBAR"));
  EXPECT_TRUE(Has(states, "_NET_WM_STATE_SKIP_PAGER"));
  EXPECT_FALSE(Has(states, "_NET_WM_STATE_ABOVE")) << "not above every other program";
  // Without the modal state the main window is not marked as blocked by the box.
  EXPECT_FALSE(Has(states, "_NET_WM_STATE_MODAL"));
  std::string title;
  EXPECT_TRUE(xtest::ReadWmName(id, title));
  EXPECT_EQ(title, "Reading the devices");
  EXPECT_EQ(xtest::WindowGroup(id), mainX_);
  // Give the window manager time to focus it if it were going to.
  PumpUntil([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_EQ(xtest::FocusedWindow(), mainX_) << "the box does not take the keyboard";
}

TEST_F(WindowManager, AComboListInADialogAtTheScreenBottomShowsWholeOnScreenAndEveryRowIsReachable) {
  SkinWindow dialog(u"UartLedEdit_N8PA", kChoiceSkin);
  dialog.Create(main_->GetWindowHandle(), u"UartLedEdit_N8PA", kit::WS_POPUP, kit::WS_EX_TOOLWINDOW);
  // 800 - 220 = 580 puts the dialog's bottom on the screen's bottom. By the skin the combo then
  // spans 760 to 790, which leaves 10 pixels below it for a list of 6 * 28 = 168.
  dialog.MoveWindow(400, 800 - 220);
  auto* combo = dialog.GetPaintManager().FindControlAs<kit::CComboUI>(u"choice");
  ASSERT_NE(combo, nullptr);
  // Filled in while the dialog runs and checked after RunModal, when the list's window is already
  // gone.
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  uint32_t dropId = 0;
  kit::Rect comboOnScreen;
  uint32_t listColour = 0;
  UiLoop::Instance().Post([&] {
    if (PumpUntil([&] { return kit::desktop::HasNativeWindow(dialog.GetWindowHandle()); })) {
      const uint32_t id = IdOf(dialog);
      const kit::Rect rc = dialog.GetWindowRect();
      const kit::Rect box = combo->GetPos();
      // A control's position is relative to its window, so the window's origin is added. With the
      // window at 400 and 580, a combo top of 180 becomes 760 on the screen.
      comboOnScreen = {rc.left + box.left, rc.top + box.top, rc.left + box.right, rc.top + box.bottom};
      PushClick(id, box.Center());
      // The id is 0 until the list has a window of its own; the assignment inside the condition
      // keeps the first other value.
      if (PumpUntil([&] { return (dropId = kit::desktop::DropDownWindowId(*combo)) != 0; })) {
        SDL_GetWindowSize(SDL_GetWindowFromID(dropId), &w, &h);
        // The list may still be moving or unpainted, so its position is read anew on every try
        // until the pixel near its lower left corner has the list's background colour. The last
        // values read are kept if that never happens, and the checks below then report them.
        PumpUntil([&] {
          std::tie(x, y) = xtest::ScreenPosition(dropId);
          listColour = xtest::ScreenPixel(x + 3, y + h - 6);
          return listColour == 0x23272Fu;
        });
        // The last row, clicked where the list shows it.
        PushClick(dropId, {w / 2, h - 14});
        // The click lands 14 pixels above the list's lower edge, half the height of a 28-pixel
        // row. Choosing a row closes the list, which is the sign that the click arrived.
        PumpUntil([&] { return !combo->IsDropDownOpen(); });
      }
    }
    dialog.Close(1);
  });
  dialog.RunModal();
  ASSERT_NE(dropId, 0u) << "the list shows on a window of its own";
  EXPECT_GE(h, 6 * 28) << "every row shows";
  EXPECT_GE(x, 0);
  EXPECT_GE(y, 0);
  EXPECT_LE(x + w, 1280);
  EXPECT_LE(y + h, 800) << "not past the screen's bottom";
  // The list's lower edge may touch the combo's top but not cross it, or the list would cover the
  // box it belongs to.
  EXPECT_LE(y + h, comboOnScreen.top) << "dropped above the combo, for want of room below";
  EXPECT_EQ(listColour, 0x23272Fu) << std::hex << "the dialog's dark list look, on the screen: " << listColour;
  // The skin starts with row 0 selected, so 5, the last of six, can only come from the click.
  EXPECT_EQ(combo->GetCurrentSelection(), 5) << "the last row was reachable";
}

TEST_F(WindowManager, ALongComboListFitsTheScreenBesideItsComboAndItsLastRowIsChosenWithTheMouse) {
  SkinWindow dialog(u"KeyEdit_N8PA", LongChoiceSkin());
  dialog.Create(main_->GetWindowHandle(), u"KeyEdit_N8PA", kit::WS_POPUP, kit::WS_EX_TOOLWINDOW);
  // By the skin the combo spans 430 to 460 on the screen. That leaves 430 pixels above and 340
  // below, both less than the 704 the rows need, so the list has to scroll whichever side it
  // takes.
  dialog.MoveWindow(400, 250);  // the combo about the screen's middle
  auto* combo = dialog.GetPaintManager().FindControlAs<kit::CComboUI>(u"choice");
  ASSERT_NE(combo, nullptr);
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  uint32_t dropId = 0;
  kit::Rect comboOnScreen;
  bool scrolledToTheEnd = false;
  // Starts at -1, which no row has, so a list that never opened cannot pass for one whose
  // selection was left alone.
  int chosenWhileOpen = -1;
  UiLoop::Instance().Post([&] {
    if (PumpUntil([&] { return kit::desktop::HasNativeWindow(dialog.GetWindowHandle()); })) {
      const uint32_t id = IdOf(dialog);
      const kit::Rect rc = dialog.GetWindowRect();
      const kit::Rect box = combo->GetPos();
      comboOnScreen = {rc.left + box.left, rc.top + box.top, rc.left + box.right, rc.top + box.bottom};
      PushClick(id, box.Center());
      if (PumpUntil([&] { return (dropId = kit::desktop::DropDownWindowId(*combo)) != 0; })) {
        SDL_GetWindowSize(SDL_GetWindowFromID(dropId), &w, &h);
        // Only a list at its final place and painted can be dragged reliably, so position and
        // colour are waited for together.
        PumpUntil([&] {
          std::tie(x, y) = xtest::ScreenPosition(dropId);
          return xtest::ScreenPixel(x + 3, y + h - 6) == 0x23272Fu;
        });
        // The scroll bar's thumb, where the list's window shows it, dragged to its end.
        const kit::Rect list = combo->GetDropBox();
        // The thumb and the drop box share one coordinate system, while mouse events want points
        // relative to the list's window; subtracting the box's corner converts them.
        const kit::Point thumb = combo->GetDropScrollThumb().Center();
        const kit::Point grab{thumb.x - list.left, thumb.y - list.top};
        PushMouse(dropId, SDL_MOUSEMOTION, grab);
        PushMouse(dropId, SDL_MOUSEBUTTONDOWN, grab);
        // The pointer goes 60 pixels past the list's lower edge with the button held. The
        // overshoot makes sure the thumb reaches its end, and the drag has to go on outside the
        // window.
        PushMouse(dropId, SDL_MOUSEMOTION, {grab.x, h + 60});
        PushMouse(dropId, SDL_MOUSEBUTTONUP, {grab.x, h + 60});
        // The range has to be above 0 as well: in a list that does not scroll, 0 would equal 0 and
        // the wait would end at once without proving anything.
        scrolledToTheEnd = PumpUntil([&] {
          return combo->GetDropScrollRange() > 0 && combo->GetDropScroll() == combo->GetDropScrollRange();
        });
        // Read before the last click, so it shows whether dragging the thumb alone changed the
        // choice from row 0.
        chosenWhileOpen = combo->GetCurrentSelection();
        // The last row, clicked where the list shows it.
        PushClick(dropId, {w / 3, h - 11});
        // The click goes a third of the way across, well clear of the scroll bar, and 11 pixels up
        // from the lower edge, half of a 22-pixel row. It hits the last row only because the list
        // has been scrolled to its end.
        PumpUntil([&] { return !combo->IsDropDownOpen(); });
      }
    }
    // Reached whether or not the list opened, since RunModal below would otherwise never return.
    dialog.Close(1);
  });
  dialog.RunModal();
  ASSERT_NE(dropId, 0u) << "the list shows on a window of its own";
  // Together with the next check this brackets the height: under the full 704 pixels, but at least
  // ten rows or 220, so that a list shrunk to a few rows fails too.
  EXPECT_LT(h, 32 * 22) << "taller than the room: it scrolls";
  EXPECT_GE(h, 10 * 22) << "it takes the room there is";
  EXPECT_GE(x, 0);
  EXPECT_GE(y, 0);
  EXPECT_LE(x + w, 1280);
  EXPECT_LE(y + h, 800) << "not past the screen's bottom";
  // Either side of the combo is accepted, as long as the two do not overlap.
  EXPECT_TRUE(y + h <= comboOnScreen.top || y >= comboOnScreen.bottom) << "never over its combo";
  EXPECT_TRUE(scrolledToTheEnd) << "the scroll bar's thumb follows the pointer";
  EXPECT_EQ(chosenWhileOpen, 0) << "scrolling chooses nothing";
  EXPECT_EQ(combo->GetCurrentSelection(), 31) << "the last row was reachable";
}

}  // namespace
