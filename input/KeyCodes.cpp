/*
 * Translates keys, mouse messages and device codes by linear search in the header's tables, where
 * the first match wins and a miss gives 0 or an empty text. The key functions try the AZERTY
 * exceptions first and fall through to the general tables, so a key that both layouts share is
 * listed once. CombinationKeyText builds on the key and modifier names, while the bit helpers
 * stand apart from the tables.
 */
#include "input/KeyCodes.h"

#include <utility>

#include "device/SettingsBuffers.h"
#include "base/TextResources.h"
#include "platform/Clock.h"

namespace {

base::CWideString TextOfCode(std::span<const CodeTextId> table, int32_t code) {
  for (const auto& entry : table) {
    if (entry.code == code) return base::CTextResources::LookupText(base::CWideString(entry.id));
  }
  return {};
}

int32_t MapMouseMessage(std::span<const MouseMessageMapping> table, uint32_t message,
                        const platform::MouseHookData& record) {
  for (const auto& entry : table) {
    if (entry.message != message) continue;
    if (entry.xbutton == 0) return entry.value;
    // WM_XBUTTONDOWN with XBUTTON2 in the high word gives button bit 8, and with XBUTTON1 gives
    // 16.
    return (record.mouseData >> 16) == entry.xbutton ? entry.value : entry.otherValue;
  }
  return 0;
}

std::u16string_view NameIn(std::span<const KeyName> table, uint32_t code) {
  for (const auto& entry : table) {
    if (entry.code == code) return entry.name;
  }
  return {};
}

}  // namespace

bool IsAzertyLayout() {
  const base::CWideString id(kAzertyLanguageTextId);
  const base::CWideString text = base::CTextResources::LookupText(id);
  // A missing entry comes back as the id itself; neither it nor an empty text
  // names a language.
  if (text.IsEmpty() || text == id) return false;
  return CurrentLanguageName.EqualsNoCase(text);
}

uint8_t VirtualKeyToHidUsage(uint32_t virtualKey) {
  // The override must come first, because the general table also holds these keys: 65 gives 0x14
  // here but 0x04 below. HidUsageName applies the matching override, so 0x14 is still shown as
  // "A".
  if (IsAzertyLayout()) {
    for (const auto& entry : kAzertyVirtualKeyCodes) {
      if (entry.vk == virtualKey) return entry.code;
    }
  }
  for (const auto& range : kVirtualKeyCodes) {
    if (virtualKey >= range.firstVk && virtualKey <= range.lastVk) {
      // F5 is virtual key 116: 0x3A + (116 - 112) = 0x3E.
      return static_cast<uint8_t>(range.firstCode + (virtualKey - range.firstVk));
    }
  }
  return 0;
}

base::CWideString HidUsageName(uint32_t code) {
  if (IsAzertyLayout()) {
    const std::u16string_view name = NameIn(kAzertyKeyNames, code);
    if (!name.empty()) return base::CWideString(name);
  }
  for (const auto& range : kKeyNameRanges) {
    if (code >= range.firstCode && code <= range.lastCode) {
      // 0x3E lies 4 past 0x3A, so "F%d" receives 1 + 4 and gives "F5".
      return base::CWideString::Format(range.format, range.firstNumber + static_cast<int>(code - range.firstCode));
    }
  }
  // The code is compared at full width, so one above 0xFF, such as a two-key code, gets an empty
  // name instead of that of its low byte.
  return base::CWideString(NameIn(kKeyNames, code));
}

base::CWideString MouseButtonName(int32_t buttonBit) { return TextOfCode(kMouseButtonTextIds, buttonBit); }

int32_t MouseMessageToButtonBit(uint32_t message, const platform::MouseHookData& record) {
  return MapMouseMessage(kMouseMessageButtonBits, message, record);
}

base::CWideString MacroMouseEventName(int32_t eventCode) { return TextOfCode(kMacroMouseEventTextIds, eventCode); }

uint8_t MouseMessageToEventCode(uint32_t message, const platform::MouseHookData& record) {
  return static_cast<uint8_t>(MapMouseMessage(kMouseMessageEventCodes, message, record));
}

base::CWideString ModifierPrefix(uint32_t modifierBits) {
  base::CWideString text;
  // Only the low four bits are looked at, so 0x81 gives "Ctrl+" just as 1 does. CombinationKeyText
  // relies on this when it passes its first byte unmasked.
  for (size_t bit = 0; bit < kModifierPrefixes.size(); ++bit) {
    if (modifierBits & (1u << bit)) text += kModifierPrefixes[bit];
  }
  return text;
}

namespace {
constexpr bool IsBitNumber(int bit) { return bit >= 0 && bit <= 31; }
}  // namespace

int32_t SetBit(int32_t value, int bit) {
  // Shifting a 32-bit value by a negative count or by 32 or more is undefined, hence the guard.
  if (!IsBitNumber(bit)) return value;
  return static_cast<int32_t>(static_cast<uint32_t>(value) | (1u << bit));
}

uint8_t ClearBit(int32_t value, int bit) {
  const uint32_t bits = static_cast<uint32_t>(value);
  // The cut to eight bits applies even when no bit is cleared: 0x1FF with bit 0 becomes 0xFE, and
  // with bit 40 becomes 0xFF.
  return static_cast<uint8_t>((IsBitNumber(bit) ? bits & ~(1u << bit) : bits) & 0xFFu);
}

base::CWideString CombinationKeyText(int32_t code, const KeyProfileRecord_R4K& record) {
  if (!IsKeyComboCode(code)) return {};
  const uint16_t entry = record.comboCodes[static_cast<size_t>(code - kKeyComboCodeBase)];
  const uint8_t first = static_cast<uint8_t>(entry >> 8);
  const uint8_t second = static_cast<uint8_t>(entry & 0xFF);
  // The high byte is either a modifier mask with 0x80 added or a first key. Outside AZERTY, 0x8304
  // reads "Ctrl+Shift+A" and 0x0405 reads "A+B".
  if (first >= 0x81 && first <= 0x8F) {
    return ModifierPrefix(first) + HidUsageName(second);
  }
  return HidUsageName(first) + u"+" + HidUsageName(second);
}

base::CWideString MediaKeyName(int32_t code) {
  // This check also keeps the index below within the media codes' range.
  if (!IsMediaCode(code)) return {};
  return base::CWideString(MediaKeyNames[static_cast<size_t>(code - kMediaCodeFirst)]);
}

int64_t MillisecondClock() { return static_cast<int64_t>(platform::MillisecondClock()); }
