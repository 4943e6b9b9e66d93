#pragma once
// Reading a native window's properties and the screen's pixels back from
// the X server, as the window manager and the user see them. Apart from the tests, whose names clash with
// Xlib's macros.

#include <cstdint>
#include <string>
#include <vector>

namespace xtest {

struct XProperty {
  std::string type;                  // empty when the window lacks the property
  std::vector<unsigned char> bytes;  // 8-bit data
  std::vector<long> cardinals;       // 32-bit data
};

// The property `name` of the SDL window with that id.
XProperty ReadXProperty(uint32_t sdlWindowId, const char* name);
// What the screen shows at (x, y), as 0xRRGGBB.
uint32_t ScreenPixel(int x, int y);

}  // namespace xtest
