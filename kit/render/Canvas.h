#pragma once
// An RGBA pixel buffer the renderer draws into, with clipped, alpha-blended
// primitives. Pixels are 0xAARRGGBB, not premultiplied.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "kit/Types.h"

namespace kit::render {

struct Image;

// Memory a canvas may draw into instead of its own (a window's pixels shared
// with the display): rows of exactly the canvas's width, valid while `keep`
// is held.
struct PixelMemory {
  uint32_t* pixels = nullptr;
  std::shared_ptr<void> keep;
};
// Asked for memory of a size whenever the canvas takes that size; memory
// without pixels leaves the canvas its own.
using PixelSource = std::function<PixelMemory(int width, int height)>;

class Canvas {
 public:
  Canvas() = default;
  Canvas(int width, int height) { Resize(width, height); }
  // A copy owns its pixels, whatever memory the original draws into.
  Canvas(const Canvas& other);
  Canvas& operator=(const Canvas& other);
  Canvas(Canvas&& other) noexcept;
  Canvas& operator=(Canvas&& other) noexcept;
  ~Canvas() = default;

  // What the pixels hold after a resize: opaque black, or left as the memory
  // had them, for a caller that paints every pixel before any is shown (a
  // window's whole frame) and need not pay for a fill no one sees, or what
  // the canvas showed when the size stays (moved into the source's memory).
  enum class Fresh { Black, Unset, Kept };
  void Resize(int width, int height, Fresh fresh = Fresh::Black);
  // The same, Unset, with memory made beforehand for the new size (taken
  // when the source gives none and it holds exactly the pixels needed).
  void Resize(int width, int height, std::vector<uint32_t> own);
  // Where the pixels of the next Resize come from (none: the canvas's own).
  void SetPixelSource(PixelSource source) { source_ = std::move(source); }
  int Width() const { return width_; }
  int Height() const { return height_; }
  const uint32_t* Pixels() const { return data_; }
  uint32_t* Pixels() { return data_; }
  Color At(int x, int y) const;

  // Drawing is limited to the clip (always inside the canvas).
  void SetClip(const Rect& rc);
  const Rect& GetClip() const { return clip_; }

  void Clear(Color c);
  void FillRect(const Rect& rc, Color c);
  // Top-to-bottom gradient through up to three stops (a zero stop is skipped).
  void FillGradient(const Rect& rc, Color top, Color middle, Color bottom, bool vertical = true);
  // Rounded rectangle with antialiased corners of radius (rx, ry).
  void FillRoundRect(const Rect& rc, Size round, Color c);
  void DrawBorder(const Rect& rc, int size, Color c, Size round = {});
  // Copies `src` of the image scaled into `dst`, with `alpha` (0-255) on top of its own.
  void DrawImage(const Image& image, const Rect& src, const Rect& dst, int alpha = 255);
  // Where DrawImage(image, src, dst, 255) puts the image's opaque rectangle
  // (Image::opaque): pixels that hide whatever lay there. Empty when none.
  static Rect OpaqueTarget(const Image& image, const Rect& src, const Rect& dst);
  // Nine-patch: the corners keep their size, edges and middle stretch.
  void DrawImageNinePatch(const Image& image, const Rect& src, const Rect& dst, const Rect& corner, int alpha = 255);
  // The same with corners of another size on the canvas than in the picture
  // (a picture drawn scaled keeps its corner bands in proportion).
  void DrawImageNinePatch(const Image& image, const Rect& src, const Rect& dst, const Rect& srcCorner,
                          const Rect& dstCorner, int alpha);
  // An 8-bit coverage mask (a glyph) at (x, y) in colour `c`.
  void DrawMask(const uint8_t* mask, int width, int height, int pitch, int x, int y, Color c);

  // The pixels as R,G,B,A bytes (for PNG files).
  std::vector<uint8_t> ToRgba() const;

 private:
  size_t Count() const;

  int width_ = 0;
  int height_ = 0;
  Rect clip_;
  // data_ is either pixels_.data() or the source's memory, kept alive by keep_.
  uint32_t* data_ = nullptr;
  std::vector<uint32_t> pixels_;
  std::shared_ptr<void> keep_;
  PixelSource source_;
};

// The intersection of two rectangles (empty when they do not meet).
Rect Intersect(const Rect& a, const Rect& b);
Rect Union(const Rect& a, const Rect& b);
// `from` less the holes, as rectangles apart from each other (bands from top
// to bottom, each as tall as the holes let it be).
std::vector<Rect> Subtract(const Rect& from, const std::vector<Rect>& holes);

}  // namespace kit::render
