/*
 * Collects the rectangles the server reports as drawn in a window, over a connection apart from
 * SDL's. The constructor subscribes and syncs, so drawing after it is reported. Drawn syncs SDL's
 * connection first, then its own, and adds what has arrived to a list that grows until Forget.
 */
#include "tests/kit/XDamageWatch.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include "tests/kit/XProperty.h"

namespace xtest {

DamageWatch::DamageWatch(uint32_t sdlWindowId) : sdlWindowId_(sdlWindowId) {
  Display* display = XOpenDisplay(nullptr);
  const Window window = XWindowOf(sdlWindowId);
  int error = 0;
  if (display == nullptr || window == 0 || !XDamageQueryExtension(display, &damageEvent_, &error)) {
    if (display != nullptr) XCloseDisplay(display);
    return;
  }
  display_ = display;
  damage_ = XDamageCreate(display, window, XDamageReportRawRectangles);
  XSync(display, False);
}

DamageWatch::~DamageWatch() {
  if (display_ == nullptr) return;
  auto* display = static_cast<Display*>(display_);
  XDamageDestroy(display, damage_);
  XCloseDisplay(display);
}

std::vector<std::array<int, 4>> DamageWatch::Drawn() {
  if (display_ == nullptr) return drawn_;
  XWindowOf(sdlWindowId_);  // the window's client's requests handled
  auto* display = static_cast<Display*>(display_);
  XSync(display, False);
  while (XPending(display) > 0) {
    XEvent e;
    XNextEvent(display, &e);
    // Extension events are numbered at run time, from damageEvent_ up. A 10 by 5 area at (3, 4) is
    // kept as {3, 4, 13, 9}.
    if (e.type != damageEvent_ + XDamageNotify) continue;
    const auto& d = reinterpret_cast<const XDamageNotifyEvent&>(e);
    drawn_.push_back({d.area.x, d.area.y, d.area.x + d.area.width, d.area.y + d.area.height});
  }
  return drawn_;
}

}  // namespace xtest
