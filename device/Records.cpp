/*
 * Converts the keyboard's profile record and the driver variant's state bytes between raw bytes
 * and typed fields, and builds a few small values such as bindings and key names. Serialize and
 * Parse use the same offsets, so a change of layout must reach both. Nothing here keeps state
 * between calls.
 */
#include "device/Records.h"

#include <stdexcept>
#include <utility>

#include "device/Families.h"

std::u16string_view FamilyCode(DeviceFamily family) { return Family(family).code; }

// Slot 300 becomes b1 = 1 and b2 = 44, which BindingMacroAddress reads back as 300. Only the low
// 16 bits of the slot survive.
ButtonBinding MakeN8PxMacroBinding(int32_t slot, int32_t buttonIndex) {
  ButtonBinding binding;
  binding.type = kN8PxMacroBindingType;
  SetBindingMacroAddress(binding, slot);
  binding.b3 = 0;
  binding.buttonIndex = buttonIndex;
  return binding;
}

base::CWideString KeyMapName(int index) { return base::CWideString::Format(u"KB_%02X", index); }

std::array<uint8_t, KeyProfileRecord_R4K::kSize> KeyProfileRecord_R4K::Serialize() const {
  std::array<uint8_t, kSize> bytes{};
  for (size_t i = 0; i < kKeyCount; ++i) bytes[i] = keyCodes[i];
  for (size_t n = 0; n < kComboCount; ++n) {
    // The high byte goes first: entry 1 holding 0x1234 puts 0x12 in byte 154 and 0x34 in byte 155.
    bytes[kComboOffset + 2 * n] = static_cast<uint8_t>(comboCodes[n] >> 8);
    bytes[kComboOffset + 2 * n + 1] = static_cast<uint8_t>(comboCodes[n] & 0xFF);
  }
  for (size_t k = 0; k < kFnCount; ++k) bytes[kFnOffset + k] = fnCodes[k];
  for (size_t t = 0; t < tail.size(); ++t) bytes[kTailOffset + t] = tail[t];
  return bytes;
}

KeyProfileRecord_R4K KeyProfileRecord_R4K::Parse(std::span<const uint8_t> bytes) {
  // A pair cut in half keeps its high byte: with 153 bytes, a last byte of 0xE1 makes entry 0 read
  // as 0xE100.
  auto at = [&](size_t i) -> uint8_t { return i < bytes.size() ? bytes[i] : 0; };
  KeyProfileRecord_R4K record;
  for (size_t i = 0; i < kKeyCount; ++i) record.keyCodes[i] = at(i);
  for (size_t n = 0; n < kComboCount; ++n) {
    record.comboCodes[n] =
        static_cast<uint16_t>((at(kComboOffset + 2 * n) << 8) | at(kComboOffset + 2 * n + 1));
  }
  for (size_t k = 0; k < kFnCount; ++k) record.fnCodes[k] = at(kFnOffset + k);
  for (size_t t = 0; t < record.tail.size(); ++t) record.tail[t] = at(kTailOffset + t);
  return record;
}

std::optional<DriverTempData> DriverTempData::FromBytes(std::span<const uint8_t> bytes) {
  if (bytes.size() < kSize) return std::nullopt;
  return DriverTempData{bytes[0], bytes[1], bytes[2], bytes[3]};
}

std::optional<DriverTempData> DriverTempData::FromDeviceImage(std::span<const uint8_t> image) {
  // The image needs at least 164 bytes. The test must come before subspan, whose behaviour is
  // undefined for a range past the end.
  if (image.size() < kImageOffset + kSize) return std::nullopt;
  return FromBytes(image.subspan(kImageOffset, kSize));
}

uint8_t& DriverTempData::operator[](size_t byte) {
  switch (byte) {
    case 0: return activeDpiLevel;
    case 1: return ledModeBits;
    case 2: return ledByte2;
    case 3: return ledByte3;
    default: throw std::out_of_range("driver temp data has four bytes");
  }
}

void SwapBytePairs(uint8_t* buffer, int64_t length) {
  if (buffer == nullptr || length <= 0) return;
  // An odd last byte stays in place: of 5 bytes, 0/1 and 2/3 swap and byte 4 is untouched.
  for (int64_t i = 0; i + 1 < length; i += 2) std::swap(buffer[i], buffer[i + 1]);
}
