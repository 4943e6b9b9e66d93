/*
 * Encodes equally sized pixel frames as a looping GIF held in memory. EncodeGif checks all frames
 * first, then has MakePalette count the colours of the whole animation, so that one global table
 * serves every frame. Each frame's pixels go through Palette::Of to become indexes, through
 * Compress to become LZW codes, and through BitWriter to become bytes, which are then cut into the
 * length-prefixed blocks of the format. Of remembers its nearest-colour answers in the palette, so
 * these carry over from frame to frame.
 */
#include "tools/skin_gif/GifWriter.h"

#include <algorithm>
#include <cstddef>
#include <unordered_map>

namespace skingif {

namespace {

// The last index of the table. Opaque colours stop at 255 entries, indexes 0 to 254, so none of
// them can collide with it.
constexpr int kTransparent = 255;

// 15-bit colour bin of a pixel.
uint32_t Bin(uint32_t argb) { return ((argb >> 9) & 0x7C00u) | ((argb >> 6) & 0x03E0u) | ((argb >> 3) & 0x001Fu); }

struct Palette {
  std::vector<uint32_t> colours;  // 0xRRGGBB, at most 255
  std::unordered_map<uint32_t, uint8_t> index;  // bin -> palette index

  uint8_t Of(uint32_t argb) {
    if ((argb >> 24) < 128) return kTransparent;
    const uint32_t bin = Bin(argb);
    if (auto it = index.find(bin); it != index.end()) return it->second;
    // Nearest colour of the palette.
    int best = 0;
    long bestDistance = -1;
    for (size_t i = 0; i < colours.size(); ++i) {
      const long dr = static_cast<long>((colours[i] >> 16) & 0xFF) - static_cast<long>((argb >> 16) & 0xFF);
      const long dg = static_cast<long>((colours[i] >> 8) & 0xFF) - static_cast<long>((argb >> 8) & 0xFF);
      const long db = static_cast<long>(colours[i] & 0xFF) - static_cast<long>(argb & 0xFF);
      const long d = dr * dr + dg * dg + db * db;
      // A negative bestDistance means nothing has been compared yet. On a tie the lower index
      // stays, which is the commoner colour, as the palette is ranked by count.
      if (bestDistance < 0 || d < bestDistance) {
        bestDistance = d;
        best = static_cast<int>(i);
      }
    }
    // The answer is kept for the whole bin, so later pixels of that bin get this index without a
    // search, even if their exact colour differs a little.
    index.emplace(bin, static_cast<uint8_t>(best));
    return static_cast<uint8_t>(best);
  }
};

Palette MakePalette(const std::vector<Frame>& frames) {
  std::unordered_map<uint32_t, std::pair<long, uint32_t>> counts;  // bin -> (count, a colour of it)
  for (const Frame& f : frames) {
    for (uint32_t p : f.pixels) {
      if ((p >> 24) < 128) continue;
      auto& c = counts[Bin(p)];
      // The first pixel seen in a bin lends it its full 24-bit colour; the palette stores that and
      // not an average.
      if (c.first++ == 0) c.second = p & 0xFFFFFFu;
    }
  }
  std::vector<std::pair<long, uint32_t>> ranked;
  for (const auto& [bin, c] : counts) ranked.push_back({c.first, bin});
  std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
    // Equal counts are ordered by bin, because the map's iteration order is unspecified and would
    // otherwise decide which colours make the cut.
    return a.first != b.first ? a.first > b.first : a.second < b.second;
  });
  Palette palette;
  for (const auto& [count, bin] : ranked) {
    if (palette.colours.size() == 255) break;
    palette.index.emplace(bin, static_cast<uint8_t>(palette.colours.size()));
    palette.colours.push_back(counts[bin].second);
  }
  if (palette.colours.empty()) palette.colours.push_back(0);
  return palette;
}

class BitWriter {
 public:
  void Put(int code, int bits) {
    // Codes are packed from the lowest bit up. Put(256, 9) emits 0x00 and keeps one bit, 1; Put(5,
    // 9) then makes 5 << 1 | 1 = 11, emits 0x0B and keeps two zero bits.
    acc_ |= static_cast<uint32_t>(code) << count_;
    count_ += bits;
    while (count_ >= 8) {
      bytes.push_back(static_cast<uint8_t>(acc_ & 0xFF));
      acc_ >>= 8;
      count_ -= 8;
    }
  }
  void Flush() {
    if (count_ > 0) bytes.push_back(static_cast<uint8_t>(acc_ & 0xFF));
    acc_ = 0;
    count_ = 0;
  }
  std::vector<uint8_t> bytes;

 private:
  uint32_t acc_ = 0;
  int count_ = 0;
};

// LZW with 8-bit minimum code size, as GIF wants it.
std::vector<uint8_t> Compress(const std::vector<uint8_t>& indexes) {
  constexpr int kClear = 256;
  constexpr int kEnd = 257;
  BitWriter out;
  std::unordered_map<uint32_t, int> codes;
  int codeSize = 9;
  int maxCode = kEnd;
  out.Put(kClear, codeSize);
  // current is the code of the longest run matched so far; -1 stands for no input, in which case
  // no pixel code is written.
  int current = indexes.empty() ? -1 : indexes[0];
  for (size_t i = 1; i < indexes.size(); ++i) {
    // A run is keyed by the code of its beginning and the next index. For the input 7, 7, 7 the
    // first pair is new, so 7 is written and 258 now means "7, 7"; the last two pixels then match
    // it and go out as the single code 258.
    const uint32_t key = (static_cast<uint32_t>(current) << 8) | indexes[i];
    if (auto it = codes.find(key); it != codes.end()) {
      current = it->second;
      continue;
    }
    out.Put(current, codeSize);
    codes.emplace(key, ++maxCode);
    if (maxCode >= (1 << codeSize)) ++codeSize;
    // Codes may not exceed 12 bits, so the table starts over here. The clear code still goes out
    // in the old width, before codeSize drops to 9.
    if (maxCode == 4095) {
      out.Put(kClear, codeSize);
      codes.clear();
      codeSize = 9;
      maxCode = kEnd;
    }
    current = indexes[i];
  }
  if (current >= 0) out.Put(current, codeSize);
  out.Put(kEnd, codeSize);
  out.Flush();
  return out.bytes;
}

// Low byte first, as GIF stores its numbers: 640 is written as 0x80, 0x02.
void Put16(std::vector<uint8_t>& out, int v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

}  // namespace

std::vector<uint8_t> EncodeGif(int width, int height, const std::vector<Frame>& frames) {
  const size_t size = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF || frames.empty()) return {};
  for (const Frame& f : frames) {
    if (f.pixels.size() != size) return {};
  }
  Palette palette = MakePalette(frames);
  std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
  Put16(out, width);
  Put16(out, height);
  out.push_back(0xF7);  // global colour table of 256 entries
  out.push_back(kTransparent);
  out.push_back(0);
  // The header promises 256 entries, so unused ones and the transparent index are filled with
  // black.
  for (int i = 0; i < 256; ++i) {
    const uint32_t c = i < static_cast<int>(palette.colours.size()) ? palette.colours[static_cast<size_t>(i)] : 0;
    out.push_back(static_cast<uint8_t>(c >> 16));
    out.push_back(static_cast<uint8_t>(c >> 8));
    out.push_back(static_cast<uint8_t>(c));
  }
  // Loop for ever.
  const uint8_t loop[] = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 0x03, 0x01, 0, 0, 0};
  out.insert(out.end(), std::begin(loop), std::end(loop));
  for (const Frame& f : frames) {
    // Graphic control: cleared to transparent after showing, transparent index, delay.
    out.insert(out.end(), {0x21, 0xF9, 0x04, 0x09});
    // GIF counts delays in hundredths of a second, so milliseconds are rounded: 33 becomes 3 and
    // 100 becomes 10. Anything that rounds below 2 is raised to 2.
    Put16(out, std::clamp((f.delayMs + 5) / 10, 2, 0xFFFF));
    out.push_back(kTransparent);
    out.push_back(0);
    out.push_back(0x2C);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, width);
    Put16(out, height);
    out.push_back(0);
    std::vector<uint8_t> indexes(size);
    for (size_t i = 0; i < size; ++i) indexes[i] = palette.Of(f.pixels[i]);
    const std::vector<uint8_t> data = Compress(indexes);
    out.push_back(8);
    // A block's length must fit one byte, so 600 bytes go out as blocks of 255, 255 and 90. The
    // zero length after the loop ends the picture data.
    for (size_t at = 0; at < data.size(); at += 255) {
      const size_t n = std::min<size_t>(255, data.size() - at);
      out.push_back(static_cast<uint8_t>(n));
      out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at), data.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    out.push_back(0);
  }
  out.push_back(0x3B);
  return out;
}

}  // namespace skingif
