#include "macros/MacroByteCode.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "vendor/VendorApi.h"

uint8_t ComputeMacroCheckByte(std::span<const uint8_t> data) {
  uint32_t sum = 0;
  for (size_t i = 1; i < data.size(); ++i) sum += data[i];
  return static_cast<uint8_t>((sum & 0xFF) ^ T2W_MACRO_CHECK_MASK);
}

namespace macros {

namespace {

[[noreturn]] void ImpossibleGroup(MacroGroup group) {
  std::fprintf(stderr, "macros: macro group %d is none of the three\n", static_cast<int>(group));
  std::abort();
}

constexpr uint8_t kLoopHeader = 0xFD;
constexpr uint8_t kMouseEnd = 0xFC;
constexpr uint8_t kForever = 0xFF;  // T2W loop header: play while held
constexpr uint8_t kKeyboardCount = 0x05;
constexpr uint8_t kKeyboardStop = 0x07;
constexpr uint8_t kKeyboardContinue = 0x08;
constexpr uint8_t kKeyboardEnd = 0x06;
constexpr int kT2WDelayUnit = 8;
constexpr int kT2WDelayMax = 255 * kT2WDelayUnit;
constexpr int kWideDelayMax = 0xFFFF;

uint8_t Low(int32_t value) { return static_cast<uint8_t>(value & 0xFF); }
int32_t Signed(uint8_t byte) { return static_cast<int8_t>(byte); }
uint8_t SignedStep(int32_t step) { return static_cast<uint8_t>(std::clamp(step, -128, 127)); }

int ClampedCount(const MacroTraits& traits, int count) {
  return std::clamp(count, static_cast<int>(traits.countEditMin), static_cast<int>(traits.countEditMax));
}

// The N8Px count byte of a loop mode; the count itself for mode 0 and for
// modes the family lacks.
uint8_t N8PxCountByte(const MacroTraits& traits, const LoopSettings& loop) {
  if (loop.loopMode > 0 && static_cast<size_t>(loop.loopMode) < traits.loopModeBytes.size()) {
    const int byte = traits.loopModeBytes[static_cast<size_t>(loop.loopMode)];
    if (byte != kNoLoopByte) return static_cast<uint8_t>(byte);
  }
  return Low(ClampedCount(traits, loop.count));
}

uint8_t T2WCountByte(const MacroTraits& traits, const LoopSettings& loop) {
  return loop.loopMode == 1 ? kForever : Low(ClampedCount(traits, loop.count) - 1);
}

void AppendKeyboardLoopSetting(const MacroTraits& traits, const LoopSettings& loop, std::vector<uint8_t>& out) {
  if (loop.loopMode == 1) {
    out.insert(out.end(), {kKeyboardStop, 0x05, 0xFF});
  } else if (loop.loopMode == 2) {
    out.insert(out.end(), {kKeyboardContinue, 0x05, 0xFF});
  } else {
    out.insert(out.end(), {kKeyboardCount, Low(ClampedCount(traits, loop.count) - 1)});
  }
}

// Room for the longest code the rows can give, so encoding allocates once.
std::vector<uint8_t> Reserved(size_t rows) {
  std::vector<uint8_t> out;
  out.reserve(rows * 3 + 8);
  return out;
}

// Decoded rows: about one row per two bytes of code; a record's zero
// padding gives none.
DecodedMacro Reserved(std::span<const uint8_t> data) {
  DecodedMacro decoded;
  decoded.rows.reserve(std::min<size_t>(data.size(), 256) / 2);
  return decoded;
}

// ---------------------------------------------------------------------------
// Decoding

// The events both mouse groups code alike: buttons (one byte, code and value
// the byte), modifiers and keys (code and value).
enum class SharedEvent { Taken, CutOff, Other };
SharedEvent TakeSharedMouseEvent(std::span<const uint8_t> data, size_t& i, std::vector<MacroRow>& rows) {
  const uint8_t code = data[i];
  if (IsButtonPressCode(code) || IsButtonReleaseCode(code)) {
    rows.push_back({code, code});
    ++i;
    return SharedEvent::Taken;
  }
  if (code != kModifierPressCode && code != kModifierReleaseCode && code != kKeyPressCode && code != kKeyReleaseCode) {
    return SharedEvent::Other;
  }
  if (i + 1 >= data.size()) return SharedEvent::CutOff;
  rows.push_back({code, data[i + 1]});
  i += 2;
  return SharedEvent::Taken;
}

DecodedMacro DecodeKeyboard(std::span<const uint8_t> data) {
  DecodedMacro decoded = Reserved(data);
  const size_t size = data.size();
  size_t i = 0;
  while (i < size) {
    const uint8_t code = data[i];
    switch (code) {
      case kKeyboardKeyPressCode:
      case kKeyboardKeyReleaseCode:
      case kKeyboardButtonPressCode:
      case kKeyboardButtonReleaseCode:
        if (i + 1 >= size) return decoded;
        decoded.rows.push_back({code, data[i + 1]});
        i += 2;
        break;
      case kKeyboardMoveCode:
        if (i + 2 >= size) return decoded;
        decoded.rows.push_back({code, Signed(data[i + 1])});
        decoded.rows.push_back({code, Signed(data[i + 2])});
        i += 3;
        break;
      case kKeyboardDelayCode:
        if (i + 2 >= size) return decoded;
        decoded.rows.push_back({code, data[i + 1] * 256 + data[i + 2]});
        i += 3;
        break;
      case kKeyboardCount:
        if (i + 1 >= size) return decoded;
        decoded.loopMode = 0;
        decoded.count = data[i + 1] + 1;
        i += 2;
        break;
      case kKeyboardStop:
      case kKeyboardContinue:
        if (i + 2 >= size) return decoded;
        decoded.loopMode = code == kKeyboardStop ? 1 : 2;
        i += 3;
        break;
      default:
        ++i;
    }
  }
  return decoded;
}

DecodedMacro DecodeT2W(const MacroTraits& traits, std::span<const uint8_t> data) {
  DecodedMacro decoded = Reserved(data);
  if (data.empty()) return decoded;
  decoded.loopContinue = data[0] == 1 ? 0 : 1;
  const size_t fieldEnd = 1 + traits.lengthFieldBytes;
  if (data.size() < fieldEnd) return decoded;
  size_t length = 0;
  for (size_t i = 1; i < fieldEnd; ++i) length = length * 256 + data[i];
  // The walk ends before the check byte, and at the end of the data when the
  // length field claims more.
  const size_t size = data.size();
  const size_t walkEnd = std::min(length + 1, size);
  size_t i = fieldEnd;
  while (i < walkEnd) {
    const uint8_t code = data[i];
    const SharedEvent shared = TakeSharedMouseEvent(data, i, decoded.rows);
    if (shared == SharedEvent::CutOff) return decoded;
    if (shared == SharedEvent::Taken) continue;
    switch (code) {
      case kMoveXCode:
      case kMoveYCode:
        if (i + 1 >= size) return decoded;
        decoded.rows.push_back({code, Signed(data[i + 1])});
        i += 2;
        break;
      case kDelayCode:
        if (i + 1 >= size) return decoded;
        decoded.rows.push_back({code, data[i + 1] * kT2WDelayUnit});
        i += 2;
        break;
      case kLoopHeader:
        if (i + 1 >= size) return decoded;
        if (data[i + 1] == kForever) {
          decoded.loopMode = 1;
        } else {
          decoded.loopMode = 0;
          decoded.count = data[i + 1] + 1;
        }
        i += 2;
        break;
      default:
        ++i;
    }
  }
  return decoded;
}

// `headers`, when given, counts the loop headers met among the events.
DecodedMacro DecodeN8Px(const MacroTraits& traits, std::span<const uint8_t> data, size_t* headers = nullptr) {
  DecodedMacro decoded = Reserved(data);
  const size_t size = data.size();
  if (size < 2) return decoded;
  if (traits.decodedDefaultLoopMode >= 0) decoded.loopMode = traits.decodedDefaultLoopMode;
  size_t i = 0;
  while (i < size && data[i] != 0) {
    const uint8_t code = data[i];
    const SharedEvent shared = TakeSharedMouseEvent(data, i, decoded.rows);
    if (shared == SharedEvent::CutOff) return decoded;
    if (shared == SharedEvent::Taken) continue;
    switch (code) {
      case kMoveXYCode:
      case kDelayCode:
        if (i + 2 >= size) return decoded;
        decoded.rows.push_back({code, data[i + 1] * 256 + data[i + 2]});
        i += 3;
        break;
      case kLoopHeader: {
        if (i + 1 >= size) return decoded;
        if (headers != nullptr) ++*headers;
        const int byte = data[i + 1];
        const auto& bytes = traits.loopModeBytes;
        const auto mode = std::find(bytes.begin() + 1, bytes.end(), byte);
        if (mode != bytes.end()) {
          decoded.loopMode = static_cast<int>(mode - bytes.begin());
          decoded.count.reset();
        } else {
          decoded.loopMode = 0;
          decoded.count = byte;
        }
        i += 2;
        break;
      }
      default:
        ++i;
    }
  }
  return decoded;
}

// ---------------------------------------------------------------------------
// Encoding

void EncodeKeyboardRows(std::span<const MacroRow> rows, std::vector<uint8_t>& out) {
  for (size_t r = 0; r < rows.size(); ++r) {
    const MacroRow& row = rows[r];
    switch (row.code) {
      case kKeyboardKeyPressCode:
      case kKeyboardKeyReleaseCode:
      case kKeyboardButtonPressCode:
      case kKeyboardButtonReleaseCode:
        out.push_back(Low(row.code));
        out.push_back(Low(row.value));
        break;
      case kKeyboardMoveCode: {
        // Its Y partner is the next row when that is a move row; a lone X
        // row (its partner deleted, or the last row) moves along X only.
        int32_t y = 0;
        if (r + 1 < rows.size() && rows[r + 1].code == kKeyboardMoveCode) y = rows[++r].value;
        out.insert(out.end(), {Low(row.code), SignedStep(row.value), SignedStep(y)});
        break;
      }
      case kKeyboardDelayCode: {
        const int ms = std::clamp(row.value, 0, kWideDelayMax);
        out.push_back(Low(row.code));
        out.push_back(static_cast<uint8_t>(ms >> 8));
        out.push_back(Low(ms));
        break;
      }
      default:
        break;
    }
  }
}

void EncodeMouseRow(MacroGroup group, const MacroRow& row, std::vector<uint8_t>& out) {
  if (IsButtonPressCode(row.code) || IsButtonReleaseCode(row.code)) {
    out.push_back(Low(row.code));
    return;
  }
  switch (row.code) {
    case kModifierPressCode:
    case kModifierReleaseCode:
    case kKeyPressCode:
    case kKeyReleaseCode:
      out.push_back(Low(row.code));
      out.push_back(Low(row.value));
      return;
    case kDelayCode:
      out.push_back(Low(row.code));
      if (group == MacroGroup::T2W) {
        out.push_back(Low(std::clamp(row.value, 0, kT2WDelayMax) / kT2WDelayUnit));
      } else {
        const int ms = std::clamp(row.value, 0, kWideDelayMax);
        out.push_back(static_cast<uint8_t>(ms >> 8));
        out.push_back(Low(ms));
      }
      return;
    case kMoveXCode:
    case kMoveYCode:
      if (group == MacroGroup::T2W) out.insert(out.end(), {Low(row.code), SignedStep(row.value)});
      return;
    case kMoveXYCode:
      if (group == MacroGroup::N8Px) out.insert(out.end(), {Low(row.code), Low(row.value >> 8), Low(row.value)});
      return;
    default:
      return;
  }
}

std::vector<uint8_t> EncodeT2W(const MacroTraits& traits, std::span<const MacroRow> rows, const LoopSettings& loop) {
  std::vector<uint8_t> out = Reserved(rows.size());
  out.push_back(loop.loopContinue == 0 ? 1 : 0);
  out.insert(out.end(), traits.lengthFieldBytes, 0);
  out.insert(out.end(), {kLoopHeader, T2WCountByte(traits, loop)});
  for (const MacroRow& row : rows) EncodeMouseRow(MacroGroup::T2W, row, out);
  out.push_back(kMouseEnd);
  // The bytes after the field, the check byte still to come included.
  size_t length = out.size() - (1 + traits.lengthFieldBytes) + 1;
  for (size_t i = traits.lengthFieldBytes; i >= 1; --i) {
    out[i] = Low(static_cast<int32_t>(length & 0xFF));
    length >>= 8;
  }
  out.push_back(ComputeMacroCheckByte(out));
  return out;
}

// ---------------------------------------------------------------------------
// Loop patch

std::optional<std::vector<uint8_t>> PatchT2W(const MacroTraits& traits, std::span<const uint8_t> data,
                                             const LoopSettings& loop) {
  const size_t fieldEnd = 1 + traits.lengthFieldBytes;
  if (data.size() < 5 || data.size() < fieldEnd + 2) return std::nullopt;
  size_t length = 0;
  for (size_t i = 1; i < fieldEnd; ++i) length = length * 256 + data[i];
  // The check byte sits where the length field says the code ends; it is
  // written only there, inside the data and right after the FC end, and
  // only when the loop header lies before that end.
  const size_t checkAt = traits.lengthFieldBytes + length;
  if (length < 4 || checkAt >= data.size() || data[checkAt - 1] != kMouseEnd) return std::nullopt;
  std::vector<uint8_t> out(data.begin(), data.end());
  out[0] = loop.loopContinue == 0 ? 1 : 0;
  out[fieldEnd] = kLoopHeader;
  out[fieldEnd + 1] = T2WCountByte(traits, loop);
  out[checkAt] = ComputeMacroCheckByte(std::span<const uint8_t>(out).first(checkAt));
  return out;
}

std::optional<std::vector<uint8_t>> PatchN8Px(const MacroTraits& traits, std::span<const uint8_t> data,
                                              const LoopSettings& loop) {
  if (data.size() < 4 || data[0] != kLoopHeader) return std::nullopt;
  // Bytes without the header would lose their first step to it; with a
  // second one the patched first header would not be the one that counts.
  size_t headers = 0;
  DecodeN8Px(traits, data, &headers);
  if (headers != 1) return std::nullopt;
  std::vector<uint8_t> out(data.begin(), data.end());
  out[1] = N8PxCountByte(traits, loop);
  return out;
}

// The keyboard's loop setting leads its code and differs in length between
// the count and the other modes: the old one is replaced by the new one.
std::optional<std::vector<uint8_t>> PatchKeyboard(const MacroTraits& traits, std::span<const uint8_t> data,
                                                  const LoopSettings& loop) {
  size_t oldLength = 0;
  if (data.size() >= 2 && data[0] == kKeyboardCount) oldLength = 2;
  if (data.size() >= 3 && (data[0] == kKeyboardStop || data[0] == kKeyboardContinue)) oldLength = 3;
  if (oldLength == 0) return std::nullopt;
  std::vector<uint8_t> out;
  out.reserve(data.size() + 1);
  AppendKeyboardLoopSetting(traits, loop, out);
  out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(oldLength), data.end());
  return out;
}

}  // namespace

DecodedMacro DecodeMacroBytes(const MacroTraits& traits, std::span<const uint8_t> data) {
  switch (traits.group) {
    case MacroGroup::Keyboard: return DecodeKeyboard(data);
    case MacroGroup::T2W: return DecodeT2W(traits, data);
    case MacroGroup::N8Px: return DecodeN8Px(traits, data);
  }
  ImpossibleGroup(traits.group);
}

std::vector<uint8_t> EncodeMacroBytes(const MacroTraits& traits, std::span<const MacroRow> rows,
                                      const LoopSettings& loop) {
  std::vector<uint8_t> out = Reserved(rows.size());
  switch (traits.group) {
    case MacroGroup::Keyboard:
      AppendKeyboardLoopSetting(traits, loop, out);
      EncodeKeyboardRows(rows, out);
      out.push_back(kKeyboardEnd);
      return out;
    case MacroGroup::T2W: return EncodeT2W(traits, rows, loop);
    case MacroGroup::N8Px:
      out.insert(out.end(), {kLoopHeader, N8PxCountByte(traits, loop)});
      for (const MacroRow& row : rows) EncodeMouseRow(MacroGroup::N8Px, row, out);
      out.insert(out.end(), {kMouseEnd, 0x00});
      return out;
  }
  ImpossibleGroup(traits.group);
}

size_t EncodedSize(const MacroTraits& traits, std::span<const MacroRow> rows, const LoopSettings& loop) {
  return EncodeMacroBytes(traits, rows, loop).size();
}

std::optional<std::vector<uint8_t>> PatchMacroLoop(const MacroTraits& traits, std::span<const uint8_t> data,
                                                   const LoopSettings& loop) {
  switch (traits.group) {
    case MacroGroup::Keyboard: return PatchKeyboard(traits, data, loop);
    case MacroGroup::T2W: return PatchT2W(traits, data, loop);
    case MacroGroup::N8Px: return PatchN8Px(traits, data, loop);
  }
  ImpossibleGroup(traits.group);
}

}  // namespace macros
