#pragma once
// What the kit's own windows show on the screen together: raw popups over
// their owner, layered windows blended by their pixels' alpha, window
// regions cut out. The desktop presenter fills a popup's native window from
// it, and screenshots of a menu with its shadow come from it headless.

#include "kit/Popup.h"
#include "kit/render/Canvas.h"

namespace kit::render {

// The screen over `area` (screen coordinates) as the visible kit windows
// show it, bottom up to and including `top` (every window when 0): a window
// with a paint manager shows its canvas as last drawn, opaque (a layered one blended by its
// canvas's alpha); a layered window without one shows its layered bitmap,
// blended per pixel with its constant alpha and colour key; each only inside
// its window region, round corners included. Pixels no window covers stay 0
// (transparent); partly covered ones keep their partial alpha.
Canvas ComposeScreen(const Rect& area, HWND top = 0);

// Whether a point in window coordinates lies inside the region (its
// rectangle with elliptic corners of the region's corner size).
bool RegionContains(const WindowRegion& region, Point pt);

}  // namespace kit::render
