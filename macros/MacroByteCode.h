#pragma once
// The macro byte code of the three family groups, between stored bytes and
// content rows {code, value}, and the in-place change of a stored macro's
// loop settings. Pure functions, no state, no kit: any thread may call them.
//
//   keyboard  05 n-1 | 07 05 FF | 08 05 FF, events, 06
//   T2W       stop flag, length (T2W_Driver two bytes), FD n-1|FF, events,
//             FC, check byte
//   N8Px      FD count byte, events, FC 00
//
// Values that do not fit their field are clamped when encoding: delays to
// 0..2040 ms (T2W group) or 0..65535 ms, single-axis moves to -128..127, the
// count to the window's count bounds. Rows of codes the group does not know
// give no bytes; bytes the group does not know are skipped when decoding.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "input/MacroRecording.h"
#include "macros/MacroTraits.h"

// (Sum of bytes 1..last, modulo 256) XOR the T2W check mask; position 0 is
// never summed.
uint8_t ComputeMacroCheckByte(std::span<const uint8_t> data);

namespace macros {

// The row codes, shared with the recorder.
using input::IsButtonPressCode;
using input::IsButtonReleaseCode;
using input::kButtonPressCodes;
using input::kButtonReleaseCodes;
using input::kDelayCode;
using input::kKeyboardButtonPressCode;
using input::kKeyboardButtonReleaseCode;
using input::kKeyboardDelayCode;
using input::kKeyboardKeyPressCode;
using input::kKeyboardKeyReleaseCode;
using input::kKeyboardMoveCode;
using input::kKeyPressCode;
using input::kKeyReleaseCode;
using input::kModifierPressCode;
using input::kModifierReleaseCode;
using input::kMoveXCode;
using input::kMoveXYCode;
using input::kMoveYCode;

// One step of a macro as a content row holds it; the recorder makes the same rows.
using MacroRow = input::MacroRow;

// The window's loop settings: loopMode (a LoopMode value of the family),
// loopContinue (T2W group), count = the number in the count field.
struct LoopSettings {
  int loopMode = 0;
  int loopContinue = 1;
  int count = 1;
  friend bool operator==(const LoopSettings&, const LoopSettings&) = default;
};

// What the bytes say; a setting the bytes do not carry is none, so the
// window keeps its own. The count is the number the count field shows.
struct DecodedMacro {
  std::vector<MacroRow> rows;
  std::optional<int> loopMode;
  std::optional<int> loopContinue;
  std::optional<int> count;
};

// Reads the whole data, zero padding of a record included; an event cut off
// by the end is dropped. The T2W check byte is not verified.
DecodedMacro DecodeMacroBytes(const MacroTraits& traits, std::span<const uint8_t> data);

// The macro's whole byte code for these rows and settings. A keyboard move
// row takes the row after it as its Y only when that is a move row too;
// otherwise Y is 0.
std::vector<uint8_t> EncodeMacroBytes(const MacroTraits& traits, std::span<const MacroRow> rows,
                                      const LoopSettings& loop);

// The number of bytes EncodeMacroBytes gives for the same arguments (counted
// on the encoder's own walk, so the two never disagree, without building the
// bytes): what a room check measures.
size_t EncodedSize(const MacroTraits& traits, std::span<const MacroRow> rows, const LoopSettings& loop);

// The stored bytes with the loop settings patched in place (the steps and
// any padding as they were, the T2W check byte made anew); none when the
// bytes are left alone: too short, a T2W length field that does not end on
// the FC end inside the data, N8Px data that does not start with its one
// loop header (none, or a second one among the events), or keyboard data
// without a leading loop setting. Bytes the patch does not change are
// given back as they are.
std::optional<std::vector<uint8_t>> PatchMacroLoop(const MacroTraits& traits, std::span<const uint8_t> data,
                                                   const LoopSettings& loop);

}  // namespace macros
