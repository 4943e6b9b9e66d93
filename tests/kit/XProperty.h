#pragma once
// Reading a native window's properties and the screen's pixels back from
// the X server, as the window manager and the user see them. Apart from the tests, whose names clash with
// Xlib's macros.

#include <cstdint>
#include <string>
#include <utility>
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

// The X window behind an SDL window id (0 when it has none).
unsigned long XWindowOf(uint32_t sdlWindowId);
// The title as an X client reads WM_NAME (XGetWMName, then converted to the
// locale's multibyte text); false when either step fails.
bool ReadWmName(uint32_t sdlWindowId, std::string& text);
// WM_CLASS's instance and class names.
bool ReadWmClass(uint32_t sdlWindowId, std::string& instance, std::string& className);
// WM_TRANSIENT_FOR (0 when unset).
unsigned long TransientFor(uint32_t sdlWindowId);
// WM_HINTS window_group (0 when unset).
unsigned long WindowGroup(uint32_t sdlWindowId);
// WM_NORMAL_HINTS minimum size (0, 0 when unset).
std::pair<int, int> MinimumSize(uint32_t sdlWindowId);
// Whether the X window exists on the server.
bool WindowExists(unsigned long window);
// The name of an atom of the display.
std::string AtomName(unsigned long atom);
// Whether a window manager announced itself (_NET_SUPPORTING_WM_CHECK) and set its work area.
bool WindowManagerReady();
// The window that holds the keyboard focus, as the server has it.
unsigned long FocusedWindow();
// Where the window's top-left corner is on the screen, as the server has it.
std::pair<int, int> ScreenPosition(uint32_t sdlWindowId);
// Gives the SDL window the keyboard focus and presses and releases each
// key symbol in turn as a keyboard does (XTest). A symbol no key carries
// is put on a free key first; that key keeps it for the rest of the run.
// False when the display has no XTest or no free key.
bool TypeKeySymbols(uint32_t sdlWindowId, const std::vector<unsigned long>& symbols);

}  // namespace xtest
