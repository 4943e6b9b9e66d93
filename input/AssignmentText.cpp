#include "input/AssignmentText.h"

#include <array>
#include <span>
#include <string_view>
#include <utility>

#include "device/FamilyRow.h"
#include "device/SettingsBuffers.h"
#include "input/KeyCodes.h"
#include "base/TextResources.h"

namespace {

// What a type byte's caption is made of. All five families share these rules;
// the tables below say which rule each family applies to which type.
enum class Rule : uint8_t {
  kEmpty,
  kFixed,           // the text of `id`
  kByFirstByte,     // the text of the entry for (b1 & mask) in `values`; none: empty
  kKeyCombination,  // b1 = 8, b2 = 7, b3 = 0: the text of `id`; else modifiers b1, keys b2 and b3
  kConsumerUsage,   // the entry for b1 * 256 + b2 in the usage table
  kFireKey,         // the fire key of the family that matches (N8Px)
  kFireLevel,       // kByFirstByte, and b3 becomes the family's last fire value (N8Px)
  kDeviceMacro,     // the family's no-macro value: the text of `id`; else the macro's name
};

struct ValueTextId {
  int32_t value;
  std::u16string_view id;
};

struct TypeCaption {
  Rule rule = Rule::kEmpty;
  std::u16string_view id;
  std::span<const ValueTextId> values;
  uint8_t mask = 0xFF;
};

constexpr size_t kTypeCount = 17;  // types 0..16; any above gives the empty caption

// A binding that stands for "no macro": b1 and, unless it is kAnyByte, b2.
constexpr int32_t kAnyByte = -1;
struct NoMacroValue {
  int32_t b1;
  int32_t b2;
};

enum class FireMatch : uint8_t {
  kNone,
  kCountSetsTime,     // count = k and t != 0; the match takes t as its time
  kCountAndSameTime,  // count = k and stored time = t; only the continue flag is written
};
enum class FireContinue : uint8_t {
  kUpperHalfNot0x10,  // 1 unless b1 & 0xF0 is 0x10
  kBit7,              // bit 7 of b1
};

struct FamilyCaptions {
  DeviceFamily family;
  std::array<TypeCaption, kTypeCount> types;
  std::array<NoMacroValue, 2> noMacro;
  size_t noMacroCount;
  FireMatch fireMatch;
  FireContinue fireContinue;
  // Byte 3 of the binding takes part (a second key, a fire time); the T2W
  // families keep nothing there, so it reads as 0 for them.
  bool thirdByte;
};

// ---------------------------------------------------------------------------
// Value tables

constexpr std::array<ValueTextId, 5> kButtonBits = {{
    {1, u"*054"}, {2, u"*055"}, {4, u"*056"}, {8, u"*079"}, {16, u"*078"},
}};

constexpr std::array<ValueTextId, 17> kConsumerUsages = {{
    {0x00B5, u"*019"}, {0x00B6, u"*020"}, {0x00B7, u"*021"}, {0x00CD, u"*022"}, {0x00E2, u"*023"},
    {0x00E9, u"*024"}, {0x00EA, u"*025"}, {0x018A, u"*027"}, {0x0192, u"*028"}, {0x0194, u"*029"},
    {0x0221, u"*030"}, {0x0223, u"*031"}, {0x0224, u"*032"}, {0x0225, u"*033"}, {0x0226, u"*034"},
    {0x0227, u"*035"}, {0x022A, u"*036"},
}};

constexpr std::array<ValueTextId, 3> kN8PxType4 = {{{1, u"*119"}, {2, u"*120"}, {3, u"*121"}}};
constexpr std::array<ValueTextId, 3> kN8PxType7 = {{{0x80, u"*115"}, {0x81, u"*116"}, {0x82, u"*127"}}};
constexpr std::array<ValueTextId, 2> kN8PxType8 = {{{0, u"*092"}, {1, u"*129"}}};
constexpr std::array<ValueTextId, 3> kN8PxType9 = {{{0, u"*089"}, {1, u"*090"}, {2, u"*091"}}};
constexpr std::array<ValueTextId, 2> kN8PxType10 = {{{0, u"*125"}, {1, u"*126"}}};

// Type 11: the texts of 0 to 5 are the same everywhere; 6, 7 and 0x8F differ.
constexpr std::array<ValueTextId, 16> kN8PAType11 = {{
    {0x00, u"*100"}, {0x10, u"*100"}, {0x01, u"*101"}, {0x11, u"*101"}, {0x02, u"*102"}, {0x12, u"*102"},
    {0x03, u"*103"}, {0x13, u"*103"}, {0x04, u"*104"}, {0x14, u"*104"}, {0x05, u"*105"}, {0x15, u"*105"},
    {0x06, u"*106"}, {0x16, u"*106"}, {0x07, u"*106"}, {0x17, u"*106"},
}};
constexpr std::array<ValueTextId, 14> kN8PCType11 = {{
    {0x00, u"*100"}, {0x10, u"*100"}, {0x01, u"*101"}, {0x11, u"*101"}, {0x02, u"*102"}, {0x12, u"*102"},
    {0x03, u"*103"}, {0x13, u"*103"}, {0x04, u"*104"}, {0x14, u"*104"}, {0x05, u"*105"}, {0x15, u"*105"},
    {0x07, u"*106"}, {0x17, u"*106"},
}};
constexpr std::array<ValueTextId, 15> kN8RBType11 = {{
    {0x00, u"*100"}, {0x10, u"*100"}, {0x01, u"*101"}, {0x11, u"*101"}, {0x02, u"*102"}, {0x12, u"*102"},
    {0x03, u"*103"}, {0x13, u"*103"}, {0x04, u"*104"}, {0x14, u"*104"}, {0x05, u"*105"}, {0x15, u"*105"},
    {0x06, u"*106"}, {0x16, u"*106"}, {0x8F, u"*131"},
}};

constexpr std::array<ValueTextId, 10> kT2WType12 = {{
    {1, u"*100"}, {2, u"*101"}, {3, u"*102"}, {4, u"*103"}, {5, u"*104"},
    {6, u"*105"}, {7, u"*105"}, {8, u"*106"}, {9, u"*106"}, {10, u"*106"},
}};

// ---------------------------------------------------------------------------
// Per-family type tables

constexpr TypeCaption Fixed(std::u16string_view id) { return {Rule::kFixed, id, {}, 0xFF}; }
constexpr TypeCaption ByFirstByte(std::span<const ValueTextId> values, uint8_t mask = 0xFF) {
  return {Rule::kByFirstByte, {}, values, mask};
}
constexpr TypeCaption Empty() { return {}; }

constexpr std::array<TypeCaption, kTypeCount> N8PxTypes(std::span<const ValueTextId> type11) {
  return {{
      Fixed(u"*095"),                             // 0
      ByFirstByte(kButtonBits),                   // 1
      {Rule::kKeyCombination, u"*099", {}, 0xFF},  // 2
      {Rule::kConsumerUsage, {}, {}, 0xFF},       // 3
      ByFirstByte(kN8PxType4),                    // 4
      Fixed(u"*093"),                             // 5
      {Rule::kFireKey, {}, {}, 0xFF},             // 6
      ByFirstByte(kN8PxType7, 0x87),              // 7
      ByFirstByte(kN8PxType8),                    // 8
      ByFirstByte(kN8PxType9),                    // 9
      ByFirstByte(kN8PxType10),                   // 10
      {Rule::kFireLevel, {}, type11, 0xFF},       // 11
      Fixed(u"*128"),                             // 12
      Empty(),                                    // 13
      Fixed(u"*094"),                             // 14
      Empty(),                                    // 15
      {Rule::kDeviceMacro, u"*130", {}, 0xFF},    // 16
  }};
}

constexpr std::array<TypeCaption, kTypeCount> kT2WTypes = {{
    Fixed(u"*095"),                             // 0
    ByFirstByte(kButtonBits),                   // 1
    {Rule::kKeyCombination, u"*099", {}, 0xFF},  // 2
    {Rule::kConsumerUsage, {}, {}, 0xFF},       // 3
    Empty(),                                    // 4
    Fixed(u"*089"),                             // 5
    {Rule::kDeviceMacro, u"*097", {}, 0xFF},    // 6
    Fixed(u"*090"),                             // 7
    Fixed(u"*091"),                             // 8
    Fixed(u"*092"),                             // 9
    Fixed(u"*093"),                             // 10
    Empty(),                                    // 11
    ByFirstByte(kT2WType12),                    // 12
    Fixed(u"*098"),                             // 13
    {Rule::kDeviceMacro, u"*097", {}, 0xFF},    // 14
    Fixed(u"*096"),                             // 15
    Fixed(u"*094"),                             // 16
}};

constexpr std::array<FamilyCaptions, 5> kFamilyCaptions = {{
    {DeviceFamily::T2W, kT2WTypes, {{{0, 0xF0}, {0, 0}}}, 1, FireMatch::kNone, FireContinue::kUpperHalfNot0x10,
     false},
    {DeviceFamily::T2W_Driver, kT2WTypes, {{{0, 0xF0}, {0, 0}}}, 1, FireMatch::kNone,
     FireContinue::kUpperHalfNot0x10, false},
    {DeviceFamily::N8PA, N8PxTypes(kN8PAType11), {{{7, 0x10}, {1, 0x22}}}, 2, FireMatch::kCountSetsTime,
     FireContinue::kUpperHalfNot0x10, true},
    {DeviceFamily::N8PC, N8PxTypes(kN8PCType11), {{{6, 0xA0}, {0, 0}}}, 1, FireMatch::kCountSetsTime,
     FireContinue::kBit7, true},
    {DeviceFamily::N8RB, N8PxTypes(kN8RBType11), {{{1, kAnyByte}, {0x30, kAnyByte}}}, 2,
     FireMatch::kCountAndSameTime, FireContinue::kUpperHalfNot0x10, true},
}};

// ---------------------------------------------------------------------------
// The family's settings the captions read and write, looked up at each call.

struct FireState {
  std::array<FireKeySetting, 3>* fireKeys;
  int32_t* lastFireValue;
};

FireState FireStateOf(DeviceFamily family) {
  switch (family) {
    case DeviceFamily::N8PA: return {&DeviceState_N8PA.fireKeys, &DeviceState_N8PA.lastFireValue};
    case DeviceFamily::N8PC: return {&DeviceState_N8PC.fireKeys, &DeviceState_N8PC.lastFireValue};
    case DeviceFamily::N8RB: return {&DeviceState_N8RB.fireKeys, &DeviceState_N8RB.lastFireValue};
    default: return {nullptr, nullptr};
  }
}

base::CWideString Text(std::u16string_view id) { return base::CTextResources::LookupText(base::CWideString(id)); }

base::CWideString TextOfValue(std::span<const ValueTextId> values, int32_t value) {
  for (const auto& entry : values) {
    if (entry.value == value) return Text(entry.id);
  }
  return {};
}

// Modifiers, then the key's name (or the trailing "+" dropped), then
// "+" and the second key's name when it has one.
base::CWideString KeyCombination(uint8_t modifiers, uint8_t key, uint8_t secondKey) {
  base::CWideString text = ModifierPrefix(modifiers);
  const base::CWideString name = HidUsageName(key);
  if (name.IsEmpty()) {
    if (!text.IsEmpty()) text = text.Left(text.GetLength() - 1);
  } else {
    text += name.Str();
  }
  const base::CWideString second = HidUsageName(secondKey);
  if (second.IsEmpty()) return text;
  return text + u"+" + second;
}

base::CWideString FireKeyCaption(const FamilyCaptions& f, uint8_t b1, uint8_t b2, uint8_t b3) {
  static constexpr std::array<std::u16string_view, 3> kFireKeyIds = {u"*122", u"*123", u"*124"};
  const FireState state = FireStateOf(f.family);
  if (state.fireKeys == nullptr) return {};
  const int32_t k = b1 & 0x0F;
  const int32_t t = b2 * 256 + b3;
  for (size_t i = 0; i < state.fireKeys->size(); ++i) {
    FireKeySetting& key = (*state.fireKeys)[i];
    if (key.count != k) continue;
    if (f.fireMatch == FireMatch::kCountSetsTime) {
      // A caption with no time must not clear the time a later write sends.
      if (t == 0) continue;
      key.time = t;
    } else if (key.time != t) {
      continue;
    }
    key.continueFlag = f.fireContinue == FireContinue::kBit7 ? static_cast<uint8_t>((b1 >> 7) & 1)
                                                              : static_cast<uint8_t>((b1 & 0xF0) != 0x10 ? 1 : 0);
    return Text(kFireKeyIds[i]);
  }
  return {};
}

bool IsNoMacroValue(const FamilyCaptions& f, uint8_t b1, uint8_t b2) {
  for (size_t i = 0; i < f.noMacroCount; ++i) {
    const NoMacroValue& v = f.noMacro[i];
    if (v.b1 == b1 && (v.b2 == kAnyByte || v.b2 == b2)) return true;
  }
  return false;
}

base::CWideString MacroName(DeviceFamily family, int32_t address) {
  const MacroList* list = nullptr;
  DeviceMacroMap* slots = nullptr;
  switch (family) {
    case DeviceFamily::N8PA: list = &DeviceMacroSlots_N8PA; break;
    case DeviceFamily::N8PC: list = &DeviceMacroSlots_N8PC; break;
    case DeviceFamily::N8RB: list = &DeviceMacroSlots_N8RB; break;
    case DeviceFamily::T2W: slots = &DeviceMacroSlots_T2W; break;
    case DeviceFamily::T2W_Driver: slots = &DeviceMacroSlots_T2W_Driver; break;
    case DeviceFamily::R4K: return {};
  }
  if (list != nullptr) {
    for (const auto& entry : *list) {
      if (entry && entry->deviceIndex == address) return entry->name;
    }
    return {};
  }
  const auto it = slots->find(address);
  return it != slots->end() && it->second ? it->second->name : base::CWideString();
}

base::CWideString Caption(const FamilyCaptions& f, uint8_t type, uint8_t b1, uint8_t b2, uint8_t b3) {
  if (type >= kTypeCount) return {};
  const TypeCaption& c = f.types[type];
  switch (c.rule) {
    case Rule::kEmpty: return {};
    case Rule::kFixed: return Text(c.id);
    case Rule::kByFirstByte: return TextOfValue(c.values, b1 & c.mask);
    case Rule::kKeyCombination:
      if (b1 == 8 && b2 == 7 && b3 == 0) return Text(c.id);
      return KeyCombination(b1, b2, b3);
    case Rule::kConsumerUsage: return TextOfValue(kConsumerUsages, b1 * 256 + b2);
    case Rule::kFireKey: return FireKeyCaption(f, b1, b2, b3);
    case Rule::kFireLevel:
      if (int32_t* last = FireStateOf(f.family).lastFireValue) *last = b3;
      return TextOfValue(c.values, b1);
    case Rule::kDeviceMacro:
      if (IsNoMacroValue(f, b1, b2)) return Text(c.id);
      return MacroName(f.family, b1 * 256 + b2);
  }
  return {};
}

}  // namespace

base::CWideString AssignmentText(DeviceFamily family, const ButtonBinding& binding) {
  const FamilyCaptions& captions = device::RowOf(kFamilyCaptions, family);
  return Caption(captions, binding.type, binding.b1, binding.b2, captions.thirdByte ? binding.b3 : 0);
}

base::CWideString AssignmentText_N8PA(uint8_t type, uint8_t b1, uint8_t b2, uint8_t b3) {
  return AssignmentText(DeviceFamily::N8PA, {type, b1, b2, b3});
}
base::CWideString AssignmentText_N8PC(uint8_t type, uint8_t b1, uint8_t b2, uint8_t b3) {
  return AssignmentText(DeviceFamily::N8PC, {type, b1, b2, b3});
}
base::CWideString AssignmentText_N8RB(uint8_t type, uint8_t b1, uint8_t b2, uint8_t b3) {
  return AssignmentText(DeviceFamily::N8RB, {type, b1, b2, b3});
}
base::CWideString AssignmentText_T2W(uint8_t type, uint8_t flags, uint8_t value) {
  return AssignmentText(DeviceFamily::T2W, {type, flags, value});
}
base::CWideString AssignmentText_T2W_Driver(uint8_t type, uint8_t flags, uint8_t value) {
  return AssignmentText(DeviceFamily::T2W_Driver, {type, flags, value});
}
