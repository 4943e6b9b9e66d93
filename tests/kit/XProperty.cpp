/*
 * Asks the X server about windows, atoms, focus and pixels, and types keys through XTest.
 * Questions about an SDL window go through TargetOf, which borrows SDL's own connection and syncs
 * it first, so the answers reflect what the program has asked for so far; that connection is not
 * closed here. Questions without an SDL window open a connection of their own and close it before
 * returning. Failures come back as false, zero or empty values, or a marker pixel.
 */
#include "tests/kit/XProperty.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace xtest {

namespace {

// Stays null and zero when SDL gives no X11 window for the id, so a caller need test only the
// display.
struct Target {
  Display* display = nullptr;
  Window window = 0;
};

// The program's own connection and the window, after the server has done all that was asked of it.
Target TargetOf(uint32_t sdlWindowId) {
  SDL_SysWMinfo info;
  // SDL fills the struct only when it carries the version the caller was compiled with, so this
  // comes before the query.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(SDL_GetWindowFromID(sdlWindowId), &info) || info.subsystem != SDL_SYSWM_X11) return {};
  XSync(info.info.x11.display, False);
  return {info.info.x11.display, info.info.x11.window};
}

}  // namespace

unsigned long XWindowOf(uint32_t sdlWindowId) { return TargetOf(sdlWindowId).window; }

bool ReadWmName(uint32_t sdlWindowId, std::string& text) {
  const Target t = TargetOf(sdlWindowId);
  if (t.display == nullptr) return false;
  XTextProperty property{};
  if (XGetWMName(t.display, t.window, &property) == 0) return false;
  char** list = nullptr;
  int count = 0;
  // A positive status counts characters the locale could not convert, so a title with even one of
  // them is refused. The list may be allocated all the same, which is why the failure path frees
  // it too.
  const int status = XmbTextPropertyToTextList(t.display, &property, &list, &count);
  XFree(property.value);
  if (status != Success || count < 1) {
    if (list != nullptr) XFreeStringList(list);
    return false;
  }
  text = list[0];
  XFreeStringList(list);
  return true;
}

bool ReadWmClass(uint32_t sdlWindowId, std::string& instance, std::string& className) {
  const Target t = TargetOf(sdlWindowId);
  XClassHint hint{};
  if (t.display == nullptr || XGetClassHint(t.display, t.window, &hint) == 0) return false;
  instance = hint.res_name != nullptr ? hint.res_name : "";
  className = hint.res_class != nullptr ? hint.res_class : "";
  XFree(hint.res_name);
  XFree(hint.res_class);
  return true;
}

unsigned long TransientFor(uint32_t sdlWindowId) {
  const Target t = TargetOf(sdlWindowId);
  Window owner = 0;
  if (t.display == nullptr || XGetTransientForHint(t.display, t.window, &owner) == 0) return 0;
  return owner;
}

unsigned long WindowGroup(uint32_t sdlWindowId) {
  const Target t = TargetOf(sdlWindowId);
  if (t.display == nullptr) return 0;
  XWMHints* hints = XGetWMHints(t.display, t.window);
  if (hints == nullptr) return 0;
  // The field means something only when its flag is set; hints that carry other fields alone count
  // as no group.
  const unsigned long group = (hints->flags & WindowGroupHint) != 0 ? hints->window_group : 0;
  XFree(hints);
  return group;
}

std::pair<int, int> MinimumSize(uint32_t sdlWindowId) {
  const Target t = TargetOf(sdlWindowId);
  XSizeHints hints{};
  long supplied = 0;
  if (t.display == nullptr || XGetWMNormalHints(t.display, t.window, &hints, &supplied) == 0 ||
      (hints.flags & PMinSize) == 0) {
    return {0, 0};
  }
  return {hints.min_width, hints.min_height};
}

namespace {
// Xlib's default handler ends the process on a protocol error such as BadWindow. With this one in
// place the failing query returns zero or null instead.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }
}  // namespace

bool WindowExists(unsigned long window) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  // The handler belongs to the whole process, not to one connection, so the old one is put back.
  // The query waits for its reply, so its error arrives before that.
  auto* previous = XSetErrorHandler(IgnoreErrors);
  XWindowAttributes attributes{};
  const bool exists = window != 0 && XGetWindowAttributes(display, window, &attributes) != 0;
  XSetErrorHandler(previous);
  XCloseDisplay(display);
  return exists;
}

std::string AtomName(unsigned long atom) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return {};
  auto* previous = XSetErrorHandler(IgnoreErrors);
  char* name = XGetAtomName(display, atom);
  XSetErrorHandler(previous);
  std::string result = name != nullptr ? name : "";
  if (name != nullptr) XFree(name);
  XCloseDisplay(display);
  return result;
}

bool WindowManagerReady() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  bool ready = true;
  for (const char* name : {"_NET_SUPPORTING_WM_CHECK", "_NET_WORKAREA"}) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // A property that does not exist still gives Success, with a count of 0, so both are tested.
    // Only presence matters here, not the values.
    if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, name, False), 0, 16, False,
                           AnyPropertyType, &type, &format, &count, &after, &data) != Success ||
        count == 0) {
      ready = false;
    }
    if (data != nullptr) XFree(data);
  }
  XCloseDisplay(display);
  return ready;
}

unsigned long FocusedWindow() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 0;
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  XCloseDisplay(display);
  return focus;
}

std::pair<int, int> ScreenPosition(uint32_t sdlWindowId) {
  const Target t = TargetOf(sdlWindowId);
  if (t.display == nullptr) return {0, 0};
  int x = 0;
  int y = 0;
  Window child = 0;
  // A window manager may put the window inside a frame, making its own x and y relative to that
  // frame; translating its corner (0, 0) to the root gives the screen position either way.
  XTranslateCoordinates(t.display, t.window, DefaultRootWindow(t.display), 0, 0, &x, &y, &child);
  return {x, y};
}

XProperty ReadXProperty(uint32_t sdlWindowId, const char* name) {
  XProperty result;
  const Target t = TargetOf(sdlWindowId);
  if (t.display == nullptr) return result;
  Display* display = t.display;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, t.window, XInternAtom(display, name, False), 0, 1 << 20, False,
                         AnyPropertyType, &type, &format, &count, &after, &data) != Success) {
    return result;
  }
  if (type != None) {
    char* typeName = XGetAtomName(display, type);
    result.type = typeName;
    XFree(typeName);
  }
  if (format == 8) result.bytes.assign(data, data + count);
  // Xlib hands out 32-bit items as longs, even where a long has 64 bits, so the count is in longs.
  // 16-bit data fills neither list, only the type.
  if (format == 32) result.cardinals.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
  if (data != nullptr) XFree(data);
  return result;
}

uint32_t ScreenPixel(int x, int y) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 0xDEADBEEF;
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
  // The mask leaves 24 bits, so no pixel read can equal 0xDEADBEEF, the mark of a failed read.
  const uint32_t pixel = image != nullptr ? static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF : 0xDEADBEEF;
  if (image != nullptr) XDestroyImage(image);
  XCloseDisplay(display);
  return pixel;
}

namespace {

// A key that carries no symbol at all, or 0.
KeyCode FreeKey(Display* display) {
  int first = 0;
  int last = 0;
  XDisplayKeycodes(display, &first, &last);
  int perKey = 0;
  KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(first), last - first + 1, &perKey);
  KeyCode found = 0;
  for (int key = last; key >= first && found == 0; --key) {
    bool empty = true;
    // The map holds perKey symbols for each key in turn: with first 8 and perKey 7, key 10 has
    // entries 14 to 20.
    for (int i = 0; i < perKey; ++i) empty = empty && map[(key - first) * perKey + i] == NoSymbol;
    if (empty) found = static_cast<KeyCode>(key);
  }
  XFree(map);
  return found;
}

}  // namespace

bool TypeKeySymbols(uint32_t sdlWindowId, const std::vector<unsigned long>& symbols) {
  const unsigned long window = XWindowOf(sdlWindowId);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr || window == 0) {
    if (display != nullptr) XCloseDisplay(display);
    return false;
  }
  int event = 0;
  int error = 0;
  int major = 0;
  int minor = 0;
  bool typed = XTestQueryExtension(display, &event, &error, &major, &minor) != 0;
  if (typed) XSetInputFocus(display, window, RevertToParent, CurrentTime);
  for (size_t i = 0; typed && i < symbols.size(); ++i) {
    KeyCode key = XKeysymToKeycode(display, symbols[i]);
    if (key == 0) {
      key = FreeKey(display);
      KeySym both[2] = {symbols[i], symbols[i]};
      if (key != 0) XChangeKeyboardMapping(display, key, 2, both, 1);
      XSync(display, False);
    }
    // With no free key the loop ends and the result is false, though the symbols before it have
    // been typed.
    typed = key != 0;
    if (!typed) break;
    XTestFakeKeyEvent(display, key, True, CurrentTime);
    XTestFakeKeyEvent(display, key, False, CurrentTime);
    XSync(display, False);
  }
  XCloseDisplay(display);
  return typed;
}

}  // namespace xtest
