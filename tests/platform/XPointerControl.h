#pragma once
// The X server's pointer control as the tests read and set it, over a
// connection of their own to the display in KIT_XVFB_DISPLAY. Apart from
// the tests, whose names clash with Xlib's macros.

#include <optional>

namespace xtest {

struct PointerControl {
  int numerator = 0;
  int denominator = 0;
  int threshold = 0;
  bool operator==(const PointerControl&) const = default;
};

// nullopt when the display cannot be opened.
std::optional<PointerControl> ReadPointerControl();
bool SetPointerControl(const PointerControl& control);

}  // namespace xtest
