/*
 * Tells the window manager about a window by writing properties on it through Xlib: its role,
 * class, group, title and icons; activation goes as a message to the root window instead. A call
 * given an SDL window first resolves it to a display and window id, and does nothing when the
 * window is not on X11. Class, title and icons can also be set with a raw display and window id,
 * and their SDL forms forward to those. Nothing is kept between calls: what must survive a change
 * is read back from the server first. Requests are flushed at the end, since Xlib would otherwise
 * hold them in its buffer.
 */
#include "kit/desktop/X11Window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstring>

#include "kit/desktop/SdlApi.h"

namespace kit::desktop::x11 {

namespace {

// Converts to false unless both parts are set, so a caller can resolve and test in one condition.
struct Native {
  Display* display = nullptr;
  Window window = 0;
  explicit operator bool() const { return display != nullptr && window != 0; }
};

Native Of(SDL_Window* window) {
  Native n;
  if (window == nullptr) return n;
  SDL_SysWMinfo info;
  // SDL reads the version in the struct before filling it, so it must be set ahead of the call.
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return n;
  n.display = info.info.x11.display;
  n.window = info.info.x11.window;
  return n;
}

// False creates the atom when the server does not know the name yet, so the result can be written
// at once.
Atom A(Display* display, const char* name) { return XInternAtom(display, name, False); }

// The atoms a window's _NET_WM_STATE lists now (SDL writes some at creation).
std::vector<Atom> States(const Native& n) {
  std::vector<Atom> states;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  // The length 64 counts 32-bit units, so at most 64 atoms are read. A window without the property
  // gives an empty list.
  if (XGetWindowProperty(n.display, n.window, A(n.display, "_NET_WM_STATE"), 0, 64, False, XA_ATOM, &type, &format,
                         &count, &after, &data) == Success &&
      data != nullptr) {
    // Xlib hands out format 32 items as C longs, the size of an Atom, even where a long has 64
    // bits.
    if (format == 32) states.assign(reinterpret_cast<Atom*>(data), reinterpret_cast<Atom*>(data) + count);
    XFree(data);
  }
  return states;
}

// Latin-1 for titles Xlib cannot convert (no locale support): what it cannot hold becomes '?'.
std::string ToLatin1(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    uint32_t code = c;
    size_t length = 1;
    if (c >= 0xF0) {
      length = 4;
      // Any value above 0xFF serves here: three and four byte sequences lie outside Latin-1 and
      // become a single '?', so their bits are not decoded.
      code = 0x110000;
    } else if (c >= 0xE0) {
      length = 3;
      code = 0x10000;
    } else if (c >= 0xC0 && i + 1 < utf8.size()) {
      length = 2;
      // For é, bytes C3 A9, this gives (3 << 6) | 0x29 = 0xE9; for C4 80 it gives 0x100, which
      // becomes '?'.
      code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
    }
    out += code <= 0xFF ? static_cast<char>(code) : '?';
    i += length;
  }
  return out;
}

// Whether every character of the text is in Latin-1 (and so a STRING holds it).
bool FitsLatin1(const std::string& utf8) {
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) continue;
    // Lead bytes C2 and C3 cover U+0080 to U+00FF exactly; a cut-off or malformed pair also counts
    // as not fitting.
    if ((c != 0xC2 && c != 0xC3) || i + 1 >= utf8.size() || (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) != 0x80) {
      return false;
    }
    ++i;
  }
  return true;
}

}  // namespace

void SetRole(SDL_Window* window, const Role& role) {
  const Native n = Of(window);
  if (!n) return;
  if (const Native owner = Of(role.owner)) XSetTransientForHint(n.display, n.window, owner.window);
  if (role.dialog) {
    const Atom dialog = A(n.display, "_NET_WM_WINDOW_TYPE_DIALOG");
    XChangeProperty(n.display, n.window, A(n.display, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&dialog), 1);
  }
  // The property is replaced as a whole below, so the present states are read first and merged;
  // otherwise those SDL wrote would be lost.
  std::vector<Atom> states = States(n);
  auto add = [&](const char* name) {
    const Atom a = A(n.display, name);
    if (std::find(states.begin(), states.end(), a) == states.end()) states.push_back(a);
  };
  if (role.modal) add("_NET_WM_STATE_MODAL");
  if (role.skipTaskbar) {
    add("_NET_WM_STATE_SKIP_TASKBAR");
    add("_NET_WM_STATE_SKIP_PAGER");
  }
  if (role.owner != nullptr) {
    // Above its owner through being transient for it, not above every other program.
    std::erase(states, A(n.display, "_NET_WM_STATE_ABOVE"));
  }
  XChangeProperty(n.display, n.window, A(n.display, "_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(states.data()), static_cast<int>(states.size()));
  if (role.noFocusOnMap) {
    // A user time of zero asks the window manager not to focus the window when it is mapped. It
    // must be a long, because Xlib reads format 32 data in longs.
    const long never = 0;
    XChangeProperty(n.display, n.window, A(n.display, "_NET_WM_USER_TIME"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&never), 1);
  }
  XFlush(n.display);
}

void SetDropDownMenu(SDL_Window* window, SDL_Window* owner) {
  const Native n = Of(window);
  if (!n) return;
  if (const Native o = Of(owner)) XSetTransientForHint(n.display, n.window, o.window);
  const Atom type = A(n.display, "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU");
  XChangeProperty(n.display, n.window, A(n.display, "_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&type), 1);
  XFlush(n.display);
}

void SetClass(SDL_Window* window, const std::string& instance, const std::string& className) {
  const Native n = Of(window);
  if (n) SetClass(n.display, n.window, instance, className);
}

void SetClass(void* display, unsigned long window, const std::string& instance, const std::string& className) {
  const Native n{static_cast<Display*>(display), window};
  if (!n) return;
  XClassHint* hint = XAllocClassHint();
  if (hint == nullptr) return;
  // The hint takes non-const pointers, so it points into local copies that live past
  // XSetClassHint; XFree then releases only the struct.
  std::string name = instance;
  std::string cls = className;
  hint->res_name = name.data();
  hint->res_class = cls.data();
  XSetClassHint(n.display, n.window, hint);
  XFree(hint);
  XFlush(n.display);
}

void SetGroup(SDL_Window* window, SDL_Window* leader) {
  const Native n = Of(window);
  const Native lead = Of(leader);
  if (!n || !lead) return;
  // XSetWMHints writes the whole property, so existing hints are kept and only the group is added.
  // A window without hints gives null, and the zeroed struct stands in.
  XWMHints* hints = XGetWMHints(n.display, n.window);
  XWMHints fresh{};
  XWMHints* h = hints != nullptr ? hints : &fresh;
  h->flags |= WindowGroupHint;
  h->window_group = lead.window;
  XSetWMHints(n.display, n.window, h);
  if (hints != nullptr) XFree(hints);
  XFlush(n.display);
}

void SetTitle(SDL_Window* window, const std::string& utf8) {
  const Native n = Of(window);
  if (n) SetTitle(n.display, n.window, utf8);
}

void SetTitle(void* display, unsigned long window, const std::string& utf8) {
  const Native n{static_cast<Display*>(display), window};
  if (!n) return;
  std::string text = utf8;
  char* list[] = {text.data()};
  XTextProperty property{};
  // STRING when Latin-1 holds the title (written directly: the client
  // library's conversion first loads its locale tables, milliseconds),
  // COMPOUND_TEXT otherwise: both every X client reads.
  if (FitsLatin1(utf8)) {
    std::string latin1 = ToLatin1(utf8);
    XChangeProperty(n.display, n.window, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(latin1.data()), static_cast<int>(latin1.size()));
  } else if (Xutf8TextListToTextProperty(n.display, list, 1, XStdICCTextStyle, &property) >= Success &&
             property.value != nullptr) {
    // A positive result counts characters that could not be converted and is still accepted; only
    // negative results are errors.
    XSetWMName(n.display, n.window, &property);
    XFree(property.value);
  } else {
    // Reached when the conversion fails, so that WM_NAME is still set, with '?' for what Latin-1
    // lacks.
    std::string latin1 = ToLatin1(utf8);
    XChangeProperty(n.display, n.window, XA_WM_NAME, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(latin1.data()), static_cast<int>(latin1.size()));
  }
  // Written whichever branch ran, with the unconverted text: window managers that know this
  // property prefer it to WM_NAME.
  XChangeProperty(n.display, n.window, A(n.display, "_NET_WM_NAME"), A(n.display, "UTF8_STRING"), 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
  XFlush(n.display);
}

void SetIcons(SDL_Window* window, const std::vector<long>& icons) {
  const Native n = Of(window);
  if (n) SetIcons(n.display, n.window, icons);
}

void SetIcons(void* display, unsigned long window, const std::vector<long>& icons) {
  const Native n{static_cast<Display*>(display), window};
  if (!n || icons.empty()) return;
  // The count is in longs, not bytes. By the property's convention an icon is width, height, then
  // its pixels, so a 16 by 16 icon takes 2 + 256 = 258 entries.
  XChangeProperty(n.display, n.window, A(n.display, "_NET_WM_ICON"), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(icons.data()), static_cast<int>(icons.size()));
  XFlush(n.display);
}

void Activate(SDL_Window* window) {
  const Native n = Of(window);
  if (!n) return;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = n.window;
  e.xclient.message_type = A(n.display, "_NET_ACTIVE_WINDOW");
  e.xclient.format = 32;
  e.xclient.data.l[0] = 1;  // from an application
  e.xclient.data.l[1] = CurrentTime;
  // Sent to the root with these masks, the message reaches the window manager, which decides
  // whether to raise and focus the window.
  XSendEvent(n.display, DefaultRootWindow(n.display), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XWindowAttributes attributes{};
  // Focusing a window that is not viewable is a BadMatch error, which Xlib's default handler
  // answers by ending the program; a hidden or minimised window therefore gets only the message.
  if (XGetWindowAttributes(n.display, n.window, &attributes) != 0 && attributes.map_state == IsViewable) {
    XSetInputFocus(n.display, n.window, RevertToParent, CurrentTime);
  }
  XFlush(n.display);
}

}  // namespace kit::desktop::x11
