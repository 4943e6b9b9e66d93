// What the T2W mouse and its driver variant share: the front of the image
// holds the scalar settings, and the macro buffer is addressed by image
// offset, each macro's 32-byte name field sitting right before its data.
#pragma once

#include "vendor/emu/Core.h"

namespace t2w {

using emu::Device;

// Front of the image (both forms).
constexpr size_t kMode = 8;
constexpr size_t kStep = 9;
constexpr size_t kCurrent = 10;
constexpr size_t kFireCount = 12;  // 16-bit, signed
constexpr size_t kFireTime = 14;   // 16-bit
constexpr size_t kDpi = 16;        // 7 x {value 16-bit, red, green, blue}
constexpr size_t kDpiStride = 5;
constexpr size_t kLedOnOff = 56;
constexpr size_t kLedControl = 57;
constexpr size_t kLedMode = 58;
constexpr size_t kLedStep = 59;
constexpr size_t kSpecialKeys = 60;  // 4 bytes
constexpr size_t kMiddlePress = 64;
constexpr size_t kCpiPress = 65;
constexpr size_t kGunPress = 66;

struct Layout {
  size_t imageSize;
  size_t buttons;       // 2 x 32 x {type, b1, b2}
  size_t macroLow;      // lowest macro address (its name starts 32 below)
  size_t macroEnd;      // macro data ends before this offset
  size_t maxData;       // largest macro a set or get moves
  bool lengthIs16Bit;   // the length field is 16-bit (driver) or one byte
};

inline size_t ButtonAt(const Layout& l, int32_t profile, int32_t button) {
  return l.buttons + 3 * static_cast<size_t>(profile * T2W_BUTTON_COUNT + button);
}

// Size of the macro at data: its length field plus the header before it.
inline size_t MacroSize(const Layout& l, const uint8_t* data, size_t available) {
  const size_t size = l.lengthIs16Bit ? 3u + emu::GetBe16(data + 1) : 2u + data[1];
  return std::min({size, l.maxData, available});
}

inline bool ValidButton(const Device& device, int32_t profile, int32_t button) {
  const int32_t limit = device.buttonLimit();
  const int32_t buttons = limit > 0 && limit < T2W_BUTTON_COUNT ? limit : T2W_BUTTON_COUNT;
  return emu::InRange(profile, 0, T2W_PROFILE_COUNT - 1) && emu::InRange(button, 0, buttons - 1);
}

inline int32_t KeyMode(const uint8_t* image) { return image[kMode]; }
inline int32_t DpiLevel(const uint8_t* image) { return image[kCurrent]; }
inline bool SetKeyMode(Device&, uint8_t* image, int32_t mode) {
  if (!emu::InRange(mode, 0, T2W_PROFILE_COUNT - 1)) return false;
  image[kMode] = static_cast<uint8_t>(mode);
  return true;
}
inline bool SetDpiLevel(Device&, uint8_t* image, int32_t level) {
  if (!emu::InRange(level, 0, T2W_DPI_LEVEL_COUNT - 1)) return false;
  image[kCurrent] = static_cast<uint8_t>(level);
  return true;
}

// Settings both forms' presets share; preset picks DPI table, colours, LED.
inline void PresetFront(const Layout& l, int index, uint8_t* image) {
  std::memset(image, 0, l.imageSize);
  static const int32_t kBase[3] = {400, 800, 1000};
  static const uint8_t kColours[3][7][3] = {
      {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}, {255, 255, 255}},
      {{255, 64, 0}, {255, 128, 0}, {255, 192, 0}, {192, 255, 0}, {0, 255, 128}, {0, 128, 255}, {128, 0, 255}},
      {{20, 20, 200}, {40, 40, 210}, {60, 60, 220}, {80, 80, 230}, {100, 100, 240}, {120, 120, 250}, {140, 140, 255}}};
  image[kMode] = 0;
  image[kStep] = static_cast<uint8_t>(4 + index);
  image[kCurrent] = static_cast<uint8_t>(index);
  emu::PutBe16(image + kFireCount, static_cast<uint32_t>(3 + index));
  emu::PutBe16(image + kFireTime, static_cast<uint32_t>(50 + 10 * index));
  for (int i = 0; i < T2W_DPI_LEVEL_COUNT; ++i) {
    uint8_t* d = image + kDpi + kDpiStride * i;
    // A level holds the position of its page's DPI slider: position p is
    // (p + 1) * 100 DPI.
    emu::PutBe16(d, static_cast<uint32_t>(kBase[index] * (i + 1) / 100 - 1));
    std::memcpy(d + 2, kColours[index][i], 3);
  }
  image[kLedOnOff] = 1;
  image[kLedControl] = static_cast<uint8_t>(index);
  image[kLedMode] = static_cast<uint8_t>(1 + index);
  image[kLedStep] = static_cast<uint8_t>(2 + index);
  image[kSpecialKeys] = 1;
  image[kSpecialKeys + 2] = 1;
  for (int p = 0; p < T2W_PROFILE_COUNT; ++p) {
    for (int b = 0; b < T2W_BUTTON_COUNT; ++b) {
      uint8_t* binding = image + ButtonAt(l, p, b);
      // The first five buttons keep their standard mouse functions: type 1
      // with the function's bit in the first byte, as the assignment dialog
      // writes them (left 1, right 2, middle 4, back 8, forward 16).
      if (b < 5) {
        binding[0] = 1;
        binding[1] = static_cast<uint8_t>(1u << b);
      }
    }
  }
}

// ---- Entry point bodies shared by both forms ----

inline int32_t GetButton(const Layout& l, const char* name, int32_t profile, int32_t button,
                         uint8_t* type, uint8_t* b1, uint8_t* b2) {
  Device::Call call(emu::ThisDevice(), name, true, button);
  if (call.refused()) return call.early();
  if (!ValidButton(call.device(), profile, button) || !type || !b1 || !b2) return call.ret(1);
  const uint8_t* binding = call.image() + ButtonAt(l, profile, button);
  *type = binding[0];
  *b1 = binding[1];
  *b2 = binding[2];
  return call.ret(0);
}

inline int32_t SetButton(const Layout& l, const char* name, int32_t profile, int32_t button,
                         int32_t type, int32_t b1, int32_t b2) {
  Device::Call call(emu::ThisDevice(), name, true, button);
  if (call.refused()) return call.early();
  if (!ValidButton(call.device(), profile, button) || !emu::IsByte(type) || !emu::IsByte(b1) ||
      !emu::IsByte(b2)) {
    return call.ret(1);
  }
  uint8_t* binding = call.image() + ButtonAt(l, profile, button);
  binding[0] = static_cast<uint8_t>(type);
  binding[1] = static_cast<uint8_t>(b1);
  binding[2] = static_cast<uint8_t>(b2);
  call.changed();
  return call.ret(0);
}

// Hands out the name field as stored (swapped) and the macro's own bytes;
// an address with nothing written there reads as empty.
inline int32_t GetMacro(const Layout& l, const char* name, int32_t address, uint8_t* nameOut,
                        uint8_t* dataOut) {
  Device::Call call(emu::ThisDevice(), name, true, address);
  if (call.refused()) return call.early();
  if (address < static_cast<int32_t>(l.macroLow) || address >= static_cast<int32_t>(l.macroEnd) ||
      !nameOut || !dataOut) {
    return call.ret(1);
  }
  const uint8_t* at = call.image() + address;
  const uint8_t* field = at - T2W_MACRO_NAME_FIELD_SIZE;
  const size_t size = MacroSize(l, at, l.macroEnd - static_cast<size_t>(address));
  bool blank = true;
  for (size_t i = 0; i < T2W_MACRO_NAME_FIELD_SIZE + size && blank; ++i) blank = field[i] == 0;
  if (blank) return call.ret(1);
  std::memcpy(nameOut, field, T2W_MACRO_NAME_FIELD_SIZE);
  std::memcpy(dataOut, at, size);
  return call.ret(0);
}

// Stores only the macro's own bytes, so rewriting one macro never touches
// the next one's name field behind it.
inline int32_t SetMacro(const Layout& l, const char* name, int32_t address, const uint8_t* nameIn,
                        const uint8_t* dataIn) {
  Device::Call call(emu::ThisDevice(), name, true, address);
  if (call.refused()) return call.early();
  if (address < static_cast<int32_t>(l.macroLow) || !nameIn || !dataIn) return call.ret(1);
  const size_t size = MacroSize(l, dataIn, l.maxData);
  if (static_cast<size_t>(address) + size > l.macroEnd) return call.ret(1);
  uint8_t* at = call.image() + address;
  std::memcpy(at - T2W_MACRO_NAME_FIELD_SIZE, nameIn, T2W_MACRO_NAME_FIELD_SIZE);
  std::memcpy(at, dataIn, size);
  if (!l.lengthIs16Bit && size >= 3 && dataIn[size - 1] != emu::T2wCheckByte(dataIn, size - 1)) {
    call.note("check-byte-mismatch");
  }
  call.changed();
  return call.ret(0);
}

inline int32_t GetCpiValue(const char* name, int32_t* value, int32_t level) {
  Device::Call call(emu::ThisDevice(), name, true, level);
  if (call.refused()) return call.early();
  if (!emu::InRange(level, 0, T2W_DPI_LEVEL_COUNT - 1) || !value) return call.ret(1);
  *value = emu::GetBe16(call.image() + kDpi + kDpiStride * static_cast<size_t>(level));
  return call.ret(0);
}

inline int32_t SetCpiValue(const char* name, int32_t value, int32_t level) {
  Device::Call call(emu::ThisDevice(), name, true, level);
  if (call.refused()) return call.early();
  if (!emu::InRange(level, 0, T2W_DPI_LEVEL_COUNT - 1) || !emu::InRange(value, 0, 0xFFFF)) {
    return call.ret(1);
  }
  emu::PutBe16(call.image() + kDpi + kDpiStride * static_cast<size_t>(level),
               static_cast<uint32_t>(value));
  call.changed();
  return call.ret(0);
}

// The count is shots - 1, so an empty or zero count typed by the user
// arrives as -1; 255 means continuous. Both are kept as given.
inline int32_t GetFireCount(const char* name, int32_t* value) {
  Device::Call call(emu::ThisDevice(), name);
  if (call.refused()) return call.early();
  if (!value) return call.ret(1);
  *value = static_cast<int16_t>(emu::GetBe16(call.image() + kFireCount));
  return call.ret(0);
}

inline int32_t SetFireCount(const char* name, int32_t value) {
  Device::Call call(emu::ThisDevice(), name);
  if (call.refused()) return call.early();
  if (!emu::InRange(value, -1, 255)) return call.ret(1);
  emu::PutBe16(call.image() + kFireCount, static_cast<uint32_t>(value) & 0xFFFF);
  call.changed();
  return call.ret(0);
}

// Colours are addressed by level 1..7.
inline int32_t GetCpiRgb(const char* name, int32_t* r, int32_t* g, int32_t* b, int32_t level) {
  Device::Call call(emu::ThisDevice(), name, true, level);
  if (call.refused()) return call.early();
  if (!emu::InRange(level, 1, T2W_DPI_LEVEL_COUNT) || !r || !g || !b) return call.ret(1);
  const uint8_t* d = call.image() + kDpi + kDpiStride * static_cast<size_t>(level - 1);
  *r = d[2];
  *g = d[3];
  *b = d[4];
  return call.ret(0);
}

inline int32_t SetCpiRgb(const char* name, int32_t r, int32_t g, int32_t b, int32_t level) {
  Device::Call call(emu::ThisDevice(), name, true, level);
  if (call.refused()) return call.early();
  if (!emu::InRange(level, 1, T2W_DPI_LEVEL_COUNT) || !emu::IsByte(r) || !emu::IsByte(g) ||
      !emu::IsByte(b)) {
    return call.ret(1);
  }
  uint8_t* d = call.image() + kDpi + kDpiStride * static_cast<size_t>(level - 1);
  d[2] = static_cast<uint8_t>(r);
  d[3] = static_cast<uint8_t>(g);
  d[4] = static_cast<uint8_t>(b);
  call.changed();
  return call.ret(0);
}

inline int32_t GetImage(const Layout& l, const char* name, uint8_t* image, int32_t size) {
  Device::Call call(emu::ThisDevice(), name);
  if (call.refused()) return call.early();
  if (!image || size <= 0) return call.ret(1);
  std::memcpy(image, call.image(), std::min(static_cast<size_t>(size), l.imageSize));
  return call.ret(0);
}

// A short image leaves the rest of the device as zeros, like a full erase
// before the write.
inline int32_t SetImage(const Layout& l, const char* name, const uint8_t* image, int32_t size) {
  Device::Call call(emu::ThisDevice(), name);
  if (call.refused()) return call.early();
  if (!image || size <= 0) return call.ret(1);
  std::memset(call.image(), 0, l.imageSize);
  std::memcpy(call.image(), image, std::min(static_cast<size_t>(size), l.imageSize));
  call.device().imageWritten();
  call.changed();
  return call.ret(0);
}

inline int32_t Open(const char* name, int32_t vendorId, int32_t productId) {
  Device::Call call(emu::ThisDevice(), name);
  if (call.refused()) return call.early();
  return call.ret(call.device().idsMatch(vendorId, productId) ? 0 : 1);
}

inline int32_t ReadAll(const char* name) {
  Device::Call call(emu::ThisDevice(), name);
  if (call.refused()) return call.early();
  return call.ret(call.device().invalid() ? E_UNEXPECTED : 0);
}

}  // namespace t2w
