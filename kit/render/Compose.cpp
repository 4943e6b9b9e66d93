/*
 * Builds a software picture of a screen area from the kit's own windows. It walks the z-order
 * bottom up, takes the canvas or layered bitmap of a visible window and lays its pixels over one
 * shared buffer. Blending runs in premultiplied colour, so the buffer is turned back to straight
 * alpha once, after the last window. A Layer answers for one window's pixel in that window's own
 * coordinates and gives nothing where the region or the bitmap does not reach.
 */
#include "kit/render/Compose.h"

#include <algorithm>
#include <optional>

#include "kit/render/Painter.h"

namespace kit::render {

namespace {

// Premultiplied 0xAARRGGBB arithmetic.
uint32_t Premultiply(uint32_t c) {
  const uint32_t a = c >> 24;
  if (a == 255) return c;
  // Adding 127 rounds to the nearest value: alpha 128 and channel 255 give (32640 + 127) / 255 =
  // 128.
  const auto ch = [a](uint32_t v) { return (v * a + 127) / 255; };
  return (a << 24) | (ch((c >> 16) & 0xFF) << 16) | (ch((c >> 8) & 0xFF) << 8) | ch(c & 0xFF);
}

uint32_t Unpremultiply(uint32_t c) {
  const uint32_t a = c >> 24;
  // With zero alpha the colour is lost and the division below would be by zero, so the result is
  // plain 0.
  if (a == 255 || a == 0) return a == 0 ? 0 : c;
  // The cap matters when a channel exceeds its alpha: 129 at alpha 128 works out to 257, which
  // would spill into the next channel.
  const auto ch = [a](uint32_t v) { return std::min<uint32_t>(255, (v * 255 + a / 2) / a); };
  return (a << 24) | (ch((c >> 16) & 0xFF) << 16) | (ch((c >> 8) & 0xFF) << 8) | ch(c & 0xFF);
}

// Source over destination, both premultiplied, the source scaled by `alpha` (0-255).
uint32_t Over(uint32_t dst, uint32_t src, uint32_t alpha) {
  if (alpha != 255) {
    const auto ch = [alpha](uint32_t v) { return (v * alpha + 127) / 255; };
    // Alpha is scaled along with the colours, which keeps the source premultiplied.
    src = (ch(src >> 24) << 24) | (ch((src >> 16) & 0xFF) << 16) | (ch((src >> 8) & 0xFF) << 8) | ch(src & 0xFF);
  }
  const uint32_t sa = src >> 24;
  if (sa == 255) return src;
  if (sa == 0) return dst;
  const uint32_t ia = 255 - sa;
  const auto mix = [&](int shift) { return std::min<uint32_t>(255, ((src >> shift) & 0xFF) + (((dst >> shift) & 0xFF) * ia + 127) / 255); };
  return (mix(24) << 24) | (mix(16) << 16) | (mix(8) << 8) | mix(0);
}

// What one window lays over the screen: a pixel (premultiplied) at a point in window coordinates, if any.
struct Layer {
  CWindowWnd* window = nullptr;
  const Canvas* canvas = nullptr;     // a paint manager's canvas
  bool canvasAlpha = false;           // a layered window's canvas: its alpha counts
  std::optional<LayeredState> layered;
  std::optional<WindowRegion> region;

  std::optional<uint32_t> At(int x, int y, uint32_t& alpha) const {
    if (region && !RegionContains(*region, {x, y})) return std::nullopt;
    alpha = 255;
    if (canvas != nullptr) {
      // Only the upper bounds are tested: the caller passes points inside the window's rectangle,
      // so x and y are not negative, but the canvas may be smaller than the window.
      if (x >= canvas->Width() || y >= canvas->Height()) return std::nullopt;
      const uint32_t c = canvas->At(x, y);
      return canvasAlpha ? Premultiply(c) : (c | 0xFF000000u);
    }
    if (layered) {
      if (x >= layered->bitmap.width || y >= layered->bitmap.height) return std::nullopt;
      uint32_t p = layered->bitmap.At(x, y);
      // The key is compared without the alpha byte, and a match leaves what lies beneath
      // untouched.
      if (layered->colorKey && (p & 0xFFFFFFu) == (*layered->colorKey & 0xFFFFFFu)) return std::nullopt;
      if (!layered->blend.perPixelAlpha) p |= 0xFF000000u;
      alpha = layered->blend.constantAlpha;
      return p;
    }
    return std::nullopt;
  }
};

}  // namespace

bool RegionContains(const WindowRegion& region, Point pt) {
  const Rect& rc = region.rect;
  if (!rc.Contains(pt)) return false;
  const int rx = std::min(region.corner.cx / 2, rc.Width() / 2);
  const int ry = std::min(region.corner.cy / 2, rc.Height() / 2);
  // A zero radius means square corners, and returning here also keeps the divisions below from
  // dividing by zero.
  if (rx <= 0 || ry <= 0) return true;
  // Inside one of the corner squares: inside its ellipse quarter (pixel centres).
  const double cx = pt.x < rc.left + rx ? rc.left + rx : (pt.x >= rc.right - rx ? rc.right - rx : pt.x + 0.5);
  const double cy = pt.y < rc.top + ry ? rc.top + ry : (pt.y >= rc.bottom - ry ? rc.bottom - ry : pt.y + 0.5);
  const double dx = (pt.x + 0.5 - cx) / rx;
  const double dy = (pt.y + 0.5 - cy) / ry;
  return dx * dx + dy * dy <= 1.0;
}

Canvas ComposeScreen(const Rect& area, HWND top) {
  Canvas out(std::max(0, area.Width()), std::max(0, area.Height()));
  out.Clear(0);
  if (area.IsEmpty()) return out;
  // Bottom up, from the window at `top` down.
  std::vector<HWND> order = GetZOrder();
  if (top != 0) {
    const auto at = std::find(order.begin(), order.end(), top);
    // Drops the windows above `top` and keeps `top` itself; a handle not in the order leaves the
    // full list.
    if (at != order.end()) order.erase(order.begin(), at);
  }
  std::reverse(order.begin(), order.end());
  std::vector<uint32_t> px(static_cast<size_t>(area.Width()) * static_cast<size_t>(area.Height()), 0u);
  for (HWND handle : order) {
    CWindowWnd* w = CWindowWnd::FromHandle(handle);
    if (w == nullptr || !w->IsWindowVisible()) continue;
    const Rect rc = w->GetWindowRect();
    const Rect part = Intersect(rc, area);
    if (part.IsEmpty()) continue;
    Layer layer;
    layer.window = w;
    layer.region = GetWindowRegion(handle);
    // A paint manager's canvas is preferred even for a layered window; the layered bitmap is used
    // only without one.
    if (CPaintManagerUI* pm = PaintManagerOf(handle)) {
      layer.canvas = &pm->GetSurface().GetCanvas();
      layer.canvasAlpha = (w->GetExStyle() & WS_EX_LAYERED) != 0;
    } else if ((w->GetExStyle() & WS_EX_LAYERED) != 0) {
      layer.layered = GetLayeredState(handle);
      if (!layer.layered) continue;
    } else {
      continue;  // nothing drawn for it
    }
    for (int y = part.top; y < part.bottom; ++y) {
      uint32_t* row = &px[static_cast<size_t>(y - area.top) * static_cast<size_t>(area.Width())];
      for (int x = part.left; x < part.right; ++x) {
        uint32_t alpha = 255;
        if (const auto p = layer.At(x - rc.left, y - rc.top, alpha)) row[x - area.left] = Over(row[x - area.left], *p, alpha);
      }
    }
  }
  uint32_t* dst = out.Pixels();
  for (size_t i = 0; i < px.size(); ++i) dst[i] = Unpremultiply(px[i]);
  return out;
}

}  // namespace kit::render
