#pragma once
// What a device image of each family holds where its page reads it, and the
// check an image from a file passes before it is written into a device: its
// length, and every field the family's page reads within the values the
// page and the device know. Five families share one length, so the fields
// are what tells one family's image from another's. The T2W driver's image
// alone has its own length. The N8PA, N8PC and N8RB images share one layout
// with no field that marks the family: one of them is refused by another
// family only where a field holds what that family cannot show (key mode 2
// on the N8RB, LED effect 6 on the N8PC).
//
// Pure: no kit, no library call. Any thread.

#include <cstddef>
#include <cstdint>
#include <span>

#include "device/Records.h"

namespace device {

// The keyboard's image: the LED record of each profile, the active profile,
// each profile's key record (keys, combination table, FN keys) and the
// macro slots' "present" bytes.
struct KeyboardImageLayout {
  size_t ledRecords;     // per profile {effect, speed, brightness, sync}
  size_t activeProfile;
  size_t keyRecords[2];  // per profile: key codes, then the combination pairs, then the FN codes
  size_t keyCount;
  size_t comboPairs;  // offset of the pairs within a key record
  size_t comboCount;
  size_t fnKeys;  // offset of the FN codes within a key record
  size_t fnCount;
  size_t macroSlots;  // per slot {present, name, data}
  size_t macroStride;
  size_t macroCount;
  uint8_t ledEffects;   // effects 0..n-1
  uint8_t ledMaxLevel;  // speed and brightness 0..n
};

// The T2W front shared by the mouse and its driver variant, and the button
// bindings wherever the form keeps them.
struct T2WImageLayout {
  size_t keyMode;
  size_t dpiCount;
  size_t activeDpi;  // 0..6; 0: the form takes it from its state bytes
  size_t dpiLevels;        // 7 x {value (big-endian), red, green, blue}
  size_t dpiStride;
  uint16_t maxDpiPosition;
  // The LED fields a form reads from the front; 0: the form has none (the
  // driver keeps its LED in its state bytes). On/off and light take any
  // value (0 against anything else), so only the mode and step are checked.
  size_t ledMode;
  size_t ledStep;
  size_t ledSpecialKeys;
  size_t pressTypes;  // middle, DPI, gun: 0 or 1 each
  size_t buttons;     // 2 profiles x 32 buttons x {type, b1, b2}
  size_t buttonCount;
  uint32_t bindingTypes;  // bit n: type n is a binding the page shows
  // The driver's four state bytes; 0: none. Byte 0 is the active level.
  size_t stateBytes;
};

// The N8Px front and button tables, alike in the three families.
struct N8PxImageLayout {
  size_t keyMode;
  uint8_t keyModes;
  size_t reportRate;
  size_t dpiCount;
  size_t activeDpi;  // 1..7
  size_t ledSpeed;   // of the effect set the page shows
  size_t ledMode;
  uint8_t ledModes;
  size_t ledPower;  // 0: the family has none
  size_t dpiLevels;
  size_t dpiStride;
  uint16_t maxDpiPosition;
  size_t buttons;  // key modes x 24 buttons x {type, b1, b2, b3}
  size_t buttonCount;
  uint32_t bindingTypes;
};

// Whether the image holds a device image of the family: its length, and the
// fields the family's page reads within their ranges and known values.
bool ImageFitsFamily(DeviceFamily family, std::span<const uint8_t> image);

// The checks by family group, for the family's layout.
bool KeyboardImageFits(const KeyboardImageLayout& layout, std::span<const uint8_t> image);
bool T2WImageFits(const T2WImageLayout& layout, std::span<const uint8_t> image);
bool N8PxImageFits(const N8PxImageLayout& layout, std::span<const uint8_t> image);

// Whether a keyboard key may hold the code: none (0), a named key, a
// modifier, a media key, a device macro or a combination.
bool IsKeyboardKeyCode(uint8_t code);

}  // namespace device
