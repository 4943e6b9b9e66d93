#include "macros/MacroByteCode.h"

#include <algorithm>
#include <array>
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

constexpr bool ButtonEvent(int32_t code) { return IsButtonPressCode(code) || IsButtonReleaseCode(code); }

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

// ---------------------------------------------------------------------------
// Byte tables
//
// What each stored byte starts and what each row code gives, per group, are
// looked up in one step instead of tested code by code: the codec runs over
// whole macro lists at a time (a list's load, a change that re-patches every
// macro), so a macro's cost must stay well under a microsecond.

// What a stored byte starts, read from the event's bytes p[0] (the code) on.
enum class Event : uint8_t {
  Skipped,           // a byte the group does not know: no row
  Button,            // {p0, p0}: a mouse button
  CodeValue,         // {p0, p1}: keys and modifiers; the keyboard's buttons
  SignedStep,        // {p0, signed p1}: a T2W move along one axis
  T2WDelay,          // {p0, p1 units of 8 ms}
  T2WLoop,           // count - 1, or play while held
  N8PxLoop,          // the count byte
  KeyboardCount,     // count - 1
  Wide,              // {p0, p1 * 256 + p2}: N8Px delays and moves, keyboard delays
  KeyboardMove,      // {p0, signed p1}, {p0, signed p2}
  KeyboardStop,      // 07 05 FF
  KeyboardContinue,  // 08 05 FF
};

// The event's bytes, its code included.
constexpr size_t EventLength(Event event) {
  switch (event) {
    case Event::Skipped:
    case Event::Button: return 1;
    case Event::CodeValue:
    case Event::SignedStep:
    case Event::T2WDelay:
    case Event::T2WLoop:
    case Event::N8PxLoop:
    case Event::KeyboardCount: return 2;
    case Event::Wide:
    case Event::KeyboardMove:
    case Event::KeyboardStop:
    case Event::KeyboardContinue: return 3;
  }
  return 1;
}

using EventTable = std::array<Event, 256>;

constexpr EventTable MouseEventTable(MacroGroup group) {
  EventTable table{};
  table.fill(Event::Skipped);
  if (group == MacroGroup::T2W) {
    table[kMoveXCode] = table[kMoveYCode] = Event::SignedStep;
    table[kDelayCode] = Event::T2WDelay;
    table[kLoopHeader] = Event::T2WLoop;
  } else {
    table[kMoveXYCode] = table[kDelayCode] = Event::Wide;
    table[kLoopHeader] = Event::N8PxLoop;
  }
  // The events both mouse groups code alike come first where a code could
  // be read both ways.
  for (int32_t code : {kModifierPressCode, kModifierReleaseCode, kKeyPressCode, kKeyReleaseCode}) {
    table[static_cast<size_t>(code)] = Event::CodeValue;
  }
  for (int32_t code = 0; code < 256; ++code) {
    if (ButtonEvent(code)) table[static_cast<size_t>(code)] = Event::Button;
  }
  return table;
}

constexpr EventTable KeyboardEventTable() {
  EventTable table{};
  table.fill(Event::Skipped);
  for (int32_t code : {kKeyboardKeyPressCode, kKeyboardKeyReleaseCode, kKeyboardButtonPressCode,
                       kKeyboardButtonReleaseCode}) {
    table[static_cast<size_t>(code)] = Event::CodeValue;
  }
  table[kKeyboardMoveCode] = Event::KeyboardMove;
  table[kKeyboardDelayCode] = Event::Wide;
  table[kKeyboardCount] = Event::KeyboardCount;
  table[kKeyboardStop] = Event::KeyboardStop;
  table[kKeyboardContinue] = Event::KeyboardContinue;
  return table;
}

constexpr EventTable kKeyboardEvents = KeyboardEventTable();
constexpr EventTable kT2WEvents = MouseEventTable(MacroGroup::T2W);
constexpr EventTable kN8PxEvents = MouseEventTable(MacroGroup::N8Px);

// What a row gives: its code byte, then the value as the field holds it.
enum class RowBytes : uint8_t {
  None,        // a code the group does not code
  Code,        // a mouse button: the code alone
  CodeValue,   // the value's low byte
  SignedStep,  // -128..127
  T2WDelay,    // 0..2040 ms in units of 8 ms
  WideDelay,   // 0..65535 ms, high byte first
  Packed,      // the N8Px move's two bytes, x first
  KeyboardMove,  // x, then y from the next row when that is a move row
};
using RowTable = std::array<RowBytes, 256>;

constexpr RowTable MouseRowTable(MacroGroup group) {
  RowTable table{};
  table.fill(RowBytes::None);
  if (group == MacroGroup::T2W) {
    table[kMoveXCode] = table[kMoveYCode] = RowBytes::SignedStep;
    table[kDelayCode] = RowBytes::T2WDelay;
  } else {
    table[kMoveXYCode] = RowBytes::Packed;
    table[kDelayCode] = RowBytes::WideDelay;
  }
  for (int32_t code : {kModifierPressCode, kModifierReleaseCode, kKeyPressCode, kKeyReleaseCode}) {
    table[static_cast<size_t>(code)] = RowBytes::CodeValue;
  }
  for (int32_t code = 0; code < 256; ++code) {
    if (ButtonEvent(code)) table[static_cast<size_t>(code)] = RowBytes::Code;
  }
  return table;
}

constexpr RowTable KeyboardRowTable() {
  RowTable table{};
  table.fill(RowBytes::None);
  for (int32_t code : {kKeyboardKeyPressCode, kKeyboardKeyReleaseCode, kKeyboardButtonPressCode,
                       kKeyboardButtonReleaseCode}) {
    table[static_cast<size_t>(code)] = RowBytes::CodeValue;
  }
  table[kKeyboardMoveCode] = RowBytes::KeyboardMove;
  table[kKeyboardDelayCode] = RowBytes::WideDelay;
  return table;
}

constexpr RowTable kKeyboardRows = KeyboardRowTable();
constexpr RowTable kT2WRows = MouseRowTable(MacroGroup::T2W);
constexpr RowTable kN8PxRows = MouseRowTable(MacroGroup::N8Px);

// ---------------------------------------------------------------------------
// Decoding
//
// A walk goes from event to event and hands each to a visitor's
// On<event>(bytes of the event), which says whether the walk goes on. The
// length of each kind is a constant of its own branch, so the next step is
// predicted with the branch rather than waiting for the table.

// The events a byte starts in a group's code.
constexpr const EventTable& EventsOf(MacroGroup group) {
  return group == MacroGroup::Keyboard ? kKeyboardEvents : group == MacroGroup::T2W ? kT2WEvents : kN8PxEvents;
}

// The event of kind E at `i`; false when the end of the data cuts it off or
// the visitor ends the walk.
template <Event E, typename Visitor>
inline bool Visit(Visitor& visitor, const uint8_t* bytes, size_t size, size_t& i) {
  constexpr size_t length = EventLength(E);
  if (size - i < length || !visitor.template On<E>(bytes + i)) return false;
  i += length;
  return true;
}

// Visits the events of the group's code that start from `begin` on before
// `end`; an event may reach past `end` into the rest of the data. N8Px code
// ends at a zero byte where an event would start.
template <MacroGroup kGroup, typename Visitor>
void WalkEvents(std::span<const uint8_t> data, size_t begin, size_t end, Visitor& visitor) {
  constexpr const EventTable& table = EventsOf(kGroup);
  const uint8_t* bytes = data.data();
  const size_t size = data.size();
  size_t i = begin;
  while (i < end) {
    const uint8_t code = bytes[i];
    if (kGroup == MacroGroup::N8Px && code == 0) return;
    switch (table[code]) {
      case Event::Skipped: ++i; break;
      case Event::Button:
        if (!Visit<Event::Button>(visitor, bytes, size, i)) return;
        break;
      case Event::CodeValue:
        if (!Visit<Event::CodeValue>(visitor, bytes, size, i)) return;
        break;
      case Event::SignedStep:
        if (!Visit<Event::SignedStep>(visitor, bytes, size, i)) return;
        break;
      case Event::T2WDelay:
        if (!Visit<Event::T2WDelay>(visitor, bytes, size, i)) return;
        break;
      case Event::T2WLoop:
        if (!Visit<Event::T2WLoop>(visitor, bytes, size, i)) return;
        break;
      case Event::N8PxLoop:
        if (!Visit<Event::N8PxLoop>(visitor, bytes, size, i)) return;
        break;
      case Event::KeyboardCount:
        if (!Visit<Event::KeyboardCount>(visitor, bytes, size, i)) return;
        break;
      case Event::Wide:
        if (!Visit<Event::Wide>(visitor, bytes, size, i)) return;
        break;
      case Event::KeyboardMove:
        if (!Visit<Event::KeyboardMove>(visitor, bytes, size, i)) return;
        break;
      case Event::KeyboardStop:
        if (!Visit<Event::KeyboardStop>(visitor, bytes, size, i)) return;
        break;
      case Event::KeyboardContinue:
        if (!Visit<Event::KeyboardContinue>(visitor, bytes, size, i)) return;
        break;
    }
  }
}

// The N8Px walk: from the loop header at the start to the first zero byte.
template <typename Visitor>
void WalkN8Px(std::span<const uint8_t> data, Visitor& visitor) {
  WalkEvents<MacroGroup::N8Px>(data, 0, data.size(), visitor);
}

// Gathers the rows and loop settings of a macro's events.
class Decoder {
 public:
  // Rows: about one per two bytes of code; a record's zero padding gives none.
  Decoder(const MacroTraits& traits, std::span<const uint8_t> data) : traits_(traits) {
    decoded_.rows.reserve(std::min<size_t>(data.size(), 256) / 2);
  }

  DecodedMacro& decoded() { return decoded_; }

  template <Event E>
  bool On(const uint8_t* p) {
    const int32_t code = p[0];
    if constexpr (E == Event::Button) {
      decoded_.rows.push_back({code, code});
    } else if constexpr (E == Event::CodeValue) {
      decoded_.rows.push_back({code, p[1]});
    } else if constexpr (E == Event::SignedStep) {
      decoded_.rows.push_back({code, Signed(p[1])});
    } else if constexpr (E == Event::T2WDelay) {
      decoded_.rows.push_back({code, p[1] * kT2WDelayUnit});
    } else if constexpr (E == Event::Wide) {
      decoded_.rows.push_back({code, p[1] * 256 + p[2]});
    } else if constexpr (E == Event::KeyboardMove) {
      decoded_.rows.push_back({code, Signed(p[1])});
      decoded_.rows.push_back({code, Signed(p[2])});
    } else {
      TakeLoopSetting(E, p[1]);
    }
    return true;
  }

  DecodedMacro Finish() { return std::move(decoded_); }

 private:
  void TakeLoopSetting(Event event, uint8_t byte) {
    switch (event) {
      case Event::T2WLoop:
        if (byte == kForever) {
          decoded_.loopMode = 1;
        } else {
          decoded_.loopMode = 0;
          decoded_.count = byte + 1;
        }
        return;
      case Event::N8PxLoop: {
        const auto& bytes = traits_.loopModeBytes;
        const auto mode = std::find(bytes.begin() + 1, bytes.end(), static_cast<int>(byte));
        if (mode != bytes.end()) {
          decoded_.loopMode = static_cast<int>(mode - bytes.begin());
          decoded_.count.reset();
        } else {
          decoded_.loopMode = 0;
          decoded_.count = byte;
        }
        return;
      }
      case Event::KeyboardCount:
        decoded_.loopMode = 0;
        decoded_.count = byte + 1;
        return;
      case Event::KeyboardStop: decoded_.loopMode = 1; return;
      case Event::KeyboardContinue: decoded_.loopMode = 2; return;
      default: return;
    }
  }

  const MacroTraits& traits_;
  DecodedMacro decoded_;
};

// Counts the N8Px loop headers up to a second one.
class HeaderCounter {
 public:
  template <Event E>
  bool On(const uint8_t*) {
    if constexpr (E == Event::N8PxLoop) ++headers_;
    return headers_ < 2;
  }
  size_t headers() const { return headers_; }

 private:
  size_t headers_ = 0;
};

DecodedMacro DecodeKeyboard(const MacroTraits& traits, std::span<const uint8_t> data) {
  Decoder decoder(traits, data);
  WalkEvents<MacroGroup::Keyboard>(data, 0, data.size(), decoder);
  return decoder.Finish();
}

DecodedMacro DecodeT2W(const MacroTraits& traits, std::span<const uint8_t> data) {
  Decoder decoder(traits, data);
  if (data.empty()) return decoder.Finish();
  decoder.decoded().loopContinue = data[0] == 1 ? 0 : 1;
  const size_t fieldEnd = 1 + traits.lengthFieldBytes;
  if (data.size() < fieldEnd) return decoder.Finish();
  size_t length = 0;
  for (size_t i = 1; i < fieldEnd; ++i) length = length * 256 + data[i];
  // The walk ends before the check byte, and at the end of the data when the
  // length field claims more.
  const size_t walkEnd = std::min(length + 1, data.size());
  WalkEvents<MacroGroup::T2W>(data, fieldEnd, walkEnd, decoder);
  return decoder.Finish();
}

DecodedMacro DecodeN8Px(const MacroTraits& traits, std::span<const uint8_t> data) {
  Decoder decoder(traits, data);
  if (data.size() < 2) return decoder.Finish();
  if (traits.decodedDefaultLoopMode >= 0) decoder.decoded().loopMode = traits.decodedDefaultLoopMode;
  WalkN8Px(data, decoder);
  return decoder.Finish();
}

// ---------------------------------------------------------------------------
// Encoding
//
// One walk over the rows either writes the bytes or only counts them, so the
// encoded size a room check measures never disagrees with the encoding and
// costs no allocation.

struct ByteWriter {
  uint8_t* at;
  void Put(uint8_t byte) { *at++ = byte; }
};

struct ByteCounter {
  size_t count = 0;
  void Put(uint8_t) { ++count; }
};

// The most bytes a row gives, and the most the loop setting, the ends and
// the T2W fields add to the rows' bytes.
constexpr size_t kMostBytesPerRow = 3;
constexpr size_t kMostFrameBytes = 8;

template <typename Sink>
inline void PutKeyboardLoopSetting(const MacroTraits& traits, const LoopSettings& loop, Sink& out) {
  if (loop.loopMode == 1 || loop.loopMode == 2) {
    out.Put(loop.loopMode == 1 ? kKeyboardStop : kKeyboardContinue);
    out.Put(0x05);
    out.Put(0xFF);
  } else {
    out.Put(kKeyboardCount);
    out.Put(Low(ClampedCount(traits, loop.count) - 1));
  }
}

// The sink comes and goes by value: a copy of its own stays in registers,
// where a byte written through a shared one could be its own pointer.
template <typename Sink>
inline Sink PutRows(const RowTable& table, std::span<const MacroRow> rows, Sink out) {
  const size_t count = rows.size();
  for (size_t r = 0; r < count; ++r) {
    const MacroRow& row = rows[r];
    if (row.code < 0 || row.code > 0xFF) continue;
    const uint8_t code = Low(row.code);
    switch (table[code]) {
      case RowBytes::None: break;
      case RowBytes::Code: out.Put(code); break;
      case RowBytes::CodeValue:
        out.Put(code);
        out.Put(Low(row.value));
        break;
      case RowBytes::SignedStep:
        out.Put(code);
        out.Put(SignedStep(row.value));
        break;
      case RowBytes::T2WDelay:
        out.Put(code);
        out.Put(Low(std::clamp(row.value, 0, kT2WDelayMax) / kT2WDelayUnit));
        break;
      case RowBytes::WideDelay: {
        const int ms = std::clamp(row.value, 0, kWideDelayMax);
        out.Put(code);
        out.Put(static_cast<uint8_t>(ms >> 8));
        out.Put(Low(ms));
        break;
      }
      case RowBytes::Packed:
        out.Put(code);
        out.Put(Low(row.value >> 8));
        out.Put(Low(row.value));
        break;
      case RowBytes::KeyboardMove: {
        // Its Y partner is the next row when that is a move row; a lone X
        // row (its partner deleted, or the last row) moves along X only.
        int32_t y = 0;
        if (r + 1 < count && rows[r + 1].code == kKeyboardMoveCode) y = rows[++r].value;
        out.Put(code);
        out.Put(SignedStep(row.value));
        out.Put(SignedStep(y));
        break;
      }
    }
  }
  return out;
}

// The whole code; the T2W length field and check byte are left zero, to be
// filled in by SealT2W once the bytes are written.
template <typename Sink>
inline void PutMacro(const MacroTraits& traits, std::span<const MacroRow> rows, const LoopSettings& loop, Sink& out) {
  switch (traits.group) {
    case MacroGroup::Keyboard:
      PutKeyboardLoopSetting(traits, loop, out);
      out = PutRows(kKeyboardRows, rows, out);
      out.Put(kKeyboardEnd);
      return;
    case MacroGroup::T2W:
      out.Put(loop.loopContinue == 0 ? 1 : 0);
      for (size_t i = 0; i < traits.lengthFieldBytes; ++i) out.Put(0);
      out.Put(kLoopHeader);
      out.Put(T2WCountByte(traits, loop));
      out = PutRows(kT2WRows, rows, out);
      out.Put(kMouseEnd);
      out.Put(0);  // the check byte
      return;
    case MacroGroup::N8Px:
      out.Put(kLoopHeader);
      out.Put(N8PxCountByte(traits, loop));
      out = PutRows(kN8PxRows, rows, out);
      out.Put(kMouseEnd);
      out.Put(0x00);
      return;
  }
  ImpossibleGroup(traits.group);
}

// The length field (the bytes after it, the check byte included, high byte
// first) and the check byte of written T2W code.
void SealT2W(const MacroTraits& traits, std::span<uint8_t> out) {
  size_t length = out.size() - (1 + traits.lengthFieldBytes);
  for (size_t i = traits.lengthFieldBytes; i >= 1; --i) {
    out[i] = Low(static_cast<int32_t>(length & 0xFF));
    length >>= 8;
  }
  out.back() = ComputeMacroCheckByte(out.first(out.size() - 1));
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
  // The headers are counted on the decoder's own walk, without its rows.
  HeaderCounter counter;
  WalkN8Px(data, counter);
  if (counter.headers() != 1) return std::nullopt;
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
  ByteCounter setting;
  PutKeyboardLoopSetting(traits, loop, setting);
  std::vector<uint8_t> out(setting.count + data.size() - oldLength);
  ByteWriter writer{out.data()};
  PutKeyboardLoopSetting(traits, loop, writer);
  std::copy(data.begin() + static_cast<std::ptrdiff_t>(oldLength), data.end(), writer.at);
  return out;
}

}  // namespace

DecodedMacro DecodeMacroBytes(const MacroTraits& traits, std::span<const uint8_t> data) {
  switch (traits.group) {
    case MacroGroup::Keyboard: return DecodeKeyboard(traits, data);
    case MacroGroup::T2W: return DecodeT2W(traits, data);
    case MacroGroup::N8Px: return DecodeN8Px(traits, data);
  }
  ImpossibleGroup(traits.group);
}

std::vector<uint8_t> EncodeMacroBytes(const MacroTraits& traits, std::span<const MacroRow> rows,
                                      const LoopSettings& loop) {
  // Room for the longest code the rows can give, so encoding allocates once.
  std::vector<uint8_t> out(rows.size() * kMostBytesPerRow + kMostFrameBytes);
  ByteWriter writer{out.data()};
  PutMacro(traits, rows, loop, writer);
  out.resize(static_cast<size_t>(writer.at - out.data()));
  if (traits.group == MacroGroup::T2W) SealT2W(traits, out);
  return out;
}

size_t EncodedSize(const MacroTraits& traits, std::span<const MacroRow> rows, const LoopSettings& loop) {
  ByteCounter counter;
  PutMacro(traits, rows, loop, counter);
  return counter.count;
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
