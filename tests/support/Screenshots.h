// What a picture of a window shows: ink in a rectangle, the share of a
// colour, and the picture kept as a PNG file when the run asks for it
// (KELVORIN_KEEP_SCREENSHOTS names the folder).
#pragma once

#include <cstdlib>
#include <filesystem>

#include "kit/PaintManager.h"
#include "kit/render/Canvas.h"
#include "kit/render/Painter.h"

namespace testsupport {

// Pixels in `rc` whose colour differs from `background`: text and pictures.
inline int InkIn(const kit::render::Canvas& canvas, kit::Rect rc, kit::Color background) {
  int ink = 0;
  for (int y = rc.top; y < rc.bottom; ++y) {
    for (int x = rc.left; x < rc.right; ++x) ink += canvas.At(x, y) != background ? 1 : 0;
  }
  return ink;
}

// Pixels in `rc` of exactly `colour`.
inline int PixelsOf(const kit::render::Canvas& canvas, kit::Rect rc, kit::Color colour) {
  return (rc.right - rc.left) * (rc.bottom - rc.top) - InkIn(canvas, rc, colour);
}

inline void KeepIfAsked(kit::CPaintManagerUI& pm, const char* name) {
  if (const char* folder = std::getenv("KELVORIN_KEEP_SCREENSHOTS")) {
    kit::render::SaveScreenshot(pm, (std::filesystem::path(folder) / name).string());
  }
}

}  // namespace testsupport
