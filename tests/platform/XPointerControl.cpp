/*
 * Reads and sets the X server's pointer acceleration and threshold, opening a connection for each
 * call and closing it before returning.
 */
#include "tests/platform/XPointerControl.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace xtest {
namespace {

Display* Open() {
  const char* name = std::getenv("KIT_XVFB_DISPLAY");
  // An unset variable must stop here, because XOpenDisplay(nullptr) would fall back to the display
  // in DISPLAY.
  return name != nullptr ? XOpenDisplay(name) : nullptr;
}

}  // namespace

std::optional<PointerControl> ReadPointerControl() {
  Display* display = Open();
  if (display == nullptr) return std::nullopt;
  PointerControl control;
  XGetPointerControl(display, &control.numerator, &control.denominator, &control.threshold);
  XCloseDisplay(display);
  return control;
}

bool SetPointerControl(const PointerControl& control) {
  Display* display = Open();
  if (display == nullptr) return false;
  XChangePointerControl(display, True, True, control.numerator, control.denominator, control.threshold);
  // Waits until the server has processed the change.
  XSync(display, False);
  XCloseDisplay(display);
  return true;
}

}  // namespace xtest
