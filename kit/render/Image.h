#pragma once
// Decoded skin images, cached per file path and shared, and the kit's image
// description: "name.png" or "file='name.png' source='0,0,16,16'
// corner='4,4,4,4' fade='128' dest='0,0,16,16'".

#include <cstdint>
#include <memory>
#include <vector>

#include "kit/Types.h"

namespace kit::render {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB; the first frame of an animation
  // The largest rectangle of wholly opaque pixels (of this frame): what the
  // picture hides of whatever lies beneath it.
  Rect opaque;
  // Given to each decoded picture (and frame), whose pixels never change
  // afterwards: a canvas keeps the picture scaled by it (0: not kept).
  uint64_t id = 0;
  // An animation (a GIF of several frames): every frame, the first included,
  // and how long each shows. Empty for a still picture.
  std::vector<Image> frames;
  std::vector<int> delaysMs;

  int FrameCount() const { return frames.empty() ? 1 : static_cast<int>(frames.size()); }
  // The frame `index` (counted round), or the picture itself when it is still.
  const Image& Frame(int index) const;
  // How long frame `index` shows: at least 20 ms, 100 ms when the file says none.
  int DelayMs(int index) const;
};

struct ImageDescription {
  CWideString file;
  Rect source;  // empty: the whole image
  Rect corner;  // nine-patch insets; zero: plain stretch
  Rect dest;    // empty: the whole target rectangle
  int fade = 255;
  bool hole = false;  // nine-patch without the middle
};

ImageDescription ParseImageDescription(const CWideString& text);

class ImageCache {
 public:
  static ImageCache& Instance();
  // The image of a skin file (below the resource path, or absolute), or none
  // when it is missing or not an image. Failures are remembered too.
  std::shared_ptr<const Image> Get(const CWideString& file);
  // Decodes PNG, GIF (every frame) or any other stb_image format.
  static std::shared_ptr<const Image> Decode(const std::vector<char>& bytes);
  void Clear();
  size_t Size() const;

 private:
  ImageCache() = default;
  struct Impl;
  std::shared_ptr<Impl> impl_;
  Impl& I();
};

}  // namespace kit::render
