#pragma once
// What raw popup windows (a context menu, its drop shadow) need beyond the
// plain window: a paint manager bound to the window and its message
// handler, which window holds the focus (and telling the one that loses
// it), window regions with round corners, z-order, layered windows with a
// per-pixel-alpha bitmap, and the monitors' work areas for placement.
// Headless, every one of these is kept as state that tests and the
// renderer read back.

#include <optional>
#include <vector>

#include "kit/Window.h"

namespace kit {

// Message numbers raw windows handle themselves.
inline constexpr uint32_t WM_MOVE = 0x0003;          // lParam: x low word, y high word
inline constexpr uint32_t WM_SETFOCUS = 0x0007;      // wParam: the window that lost the focus
inline constexpr uint32_t WM_KILLFOCUS = 0x0008;     // wParam: the window that gains it (0: none)
inline constexpr uint32_t WM_NCACTIVATE = 0x0086;    // wParam 1: draw the caption as active
inline constexpr uint32_t WM_KEYDOWN = 0x0100;       // wParam: virtual key
inline constexpr uint32_t WM_KEYUP = 0x0101;         // wParam: virtual key
inline constexpr uint32_t WM_CHAR = 0x0102;          // wParam: the UTF-16 unit typed
inline constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
inline constexpr WPARAM SIZE_MINIMIZED = 1;          // WM_SIZE wParam
inline constexpr WPARAM VK_ESCAPE = 0x1B;

// SetWindowPos flags and insert-after values.
inline constexpr uint32_t SWP_NOSIZE = 0x0001;
inline constexpr uint32_t SWP_NOMOVE = 0x0002;
inline constexpr uint32_t SWP_NOZORDER = 0x0004;
inline constexpr uint32_t SWP_NOACTIVATE = 0x0010;
inline constexpr HWND HWND_TOP = 0;
inline constexpr HWND HWND_BOTTOM = ~HWND{0};  // never a window's handle

// Packs and unpacks two 16-bit signed coordinates, as WM_MOVE carries them.
inline LPARAM MakePointParam(int x, int y) {
  return static_cast<LPARAM>((static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16) |
                             static_cast<uint16_t>(x));
}
inline Point PointFromParam(LPARAM lParam) {
  return {static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>((lParam >> 16) & 0xFFFF)};
}

// ---- paint manager of a raw window ----

// Binds `manager` to `window` (the manager's Init) and remembers the pair so
// that the test driver and the renderer find the manager of a raw window.
// The manager must outlive the window's handle.
void BindPaintManager(CPaintManagerUI& manager, CWindowWnd& window);
// The manager bound to a window: a skin window's own, or one bound above; none otherwise.
CPaintManagerUI* PaintManagerOf(HWND window);
// The manager's part of a raw window's procedure. Returns whether the
// manager handled the message (then `result` holds the answer); otherwise
// the window passes it to its default procedure. WM_SIZE applies the
// manager's round corners to the window region.
bool HandleManagerMessage(CPaintManagerUI& manager, uint32_t msg, WPARAM wParam, LPARAM lParam,
                          LRESULT& result);

// ---- focus ----

// The window that holds the keyboard focus, or 0.
HWND GetFocusWindow();
// Moves the focus: the loser gets WM_KILLFOCUS (wParam the gainer), then the
// gainer WM_SETFOCUS (wParam the loser), both synchronously. A handler may
// move the focus again; the later move wins. Showing a window with
// takeFocus calls this.
void SetFocusWindow(HWND window);
// The top of a window's chain of owners (the window itself when it has none).
HWND GetRootOwner(HWND window);

// ---- placement, z-order, regions ----

// Moves, sizes and orders a window. A move sends WM_MOVE and a size change
// WM_SIZE (as ResizeClient does); without SWP_NOACTIVATE the window takes
// the focus. insertAfter: HWND_TOP, HWND_BOTTOM or the window to go below.
bool SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, uint32_t flags);
// Every window there is, topmost first. A new window starts above the others.
std::vector<HWND> GetZOrder();
bool IsAbove(HWND upper, HWND lower);

// A window region in window coordinates, with round corners (0, 0: square).
struct WindowRegion {
  Rect rect;
  Size corner;
  friend bool operator==(const WindowRegion&, const WindowRegion&) = default;
};
// Sets the region (none: the whole window).
bool SetWindowRegion(HWND window, std::optional<WindowRegion> region);
std::optional<WindowRegion> GetWindowRegion(HWND window);

struct MonitorInfo {
  Rect bounds;
  Rect workArea;
  friend bool operator==(const MonitorInfo&, const MonitorInfo&) = default;
};
// The monitors of the desktop, primary first. Without any set, one primary
// monitor from the kit's screen metrics. Injectable for tests.
void SetMonitors(std::vector<MonitorInfo> monitors);
std::vector<MonitorInfo> GetMonitors();
// The monitor that holds most of the window, the primary one when it lies on none.
MonitorInfo MonitorFromWindow(HWND window);
MonitorInfo MonitorFromPoint(Point pt);
// A rectangle moved (its size kept) so that it ends inside the work area: a
// bottom or right edge beyond the area moves the rectangle up or left until
// it ends at the area's edge; a rectangle taller or wider than the area goes
// to top or left 0. Its top and left edges are not checked.
Rect FitIntoWorkArea(const Rect& wanted, const Rect& workArea);
// A window's rectangle moved (its size kept) to lie inside the work area on
// every side; one wider or taller than the area starts at the area's left or
// top edge, so that its caption and close button stay reachable.
Rect PlaceInsideWorkArea(const Rect& wanted, const Rect& workArea);

// ---- layered windows ----

// A 32-bit bitmap, premultiplied 0xAARRGGBB per pixel, rows top to bottom.
struct LayeredBitmap {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  // A bitmap of that size with every pixel 0 (fully transparent).
  static LayeredBitmap Cleared(int width, int height);
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x]; }
};

// How the bitmap is blended onto the desktop: source over, a constant alpha,
// and whether the bitmap's own alpha counts.
struct BlendFunction {
  uint8_t constantAlpha = 255;
  bool perPixelAlpha = true;
  friend bool operator==(const BlendFunction&, const BlendFunction&) = default;
};

struct LayeredState {
  Point dest;                  // screen top-left
  Size size;
  Point source;                // top-left taken from the bitmap
  std::optional<Color> colorKey;
  BlendFunction blend;
  LayeredBitmap bitmap;        // the pixels the desktop shows
  int updates = 0;             // how many times it was updated
};

// Updates a layered window (one created with WS_EX_LAYERED) from a bitmap;
// the window moves to `dest` and takes `size`. False for other windows or a
// source outside the bitmap.
bool UpdateLayeredWindow(HWND window, Point dest, Size size, const LayeredBitmap& bitmap, Point source,
                         std::optional<Color> colorKey, BlendFunction blend);
std::optional<LayeredState> GetLayeredState(HWND window);

}  // namespace kit
