#pragma once
// Reading a native window's properties back from the X server, as the
// window manager sees them. Apart from the tests, whose names clash with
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

}  // namespace xtest
