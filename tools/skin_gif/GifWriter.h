#pragma once
// Writes frames of 0xAARRGGBB pixels as one looping GIF animation: one
// palette of the 255 commonest colours, pixels under half alpha transparent,
// each frame drawn over a cleared picture.

#include <cstdint>
#include <string>
#include <vector>

namespace skingif {

struct Frame {
  std::vector<uint32_t> pixels;  // width * height, 0xAARRGGBB
  int delayMs = 100;
};

// The GIF file's bytes; empty when the frames are not all width * height.
std::vector<uint8_t> EncodeGif(int width, int height, const std::vector<Frame>& frames);

}  // namespace skingif
