// The program's process entry: puts kit windows on the display (or runs
// headless), then hands over to WinMain.
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

#include "app/FileDialogs.h"
#include "app/MainFrame.h"
#include "app/WinMain.h"
#include "platform/PointerStore.h"
#include "kit/desktop/ComposeCache.h"
#include "kit/desktop/Desktop.h"

namespace {

// Headless there is no window to look at or close by hand. Lines on the
// standard input: "close" closes the main window as its close box would;
// "status" prints its title and whether the progress popup is open.
// The end of the input leaves the program running (started in the
// background, its input is often empty); Ctrl+C ends it too.
void WatchStandardInput() {
  std::thread([] {
    for (std::string line; std::getline(std::cin, line);) {
      if (line == "status") {
        kit::UiLoop::Instance().Post([] {
          const kit::HWND main = kit::CWindowWnd::FindWindowByClass(u"Kelvorin");
          kit::CWindowWnd* window = kit::CWindowWnd::FromHandle(main);
          std::cout << "title=" << (window ? window->GetWindowText().ToUtf8() : std::string())
                    << " progress=" << (kit::CWindowWnd::FindWindowByClass(u"ReadProgress") != 0 ? 1 : 0) << std::endl;
        });
      } else if (line == "close") {
        kit::UiLoop::Instance().Post([] {
          const kit::HWND main = kit::CWindowWnd::FindWindowByClass(u"Kelvorin");
          if (main != 0) kit::CWindowWnd::PostMessage(main, kit::WM_CLOSE, 1, 0);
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
    WatchStandardInput();
    SayHowToStopHeadless();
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
