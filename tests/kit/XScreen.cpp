/*
 * Reads window geometry, stacking and the pointer from the X server, and clicks and sends requests
 * as an outside client would. Outside OtherProgram, each question or request uses short-lived
 * connections, and what is sent is synced before they close, so the server has handled it on
 * return. What the window manager or the program does in answer may come later. OtherProgram keeps
 * one connection for its whole life, because its window lives on it.
 */
#include "tests/kit/XScreen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <initializer_list>

#include "tests/kit/XProperty.h"

namespace xtest {
namespace {

// A connection of the test's own for one question.
class Connection {
 public:
  Connection() : display_(XOpenDisplay(nullptr)) {}
  ~Connection() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  Display* operator->() const { return display_; }
  operator Display*() const { return display_; }

 private:
  Display* display_;
};

}  // namespace

kit::Rect WorkArea() {
  Connection display;
  if (display == nullptr) return {};
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  kit::Rect area;
  if (XGetWindowProperty(display, DefaultRootWindow(static_cast<Display*>(display)),
                         XInternAtom(display, "_NET_WORKAREA", False), 0, 4, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) == Success &&
      data != nullptr && count >= 4 && format == 32) {
    const auto* v = reinterpret_cast<const long*>(data);
    // The property gives x, y, width and height, so 0, 24, 1280, 1000 becomes the edges {0, 24,
    // 1280, 1024}. Only the first four values are asked for, which is the first desktop.
    area = {static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[0] + v[2]),
            static_cast<int>(v[1] + v[3])};
  }
  if (data != nullptr) XFree(data);
  return area;
}

kit::Rect WindowOnScreen(unsigned long window) {
  Connection display;
  if (display == nullptr) return {};
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes) == 0) return {};
  int x = 0;
  int y = 0;
  Window child = 0;
  // The attributes place the window relative to its parent, which may be the window manager's
  // frame, so the position is translated to the root and only the size is taken from them.
  XTranslateCoordinates(display, window, DefaultRootWindow(static_cast<Display*>(display)), 0, 0, &x, &y, &child);
  return {x, y, x + attributes.width, y + attributes.height};
}

bool WindowViewable(unsigned long window) {
  Connection display;
  XWindowAttributes attributes;
  return display != nullptr && XGetWindowAttributes(display, window, &attributes) != 0 &&
         attributes.map_state == IsViewable;
}

bool WindowOnTopAt(unsigned long window, kit::Point at) {
  Connection display;
  if (display == nullptr) return false;
  const Window root = DefaultRootWindow(static_cast<Display*>(display));
  int x = 0;
  int y = 0;
  Window top = 0;
  // Root to root leaves the point as it is; the call is made for its last result, the root's child
  // that holds the point. A bare root there gives 0.
  if (!XTranslateCoordinates(display, root, root, at.x, at.y, &x, &y, &top) || top == 0) return false;
  // The window's ancestor just below the root.
  Window w = window;
  // Climbs until the parent is the root: for a window in a frame, w ends as the frame, which is
  // what the point gave above. The root itself has parent 0 and ends the loop without matching.
  for (;;) {
    Window parentRoot = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, w, &parentRoot, &parent, &children, &count)) return false;
    if (children != nullptr) XFree(children);
    if (parent == root || parent == 0) break;
    w = parent;
  }
  return w == top;
}

namespace {

// Runs `fake` on a connection of its own when the server has XTest, then
// waits until the server has taken the events; false without XTest.
template <class Fake>
bool WithXTest(Fake fake) {
  Connection display;
  int event = 0;
  int error = 0;
  int major = 0;
  int minor = 0;
  if (display == nullptr || !XTestQueryExtension(display, &event, &error, &major, &minor)) return false;
  fake(static_cast<Display*>(display));
  XSync(display, False);
  return true;
}

}  // namespace

bool ClickAt(kit::Point at) {
  return WithXTest([at](Display* display) {
    // The -1 keeps the screen the pointer is on. The sync makes sure the move is done before the
    // press, which lands wherever the pointer is.
    XTestFakeMotionEvent(display, -1, at.x, at.y, CurrentTime);
    XSync(display, False);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
  });
}

bool MovePointer(kit::Point to) {
  return WithXTest([to](Display* display) { XTestFakeMotionEvent(display, -1, to.x, to.y, CurrentTime); });
}

bool PressLeftButton(bool down) {
  // Press and release are separate calls, so a drag is a press, moves, then a release.
  return WithXTest([down](Display* display) { XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime); });
}

kit::Point PointerOnScreen() {
  Connection display;
  if (display == nullptr) return {};
  Window root = 0;
  Window child = 0;
  int x = 0;
  int y = 0;
  int wx = 0;
  int wy = 0;
  unsigned int mask = 0;
  XQueryPointer(display, DefaultRootWindow(static_cast<Display*>(display)), &root, &child, &x, &y, &wx, &wy, &mask);
  return {x, y};
}

OtherProgram::OtherProgram(kit::Rect at) : display_(XOpenDisplay(nullptr)) {
  auto* display = static_cast<Display*>(display_);
  if (display == nullptr) return;
  const Window root = DefaultRootWindow(display);
  window_ = XCreateSimpleWindow(display, root, at.left, at.top, static_cast<unsigned>(at.Width()),
                                static_cast<unsigned>(at.Height()), 0, 0, 0x808080);
  XSizeHints size{};
  // Asks the window manager to keep the position given instead of choosing one. The hints are set
  // before mapping because it reads them when the window is mapped.
  size.flags = USPosition | PPosition;
  size.x = at.left;
  size.y = at.top;
  XSetWMNormalHints(display, window_, &size);
  XWMHints hints{};
  hints.flags = InputHint;
  hints.input = True;
  XSetWMHints(display, window_, &hints);
  XStoreName(display, window_, "other program");
  XMapWindow(display, window_);
  // The sync covers the map request only; the window manager may show the window later, so Shown
  // can be false at first.
  XSync(display, False);
}

OtherProgram::~OtherProgram() {
  auto* display = static_cast<Display*>(display_);
  if (display == nullptr) return;
  if (window_ != 0) XDestroyWindow(display, window_);
  XCloseDisplay(display);
}

bool OtherProgram::Shown() const { return window_ != 0 && WindowViewable(window_); }

bool OtherProgram::Focused() const { return window_ != 0 && FocusedWindow() == window_; }

namespace {

// A client message of `type` about `window`, sent to `to` for the clients
// that listen with `mask` there (none: the window's maker alone hears it).
bool SendClientMessage(unsigned long window, unsigned long to, long mask, const char* type,
                       std::initializer_list<long> data) {
  Connection display;
  if (display == nullptr) return false;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(display, type, False);
  e.xclient.format = 32;
  int i = 0;
  // The message has room for five longs, so data may hold at most five; those not given stay zero.
  for (const long value : data) e.xclient.data.l[i++] = value;
  const bool sent = XSendEvent(display, to, False, mask, &e) != 0;
  XSync(display, False);
  return sent;
}

// Atom numbers are the server's, the same for all its clients, so one stays valid after this
// connection closes.
Atom AtomOf(const char* name) {
  Connection display;
  return display != nullptr ? XInternAtom(display, name, False) : None;
}

Window Root() {
  Connection display;
  return display != nullptr ? DefaultRootWindow(static_cast<Display*>(display)) : None;
}

}  // namespace

bool AskToMaximise(unsigned long window) {
  // Window managers listen on the root with these masks, so the request goes there and names the
  // window inside the message.
  return SendClientMessage(window, Root(), SubstructureRedirectMask | SubstructureNotifyMask, "_NET_WM_STATE",
                           {1,  // add
                            static_cast<long>(AtomOf("_NET_WM_STATE_MAXIMIZED_VERT")),
                            static_cast<long>(AtomOf("_NET_WM_STATE_MAXIMIZED_HORZ")),
                            1});  // a normal program
}

bool SendCloseRequest(unsigned long window) {
  return SendClientMessage(window, window, NoEventMask, "WM_PROTOCOLS",
                           {static_cast<long>(AtomOf("WM_DELETE_WINDOW")), CurrentTime});
}

bool SetWorkArea(const std::vector<long>& area) {
  Connection display;
  if (display == nullptr) return false;
  const Atom workArea = XInternAtom(display, "_NET_WORKAREA", False);
  const Window root = DefaultRootWindow(static_cast<Display*>(display));
  if (area.empty()) {
    XDeleteProperty(display, root, workArea);
  } else {
    // Format 32 takes an array of longs, and the count is in items, not bytes.
    XChangeProperty(display, root, workArea, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(area.data()), static_cast<int>(area.size()));
  }
  XSync(display, False);
  return true;
}

}  // namespace xtest
