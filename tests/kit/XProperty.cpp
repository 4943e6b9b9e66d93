#include "tests/kit/XProperty.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace xtest {

XProperty ReadXProperty(uint32_t sdlWindowId, const char* name) {
  XProperty result;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(SDL_GetWindowFromID(sdlWindowId), &info) || info.subsystem != SDL_SYSWM_X11) return result;
  Display* display = info.info.x11.display;
  XSync(display, False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, info.info.x11.window, XInternAtom(display, name, False), 0, 1 << 20, False,
                         AnyPropertyType, &type, &format, &count, &after, &data) != Success) {
    return result;
  }
  if (type != None) {
    char* typeName = XGetAtomName(display, type);
    result.type = typeName;
    XFree(typeName);
  }
  if (format == 8) result.bytes.assign(data, data + count);
  if (format == 32) result.cardinals.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
  if (data != nullptr) XFree(data);
  return result;
}

uint32_t ScreenPixel(int x, int y) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 0xDEADBEEF;
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
  const uint32_t pixel = image != nullptr ? static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF : 0xDEADBEEF;
  if (image != nullptr) XDestroyImage(image);
  XCloseDisplay(display);
  return pixel;
}

}  // namespace xtest
