// Assembles PNG frames into one looping GIF animation for the skin:
//   skin-gif <out.gif> <delay ms> <frame.png>...
#include <stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tools/skin_gif/GifWriter.h"

// Loads every picture before encoding, since the palette is drawn from all frames together. A
// usage error exits with 2, a picture or output failure with 1.
int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: skin-gif <out.gif> <delay ms> <frame.png>...\n");
    return 2;
  }
  // Text that is no number gives 0, which EncodeGif raises to its shortest delay.
  const int delay = std::atoi(argv[2]);
  int width = 0;
  int height = 0;
  std::vector<skingif::Frame> frames;
  for (int a = 3; a < argc; ++a) {
    int w = 0;
    int h = 0;
    int n = 0;
    stbi_uc* rgba = stbi_load(argv[a], &w, &h, &n, 4);
    // The first picture sets the size the others must match. A failed load takes the same path,
    // and freeing its null pointer does nothing.
    if (rgba == nullptr || (!frames.empty() && (w != width || h != height))) {
      std::fprintf(stderr, "skin-gif: %s is not a picture of the first frame's size\n", argv[a]);
      stbi_image_free(rgba);
      return 1;
    }
    width = w;
    height = h;
    skingif::Frame frame;
    frame.delayMs = delay;
    frame.pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (size_t i = 0; i < frame.pixels.size(); ++i) {
      const stbi_uc* p = rgba + i * 4;
      // stb_image delivers bytes in the order R, G, B, A: 10 20 30 FF in hex becomes 0xFF102030.
      frame.pixels[i] = (uint32_t{p[3]} << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
    }
    stbi_image_free(rgba);
    frames.push_back(std::move(frame));
  }
  const auto bytes = skingif::EncodeGif(width, height, frames);
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // An empty result means EncodeGif refused the frames, so it is reported like a failed write.
  if (bytes.empty() || !out) {
    std::fprintf(stderr, "skin-gif: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
