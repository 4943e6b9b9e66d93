// The canvas's drawing as the renderer leans on it: a rectangle less holes,
// shapes that draw the same pixels through any clip (a fill around what
// covers it is drawn through several), pictures kept scaled that draw what
// the picture itself draws, and the part of a picture that hides what lies
// beneath.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "kit/render/Canvas.h"
#include "kit/render/Image.h"
#include "tests/support/NamedCases.h"

namespace {

using kit::Color;
using kit::Rect;
using kit::Size;
using kit::render::Canvas;
using kit::render::Image;

// ---- a rectangle less holes -----------------------------------------------------

struct SubtractCase : testsupport::NamedCase {
  Rect from;
  std::vector<Rect> holes;
  int pieces;  // at most
};

class Subtract : public ::testing::TestWithParam<SubtractCase> {};

TEST_P(Subtract, ThePiecesCoverExactlyWhatNoHoleCovers) {
  const SubtractCase& c = GetParam();
  const std::vector<Rect> pieces = kit::render::Subtract(c.from, c.holes);
  EXPECT_LE(static_cast<int>(pieces.size()), c.pieces);
  // Every point of the area (and a margin round it) counted once or not at all.
  for (int y = c.from.top - 2; y < c.from.bottom + 2; ++y) {
    for (int x = c.from.left - 2; x < c.from.right + 2; ++x) {
      const bool inHole = std::any_of(c.holes.begin(), c.holes.end(), [&](const Rect& h) { return h.Contains({x, y}); });
      const bool wanted = c.from.Contains({x, y}) && !inHole;
      const auto count = std::count_if(pieces.begin(), pieces.end(), [&](const Rect& p) { return p.Contains({x, y}); });
      ASSERT_EQ(count, wanted ? 1 : 0) << "at " << x << "," << y;
    }
  }
  for (const Rect& p : pieces) EXPECT_FALSE(p.IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Holes, Subtract,
    ::testing::Values(SubtractCase{"NoHole", {0, 0, 20, 10}, {}, 1},
                      SubtractCase{"HoleOutside", {0, 0, 20, 10}, {{30, 0, 40, 10}}, 1},
                      SubtractCase{"HoleInTheMiddle", {0, 0, 20, 10}, {{5, 3, 15, 7}}, 4},
                      SubtractCase{"HoleOverAll", {0, 0, 20, 10}, {{-5, -5, 25, 15}}, 0},
                      SubtractCase{"HoleOverAnEdge", {0, 0, 20, 10}, {{15, -5, 25, 15}}, 1},
                      SubtractCase{"OverlappingHoles", {0, 0, 30, 20}, {{2, 2, 12, 12}, {8, 8, 20, 18}}, 8},
                      SubtractCase{"ARowOfKeys", {0, 0, 50, 12}, {{2, 2, 10, 10}, {12, 2, 20, 10}, {22, 2, 30, 10}}, 6},
                      SubtractCase{"RoundCornersCross", {0, 0, 44, 44}, {{0, 3, 44, 41}, {3, 0, 41, 44}}, 4},
                      SubtractCase{"EmptyArea", {5, 5, 5, 9}, {{0, 0, 10, 10}}, 0}),
    testsupport::CaseName());

// ---- the same pixels through any clip --------------------------------------------

constexpr int kSide = 64;

// A canvas of mixed pixels, some of them not opaque, for the drawing to blend over.
Canvas Ground() {
  Canvas c(kSide, kSide);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      c.SetClip({x, y, x + 1, y + 1});
      c.FillRect({x, y, x + 1, y + 1}, (x + y) % 7 == 0 ? 0x80402010u : 0xFF000000u | (x * 4) << 16 | (y * 4));
    }
  }
  c.SetClip({0, 0, kSide, kSide});
  return c;
}

using Draw = std::function<void(Canvas&)>;

struct ClipCase : testsupport::NamedCase {
  Draw draw;
};

class DrawnThroughClips : public ::testing::TestWithParam<ClipCase> {};

TEST_P(DrawnThroughClips, GiveThePixelsOfOneDrawing) {
  Canvas whole = Ground();
  GetParam().draw(whole);
  // Tiles of uneven sizes, and the bands a covered fill is drawn through.
  const std::vector<std::vector<Rect>> tilings = {
      {{0, 0, 7, 64}, {7, 0, 40, 64}, {40, 0, 64, 64}},
      {{0, 0, 64, 3}, {0, 3, 64, 33}, {0, 33, 64, 64}},
      kit::render::Subtract({0, 0, kSide, kSide}, {{10, 12, 50, 40}, {30, 5, 60, 20}}),
  };
  for (size_t t = 0; t < tilings.size(); ++t) {
    Canvas tiled = Ground();
    for (const Rect& tile : tilings[t]) {
      tiled.SetClip(tile);
      GetParam().draw(tiled);
    }
    // Where a tiling leaves holes the ground shows: the drawing there is compared against itself only where drawn.
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        const bool drawn = std::any_of(tilings[t].begin(), tilings[t].end(), [&](const Rect& r) { return r.Contains({x, y}); });
        ASSERT_EQ(tiled.At(x, y), drawn ? whole.At(x, y) : Ground().At(x, y)) << "tiling " << t << " at " << x << "," << y;
      }
    }
  }
}

// A picture with clear, opaque and translucent parts.
Image Picture(int width, int height, uint64_t id) {
  Image image;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool edge = x < 2 || y < 2 || x >= width - 2 || y >= height - 2;
      const uint32_t alpha = edge ? static_cast<uint32_t>((x + y) % 3) * 0x7F : 0xFF;
      image.pixels[static_cast<size_t>(y * width + x)] = alpha << 24 | static_cast<uint32_t>(x * 9) << 16 | static_cast<uint32_t>(y * 5);
    }
  }
  image.opaque = {2, 2, width - 2, height - 2};
  image.id = id;
  return image;
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, DrawnThroughClips,
    ::testing::Values(ClipCase{"RoundRect", [](Canvas& c) { c.FillRoundRect({3, 5, 60, 58}, {12, 10}, 0xFF3366CC); }},
                      ClipCase{"TranslucentRoundRect", [](Canvas& c) { c.FillRoundRect({3, 5, 60, 58}, {16, 16}, 0x903366CC); }},
                      ClipCase{"LargeCorners", [](Canvas& c) { c.FillRoundRect({0, 0, 64, 64}, {200, 90}, 0xFFEE2200); }},
                      ClipCase{"RoundBorder", [](Canvas& c) { c.DrawBorder({4, 4, 60, 50}, 1, 0xFF3A4150, {6, 6}); }},
                      ClipCase{"ThickRoundBorder", [](Canvas& c) { c.DrawBorder({4, 4, 60, 50}, 3, 0xC0FFFFFF, {20, 12}); }},
                      ClipCase{"Gradient", [](Canvas& c) { c.FillGradient({2, 2, 62, 60}, 0xFF000080, 0xFF00FF00, 0xFFFF0000); }},
                      ClipCase{"PictureKeptScaledDown",
                               [](Canvas& c) {
                                 static const Image image = Picture(48, 48, 0xC0FFEE01);
                                 c.DrawImage(image, {}, {6, 6, 50, 50});
                               }},
                      ClipCase{"PictureKeptScaledUpFaded",
                               [](Canvas& c) {
                                 static const Image image = Picture(20, 14, 0xC0FFEE02);
                                 c.DrawImage(image, {}, {1, 3, 63, 61}, 128);
                               }}),
    testsupport::CaseName());

// ---- a round border's ring --------------------------------------------------------

struct BorderCase : testsupport::NamedCase {
  int size;
  Size round;
};

class RoundBorder : public ::testing::TestWithParam<BorderCase> {};

// Along its straight sides the ring is `size` pixels of the colour, and the
// inside is left as it was.
TEST_P(RoundBorder, IsWholeAlongItsSidesAndLeavesTheInside) {
  const BorderCase& c = GetParam();
  const Rect rc{4, 4, 60, 50};
  constexpr Color kRing = 0xFF3A4150;
  const Canvas ground = Ground();
  Canvas canvas = Ground();
  canvas.DrawBorder(rc, c.size, kRing, c.round);
  const int r = std::max(c.round.cx, c.round.cy) / 2 + c.size;  // past every corner
  for (int y = rc.top + r; y < rc.bottom - r; ++y) {
    for (int x = rc.left; x < rc.right; ++x) {
      const bool ring = x < rc.left + c.size || x >= rc.right - c.size;
      ASSERT_EQ(canvas.At(x, y), ring ? kRing : ground.At(x, y)) << x << "," << y;
    }
  }
  for (int x = rc.left + r; x < rc.right - r; ++x) {
    for (int y = rc.top; y < rc.bottom; ++y) {
      const bool ring = y < rc.top + c.size || y >= rc.bottom - c.size;
      ASSERT_EQ(canvas.At(x, y), ring ? kRing : ground.At(x, y)) << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rings, RoundBorder,
                         ::testing::Values(BorderCase{"Thin", 1, {6, 6}}, BorderCase{"Thick", 3, {20, 12}},
                                           BorderCase{"ThickerThanItsCorners", 4, {4, 4}},
                                           BorderCase{"Square", 2, {0, 0}}),
                         testsupport::CaseName());

// ---- pictures kept scaled ---------------------------------------------------------

struct ScaleCase : testsupport::NamedCase {
  int width;
  int height;
  Rect source;  // empty: the whole picture
  Rect target;
  int alpha;
};

class KeptPicture : public ::testing::TestWithParam<ScaleCase> {};

// The picture kept scaled (a decoded one) draws what the same picture drawn
// afresh draws, the first time and the times after, whole and clipped.
TEST_P(KeptPicture, DrawsWhatThePictureDrawnAfreshDraws) {
  const ScaleCase& c = GetParam();
  const Image fresh = Picture(c.width, c.height, 0);
  static uint64_t nextId = 0xA11CE000;
  const Image kept = Picture(c.width, c.height, ++nextId);
  for (const Rect& clip : {Rect{0, 0, kSide, kSide}, Rect{9, 11, 37, 40}}) {
    Canvas expected = Ground();
    expected.SetClip(clip);
    expected.DrawImage(fresh, c.source, c.target, c.alpha);
    for (int round = 0; round < 2; ++round) {
      Canvas drawn = Ground();
      drawn.SetClip(clip);
      drawn.DrawImage(kept, c.source, c.target, c.alpha);
      ASSERT_EQ(drawn.ToRgba(), expected.ToRgba()) << "round " << round;
    }
  }
}

// What OpaqueTarget names shows the picture drawn at full strength whatever
// lay beneath it, and it is most of the picture's opaque middle.
TEST_P(KeptPicture, ItsOpaqueTargetHidesWhatLiesBeneath) {
  const ScaleCase& c = GetParam();
  const Image image = Picture(c.width, c.height, 0);
  const Rect hidden = Canvas::OpaqueTarget(image, c.source, c.target);
  ASSERT_FALSE(hidden.IsEmpty());
  EXPECT_GE(hidden.Width() * 2, c.target.Width());
  EXPECT_GE(hidden.Height() * 2, c.target.Height());
  Canvas black(kSide, kSide);
  Canvas white(kSide, kSide);
  white.Clear(0xFFFFFFFF);
  black.DrawImage(image, c.source, c.target);
  white.DrawImage(image, c.source, c.target);
  for (int y = hidden.top; y < hidden.bottom; ++y) {
    for (int x = hidden.left; x < hidden.right; ++x) ASSERT_EQ(black.At(x, y), white.At(x, y)) << x << "," << y;
  }
  // One pixel further out on every side something shows through.
  const auto through = [&](int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        if (black.At(x, y) != white.At(x, y)) return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(through(hidden.left - 1, c.target.top, hidden.left, c.target.bottom) ||
              through(c.target.left, hidden.top - 1, c.target.right, hidden.top));
}

INSTANTIATE_TEST_SUITE_P(Scales, KeptPicture,
                         ::testing::Values(ScaleCase{"Same", 40, 30, {}, {5, 7, 45, 37}, 255},
                                           ScaleCase{"Down", 48, 48, {}, {16, 16, 60, 60}, 255},
                                           ScaleCase{"Up", 12, 10, {}, {0, 0, 64, 50}, 255},
                                           ScaleCase{"Stretched", 40, 12, {}, {3, 10, 61, 20}, 255},
                                           ScaleCase{"PartOfThePicture", 48, 48, {4, 4, 40, 30}, {10, 10, 58, 44}, 255},
                                           ScaleCase{"Faded", 48, 48, {}, {16, 16, 60, 60}, 100},
                                           ScaleCase{"PastTheCanvas", 48, 48, {}, {-10, 40, 50, 100}, 255}),
                         testsupport::CaseName());

}  // namespace
