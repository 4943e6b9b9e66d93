/*
 * Draws rectangles, rounded shapes, borders, scaled pictures and glyph masks in software into rows
 * of 32-bit pixels, with a few rectangle helpers beside it. Resize comes first: it points data_ at
 * memory from the pixel source or at the canvas's own vector, and opens the clip to the whole
 * canvas. SetClip then narrows the clip, and the drawing calls cut their target to it before they
 * touch memory, while Clear ignores it. Opaque colours are written straight over the pixels; the
 * rest goes through Blend, which weighs by alpha and coverage. Corner coverage and small scaled
 * pictures are kept per thread, so canvases drawn on one thread share them.
 */
#include "kit/render/Canvas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <unordered_map>
#include <optional>
#include <utility>
#include <vector>

#include "kit/render/Image.h"

namespace kit::render {

Rect Intersect(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  // Rectangles that do not meet give edges in the wrong order here; returning a plain empty one
  // spares callers negative widths.
  if (r.IsEmpty()) return {};
  return r;
}

// The bounding box of both, gaps included. An empty operand is left out, so that its coordinates
// do not stretch the result.
Rect Union(const Rect& a, const Rect& b) {
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// Cuts `from` into horizontal bands at every hole edge and keeps the free columns of each band.
// With from {0,0,10,10} and a hole {2,3,5,6} the bands are 0-3, 3-6 and 6-10, and the result is
// {0,0,10,3}, {0,3,2,6}, {5,3,10,6} and {0,6,10,10}.
std::vector<Rect> Subtract(const Rect& from, const std::vector<Rect>& holes) {
  if (from.IsEmpty()) return {};
  // Working space the thread keeps: a frame subtracts often.
  thread_local std::vector<Rect> cut;
  thread_local std::vector<int> ys;
  // Indices into `out`, not pointers, because `out` may reallocate as it grows.
  thread_local std::vector<size_t> open;
  thread_local std::vector<size_t> stillOpen;
  thread_local std::vector<std::pair<int, int>> spans;
  cut.clear();
  ys.assign({from.top, from.bottom});
  open.clear();
  for (const Rect& h : holes) {
    const Rect r = Intersect(h, from);
    if (r.IsEmpty()) continue;
    cut.push_back(r);
    // With both edges of every hole among the cuts, a hole covers a band over its full height or
    // not at all, which is what the test below relies on.
    ys.push_back(r.top);
    ys.push_back(r.bottom);
  }
  if (cut.empty()) return {from};
  std::sort(ys.begin(), ys.end());
  // Edges that holes share would otherwise make bands of no height.
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  std::vector<Rect> out;
  // The rectangles the band above left open at their bottom (`open`) grow
  // while the next band leaves the same columns free.
  for (size_t i = 0; i + 1 < ys.size(); ++i) {
    const int top = ys[i];
    const int bottom = ys[i + 1];
    spans.clear();
    for (const Rect& r : cut) {
      if (r.top <= top && r.bottom >= bottom) spans.emplace_back(r.left, r.right);
    }
    // In order of their left edge, the covered columns can be passed in a single sweep of x.
    std::sort(spans.begin(), spans.end());
    stillOpen.clear();
    int x = from.left;
    // Takes the free columns [left, right) of this band: it lengthens a rectangle of the same
    // columns that ends at the band's top, or starts a new one. Holes that touch or overlap leave
    // no gap and return at once.
    const auto gap = [&](int left, int right) {
      if (left >= right) return;
      for (size_t k : open) {
        if (out[k].left == left && out[k].right == right && out[k].bottom == top) {
          out[k].bottom = bottom;
          stillOpen.push_back(k);
          return;
        }
      }
      out.push_back({left, top, right, bottom});
      stillOpen.push_back(out.size() - 1);
    };
    for (const auto& [left, right] : spans) {
      gap(x, left);
      // The maximum matters when holes overlap: after a span 0-8, a span 2-4 must not pull x back
      // to 4.
      x = std::max(x, right);
    }
    gap(x, from.right);
    // Rectangles that did not grow drop out here and are final. Swapping keeps the storage of both
    // lists for the next band.
    open.swap(stillOpen);
  }
  return out;
}

namespace {

inline uint32_t A(Color c) { return c >> 24; }
inline uint32_t R(Color c) { return (c >> 16) & 0xFF; }
inline uint32_t G(Color c) { return (c >> 8) & 0xFF; }
inline uint32_t B(Color c) { return c & 0xFF; }

// Mixes each channel by t / span, rounding down: t = 0 gives `a`, t = span gives `b`. Expects t
// within 0 to span.
Color Lerp(Color a, Color b, int t, int span) {
  // FillGradient can pass a half span of 0, which would divide by zero below.
  if (span <= 0) return a;
  auto mix = [&](uint32_t x, uint32_t y) {
    return static_cast<uint32_t>((static_cast<int>(x) * (span - t) + static_cast<int>(y) * t) / span);
  };
  return (mix(A(a), A(b)) << 24) | (mix(R(a), R(b)) << 16) | (mix(G(a), G(b)) << 8) | mix(B(a), B(b));
}

// Coverage (0-255) of a corner pixel `dx`, `dy` pixels (1 and up) from the
// straight parts, by an elliptic corner of radius (rx, ry), with a soft edge.
int CornerCoverage(int rx, int ry, int dx, int dy);

// The corner coverage of one corner size, worked out once per thread and
// looked up afterwards: skins round most corners alike (a border's ring has
// two sizes). Null for corners too large to keep.
std::shared_ptr<const std::vector<uint8_t>> CornerTable(int rx, int ry) {
  struct Corner {
    int rx = 0;
    int ry = 0;
    std::shared_ptr<const std::vector<uint8_t>> coverage;
  };
  // Four slots filled in turn, the oldest entry overwritten first. An unused slot has radii of 0
  // and cannot match, since callers ask for positive radii.
  thread_local std::array<Corner, 4> corners;
  thread_local size_t nextCorner = 0;
  // Multiplied in 64 bits so that huge radii do not overflow. A corner of 64 by 64 is just kept; a
  // larger one is computed pixel by pixel in RoundShape::At.
  if (static_cast<long long>(rx) * ry > 4096) return nullptr;
  for (const Corner& c : corners) {
    if (c.rx == rx && c.ry == ry) return c.coverage;
  }
  auto coverage = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(rx) * static_cast<size_t>(ry));
  for (int j = 1; j <= ry; ++j) {
    for (int i = 1; i <= rx; ++i) {
      (*coverage)[static_cast<size_t>(j - 1) * static_cast<size_t>(rx) + static_cast<size_t>(i - 1)] =
          static_cast<uint8_t>(CornerCoverage(rx, ry, i, j));
    }
  }
  Corner& slot = corners[nextCorner];
  nextCorner = (nextCorner + 1) % corners.size();
  // The old table is let go here, yet a RoundShape still using it holds its own reference.
  // DrawBorder has two shapes alive at once.
  slot = {rx, ry, std::move(coverage)};
  return slot.coverage;
}

// Coverage (0-255) of the pixels by the rectangle `rc` with elliptic corners
// of radius (rx, ry) (rx, ry > 0), with a soft edge.
class RoundShape {
 public:
  // Callers limit the radii to half the sides, so opposite corners do not overlap.
  RoundShape(const Rect& rc, int rx, int ry) : rc_(rc), rx_(rx), ry_(ry), table_(CornerTable(rx, ry)) {}
  int At(int x, int y) const {
    if (x < rc_.left || x >= rc_.right || y < rc_.top || y >= rc_.bottom) return 0;
    // Counts away from the straight part, 1 being the nearest pixel. With top 0, bottom 20 and ry
    // 4, rows 0 and 19 give 4, rows 3 and 16 give 1, and rows 4 to 15 give 0.
    const int dy = y < rc_.top + ry_ ? rc_.top + ry_ - y : (y >= rc_.bottom - ry_ ? y - (rc_.bottom - ry_ - 1) : 0);
    const int dx = x < rc_.left + rx_ ? rc_.left + rx_ - x : (x >= rc_.right - rx_ ? x - (rc_.right - rx_ - 1) : 0);
    // A pixel lies in a corner only when it is off the straight part in both directions.
    if (dx == 0 || dy == 0) return 255;
    if (!table_) return CornerCoverage(rx_, ry_, dx, dy);
    return (*table_)[static_cast<size_t>(dy - 1) * static_cast<size_t>(rx_) + static_cast<size_t>(dx - 1)];
  }

 private:
  Rect rc_;
  int rx_;
  int ry_;
  std::shared_ptr<const std::vector<uint8_t>> table_;
};

int CornerCoverage(int rx, int ry, int dx, int dy) {
  // Distance of the pixel centre from the ellipse, in pixels.
  const double nx = (dx - 0.5) / rx;
  const double ny = (dy - 0.5) / ry;
  const double q = nx * nx + ny * ny;
  // Well inside or outside the soft edge the answer is whole, without a root
  // (a margin keeps the pixels next to the band exactly as computed below).
  const double m = std::min(rx, ry);
  const double inner = 1.0 - 0.5 / m;
  const double outer = 1.0 + 0.5 / m;
  if (q < inner * inner * (1.0 - 1e-6)) return 255;
  if (q > outer * outer * (1.0 + 1e-6)) return 0;
  // Scaled back to pixels by the smaller radius: the true distance for a circle, an approximation
  // for other ellipses.
  const double d = (std::sqrt(q) - 1.0) * m;
  return static_cast<int>(std::clamp(0.5 - d, 0.0, 1.0) * 255);
}

// `src` over the pixel with `coverage` (0-255) on top of its own alpha.
[[gnu::always_inline]] inline void Blend(uint32_t& dst, Color src, int coverage) {
  // Adding 127 before dividing by 255 rounds to the nearest value. White at coverage 128 over
  // opaque black gives a = 128 and the pixel 0xFF808080.
  const uint32_t a = (A(src) * static_cast<uint32_t>(coverage) + 127) / 255;
  if (a == 0) return;
  if (a == 255) {
    dst = src | 0xFF000000u;
    return;
  }
  const uint32_t ia = 255 - a;
  // With nothing underneath (alpha 0), db is 0 and the result is the source colour itself at alpha
  // `a`, not one darkened by the hidden colour of the pixel.
  if (A(dst) != 255) {
    // Over a (partly) transparent pixel: the colours weigh by their alpha.
    const uint32_t db = (A(dst) * ia + 127) / 255;
    const uint32_t oa = a + db;
    if (oa == 0) return;
    const auto mix = [&](uint32_t s, uint32_t d) { return (s * a + d * db + oa / 2) / oa; };
    dst = (oa << 24) | (mix(R(src), R(dst)) << 16) | (mix(G(src), G(dst)) << 8) | mix(B(src), B(dst));
    return;
  }
  const uint32_t r = (R(src) * a + R(dst) * ia + 127) / 255;
  const uint32_t g = (G(src) * a + G(dst) * ia + 127) / 255;
  const uint32_t b = (B(src) * a + B(dst) * ia + 127) / 255;
  // The pixel below is opaque here, so this comes to a + ia = 255: an opaque canvas stays opaque.
  const uint32_t da = a + (A(dst) * ia + 127) / 255;
  dst = (da << 24) | (r << 16) | (g << 8) | b;
}

}  // namespace

// Reads through data_, since pixels_ is empty while the canvas draws into shared memory. The pixel
// source is not taken over, so later resizes of the copy use its own memory.
Canvas::Canvas(const Canvas& other)
    : width_(other.width_), height_(other.height_), clip_(other.clip_), pixels_(other.data_, other.data_ + other.Count()) {
  data_ = pixels_.data();
}

Canvas& Canvas::operator=(const Canvas& other) {
  // The copy is complete before anything is replaced, so a failed allocation leaves this canvas as
  // it was. The target's pixel source goes too, as the temporary has none.
  if (this != &other) *this = Canvas(other);
  return *this;
}

Canvas::Canvas(Canvas&& other) noexcept
    : width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)),
      clip_(std::exchange(other.clip_, {})),
      pixels_(std::move(other.pixels_)),
      keep_(std::move(other.keep_)),
      source_(std::move(other.source_)) {
  // A vector's buffer moves with it; shared memory stays where it is.
  data_ = keep_ ? other.data_ : pixels_.data();
  other.pixels_.clear();
  other.data_ = nullptr;
}

Canvas& Canvas::operator=(Canvas&& other) noexcept {
  if (this == &other) return *this;
  width_ = std::exchange(other.width_, 0);
  height_ = std::exchange(other.height_, 0);
  clip_ = std::exchange(other.clip_, {});
  pixels_ = std::move(other.pixels_);
  keep_ = std::move(other.keep_);
  source_ = std::move(other.source_);
  // Decided by the keep_ just moved in; other.keep_ is empty by now. other.data_ must still be
  // intact, so it is cleared last.
  data_ = keep_ ? other.data_ : pixels_.data();
  other.pixels_.clear();
  other.data_ = nullptr;
  return *this;
}

// Widened before multiplying, so that large sizes do not overflow an int.
size_t Canvas::Count() const { return static_cast<size_t>(width_) * static_cast<size_t>(height_); }

void Canvas::Resize(int width, int height, std::vector<uint32_t> own) {
  const size_t count = static_cast<size_t>(std::max(0, width)) * static_cast<size_t>(std::max(0, height));
  // The prepared buffer is taken only at the exact size and when no source has to be asked;
  // otherwise it is dropped and the other overload finds the memory.
  if (own.size() != count || (source_ && count > 0)) {
    Resize(width, height, Fresh::Unset);
    return;
  }
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  keep_.reset();
  pixels_ = std::move(own);
  data_ = pixels_.data();
  clip_ = {0, 0, width_, height_};
}

void Canvas::Resize(int width, int height, Fresh fresh) {
  // Kept needs the same size as before. At another size it acts like Unset.
  const bool keep = fresh == Fresh::Kept && std::max(0, width) == width_ && std::max(0, height) == height_;
  // What the canvas showed stays alive until it is copied.
  const std::vector<uint32_t> oldPixels = keep ? std::move(pixels_) : std::vector<uint32_t>{};
  const std::shared_ptr<void> oldKeep = keep ? keep_ : nullptr;
  // Still valid after the move above: a moved vector hands on its buffer at the same address.
  const uint32_t* old = data_;
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  PixelMemory memory;
  // Count() already uses the new size. The source is not asked for an empty canvas.
  if (source_ && Count() > 0) memory = source_(width_, height_);
  if (memory.pixels != nullptr) {
    // Frees the canvas's own buffer, so that data_ has one owner at a time.
    pixels_ = {};
    keep_ = std::move(memory.keep);
    data_ = memory.pixels;
    if (fresh == Fresh::Black) std::fill_n(data_, Count(), 0xFF000000u);
  } else {
    keep_.reset();
    if (fresh == Fresh::Black) {
      pixels_.assign(Count(), 0xFF000000u);
    } else {
      pixels_.resize(Count());
    }
    data_ = pixels_.data();
  }
  // A source may hand out the very same memory again, in which case the pixels are already in
  // place.
  if (keep && old != nullptr && old != data_) std::copy_n(old, Count(), data_);
  // Resizing drops the caller's clip, so SetClip has to follow Resize.
  clip_ = {0, 0, width_, height_};
}

Color Canvas::At(int x, int y) const {
  // Outside the canvas the answer is fully transparent black, which also covers a canvas without
  // memory.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return data_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
}

// Cutting to the canvas here is what lets the drawing calls index data_ without further bounds
// checks.
void Canvas::SetClip(const Rect& rc) { clip_ = Intersect(rc, {0, 0, width_, height_}); }

// Replaces pixels, alpha included, without blending and without regard to the clip.
void Canvas::Clear(Color c) { std::fill_n(data_, Count(), c); }

namespace {

// Pixels [left, right) of a row filled with `c`, over them by its alpha.
inline void FillRow(uint32_t* row, int left, int right, Color c) {
  // Needs left <= right: std::fill walks from the first pointer until it meets the second.
  if (A(c) == 255) {
    std::fill(row + left, row + right, c);
  } else {
    for (int x = left; x < right; ++x) Blend(row[x], c, 255);
  }
}

}  // namespace

void Canvas::FillRect(const Rect& rc, Color c) {
  const Rect r = Intersect(rc, clip_);
  if (r.IsEmpty() || A(c) == 0) return;
  for (int y = r.top; y < r.bottom; ++y) {
    FillRow(&data_[static_cast<size_t>(y) * static_cast<size_t>(width_)], r.left, r.right, c);
  }
}

void Canvas::FillGradient(const Rect& rc, Color top, Color middle, Color bottom, bool vertical) {
  const Rect r = Intersect(rc, clip_);
  if (r.IsEmpty()) return;
  // The last row or column takes the end colour exactly.
  const int span = std::max(1, (vertical ? rc.Height() : rc.Width()) - 1);
  // Colour at t pixels from the start of the gradient. With 11 rows, span is 10 and half is 5: row
  // 0 is `top`, row 5 `middle` and row 10 `bottom`.
  auto colorAt = [&](int t) {
    // Only a middle of exactly 0 counts as skipped; a clear colour with other bits set is still a
    // stop.
    if (middle == 0) return Lerp(top, bottom, t, span);
    const int half = span / 2;
    return t < half ? Lerp(top, middle, t, half) : Lerp(middle, bottom, t - half, span - half);
  };
  if (vertical) {
    for (int y = r.top; y < r.bottom; ++y) {
      // Measured from rc, not from the clipped top, so that a partial repaint gives each row the
      // same colour as a full one.
      const Color c = colorAt(y - rc.top);
      FillRect({r.left, y, r.right, y + 1}, c);
    }
  } else {
    for (int x = r.left; x < r.right; ++x) FillRect({x, r.top, x + 1, r.bottom}, colorAt(x - rc.left));
  }
}

void Canvas::FillRoundRect(const Rect& rc, Size round, Color c) {
  // `round` holds the full width and height of the corner ellipse, hence the halving. A round of
  // 10 gives radius 5, but 3 on a rectangle 6 wide.
  const int rx = std::min(round.cx / 2, rc.Width() / 2);
  const int ry = std::min(round.cy / 2, rc.Height() / 2);
  if (rx <= 0 || ry <= 0) {
    FillRect(rc, c);
    return;
  }
  const Rect r = Intersect(rc, clip_);
  if (r.IsEmpty() || A(c) == 0) return;
  // Rows between the corners are plain.
  const int straightTop = std::max(r.top, rc.top + ry);
  const int straightBottom = std::min(r.bottom, rc.bottom - ry);
  for (int y = straightTop; y < straightBottom; ++y) {
    FillRow(&data_[static_cast<size_t>(y) * static_cast<size_t>(width_)], r.left, r.right, c);
  }
  const RoundShape shape(rc, rx, ry);
  for (int y = r.top; y < r.bottom; ++y) {
    // Jumps over the rows filled above; a translucent colour would otherwise be blended twice
    // there.
    if (y == straightTop && straightTop < straightBottom) y = straightBottom;
    if (y >= r.bottom) break;
    uint32_t* row = &data_[static_cast<size_t>(y) * static_cast<size_t>(width_)];
    const bool cornerRow = y < rc.top + ry || y >= rc.bottom - ry;
    // The straight part of the row in one go, the corners pixel by pixel.
    const int solidLeft = cornerRow ? std::max(r.left, rc.left + rx) : r.left;
    const int solidRight = cornerRow ? std::min(r.right, rc.right - rx) : r.right;
    if (solidLeft < solidRight) FillRow(row, solidLeft, solidRight, c);
    if (!cornerRow) continue;
    for (int x = r.left; x < r.right; ++x) {
      // The same jump sideways, past the straight part just filled.
      if (x == solidLeft && solidLeft < solidRight) x = solidRight;
      if (x >= r.right) break;
      const int coverage = shape.At(x, y);
      if (coverage > 0) Blend(row[x], c, coverage);
    }
  }
}

void Canvas::DrawBorder(const Rect& rc, int size, Color c, Size round) {
  if (size <= 0 || A(c) == 0 || rc.IsEmpty()) return;
  const int rx = std::min(round.cx / 2, rc.Width() / 2);
  const int ry = std::min(round.cy / 2, rc.Height() / 2);
  if (rx > 0 && ry > 0) {
    // A ring: the outer shape less the inner one, only where the clip lets it show.
    const Rect inner{rc.left + size, rc.top + size, rc.right - size, rc.bottom - size};
    // The hole's corners shrink with the border to keep the ring even: round 12 and size 2 give an
    // outer radius of 6 and an inner one of 4.
    const int irx = std::min(std::max(0, round.cx - 2 * size) / 2, inner.Width() / 2);
    const int iry = std::min(std::max(0, round.cy - 2 * size) / 2, inner.Height() / 2);
    const RoundShape outerShape(rc, rx, ry);
    // RoundShape needs positive radii. Without them the hole is a plain rectangle, or there is
    // none.
    const std::optional<RoundShape> innerShape =
        !inner.IsEmpty() && irx > 0 && iry > 0 ? std::optional<RoundShape>(std::in_place, inner, irx, iry) : std::nullopt;
    const auto innerCoverage = [&](int x, int y) {
      // A border thick enough to leave no hole becomes a filled rounded shape.
      if (inner.IsEmpty()) return 0;
      if (!innerShape) return inner.Contains({x, y}) ? 255 : 0;
      return innerShape->At(x, y);
    };
    const Rect r = Intersect(rc, clip_);
    for (int y = r.top; y < r.bottom; ++y) {
      uint32_t* row = &data_[static_cast<size_t>(y) * static_cast<size_t>(width_)];
      // Nothing to draw where both shapes cover the pixel whole.
      int skipLeft = r.right;
      int skipRight = r.right;
      if (!inner.IsEmpty() && y >= inner.top && y < inner.bottom) {
        const bool outerStraight = y >= rc.top + ry && y < rc.bottom - ry;
        const bool innerStraight = irx <= 0 || iry <= 0 || (y >= inner.top + iry && y < inner.bottom - iry);
        if (outerStraight && innerStraight) {
          // Between the straight sides: the ring is whole left and right of the inner shape.
          FillRow(row, r.left, std::max(r.left, std::min(inner.left, r.right)), c);
          FillRow(row, std::min(r.right, std::max(inner.right, r.left)), r.right, c);
          continue;
        }
        // Columns where neither shape is in a corner: outer and inner coverage are both 255, so
        // the ring shows nothing.
        skipLeft = std::max(outerStraight ? rc.left : rc.left + rx, innerStraight ? inner.left : inner.left + irx);
        skipRight = std::min(outerStraight ? rc.right : rc.right - rx, innerStraight ? inner.right : inner.right - irx);
        // An empty range is parked at r.right, which x does not reach in the loop below.
        if (skipLeft >= skipRight) skipLeft = skipRight = r.right;
      }
      // Above and below the inner shape the ring's straight part is covered whole.
      int solidLeft = r.right;
      int solidRight = r.right;
      if (inner.IsEmpty() || y < inner.top || y >= inner.bottom) {
        solidLeft = std::max(r.left, rc.left + rx);
        solidRight = std::min(r.right, rc.right - rx);
        if (solidLeft < solidRight) {
          FillRow(row, solidLeft, solidRight, c);
        } else {
          solidLeft = solidRight = r.right;
        }
      }
      for (int x = r.left; x < r.right; ++x) {
        if (x >= skipLeft && x < skipRight) {
          // One short of the end, because the loop's own ++x takes the last step.
          x = skipRight - 1;
          continue;
        }
        if (x >= solidLeft && x < solidRight) {
          x = solidRight - 1;
          continue;
        }
        const int o = outerShape.At(x, y);
        const int h = innerCoverage(x, y);
        // What the hole covers is taken off the outer shape, which softens both edges: outer 255
        // and hole 50 leave 205. Blending once with the difference leaves the background inside
        // the hole untouched.
        if (o > h) Blend(row[x], c, o - h);
      }
    }
    return;
  }
  FillRect({rc.left, rc.top, rc.right, rc.top + size}, c);
  FillRect({rc.left, rc.bottom - size, rc.right, rc.bottom}, c);
  // The sides stop short of the top and bottom strips, so that a translucent colour is not laid
  // twice on the corners.
  FillRect({rc.left, rc.top + size, rc.left + size, rc.bottom - size}, c);
  FillRect({rc.right - size, rc.top + size, rc.right, rc.bottom - size}, c);
}

namespace {

// A part of a decoded picture at one target size, as DrawImage draws it: the
// pixels, and each row as runs of pixels alike in alpha. A frame draws the
// same pictures at the same sizes as the last one.
struct ScaledImage {
  enum Kind : uint8_t { kClear, kOpaque, kPartial };
  // Columns [left, right) counted from the picture's left edge, not the canvas's. The runs of a
  // row follow each other without gaps.
  struct Run {
    int left;
    int right;
    Kind kind;
  };
  std::vector<uint32_t> pixels;
  std::vector<Run> runs;
  // Row y owns runs rowRuns[y] up to rowRuns[y + 1], hence one entry more than there are rows.
  std::vector<size_t> rowRuns;  // each row's first run, then the end
  // A running count of lookups rather than a time; the smallest is the least recently used.
  uint64_t lastUse = 0;
};

// The pixel values are not part of the key: a picture changed in place under the same id and
// address goes on matching its stored copy.
struct ScaledKey {
  uint64_t image;
  const uint32_t* pixels;
  Rect src;
  int width;
  int height;
  bool operator==(const ScaledKey&) const = default;
};

struct ScaledKeyHash {
  size_t operator()(const ScaledKey& k) const {
    size_t h = std::hash<uint64_t>()(k.image) ^ std::hash<const void*>()(k.pixels);
    for (int v : {k.src.left, k.src.top, k.src.right, k.src.bottom, k.width, k.height}) {
      // Multiplying between the values makes their order count, so that swapped edges or sizes
      // hash apart.
      h = h * 1000003u ^ static_cast<size_t>(static_cast<unsigned>(v));
    }
    return h;
  }
};

// Pictures up to this size are kept scaled, as many as fit the budget
// (least recently drawn go first).
constexpr size_t kMaxScaledPixels = 256 * 256;
// Room for sixteen pictures of the largest size kept.
constexpr size_t kScaledBudgetPixels = 1024 * 1024;

// Finds the scaled copy or builds it. The reference holds until a later call on this thread evicts
// the entry, so use it before asking for another. `src` must lie inside the image, and both sizes
// must be positive.
const ScaledImage& Scaled(const Image& image, const Rect& src, int width, int height) {
  thread_local std::unordered_map<ScaledKey, ScaledImage, ScaledKeyHash> kept;
  thread_local size_t keptPixels = 0;
  thread_local uint64_t uses = 0;
  const ScaledKey key{image.id, image.pixels.data(), src, width, height};
  if (auto it = kept.find(key); it != kept.end()) {
    it->second.lastUse = ++uses;
    return it->second;
  }
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  // Makes room before building. Since DrawImage limits the size, one picture always fits once the
  // rest are gone.
  while (keptPixels + count > kScaledBudgetPixels && !kept.empty()) {
    auto oldest = kept.begin();
    for (auto it = kept.begin(); it != kept.end(); ++it) {
      if (it->second.lastUse < oldest->second.lastUse) oldest = it;
    }
    keptPixels -= oldest->second.pixels.size();
    kept.erase(oldest);
  }
  ScaledImage s;
  s.lastUse = ++uses;
  s.pixels.resize(count);
  const int sw = src.Width();
  const int sh = src.Height();
  for (int y = 0; y < height; ++y) {
    // Nearest source row, rounded down: 3 rows drawn 6 tall give 0, 0, 1, 1, 2, 2. y stays below
    // height, so the row stays inside src.
    const int sy = src.top + static_cast<int>(static_cast<long long>(y) * sh / height);
    const uint32_t* from = &image.pixels[static_cast<size_t>(sy) * static_cast<size_t>(image.width)];
    uint32_t* to = &s.pixels[static_cast<size_t>(y) * static_cast<size_t>(width)];
    s.rowRuns.push_back(s.runs.size());
    for (int x = 0; x < width; ++x) {
      const uint32_t p = from[src.left + static_cast<int>(static_cast<long long>(x) * sw / width)];
      to[x] = p;
      const auto kind = A(p) == 0 ? ScaledImage::kClear : (A(p) == 255 ? ScaledImage::kOpaque : ScaledImage::kPartial);
      // The first test stops a run from being joined to the last run of the row above.
      if (s.runs.size() > s.rowRuns.back() && s.runs.back().kind == kind) {
        s.runs.back().right = x + 1;
      } else {
        s.runs.push_back({x, x + 1, kind});
      }
    }
  }
  // The end marker that lets the last row be read like the others.
  s.rowRuns.push_back(s.runs.size());
  keptPixels += count;
  return kept.emplace(key, std::move(s)).first->second;
}

}  // namespace

void Canvas::DrawImage(const Image& image, const Rect& srcIn, const Rect& dst, int alpha) {
  // An empty source stands for the whole picture, so callers that cut pictures up must leave out
  // empty pieces themselves.
  Rect src = srcIn.IsEmpty() ? Rect{0, 0, image.width, image.height} : srcIn;
  // dst keeps its size: whatever part of src lies on the picture is stretched over all of it.
  src = Intersect(src, {0, 0, image.width, image.height});
  const Rect r = Intersect(dst, clip_);
  if (r.IsEmpty() || src.IsEmpty() || alpha <= 0) return;
  const int sw = src.Width();
  const int sh = src.Height();
  const int dw = dst.Width();
  const int dh = dst.Height();
  // An image with id 0 has no identity to look up and is scaled afresh on each call, as are large
  // targets.
  if (image.id != 0 && static_cast<size_t>(dw) * static_cast<size_t>(dh) <= kMaxScaledPixels) {
    // Opaque runs copied whole, clear ones skipped, the rest blended.
    const ScaledImage& s = Scaled(image, src, dw, dh);
    for (int y = r.top; y < r.bottom; ++y) {
      const size_t row = static_cast<size_t>(y - dst.top);
      // Shifted by dst.left so that the canvas column x indexes the source row directly.
      const uint32_t* srow = &s.pixels[row * static_cast<size_t>(dw)] - dst.left;
      uint32_t* drow = &data_[static_cast<size_t>(y) * static_cast<size_t>(width_)];
      for (size_t i = s.rowRuns[row]; i < s.rowRuns[row + 1]; ++i) {
        const ScaledImage::Run& run = s.runs[i];
        const int left = std::max(run.left + dst.left, r.left);
        const int right = std::min(run.right + dst.left, r.right);
        if (left >= right || run.kind == ScaledImage::kClear) continue;
        // With a lower alpha, even opaque pixels have to be blended below.
        if (run.kind == ScaledImage::kOpaque && alpha == 255) {
          std::memcpy(drow + left, srow + left, static_cast<size_t>(right - left) * sizeof(uint32_t));
          continue;
        }
        for (int x = left; x < right; ++x) {
          const uint32_t p = srow[x];
          if (A(p) == 0) continue;
          if (alpha == 255 && A(p) == 255) {
            drow[x] = p;
          } else {
            Blend(drow[x], p, alpha);
          }
        }
      }
    }
    return;
  }
  // The source column of each target column, worked out once for all rows
  // (into a buffer the thread keeps: a frame draws many pictures).
  thread_local std::vector<int> columns;
  columns.resize(static_cast<size_t>(r.Width()));
  for (int x = r.left; x < r.right; ++x) {
    columns[static_cast<size_t>(x - r.left)] =
        src.left + static_cast<int>(static_cast<long long>(x - dst.left) * sw / dw);
  }
  // Shifted like srow above: column[x] takes a canvas column, though the buffer holds just the
  // visible ones.
  const int* column = columns.data() - r.left;
  for (int y = r.top; y < r.bottom; ++y) {
    // Counted from dst, not from the clip, with the same rounding as Scaled, so both ways pick the
    // same source pixels.
    const int sy = src.top + static_cast<int>(static_cast<long long>(y - dst.top) * sh / dh);
    const uint32_t* srow = &image.pixels[static_cast<size_t>(sy) * static_cast<size_t>(image.width)];
    uint32_t* drow = &data_[static_cast<size_t>(y) * static_cast<size_t>(width_)];
    for (int x = r.left; x < r.right; ++x) {
      const uint32_t p = srow[column[x]];
      if (A(p) == 0) continue;
      if (alpha == 255 && A(p) == 255) {
        drow[x] = p;
      } else {
        Blend(drow[x], p, alpha);
      }
    }
  }
}

Rect Canvas::OpaqueTarget(const Image& image, const Rect& srcIn, const Rect& dst) {
  // Prepares the source exactly as DrawImage does; the two must change together.
  Rect src = srcIn.IsEmpty() ? Rect{0, 0, image.width, image.height} : srcIn;
  src = Intersect(src, {0, 0, image.width, image.height});
  const Rect opaque = Intersect(image.opaque, src);
  if (opaque.IsEmpty() || src.IsEmpty() || dst.IsEmpty()) return {};
  // DrawImage takes target pixel k of a span of d for source pixel
  // floor(k * s / d): pixel k shows source pixels from `a` on exactly when
  // k >= ceil(a * d / s).
  const auto first = [](long long a, long long s, long long d) { return static_cast<int>((a * d + s - 1) / s); };
  const Rect r{dst.left + first(opaque.left - src.left, src.Width(), dst.Width()),
               dst.top + first(opaque.top - src.top, src.Height(), dst.Height()),
               dst.left + first(opaque.right - src.left, src.Width(), dst.Width()),
               dst.top + first(opaque.bottom - src.top, src.Height(), dst.Height())};
  // When shrinking, a narrow opaque part may get no pixel at all: source pixels 1 to 3 of 10 drawn
  // 2 wide start and end at 1, and the result is empty.
  return Intersect(r, dst);
}

void Canvas::DrawImageNinePatch(const Image& image, const Rect& srcIn, const Rect& dst, const Rect& c, int alpha) {
  DrawImageNinePatch(image, srcIn, dst, c, c, alpha);
}

// `c` and `dc` are not positions but band widths at each side, in the picture and on the canvas.
void Canvas::DrawImageNinePatch(const Image& image, const Rect& srcIn, const Rect& dst, const Rect& c, const Rect& dc,
                                int alpha) {
  const Rect src = srcIn.IsEmpty() ? Rect{0, 0, image.width, image.height} : srcIn;
  if (c.left + c.top + c.right + c.bottom == 0) {
    DrawImage(image, src, dst, alpha);
    return;
  }
  // The four cuts along each axis. A picture 30 wide with bands of 10 is cut at 0, 10, 20 and 30;
  // drawn 100 wide with the same bands, at 0, 10, 90 and 100, so the middle stretches from 10 to
  // 80.
  const int sx[4] = {src.left, src.left + c.left, src.right - c.right, src.right};
  const int sy[4] = {src.top, src.top + c.top, src.bottom - c.bottom, src.bottom};
  const int dx[4] = {dst.left, dst.left + dc.left, dst.right - dc.right, dst.right};
  const int dy[4] = {dst.top, dst.top + dc.top, dst.bottom - dc.bottom, dst.bottom};
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) {
      const Rect s{sx[i], sy[j], sx[i + 1], sy[j + 1]};
      const Rect d{dx[i], dy[j], dx[i + 1], dy[j + 1]};
      // A band of no width must be skipped here, because DrawImage would take its empty source for
      // the whole picture.
      if (!s.IsEmpty() && !d.IsEmpty()) DrawImage(image, s, d, alpha);
    }
  }
}

void Canvas::DrawMask(const uint8_t* mask, int width, int height, int pitch, int x, int y, Color c) {
  const Rect r = Intersect({x, y, x + width, y + height}, clip_);
  if (r.IsEmpty()) return;
  for (int py = r.top; py < r.bottom; ++py) {
    // `pitch` is the step in bytes from one mask row to the next and may be larger than the width.
    const uint8_t* mrow = mask + static_cast<ptrdiff_t>(py - y) * pitch;
    uint32_t* drow = &data_[static_cast<size_t>(py) * static_cast<size_t>(width_)];
    for (int px = r.left; px < r.right; ++px) {
      const uint8_t m = mrow[px - x];
      // The mask value scales the colour's own alpha, so translucent text keeps its soft edges.
      if (m != 0) Blend(drow[px], c, m);
    }
  }
}

std::vector<uint8_t> Canvas::ToRgba() const {
  std::vector<uint8_t> out(Count() * 4);
  for (size_t i = 0; i < Count(); ++i) {
    const uint32_t p = data_[i];
    // Written byte by byte through shifts, so the order is the same on any byte order of the
    // machine.
    out[i * 4 + 0] = static_cast<uint8_t>(R(p));
    out[i * 4 + 1] = static_cast<uint8_t>(G(p));
    out[i * 4 + 2] = static_cast<uint8_t>(B(p));
    out[i * 4 + 3] = static_cast<uint8_t>(A(p));
  }
  return out;
}

}  // namespace kit::render
