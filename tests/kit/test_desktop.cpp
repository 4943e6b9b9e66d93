// The desktop presenter on a real X display (Xvfb, started by
// run_under_xvfb.sh): kit windows get native windows with their titles,
// and mouse and keyboard input reach the controls and the hook chain.

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "kit/Controls.h"
#include "kit/TextResources.h"
#include "kit/UiLoop.h"
#include "kit/Window.h"
#include "kit/desktop/Desktop.h"
#include "kit/desktop/Presenter.h"
#include "kit/desktop/SdlApi.h"
#include "kit/desktop/X11EarlyWindow.h"
#include "kit/desktop/X11Frame.h"
#include "kit/render/Image.h"
#include "kit/render/Painter.h"
#include "kit/testing/UiDriver.h"
#include "tests/kit/PopupFixtures.h"
#include "tests/kit/PresenterPump.h"
#include "tests/kit/XDamageWatch.h"
#include "tests/kit/XProperty.h"
#include "tests/kit/XScreen.h"
#include "tests/support/NamedCases.h"
#include "tests/support/ScopedEnv.h"
#include "platform/Hooks.h"

namespace {

using base::CWideString;
using kit::UiLoop;

class SampleWindow : public kit::WindowImplBase {
 public:
  CWideString GetWindowClassName() const override { return u"RenderSample"; }

 protected:
  CWideString GetSkinFileName() const override { return u"XML\\sample.xml"; }
};

using presentertest::PumpUntil;

// Lets pushed events and the frames they cause go through.
void Settle() { PumpUntil([] { return false; }, std::chrono::milliseconds(40)); }

// Times the UI thread gave up the processor since it started.
long Sleeps() {
  rusage use{};
  getrusage(RUSAGE_THREAD, &use);
  return use.ru_nvcsw;
}

// Runs the loop itself (as the program does) for `ms`, ended by one timer.
void RunLoopFor(uint32_t ms) {
  bool done = false;
  const auto timer = UiLoop::Instance().AddTimer(ms, [&done] { done = true; });
  UiLoop::Instance().RunUntil([&done] { return done; });
  UiLoop::Instance().RemoveTimer(timer);
}

uint32_t ScreenPixel(kit::Point at) { return xtest::ScreenPixel(at.x, at.y); }

// Whether the address lies in a System V shared memory segment of ours (the
// memory shared with the X server).
bool InSharedMemory(const void* address) {
  const auto at = reinterpret_cast<uintptr_t>(address);
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    unsigned long start = 0;
    unsigned long end = 0;
    if (std::sscanf(line.c_str(), "%lx-%lx", &start, &end) != 2) continue;
    if (at >= start && at < end) return line.find("SYSV") != std::string::npos;
  }
  return false;
}

class DesktopXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("KIT_XVFB_DISPLAY") == nullptr) GTEST_SKIP() << "Xvfb is not installed";
    UiLoop::Instance().Rebind();
    kit::CPaintManagerUI::SetResourcePath(CWideString::FromUtf8(KIT_TEST_FIXTURES "/render/"));
    ASSERT_EQ(kit::desktop::StartPresenter(Mode()), kit::desktop::PresenterKind::Sdl) << kit::desktop::PresenterError();
    window_ = std::make_unique<SampleWindow>();
    window_->Create(0, u"Kelvorin render sample", kit::WS_POPUP, 0);
    window_->CenterWindow();
    window_->Show(true, true);
    ASSERT_TRUE(PumpUntil([this] { return kit::desktop::HasNativeWindow(window_->GetWindowHandle()); }));
    id_ = kit::desktop::NativeWindowId(window_->GetWindowHandle());
    // A window SDL took over heard no entry of the pointer (it was shown
    // before SDL listened): the pointer moves a little, as a user's would.
    if (Mode() == kit::desktop::StartMode::Background) {
      const kit::Point at = xtest::PointerOnScreen();
      ASSERT_TRUE(xtest::MovePointer({at.x + 1, at.y}));
    }
    // The real pointer rests in the middle of the screen, so the window opens
    // under it and the server reports the entry with a motion there. Let that
    // pass first: on a busy machine it could otherwise arrive after, and undo,
    // the motion a test pushes.
    ASSERT_TRUE(PumpUntil([this] { return SDL_GetMouseFocus() == SDL_GetWindowFromID(id_); }));
    Settle();
  }
  void TearDown() override {
    presentertest::ForgetHeldButtons();
    window_.reset();
    kit::desktop::StopPresenter();
    UiLoop::Instance().Rebind();
  }

  kit::Point Center(const char16_t* name) {
    return window_->GetPaintManager().FindControlByName(name)->GetPos().Center();
  }
  void Mouse(uint32_t type, kit::Point at, uint8_t clicks = 1, uint32_t windowId = 0, uint8_t button = SDL_BUTTON_LEFT) {
    presentertest::PushMouse(windowId == 0 ? id_ : windowId, type, at, clicks, button);
  }
  void Click(const char16_t* name) {
    Mouse(SDL_MOUSEMOTION, Center(name));
    Mouse(SDL_MOUSEBUTTONDOWN, Center(name));
    Mouse(SDL_MOUSEBUTTONUP, Center(name));
    Settle();
  }
  void Key(int32_t sym, uint16_t mod = 0) {
    for (uint32_t type : {SDL_KEYDOWN, SDL_KEYUP}) {
      SDL_Event e{};
      e.type = type;
      e.key.windowID = id_;
      e.key.keysym.sym = sym;
      e.key.keysym.mod = mod;
      SDL_PushEvent(&e);
    }
  }
  void Text(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = id_;
    SDL_strlcpy(e.text.text, utf8, sizeof(e.text.text));
    SDL_PushEvent(&e);
  }

  // How the presenter starts: SDL makes every window.
  virtual kit::desktop::StartMode Mode() const { return kit::desktop::StartMode::Now; }

  std::unique_ptr<SampleWindow> window_;
  uint32_t id_ = 0;
};

// The same window over both starts: made by SDL, and made first on the kit's
// own display connection while SDL still starts (the program's start), then
// taken over by SDL. Everything a user does with it must work alike.
struct StartCase : testsupport::NamedCase {
  kit::desktop::StartMode mode;
};

class DesktopStarts : public DesktopXvfb, public ::testing::WithParamInterface<StartCase> {
 protected:
  kit::desktop::StartMode Mode() const override { return GetParam().mode; }
};

// The window manager's close command reaches the window whoever made it
// (for a window SDL took over, the kit's connection hears it).
TEST_P(DesktopStarts, TheWindowManagersCloseRequestClosesTheWindow) {
  ASSERT_TRUE(xtest::SendCloseRequest(xtest::XWindowOf(id_)));
  EXPECT_TRUE(PumpUntil([this] { return window_->GetWindowHandle() == 0; }));
}

INSTANTIATE_TEST_SUITE_P(Starts, DesktopStarts,
                         ::testing::Values(StartCase{"MadeBySdl", kit::desktop::StartMode::Now},
                                           StartCase{"MadeAheadAndTakenOver", kit::desktop::StartMode::Background}),
                         testsupport::CaseName());

TEST_P(DesktopStarts, WindowAppearsWithItsTitle) {
  SDL_Window* native = SDL_GetWindowFromID(id_);
  ASSERT_NE(native, nullptr);
  EXPECT_STREQ(SDL_GetWindowTitle(native), "Kelvorin render sample");
  EXPECT_NE(SDL_GetWindowFlags(native) & SDL_WINDOW_SHOWN, 0u);
  int w = 0;
  int h = 0;
  SDL_GetWindowSize(native, &w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  // A title the program changes later follows.
  window_->SetWindowText(u"Renamed");
  EXPECT_TRUE(PumpUntil([&] { return kit::desktop::NativeWindowTitle(window_->GetWindowHandle()) == "Renamed"; }));
  // Closing the window from the desktop destroys the kit window and its native one.
  const kit::HWND handle = window_->GetWindowHandle();
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = id_;
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  SDL_PushEvent(&e);
  EXPECT_TRUE(PumpUntil([&] { return !window_->IsWindow() && !kit::desktop::HasNativeWindow(handle); }));
}

TEST_P(DesktopStarts, AFrenchTitleReachesTheWindowManagerAsUtf8AndTheWindowHasTheIcon) {
  const std::string french = "Paramètres de la souris — Français";
  window_->SetWindowText(CWideString::FromUtf8(french));
  ASSERT_TRUE(PumpUntil([&] { return kit::desktop::NativeWindowTitle(window_->GetWindowHandle()) == french; }));
  const xtest::XProperty netName = xtest::ReadXProperty(id_, "_NET_WM_NAME");
  EXPECT_EQ(netName.type, "UTF8_STRING");
  EXPECT_EQ(std::string(netName.bytes.begin(), netName.bytes.end()), french);
  // The older property, read by window managers that know nothing else, in a type they know.
  std::string oldName;
  EXPECT_TRUE(xtest::ReadWmName(id_, oldName)) << xtest::ReadXProperty(id_, "WM_NAME").type;
  EXPECT_EQ(oldName, french);
  window_->SetWindowText(u"Souris");
  ASSERT_TRUE(PumpUntil([&] { return kit::desktop::NativeWindowTitle(window_->GetWindowHandle()) == "Souris"; }));
  EXPECT_EQ(xtest::ReadXProperty(id_, "WM_NAME").type, "STRING") << "Latin-1 text is a plain string";
  EXPECT_TRUE(xtest::ReadWmName(id_, oldName));
  EXPECT_EQ(oldName, "Souris");

  // Windows shown once the program named its icon carry it.
  kit::desktop::SetWindowIconImage(u"button.png");
  SampleWindow second;
  second.Create(0, u"Second", kit::WS_POPUP, 0);
  second.Show(true, false);
  ASSERT_TRUE(PumpUntil([&] { return kit::desktop::HasNativeWindow(second.GetWindowHandle()); }));
  const auto image = kit::render::ImageCache::Instance().Get(u"button.png");
  ASSERT_NE(image, nullptr);
  const xtest::XProperty icon = xtest::ReadXProperty(kit::desktop::NativeWindowId(second.GetWindowHandle()), "_NET_WM_ICON");
  // Every size a desktop asks for, one after another, each scaled from the image.
  std::vector<long> sizes;
  size_t at = 0;
  while (at + 2 <= icon.cardinals.size()) {
    const long w = icon.cardinals[at];
    const long h = icon.cardinals[at + 1];
    ASSERT_EQ(w, h);
    sizes.push_back(w);
    const size_t end = at + 2 + static_cast<size_t>(w * h);
    ASSERT_LE(end, icon.cardinals.size());
    // The middle pixel is the image's middle pixel, opaque.
    const long middle = icon.cardinals[at + 2 + static_cast<size_t>((h / 2) * w + w / 2)];
    EXPECT_EQ(static_cast<uint32_t>(middle) >> 24, 0xFFu) << w;
    at = end;
  }
  EXPECT_EQ(at, icon.cardinals.size());
  EXPECT_EQ(sizes, (std::vector<long>{16, 32, 48, 64, 128}));
  kit::desktop::SetWindowIconImage(u"");
}

TEST_P(DesktopStarts, MouseAndKeyboardReachControlsAndHooks) {
  kit::testing::NotificationRecorder rec(window_->GetPaintManager());
  std::vector<std::pair<uint32_t, uint32_t>> keys;  // message, virtual key
  std::vector<uint32_t> mouse;
  const auto kh = platform::SetWindowsHookEx(platform::WH_KEYBOARD_LL, [&](int code, uintptr_t wp, intptr_t lp) {
    keys.emplace_back(static_cast<uint32_t>(wp), reinterpret_cast<platform::KeyboardHookData*>(lp)->vkCode);
    return platform::CallNextHookEx(0, code, wp, lp);
  });
  const auto mh = platform::SetWindowsHookEx(platform::WH_MOUSE_LL, [&](int code, uintptr_t wp, intptr_t lp) {
    if (wp != platform::WM_MOUSEMOVE) mouse.push_back(static_cast<uint32_t>(wp));
    return platform::CallNextHookEx(0, code, wp, lp);
  });

  Click(u"imgbtn");
  EXPECT_EQ(rec.Lines(kit::notify::kClick), (std::vector<std::string>{"click:imgbtn"}));
  EXPECT_EQ(mouse, (std::vector<uint32_t>{platform::WM_LBUTTONDOWN, platform::WM_LBUTTONUP}));

  Click(u"edit");
  auto* edit = window_->GetPaintManager().FindControlAs<kit::CEditUI>(u"edit");
  ASSERT_TRUE(edit->IsEditing());
  Text("42");
  Key(SDLK_BACKSPACE);
  Key(SDLK_SEMICOLON);
  PumpUntil([&] { return keys.size() >= 4; });
  EXPECT_EQ(edit->GetText(), CWideString(u"Edit text4"));
  EXPECT_EQ(keys, (std::vector<std::pair<uint32_t, uint32_t>>{{platform::WM_KEYDOWN, 0x08},
                                                              {platform::WM_KEYUP, 0x08},
                                                              {platform::WM_KEYDOWN, 0xBA},
                                                              {platform::WM_KEYUP, 0xBA}}));
  // Select all, then typing replaces the whole text.
  Key(SDLK_a, KMOD_LCTRL);
  Text("new");
  PumpUntil([&] { return edit->GetText() == u"new"; });
  EXPECT_EQ(edit->GetText(), CWideString(u"new"));

  // Hover follows the pointer.
  Mouse(SDL_MOUSEMOTION, Center(u"closebtn"));
  PumpUntil([&] { return window_->GetPaintManager().GetHot() != nullptr; });
  EXPECT_EQ(window_->GetPaintManager().GetHot()->GetName(), CWideString(u"closebtn"));
  platform::UnhookWindowsHookEx(kh);
  platform::UnhookWindowsHookEx(mh);
}

TEST_P(DesktopStarts, TypingInTheMiddleOfAnEditInsertsThere) {
  auto* edit = window_->GetPaintManager().FindControlAs<kit::CEditUI>(u"edit");
  Click(u"edit");
  ASSERT_TRUE(edit->IsEditing());
  Key(SDLK_HOME);
  Key(SDLK_RIGHT);
  Key(SDLK_RIGHT);
  Text("XY");
  EXPECT_TRUE(PumpUntil([&] { return edit->GetText() == u"EdXYit text"; })) << edit->GetText().ToUtf8();
  Key(SDLK_DELETE);
  EXPECT_TRUE(PumpUntil([&] { return edit->GetText() == u"EdXYt text"; })) << edit->GetText().ToUtf8();

  // A click puts the caret between two characters; typing goes there.
  const kit::Point at{edit->CaretX(4), edit->GetPos().Center().y};
  Mouse(SDL_MOUSEBUTTONDOWN, at);
  Mouse(SDL_MOUSEBUTTONUP, at);
  Text("-");
  EXPECT_TRUE(PumpUntil([&] { return edit->GetText() == u"EdXY-t text"; })) << edit->GetText().ToUtf8();

  // Shift+Home selects back to the start; copy and paste go through the desktop's clipboard.
  Key(SDLK_HOME, KMOD_LSHIFT);
  Key(SDLK_c, KMOD_LCTRL);
  PumpUntil([&] { return edit->GetSelStart() == 0 && edit->GetSelEnd() == 5; });
  EXPECT_TRUE(PumpUntil([] { return SDL_HasClipboardText() == SDL_TRUE; }));
  char* clip = SDL_GetClipboardText();
  EXPECT_STREQ(clip, "EdXY-");
  SDL_free(clip);
  Key(SDLK_END);
  Key(SDLK_v, KMOD_LCTRL);
  EXPECT_TRUE(PumpUntil([&] { return edit->GetText() == u"EdXY-t textEdXY-"; })) << edit->GetText().ToUtf8();
}

// Keys pressed on the keyboard (not events put in SDL's queue): plain
// letters, a letter with an accent on a key of its own, and an accent typed
// on a dead key before its letter, which the input method composes.
TEST_P(DesktopStarts, KeysTypedOnTheKeyboardReachAnEditWithAccentsAndDeadKeys) {
  auto* edit = window_->GetPaintManager().FindControlAs<kit::CEditUI>(u"edit");
  Click(u"edit");
  ASSERT_TRUE(edit->IsEditing());
  Key(SDLK_END);
  Settle();
  constexpr unsigned long kA = 0x061;          // XK_a
  constexpr unsigned long kE = 0x065;          // XK_e
  constexpr unsigned long kEAcute = 0x0e9;     // XK_eacute
  constexpr unsigned long kDeadAcute = 0xfe51;  // XK_dead_acute
  ASSERT_TRUE(xtest::TypeKeySymbols(id_, {kA, kEAcute}));
  EXPECT_TRUE(PumpUntil([&] { return edit->GetText() == u"Edit textaé"; })) << edit->GetText().ToUtf8();
  ASSERT_TRUE(xtest::TypeKeySymbols(id_, {kDeadAcute, kE, kA}));
  EXPECT_TRUE(PumpUntil([&] { return edit->GetText() == u"Edit textaééa"; })) << edit->GetText().ToUtf8();
}

TEST_P(DesktopStarts, FocusMarkMovesWithTab) {
  kit::CPaintManagerUI& pm = window_->GetPaintManager();
  // Dots along the top of the control's mark, as the frame sent to the window has them.
  auto marked = [&](const char16_t* name) {
    const kit::Rect rc = pm.FindControlByName(name)->GetPos();
    const auto& canvas = pm.GetSurface().GetCanvas();
    int flips = 0;
    for (int x = rc.left + 3; x + 1 < rc.right - 3; ++x) {
      flips += canvas.At(x, rc.top + 2) != canvas.At(x + 1, rc.top + 2) ? 1 : 0;
    }
    return flips > rc.Width() / 2;
  };
  Click(u"imgbtn");
  ASSERT_EQ(pm.GetFocus()->GetName(), CWideString(u"imgbtn"));
  EXPECT_FALSE(marked(u"imgbtn")) << "a click gives the focus without a mark";
  Key(SDLK_TAB);
  EXPECT_TRUE(PumpUntil([&] { return pm.GetFocus()->GetName() == u"roundbtn" && marked(u"roundbtn"); }));
  EXPECT_FALSE(marked(u"imgbtn"));
  Key(SDLK_TAB);
  EXPECT_TRUE(PumpUntil([&] { return pm.GetFocus()->GetName() == u"opt_a" && marked(u"opt_a"); }));
  EXPECT_FALSE(marked(u"roundbtn"));
  Key(SDLK_TAB, KMOD_LSHIFT);
  EXPECT_TRUE(PumpUntil([&] { return pm.GetFocus()->GetName() == u"roundbtn" && marked(u"roundbtn"); }));
  EXPECT_FALSE(marked(u"opt_a"));
  // Space presses the button that has the focus.
  kit::testing::NotificationRecorder rec(pm);
  Key(SDLK_SPACE);
  EXPECT_TRUE(PumpUntil([&] { return rec.Lines(kit::notify::kClick).size() == 1; }));
  EXPECT_EQ(rec.Lines(kit::notify::kClick), (std::vector<std::string>{"click:roundbtn"}));
}

TEST_P(DesktopStarts, TipShowsAfterAShortHoverAndGoesWithThePointer) {
  kit::CPaintManagerUI& pm = window_->GetPaintManager();
  kit::CTextResources::SetText(u"*211", u"Close the window");
  pm.FindControlByName(u"closebtn")->SetToolTip(u"*211");
  const auto started = std::chrono::steady_clock::now();
  Mouse(SDL_MOUSEMOTION, Center(u"closebtn"));
  ASSERT_TRUE(PumpUntil([&] { return !pm.GetShownToolTip().IsEmpty(); }));
  // The loop's clock counts whole milliseconds, so a timer may end up to one early by this finer clock.
  EXPECT_GE(std::chrono::steady_clock::now() - started,
            std::chrono::milliseconds(kit::CPaintManagerUI::kToolTipDelayMs - 1));
  EXPECT_EQ(pm.GetShownToolTip(), CWideString(u"Close the window"));
  // The tip is in the frame the window shows.
  const kit::Rect tip = pm.GetToolTipRect();
  EXPECT_TRUE(PumpUntil([&] { return pm.GetSurface().GetCanvas().At(tip.left + 2, tip.top + 2) == 0xFF30353Fu; }));
  Mouse(SDL_MOUSEMOTION, Center(u"imgbtn"));
  EXPECT_TRUE(PumpUntil([&] { return pm.GetShownToolTip().IsEmpty(); }));
  EXPECT_TRUE(PumpUntil([&] { return pm.GetSurface().GetCanvas().At(tip.left + 2, tip.top + 2) != 0xFF30353Fu; }));
  kit::CTextResources::Clear();
}

TEST_P(DesktopStarts, CaptionDragMovesTheWindowAndModalDisablesTheOwner) {
  SDL_Window* native = SDL_GetWindowFromID(id_);
  int x0 = 0;
  int y0 = 0;
  SDL_GetWindowPosition(native, &x0, &y0);
  const kit::Point grip{200, 10};  // caption, on the title label
  Mouse(SDL_MOUSEBUTTONDOWN, grip);
  Settle();
  Mouse(SDL_MOUSEMOTION, {grip.x + 50, grip.y + 30});
  Mouse(SDL_MOUSEBUTTONUP, {grip.x + 50, grip.y + 30});
  EXPECT_TRUE(PumpUntil([&] { return window_->GetWindowRect().left == x0 + 50; }));
  EXPECT_EQ(window_->GetWindowRect().top, y0 + 30);

  // A topmost modal dialog over it: the owner takes no input meanwhile.
  SampleWindow dialog;
  dialog.Create(window_->GetWindowHandle(), u"Dialog", kit::WS_POPUP, kit::WS_EX_TOPMOST | kit::WS_EX_TOOLWINDOW);
  bool ownerEnabled = true;
  bool topmost = false;
  bool clickRefused = false;
  UiLoop::Instance().Post([&] {
    PumpUntil([&] { return kit::desktop::HasNativeWindow(dialog.GetWindowHandle()); });
    ownerEnabled = window_->IsWindowEnabled();
    topmost = kit::desktop::IsNativeTopmost(dialog.GetWindowHandle());
    kit::testing::NotificationRecorder rec(window_->GetPaintManager());
    Click(u"imgbtn");
    clickRefused = rec.Lines(kit::notify::kClick).empty();
    EXPECT_TRUE(kit::desktop::MinimizeWindow(dialog.GetWindowHandle()));
    dialog.Close(7);
  });
  EXPECT_EQ(dialog.RunModal(), 7);
  EXPECT_FALSE(ownerEnabled);
  EXPECT_TRUE(topmost);
  EXPECT_TRUE(clickRefused);
  EXPECT_TRUE(window_->IsWindowEnabled());
}

// A press whose release never reaches its window: the drag of the caption
// or the control it began ends, and the next click on a button acts (the
// release of that click is not taken for the missing one).
struct MissedReleaseCase : testsupport::NamedCase {
  const char16_t* pressed;  // the control pressed, none for the caption
  const char* clickOfThePress;  // the click the press makes after all, if any
  // Makes the release of the press go missing, as the display or the program would.
  void (*loseRelease)(class MissedRelease& test, kit::Point at);
};

class MissedRelease : public DesktopXvfb, public ::testing::WithParamInterface<MissedReleaseCase> {
 public:
  void Release(kit::Point at, uint32_t windowId = 0) { Mouse(SDL_MOUSEBUTTONUP, at, 1, windowId); }
  // The release reported to another window, at the same point of the screen.
  void ReleaseInTheOtherWindow(kit::Point at) {
    const uint32_t other = OtherWindow();
    const kit::Rect here = window_->GetWindowRect();
    const kit::Rect there = other_->GetWindowRect();
    Release({here.left + at.x - there.left, here.top + at.y - there.top}, other);
  }
  void Move(kit::Point to) { Mouse(SDL_MOUSEMOTION, to); }
  void Enable(bool enable) { window_->EnableWindow(enable); }
  // The release comes while the window takes no input (a worker or a modal box disabled it meanwhile).
  void ReleaseWhileDisabled(kit::Point at) {
    Enable(false);
    Release(at);
    Settle();
    Enable(true);
  }
  void SendWindowEvent(uint8_t event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = id_;
    e.window.event = event;
    SDL_PushEvent(&e);
  }
  // A second window of the program, where a release may land instead.
  uint32_t OtherWindow() {
    if (!other_) {
      other_ = std::make_unique<SampleWindow>();
      other_->Create(0, u"Other", kit::WS_POPUP, 0, 0, 0, 200, 200);
      other_->Show(true, false);
      EXPECT_TRUE(PumpUntil([this] { return kit::desktop::HasNativeWindow(other_->GetWindowHandle()); }));
    }
    return kit::desktop::NativeWindowId(other_->GetWindowHandle());
  }
  void HideAndShowAgain() {
    window_->Show(false, false);
    EXPECT_TRUE(PumpUntil([this] { return (SDL_GetWindowFlags(SDL_GetWindowFromID(id_)) & SDL_WINDOW_SHOWN) == 0; }));
    window_->Show(true, true);
    EXPECT_TRUE(PumpUntil([this] { return (SDL_GetWindowFlags(SDL_GetWindowFromID(id_)) & SDL_WINDOW_SHOWN) != 0; }));
  }

 protected:
  void TearDown() override {
    other_.reset();
    DesktopXvfb::TearDown();
  }
  std::unique_ptr<SampleWindow> other_;
};

TEST_P(MissedRelease, TheNextClickOnAButtonActs) {
  const MissedReleaseCase& c = GetParam();
  kit::CPaintManagerUI& pm = window_->GetPaintManager();
  auto* slider = pm.FindControlAs<kit::CSliderUI>(u"slider");
  ASSERT_NE(slider, nullptr);
  const kit::Point at = c.pressed != nullptr ? Center(c.pressed) : kit::Point{200, 10};  // the caption's title label
  OtherWindow();  // up before the press: its arrival on the screen is no part of the case
  Settle();
  kit::testing::NotificationRecorder rec(pm);
  Mouse(SDL_MOUSEMOTION, at);
  Mouse(SDL_MOUSEBUTTONDOWN, at);
  Settle();
  const int sliderValue = slider->GetValue();
  c.loseRelease(*this, at);
  Settle();

  Click(u"imgbtn");
  std::vector<std::string> clicks{"click:imgbtn"};
  if (c.clickOfThePress != nullptr) clicks.insert(clicks.begin(), c.clickOfThePress);
  EXPECT_EQ(rec.Lines(kit::notify::kClick), clicks);
  EXPECT_EQ(pm.GetCapture(), nullptr);
  // A slider whose release went missing stays where the press put it: it follows the pointer no more.
  EXPECT_EQ(slider->GetValue(), sliderValue);
  // A button whose release went missing does not stay drawn pressed.
  if (auto* button = c.pressed != nullptr ? pm.FindControlAs<kit::CButtonUI>(c.pressed) : nullptr) {
    EXPECT_FALSE(button->IsPushed());
  }
  // Nothing drags the window any more: it stays where it is when the pointer moves.
  const kit::Rect before = window_->GetWindowRect();
  Mouse(SDL_MOUSEMOTION, {Center(u"imgbtn").x + 40, Center(u"imgbtn").y + 30});
  Settle();
  EXPECT_EQ(window_->GetWindowRect(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Desktop, MissedRelease,
    ::testing::Values(
        // The window takes no input when the release comes (a worker or a modal box disabled it meanwhile).
        MissedReleaseCase{"CaptionReleasedWhileTheWindowIsDisabled", nullptr, nullptr,
                          [](MissedRelease& t, kit::Point at) { t.ReleaseWhileDisabled(at); }},
        MissedReleaseCase{"SliderReleasedWhileTheWindowIsDisabled", u"slider", nullptr,
                          [](MissedRelease& t, kit::Point at) { t.ReleaseWhileDisabled(at); }},
        MissedReleaseCase{"ButtonReleasedWhileTheWindowIsDisabled", u"roundbtn", nullptr,
                          [](MissedRelease& t, kit::Point at) { t.ReleaseWhileDisabled(at); }},
        // The display reports the release to another of the program's windows
        // (the pointer grabbed for it): the press it ends still hears it.
        MissedReleaseCase{"CaptionReleaseReportedToAnotherWindow", nullptr, nullptr,
                          [](MissedRelease& t, kit::Point at) { t.ReleaseInTheOtherWindow(at); }},
        MissedReleaseCase{"SliderReleaseReportedToAnotherWindow", u"slider", nullptr,
                          [](MissedRelease& t, kit::Point at) { t.ReleaseInTheOtherWindow(at); }},
        MissedReleaseCase{"ButtonReleaseReportedToAnotherWindow", u"roundbtn", "click:roundbtn",
                          [](MissedRelease& t, kit::Point at) { t.ReleaseInTheOtherWindow(at); }},
        // The window goes off the screen and comes back while the button is held; the release went elsewhere.
        MissedReleaseCase{"CaptionPressedAndTheWindowHidden", nullptr, nullptr,
                          [](MissedRelease& t, kit::Point) { t.HideAndShowAgain(); }},
        // The window loses the focus to another program, which gets the release.
        MissedReleaseCase{"CaptionPressedAndTheFocusLost", nullptr, nullptr,
                          [](MissedRelease& t, kit::Point) { t.SendWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST); }},
        MissedReleaseCase{"SliderPressedAndTheFocusLost", u"slider", nullptr,
                          [](MissedRelease& t, kit::Point) { t.SendWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST); }},
        // No release at all: the next press comes with the button still down as SDL knows it.
        MissedReleaseCase{"CaptionPressedTwiceWithoutARelease", nullptr, nullptr, [](MissedRelease&, kit::Point) {}},
        // SDL knows the button is up (a release it dropped): the pointer moves without it.
        MissedReleaseCase{"CaptionPressedThenMovedWithoutTheButton", nullptr, nullptr,
                          [](MissedRelease& t, kit::Point at) {
                            presentertest::ForgetHeldButtons();
                            t.Move({at.x + 40, at.y + 30});
                          }},
        MissedReleaseCase{"SliderPressedThenMovedWithoutTheButton", u"slider", nullptr,
                          [](MissedRelease& t, kit::Point at) {
                            presentertest::ForgetHeldButtons();
                            t.Move({at.x - 100, at.y});
                          }}),
    testsupport::CaseName());

TEST_P(DesktopStarts, FramesReachTheScreenWithoutOpenGl) {
  Settle();
  // A corner of the close button, clear of its caption.
  const kit::Rect button = window_->GetPaintManager().FindControlByName(u"closebtn")->GetPos();
  const kit::Rect rc = window_->GetWindowRect();
  const kit::Point screen{rc.left + button.left + 2, rc.top + button.top + 2};
  const uint32_t before = ScreenPixel(screen);
  EXPECT_NE(before, 0u);  // the frame is on the screen, not a black window
  EXPECT_NE(before, 0xC03030u);
  // A hover redraws only the button, and that rectangle reaches the screen.
  window_->GetPaintManager().SetHot(window_->GetPaintManager().FindControlByName(u"closebtn"));
  EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(screen) == 0xC03030u; }));
  const kit::Rect frame = window_->GetPaintManager().GetSurface().LastFrame();
  EXPECT_LT(frame.Width() * frame.Height(), rc.Width() * rc.Height() / 20);

  std::ifstream maps("/proc/self/maps");
  std::string line;
  std::vector<std::string> gl;
  while (std::getline(maps, line)) {
    for (const char* lib : {"libGL.so", "libGLX", "libEGL", "_dri.so", "libgallium", "libLLVM"}) {
      if (line.find(lib) != std::string::npos) gl.push_back(line);
    }
  }
  EXPECT_TRUE(gl.empty()) << gl.front();
}

TEST_P(DesktopStarts, AWindowDrawsStraightIntoTheImageItSharesWithTheServerAtEverySize) {
  SampleWindow framed;
  framed.Create(0, u"Framed", kit::WS_OVERLAPPEDWINDOW, kit::WS_EX_APPWINDOW, 40, 40, 640, 480);
  framed.Show(true, true);
  ASSERT_TRUE(PumpUntil([&] { return kit::desktop::HasNativeWindow(framed.GetWindowHandle()); }));
  Settle();
  const kit::render::Canvas& canvas = framed.GetPaintManager().GetSurface().GetCanvas();
  EXPECT_TRUE(InSharedMemory(canvas.Pixels()));

  // Grown by the desktop: the larger frame is drawn in shared memory too and
  // reaches the screen, its new bottom-right corner included.
  SDL_SetWindowSize(SDL_GetWindowFromID(kit::desktop::NativeWindowId(framed.GetWindowHandle())), 800, 560);
  ASSERT_TRUE(PumpUntil([&] { return canvas.Width() == 800 && canvas.Height() == 560; }));
  Settle();
  EXPECT_TRUE(InSharedMemory(canvas.Pixels()));
  const kit::Rect rc = framed.GetWindowRect();
  const kit::Point corner{rc.left + 790, rc.top + 550};
  const uint32_t drawn = canvas.At(790, 550) & 0xFFFFFFu;
  EXPECT_TRUE(PumpUntil([&] { return ScreenPixel(corner) == drawn; }));

  // A copy owns its pixels.
  const kit::render::Canvas copy = canvas;
  EXPECT_FALSE(InSharedMemory(copy.Pixels()));
  EXPECT_EQ(copy.At(790, 550), canvas.At(790, 550));
}

TEST_P(DesktopStarts, AnIdleWindowSleepsUntilSomethingHappens) {
  Settle();
  RunLoopFor(100);  // first frames and events out of the way
  const long before = Sleeps();
  RunLoopFor(800);
  // One wake for the timer that ends the run (a polling loop wakes ~100 times).
  EXPECT_LE(Sleeps() - before, 5);

  // A post from another thread ends the sleep; nothing else would before the guard timer.
  bool posted = false;
  bool guard = false;
  const auto timer = UiLoop::Instance().AddTimer(10000, [&guard] { guard = true; });
  std::thread poster([&posted] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    UiLoop::Instance().Post([&posted] { posted = true; });
  });
  UiLoop::Instance().RunUntil([&] { return posted || guard; });
  poster.join();
  UiLoop::Instance().RemoveTimer(timer);
  EXPECT_TRUE(posted);
  EXPECT_FALSE(guard);
}

TEST_P(DesktopStarts, CaretBlinksOnlyWhileAnEditIsEdited) {
  Click(u"edit");
  auto* edit = window_->GetPaintManager().FindControlAs<kit::CEditUI>(u"edit");
  ASSERT_TRUE(edit->IsEditing());
  std::vector<bool> phases;
  const auto sample = UiLoop::Instance().AddTimer(100, [&] { phases.push_back(edit->IsCaretShown()); });
  RunLoopFor(1650);
  UiLoop::Instance().RemoveTimer(sample);
  int changes = 0;
  for (size_t i = 1; i < phases.size(); ++i) changes += phases[i] != phases[i - 1] ? 1 : 0;
  EXPECT_GE(changes, 2);

  // Focus elsewhere: the caret shows steadily and the loop sleeps again.
  window_->GetPaintManager().SetFocus(nullptr);
  RunLoopFor(100);
  EXPECT_FALSE(edit->IsEditing());
  const long before = Sleeps();
  RunLoopFor(1200);
  EXPECT_LE(Sleeps() - before, 5);
}

TEST_P(DesktopStarts, AComboDropDownOpensOnScreenFollowsKeysAndClosesOnEscapeAndOnAClickOutside) {
  auto* combo = window_->GetPaintManager().FindControlAs<kit::CComboUI>(u"combo");
  ASSERT_NE(combo, nullptr);
  ASSERT_EQ(combo->GetCurrentSelection(), 1);
  // A point where the first row drops down, on the screen.
  const kit::Rect origin = window_->GetWindowRect();
  const kit::Rect box = combo->GetPos();
  const kit::Point row{origin.left + box.left + 6, origin.top + box.bottom + 4};
  PumpUntil([] { return false; }, std::chrono::milliseconds(100));  // the first frame is on screen
  const uint32_t closed = xtest::ScreenPixel(row.x, row.y);
  const auto shownOnScreen = [&] { return xtest::ScreenPixel(row.x, row.y) != closed; };

  Click(u"combo");
  ASSERT_TRUE(PumpUntil([&] { return combo->IsDropDownOpen() && shownOnScreen(); })) << std::hex << closed;
  Key(SDLK_DOWN);
  Key(SDLK_RETURN);
  EXPECT_TRUE(PumpUntil([&] { return !combo->IsDropDownOpen() && !shownOnScreen(); }));
  EXPECT_EQ(combo->GetCurrentSelection(), 2) << "Down then Return picks the next row";

  Click(u"combo");
  ASSERT_TRUE(PumpUntil([&] { return combo->IsDropDownOpen() && shownOnScreen(); }));
  Key(SDLK_UP);
  Key(SDLK_ESCAPE);
  EXPECT_TRUE(PumpUntil([&] { return !combo->IsDropDownOpen() && !shownOnScreen(); }));
  EXPECT_EQ(combo->GetCurrentSelection(), 2) << "Escape keeps the selection";

  Click(u"combo");
  ASSERT_TRUE(PumpUntil([&] { return combo->IsDropDownOpen(); }));
  Click(u"imgbtn");
  EXPECT_TRUE(PumpUntil([&] { return !combo->IsDropDownOpen() && !shownOnScreen(); })) << "a click outside closes it";
  EXPECT_EQ(combo->GetCurrentSelection(), 2);
}

TEST_P(DesktopStarts, AnOpenListPutsOnScreenOnlyWhatChangedInIt) {
  auto* combo = window_->GetPaintManager().FindControlAs<kit::CComboUI>(u"combo");
  ASSERT_NE(combo, nullptr);
  Click(u"combo");
  uint32_t dropId = 0;
  ASSERT_TRUE(PumpUntil([&] { return (dropId = kit::desktop::DropDownWindowId(*combo)) != 0; }));
  // The list's first frames, and what the display asks for again once it shows, on the screen.
  PumpUntil([] { return false; }, std::chrono::milliseconds(200));
  xtest::DamageWatch watch(dropId);
  if (!watch.Usable()) GTEST_SKIP() << "the display has no Damage extension";
  // The server counts the whole window as drawn when the watch begins.
  watch.Drawn();
  watch.Forget();
  PumpUntil([] { return false; }, std::chrono::milliseconds(200));
  ASSERT_TRUE(watch.Drawn().empty()) << "an open list that does not change is not put again";

  // Another row marked: the row left and the row marked are put, nothing else.
  const int left = combo->GetHighlight();
  Key(SDLK_DOWN);
  ASSERT_TRUE(PumpUntil([&] { return combo->GetHighlight() != left && !watch.Drawn().empty(); }));
  PumpUntil([] { return false; }, std::chrono::milliseconds(100));
  const kit::Rect list = combo->GetDropBox();
  kit::Rect rows = combo->GetItemAt(combo->GetHighlight())->GetPos();
  if (left >= 0) rows = kit::render::Union(rows, combo->GetItemAt(left)->GetPos());
  const kit::Rect inList{rows.left - list.left, rows.top - list.top, rows.right - list.left, rows.bottom - list.top};
  int area = 0;
  for (const auto& [l, t, r, b] : watch.Drawn()) {
    EXPECT_TRUE(inList.Contains({l, t}) && r <= inList.right && b <= inList.bottom)
        << l << "," << t << "-" << r << "," << b << " lies outside the two rows";
    area += (r - l) * (b - t);
  }
  EXPECT_LT(area, list.Width() * list.Height());

  // A change of the window away from the list puts nothing of the list.
  watch.Forget();
  const int frames = window_->GetPaintManager().GetSurface().FrameCount();
  window_->GetPaintManager().SetHot(window_->GetPaintManager().FindControlByName(u"closebtn"));
  ASSERT_TRUE(PumpUntil([&] { return window_->GetPaintManager().GetSurface().FrameCount() != frames; }));
  PumpUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_TRUE(watch.Drawn().empty());
  Key(SDLK_ESCAPE);
  EXPECT_TRUE(PumpUntil([&] { return !combo->IsDropDownOpen(); }));
}

TEST_P(DesktopStarts, ARawPopupMenuShowsAtItsPositionTakesKeysAndClosesOnEscapeOrAClickOutside) {
  popupfixtures::Owner owner;
  owner.Create(0, u"owner", kit::WS_POPUP, 0, 60, 60, 200, 200);
  owner.Show(true, true);
  ASSERT_TRUE(PumpUntil([&] { return kit::desktop::HasNativeWindow(owner.GetWindowHandle()); }));
  const uint32_t ownerId = kit::desktop::NativeWindowId(owner.GetWindowHandle());
  const kit::Rect ownerRect = owner.GetWindowRect();
  constexpr uint32_t kOwnerColour = 0x3A6EA5;
  constexpr uint32_t kMenuColour = 0x2E333D;
  const auto brightness = [](uint32_t c) { return ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF); };

  for (const char* how : {"escape", "click outside"}) {
    SCOPED_TRACE(how);
    const kit::Point at = owner.GetPaintManager().FindControlByName(u"r1")->GetPos().Center();
    Mouse(SDL_MOUSEBUTTONDOWN, at, 1, ownerId, SDL_BUTTON_RIGHT);
    Mouse(SDL_MOUSEBUTTONUP, at, 1, ownerId, SDL_BUTTON_RIGHT);
    ASSERT_TRUE(PumpUntil([&] { return owner.menu && owner.menu->IsWindow(); }));
    popupfixtures::Menu& menu = *owner.menu;
    const kit::HWND handle = menu.GetWindowHandle();
    const kit::HWND shadow = menu.shadow->GetWindowHandle();
    const kit::Rect rc = menu.GetWindowRect();
    EXPECT_EQ(rc.left, ownerRect.left + at.x);
    ASSERT_GT(rc.right, ownerRect.right) << "the menu reaches past its owner";
    const int inset = popupfixtures::Menu::kInset;
    const kit::Point inside{rc.left + inset + 4, rc.bottom - inset - 4};
    const kit::Point pastOwner{rc.right - inset - 4, rc.bottom - inset - 4};
    const kit::Point shadowOverOwner{rc.left + inset - 1, rc.bottom - inset - 4};
    ASSERT_TRUE(PumpUntil([&] {
      return kit::desktop::HasNativeWindow(handle) && xtest::ScreenPixel(inside.x, inside.y) == kMenuColour;
    })) << std::hex << xtest::ScreenPixel(inside.x, inside.y);
    SDL_Window* native = SDL_GetWindowFromID(kit::desktop::NativeWindowId(handle));
    EXPECT_EQ(xtest::WindowGroup(kit::desktop::NativeWindowId(handle)), xtest::XWindowOf(ownerId))
        << "in its owner's window group";
    int x = 0;
    int y = 0;
    SDL_GetWindowPosition(native, &x, &y);
    EXPECT_EQ(x, rc.left);
    EXPECT_EQ(y, rc.top);
    EXPECT_EQ(xtest::ScreenPixel(pastOwner.x, pastOwner.y), kMenuColour) << "shown whole past its owner's edge";
    ASSERT_TRUE(PumpUntil([&] { return xtest::ScreenPixel(shadowOverOwner.x, shadowOverOwner.y) != kOwnerColour; }));
    const uint32_t shade = xtest::ScreenPixel(shadowOverOwner.x, shadowOverOwner.y);
    EXPECT_LT(brightness(shade), brightness(kOwnerColour)) << "the shadow darkens what lies beneath: " << std::hex << shade;
    EXPECT_GT(brightness(shade), 0u) << "translucent, not black";
    EXPECT_NE(xtest::ScreenPixel(rc.right - 1, rc.bottom - 1), 0xFFFFFFu) << "no white border past the owner";

    // Keys reach the menu as its key messages while it holds the focus.
    Key(SDLK_DOWN);
    ASSERT_TRUE(PumpUntil([&] { return !menu.keys.empty(); }));
    EXPECT_EQ(menu.keys.front(), 0x28u);
    if (std::string(how) == "escape") {
      Key(SDLK_ESCAPE);
    } else {
      const kit::Point away{10, 180};  // on the owner, clear of the menu
      Mouse(SDL_MOUSEBUTTONDOWN, away, 1, ownerId);
      Mouse(SDL_MOUSEBUTTONUP, away, 1, ownerId);
    }
    EXPECT_TRUE(PumpUntil([&] { return !menu.IsWindow() && !kit::desktop::HasNativeWindow(handle); }));
    if (std::string(how) == "click outside") {
      EXPECT_EQ(menu.focusLosses, (std::vector<kit::HWND>{owner.GetWindowHandle()})) << "WM_KILLFOCUS, the owner gaining";
    }
    EXPECT_FALSE(kit::desktop::HasNativeWindow(shadow)) << "its shadow goes with it";
    EXPECT_TRUE(PumpUntil([&] { return xtest::ScreenPixel(inside.x, inside.y) != kMenuColour; }));
  }
}

TEST_P(DesktopStarts, ASizingFrameLetsTheDesktopResizeTheWindowAndACaptionDoubleClickIsSwallowed) {
  EXPECT_EQ(SDL_GetWindowFlags(SDL_GetWindowFromID(id_)) & SDL_WINDOW_RESIZABLE, 0u) << "a plain popup has no frame";
  SampleWindow framed;
  framed.Create(0, u"Framed", kit::WS_OVERLAPPEDWINDOW, kit::WS_EX_APPWINDOW, 40, 40, 640, 480);
  framed.Show(true, true);
  ASSERT_TRUE(PumpUntil([&] { return kit::desktop::HasNativeWindow(framed.GetWindowHandle()); }));
  const uint32_t id = kit::desktop::NativeWindowId(framed.GetWindowHandle());
  SDL_Window* native = SDL_GetWindowFromID(id);
  EXPECT_NE(SDL_GetWindowFlags(native) & SDL_WINDOW_RESIZABLE, 0u);

  // The desktop sizes it (as the frame or a maximise would): the kit lays it out at the new size.
  SDL_SetWindowSize(native, 800, 560);
  ASSERT_TRUE(PumpUntil([&] { return framed.GetClientSize() == kit::Size{800, 560}; }));
  EXPECT_TRUE(PumpUntil([&] {
    return framed.GetPaintManager().GetRootControl()->GetPos() == kit::Rect{0, 0, 800, 560};
  }));

  // A double-click on the caption neither maximises nor resizes it.
  const kit::Point grip{200, 10};
  for (uint8_t clicks : {1, 2}) {
    Mouse(SDL_MOUSEBUTTONDOWN, grip, clicks, id);
    Mouse(SDL_MOUSEBUTTONUP, grip, clicks, id);
  }
  Settle();
  EXPECT_EQ(framed.GetClientSize(), (kit::Size{800, 560}));
  EXPECT_EQ(SDL_GetWindowFlags(native) & SDL_WINDOW_MAXIMIZED, 0u);
}

}  // namespace

// The program's start: the call returns as soon as the display answers, SDL
// comes up beside the caller, and asking for the screen's size finishes the
// start; a display that does not answer is reported by the call itself.
TEST(DesktopBackgroundStart, TheScreenIsKnownWhenAskedForAndAMissingDisplayIsReportedAtOnce) {
  if (std::getenv("KIT_XVFB_DISPLAY") == nullptr) GTEST_SKIP() << "Xvfb is not installed";
  UiLoop::Instance().Rebind();
  kit::CPaintManagerUI::SetScreenMetrics({});
  ASSERT_EQ(kit::desktop::StartPresenter(kit::desktop::StartMode::Background), kit::desktop::PresenterKind::Sdl);
  const kit::ScreenMetrics screen = kit::CPaintManagerUI::GetScreenMetrics();
  EXPECT_EQ(screen.fullScreenClientWidth, 1600);  // Xvfb's screen, not the kit's default
  EXPECT_EQ(screen.fullScreenClientHeight, 1000);
  kit::desktop::StopPresenter();

  testsupport::ScopedEnv env;
  env.Set("DISPLAY", ":65000");
  EXPECT_EQ(kit::desktop::StartPresenter(kit::desktop::StartMode::Background), kit::desktop::PresenterKind::NoDisplay);
  EXPECT_FALSE(kit::desktop::PresenterError().empty());
  kit::desktop::StopPresenter();
  UiLoop::Instance().Rebind();
}

// A window built and shown while SDL's video still comes up: the screen is
// known from the start (the kit asks the display itself), and the window's
// first frame reaches the screen whole, then stays there once SDL took the
// window over, from the memory it shares with the server.
TEST(DesktopBackgroundStart, AWindowShownWhileTheDisplayComesUpIsPlacedForTheScreenAndReachesItWhole) {
  if (std::getenv("KIT_XVFB_DISPLAY") == nullptr) GTEST_SKIP() << "Xvfb is not installed";
  UiLoop::Instance().Rebind();
  kit::CPaintManagerUI::SetResourcePath(CWideString::FromUtf8(KIT_TEST_FIXTURES "/render/"));
  kit::CPaintManagerUI::SetScreenMetrics({});
  ASSERT_EQ(kit::desktop::StartPresenter(kit::desktop::StartMode::Background), kit::desktop::PresenterKind::Sdl);
  {
    SampleWindow window;
    int screenWidth = 0;
    kit::CPaintManagerUI::WhenScreenKnown(
        [&] { screenWidth = kit::CPaintManagerUI::GetScreenMetrics().fullScreenClientWidth; });
    EXPECT_EQ(screenWidth, 1600) << "Xvfb's screen, known before SDL is up";
    // Corners and middle of the window, on the screen.
    const auto probes = [&window] {
      const kit::Rect rc = window.GetWindowRect();
      std::vector<kit::Point> at;
      for (const kit::Point p : {kit::Point{1, 1}, kit::Point{rc.Width() - 2, 1}, kit::Point{1, rc.Height() - 2},
                                 kit::Point{rc.Width() - 2, rc.Height() - 2}, kit::Point{rc.Width() / 2, rc.Height() / 2}}) {
        at.push_back({rc.left + p.x, rc.top + p.y});
      }
      return at;
    };
    std::vector<uint32_t> firstFrame;
    kit::desktop::OnFirstFrame([&] {
      for (const kit::Point at : probes()) firstFrame.push_back(ScreenPixel(at));
    });
    window.Create(0, u"Drawn early", kit::WS_POPUP, 0);
    window.CenterWindow();
    window.Show(true, true);
    ASSERT_TRUE(PumpUntil([&] { return !firstFrame.empty(); }));
    const kit::Rect rc = window.GetWindowRect();
    EXPECT_EQ(rc.left, (1600 - rc.Width()) / 2);
    EXPECT_EQ(rc.top, (1000 - rc.Height()) / 2);
    EXPECT_TRUE(InSharedMemory(window.GetPaintManager().GetSurface().GetCanvas().Pixels()));

    // The first frame showed what the window shows when drawn again whole.
    window.GetPaintManager().Invalidate();
    Settle();
    const std::vector<kit::Point> at = probes();
    for (size_t i = 0; i < at.size(); ++i) {
      EXPECT_EQ(firstFrame[i], ScreenPixel(at[i])) << "at " << at[i].x << "," << at[i].y;
    }
  }
  kit::desktop::StopPresenter();
  UiLoop::Instance().Rebind();
}

// The first display as the kit tells it before SDL is up (its monitor, and
// the window manager's work area inside it) is what SDL tells once it is.
struct WorkAreaCase : testsupport::NamedCase {
  std::vector<long> property;  // _NET_WORKAREA: x, y, width, height; none when empty
  kit::Rect expected;
};

class DesktopWorkArea : public ::testing::TestWithParam<WorkAreaCase> {
 protected:
  void SetUp() override {
    if (std::getenv("KIT_XVFB_DISPLAY") == nullptr) GTEST_SKIP() << "Xvfb is not installed";
  }
  void TearDown() override {
    if (!IsSkipped()) xtest::SetWorkArea({});
  }
};

TEST_P(DesktopWorkArea, IsToldAsSdlTellsIt) {
  const WorkAreaCase& c = GetParam();
  ASSERT_TRUE(xtest::SetWorkArea(c.property));
  const std::shared_ptr<void> display = kit::desktop::X11Connection::Hold();
  ASSERT_NE(display, nullptr);
  kit::Rect bounds;
  kit::Rect work;
  ASSERT_TRUE(kit::desktop::X11FirstDisplay(display.get(), bounds, work));
  EXPECT_EQ(bounds, (kit::Rect{0, 0, 1600, 1000}));
  EXPECT_EQ(work, c.expected);

  UiLoop::Instance().Rebind();
  ASSERT_EQ(kit::desktop::StartPresenter(kit::desktop::StartMode::Now), kit::desktop::PresenterKind::Sdl);
  SDL_Rect sdlBounds;
  SDL_Rect usable;
  ASSERT_EQ(SDL_GetDisplayBounds(0, &sdlBounds), 0);
  ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
  EXPECT_EQ(bounds, (kit::Rect{sdlBounds.x, sdlBounds.y, sdlBounds.x + sdlBounds.w, sdlBounds.y + sdlBounds.h}));
  if (!c.expected.IsEmpty()) {
    EXPECT_EQ(work, (kit::Rect{usable.x, usable.y, usable.x + usable.w, usable.y + usable.h}));
  }
  kit::desktop::StopPresenter();
  UiLoop::Instance().Rebind();
}

INSTANTIATE_TEST_SUITE_P(
    Areas, DesktopWorkArea,
    ::testing::Values(WorkAreaCase{"NoneSet", {}, {0, 0, 1600, 1000}},
                      WorkAreaCase{"PanelAtTheTop", {0, 30, 1600, 970}, {0, 30, 1600, 1000}},
                      WorkAreaCase{"LargerThanTheScreen", {-50, -40, 4000, 3000}, {0, 0, 1600, 1000}},
                      WorkAreaCase{"PanelsOnTheLeftAndBelow", {64, 0, 1536, 952}, {64, 0, 1600, 952}}),
    testsupport::CaseName());

// A window's part out of sight in its first frame keeps its building until
// the frame is on the screen when the desktop shows that frame ahead of the
// rest (the program's start); "windowinit" comes after it. Made by SDL, the
// window builds everything first, as it always did.
class DeferredPart : public kit::CContainerUI {
 public:
  explicit DeferredPart(std::vector<std::string>& log) : log_(log) {}

 protected:
  void OnControlInit() override {
    if (GetManager()->DeferInit(this, [this] { Build(); })) return;
    Build();
  }

 private:
  void Build() {
    log_.push_back("built " + GetName().ToUtf8());
    Add(new kit::CLabelUI);
  }
  std::vector<std::string>& log_;
};

class PartsWindow : public kit::WindowImplBase {
 public:
  explicit PartsWindow(std::vector<std::string>& log) : log_(log) {}
  CWideString GetWindowClassName() const override { return u"PartsWindow"; }
  kit::CControlUI* CreateCustomControl(const CWideString& tag) override {
    return tag.EqualsNoCase(u"Part") ? new DeferredPart(log_) : nullptr;
  }
  void OnNotify(kit::TNotifyUI& msg) override {
    if (msg.type.EqualsNoCase(kit::notify::kWindowInit)) log_.push_back("windowinit");
  }

 protected:
  CWideString GetSkinFileName() const override { return u"XML\\deferred_parts.xml"; }

 private:
  std::vector<std::string>& log_;
};

struct PartsCase : testsupport::NamedCase {
  kit::desktop::StartMode mode;
  std::vector<std::string> expected;
};

class DesktopDeferredParts : public ::testing::TestWithParam<PartsCase> {};

TEST_P(DesktopDeferredParts, ArePartsOutOfSightBuiltAfterTheFirstFrame) {
  if (std::getenv("KIT_XVFB_DISPLAY") == nullptr) GTEST_SKIP() << "Xvfb is not installed";
  const PartsCase& c = GetParam();
  UiLoop::Instance().Rebind();
  kit::CPaintManagerUI::SetResourcePath(CWideString::FromUtf8(KIT_TEST_FIXTURES "/render/"));
  ASSERT_EQ(kit::desktop::StartPresenter(c.mode), kit::desktop::PresenterKind::Sdl);
  std::vector<std::string> log;
  {
    PartsWindow window(log);
    kit::desktop::OnFirstFrame([&] { log.push_back("first frame"); });
    window.Create(0, u"Parts", kit::WS_POPUP, 0);
    window.Show(true, true);
    ASSERT_TRUE(PumpUntil([&] { return log.size() >= c.expected.size(); }));
    Settle();
    EXPECT_EQ(log, c.expected);
    auto* hidden = dynamic_cast<kit::CContainerUI*>(window.GetPaintManager().FindControlByName(u"hidden"));
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->GetCount(), 1) << "built once";
  }
  kit::desktop::StopPresenter();
  UiLoop::Instance().Rebind();
}

INSTANTIATE_TEST_SUITE_P(
    Starts, DesktopDeferredParts,
    ::testing::Values(PartsCase{"MadeBySdl", kit::desktop::StartMode::Now,
                                {"built shown", "built hidden", "windowinit", "first frame"}},
                      PartsCase{"MadeAhead", kit::desktop::StartMode::Background,
                                {"built shown", "first frame", "built hidden", "windowinit"}}),
    testsupport::CaseName());

namespace {

// SDL2 is loaded as its video starts. Each case runs in a fresh copy of the
// test (the kit loads SDL once per process, and the tests above have).
struct MissingSdlCase : testsupport::NamedCase {
  const char* library;  // in place of SDL2's
  const char* why;      // what the error says
};

class DesktopSdlLibrary : public ::testing::TestWithParam<MissingSdlCase> {
 protected:
  void SetUp() override {
    if (std::getenv("KIT_XVFB_DISPLAY") == nullptr) GTEST_SKIP() << "Xvfb is not installed";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
};

// Started at once, the start itself reports a display that cannot be used,
// and says why; nothing of SDL is in use.
TEST_P(DesktopSdlLibrary, ThatCannotBeLoadedMakesTheStartReportTheDisplayUnusable) {
  const MissingSdlCase& c = GetParam();
  const auto start = [&c] {
    setenv("KELVORIN_TEST_SDL_LIBRARY", c.library, 1);
    UiLoop::Instance().Rebind();
    const kit::desktop::PresenterKind kind = kit::desktop::StartPresenter(kit::desktop::StartMode::Now);
    std::fprintf(stderr, "error: %s\n", kit::desktop::PresenterError().c_str());
    const bool reported = kind == kit::desktop::PresenterKind::NoDisplay && !kit::desktop::SdlLoaded() &&
                          kit::desktop::CurrentPresenter() == kit::desktop::PresenterKind::Headless;
    kit::desktop::StopPresenter();
    std::_Exit(reported ? 3 : 4);
  };
  EXPECT_EXIT(start(), ::testing::ExitedWithCode(3), std::string("error: ") + c.why);
}

// Started in the background (the program's start), the first need of the
// display ends the process with a status of 1 and says why: no crash.
TEST_P(DesktopSdlLibrary, ThatCannotBeLoadedEndsABackgroundStartSayingWhyWhenTheDisplayIsNeeded) {
  const MissingSdlCase& c = GetParam();
  const auto start = [&c] {
    setenv("KELVORIN_TEST_SDL_LIBRARY", c.library, 1);
    UiLoop::Instance().Rebind();
    if (kit::desktop::StartPresenter(kit::desktop::StartMode::Background) != kit::desktop::PresenterKind::Sdl) {
      std::_Exit(4);
    }
    kit::desktop::PumpPresenter();
    std::_Exit(5);
  };
  EXPECT_EXIT(start(), ::testing::ExitedWithCode(1), std::string("video did not start: ") + c.why);
}

INSTANTIATE_TEST_SUITE_P(
    Libraries, DesktopSdlLibrary,
    ::testing::Values(MissingSdlCase{"NoSuchFile", "libSDL2-missing.so.0",
                                     "SDL2 could not be loaded: libSDL2-missing\\.so\\.0"},
                      MissingSdlCase{"WithoutSdlsFunctions", "libm.so.6",
                                     "SDL2 \\(libm\\.so\\.6\\) has no function SDL_"}),
    testsupport::CaseName());

// Headless, a window is made, shown and drawn without SDL ever being loaded.
TEST(DesktopHeadless, NeverLoadsSdl) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto run = [] {
    setenv("KELVORIN_HEADLESS", "1", 1);
    UiLoop::Instance().Rebind();
    kit::CPaintManagerUI::SetResourcePath(CWideString::FromUtf8(KIT_TEST_FIXTURES "/render/"));
    if (kit::desktop::StartPresenter(kit::desktop::StartMode::Background) != kit::desktop::PresenterKind::Headless) {
      std::_Exit(4);
    }
    SampleWindow window;
    window.Create(0, u"Headless", kit::WS_POPUP, 0);
    window.Show(true, true);
    kit::render::Snapshot(window.GetPaintManager());
    RunLoopFor(50);
    std::_Exit(kit::desktop::SdlLoaded() ? 5 : 3);
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(3), "");
}

}  // namespace
