#pragma once
// Colour words: the one packing of a record's red, green and blue that the
// pages, panels and the colour picker hand to each other and to the skin.
// Red in bits 16-23, green in 8-15, blue in 0-7, bits 24-31 the alpha (0xFF
// for an opaque colour) or a caller's own top byte.

#include <cstdint>

struct ColourChannels {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  friend bool operator==(const ColourChannels&, const ColourChannels&) = default;
};

// An opaque colour word of three channels.
constexpr uint32_t PackColourWord(uint8_t red, uint8_t green, uint8_t blue, uint8_t top = 0xFF) {
  return (uint32_t{top} << 24) | (uint32_t{red} << 16) | (uint32_t{green} << 8) | uint32_t{blue};
}
constexpr uint32_t PackColourWord(ColourChannels c, uint8_t top = 0xFF) { return PackColourWord(c.red, c.green, c.blue, top); }

constexpr ColourChannels UnpackColourWord(uint32_t word) {
  return {static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)};
}

constexpr uint8_t ColourWordTop(uint32_t word) { return static_cast<uint8_t>(word >> 24); }

static_assert(PackColourWord(0x12, 0x34, 0x56) == 0xFF123456u);
static_assert(UnpackColourWord(0xAB123456u) == ColourChannels{0x12, 0x34, 0x56});
