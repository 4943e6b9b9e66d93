#pragma once
// The LED-strip entry's bit fields and the effect layout specs of the
// LED-strip panel, as plain functions.
//
// An entry (device/Records.h UartLedEntry) holds three bytes. Effects with a
// direction, speed, colours and loops use them as fields:
//   data0: bits 0-2 direction, bit 3 voice type, bits 4-6 7 - speed, bit 7 kept
//   data1: bits 0-2 transition colour, bit 3 background on, bits 4-6
//          background colour, bit 7 kept
//   data2: bits 0-2 colour loops - 1 (1..8), bits 3-7 direction loops - 1 (1..32)
// The RGB form holds red, green and blue whole; the step form a level 0..4
// of each in bits 0-2 of each byte, the other bits kept.
//
// An effect's layout spec says which children of the panel's seven option
// groups it uses: seven pieces, each ended by ";", one per group. A piece
// holding "all-" shows every child ("-true") or hides every child; any other
// piece is parts ended by "." of names ended by ",": a part holding "-true"
// lists the children to show, one holding "-false" those to hide (the last
// part of each kind counts). Children are matched by user data; spaces in a
// piece are ignored; text after the last ending mark is not taken.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/WideString.h"
#include "device/ColourWord.h"
#include "device/Records.h"

namespace editors::uartled {

// Directions as stored in bits 0-2 of data0.
enum LedDirection : uint8_t {
  kLeftToRight = 0,
  kRightToLeft = 1,
  kUpToDown = 2,
  kDownToUp = 3,
  kLoop = 4,
  kLeftChangeRight = 5,
  kDownChangeUp = 6,
};
inline constexpr int kMaxSpeed = 7;
inline constexpr int kColourCount = 8;  // red, green, blue, yellow, cyan, purple, white, orange
inline constexpr int kMaxDirectionLoops = 32;
inline constexpr int kMaxColourLoops = 8;

// --- data0 ---
constexpr int Direction(const UartLedEntry& e) { return e.data0 & 0x07; }
constexpr void SetDirection(UartLedEntry& e, int d) { e.data0 = static_cast<uint8_t>((e.data0 & ~0x07) | (d & 0x07)); }
// 0 classic, 1 rhythm.
constexpr int VoiceType(const UartLedEntry& e) { return (e.data0 >> 3) & 0x01; }
constexpr void SetVoiceType(UartLedEntry& e, int rhythm) {
  e.data0 = static_cast<uint8_t>((e.data0 & ~0x08) | (rhythm != 0 ? 0x08 : 0));
}
// 0..7, from bits 4-6 (bit 7 is not part of the speed).
constexpr int Speed(const UartLedEntry& e) { return kMaxSpeed - ((e.data0 >> 4) & 0x07); }
// A speed outside 0..7 leaves the entry as it is; false then.
constexpr bool SetSpeed(UartLedEntry& e, int speed) {
  if (speed < 0 || speed > kMaxSpeed) return false;
  e.data0 = static_cast<uint8_t>((e.data0 & ~0x70) | ((kMaxSpeed - speed) << 4));
  return true;
}

// --- data1 ---
constexpr int TransitionColour(const UartLedEntry& e) { return e.data1 & 0x07; }
constexpr void SetTransitionColour(UartLedEntry& e, int c) {
  e.data1 = static_cast<uint8_t>((e.data1 & ~0x07) | (c & 0x07));
}
constexpr bool BackgroundEnabled(const UartLedEntry& e) { return (e.data1 & 0x08) != 0; }
constexpr void SetBackgroundEnabled(UartLedEntry& e, bool on) {
  e.data1 = static_cast<uint8_t>((e.data1 & ~0x08) | (on ? 0x08 : 0));
}
constexpr int BackgroundColour(const UartLedEntry& e) { return (e.data1 >> 4) & 0x07; }
constexpr void SetBackgroundColour(UartLedEntry& e, int c) {
  e.data1 = static_cast<uint8_t>((e.data1 & ~0x70) | ((c & 0x07) << 4));
}

// --- data2: counts 1..8 and 1..32 ---
constexpr int ColourLoops(const UartLedEntry& e) { return (e.data2 & 0x07) + 1; }
constexpr int DirectionLoops(const UartLedEntry& e) { return (e.data2 >> 3) + 1; }
// A count outside its range leaves the entry as it is; false then.
constexpr bool SetColourLoops(UartLedEntry& e, int count) {
  if (count < 1 || count > kMaxColourLoops) return false;
  e.data2 = static_cast<uint8_t>((e.data2 & ~0x07) | (count - 1));
  return true;
}
constexpr bool SetDirectionLoops(UartLedEntry& e, int count) {
  if (count < 1 || count > kMaxDirectionLoops) return false;
  e.data2 = static_cast<uint8_t>((e.data2 & 0x07) | ((count - 1) << 3));
  return true;
}

// --- colours ---
// The step level (0..4) a byte value 0..255 becomes: 0 for 0, 1 for 1..63,
// then (v >> 6) + 1.
constexpr uint8_t ColourLevel(int value) {
  if (value <= 0) return 0;
  if (value < 64) return 1;
  return static_cast<uint8_t>((value > 255 ? 255 : value) / 64 + 1);
}
// How a level (bits 0-2) is shown: L * 64 modulo 256, level 4 as 255.
constexpr uint8_t ShownLevel(int level) {
  level &= 0x07;
  return level == 4 ? 255 : static_cast<uint8_t>((level * 64) % 256);
}
constexpr ColourChannels RgbColour(const UartLedEntry& e) { return {e.data0, e.data1, e.data2}; }
constexpr void SetRgbColour(UartLedEntry& e, ColourChannels c) {
  e.data0 = c.red;
  e.data1 = c.green;
  e.data2 = c.blue;
}
constexpr ColourChannels StepColour(const UartLedEntry& e) {
  return {ShownLevel(e.data0), ShownLevel(e.data1), ShownLevel(e.data2)};
}
// Bits 0-2 of each byte := the level of the channel; the other bits stay.
constexpr void SetStepColour(UartLedEntry& e, ColourChannels c) {
  e.data0 = static_cast<uint8_t>((e.data0 & ~0x07) | ColourLevel(c.red));
  e.data1 = static_cast<uint8_t>((e.data1 & ~0x07) | ColourLevel(c.green));
  e.data2 = static_cast<uint8_t>((e.data2 & ~0x07) | ColourLevel(c.blue));
}

// The text a loop count edit should show instead of `text` while the user
// types: `max` for a number above it or below 0, "1" for 0; none when the
// text may stay (also for an empty text).
std::optional<base::CWideString> ClampLoopCountText(const base::CWideString& text, int max);

// --- layout specs ---
inline constexpr size_t kOptionGroupCount = 7;

struct GroupSpec {
  // A piece with "all-": every child shown (allVisible) or hidden.
  bool all = false;
  bool allVisible = false;
  std::vector<base::CWideString> show;
  std::vector<base::CWideString> hide;
};

// The pieces of a spec (spaces removed), as many as it has.
std::vector<base::CWideString> SplitLayoutSpec(const base::CWideString& spec);
GroupSpec ParseGroupSpec(const base::CWideString& piece);
// Seven group specs, or none when the spec has another number of pieces
// (the panel then hides every child of every group).
std::optional<std::array<GroupSpec, kOptionGroupCount>> ParseLayoutSpec(const base::CWideString& spec);
// Whether a child with this user data is to be visible, given it is now `visible`.
bool ChildVisible(const GroupSpec& spec, const base::CWideString& userData, bool visible);

}  // namespace editors::uartled
