/*
 * Decides whether a byte image could belong to a family by testing selected bytes against that
 * family's table of offsets and limits. ImageFitsFamily compares the size, finds the family's
 * layout and lets std::visit pick the matching checker through Check. The checkers and their
 * helpers index the image without bounds tests of their own, so a size test has to come before the
 * first read. An image is rejected at the first byte out of range, and nothing in it is changed.
 */
#include "device/ImageLayouts.h"

#include <array>
#include <initializer_list>
#include <variant>

#include "device/Families.h"
#include "device/FamilyRow.h"

namespace device {

namespace {

// Bit n stands for type n: Types({0, 1, 3}) gives binary 1011, or 11. Types must stay within
// 0..31, as a wider shift of a 32-bit value is undefined.
constexpr uint32_t Types(std::initializer_list<int> types) {
  uint32_t bits = 0;
  for (int type : types) bits |= 1u << type;
  return bits;
}

// The binding types the families' captions know (types without a caption
// are no binding a page could have written).
constexpr uint32_t kT2WBindingTypes = Types({0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16});
// Unlike the T2W set, this one has types 4 and 11 but lacks 13 and 15.
constexpr uint32_t kN8PxBindingTypes = Types({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 16});

// The keyboard's LED effects are the page's eight; speed and brightness
// have the page's sliders' five steps.
constexpr KeyboardImageLayout kKeyboard = {
    .ledRecords = 16,
    .activeProfile = 24,
    .keyRecords = {R4K_IMAGE_PROFILE_OFFSET(0), R4K_IMAGE_PROFILE_OFFSET(1)},
    .keyCount = R4K_PROFILE_KEY_COUNT,
    .comboPairs = R4K_PROFILE_COMBO_OFFSET,
    .comboCount = 16,
    .fnKeys = R4K_PROFILE_FN_OFFSET,
    .fnCount = R4K_FN_KEY_COUNT,
    .macroSlots = 560,
    .macroStride = 180,
    .macroCount = R4K_MACRO_SLOT_COUNT,
    .ledEffects = 8,
    .ledMaxLevel = 4,
};

// Offset 0 in stateBytes means the image has no such field, and T2WImageFits skips its check.
constexpr T2WImageLayout kT2W = {
    .keyMode = 8,
    .dpiCount = 9,
    .activeDpi = 10,
    .dpiLevels = 16,
    .dpiStride = 5,
    .maxDpiPosition = 119,
    .ledMode = 58,
    .ledStep = 59,
    .ledSpecialKeys = 60,
    .pressTypes = 64,
    .buttons = 1616,
    .buttonCount = T2W_BUTTON_COUNT,
    .bindingTypes = kT2WBindingTypes,
    .stateBytes = 0,
};

// The zero offsets turn off the active level and LED checks; the state bytes are checked in their
// place.
constexpr T2WImageLayout kT2WDriver = {
    .keyMode = 8,
    .dpiCount = 9,
    .activeDpi = 0,
    .dpiLevels = 16,
    .dpiStride = 5,
    .maxDpiPosition = 119,
    .ledMode = 0,
    .ledStep = 0,
    .ledSpecialKeys = 0,
    .pressTypes = 64,
    .buttons = 40704,
    .buttonCount = T2W_BUTTON_COUNT,
    .bindingTypes = kT2WBindingTypes,
    .stateBytes = T2W_DRIVER_STATE_OFFSET,
};

// The parameters are what differs between the N8 families. A ledPower of 0 means there is no such
// byte to check.
constexpr N8PxImageLayout N8Px(uint8_t keyModes, uint8_t ledModes, size_t ledPower) {
  return {.keyMode = 8,
          .keyModes = keyModes,
          .reportRate = 9,
          .dpiCount = 10,
          .activeDpi = 11,
          .ledSpeed = 12,
          .ledMode = 16,
          .ledModes = ledModes,
          .ledPower = ledPower,
          .dpiLevels = 48,
          .dpiStride = 5,
          .maxDpiPosition = 159,
          .buttons = 136,
          .buttonCount = N8PX_BUTTON_COUNT,
          .bindingTypes = kN8PxBindingTypes};
}

using Layout = std::variant<KeyboardImageLayout, T2WImageLayout, N8PxImageLayout>;

struct FamilyLayout {
  DeviceFamily family;
  Layout layout;
};

// In family order. The N8PA's LED-strip variant has two key modes; the
// image does not say which variant wrote it, so the check allows three.
const std::array<FamilyLayout, kFamilyCount> kLayouts = {{
    {DeviceFamily::R4K, kKeyboard},
    {DeviceFamily::T2W, kT2W},
    {DeviceFamily::T2W_Driver, kT2WDriver},
    {DeviceFamily::N8PA, N8Px(3, 7, 17)},
    {DeviceFamily::N8PC, N8Px(3, 6, 0)},
    {DeviceFamily::N8RB, N8Px(2, 7, 0)},
}};

// The row is found by its family member, not by its position; a family without a row aborts.
const Layout& LayoutOf(DeviceFamily family) { return RowOf(kLayouts, family).layout; }

bool InRange(int value, int low, int high) { return value >= low && value <= high; }
// High byte first: 0x01 0x2C gives 300. Both at and at + 1 must lie inside the image.
uint16_t BigEndian16(std::span<const uint8_t> image, size_t at) {
  return static_cast<uint16_t>(image[at] << 8 | image[at + 1]);
}
// Every byte of [at, at + count) is 0 or 1.
bool Switches(std::span<const uint8_t> image, size_t at, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (image[at + i] > 1) return false;
  }
  return true;
}
// The bound is tested first because shifting by 32 or more is undefined; a type byte of 200 is
// refused without a shift.
bool KnownType(uint32_t types, uint8_t type) { return type < 32 && (types >> type & 1u) != 0; }
// Checks all seven level slots whatever the image's DPI count says, so unused slots must hold
// valid positions too. With T2W's offset 16 and stride 5, the last slot is bytes 46 and 47.
bool DpiPositions(std::span<const uint8_t> image, size_t at, size_t stride, uint16_t max) {
  for (size_t level = 0; level < 7; ++level) {
    if (BigEndian16(image, at + stride * level) > max) return false;
  }
  return true;
}

// One overload per alternative of Layout: a new layout type without its own overload here does not
// compile.
struct Check {
  std::span<const uint8_t> image;
  bool operator()(const KeyboardImageLayout& l) const { return KeyboardImageFits(l, image); }
  bool operator()(const T2WImageLayout& l) const { return T2WImageFits(l, image); }
  bool operator()(const N8PxImageLayout& l) const { return N8PxImageFits(l, image); }
};

}  // namespace

// Both ends of a range count. Code 0 is accepted, so a zeroed key byte passes.
bool IsKeyboardKeyCode(uint8_t code) {
  // Part of the ranges hold codes no key name stands for (0x32, 0x64, ...).
  static constexpr std::array<std::pair<uint8_t, uint8_t>, 18> kCodes = {{
      {0x00, 0x00}, {0x04, 0x31}, {0x33, 0x63}, {0x65, 0x65}, {0x68, 0x73}, {0x75, 0x75},
      {0x77, 0x77}, {0x7E, 0x7F}, {0x81, 0x82}, {0x84, 0x84}, {0x88, 0x88}, {0x91, 0x92},
      {0x94, 0x94}, {0x98, 0x98}, {0x9C, 0x9C}, {0xA0, 0xB7}, {0xC0, 0xD1}, {0xE0, 0xEF},
  }};
  for (const auto& [low, high] : kCodes) {
    if (code >= low && code <= high) return true;
  }
  return false;
}

bool KeyboardImageFits(const KeyboardImageLayout& l, std::span<const uint8_t> image) {
  if (image.size() != VENDOR_IMAGE_SIZE) return false;
  for (size_t p = 0; p < 2; ++p) {
    // Four bytes per profile, so the second profile's record is bytes 20..23, right before
    // activeProfile at 24. Effects run 0..7 and both levels 0..4.
    const size_t led = l.ledRecords + 4 * p;
    if (image[led] >= l.ledEffects || image[led + 1] > l.ledMaxLevel || image[led + 2] > l.ledMaxLevel ||
        image[led + 3] > 1) {
      return false;
    }
    const size_t record = l.keyRecords[p];
    for (size_t k = 0; k < l.keyCount; ++k) {
      if (!IsKeyboardKeyCode(image[record + k])) return false;
    }
    for (size_t k = 0; k < l.fnCount; ++k) {
      if (!IsKeyboardKeyCode(image[record + l.fnKeys + k])) return false;
    }
    // A combination: two keys, or 0x80 with the modifier bits before a key (or none).
    for (size_t c = 0; c < l.comboCount; ++c) {
      const uint8_t first = image[record + l.comboPairs + 2 * c];
      const uint8_t second = image[record + l.comboPairs + 2 * c + 1];
      // 0x83 is no key code but passes as a first byte for its high half of 8; 0x90 fails both
      // tests. The second byte may be 0.
      if ((!IsKeyboardKeyCode(first) && (first & 0xF0) != 0x80) || !IsKeyboardKeyCode(second)) return false;
    }
  }
  if (image[l.activeProfile] > 1) return false;
  for (size_t s = 0; s < l.macroCount; ++s) {
    // Only the first byte of each slot is checked, at 560, 740, 920 and so on.
    if (image[l.macroSlots + l.macroStride * s] > 1) return false;
  }
  return true;
}

bool T2WImageFits(const T2WImageLayout& l, std::span<const uint8_t> image) {
  // Only a lower bound, because two families with different image sizes share this checker;
  // ImageFitsFamily demands the exact size. The button table ends last of the fields read, bar the
  // state bytes, which get their own test.
  if (l.buttons + 3 * 2 * l.buttonCount > image.size() || l.stateBytes + 4 > image.size()) return false;
  if (image[l.keyMode] > 1 || !InRange(image[l.dpiCount], 2, 7)) return false;
  if (l.activeDpi != 0 && image[l.activeDpi] > 6) return false;
  // This byte counts from 1, whereas the level at activeDpi counts from 0.
  if (l.stateBytes != 0 && !InRange(image[l.stateBytes], 1, 7)) return false;
  if (!DpiPositions(image, l.dpiLevels, l.dpiStride, l.maxDpiPosition)) return false;
  if (l.ledMode != 0 && !InRange(image[l.ledMode], 1, 7)) return false;
  if (l.ledStep != 0 && image[l.ledStep] > 4) return false;
  if (l.ledSpecialKeys != 0 && !Switches(image, l.ledSpecialKeys, 4)) return false;
  if (!Switches(image, l.pressTypes, 3)) return false;
  // Two sets of buttonCount records follow each other, three bytes per record. The first byte is
  // the type; the other two are not checked.
  for (size_t b = 0; b < 2 * l.buttonCount; ++b) {
    if (!KnownType(l.bindingTypes, image[l.buttons + 3 * b])) return false;
  }
  return true;
}

bool N8PxImageFits(const N8PxImageLayout& l, std::span<const uint8_t> image) {
  if (image.size() != VENDOR_IMAGE_SIZE) return false;
  if (image[l.keyMode] >= l.keyModes || image[l.reportRate] > 3) return false;
  if (!InRange(image[l.dpiCount], 1, 7) || !InRange(image[l.activeDpi], 1, 7)) return false;
  if (image[l.ledSpeed] > 4 || image[l.ledMode] >= l.ledModes) return false;
  if (l.ledPower != 0 && image[l.ledPower] > 1) return false;
  if (!DpiPositions(image, l.dpiLevels, l.dpiStride, l.maxDpiPosition)) return false;
  // One set of four-byte records per key mode, so N8PA and N8PC have three sets checked and N8RB
  // two.
  for (size_t b = 0; b < l.keyModes * l.buttonCount; ++b) {
    if (!KnownType(l.bindingTypes, image[l.buttons + 4 * b])) return false;
  }
  return true;
}

bool ImageFitsFamily(DeviceFamily family, std::span<const uint8_t> image) {
  // The size comparison must stay on the left: && then keeps an image of the wrong size from
  // reaching a checker.
  return image.size() == Family(family).imageSize && std::visit(Check{image}, LayoutOf(family));
}

}  // namespace device
