// Reads the screen back from the X server, apart from the tests so that
// Xlib's macros stay out of the kit's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>

uint32_t XScreenPixel(int x, int y) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return 0xDEADBEEF;
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
  const uint32_t pixel = image != nullptr ? static_cast<uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF : 0xDEADBEEF;
  if (image != nullptr) XDestroyImage(image);
  XCloseDisplay(display);
  return pixel;
}
