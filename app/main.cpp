// The program's process entry: puts kit windows on the display (or runs
// headless), then hands over to WinMain.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

#include "app/MainFrame.h"
#include "app/WinMain.h"
#include "kit/desktop/Desktop.h"

namespace {

// Headless there is no window to look at or close by hand. Lines on the
// standard input: "close" closes the main window as its close box would;
// "status" prints its title and whether the progress popup is open.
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

// KELVORIN_FIRST_FRAME=print writes "first-frame" on the standard output
// when the first window is on the screen; =exit then also ends the program
// (start-up measurements).
void WatchFirstFrame() {
  const char* mode = std::getenv("KELVORIN_FIRST_FRAME");
  if (mode == nullptr) return;
  const bool exitAfter = std::strcmp(mode, "exit") == 0;
  kit::desktop::OnFirstFrame([exitAfter] {
    std::cout << "first-frame" << std::endl;
    if (exitAfter) _exit(0);
  });
}

}  // namespace

int main() {
  kit::desktop::UseUtf8Locale();
  kit::UiLoop::Instance();  // this thread is the UI thread
  WatchFirstFrame();
  const kit::desktop::PresenterKind presenter = kit::desktop::StartPresenter();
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
    WatchStandardInput();
  } else {
    app::MainFrame::SetMinimizeHandler([](kit::HWND window) { kit::desktop::MinimizeWindow(window); });
    kit::desktop::SetWindowIconImage(u"Image/kelvorin_icon.png");
  }
  const int code = app::WinMain(nullptr, nullptr, "", 0);
  kit::desktop::StopPresenter();
  // Worker and device library threads may still run: end without waiting for them.
  std::cout.flush();
  _exit(code);
}
