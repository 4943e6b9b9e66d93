#pragma once
// The small records in which device settings live between the vendor
// libraries, the settings buffers, the pages and the editors.
//
// Records that containers hold are held through shared pointers: one macro
// can sit in a macro list, a folder map and a device slot table at once, and
// taking it out of one of them must not leave the others dangling.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base/WideString.h"
#include "device/FamilyRow.h"

enum class DeviceFamily { R4K, T2W, T2W_Driver, N8PA, N8PC, N8RB };

// Swaps the two bytes of every whole 16-bit unit in place; nothing for no
// buffer or a length of 0 or less.
void SwapBytePairs(uint8_t* buffer, int64_t length);

// "R4K", "T2W", "T2W_Driver", "N8PA", "N8PC", "N8RB": the suffix of control,
// class and notification names.
std::u16string_view FamilyCode(DeviceFamily family);

// ---------------------------------------------------------------------------
// Macros

struct MacroEntry {
  base::CWideString name;
  std::vector<uint8_t> data;  // the family's macro byte code; its size is the macro's size
  // -1: not in the device. N8Px: the slot the library reported. T2W: the
  // macro's address in the device's macro buffer (b1 * 256 + b2 of its bindings).
  int32_t deviceIndex = -1;
};
using MacroEntryPtr = std::shared_ptr<MacroEntry>;

// ---------------------------------------------------------------------------
// Mouse button assignments

struct ButtonBinding {
  uint8_t type = 0;
  uint8_t b1 = 0;  // T2W families: flags
  uint8_t b2 = 0;  // T2W families: value
  uint8_t b3 = 0;  // N8Px only; 0 for T2W
  int32_t buttonIndex = 0;  // 0-based within its profile's table
};
using ButtonBindingPtr = std::shared_ptr<ButtonBinding>;

constexpr uint8_t kN8PxMacroBindingType = 16;
constexpr uint8_t kT2WMacroBindingType = 6;
constexpr uint8_t kT2WMacroBindingTypeAlt = 14;

// b1 * 256 + b2: the macro slot (N8Px) or macro address (T2W) a binding carries.
constexpr int32_t BindingMacroAddress(const ButtonBinding& binding) {
  return static_cast<int32_t>(binding.b1) * 256 + binding.b2;
}
// Big-endian: b1 takes the high byte, b2 the low byte.
constexpr void SetBindingMacroAddress(ButtonBinding& binding, int32_t address) {
  binding.b1 = static_cast<uint8_t>((address >> 8) & 0xFF);
  binding.b2 = static_cast<uint8_t>(address & 0xFF);
}
constexpr bool IsN8PxMacroBinding(const ButtonBinding& binding) { return binding.type == kN8PxMacroBindingType; }

// The key-mode-1 special binding of an N8Px family, as a 32-bit big-endian
// value (type, b1, b2, b3). It is type 16 like a macro binding, but its
// bytes 1 and 2 are fixed: they never name a macro, even when a real mouse
// happens to hold one at that address. The N8PA's LED-strip variant has its own.
struct N8PxSpecialBinding {
  DeviceFamily family;
  uint32_t value;
  uint32_t ledStripValue;
};
inline constexpr std::array<N8PxSpecialBinding, 3> kN8PxSpecialBindings = {{
    {DeviceFamily::N8PA, 0x100710FFu, 0x100122FFu},
    {DeviceFamily::N8PC, 0x1006A0FFu, 0x1006A0FFu},
    {DeviceFamily::N8RB, 0x100130FFu, 0x100130FFu},
}};
// The family's row; an N8Px family only.
constexpr const N8PxSpecialBinding& N8PxSpecialBindingOf(DeviceFamily family) {
  return device::RowOf(kN8PxSpecialBindings, family);
}
// Whether the binding is one of the family's key-mode-1 special bindings
// (type 16, bytes 1 and 2 compared; byte 3 is not).
constexpr bool IsN8PxSpecialBinding(DeviceFamily family, const ButtonBinding& binding) {
  const N8PxSpecialBinding& special = N8PxSpecialBindingOf(family);
  const auto matches = [&binding](uint32_t value) {
    return value != 0 && binding.type == static_cast<uint8_t>(value >> 24) &&
           binding.b1 == static_cast<uint8_t>(value >> 16) && binding.b2 == static_cast<uint8_t>(value >> 8);
  };
  return matches(special.value) || matches(special.ledStripValue);
}
// A binding that plays the macro at its address: type 16 and not the
// family's special binding. The macro bookkeeping looks only at these.
constexpr bool IsN8PxMacroBinding(DeviceFamily family, const ButtonBinding& binding) {
  return IsN8PxMacroBinding(binding) && !IsN8PxSpecialBinding(family, binding);
}
constexpr bool IsT2WMacroBinding(const ButtonBinding& binding) {
  return binding.type == kT2WMacroBindingType || binding.type == kT2WMacroBindingTypeAlt;
}
// An N8Px binding to the macro in `slot`: type 16, b1/b2 the slot, b3 0.
ButtonBinding MakeN8PxMacroBinding(int32_t slot, int32_t buttonIndex);

// ---------------------------------------------------------------------------
// Keyboard keys

enum KeyAssignmentType : int32_t {
  kKeyTypeKey = 0,
  kKeyTypeMacro = 1,
  kKeyTypeMultimedia = 2,
  // 3 is not a key type: no key record ever holds it.
  kKeyTypeCombination = 4,
};

// Ranges of `assignedCode` that stand for something other than a key.
constexpr int32_t kKeyMacroCodeBase = 0xC0;  // + slot 0..5
constexpr int32_t kKeyMacroSlotCount = 6;
constexpr int32_t kKeyComboCodeBase = 0xE0;  // + combination entry 0..15
constexpr int32_t kKeyComboEntryCount = 16;
constexpr int32_t kMediaCodeFirst = 0xA0;
constexpr int32_t kMediaCodeLast = 0xB7;

constexpr bool IsKeyMacroCode(int32_t code) {
  return code >= kKeyMacroCodeBase && code < kKeyMacroCodeBase + kKeyMacroSlotCount;
}
constexpr bool IsKeyComboCode(int32_t code) {
  return code >= kKeyComboCodeBase && code < kKeyComboCodeBase + kKeyComboEntryCount;
}
constexpr bool IsMediaCode(int32_t code) { return code >= kMediaCodeFirst && code <= kMediaCodeLast; }

struct KeyAssignment {
  int32_t defaultCode = 0;
  int32_t assignedCode = 0;
  int32_t type = kKeyTypeKey;
  MacroEntryPtr macro;
  base::CWideString displayName;
  base::CWideString defaultName;
};
using KeyAssignmentPtr = std::shared_ptr<KeyAssignment>;

// Keyed "KB_%02X" or "FN_1".."FN_12"; ordered by UTF-16 code unit, so
// "FN_10" sorts before "FN_2".
using KeyAssignmentMap = std::map<base::CWideString, KeyAssignmentPtr>;

// "KB_%02X" with the key's index (upper-case hex).
base::CWideString KeyMapName(int index);

// ---------------------------------------------------------------------------
// DPI levels: the two family groups keep the colours in different orders.

struct DpiLevel_T2W {  // T2W and T2W_Driver
  int32_t blue = 0;
  int32_t green = 0;
  int32_t red = 0;
  int32_t value = 0;
};
struct DpiLevel_N8Px {  // N8PA, N8PC, N8RB
  int32_t red = 0;
  int32_t green = 0;
  int32_t blue = 0;
  int32_t value = 0;
};
using DpiLevelPtr_T2W = std::shared_ptr<DpiLevel_T2W>;
using DpiLevelPtr_N8Px = std::shared_ptr<DpiLevel_N8Px>;
constexpr size_t kDpiLevelCount = 7;

// ---------------------------------------------------------------------------
// Rapid fire

struct FireRecord_T2W {
  int32_t yAxis = 0;
  int32_t red = 0;  // colours in the order the library's fire colour call returns them
  int32_t green = 0;
  int32_t blue = 0;
  std::array<uint8_t, 24> fireBuffer{};
  std::array<uint8_t, 3> fireMacro{};
};

template <size_t BufferSize>
struct FireRecordN8Px {
  int8_t xAdjust = 0;
  int8_t yAdjust = 0;
  int32_t red = 0;
  int32_t green = 0;
  int32_t blue = 0;
  std::array<uint8_t, BufferSize> fireBuffer{};
};
using FireRecord_N8PA = FireRecordN8Px<24>;
using FireRecord_N8RB = FireRecordN8Px<24>;
using FireRecord_N8PC = FireRecordN8Px<32>;

// One N8Px fire record's values, whatever the family's buffer size: what a
// write carries from the UI thread to the device worker.
struct FireRecordValues_N8Px {
  int8_t xAdjust = 0;
  int8_t yAdjust = 0;
  int32_t red = 0;
  int32_t green = 0;
  int32_t blue = 0;
  std::vector<uint8_t> fireBuffer;
};

using FireRecordPtr_T2W = std::shared_ptr<FireRecord_T2W>;
using FireRecordPtr_N8PA = std::shared_ptr<FireRecord_N8PA>;
using FireRecordPtr_N8RB = std::shared_ptr<FireRecord_N8RB>;
using FireRecordPtr_N8PC = std::shared_ptr<FireRecord_N8PC>;

constexpr size_t kFireRecordCount_T2W = 10;
constexpr size_t kFireRecordCount_N8PA = 10;
constexpr size_t kFireRecordCount_N8PA_LedStrip = 7;
constexpr size_t kFireRecordCount_N8PC = 10;
constexpr size_t kFireRecordCount_N8RB = 7;

struct FireKeySetting {
  int32_t count = 0;  // shot count minus one
  int32_t time = 0;
  uint8_t continueFlag = 0;  // the program's own; never sent with the fire key
};

// ---------------------------------------------------------------------------
// LEDs

struct UartLedEntry {
  int32_t present = 0;
  uint8_t data0 = 0;
  uint8_t data1 = 0;
  uint8_t data2 = 0;
};
using UartLedEntryPtr = std::shared_ptr<UartLedEntry>;
constexpr size_t kUartLedEntryCount = 32;

struct LedSettings_R4K {
  uint8_t type = 0;
  uint8_t speed = 0;
  uint8_t brightness = 0;
  uint8_t sync = 0;
};

// ---------------------------------------------------------------------------
// The keyboard's profile record, exchanged with its library as 216 bytes.
// Built and read field by field so the byte layout never depends on the
// compiler's struct layout or the machine's byte order.

struct KeyProfileRecord_R4K {
  static constexpr size_t kSize = 216;
  static constexpr size_t kKeyCount = 152;     // bytes 0..151
  static constexpr size_t kComboOffset = 152;  // 16 big-endian pairs, 152..183
  static constexpr size_t kComboCount = 16;
  static constexpr size_t kFnOffset = 184;  // FN_1..FN_12, 184..195
  static constexpr size_t kFnCount = 12;
  static constexpr size_t kTailOffset = 196;  // 196..215, unused by the program

  std::array<uint8_t, kKeyCount> keyCodes{};
  std::array<uint16_t, kComboCount> comboCodes{};  // first byte * 256 + second byte
  std::array<uint8_t, kFnCount> fnCodes{};
  // Carried as the keyboard holds them, so a record read and written back
  // leaves them alone; zero in a record built from nothing.
  std::array<uint8_t, kSize - kTailOffset> tail{};

  std::array<uint8_t, kSize> Serialize() const;
  // Bytes past the end of a short buffer read as zero.
  static KeyProfileRecord_R4K Parse(std::span<const uint8_t> bytes);

  friend bool operator==(const KeyProfileRecord_R4K&, const KeyProfileRecord_R4K&) = default;
};

// ---------------------------------------------------------------------------
// The driver variant's four state bytes.

struct DriverTempData {
  static constexpr size_t kSize = 4;
  static constexpr size_t kImageOffset = 160;  // bytes 160..163 of the driver image

  uint8_t activeDpiLevel = 0;
  uint8_t ledModeBits = 0;
  uint8_t ledByte2 = 0;
  uint8_t ledByte3 = 0;

  // 01 02 FF 04: what the program uses when nothing can be read.
  static constexpr DriverTempData Defaults() { return DriverTempData{1, 2, 0xFF, 4}; }

  // Byte n (0..3) as the driver keeps them: 0 the active DPI level, 1 the
  // LED mode bits, 2 and 3 the LED bytes. Any other number throws
  // std::out_of_range.
  uint8_t& operator[](size_t byte);
  uint8_t operator[](size_t byte) const { return const_cast<DriverTempData&>(*this)[byte]; }

  std::array<uint8_t, kSize> ToBytes() const { return {activeDpiLevel, ledModeBits, ledByte2, ledByte3}; }
  // None when fewer than four bytes are given.
  static std::optional<DriverTempData> FromBytes(std::span<const uint8_t> bytes);
  // The copy inside a driver device image; none when the image is too short.
  static std::optional<DriverTempData> FromDeviceImage(std::span<const uint8_t> image);

  friend bool operator==(const DriverTempData&, const DriverTempData&) = default;
};
