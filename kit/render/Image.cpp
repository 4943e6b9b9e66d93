/*
 * Turns skin image names into decoded pictures that are shared by path. Get looks first under the
 * name as the skin gives it, then under the resolved path, and only then reads and decodes the
 * file. The lock is not held while reading and decoding, so two threads may decode the same file,
 * and the result stored first is the one both return. Decode refuses oversized pictures from their
 * header, tries a GIF as an animation and otherwise makes a still. The description parser stands
 * apart and only splits text into fields.
 */
#include "kit/render/Image.h"

#include <stb_image.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <string_view>
#include <mutex>

#include "kit/AttributeList.h"
#include "kit/PaintManager.h"
#include "kit/SkinFiles.h"
#include "platform/Files.h"
#include "platform/Path.h"

namespace kit::render {

namespace {

// The same limit holds for reading a file and for decoding, and it keeps the byte count within the
// int that stb_image takes.
constexpr size_t kMaxImageBytes = 64 * 1024 * 1024;
constexpr int kMaxImageSide = 8192;

Rect ParseRectText(const CWideString& v) {
  return ParseSkinRect(v);
}

}  // namespace

ImageDescription ParseImageDescription(const CWideString& text) {
  ImageDescription d;
  const std::u16string_view s = text.Str();
  // Text lacking an equals sign or a quote is a bare file name, such as "name.png".
  if (s.find(u'=') == std::u16string_view::npos || s.find(u'\'') == std::u16string_view::npos) {
    d.file = text.Trimmed();
    return d;
  }
  // name='value' pairs; values are in single quotes.
  size_t i = 0;
  // A malformed pair ends the loop, and the pairs read before it stay in the result. Unknown names
  // are passed over.
  while (i < s.size()) {
    while (i < s.size() && (s[i] == u' ' || s[i] == u'\t')) ++i;
    const size_t eq = s.find(u'=', i);
    if (eq == std::u16string_view::npos) break;
    const CWideString name = CWideString(s.substr(i, eq - i)).Trimmed().Lower();
    const size_t open = s.find(u'\'', eq);
    if (open == std::u16string_view::npos) break;
    const size_t close = s.find(u'\'', open + 1);
    if (close == std::u16string_view::npos) break;
    const CWideString value(s.substr(open + 1, close - open - 1));
    i = close + 1;
    if (name == u"file") {
      d.file = value;
    } else if (name == u"source") {
      d.source = ParseRectText(value);
    } else if (name == u"corner") {
      d.corner = ParseRectText(value);
    } else if (name == u"dest") {
      d.dest = ParseRectText(value);
    } else if (name == u"fade") {
      d.fade = ParseSkinNumber(value);
    } else if (name == u"hole") {
      d.hole = value.EqualsNoCase(u"true");
    }
  }
  return d;
}

// The one mutex guards both maps.
struct ImageCache::Impl {
  mutable std::mutex mutex;
  std::map<CWideString, std::shared_ptr<const Image>> images;  // none: the file failed
  // The same by the name a skin gives and the resource folder it was
  // resolved against: a frame asks for its pictures by name many times.
  struct Named {
    CWideString folder;
    std::shared_ptr<const Image> image;
  };
  std::map<CWideString, Named> named;
};

ImageCache& ImageCache::Instance() {
  static ImageCache cache;
  return cache;
}

ImageCache::Impl& ImageCache::I() {
  if (!impl_) impl_ = std::make_shared<Impl>();
  return *impl_;
}

const Image& Image::Frame(int index) const {
  if (frames.empty()) return *this;
  const int n = static_cast<int>(frames.size());
  // The second modulo brings negative indexes into range: with 3 frames, -1 becomes (-1 + 3) % 3 =
  // 2, the last frame.
  return frames[static_cast<size_t>(((index % n) + n) % n)];
}

int Image::DelayMs(int index) const {
  if (delaysMs.empty()) return 100;
  const int n = static_cast<int>(delaysMs.size());
  const int d = delaysMs[static_cast<size_t>(((index % n) + n) % n)];
  // A delay of 0 becomes 100, one of 10 becomes 20.
  return d <= 0 ? 100 : std::max(20, d);
}

namespace {

std::vector<uint32_t> ToArgb(const stbi_uc* rgba, size_t count) {
  std::vector<uint32_t> out(count);
  for (size_t i = 0; i < count; ++i) {
    const stbi_uc* p = rgba + i * 4;
    // stb_image delivers the bytes in the order red, green, blue, alpha.
    out[i] = (uint32_t{p[3]} << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
  }
  return out;
}

uint64_t NextImageId() {
  static std::atomic<uint64_t> next{0};
  // Counting starts at 1, which leaves 0 to mean a picture without an id.
  return ++next;
}

// The largest rectangle of pixels with full alpha: over each row, the
// columns' runs of such pixels ending there stand as a histogram whose
// largest rectangle a stack finds in one pass.
Rect LargestOpaqueRect(const std::vector<uint32_t>& pixels, int width, int height) {
  // The additional last column is never written, so it stays zero for every row.
  std::vector<int> runs(static_cast<size_t>(width) + 1, 0);
  std::vector<int> stack;
  Rect best;
  long long bestArea = 0;
  for (int y = 0; y < height; ++y) {
    const uint32_t* row = pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (int x = 0; x < width; ++x) runs[static_cast<size_t>(x)] = (row[x] >> 24) == 0xFF ? runs[static_cast<size_t>(x)] + 1 : 0;
    stack.clear();
    // The extra zero column at the end empties the stack.
    for (int x = 0; x <= width; ++x) {
      // The stack holds columns whose runs grow from bottom to top. A popped run reaches from just
      // after the column now on top up to x, exclusive. Runs 2, 2, 0 first give 2 x 1, then, once
      // the second column is popped at the zero, 2 x 2 from column 0. Popping equal heights too is
      // what lets the later column claim the full width.
      while (!stack.empty() && runs[static_cast<size_t>(stack.back())] >= runs[static_cast<size_t>(x)]) {
        const int h = runs[static_cast<size_t>(stack.back())];
        stack.pop_back();
        const int left = stack.empty() ? 0 : stack.back() + 1;
        const long long area = static_cast<long long>(h) * (x - left);
        // On equal areas the first rectangle found stays, and a picture without opaque pixels
        // keeps the empty one.
        if (area > bestArea) {
          bestArea = area;
          best = {left, y + 1 - h, x, y + 1};
        }
      }
      stack.push_back(x);
    }
  }
  return best;
}

// Every frame of a GIF, or none when it has fewer than two (decoded as a still).
std::shared_ptr<Image> DecodeGifFrames(const std::vector<char>& bytes) {
  constexpr int kMaxFrames = 1000;
  // The limit counts all frames together: at 1024 x 1024 it allows 32 of them.
  constexpr size_t kMaxAnimationPixels = 32 * 1024 * 1024;
  int* delays = nullptr;
  int w = 0;
  int h = 0;
  int z = 0;
  int n = 0;
  stbi_uc* data = stbi_load_gif_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                            static_cast<int>(bytes.size()), &delays, &w, &h, &z, &n, 4);
  std::shared_ptr<Image> image;
  const size_t framePixels = static_cast<size_t>(std::max(0, w)) * static_cast<size_t>(std::max(0, h));
  if (data != nullptr && z >= 2 && z <= kMaxFrames && w > 0 && h > 0 && w <= kMaxImageSide && h <= kMaxImageSide &&
      framePixels * static_cast<size_t>(z) <= kMaxAnimationPixels) {
    image = std::make_shared<Image>();
    image->width = w;
    image->height = h;
    for (int f = 0; f < z; ++f) {
      Image frame;
      frame.width = w;
      frame.height = h;
      // The frames lie one after another in a single block of four bytes per pixel.
      frame.pixels = ToArgb(data + static_cast<size_t>(f) * framePixels * 4, framePixels);
      frame.opaque = LargestOpaqueRect(frame.pixels, w, h);
      frame.id = NextImageId();
      image->frames.push_back(std::move(frame));
      image->delaysMs.push_back(delays != nullptr ? delays[f] : 0);
    }
    // The first frame is copied to the picture itself, so code that ignores `frames` shows it as a
    // still.
    image->pixels = image->frames.front().pixels;
    image->opaque = image->frames.front().opaque;
    image->id = NextImageId();
  }
  // Both buffers are released on every path, a refused animation included; freeing null does
  // nothing.
  stbi_image_free(data);
  stbi_image_free(delays);
  return image;
}

}  // namespace

std::shared_ptr<const Image> ImageCache::Decode(const std::vector<char>& bytes) {
  int w = 0;
  int h = 0;
  int n = 0;
  if (bytes.empty() || bytes.size() > kMaxImageBytes) return nullptr;
  // A picture that says it is larger than any skin picture is refused before
  // its pixels are allocated.
  if (!stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()), &w, &h,
                             &n) ||
      w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide) {
    return nullptr;
  }
  if (bytes.size() >= 6 && (std::string_view(bytes.data(), 6) == "GIF87a" || std::string_view(bytes.data(), 6) == "GIF89a")) {
    // Without an animation the GIF goes on to the still decoder, as happens with a single frame or
    // with more pixels than the animation limit.
    if (auto animation = DecodeGifFrames(bytes)) return animation;
  }
  stbi_uc* data = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()),
                                        &w, &h, &n, 4);
  if (data == nullptr) return nullptr;
  auto image = std::make_shared<Image>();
  image->width = w;
  image->height = h;
  image->pixels = ToArgb(data, static_cast<size_t>(w) * static_cast<size_t>(h));
  image->opaque = LargestOpaqueRect(image->pixels, w, h);
  image->id = NextImageId();
  stbi_image_free(data);
  return image;
}

std::shared_ptr<const Image> ImageCache::Get(const CWideString& file) {
  if (file.IsEmpty()) return nullptr;
  const bool absolute = file.StartsWith(u"/");
  // The folder is kept with the name, so after a change of resource path the old entry no longer
  // matches and the name is resolved anew.
  const CWideString folder = absolute ? CWideString() : CPaintManagerUI::GetResourcePath();
  Impl& impl = I();
  {
    std::lock_guard lock(impl.mutex);
    if (const auto it = impl.named.find(file); it != impl.named.end() && it->second.folder == folder) {
      // This may be null: a file that failed before is answered without touching the disk.
      return it->second.image;
    }
  }
  const CWideString path = absolute ? file : SkinFilePath(file);
  std::shared_ptr<const Image> image;
  // Tells a remembered failure, which is null too, from a path not seen yet.
  bool known = false;
  {
    std::lock_guard lock(impl.mutex);
    if (const auto it = impl.images.find(path); it != impl.images.end()) {
      image = it->second;
      known = true;
    }
  }
  if (!known) {
    if (auto bytes = platform::ReadWholeFile(path.Str(), kMaxImageBytes)) image = Decode(*bytes);
  }
  std::lock_guard lock(impl.mutex);
  // A picture decoded meanwhile by another thread stays the one shared.
  image = impl.images.emplace(path, image).first->second;
  impl.named[file] = {folder, image};
  return image;
}

void ImageCache::Clear() {
  // Pictures already handed out live on through their shared pointers.
  std::lock_guard lock(I().mutex);
  I().images.clear();
  I().named.clear();
}

size_t ImageCache::Size() const {
  // Before the first use there is nothing to count. Remembered failures count as entries below.
  if (!impl_) return 0;
  std::lock_guard lock(impl_->mutex);
  return impl_->images.size();
}

}  // namespace kit::render
