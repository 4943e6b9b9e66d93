#pragma once
// Text with FreeType: faces found by name through fontconfig (DejaVu Sans
// when the name is unknown), glyphs cached per face and size, lines laid out
// with alignment, word wrap and an ellipsis.

#include <memory>
#include <vector>

#include "kit/PaintManager.h"
#include "kit/render/Canvas.h"

namespace kit::render {

// Layout flags, as the skin's "align" words spell them.
enum TextFormat : uint32_t {
  kAlignLeft = 0,
  kAlignCenter = 1,
  kAlignRight = 2,
  kAlignVCenter = 4,
  kAlignBottom = 8,
  kWordWrap = 0x10,
  kEndEllipsis = 0x20,
};

// "left", "center", "right", "top", "vcenter", "bottom", "wrap"/"wordbreak",
// "endellipsis" separated by blanks, commas or bars. A label without vertical
// words is centred vertically; a single line ends with an ellipsis.
uint32_t ParseAlign(const CWideString& align);

class TextRenderer {
 public:
  static TextRenderer& Instance();

  // Starts reading the font configuration (tens of milliseconds) on a worker
  // thread, so that a window being set up meanwhile does not wait for it; the
  // faces resolved in earlier runs serve until it is read.
  void Prepare();
  // After Prepare: looks the font's face up and renders its printable ASCII
  // glyphs at `pixelSize` on a helper thread, so that the first frame finds
  // them ready. Without Prepare (nothing shown soon) it does nothing.
  void PrepareFont(const TFontInfo& font, int pixelSize);
  // Once a first frame is out: fontconfig confirms the faces taken from the
  // resolutions kept since the last run (Prepare reads them from the
  // program's cache folder), and the cache is written when anything new was
  // resolved. True when a face changed (fonts installed or removed since):
  // what was drawn with the old one is to be drawn again.
  bool ConfirmCachedFaces();

  // The file of the face that draws `font` (fontconfig's choice, or DejaVu Sans).
  std::string FaceFile(const TFontInfo& font);
  int LineHeight(const TFontInfo& font, int pixelSize);
  // Width and height the text takes; wrapped at `maxWidth` with kWordWrap.
  Size Measure(const CWideString& text, const TFontInfo& font, int pixelSize, uint32_t format, int maxWidth);
  // Draws the text inside `rc` (and the canvas clip).
  void Draw(Canvas& canvas, const CWideString& text, const Rect& rc, const TFontInfo& font, int pixelSize, Color color,
            uint32_t format);
  // Pen advance of the text on one line (no wrapping), for the caret.
  int Advance(const std::u32string& text, const TFontInfo& font, int pixelSize);

  TextRenderer(const TextRenderer&) = delete;
  TextRenderer& operator=(const TextRenderer&) = delete;

 private:
  TextRenderer();
  ~TextRenderer();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

std::u32string ToCodePoints(const CWideString& text);

}  // namespace kit::render
