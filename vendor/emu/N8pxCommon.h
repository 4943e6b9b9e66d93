// What the N8PA, N8PC and N8RB mice share. Image (2,048 bytes): scalar
// settings at the front, button bindings, fire macros, LED-strip zones, and
// the macro list from 1024: entries {0xA5, length 16-bit, name 16, data}
// packed in list order. An entry's address is its image offset plus
// kAddressBase, so deleting one moves the ones behind it.
#pragma once

#include <array>

#include "vendor/emu/Core.h"

namespace n8px {

using emu::Device;

constexpr size_t kMode = 8;
constexpr size_t kRate = 9;
constexpr size_t kCount = 10;
constexpr size_t kGear = 11;
constexpr size_t kBreathRate = 12;  // {speed, brightness} x 2 (N8RB: one pair per RGB flag)
constexpr size_t kBreathMode = 16;
constexpr size_t kPower = 17;
constexpr size_t kSwitches = 18;  // 8 bytes
constexpr size_t kVoice = 26;     // 3 bytes
constexpr size_t kRandomTime = 32;
constexpr size_t kFireKeys = 36;  // 3 x {count 16-bit, time 16-bit}
constexpr size_t kDpi = 48;       // 7 x {value 16-bit, red, green, blue}
constexpr size_t kDpiStride = 5;
constexpr size_t kCombo = 100;  // 8 groups x 4 bytes
constexpr int32_t kComboGroups = 8;
constexpr size_t kButtons = 136;  // 3 modes x 24 buttons x 4 bytes
constexpr size_t kFire = 424;     // 10 x {buffer 32, x, y, red, green, blue}
constexpr size_t kFireStride = 40;
constexpr size_t kZones = 832;  // 32 x 3 bytes
constexpr size_t kMacros = 1024;
constexpr size_t kMacroEnd = VENDOR_IMAGE_SIZE;
constexpr uint8_t kEntryMark = 0xA5;
constexpr size_t kEntryHeader = 3 + N8PX_MACRO_NAME_FIELD_SIZE;
// Addresses travel as two bytes of a type-16 binding, and some values there
// mean "no macro" (0x0122, 0x0710, 0x06A0, 0x01xx, 0x30xx): this window,
// 0x4400..0x47FF, stays clear of all of them.
constexpr int32_t kAddressBase = 0x4000;
inline int32_t AddressOf(size_t offset) { return kAddressBase + static_cast<int32_t>(offset); }

struct Traits {
  int32_t (*profiles)(const Device& device);
  int32_t (*fireSlots)(const Device& device);
  size_t fireBuffer;
  size_t macroData;  // largest macro, and the data buffer a get may fill
};

inline bool ValidLevel(int32_t level) { return emu::InRange(level, 0, N8PX_DPI_LEVEL_COUNT - 1); }

inline int32_t KeyMode(const uint8_t* image) { return image[kMode]; }
inline int32_t DpiLevel(const uint8_t* image) { return image[kGear]; }
inline bool SetDpiLevel(Device&, uint8_t* image, int32_t gear) {
  if (!emu::InRange(gear, 1, N8PX_DPI_LEVEL_COUNT)) return false;
  image[kGear] = static_cast<uint8_t>(gear);
  return true;
}

// ---- The macro list ----

struct Entry {
  size_t offset;
  size_t length;
};

inline std::vector<Entry> Entries(const uint8_t* image) {
  std::vector<Entry> out;
  size_t at = kMacros;
  while (at + kEntryHeader <= kMacroEnd && image[at] == kEntryMark) {
    const size_t length = emu::GetBe16(image + at + 1);
    if (at + kEntryHeader + length > kMacroEnd) break;
    out.push_back({at, length});
    at += kEntryHeader + length;
  }
  return out;
}

inline size_t UsedBytes(const std::vector<Entry>& entries) {
  size_t used = 0;
  for (const auto& e : entries) used += kEntryHeader + e.length;
  return used;
}

// Rewrites the list from (name, data) pairs, packed from the start.
inline void WriteEntries(uint8_t* image,
                         const std::vector<std::pair<std::vector<uint8_t>, std::vector<uint8_t>>>& list) {
  std::memset(image + kMacros, 0, kMacroEnd - kMacros);
  size_t at = kMacros;
  for (const auto& [name, data] : list) {
    image[at] = kEntryMark;
    emu::PutBe16(image + at + 1, static_cast<uint32_t>(data.size()));
    std::memcpy(image + at + 3, name.data(), N8PX_MACRO_NAME_FIELD_SIZE);
    std::memcpy(image + at + kEntryHeader, data.data(), data.size());
    at += kEntryHeader + data.size();
  }
}

inline std::vector<std::pair<std::vector<uint8_t>, std::vector<uint8_t>>> ReadEntries(
    const uint8_t* image) {
  std::vector<std::pair<std::vector<uint8_t>, std::vector<uint8_t>>> list;
  for (const auto& e : Entries(image)) {
    const uint8_t* p = image + e.offset;
    list.emplace_back(std::vector<uint8_t>(p + 3, p + kEntryHeader),
                      std::vector<uint8_t>(p + kEntryHeader, p + kEntryHeader + e.length));
  }
  return list;
}

// ---- Entry point bodies ----

#define N8PX_CALL()                                \
  Device::Call call(emu::ThisDevice(), name); \
  if (call.refused()) return call.early()
#define N8PX_CALL_ARG(a)                                  \
  Device::Call call(emu::ThisDevice(), name, true, (a)); \
  if (call.refused()) return call.early()

inline int32_t Open(const char* name, int32_t vendorId, int32_t productId) {
  N8PX_CALL();
  return call.ret(call.device().idsMatch(vendorId, productId) ? 0 : 1);
}

inline int32_t ReadAll(const char* name, int32_t* variant) {
  N8PX_CALL();
  if (variant) *variant = call.device().variant();
  return call.ret(call.device().invalid() ? E_UNEXPECTED : 0);
}

inline int32_t SaveImage(const char* name, uint8_t* image, int32_t size) {
  N8PX_CALL();
  if (!image || size <= 0) return call.ret(1);
  std::memcpy(image, call.image(), std::min<size_t>(static_cast<size_t>(size), VENDOR_IMAGE_SIZE));
  return call.ret(0);
}

// The mouse takes the image, then either resets and says so through the
// reset callback (N8PA), or restarts: away for a while, then back.
inline int32_t WriteImage(const char* name, const uint8_t* image, bool reportsReset) {
  N8PX_CALL();
  if (!image) return call.ret(1);
  std::memcpy(call.image(), image, VENDOR_IMAGE_SIZE);
  call.device().imageWritten();
  call.changed();
  if (reportsReset) {
    call.device().reset();
  } else {
    call.device().restart();
  }
  return call.ret(0);
}

inline int32_t SetChangeCallback(const char* name, VendorChangeCallback cb, void* ctx) {
  Device::Call call(emu::ThisDevice(), name, false);
  if (call.refused()) return call.early();
  call.device().setChangeCallback(cb, ctx);
  return call.ret(0);
}

inline int32_t SetKeyMode(const Traits& t, const char* name, int32_t mode) {
  N8PX_CALL();
  if (!emu::InRange(mode, 0, t.profiles(call.device()) - 1)) return call.ret(1);
  call.image()[kMode] = static_cast<uint8_t>(mode);
  call.changed();
  return call.ret(0);
}

inline size_t ButtonAt(int32_t modePlus1, int32_t buttonPlus1) {
  return kButtons + 4 * static_cast<size_t>((modePlus1 - 1) * N8PX_BUTTON_COUNT + buttonPlus1 - 1);
}

inline bool ValidButton(const Traits& t, const Device& d, int32_t modePlus1, int32_t buttonPlus1) {
  const int32_t limit = d.buttonLimit();
  const int32_t buttons = limit > 0 && limit < N8PX_BUTTON_COUNT ? limit : N8PX_BUTTON_COUNT;
  return emu::InRange(modePlus1, 1, t.profiles(d)) && emu::InRange(buttonPlus1, 1, buttons);
}

inline int32_t GetMacroKey(const Traits& t, const char* name, int32_t mode, int32_t button,
                           uint8_t* type, uint8_t* b1, uint8_t* b2, uint8_t* b3) {
  N8PX_CALL_ARG(button);
  if (!ValidButton(t, call.device(), mode, button) || !type || !b1 || !b2 || !b3) {
    return call.ret(1);
  }
  const uint8_t* k = call.image() + ButtonAt(mode, button);
  *type = k[0];
  *b1 = k[1];
  *b2 = k[2];
  *b3 = k[3];
  return call.ret(0);
}

inline int32_t SetMacroKey(const Traits& t, const char* name, int32_t mode, int32_t button,
                           int32_t type, int32_t b1, int32_t b2, int32_t b3) {
  N8PX_CALL_ARG(button);
  if (!ValidButton(t, call.device(), mode, button) || !emu::IsByte(type) || !emu::IsByte(b1) ||
      !emu::IsByte(b2) || !emu::IsByte(b3)) {
    return call.ret(1);
  }
  uint8_t* k = call.image() + ButtonAt(mode, button);
  k[0] = static_cast<uint8_t>(type);
  k[1] = static_cast<uint8_t>(b1);
  k[2] = static_cast<uint8_t>(b2);
  k[3] = static_cast<uint8_t>(b3);
  call.changed();
  return call.ret(0);
}

// Writes the 16 name bytes as stored (swapped) and length data bytes.
inline int32_t GetMacroData(const Traits& t, const char* name, int32_t position, uint8_t* nameOut,
                            uint8_t* data, int32_t* address, int32_t* length) {
  N8PX_CALL_ARG(position);
  const auto entries = Entries(call.image());
  if (position < 0 || static_cast<size_t>(position) >= entries.size()) return call.ret(1);
  const Entry& e = entries[static_cast<size_t>(position)];
  const uint8_t* p = call.image() + e.offset;
  if (nameOut) std::memcpy(nameOut, p + 3, N8PX_MACRO_NAME_FIELD_SIZE);
  if (data) std::memcpy(data, p + kEntryHeader, std::min(e.length, t.macroData));
  if (address) *address = AddressOf(e.offset);
  if (length) *length = static_cast<int32_t>(e.length);
  return call.ret(0);
}

// Macro memory in bytes, as the harness may have shrunk it.
inline size_t MacroMemory(const Device& d) {
  const size_t own = kMacroEnd - kMacros;
  const int32_t limit = d.macroMemoryLimit();
  return limit > 0 && static_cast<size_t>(limit) < own ? static_cast<size_t>(limit) : own;
}

// -1 appends (name, data, length); (position, NULL, NULL, 0) deletes. The
// program never replaces a macro in place, so that is refused.
inline int32_t SetMacroData(const Traits& t, const char* name, int32_t position,
                            const uint8_t* nameIn, const uint8_t* data, int32_t length) {
  N8PX_CALL_ARG(position);
  auto list = ReadEntries(call.image());
  if (position >= 0) {
    if (nameIn || data || static_cast<size_t>(position) >= list.size()) return call.ret(1);
    list.erase(list.begin() + position);
  } else {
    if (position != -1 || length < 0 || static_cast<size_t>(length) > t.macroData ||
        (length > 0 && !data)) {
      return call.ret(1);
    }
    const int32_t maxCount = call.device().macroCountLimit();
    if (maxCount > 0 && list.size() >= static_cast<size_t>(maxCount)) return call.ret(1);
    std::vector<uint8_t> field(N8PX_MACRO_NAME_FIELD_SIZE, 0);
    if (nameIn) std::memcpy(field.data(), nameIn, N8PX_MACRO_NAME_FIELD_SIZE);
    list.emplace_back(std::move(field), std::vector<uint8_t>(data, data + length));
    size_t used = 0;
    for (const auto& entry : list) used += kEntryHeader + entry.second.size();
    if (used > MacroMemory(call.device())) return call.ret(1);  // memory full
  }
  WriteEntries(call.image(), list);
  call.changed();
  return call.ret(0);
}

inline int32_t CheckMacroLength(const Traits& t, const char* name, int32_t position,
                                int32_t newLength) {
  N8PX_CALL_ARG(position);
  const auto entries = Entries(call.image());
  if (position < 0 || static_cast<size_t>(position) >= entries.size() || newLength < 0 ||
      static_cast<size_t>(newLength) > t.macroData) {
    return call.ret(1);
  }
  const size_t used = UsedBytes(entries) - entries[static_cast<size_t>(position)].length +
                      static_cast<size_t>(newLength);
  return call.ret(used <= MacroMemory(call.device()) ? 0 : 1);
}

inline int32_t SetMacroName(const char* name, int32_t address, const uint8_t* nameIn) {
  N8PX_CALL_ARG(address);
  if (!nameIn) return call.ret(1);
  for (const auto& e : Entries(call.image())) {
    if (AddressOf(e.offset) == address) {
      std::memcpy(call.image() + e.offset + 3, nameIn, N8PX_MACRO_NAME_FIELD_SIZE);
      call.changed();
      return call.ret(0);
    }
  }
  return call.ret(1);
}

inline int32_t GetCpiValue(const char* name, int32_t level, int32_t* value) {
  N8PX_CALL_ARG(level);
  if (!ValidLevel(level) || !value) return call.ret(1);
  *value = emu::GetBe16(call.image() + kDpi + kDpiStride * static_cast<size_t>(level));
  return call.ret(0);
}

inline int32_t SetCpiValue(const char* name, int32_t level, int32_t value) {
  N8PX_CALL_ARG(level);
  if (!ValidLevel(level) || !emu::InRange(value, 0, 0xFFFF)) return call.ret(1);
  emu::PutBe16(call.image() + kDpi + kDpiStride * static_cast<size_t>(level),
               static_cast<uint32_t>(value));
  call.changed();
  return call.ret(0);
}

inline int32_t GetCpiColor(const char* name, int32_t level, uint8_t* r, uint8_t* g, uint8_t* b) {
  N8PX_CALL_ARG(level);
  if (!ValidLevel(level) || !r || !g || !b) return call.ret(1);
  const uint8_t* d = call.image() + kDpi + kDpiStride * static_cast<size_t>(level);
  *r = d[2];
  *g = d[3];
  *b = d[4];
  return call.ret(0);
}

inline int32_t SetCpiColor(const char* name, int32_t level, int32_t r, int32_t g, int32_t b) {
  N8PX_CALL_ARG(level);
  if (!ValidLevel(level) || !emu::IsByte(r) || !emu::IsByte(g) || !emu::IsByte(b)) {
    return call.ret(1);
  }
  uint8_t* d = call.image() + kDpi + kDpiStride * static_cast<size_t>(level);
  d[2] = static_cast<uint8_t>(r);
  d[3] = static_cast<uint8_t>(g);
  d[4] = static_cast<uint8_t>(b);
  call.changed();
  return call.ret(0);
}

// Every accepted set restarts the mouse, even when the rate is unchanged.
inline int32_t SetReportRate(const char* name, int32_t rate, bool reportsReset) {
  N8PX_CALL();
  if (!emu::InRange(rate, 0, 3)) return call.ret(1);
  call.image()[kRate] = static_cast<uint8_t>(rate);
  call.changed();
  if (reportsReset) {
    call.device().reset();
  } else {
    call.device().restart();
  }
  return call.ret(0);
}

// count is shots - 1: a single shot arrives as -1.
inline int32_t GetFireKey(const char* name, int32_t key, int32_t* count, int32_t* time) {
  N8PX_CALL_ARG(key);
  if (!emu::InRange(key, 0, N8PX_FIRE_KEY_COUNT - 1) || !count || !time) return call.ret(1);
  const uint8_t* f = call.image() + kFireKeys + 4 * static_cast<size_t>(key);
  *count = static_cast<int16_t>(emu::GetBe16(f));
  *time = emu::GetBe16(f + 2);
  return call.ret(0);
}

inline int32_t SetFireKey(const char* name, int32_t key, int32_t count, int32_t time) {
  N8PX_CALL_ARG(key);
  if (!emu::InRange(key, 0, N8PX_FIRE_KEY_COUNT - 1) || !emu::InRange(count, -1, 255) ||
      !emu::InRange(time, 0, 0xFFFF)) {
    return call.ret(1);
  }
  uint8_t* f = call.image() + kFireKeys + 4 * static_cast<size_t>(key);
  emu::PutBe16(f, static_cast<uint32_t>(count) & 0xFFFF);
  emu::PutBe16(f + 2, static_cast<uint32_t>(time));
  call.changed();
  return call.ret(0);
}

inline int32_t GetFireMacro(const Traits& t, const char* name, int32_t slot, uint8_t* buffer,
                            int8_t* x, int8_t* y, int32_t* r, int32_t* g, int32_t* b) {
  N8PX_CALL_ARG(slot);
  if (!emu::InRange(slot, 0, t.fireSlots(call.device()) - 1) || !buffer || !x || !y || !r || !g ||
      !b) {
    return call.ret(1);
  }
  const uint8_t* f = call.image() + kFire + kFireStride * static_cast<size_t>(slot);
  std::memcpy(buffer, f, t.fireBuffer);
  *x = static_cast<int8_t>(f[32]);
  *y = static_cast<int8_t>(f[33]);
  *r = f[34];
  *g = f[35];
  *b = f[36];
  return call.ret(0);
}

inline int32_t SetFireMacro(const Traits& t, const char* name, int32_t slot, const uint8_t* buffer,
                            int32_t x, int32_t y, int32_t r, int32_t g, int32_t b) {
  N8PX_CALL_ARG(slot);
  if (!emu::InRange(slot, 0, t.fireSlots(call.device()) - 1) || !buffer ||
      !emu::InRange(x, -128, 255) || !emu::InRange(y, -128, 255) || !emu::IsByte(r) ||
      !emu::IsByte(g) || !emu::IsByte(b)) {
    return call.ret(1);
  }
  uint8_t* f = call.image() + kFire + kFireStride * static_cast<size_t>(slot);
  std::memset(f, 0, 32);
  std::memcpy(f, buffer, t.fireBuffer);
  f[32] = static_cast<uint8_t>(x);
  f[33] = static_cast<uint8_t>(y);
  f[34] = static_cast<uint8_t>(r);
  f[35] = static_cast<uint8_t>(g);
  f[36] = static_cast<uint8_t>(b);
  call.changed();
  return call.ret(0);
}

// Reads or writes count bytes at offset (several one-byte outputs).
inline int32_t GetBytes(const char* name, size_t offset, std::initializer_list<uint8_t*> outs) {
  N8PX_CALL();
  for (auto* p : outs) {
    if (!p) return call.ret(1);
  }
  size_t i = 0;
  for (auto* p : outs) *p = call.image()[offset + i++];
  return call.ret(0);
}

inline int32_t SetBytes(const char* name, size_t offset, std::initializer_list<int32_t> values) {
  N8PX_CALL();
  for (int32_t v : values) {
    if (!emu::IsByte(v)) return call.ret(1);
  }
  size_t i = 0;
  for (int32_t v : values) call.image()[offset + i++] = static_cast<uint8_t>(v);
  call.changed();
  return call.ret(0);
}

// ---- Factory fire records ----

// One fire record as a mouse leaves the factory: a stage of a gun's recoil
// control, as the rapid-fire panel shows it.
struct FactoryFire {
  uint8_t shots;
  int8_t x;  // move per shot
  int8_t y;
  uint16_t time;  // between shots
  int8_t xAdjust;
  int8_t yAdjust;
};
using FactoryFireTable = std::array<FactoryFire, N8PX_FIRE_SLOT_COUNT>;

// Families with stages: records 0 to 4 are one gun each, 5 and 6 the two
// stages of the 5.56 mm gun, 7 to 9 the three stages of the 7.62 mm gun.
inline constexpr FactoryFireTable kStagedFire = {{
    {30, 0, 7, 100, 0, 1},  // AKM
    {30, 0, 5, 75, 0, 0},   // M16
    {30, 0, 5, 86, 0, 1},   // M4
    {30, 0, 3, 92, 0, 0},   // UMP9
    {20, 1, 5, 96, 0, 1},   // SCAR-L
    {10, 0, 4, 86, 0, 0},   // 5.56 mm, stage 1
    {20, 1, 6, 86, 0, 1},   // 5.56 mm, stage 2
    {8, 0, 5, 100, 0, 0},   // 7.62 mm, stage 1
    {10, 1, 7, 100, 0, 1},  // 7.62 mm, stage 2
    {12, 1, 9, 100, 1, 1},  // 7.62 mm, stage 3
}};
// Families of one stage per gun: records 0 to 6 are the seven guns; the
// mouse has no records past them.
inline constexpr FactoryFireTable kOneStageFire = {{
    {30, 0, 7, 100, 0, 1},  // AKM
    {30, 0, 5, 75, 0, 0},   // M16
    {30, 0, 5, 86, 0, 1},   // M4
    {30, 0, 3, 92, 0, 0},   // UMP9
    {20, 1, 5, 96, 0, 1},   // SCAR-L
    {30, 0, 5, 86, 0, 1},   // 5.56 mm
    {30, 1, 7, 100, 0, 1},  // 7.62 mm
    {}, {}, {},
}};

// The records' bytes as the image holds them, colours aside: the buffer
// {0xFD shots, 0x04 x y, 0xFE time (big-endian)} padded with zeros, then X
// and Y adjustment. A record without shots stays all zeros.
using FireBlocks = std::array<std::array<uint8_t, kFireStride>, N8PX_FIRE_SLOT_COUNT>;
constexpr FireBlocks FireBlocksOf(const FactoryFireTable& table) {
  FireBlocks blocks{};
  for (size_t s = 0; s < table.size(); ++s) {
    const FactoryFire& f = table[s];
    if (f.shots == 0) continue;
    blocks[s] = {0xFD, f.shots, 0x04, static_cast<uint8_t>(f.x), static_cast<uint8_t>(f.y), 0xFE,
                 static_cast<uint8_t>(f.time >> 8), static_cast<uint8_t>(f.time & 0xFF)};
    blocks[s][32] = static_cast<uint8_t>(f.xAdjust);
    blocks[s][33] = static_cast<uint8_t>(f.yAdjust);
  }
  return blocks;
}
inline constexpr FireBlocks kStagedFireBlocks = FireBlocksOf(kStagedFire);
inline constexpr FireBlocks kOneStageFireBlocks = FireBlocksOf(kOneStageFire);

// Factory and preset settings every N8Px family shares; `fire` is the
// family's fire records.
inline void PresetCommon(int index, int32_t profiles, const FireBlocks& fire, uint8_t* image) {
  std::memset(image, 0, VENDOR_IMAGE_SIZE);
  static const int32_t kBase[3] = {400, 500, 800};
  image[kMode] = 0;
  image[kRate] = static_cast<uint8_t>(3 - index);
  image[kCount] = static_cast<uint8_t>(5 + index);
  image[kGear] = static_cast<uint8_t>(2 + index);
  image[kBreathRate] = static_cast<uint8_t>(2 + index);
  image[kBreathRate + 1] = static_cast<uint8_t>(10 - 2 * index);
  image[kBreathRate + 2] = static_cast<uint8_t>(3 + index);
  image[kBreathRate + 3] = static_cast<uint8_t>(8);
  image[kBreathMode] = static_cast<uint8_t>(index);
  for (int k = 0; k < N8PX_FIRE_KEY_COUNT; ++k) {
    emu::PutBe16(image + kFireKeys + 4 * k, static_cast<uint32_t>(2 + k + index));
    emu::PutBe16(image + kFireKeys + 4 * k + 2, static_cast<uint32_t>(40 + 10 * k));
  }
  for (int i = 0; i < N8PX_DPI_LEVEL_COUNT; ++i) {
    uint8_t* d = image + kDpi + kDpiStride * i;
    // A level holds the position of its page's DPI slider: position p is
    // (p + 1) * 100 DPI.
    emu::PutBe16(d, static_cast<uint32_t>(kBase[index] * (i + 1) / 100 - 1));
    d[2] = static_cast<uint8_t>(index == 0 ? 255 - 30 * i : 30 * i);
    d[3] = static_cast<uint8_t>(index == 1 ? 255 : 40 * i);
    d[4] = static_cast<uint8_t>(index == 2 ? 255 : 0);
  }
  static const uint8_t kMouseButtons[5] = {1, 2, 4, 8, 16};
  for (int m = 0; m < profiles; ++m) {
    for (int b = 0; b < N8PX_BUTTON_COUNT; ++b) {
      uint8_t* k = image + kButtons + 4 * static_cast<size_t>(m * N8PX_BUTTON_COUNT + b);
      if (b < 5) {
        k[0] = 1;
        k[1] = kMouseButtons[b];
      } else if (b == 5) {
        k[0] = 4;  // scroll left
        k[1] = 1;
      }
    }
  }
  for (int s = 0; s < N8PX_FIRE_SLOT_COUNT; ++s) {
    uint8_t* f = image + kFire + kFireStride * static_cast<size_t>(s);
    std::memcpy(f, fire[static_cast<size_t>(s)].data(), kFireStride);
    f[34] = static_cast<uint8_t>(20 * s);
    f[35] = static_cast<uint8_t>(100 + 10 * index);
    f[36] = static_cast<uint8_t>(255 - 20 * s);
  }
  if (index == 2) {
    // One sample macro, bound to button 7 of the first key mode.
    std::vector<uint8_t> field(N8PX_MACRO_NAME_FIELD_SIZE, 0);
    const char16_t label[] = u"Demo";
    for (int i = 0; i < 4; ++i) {
      field[2 * i] = static_cast<uint8_t>(label[i] >> 8);
      field[2 * i + 1] = static_cast<uint8_t>(label[i]);
    }
    WriteEntries(image, {{field, {0x01, 0x04, 0x81, 0x04, 0x00}}});
    uint8_t* k = image + kButtons + 4 * 6;
    k[0] = 16;
    k[1] = static_cast<uint8_t>(AddressOf(kMacros) >> 8);
    k[2] = static_cast<uint8_t>(AddressOf(kMacros) & 0xFF);
  }
}

#undef N8PX_CALL
#undef N8PX_CALL_ARG

}  // namespace n8px
