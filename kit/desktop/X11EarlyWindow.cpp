/*
 * Finds the first monitor's bounds and work area, and brings a window from creation to its first
 * frame on a given X connection before SDL takes it over. Prepare starts a helper thread that
 * reports twice: once when the window exists, which is all Map waits for, and again when its image
 * is warmed, which ShowFirstFrame waits for because it draws into that image. ReadEvents drains
 * the connection into two flags, one read by ShowFirstFrame and the other by TakeCloseRequest. The
 * order is Prepare, Map, ShowFirstFrame, HandOver; after HandOver the frame is gone and
 * ShowFirstFrame returns false.
 */
#include "kit/desktop/X11EarlyWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <climits>
#include <cstring>

#include "kit/desktop/SdlApi.h"
#include "kit/desktop/X11Window.h"

namespace kit::desktop {

namespace {

Atom A(Display* display, const char* name) { return XInternAtom(display, name, False); }

// The events SDL selects on the windows it makes itself.
constexpr long kSdlWindowEvents = FocusChangeMask | EnterWindowMask | LeaveWindowMask | ExposureMask |
                                  ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                                  KeyReleaseMask | PropertyChangeMask | StructureNotifyMask | KeymapStateMask;

// Rectangles that only touch, or miss each other, give the empty Rect rather than one with
// negative sides.
Rect Intersect(const Rect& a, const Rect& b) {
  const Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
  return r.right > r.left && r.bottom > r.top ? r : Rect{};
}

}  // namespace

bool X11FirstDisplay(void* connection, Rect& bounds, Rect& workArea) {
  auto* display = static_cast<Display*>(connection);
  if (display == nullptr) return false;
  const Window root = DefaultRootWindow(display);
  bounds = {0, 0, DisplayWidth(display, DefaultScreen(display)), DisplayHeight(display, DefaultScreen(display))};
  int eventBase = 0;
  int errorBase = 0;
  int major = 0;
  int minor = 0;
  // XRRGetMonitors needs RandR 1.5 on the server; with less, the whole-screen bounds set above
  // stand.
  if (XRRQueryExtension(display, &eventBase, &errorBase) && XRRQueryVersion(display, &major, &minor) &&
      (major > 1 || (major == 1 && minor >= 5))) {
    int count = 0;
    if (XRRMonitorInfo* monitors = XRRGetMonitors(display, root, True, &count)) {
      const XRRMonitorInfo* chosen = count > 0 ? &monitors[0] : nullptr;
      for (int i = 0; i < count; ++i) {
        if (monitors[i].primary) {
          chosen = &monitors[i];
          break;
        }
      }
      // A monitor without a size leaves the whole-screen bounds in place.
      if (chosen != nullptr && chosen->width > 0 && chosen->height > 0) {
        bounds = {chosen->x, chosen->y, chosen->x + chosen->width, chosen->y + chosen->height};
      }
      XRRFreeMonitors(monitors);
    }
  }
  if (bounds.right <= bounds.left || bounds.bottom <= bounds.top) return false;
  // The work area of the first desktop, inside those bounds.
  workArea = bounds;
  Atom type = 0;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  // The property holds four numbers (x, y, width, height) per desktop, so reading four from offset
  // 0 takes the first desktop's.
  if (XGetWindowProperty(display, root, A(display, "_NET_WORKAREA"), 0, 4, False, AnyPropertyType, &type, &format,
                         &items, &after, &data) == Success &&
      data != nullptr) {
    if (format == 32 && items >= 4) {
      // Xlib hands out format 32 data as an array of C long, even where long has 64 bits.
      const auto* p = reinterpret_cast<const long*>(data);
      // Halving the limits keeps the position plus size sums below within int, whatever the
      // property holds.
      const auto clamp = [](long v) { return static_cast<int>(std::clamp<long>(v, INT_MIN / 2, INT_MAX / 2)); };
      const Rect usable{clamp(p[0]), clamp(p[1]), clamp(p[0]) + clamp(p[2]), clamp(p[1]) + clamp(p[3])};
      // The work area spans all monitors, hence the cut: bounds {1920, 0, 3840, 1080} and usable
      // {0, 0, 3840, 1050} give {1920, 0, 3840, 1050}. It is empty when the two don't meet.
      workArea = Intersect(bounds, usable);
    }
    XFree(data);
  }
  return true;
}

std::shared_ptr<X11EarlyWindow> X11EarlyWindow::Prepare(std::shared_ptr<void> connection, Size client) {
  if (connection == nullptr || client.cx <= 0 || client.cy <= 0) return nullptr;
  std::shared_ptr<X11EarlyWindow> early(new X11EarlyWindow());
  early->display_ = std::move(connection);
  early->madeSignal_ = early->windowMade_.get_future();
  // The helper gets a plain pointer, so it doesn't keep the object alive; the destructor waits for
  // it instead.
  early->prepared_ = std::async(std::launch::async, [early = early.get(), client] { return early->Make(client); });
  return early;
}

bool X11EarlyWindow::Make(Size client) {
  const bool made = MakeWindow(client);
  // Set on failure too, so that a caller waiting in Made() is released either way.
  windowMade_.set_value(made);  // the window can be shown from now on
  if (!made) return false;
  // Its image's pages are present on both sides before the first frame goes into it.
  if (shared_) frame_->Warm();
  XSync(static_cast<Display*>(display_.get()), False);
  return true;
}

bool X11EarlyWindow::MakeWindow(Size client) {
  auto* display = static_cast<Display*>(display_.get());
  // One round trip for every name the window's properties use.
  char* names[kAtomCount] = {const_cast<char*>("WM_PROTOCOLS"),         const_cast<char*>("WM_DELETE_WINDOW"),
                             const_cast<char*>("_MOTIF_WM_HINTS"),      const_cast<char*>("_NET_WM_WINDOW_TYPE"),
                             const_cast<char*>("_NET_WM_WINDOW_TYPE_NORMAL"), const_cast<char*>("_NET_WM_PID")};
  // This checks only the count. The names must also stand in the order of the Atoms enum, whose
  // values index atoms_.
  static_assert(sizeof atoms_ / sizeof atoms_[0] == kAtomCount);
  if (XInternAtoms(display, names, kAtomCount, False, atoms_) == 0) return false;
  const int screen = DefaultScreen(display);
  XSetWindowAttributes attributes{};
  // With no background the server paints nothing when the window appears, so no blank colour shows
  // before the first frame.
  attributes.background_pixmap = None;
  attributes.border_pixel = 0;
  // Until SDL takes it over: when it can be seen, and what the window manager asks of its maker.
  attributes.event_mask = ExposureMask | StructureNotifyMask;
  window_ = XCreateWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(client.cx),
                          static_cast<unsigned>(client.cy), 0, DefaultDepth(display, screen), InputOutput,
                          DefaultVisual(display, screen), CWBackPixmap | CWBorderPixel | CWEventMask, &attributes);
  if (window_ == 0) return false;
  frame_ = X11Frame::OnWindow(display, window_);
  // The window already exists here; window_ stays set and the destructor destroys it.
  if (!frame_) return false;
  // The image made and known to the server (when the server shares memory with us).
  shared_ = frame_->Memory(client.cx, client.cy).pixels != nullptr;
  return true;
}

bool X11EarlyWindow::Made() { return madeSignal_.valid() ? madeSignal_.get() : made_; }

// A future gives its result only once, so made_ keeps it for later calls.
bool X11EarlyWindow::Ready() {
  if (prepared_.valid()) made_ = prepared_.get();
  return made_;
}

// The properties go out before the map request, since a window manager reads them when it handles
// that request.
bool X11EarlyWindow::Map(const Look& look) {
  if (!Made()) return false;
  auto* display = static_cast<Display*>(display_.get());
  const Window window = window_;
  XMoveResizeWindow(display, window, look.rect.left, look.rect.top, static_cast<unsigned>(look.rect.Width()),
                    static_cast<unsigned>(look.rect.Height()));
  x11::SetTitle(display, window, look.title);
  x11::SetClass(display, window, look.instance, look.className);
  XWMHints hints{};
  hints.flags = InputHint | StateHint | WindowGroupHint;
  hints.input = True;
  hints.initial_state = NormalState;
  hints.window_group = window;
  XSetWMHints(display, window, &hints);
  XSizeHints size{};
  size.flags = USPosition;
  size.x = look.rect.left;
  size.y = look.rect.top;
  if (!look.sizable) {
    size.flags |= PMinSize | PMaxSize;
    // Equal minimum and maximum sizes are how a window manager is told that the size is fixed.
    size.min_width = size.max_width = look.rect.Width();
    size.min_height = size.max_height = look.rect.Height();
  } else if (look.minimum.cx > 0 && look.minimum.cy > 0) {
    size.flags |= PMinSize;
    size.min_width = look.minimum.cx;
    size.min_height = look.minimum.cy;
  }
  XSetWMNormalHints(display, window, &size);
  // No frame from the window manager: the skin draws its own.
  const long motif[5] = {1L << 1, 0, 0, 0, 0};
  // The first number, 1L << 1 = 2, marks the decorations field (the third) as given; its 0 asks
  // for none.
  XChangeProperty(display, window, atoms_[kMotif], atoms_[kMotif], 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(motif), 5);
  XChangeProperty(display, window, atoms_[kType], XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&atoms_[kNormal]), 1);
  const long pid = static_cast<long>(getpid());
  XChangeProperty(display, window, atoms_[kPid], XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  char host[256] = {};
  // The last byte is kept back, so a name cut short still ends in a zero for strlen.
  if (gethostname(host, sizeof host - 1) == 0) {
    XChangeProperty(display, window, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(host), static_cast<int>(std::strlen(host)));
  }
  // The close request (the window manager's close command) comes to the window's maker.
  XSetWMProtocols(display, window, &atoms_[kDelete], 1);
  XMapRaised(display, window);
  XFlush(display);
  mapped_ = true;
  return true;
}

X11EarlyWindow::~X11EarlyWindow() {
  auto* display = static_cast<Display*>(display_.get());
  // The helper writes window_ and frame_ through its plain pointer, so nothing here may be
  // released before it ends. The frame then goes before the window it draws on.
  if (prepared_.valid()) prepared_.wait();
  frame_.reset();
  if (display == nullptr || window_ == 0) return;
  XDestroyWindow(display, window_);
  XFlush(display);
}

void X11EarlyWindow::SetIcons(const std::vector<long>& icons) {
  x11::SetIcons(display_.get(), window_, icons);
}

void X11EarlyWindow::ReadEvents() {
  auto* display = static_cast<Display*>(display_.get());
  // XPending also flushes our requests and doesn't block. Events other than the two below are
  // dropped.
  while (XPending(display) > 0) {
    XEvent e;
    XNextEvent(display, &e);
    if (e.type == Expose && e.xexpose.window == window_) exposed_ = true;
    if (e.type == ClientMessage && e.xclient.window == window_ && e.xclient.message_type == atoms_[kProtocols] &&
        static_cast<Atom>(e.xclient.data.l[0]) == atoms_[kDelete]) {
      closeAsked_ = true;
    }
  }
}

bool X11EarlyWindow::ShowFirstFrame(const render::Canvas& canvas, int timeoutMs) {
  auto* display = static_cast<Display*>(display_.get());
  // Joins the helper, which may still be touching the image's pages.
  Ready();
  if (!mapped_ || !frame_) return false;
  // A window the window manager has not yet mapped would drop the pixels.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // Events are read before each sleep, because one already in Xlib's queue would not wake poll.
  // Other events wake it too, so the time left is worked out anew: with 200 ms allowed and a wake
  // at 50, the next sleep is at most 150.
  for (ReadEvents(); !exposed_; ReadEvents()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    // On a timeout the frame is still put, but the result is false.
    if (left <= 0) break;
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(left));
  }
  if (!frame_->Put(canvas, {{0, 0, canvas.Width(), canvas.Height()}})) return false;
  frame_->Finish();
  return exposed_;
}

void X11EarlyWindow::HandOver(SDL_Window* wrapped) {
  auto* display = static_cast<Display*>(display_.get());
  frame_.reset();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (wrapped != nullptr && SDL_GetWindowWMInfo(wrapped, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
    // Event masks are kept per connection, so this doesn't disturb ours. It comes before ours is
    // cleared, leaving no gap in which nobody listens.
    XSelectInput(info.info.x11.display, window_, kSdlWindowEvents);
    XFlush(info.info.x11.display);
  }
  // The close request still arrives: it is sent with an empty mask, which delivers it to the
  // connection that created the window.
  XSelectInput(display, window_, NoEventMask);
  XFlush(display);
}

int X11EarlyWindow::Fd() const { return ConnectionNumber(static_cast<Display*>(display_.get())); }

bool X11EarlyWindow::TakeCloseRequest() {
  ReadEvents();
  // Clears the flag as it is read; several requests since the last call count as one.
  return std::exchange(closeAsked_, false);
}

}  // namespace kit::desktop
