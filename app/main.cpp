// The program's process entry: puts kit windows on the display (or runs
// headless), then hands over to WinMain.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "app/FileDialogs.h"
#include "app/MainFrame.h"
#include "app/WinMain.h"
#include "kit/Combo.h"
#include "kit/Popup.h"
#include "kit/desktop/ComposeCache.h"
#include "kit/desktop/Desktop.h"
#include "kit/render/Canvas.h"
#include "kit/render/Painter.h"
#include "platform/CrashDump.h"
#include "platform/PointerStore.h"

namespace {

kit::CPaintManagerUI* MainWindowManager() {
  auto* main = dynamic_cast<kit::WindowImplBase*>(
      kit::CWindowWnd::FromHandle(kit::CWindowWnd::FindWindowByClass(u"Kelvorin")));
  return main != nullptr ? &main->GetPaintManager() : nullptr;
}

// The main window's control of that name, when a person could reach it
// (shown, enabled, in an enabled window).
kit::CControlUI* ReachableControl(const std::string& name) {
  kit::CPaintManagerUI* pm = MainWindowManager();
  if (pm == nullptr) return nullptr;
  pm->LayoutIfNeeded();
  kit::CControlUI* control = pm->FindControlByName(base::CWideString::FromUtf8(name));
  return control != nullptr && control->IsUserReachable() ? control : nullptr;
}

// A left click at a point of the main window as the desktop gives one: the
// window takes the focus, whatever is drawn there takes the press, and the
// release goes to the control that holds the pointer, else to what lies there.
bool ClickAt(kit::Point at) {
  kit::CPaintManagerUI* pm = MainWindowManager();
  if (pm == nullptr) return false;
  pm->LayoutIfNeeded();
  kit::CControlUI* hit = pm->FindControlAt(at);
  if (hit == nullptr) return false;
  if (kit::CWindowWnd* window = pm->GetWindow()) kit::SetFocusWindow(window->GetWindowHandle());
  kit::TEventUI event;
  event.mouse = at;
  event.type = kit::UiEvent::MouseMove;
  if (!pm->DeliverUserEvent(hit, event)) return false;
  event.type = kit::UiEvent::ButtonDown;
  if (!pm->DeliverUserEvent(hit, event)) return false;
  kit::CControlUI* target = pm->GetCapture() != nullptr ? pm->GetCapture() : pm->FindControlAt(at);
  event.type = kit::UiEvent::ButtonUp;
  if (target != nullptr && !pm->DeliverUserEvent(target, event) && target == pm->GetCapture()) {
    // The press may have hidden or disabled it; the captured control still hears the release.
    event.sender = target;
    target->Event(event);
  }
  pm->SetCapture(nullptr);
  return true;
}

// "click NAME": a click in the middle of the control. "choose NAME ROW": a
// click on the combo, then on its row ROW (counted from 0) in the list it drops.
bool Click(const std::string& name) {
  const kit::CControlUI* control = ReachableControl(name);
  return control != nullptr && ClickAt(control->GetPos().Center());
}

bool Choose(const std::string& name, int row) {
  auto* combo = dynamic_cast<kit::CComboUI*>(ReachableControl(name));
  if (combo == nullptr || !ClickAt(combo->GetPos().Center())) return false;
  MainWindowManager()->LayoutIfNeeded();
  const kit::CControlUI* item = combo->GetItemAt(row);
  const bool chosen = item != nullptr && item->IsVisible() && ClickAt(item->GetPos().Center());
  combo->SetDropDownOpen(false);
  return chosen && combo->GetCurrentSelection() == row;
}

// "picture FILE [NAME]": the main window as drawn, or the part of it where
// the control is drawn, as a PNG file.
bool Picture(const std::string& file, const std::string& name) {
  kit::CPaintManagerUI* pm = MainWindowManager();
  if (pm == nullptr) return false;
  const kit::render::Canvas& window = kit::render::Snapshot(*pm);
  if (name.empty()) return kit::render::SavePng(window, file);
  const kit::CControlUI* control = ReachableControl(name);
  if (control == nullptr) return false;
  const kit::Rect part = kit::render::Intersect(control->GetPos(), {0, 0, window.Width(), window.Height()});
  if (part.IsEmpty()) return false;
  kit::render::Canvas cut(part.Width(), part.Height());
  for (int y = 0; y < cut.Height(); ++y) {
    std::copy_n(window.Pixels() + static_cast<size_t>(part.top + y) * static_cast<size_t>(window.Width()) + part.left,
                cut.Width(), cut.Pixels() + static_cast<size_t>(y) * static_cast<size_t>(cut.Width()));
  }
  return kit::render::SavePng(cut, file);
}

// Headless there is no window to look at or use by hand. Lines on the
// standard input: "close" closes the main window as its close box would;
// "status" prints its title, whether the progress popup is open and whether
// the window is ready for a person (the start-up read over, no device work
// running, the window taking input); "click",
// "choose" and "picture" (above) use and show the main window, each
// answering with a line that says whether it was done ("clicked=NAME" or
// "not-clicked=NAME", "chosen=NAME ROW", "picture=FILE"...).
// The end of the input leaves the program running (started in the
// background, its input is often empty); Ctrl+C ends it too.
void WatchStandardInput() {
  std::thread([] {
    for (std::string line; std::getline(std::cin, line);) {
      std::istringstream words(line);
      std::string command;
      std::string first;
      std::string second;
      words >> command >> first >> second;
      if (command == "status") {
        kit::UiLoop::Instance().Post([] {
          const kit::HWND main = kit::CWindowWnd::FindWindowByClass(u"Kelvorin");
          auto* window = dynamic_cast<app::MainFrame*>(kit::CWindowWnd::FromHandle(main));
          const bool ready = window != nullptr && window->StartPageShown() && window->DeviceWorkerIdle() &&
                             window->IsWindowEnabled();
          std::cout << "title=" << (window ? window->GetWindowText().ToUtf8() : std::string())
                    << " progress=" << (kit::CWindowWnd::FindWindowByClass(u"ReadProgress") != 0 ? 1 : 0)
                    << " ready=" << (ready ? 1 : 0) << std::endl;
        });
      } else if (command == "close") {
        kit::UiLoop::Instance().Post([] {
          const kit::HWND main = kit::CWindowWnd::FindWindowByClass(u"Kelvorin");
          if (main != 0) kit::CWindowWnd::PostMessage(main, kit::WM_CLOSE, 1, 0);
        });
      } else if (command == "click") {
        kit::UiLoop::Instance().Post([first] {
          std::cout << (Click(first) ? "clicked=" : "not-clicked=") << first << std::endl;
        });
      } else if (command == "choose") {
        kit::UiLoop::Instance().Post([first, second] {
          const int row = std::atoi(second.c_str());
          std::cout << (Choose(first, row) ? "chosen=" : "not-chosen=") << first << " " << row << std::endl;
        });
      } else if (command == "picture") {
        kit::UiLoop::Instance().Post([first, second] {
          std::cout << (Picture(first, second) ? "picture=" : "no-picture=") << first << std::endl;
        });
      }
    }
  }).detach();
}

// Headless, nothing shows that the program runs: says so on the standard
// error, and how to end it. Posted to the UI loop, it is said once the
// program runs its loop (a second copy that ends at once says nothing).
void SayHowToStopHeadless() {
  const char* forced = std::getenv("KELVORIN_HEADLESS");
  const bool asked = forced != nullptr && std::strcmp(forced, "1") == 0;
  kit::UiLoop::Instance().Post([asked] {
    std::fprintf(stderr,
                 "kelvorin: running without a window (%s).\n"
                 "kelvorin: type \"status\" and Return to see its state, \"close\" and Return to end it"
                 " (or press Ctrl+C).\n",
                 asked ? "KELVORIN_HEADLESS=1" : "no DISPLAY or WAYLAND_DISPLAY set");
    std::fflush(stderr);
  });
}

// Milliseconds on the monotonic clock.
double MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// KELVORIN_FIRST_FRAME=print writes "first-frame" on the standard output
// when the first window is on the screen; =exit then also ends the program
// (start-up measurements). A launcher that puts the monotonic clock's
// nanoseconds of its exec in KELVORIN_EXEC_NS gets the program's own start
// mark after it: the milliseconds from that exec to the frame on the screen.
void WatchFirstFrame() {
  const char* mode = std::getenv("KELVORIN_FIRST_FRAME");
  if (mode == nullptr) return;
  const bool exitAfter = std::strcmp(mode, "exit") == 0;
  const char* exec = std::getenv("KELVORIN_EXEC_NS");
  const double execMs = exec != nullptr ? std::strtod(exec, nullptr) / 1e6 : 0;
  kit::desktop::OnFirstFrame([exitAfter, execMs] {
    if (execMs > 0) {
      std::printf("first-frame %.3f ms\n", MonotonicMs() - execMs);
      std::fflush(stdout);
    } else {
      std::cout << "first-frame" << std::endl;
    }
    if (exitAfter) _exit(0);
  });
}

}  // namespace

int main() {
  // Before the display's helper thread loads SDL: both would take the loader's lock.
  platform::PrepareCrashDumpWriter();
  kit::desktop::UseUtf8Locale();
  // While no other thread runs: it sets a variable SDL's video start reads.
  kit::desktop::UseComposeCache();
  kit::UiLoop::Instance();  // this thread is the UI thread
  WatchFirstFrame();
  const kit::desktop::PresenterKind presenter = kit::desktop::StartPresenter(kit::desktop::StartMode::Background);
  if (presenter == kit::desktop::PresenterKind::NoDisplay) {
    // Before the single-instance lock: a copy that cannot show itself must not keep the next one out.
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    std::fprintf(stderr, "kelvorin: cannot open the display \"%s\": %s\n",
                 wayland != nullptr && *wayland != '\0' ? wayland : (display != nullptr ? display : ""),
                 kit::desktop::PresenterError().c_str());
    std::fprintf(stderr, "kelvorin: set KELVORIN_HEADLESS=1 to run without a display\n");
    return 1;
  }
  if (presenter == kit::desktop::PresenterKind::Headless) {
    // No desktop of its own: a display named for other programs is not the user's to change.
    platform::EnableDisplayPointerControl(false);
    // Said before the input is read, so a "status" answer never comes first.
    SayHowToStopHeadless();
    WatchStandardInput();
  } else {
    app::MainFrame::SetMinimizeHandler([](kit::HWND window) { kit::desktop::MinimizeWindow(window); });
    kit::desktop::SetWindowIconImage(u"Image/kelvorin_icon.png");
    app::SetWindowExportHandler([](kit::HWND window) { return kit::desktop::NativeWindowExportHandle(window); });
  }
  const int code = app::WinMain(nullptr, nullptr, "", 0);
  kit::desktop::StopPresenter();
  // Worker and device library threads may still run: end without waiting for them.
  std::cout.flush();
  _exit(code);
}
