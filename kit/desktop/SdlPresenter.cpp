#include <langinfo.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <clocale>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <chrono>
#include <future>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "kit/Clipboard.h"
#include "kit/Combo.h"
#include "kit/Controls.h"
#include "kit/desktop/Desktop.h"
#include "kit/desktop/KeyMap.h"
#include "kit/desktop/Presenter.h"
#include "kit/desktop/SdlApi.h"
#include "kit/desktop/X11EarlyWindow.h"
#include "kit/desktop/X11Frame.h"
#include "kit/desktop/X11Window.h"
#include "kit/Popup.h"
#include "kit/render/Compose.h"
#include "kit/render/Image.h"
#include "kit/render/Painter.h"
#include "platform/Display.h"
#include "platform/Hooks.h"

namespace kit::desktop {

namespace {


CWideString gIconFile;  // the program's window icon, a skin image

// The sizing frame of a window whose skin draws its own caption: a band
// along the edges where a press resizes. The caption is left to the kit,
// which drags the window itself and so never maximises it on a double-click.
SDL_HitTestResult FrameHitTest(SDL_Window* window, const SDL_Point* at, void*) {
  constexpr int kFrame = 5;
  int w = 0;
  int h = 0;
  SDL_GetWindowSize(window, &w, &h);
  const bool left = at->x < kFrame;
  const bool right = at->x >= w - kFrame;
  const bool top = at->y < kFrame;
  const bool bottom = at->y >= h - kFrame;
  if (top && left) return SDL_HITTEST_RESIZE_TOPLEFT;
  if (top && right) return SDL_HITTEST_RESIZE_TOPRIGHT;
  if (bottom && left) return SDL_HITTEST_RESIZE_BOTTOMLEFT;
  if (bottom && right) return SDL_HITTEST_RESIZE_BOTTOMRIGHT;
  if (top) return SDL_HITTEST_RESIZE_TOP;
  if (bottom) return SDL_HITTEST_RESIZE_BOTTOM;
  if (left) return SDL_HITTEST_RESIZE_LEFT;
  if (right) return SDL_HITTEST_RESIZE_RIGHT;
  return SDL_HITTEST_NORMAL;
}

// The program's icon at the sizes desktops ask for (taskbars, switchers,
// title bars), as _NET_WM_ICON holds them: scaled once from the icon image,
// each pixel the average of the source pixels it covers (weighted by their
// alpha), the nearest one when it covers less than one.
const std::vector<long>& IconSizes() {
  static CWideString cachedFile;
  static std::vector<long> cached;
  if (gIconFile == cachedFile) return cached;
  cachedFile = gIconFile;
  cached.clear();
  const auto image = gIconFile.IsEmpty() ? nullptr : render::ImageCache::Instance().Get(gIconFile);
  if (!image || image->width <= 0 || image->height <= 0) return cached;
  for (const int size : {16, 32, 48, 64, 128}) {
    cached.push_back(size);
    cached.push_back(size);
    for (int y = 0; y < size; ++y) {
      const int y0 = y * image->height / size;
      const int y1 = std::max(y0 + 1, (y + 1) * image->height / size);
      for (int x = 0; x < size; ++x) {
        const int x0 = x * image->width / size;
        const int x1 = std::max(x0 + 1, (x + 1) * image->width / size);
        uint64_t a = 0;
        uint64_t r = 0;
        uint64_t g = 0;
        uint64_t b = 0;
        for (int sy = y0; sy < y1; ++sy) {
          for (int sx = x0; sx < x1; ++sx) {
            const uint32_t p = image->pixels[static_cast<size_t>(sy) * static_cast<size_t>(image->width) + sx];
            const uint32_t alpha = p >> 24;
            a += alpha;
            r += ((p >> 16) & 0xFF) * alpha;
            g += ((p >> 8) & 0xFF) * alpha;
            b += (p & 0xFF) * alpha;
          }
        }
        const uint64_t count = static_cast<uint64_t>(x1 - x0) * static_cast<uint64_t>(y1 - y0);
        const uint64_t pixel = a == 0 ? 0
                                      : ((a / count) << 24) | ((r / a) << 16) | ((g / a) << 8) | (b / a);
        cached.push_back(static_cast<long>(pixel));
      }
    }
  }
  return cached;
}

// Gives a native window the program's icon, when there is one.
void ApplyIcon(SDL_Window* window) { x11::SetIcons(window, IconSizes()); }

// The title the window manager shows: a dialog's visible caption (the first
// text in its caption band), else the window's text.
std::string WindowManagerTitle(CWindowWnd& w) {
  auto* skin = dynamic_cast<WindowImplBase*>(&w);
  if (skin != nullptr && w.GetOwner() != 0) {
    CPaintManagerUI& pm = skin->GetPaintManager();
    const int band = pm.GetCaptionRect().bottom;
    if (band > 0) {
      pm.LayoutIfNeeded();
      const auto labels = pm.FindControls([band](CControlUI* c) {
        return dynamic_cast<CLabelUI*>(c) != nullptr && dynamic_cast<CButtonUI*>(c) == nullptr &&
               dynamic_cast<CEditUI*>(c) == nullptr && c->IsVisible() && c->GetPos().top < band &&
               !c->GetDisplayText().IsEmpty();
      });
      if (!labels.empty()) return labels.front()->GetDisplayText().ToUtf8();
    }
  }
  return w.GetWindowText().ToUtf8();
}

struct Native {
  SDL_Window* window = nullptr;
  // The window surface last drawn into; a new one (after a resize) holds nothing yet.
  SDL_Surface* surface = nullptr;
  // On an X display the kit puts the frames itself, without SDL's wait for each.
  std::shared_ptr<X11Frame> x11;
  int surfaceWidth = 0;
  int surfaceHeight = 0;
  std::string title;
  Rect kitRect;  // where the kit last had the window
  bool shown = false;
  bool modalSet = false;
  HWND owner = 0;
  bool dialog = false;  // a modal dialog: the focus goes back to its owner when it goes
  // A press on the caption moves the window until its release; the drag
  // ends as well whenever that release was missed or can no longer come.
  bool dragging = false;
  Point dragOffset;  // where the pointer grabbed the caption, in client coordinates
  // A raw popup (a menu, its shadow): no frame, no focus from the window
  // manager, shaped to what it shows, its pixels composed with what lies
  // beneath of the program's own windows.
  bool popup = false;
  bool shaped = false;
  int layeredUpdates = -1;  // the layered bitmap last shown
  bool drawnEarly = false;   // its canvas holds a whole frame the server has not seen
  // Made on the kit's own connection before SDL was up, and taken over by SDL.
  std::shared_ptr<X11EarlyWindow> early;
};

// Raw windows that draw something (a bound paint manager or a layered
// bitmap) go on screen as popups; skin windows as ordinary windows.
bool IsPopupWindow(CWindowWnd& w) {
  if (dynamic_cast<WindowImplBase*>(&w) != nullptr) return false;
  return PaintManagerOf(w.GetWindowHandle()) != nullptr || (w.GetExStyle() & WS_EX_LAYERED) != 0;
}

// Controls a press acts on; anywhere else in the caption the press drags the window.
bool TakesPress(CControlUI* c) {
  return dynamic_cast<CButtonUI*>(c) != nullptr || dynamic_cast<CEditUI*>(c) != nullptr ||
         dynamic_cast<CSliderUI*>(c) != nullptr || dynamic_cast<CComboUI*>(c) != nullptr ||
         dynamic_cast<IListItemUI*>(c) != nullptr;
}

CWideString FromUtf8(const char* s) { return CWideString::FromUtf8(s ? s : ""); }

// The desktop's clipboard, as UTF-8 text.
class SdlClipboard : public IClipboard {
 public:
  CWideString GetText() const override {
    char* text = SDL_GetClipboardText();
    CWideString result = FromUtf8(text);
    SDL_free(text);
    return result;
  }
  void SetText(const CWideString& text) override { SDL_SetClipboardText(text.ToUtf8().c_str()); }
};


// UI thread only.
std::function<void()>& FirstFrame() {
  static std::function<void()> handler;
  return handler;
}

// Frames go to each window, only the rectangles that changed: on an X
// display put by the kit (shared memory with a local server) and flushed,
// not waited for; elsewhere through SDL's window surface. On X the loop
// sleeps in poll on the display connection and a wake descriptor that posts
// from other threads write to, and reads events only when the connection
// has some; elsewhere it sleeps in SDL's event wait, ended by a wake event.
class SdlPresenter : public IPresenter, public UiLoop::IWaiter {
 public:
  ~SdlPresenter() override {
    Shutdown();
    if (wakeFd_ >= 0) close(wakeFd_);
  }
  const char* Name() const override { return "sdl2"; }

  // The display SDL's video is to use (as SDL_HINT_VIDEODRIVER names it);
  // empty leaves the choice to SDL_VIDEODRIVER. Before the start.
  void SetVideoDriver(std::string drivers) { videoDriver_ = std::move(drivers); }
  const std::string& VideoError() const { return videoError_; }

  // Loads SDL and starts its video, the hints it reads on the way set
  // first; false with videoError_ saying why. On the thread that starts it.
  bool StartVideo() {
    if (!LoadSdl(videoError_)) return false;
    if (!videoDriver_.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, videoDriver_.c_str());
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A settings window does not keep the screen saver away.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    videoError_ = SDL_GetError();
    if (videoError_.empty()) videoError_ = "the display does not answer";
    return false;
  }

  bool Start() {
    // The fonts' set-up overlaps the display's.
    render::TextRenderer::Instance().Prepare();
    const bool videoUp = videoStarting_.valid() ? videoStarting_.get() : StartVideo();
    if (!videoUp) return false;
    started_ = true;
    sdlUp_ = true;
    // X11 shows the window surface itself (shared memory with the server):
    // no renderer behind it, so no OpenGL stack is loaded.
    const char* driver = SDL_GetCurrentVideoDriver();
    onX11_ = driver != nullptr && std::strcmp(driver, "x11") == 0;
    if (onX11_) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    RefreshScreen();
    platform::SetDisplayBackend({[](int x, int y) { SDL_WarpMouseGlobal(x, y); },
                                 [] {
                                   int x = 0;
                                   int y = 0;
                                   SDL_GetGlobalMouseState(&x, &y);
                                   return platform::Point{x, y};
                                 }});
    SetKitMessageSink([](const CWideString& title, const CWideString& text) {
      // Its only button is both the default and the cancel: Return and Escape close it.
      const std::string titleUtf8 = title.ToUtf8();
      const std::string textUtf8 = text.ToUtf8();
      const SDL_MessageBoxButtonData ok{
          SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "OK"};
      const SDL_MessageBoxData box{SDL_MESSAGEBOX_ERROR, nullptr, titleUtf8.c_str(), textUtf8.c_str(), 1, &ok,
                                   nullptr};
      int pressed = 0;
      SDL_ShowMessageBox(&box, &pressed);
    });
    SDL_StartTextInput();
    SetClipboard(std::make_shared<SdlClipboard>());
    render::SetDropDownsInOwnWindows(true);
    wakeEvent_ = SDL_RegisterEvents(1);
    if (wakeFd_ < 0) wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    {
      std::lock_guard lock(wakeMutex_);
      awake_ = true;
    }
    return true;
  }

  // The program's start on a display that answered (`display`, a
  // connection the kit keeps): SDL (its library and the fifty it needs, then
  // its video: its own connection, its input method and extensions, some
  // tens of milliseconds) comes up on a helper thread while the UI thread
  // builds its windows and shows the first one on the kit's connection
  // (PrepareWindow, ShowFirstWindow); the first call that needs SDL finishes
  // the start (Ready). The screen is told by the kit's connection meanwhile.
  void StartInBackground(std::shared_ptr<void> display) {
    held_ = display;
    // SDL itself is loaded there: the UI thread calls none of it before Ready.
    videoStarting_ = std::async(std::launch::async, [this, display = std::move(display), go = sdlGo_.get_future()]() mutable {
      go.wait();
      const bool loaded = LoadSdl(videoError_);
      // The display is held open until SDL has a connection of its own: a
      // server whose last client leaves resets, and would refuse SDL meanwhile.
      const bool started = loaded && StartVideo();  // SDL's error text is the thread's own
      display.reset();
      // SDL keeps per-thread state (its error text among it) that it frees
      // only for its own threads.
      if (SdlLoaded()) SDL_TLSCleanup();
      return started;
    });
    // Without a first window of the kit's own, nothing is shown before SDL is up.
    if (!LocalDisplay()) ReleaseSdl();
    render::TextRenderer::Instance().Prepare();
    if (wakeFd_ < 0) wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    {
      std::lock_guard lock(wakeMutex_);
      awake_ = true;
    }
    // The screen as SDL will report it: the first window is placed and
    // scaled without waiting for SDL (which tells it again once it is up).
    Rect bounds;
    Rect work;
    if (X11FirstDisplay(held_.get(), bounds, work)) {
      ScreenMetrics m = CPaintManagerUI::GetScreenMetrics();
      m.fullScreenClientWidth = bounds.Width();
      m.fullScreenClientHeight = bounds.Height();
      m.workArea = work;
      CPaintManagerUI::SetScreenMetrics(m);
    } else {
      CPaintManagerUI::SetScreenMetricsPending([] {
        if (auto* p = Self()) p->Ready();
      });
    }
  }

  // SDL's library loads once the first window is on the screen (its fifty
  // libraries would slow everything the UI thread does until then), or
  // once anything needs SDL before.
  void ReleaseSdl() {
    if (std::exchange(sdlReleased_, true)) return;
    sdlGo_.set_value();
  }

  // Finishes a start begun in the background; UI thread only.
  void Ready() {
    if (!videoStarting_.valid()) return;
    ReleaseSdl();
    videoStarting_.wait();  // SDL's own state (its hints too) is the helper's until then
    if (!Start()) {
      std::fprintf(stderr, "kit: the display answered but its video did not start: %s\n", videoError_.c_str());
      // Other threads (device work) may run: no static destructors under them.
      std::fflush(stdout);
      std::fflush(stderr);
      std::_Exit(1);
    }
    CPaintManagerUI::ScreenKnown();
  }

  // While SDL's video still comes up, a window about to be shown draws its
  // first frame, and the memory of its shared image is made meanwhile; the
  // frame moves into that image once the window is made. What the screen
  // changes then (the scale) is drawn again.
  void DrawWhileStarting(CPaintManagerUI& manager) {
    if (!videoStarting_.valid() || videoStarting_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) return;
    CWindowWnd* window = manager.GetWindow();
    if (window == nullptr || !window->IsWindowVisible() || IsPopupWindow(*window)) return;
    const Size client = manager.GetClientSize();
    early_ = {window->GetWindowHandle(), X11Frame::MemoryAhead(client.cx, client.cy)};
    render::RenderWindow(manager);
  }

  // The program's first window is made while its controls are still being
  // built (see X11EarlyWindow): on the kit's own display connection, its
  // shared image known to the server. UI thread only.
  bool PrepareWindow(CPaintManagerUI& manager, Size client) override {
    CWindowWnd* window = manager.GetWindow();
    if (!held_ || first_.native || !natives_.empty() || !videoStarting_.valid()) return false;
    if (window == nullptr || window->GetOwner() != 0 || dynamic_cast<WindowImplBase*>(window) == nullptr ||
        !LocalDisplay()) {
      ReleaseSdl();
      return false;
    }
    first_ = {window->GetWindowHandle(), X11EarlyWindow::Prepare(held_, client), false};
    if (!first_.native) {
      first_ = {};
      ReleaseSdl();
      return false;
    }
    return true;
  }

  // Shows the first window made ahead and puts its first frame there,
  // without waiting for SDL; SDL takes the window over once it is up
  // (Ensure). False for any other window.
  bool ShowFirstWindow(CPaintManagerUI& manager) {
    CWindowWnd* window = manager.GetWindow();
    if (!first_.native || first_.shown || window == nullptr || window->GetWindowHandle() != first_.window ||
        !window->IsWindowVisible()) {
      return false;
    }
    auto* skin = dynamic_cast<WindowImplBase*>(window);
    const HWND handle = first_.window;
    const Rect wanted = window->GetWindowRect();
    const Rect rc = PlaceInsideWorkArea(wanted, MonitorFromWindow(handle).workArea);
    if (rc != wanted) window->MoveWindow(rc.left, rc.top);
    X11EarlyWindow::Look look;
    look.rect = rc;
    look.title = WindowManagerTitle(*window);
    look.instance = "kelvorin";
    look.className = "Kelvorin";
    look.sizable = (window->GetStyle() & WS_THICKFRAME) != 0;
    if (look.sizable && skin != nullptr) look.minimum = MinimumSize(*skin, handle);
    if (!first_.native->Map(look)) {
      first_ = {};  // SDL makes the window
      ReleaseSdl();
      return false;
    }
    // The server maps the window, and the helper readies its image, while
    // the frame is drawn; the frame is copied into the image.
    const render::Canvas& canvas = manager.GetSurface().GetCanvas();
    render::RenderWindow(manager);
    // Up to a second for the window manager to map it; the whole frame is
    // put again once SDL has taken the window over, so a frame the server
    // dropped meanwhile is not lost.
    first_.native->ShowFirstFrame(canvas, 1000);
    first_.shown = true;
    if (auto firstFrame = std::exchange(FirstFrame(), nullptr)) firstFrame();
    ReleaseSdl();
    first_.native->SetIcons(IconSizes());
    return true;
  }

  // Shared memory reaches only a server on this machine.
  static bool LocalDisplay() {
    const char* name = std::getenv("DISPLAY");
    return name != nullptr && (name[0] == ':' || std::strncmp(name, "unix:", 5) == 0);
  }

  // The smallest size the window manager may give a sizable skin window:
  // the skin's, never larger than the work area (or it could not be
  // maximised into it).
  static Size MinimumSize(WindowImplBase& skin, HWND handle) {
    const Size min = skin.GetPaintManager().GetMinInfo();
    const Rect work = MonitorFromWindow(skin.GetOwner() != 0 ? skin.GetOwner() : handle).workArea;
    return {work.Width() > 0 ? std::min(min.cx, work.Width()) : min.cx,
            work.Height() > 0 ? std::min(min.cy, work.Height()) : min.cy};
  }

  void Shutdown() {
    Ready();
    first_ = {};
    if (!started_) {
      held_.reset();
      return;
    }
    {
      std::lock_guard lock(wakeMutex_);
      awake_ = false;  // a late Wake from another thread no longer reaches SDL
    }
    for (auto& [handle, n] : natives_) DestroyNative(n);
    natives_.clear();
    for (auto& [combo, d] : drops_) SDL_DestroyWindow(d.window);
    drops_.clear();
    render::SetDropDownsInOwnWindows(false);
    x11_.reset();
    held_.reset();
    pollsX11_ = false;
    platform::SetDisplayBackend({});
    SetKitMessageSink(nullptr);
    SetClipboard(nullptr);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    started_ = false;
  }

  static SdlPresenter* Self() { return dynamic_cast<SdlPresenter*>(GetPresenter()); }

  void Present(CPaintManagerUI& manager) override {
    if (ShowFirstWindow(manager)) return;
    DrawWhileStarting(manager);
    Ready();
    CWindowWnd* window = manager.GetWindow();
    if (window == nullptr || !window->IsWindowVisible()) return;
    if (IsPopupWindow(*window)) {
      render::RenderWindow(manager);
      popupsDirty_ = true;
      ShowPopups();
      return;
    }
    Native* n = Ensure(*window);
    if (n == nullptr) return;
    // The canvas may be the shared image the server still reads.
    if (n->x11 && manager.GetSurface().IsDirty()) n->x11->BeforeDrawing();
    const bool drawn = !render::RenderWindow(manager).IsEmpty();
    // An open list may have changed even where the window itself did not (past its edge).
    ShowDropDowns();
    if (std::exchange(n->drawnEarly, false)) {
      const render::Canvas& canvas = manager.GetSurface().GetCanvas();
      PutOnScreen(*n, canvas, {{0, 0, canvas.Width(), canvas.Height()}});
    } else if (drawn) {
      Upload(*n, manager);
    } else {
      return;
    }
    // Popups over the window show its new pixels beneath them.
    popupsDirty_ = true;
    ShowPopups();
  }

  // Before the loop sleeps: native windows follow the kit, display events are handled.
  bool Dispatch() override {
    Ready();
    Sync();
    return Pump(false);
  }

  // The same, reading the display connection whether or not the loop saw it ready.
  bool DispatchNow() {
    Ready();
    Sync();
    return Pump(true);
  }

  void Wait(int timeoutMs) override {
    Ready();
    if (!natives_.empty() && x11_) {
      WaitOnX11(timeoutMs);
      return;
    }
    if (natives_.empty()) {
      // No window, no display events to wait for (SDL would poll).
      std::unique_lock lock(wakeMutex_);
      const auto woken = [this] { return woken_; };
      if (timeoutMs < 0) {
        wakeCv_.wait(lock, woken);
      } else {
        wakeCv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), woken);
      }
      woken_ = false;
      return;
    }
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, timeoutMs < 0 ? -1 : std::max(1, timeoutMs)) != 0) Handle(e);
    std::lock_guard lock(wakeMutex_);
    woken_ = false;
  }

  // Sleeps until the display connection has something to read, a post
  // writes the wake descriptor, or the time is up; nothing is read here.
  void WaitOnX11(int timeoutMs) {
    // Events already taken off the connection would not wake the poll.
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return;
    if (x11_->EventsQueued()) {
      displayReadable_ = true;
      return;
    }
    x11_->Flush();
    pollfd fds[3] = {{wakeFd_, POLLIN, 0}, {x11_->Fd(), POLLIN, 0}, {adopted_ ? adopted_->Fd() : -1, POLLIN, 0}};
    if (poll(fds, adopted_ ? 3 : 2, timeoutMs < 0 ? -1 : std::max(1, timeoutMs)) > 0) {
      if (fds[1].revents != 0) displayReadable_ = true;
      if ((fds[0].revents & POLLIN) != 0) {
        uint64_t count = 0;
        (void)!read(wakeFd_, &count, sizeof count);
      }
    }
    std::lock_guard lock(wakeMutex_);
    woken_ = false;
  }

  void Wake() override {
    std::lock_guard lock(wakeMutex_);
    if (!awake_) return;
    woken_ = true;
    wakeCv_.notify_all();
    if (wakeFd_ >= 0) {
      const uint64_t one = 1;
      (void)!write(wakeFd_, &one, sizeof one);
    }
    if (pollsX11_.load() || !sdlUp_.load()) return;
    SDL_Event e{};
    e.type = wakeEvent_;
    SDL_PushEvent(&e);
  }

  Native* Find(HWND handle) {
    const auto it = natives_.find(handle);
    return it == natives_.end() ? nullptr : &it->second;
  }

  void Sync() {
    Ready();
    // A first window gone or hidden before SDL took it over goes with it.
    if (first_.native) {
      CWindowWnd* w = CWindowWnd::FromHandle(first_.window);
      if (w == nullptr || !w->IsWindowVisible()) first_ = {};
    }
    // Windows that are gone or hidden lose their native window; the others follow the kit.
    for (auto it = natives_.begin(); it != natives_.end();) {
      CWindowWnd* w = CWindowWnd::FromHandle(it->first);
      if (w == nullptr) {
        const HWND giveBack = it->second.dialog ? it->second.owner : 0;
        DestroyNative(it->second);
        it = natives_.erase(it);
        ReturnFocusTo(giveBack);
        continue;
      }
      Native& n = it->second;
      if (!w->IsWindowVisible() && n.shown) {
        // A control's capture ends with the hidden event (its handler may change the windows).
        EndDrag(n);
        SDL_HideWindow(n.window);
        n.shown = false;
        if (n.dialog) ReturnFocusTo(n.owner);
      }
      ++it;
    }
    for (CWindowWnd* w : CWindowWnd::AllWindows()) {
      if (w->IsWindowVisible() && IsPopupWindow(*w)) EnsurePopup(*w);
      if (!w->IsWindowVisible() || dynamic_cast<WindowImplBase*>(w) == nullptr) continue;
      Native* n = Ensure(*w);
      if (n == nullptr) continue;
      // A frame drawn while SDL's video came up goes on the screen with its window.
      if (CPaintManagerUI* pm = PaintManagerOf(w->GetWindowHandle()); pm != nullptr && n->drawnEarly) {
        Present(*pm);
        n = Find(w->GetWindowHandle());
        if (n == nullptr) continue;
      }
      const std::string title = WindowManagerTitle(*w);
      if (title != n->title) {
        n->title = title;
        SDL_SetWindowTitle(n->window, title.c_str());
        x11::SetTitle(n->window, title);
      }
      const Rect rc = w->GetWindowRect();
      if (rc.left != n->kitRect.left || rc.top != n->kitRect.top) SDL_SetWindowPosition(n->window, rc.left, rc.top);
      if (rc.Width() != n->kitRect.Width() || rc.Height() != n->kitRect.Height()) {
        SDL_SetWindowSize(n->window, std::max(1, rc.Width()), std::max(1, rc.Height()));
      }
      n->kitRect = rc;
      if (w->IsModal() && !n->modalSet) {
        if (Native* owner = Find(w->GetOwner())) SDL_SetWindowModalFor(n->window, owner->window);
        n->modalSet = true;
      }
    }
    ShowPopups();
    ShowDropDowns();
  }

  // ---- combo drop-downs ----

  // Each open combo's list on a popup window of its own (override-redirect,
  // typed a drop-down menu), so that no window edge cuts it off: where the
  // kit laid the rows out, kept inside the monitor, drawn from the list's own
  // canvas. Input on it goes to the combo's window at the rows' places. Only
  // what changed in the list since it was last shown is drawn and put.
  void ShowDropDowns() {
    std::vector<CComboUI*> open;
    std::vector<CComboUI*> dropped;
    // What changed in each window with an open list since the lists were last shown.
    std::map<CPaintManagerUI*, std::pair<bool, std::vector<Rect>>> changes;
    for (const auto& [handle, n] : natives_) {
      if (CPaintManagerUI* pm = PaintManagerOf(handle)) {
        for (CComboUI* combo : pm->GetOpenDropDowns()) dropped.push_back(combo);
      }
    }
    for (CComboUI* combo : dropped) {
      CPaintManagerUI* pm = combo->GetManager();
      CWindowWnd* w = pm != nullptr ? pm->GetWindow() : nullptr;
      if (w == nullptr || !combo->IsVisible()) continue;
      Native* owner = Find(w->GetWindowHandle());
      if (owner == nullptr || owner->popup || !owner->shown) continue;
      open.push_back(combo);
      pm->LayoutIfNeeded();
      const Rect box = combo->GetDropBox();
      if (box.IsEmpty()) continue;
      if (!changes.count(pm)) {
        auto& [all, areas] = changes[pm];
        areas = pm->GetSurface().TakeDamage(all);
      }
      Drop& d = drops_[combo];
      d.owner = w->GetWindowHandle();
      const Rect origin = w->GetWindowRect();
      const Rect wanted{origin.left + box.left, origin.top + box.top, origin.left + box.right, origin.top + box.bottom};
      const Rect at = PlaceInsideWorkArea(wanted, MonitorFromWindow(d.owner).bounds);
      d.origin = {box.left + at.left - wanted.left, box.top + at.top - wanted.top};
      if (d.window == nullptr) {
        const uint32_t flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_POPUP_MENU | SDL_WINDOW_SKIP_TASKBAR;
        d.window = SDL_CreateWindow("", at.left, at.top, at.Width(), at.Height(), flags);
        if (d.window == nullptr) {
          drops_.erase(combo);
          continue;
        }
        x11::SetDropDownMenu(d.window, owner->window);
        x11::SetClass(d.window, "kelvorin", "Kelvorin");
        const Native* leader = Find(GetRootOwner(d.owner));
        x11::SetGroup(d.window, leader != nullptr ? leader->window : owner->window);
        d.view.window = d.window;
        d.view.x11 = X11Frame::For(d.window);
      } else if (at != d.at) {
        int w0 = 0;
        int h0 = 0;
        SDL_GetWindowSize(d.window, &w0, &h0);
        if (w0 != at.Width() || h0 != at.Height()) SDL_SetWindowSize(d.window, at.Width(), at.Height());
        SDL_SetWindowPosition(d.window, at.left, at.top);
      }
      d.at = at;
      if (!d.shown) {
        SDL_ShowWindow(d.window);
        SDL_RaiseWindow(d.window);
        d.shown = true;
      }
      // The list's part of what its window invalidated; all of it when it
      // moved, changed size or the display lost it.
      const auto& [all, areas] = changes[pm];
      std::vector<Rect> parts;
      if (all || d.whole || box != d.box) {
        parts = {{0, 0, box.Width(), box.Height()}};
      } else {
        for (const Rect& r : areas) {
          const Rect in = render::Intersect(r, box);
          if (!in.IsEmpty()) parts.push_back({in.left - box.left, in.top - box.top, in.right - box.left, in.bottom - box.top});
        }
      }
      d.whole = false;
      d.box = box;
      if (parts.empty()) continue;
      render::RenderDropDown(*combo, d.list, parts);
      PutOnScreen(d.view, d.list, parts);
    }
    for (auto it = drops_.begin(); it != drops_.end();) {
      if (std::find(open.begin(), open.end(), it->first) == open.end()) {
        SDL_DestroyWindow(it->second.window);
        it = drops_.erase(it);
      } else {
        ++it;
      }
    }
  }

  SDL_Window* DropDownWindow(const CComboUI& combo) {
    const auto it = drops_.find(const_cast<CComboUI*>(&combo));
    return it != drops_.end() && it->second.shown ? it->second.window : nullptr;
  }

  // An event on a drop-down's window, told as the combo's window would hear it.
  void ToOwner(SDL_Event& e) {
    uint32_t* windowId = nullptr;
    int* x = nullptr;
    int* y = nullptr;
    switch (e.type) {
      case SDL_MOUSEMOTION:
        windowId = &e.motion.windowID;
        x = &e.motion.x;
        y = &e.motion.y;
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        windowId = &e.button.windowID;
        x = &e.button.x;
        y = &e.button.y;
        break;
      case SDL_MOUSEWHEEL:
        windowId = &e.wheel.windowID;
        break;
      case SDL_WINDOWEVENT:
        windowId = &e.window.windowID;
        break;
      default:
        return;
    }
    for (auto& [combo, d] : drops_) {
      if (d.window == nullptr || SDL_GetWindowID(d.window) != *windowId) continue;
      Native* owner = Find(d.owner);
      if (owner == nullptr) return;
      if (e.type == SDL_WINDOWEVENT) {
        // The list's own window events matter to nobody else; what the
        // display lost of it is put again.
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
          d.whole = true;
          UiLoop::Instance().Post([] {
            if (auto* p = Self()) p->ShowDropDowns();
          });
        }
        e.type = 0;
        return;
      }
      *windowId = SDL_GetWindowID(owner->window);
      if (x != nullptr) *x += d.origin.x;
      if (y != nullptr) *y += d.origin.y;
      return;
    }
  }

  // ---- raw popups ----

  // The popup's native window, made when the kit window first shows; its
  // content comes with the next ShowPopups.
  void EnsurePopup(CWindowWnd& w) {
    const HWND handle = w.GetWindowHandle();
    const Rect rc = w.GetWindowRect();
    if (Native* n = Find(handle)) {
      const auto layered = GetLayeredState(handle);
      if (!n->shown || rc != n->kitRect || (layered && layered->updates != n->layeredUpdates)) popupsDirty_ = true;
      return;
    }
    if (rc.IsEmpty()) return;
    Native n;
    n.popup = true;
    n.title = w.GetWindowText().ToUtf8();
    const uint32_t flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS | SDL_WINDOW_POPUP_MENU | SDL_WINDOW_SKIP_TASKBAR;
    n.window = SDL_CreateShapedWindow(n.title.c_str(), rc.left, rc.top, rc.Width(), rc.Height(), flags);
    n.shaped = n.window != nullptr;
    if (n.window == nullptr) n.window = SDL_CreateWindow(n.title.c_str(), rc.left, rc.top, rc.Width(), rc.Height(), flags);
    if (n.window == nullptr) return;
    x11::SetClass(n.window, "kelvorin", "Kelvorin");
    if (const Native* leader = Find(GetRootOwner(handle)); leader != nullptr && !leader->popup) {
      x11::SetGroup(n.window, leader->window);
    }
    natives_[handle] = n;
    popupsDirty_ = true;
  }

  // Every shown popup gets what the screen should show there: the kit's
  // windows beneath it and its own pixels, composed; what none of them
  // covers opaquely is cut away by the window's shape.
  void ShowPopups() {
    if (!popupsDirty_) return;
    popupsDirty_ = false;
    bool created = false;
    for (auto& [handle, n] : natives_) {
      CWindowWnd* w = CWindowWnd::FromHandle(handle);
      if (!n.popup || w == nullptr || !w->IsWindowVisible()) continue;
      const Rect rc = w->GetWindowRect();
      if (rc.IsEmpty()) continue;
      const render::Canvas screen = render::ComposeScreen(rc, handle);
      SDL_Surface* pixels = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(screen.Pixels()), screen.Width(),
                                                               screen.Height(), 32, screen.Width() * 4,
                                                               SDL_PIXELFORMAT_ARGB8888);
      if (pixels == nullptr) continue;
      if (rc.Width() != n.kitRect.Width() || rc.Height() != n.kitRect.Height()) {
        SDL_SetWindowSize(n.window, rc.Width(), rc.Height());
      }
      if (n.shaped) {
        SDL_WindowShapeMode mode;
        mode.mode = ShapeModeBinarizeAlpha;
        mode.parameters.binarizationCutoff = 255;
        SDL_SetWindowShape(n.window, pixels, &mode);
      }
      SDL_SetWindowPosition(n.window, rc.left, rc.top);
      if (!n.shown) {
        SDL_ShowWindow(n.window);
        n.shown = true;
        created = true;
      }
      if (SDL_Surface* surface = SDL_GetWindowSurface(n.window)) {
        SDL_BlitSurface(pixels, nullptr, surface, nullptr);
        SDL_UpdateWindowSurface(n.window);
      }
      SDL_FreeSurface(pixels);
      n.kitRect = rc;
      const auto layered = GetLayeredState(handle);
      n.layeredUpdates = layered ? layered->updates : -1;
    }
    if (!created) return;
    // Popups stack on screen as they do in the kit: raised bottom first.
    const std::vector<HWND> order = GetZOrder();
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      if (Native* n = Find(*it); n != nullptr && n->popup && n->shown) SDL_RaiseWindow(n->window);
    }
  }

  // The program lost the keyboard to another one: the focused popup hears
  // WM_KILLFOCUS (and closes), open drop-downs close.
  void CloseTransients() {
    if (FocusedPopup() != nullptr) SetFocusWindow(0);
    for (auto& [handle, n] : natives_) {
      CPaintManagerUI* pm = PaintManagerOf(handle);
      if (pm == nullptr) continue;
      for (CComboUI* combo : pm->GetOpenDropDowns()) combo->SetDropDownOpen(false);
    }
  }

  // The raw popup that holds the kit's focus, when it is on screen.
  CWindowWnd* FocusedPopup() {
    const HWND focus = GetFocusWindow();
    Native* n = Find(focus);
    return n != nullptr && n->popup ? CWindowWnd::FromHandle(focus) : nullptr;
  }

  Native* Ensure(CWindowWnd& w) {
    const HWND handle = w.GetWindowHandle();
    if (handle == 0) return nullptr;
    if (Native* n = Find(handle)) {
      if (!n->shown) {
        SDL_ShowWindow(n->window);
        n->shown = true;
        if (n->dialog) x11::Activate(n->window);
        if (auto* skin = dynamic_cast<WindowImplBase*>(&w)) skin->GetPaintManager().Invalidate();
      }
      return n;
    }
    Native n;
    n.owner = w.GetOwner();
    const Native* owner = Find(n.owner);
    const bool modal = w.IsModal();
    // The first window, on the screen since before SDL was up: SDL takes it over.
    std::shared_ptr<X11EarlyWindow> adopted;
    if (first_.native && first_.window == handle) {
      First first = std::exchange(first_, {});
      if (first.shown) adopted = std::move(first.native);  // one never shown goes: SDL makes the window
    }
    // The memory of its image is made while the window is, or was while
    // its first frame was drawn.
    const bool drawnEarly = early_.window == handle || adopted != nullptr;
    std::shared_ptr<X11Frame::Ahead> memory;
    if (early_.window == handle) {
      memory = std::exchange(early_, {}).memory;
    } else if (CPaintManagerUI* manager = PaintManagerOf(handle); manager != nullptr && onX11_) {
      memory = X11Frame::MemoryAhead(manager->GetClientSize().cx, manager->GetClientSize().cy);
    }
    // Opens inside the work area of its owner's monitor (its own when it has none).
    RefreshScreen();
    const Rect wanted = w.GetWindowRect();
    const Rect rc = PlaceInsideWorkArea(wanted, MonitorFromWindow(owner != nullptr ? n.owner : handle).workArea);
    if (rc != wanted) w.MoveWindow(rc.left, rc.top);
    // Skins draw their own caption and frame. The window is mapped once the
    // window manager can learn its role.
    uint32_t flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN;
    // An owned window stays above its owner by being transient for it, not above every program.
    if ((w.GetExStyle() & WS_EX_TOPMOST) != 0 && (owner == nullptr || modal)) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    if ((w.GetExStyle() & WS_EX_TOOLWINDOW) != 0) flags |= SDL_WINDOW_SKIP_TASKBAR;
    // A sizing frame: the window manager resizes and maximises it, from its edges.
    const bool sizable = (w.GetStyle() & WS_THICKFRAME) != 0;
    if (sizable) flags |= SDL_WINDOW_RESIZABLE;
    n.title = WindowManagerTitle(w);
    if (adopted) {
      n.window = SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<uintptr_t>(adopted->Id())));
      if (n.window == nullptr) {
        adopted.reset();  // a window of SDL's own instead
      } else {
        // SDL takes the window's place from its attributes, which count from
        // the window manager's frame: it is told where the window is before
        // anything makes it move the window there.
        SDL_SetWindowPosition(n.window, rc.left, rc.top);
        // SDL sets the minimum size of sizable windows only.
        if (sizable) SDL_SetWindowResizable(n.window, SDL_TRUE);
      }
    }
    if (n.window == nullptr) {
      n.window = SDL_CreateWindow(n.title.c_str(), rc.left, rc.top, std::max(1, rc.Width()), std::max(1, rc.Height()),
                                  flags);
    }
    if (n.window == nullptr) return nullptr;
    auto* skin = dynamic_cast<WindowImplBase*>(&w);
    x11::SetTitle(n.window, n.title);
    // One class for all the program's windows; a dialog keeps its own name as the instance.
    x11::SetClass(n.window, owner != nullptr ? w.GetWindowClassName().ToUtf8() : "kelvorin", "Kelvorin");
    const Native* leader = Find(GetRootOwner(handle));
    x11::SetGroup(n.window, leader != nullptr ? leader->window : n.window);
    x11::Role role;
    role.owner = owner != nullptr ? owner->window : nullptr;
    role.dialog = modal;
    role.modal = modal;
    role.skipTaskbar = owner != nullptr || (flags & SDL_WINDOW_SKIP_TASKBAR) != 0;
    // An owned window the kit shows without the focus (a progress box) leaves the focus where it is.
    role.noFocusOnMap = owner != nullptr && !modal && GetFocusWindow() != handle;
    x11::SetRole(n.window, role);
    n.x11 = X11Frame::For(n.window, std::move(memory));
    if (CPaintManagerUI* pm = PaintManagerOf(handle); pm != nullptr && n.x11 && n.x11->UsesSharedMemory()) {
      // The window's canvas draws straight into the image shared with the
      // server, as long as this window's frame lasts.
      render::Canvas& canvas = pm->GetSurface().GetCanvas();
      canvas.SetPixelSource([frame = std::weak_ptr<X11Frame>(n.x11)](int width, int height) {
        const auto f = frame.lock();
        return f ? f->Memory(width, height) : render::PixelMemory{};
      });
      if (drawnEarly) {
        canvas.Resize(canvas.Width(), canvas.Height(), render::Canvas::Fresh::Kept);
      } else {
        // Painted whole before it is shown: no fill of the fresh image first.
        canvas.Resize(canvas.Width(), canvas.Height(), render::Canvas::Fresh::Unset);
        pm->GetSurface().InvalidateAll();
      }
    }
    if (adopted) {
      // Its events come through SDL's connection from now on; the kit's still hears the close request.
      adopted->HandOver(n.window);
      adopted_ = adopted.get();
      n.early = std::move(adopted);
    }
    if (!x11_) {
      x11_ = X11Connection::Of(n.window);
      pollsX11_ = x11_.has_value() && wakeFd_ >= 0;
      if (!pollsX11_) x11_.reset();
    }
    if (skin != nullptr) ApplyIcon(n.window);
    if (sizable) SDL_SetWindowHitTest(n.window, FrameHitTest, nullptr);
    if (sizable && skin != nullptr) {
      const Size min = MinimumSize(*skin, handle);
      if (min.cx > 0 && min.cy > 0) SDL_SetWindowMinimumSize(n.window, min.cx, min.cy);
    }
    SDL_ShowWindow(n.window);
    n.dialog = modal && owner != nullptr;
    if (n.dialog) x11::Activate(n.window);
    n.kitRect = rc;
    n.shown = true;
    n.drawnEarly = drawnEarly;
    Native& stored = natives_[handle] = n;
    if (skin != nullptr && !drawnEarly) skin->GetPaintManager().Invalidate();
    return &stored;
  }

  // The desktop's size and work area as they are now (the window manager
  // sets its work area once it runs, and again when panels change).
  static void RefreshScreen() {
    SDL_Rect usable;
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(0, &bounds) != 0 || SDL_GetDisplayUsableBounds(0, &usable) != 0) return;
    ScreenMetrics m = CPaintManagerUI::GetScreenMetrics();
    m.fullScreenClientWidth = bounds.w;
    m.fullScreenClientHeight = bounds.h;
    m.workArea = {usable.x, usable.y, usable.x + usable.w, usable.y + usable.h};
    CPaintManagerUI::SetScreenMetrics(m);
  }

  // A closed dialog's owner gets the keyboard back.
  void ReturnFocusTo(HWND owner) {
    Native* o = Find(owner);
    if (o != nullptr && o->shown) x11::Activate(o->window);
  }

  void DestroyNative(Native& n) {
    EndDrag(n);
    if (n.popup) popupsDirty_ = true;
    if (n.window) SDL_DestroyWindow(n.window);  // its surface goes with it
    // A window SDL took over is still the kit connection's to destroy.
    if (n.early.get() == adopted_) adopted_ = nullptr;
    n = {};
  }

  void Upload(Native& n, CPaintManagerUI& manager) {
    PutOnScreen(n, manager.GetSurface().GetCanvas(), manager.GetSurface().LastAreas());
  }

  // Copies rectangles of the canvas into the window surface and shows them.
  static void PutOnScreen(Native& n, const render::Canvas& canvas, std::vector<Rect> rects) {
    if (n.x11) {
      if (!n.x11->Put(canvas, std::move(rects))) return;
      if (auto first = std::exchange(FirstFrame(), nullptr)) {
        n.x11->Finish();  // on the screen, not only sent
        first();
      }
      return;
    }
    SDL_Surface* s = SDL_GetWindowSurface(n.window);
    if (s == nullptr || s->pixels == nullptr || canvas.Width() == 0 || canvas.Height() == 0) return;
    const Rect bounds{0, 0, std::min(canvas.Width(), s->w), std::min(canvas.Height(), s->h)};
    if (s != n.surface || s->w != n.surfaceWidth || s->h != n.surfaceHeight) {
      n.surface = s;
      n.surfaceWidth = s->w;
      n.surfaceHeight = s->h;
      rects = {bounds};
    }
    const uint32_t format = s->format->format;
    const bool sameLayout = format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888;
    const int bytes = s->format->BytesPerPixel;
    std::vector<SDL_Rect> shown;
    for (const Rect& rc : rects) {
      const Rect r = render::Intersect(rc, bounds);
      if (r.IsEmpty()) continue;
      const uint32_t* from = canvas.Pixels() + static_cast<size_t>(r.top) * static_cast<size_t>(canvas.Width()) + r.left;
      auto* to = static_cast<uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(r.top) * s->pitch +
                 static_cast<ptrdiff_t>(r.left) * bytes;
      if (sameLayout) {
        for (int y = 0; y < r.Height(); ++y) {
          std::memcpy(to + static_cast<ptrdiff_t>(y) * s->pitch, from + static_cast<size_t>(y) * canvas.Width(),
                      static_cast<size_t>(r.Width()) * 4);
        }
      } else {
        SDL_ConvertPixels(r.Width(), r.Height(), SDL_PIXELFORMAT_ARGB8888, from, canvas.Width() * 4, format, to,
                          s->pitch);
      }
      shown.push_back({r.left, r.top, r.Width(), r.Height()});
    }
    if (shown.empty()) return;
    SDL_UpdateWindowSurfaceRects(n.window, shown.data(), static_cast<int>(shown.size()));
    if (auto first = std::exchange(FirstFrame(), nullptr)) first();
  }

  // The whole last frame again (the display lost it, or the surface is new).
  static void ShowAgain(Native& n, CPaintManagerUI& pm) {
    const render::Canvas& canvas = pm.GetSurface().GetCanvas();
    n.surface = nullptr;
    PutOnScreen(n, canvas, {{0, 0, canvas.Width(), canvas.Height()}});
  }

  // The kit window behind an SDL window id, the paint manager its input goes to, and its native window.
  std::tuple<CWindowWnd*, CPaintManagerUI*, Native*> ByWindowId(uint32_t id) {
    for (auto& [handle, n] : natives_) {
      if (n.window != nullptr && SDL_GetWindowID(n.window) == id) {
        CWindowWnd* w = CWindowWnd::FromHandle(handle);
        CPaintManagerUI* pm = w != nullptr ? PaintManagerOf(handle) : nullptr;
        if (pm == nullptr) return {nullptr, nullptr, nullptr};
        return {w, pm, &n};
      }
    }
    return {nullptr, nullptr, nullptr};
  }

  // Reads the display connection once (on X only when the loop saw it ready
  // or the client library holds events: an empty connection is not read),
  // then handles what SDL has queued.
  bool Pump(bool readDisplay) {
    if (!x11_ || readDisplay || displayReadable_ || x11_->EventsQueued()) {
      displayReadable_ = false;
      SDL_PumpEvents();
    }
    bool handled = false;
    if (adopted_ != nullptr && adopted_->TakeCloseRequest()) {
      // The window manager's close command, sent to the window's maker: as SDL's close event.
      for (auto& [handle, n] : natives_) {
        if (n.early.get() != adopted_) continue;
        if (CWindowWnd* w = CWindowWnd::FromHandle(handle)) {
          EndPresses(handle);
          w->PostMessage(WM_CLOSE, 0, 0);
          handled = true;
        }
        break;
      }
    }
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
      Handle(e);
      handled = true;
    }
    return handled;
  }

  static uint32_t KeyState() {
    const SDL_Keymod mod = SDL_GetModState();
    uint32_t s = 0;
    if ((mod & KMOD_SHIFT) != 0) s |= kKeyShift;
    if ((mod & KMOD_CTRL) != 0) s |= kKeyControl;
    if ((mod & KMOD_ALT) != 0) s |= kKeyAlt;
    return s;
  }

  static TEventUI MakeEvent(UiEvent type, Point at) {
    TEventUI ev;
    ev.type = type;
    ev.mouse = at;
    ev.keyState = KeyState();
    return ev;
  }

  // The caption drag ends and the pointer is the desktop's again.
  static void EndDrag(Native& n) {
    if (!n.dragging) return;
    n.dragging = false;
    SDL_CaptureMouse(SDL_FALSE);
  }

  // Whatever a left press began in the window (a caption drag, a control
  // holding the capture) ends: its release was missed or cannot come. A
  // drag left marked would take the next click's release for its own, a
  // capture would keep the next moves and release from other controls.
  void EndPresses(HWND handle) {
    if (Native* n = Find(handle)) EndDrag(*n);
    if (CPaintManagerUI* pm = PaintManagerOf(handle)) pm->CancelCapture();
  }

  // The same in every window of the program, but `except`.
  void EndPressesElsewhere(HWND except) {
    std::vector<HWND> handles;
    for (const auto& [handle, n] : natives_) {
      if (handle != except) handles.push_back(handle);
    }
    for (const HWND handle : handles) EndPresses(handle);
  }

  // A window disabled by its modal dialog takes no input: the dialog comes forward instead.
  void RaiseModalOf(CWindowWnd& w) {
    for (CWindowWnd* other : CWindowWnd::AllWindows()) {
      if (other->IsModal() && other->GetOwner() == w.GetWindowHandle()) {
        if (Native* n = Find(other->GetWindowHandle())) SDL_RaiseWindow(n->window);
      }
    }
  }

  void Handle(const SDL_Event& event) {
    SDL_Event e = event;
    if (!drops_.empty()) ToOwner(e);
    switch (e.type) {
      case SDL_WINDOWEVENT:
        OnWindowEvent(e.window);
        break;
      case SDL_MOUSEMOTION:
        OnMouseMotion(e.motion);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        OnMouseButton(e.button);
        break;
      case SDL_MOUSEWHEEL:
        OnWheel(e.wheel);
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        OnKey(e.key);
        break;
      case SDL_TEXTINPUT:
        OnText(e.text);
        break;
      default:
        break;
    }
  }

  void OnWindowEvent(const SDL_WindowEvent& e) {
    if (e.event == SDL_WINDOWEVENT_FOCUS_LOST) {
      // Focus going to another program: once it has settled, popups and drop-downs close.
      UiLoop::Instance().Post([] {
        if (auto* p = Self(); p != nullptr && SDL_GetKeyboardFocus() == nullptr) p->CloseTransients();
      });
    }
    auto [w, pmp, n] = ByWindowId(e.windowID);
    if (w == nullptr) return;
    if (n->popup) {
      // The kit places and draws popups; the display only asks for their pixels again.
      if (e.event == SDL_WINDOWEVENT_EXPOSED) {
        popupsDirty_ = true;
        ShowPopups();
      }
      if (e.event == SDL_WINDOWEVENT_LEAVE && pmp->GetCapture() == nullptr) pmp->SetHot(nullptr);
      return;
    }
    switch (e.event) {
      case SDL_WINDOWEVENT_FOCUS_LOST:
      case SDL_WINDOWEVENT_HIDDEN:
      case SDL_WINDOWEVENT_MINIMIZED:
        // The release may now go to another program, or nowhere the window hears it.
        EndPresses(w->GetWindowHandle());
        break;
      case SDL_WINDOWEVENT_CLOSE:
        EndPresses(w->GetWindowHandle());
        w->PostMessage(WM_CLOSE, 0, 0);
        break;
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        // Sized or maximised by the user through the window manager: the kit lays the window out anew.
        if (e.data1 != n->kitRect.Width() || e.data2 != n->kitRect.Height()) {
          w->ResizeClient({e.data1, e.data2});
          n->kitRect = w->GetWindowRect();
        }
        ShowAgain(*n, *pmp);
        break;
      case SDL_WINDOWEVENT_EXPOSED:
        ShowAgain(*n, *pmp);
        break;
      case SDL_WINDOWEVENT_LEAVE:
        if (pmp->GetCapture() == nullptr) pmp->SetHot(nullptr);
        break;
      case SDL_WINDOWEVENT_MOVED:
        if (e.data1 != n->kitRect.left || e.data2 != n->kitRect.top) {
          w->MoveWindow(e.data1, e.data2);
          n->kitRect = w->GetWindowRect();
        }
        break;
      default:
        break;
    }
  }

  static Point ScreenPoint(const Native& n, int x, int y) {
    int wx = 0;
    int wy = 0;
    SDL_GetWindowPosition(n.window, &wx, &wy);
    return {wx + x, wy + y};
  }

  void OnMouseMotion(const SDL_MouseMotionEvent& e) {
    auto [w, pmp, n] = ByWindowId(e.windowID);
    if (w == nullptr) return;
    const Point screen = ScreenPoint(*n, e.x, e.y);
    platform::DispatchMouseEvent(platform::WM_MOUSEMOVE, 0, screen.x, screen.y);
    // The left button is up though no release came: nothing it began goes on.
    if ((e.state & SDL_BUTTON_LMASK) == 0) {
      const HWND self = w->GetWindowHandle();
      EndPresses(self);
      EndPressesElsewhere(self);
      if (CWindowWnd::FromHandle(self) != w) return;  // the control's ending closed the window
    }
    if (n->dragging) {
      // The grabbed point stays under the pointer.
      int wx = 0;
      int wy = 0;
      SDL_GetWindowPosition(n->window, &wx, &wy);
      const int x = wx + e.x - n->dragOffset.x;
      const int y = wy + e.y - n->dragOffset.y;
      SDL_SetWindowPosition(n->window, x, y);
      w->MoveWindow(x, y);
      n->kitRect = w->GetWindowRect();
      return;
    }
    CPaintManagerUI& pm = *pmp;
    if (!w->IsWindowEnabled()) return;
    const Point at{e.x, e.y};
    if (CControlUI* captured = pm.GetCapture()) {
      pm.DeliverUserEvent(captured, MakeEvent(UiEvent::MouseMove, at));
      return;
    }
    CControlUI* hit = pm.FindControlAt(at);
    if (hit == nullptr) {
      pm.SetHot(nullptr);
      return;
    }
    if (!pm.DeliverUserEvent(hit, MakeEvent(UiEvent::MouseMove, at))) pm.SetHot(nullptr);
  }

  // The window, other than `except`, where a left press still holds a
  // caption drag or a control's capture.
  Native* PressHolder(HWND except) {
    for (auto& [handle, n] : natives_) {
      if (handle == except) continue;
      const CPaintManagerUI* pm = PaintManagerOf(handle);
      if (n.dragging || (pm != nullptr && pm->GetCapture() != nullptr)) return &n;
    }
    return nullptr;
  }

  void OnMouseButton(const SDL_MouseButtonEvent& e) {
    auto [w, pmp, n] = ByWindowId(e.windowID);
    if (w == nullptr) return;
    const bool down = e.type == SDL_MOUSEBUTTONDOWN;
    const Point screen = ScreenPoint(*n, e.x, e.y);
    if (e.button == SDL_BUTTON_LEFT && !down && !n->dragging && pmp->GetCapture() == nullptr) {
      // A release belongs to the press it ends, wherever the display
      // reports it (the pointer grabbed for another of the program's
      // windows): the window whose caption or control the press holds gets it.
      if (Native* holder = PressHolder(w->GetWindowHandle())) {
        SDL_MouseButtonEvent there = e;
        there.windowID = SDL_GetWindowID(holder->window);
        int x = 0;
        int y = 0;
        SDL_GetWindowPosition(holder->window, &x, &y);
        there.x = screen.x - x;
        there.y = screen.y - y;
        OnMouseButton(there);
        return;
      }
    }
    uint32_t msg = 0;
    uint32_t data = 0;
    switch (e.button) {
      case SDL_BUTTON_LEFT:
        msg = down ? platform::WM_LBUTTONDOWN : platform::WM_LBUTTONUP;
        break;
      case SDL_BUTTON_RIGHT:
        msg = down ? platform::WM_RBUTTONDOWN : platform::WM_RBUTTONUP;
        break;
      case SDL_BUTTON_MIDDLE:
        msg = down ? platform::WM_MBUTTONDOWN : platform::WM_MBUTTONUP;
        break;
      case SDL_BUTTON_X1:
      case SDL_BUTTON_X2:
        msg = down ? platform::WM_XBUTTONDOWN : platform::WM_XBUTTONUP;
        data = (e.button == SDL_BUTTON_X1 ? platform::XBUTTON1 : platform::XBUTTON2) << 16;
        break;
      default:
        break;
    }
    if (msg != 0) platform::DispatchMouseEvent(msg, data, screen.x, screen.y);

    CPaintManagerUI& pm = *pmp;
    const HWND self = w->GetWindowHandle();
    if (e.button == SDL_BUTTON_LEFT) {
      if (down) {
        // A press while an earlier one is still marked: that one's release
        // was missed. It ends, and this press is handled as any other.
        EndPresses(self);
        EndPressesElsewhere(self);
      } else {
        // A release ends the drag whether or not the window takes input now.
        EndPressesElsewhere(self);
        if (n->dragging) {
          EndDrag(*n);
          return;
        }
        if (!w->IsWindowEnabled()) {
          // As a window that stops taking input loses the capture: the control does not act.
          pm.CancelCapture();
          return;
        }
      }
      if (CWindowWnd::FromHandle(self) != w) return;  // a control's ending closed the window
    }
    if (!w->IsWindowEnabled()) {
      if (down) RaiseModalOf(*w);
      return;
    }
    if (down) {
      // A press takes the kit's focus to its window: a popup elsewhere hears WM_KILLFOCUS and closes.
      const HWND handle = w->GetWindowHandle();
      if (GetFocusWindow() != handle) SetFocusWindow(handle);
      if (CWindowWnd::FromHandle(handle) != w) return;
    }
    const Point at{e.x, e.y};
    CControlUI* hit = pm.FindControlAt(at);
    if (e.button == SDL_BUTTON_LEFT) {
      if (down) {
        const Rect cap = pm.GetCaptionRect();
        const Size client = pm.GetClientSize();
        const bool inCaption = at.x >= cap.left && at.x < client.cx - cap.right && at.y >= cap.top && at.y < cap.bottom;
        if (inCaption && !TakesPress(hit)) {
          n->dragging = true;
          n->dragOffset = at;
          SDL_CaptureMouse(SDL_TRUE);
          return;
        }
        if (hit == nullptr) {
          pm.SetFocus(nullptr);
          return;
        }
        pm.DeliverUserEvent(hit, MakeEvent(e.clicks >= 2 ? UiEvent::DoubleClick : UiEvent::ButtonDown, at));
        if (e.clicks >= 2) pm.SetCapture(hit);
      } else {
        CControlUI* target = pm.GetCapture() != nullptr ? pm.GetCapture() : hit;
        if (target == nullptr) return;
        TEventUI up = MakeEvent(UiEvent::ButtonUp, at);
        if (!pm.DeliverUserEvent(target, up) && target == pm.GetCapture()) {
          // The press may have hidden or disabled it; the captured control still hears the release.
          up.sender = target;
          target->Event(up);
        }
        pm.SetCapture(nullptr);
      }
    } else if (e.button == SDL_BUTTON_RIGHT && hit != nullptr) {
      pm.DeliverUserEvent(hit, MakeEvent(down ? UiEvent::RightButtonDown : UiEvent::RightButtonUp, at));
    }
  }

  void OnWheel(const SDL_MouseWheelEvent& e) {
    auto [w, pmp, n] = ByWindowId(e.windowID);
    if (w == nullptr) return;
    int x = 0;
    int y = 0;
    SDL_GetMouseState(&x, &y);
    // Over an open list the pointer is in the list's window: in its owner's coordinates.
    for (const auto& [combo, d] : drops_) {
      if (d.window != nullptr && d.window == SDL_GetMouseFocus()) {
        x += d.origin.x;
        y += d.origin.y;
      }
    }
    const int delta = e.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.y : e.y;
    const Point screen = ScreenPoint(*n, x, y);
    platform::DispatchMouseEvent(platform::WM_MOUSEWHEEL, static_cast<uint32_t>(static_cast<uint16_t>(delta * 120)) << 16,
                                 screen.x, screen.y);
    if (!w->IsWindowEnabled() || delta == 0) return;
    CPaintManagerUI& pm = *pmp;
    if (CControlUI* hit = pm.FindControlAt({x, y})) {
      TEventUI ev = MakeEvent(UiEvent::ScrollWheel, {x, y});
      ev.wParam = delta > 0 ? 0 : 1;
      pm.DeliverUserEvent(hit, ev);
    }
  }

  void OnKey(const SDL_KeyboardEvent& e) {
    const bool down = e.type == SDL_KEYDOWN;
    const uint32_t vk = VirtualKeyFromSdl(e.keysym.sym);
    const bool alt = (e.keysym.mod & KMOD_ALT) != 0;
    if (vk != 0) {
      platform::DispatchKeyboardEvent(down ? (alt ? platform::WM_SYSKEYDOWN : platform::WM_KEYDOWN)
                                           : (alt ? platform::WM_SYSKEYUP : platform::WM_KEYUP),
                                      vk);
    }
    if (CWindowWnd* popup = FocusedPopup()) {
      // Keys go to the popup that holds the focus, as its own key messages.
      if (vk != 0) popup->SendMessage(down ? WM_KEYDOWN : WM_KEYUP, vk, 0);
      return;
    }
    auto [w, pmp, n] = ByWindowId(e.windowID);
    if (w == nullptr || !w->IsWindowEnabled() || vk == 0) return;
    TEventUI ev;
    ev.type = down ? UiEvent::KeyDown : UiEvent::KeyUp;
    ev.key = static_cast<char16_t>(vk);
    ev.keyState = 0;
    if ((e.keysym.mod & KMOD_SHIFT) != 0) ev.keyState |= kKeyShift;
    if ((e.keysym.mod & KMOD_CTRL) != 0) ev.keyState |= kKeyControl;
    if (alt) ev.keyState |= kKeyAlt;
    pmp->DeliverKey(ev);
  }

  void OnText(const SDL_TextInputEvent& e) {
    if (CWindowWnd* popup = FocusedPopup()) {
      const CWideString text = FromUtf8(e.text);
      for (size_t i = 0; i < text.GetLength(); ++i) popup->SendMessage(WM_CHAR, text[i], 0);
      return;
    }
    auto [w, pmp, n] = ByWindowId(e.windowID);
    if (w == nullptr || !w->IsWindowEnabled()) return;
    CPaintManagerUI& pm = *pmp;
    const CWideString text = FromUtf8(e.text);
    for (size_t i = 0; i < text.GetLength(); ++i) {
      TEventUI ev = MakeEvent(UiEvent::Char, {});
      ev.key = text[i];
      pm.DeliverKey(ev);
    }
  }

 private:
  std::map<HWND, Native> natives_;
  struct Drop {
    SDL_Window* window = nullptr;
    HWND owner = 0;
    Point origin;  // where the list window's top-left lies in its owner's client coordinates
    bool shown = false;
    Native view;         // the list's window as frames reach it
    render::Canvas list;  // the list as last shown
    Rect box;             // where the list lay in its owner's client area when last shown
    Rect at;              // where its window is on the screen
    bool whole = true;    // the next showing puts all of it (new, or lost by the display)
  };
  std::map<CComboUI*, Drop> drops_;
  bool popupsDirty_ = false;  // a popup's pixels or what lies beneath changed
  bool started_ = false;
  // Waking the loop from any thread.
  std::mutex wakeMutex_;
  std::condition_variable wakeCv_;
  bool awake_ = false;  // started and not shut down
  bool woken_ = false;
  uint32_t wakeEvent_ = 0;
  int wakeFd_ = -1;  // written by Wake, polled by WaitOnX11
  // The X display the windows are on, once the first one is; the loop then sleeps in WaitOnX11.
  std::optional<X11Connection> x11_;
  std::atomic<bool> pollsX11_{false};
  std::future<bool> videoStarting_;  // SDL's video coming up on a helper thread
  std::promise<void> sdlGo_;         // to that thread: load SDL now
  bool sdlReleased_ = false;
  std::string videoError_;           // why it did not, set before the future is ready
  std::string videoDriver_;          // SDL_HINT_VIDEODRIVER's value, set before the start
  std::atomic<bool> sdlUp_{false};    // SDL's events may take a wake event
  bool onX11_ = false;                // SDL's video driver is X11's
  // The window whose first frame was drawn while SDL's video came up, and the memory made for its image.
  struct Early {
    HWND window = 0;
    std::shared_ptr<X11Frame::Ahead> memory;
  };
  Early early_;
  // The kit's own connection to the display, opened before SDL's; the
  // program's first window is made there while SDL still comes up.
  std::shared_ptr<void> held_;
  struct First {
    HWND window = 0;
    std::shared_ptr<X11EarlyWindow> native;
    bool shown = false;
  };
  First first_;                         // made ahead or shown, not yet taken over by SDL
  X11EarlyWindow* adopted_ = nullptr;   // taken over: its connection still hears the close request
  bool displayReadable_ = false;  // the last sleep ended with the connection ready
};

PresenterKind gKind = PresenterKind::Headless;
std::string gError;

}  // namespace

void OnFirstFrame(std::function<void()> handler) { FirstFrame() = std::move(handler); }

PresenterKind ChoosePresenter(const char* display, const char* waylandDisplay, const char* headless) {
  if (headless != nullptr && std::strcmp(headless, "1") == 0) return PresenterKind::Headless;
  const bool hasDisplay = (display != nullptr && *display != '\0') || (waylandDisplay != nullptr && *waylandDisplay != '\0');
  return hasDisplay ? PresenterKind::Sdl : PresenterKind::Headless;
}

PresenterKind StartPresenter(StartMode mode) {
  StopPresenter();
  gError.clear();
  if (ChoosePresenter(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"), std::getenv("KELVORIN_HEADLESS")) ==
      PresenterKind::Headless) {
    return gKind;
  }
  UseUtf8Locale();
  auto sdl = std::make_shared<SdlPresenter>();
  // The display the environment names, not whatever else SDL could find (a console framebuffer).
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const std::string driver = asked != nullptr ? asked : wayland != nullptr && *wayland != '\0' ? "wayland,x11" : "x11";
  if (asked == nullptr) sdl->SetVideoDriver(driver);
  SetPresenter(sdl);
  // On X the display's answer is all the caller waits for.
  if (mode == StartMode::Background && driver == "x11" && CWindowWnd::AllWindows().empty()) {
    // The display is asked first, alone: SDL's library (and the fifty it
    // loads) would slow its answer, and a display that does not answer
    // needs no SDL.
    std::shared_ptr<void> held = X11Connection::Hold();
    if (held == nullptr) {
      gError = "the display does not answer";
      SetPresenter(nullptr);
      return PresenterKind::NoDisplay;
    }
    sdl->StartInBackground(std::move(held));
    UiLoop::Instance().SetWaiter(sdl);
    gKind = PresenterKind::Sdl;
    return gKind;
  }
  if (!sdl->Start()) {
    gError = sdl->VideoError();
    SetPresenter(nullptr);
    return PresenterKind::NoDisplay;
  }
  UiLoop::Instance().SetWaiter(sdl);
  gKind = PresenterKind::Sdl;
  // Windows already open get their native window now.
  sdl->Sync();
  return gKind;
}

void StopPresenter() {
  UiLoop::Instance().SetWaiter(nullptr);
  if (auto* p = SdlPresenter::Self()) p->Shutdown();
  SetPresenter(nullptr);
  gKind = PresenterKind::Headless;
}

PresenterKind CurrentPresenter() { return gKind; }

std::string PresenterError() { return gError; }

void UseUtf8Locale() {
  // Only the character type: numbers keep the C spelling everywhere (files, skin, devices).
  const char* now = std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  if (now != nullptr && codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0) return;
  // The user's locale is not UTF-8 (or not installed): text is UTF-8 all the same.
  std::setlocale(LC_CTYPE, "C.UTF-8");
}

void SetWindowIconImage(const CWideString& skinFile) { gIconFile = skinFile; }

bool HasNativeWindow(HWND window) {
  auto* p = SdlPresenter::Self();
  return p != nullptr && p->Find(window) != nullptr;
}

std::string NativeWindowTitle(HWND window) {
  auto* p = SdlPresenter::Self();
  Native* n = p ? p->Find(window) : nullptr;
  return n ? SDL_GetWindowTitle(n->window) : std::string();
}

uint32_t NativeWindowId(HWND window) {
  auto* p = SdlPresenter::Self();
  Native* n = p ? p->Find(window) : nullptr;
  return n ? SDL_GetWindowID(n->window) : 0;
}

std::string NativeWindowExportHandle(HWND window) {
  auto* p = SdlPresenter::Self();
  Native* n = p ? p->Find(window) : nullptr;
  if (n == nullptr) return {};
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(n->window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return {};
  char text[32];
  std::snprintf(text, sizeof text, "x11:%lx", static_cast<unsigned long>(info.info.x11.window));
  return text;
}

bool MinimizeWindow(HWND window) {
  auto* p = SdlPresenter::Self();
  Native* n = p ? p->Find(window) : nullptr;
  if (n == nullptr) return false;
  SDL_MinimizeWindow(n->window);
  return true;
}

bool IsNativeMinimized(HWND window) {
  auto* p = SdlPresenter::Self();
  Native* n = p ? p->Find(window) : nullptr;
  return n != nullptr && (SDL_GetWindowFlags(n->window) & SDL_WINDOW_MINIMIZED) != 0;
}

bool IsNativeTopmost(HWND window) {
  auto* p = SdlPresenter::Self();
  Native* n = p ? p->Find(window) : nullptr;
  return n != nullptr && (SDL_GetWindowFlags(n->window) & SDL_WINDOW_ALWAYS_ON_TOP) != 0;
}

uint32_t DropDownWindowId(const CComboUI& combo) {
  auto* p = SdlPresenter::Self();
  SDL_Window* window = p != nullptr ? p->DropDownWindow(combo) : nullptr;
  return window != nullptr ? SDL_GetWindowID(window) : 0;
}

void PumpPresenter() {
  if (auto* p = SdlPresenter::Self()) p->DispatchNow();
}

}  // namespace kit::desktop
