#pragma once
// The content rows of the macro windows: the icon and the caption of each
// step. The caption is plain text, the part of the row after its icon; the
// list side composes the row's markup and escapes the caption. Pure: no kit,
// no state; the language texts are read at each call, on the UI thread.

#include <cstdint>
#include <span>
#include <vector>

#include "base/WideString.h"
#include "macros/MacroByteCode.h"
#include "macros/MacroTraits.h"

namespace macros {

// Pictures of the icon strip.
inline constexpr int kDelayIcon = 0;
inline constexpr int kReleaseIcon = 1;
inline constexpr int kPressIcon = 2;
inline constexpr int kMoveIcon = 3;

// The icon of a row inserted or edited by hand, by its code. (The keyboard
// table gives 0 for its button codes: its button rows are made only by
// decoding and by the click insertion, which take DecodedRowIconIndex.)
int RowIconIndex(MacroGroup group, int32_t code);
// The icon of a decoded row: releases 1, presses 2, moves 3, delays 0.
int DecodedRowIconIndex(MacroGroup group, int32_t code);

struct RowLook {
  int icon = 0;
  base::CWideString caption;
  friend bool operator==(const RowLook&, const RowLook&) = default;
};

// Fixed: "Control", "Shift", "Alt", "LWin", "RWin". Language: the current
// language's texts (ModifierKeyTexts), as the N8PA folder panel shows them.
enum class ModifierCaptions { Fixed, Language };

// Icon and caption of each decoded row, in order (the keyboard's two code-3
// rows are X then Y).
std::vector<RowLook> DescribeDecodedRows(const MacroTraits& traits, std::span<const MacroRow> rows,
                                         ModifierCaptions modifiers = ModifierCaptions::Fixed);

// ---------------------------------------------------------------------------
// Captions of single rows

// A device key code's name (mouse families' key rows, keyboard key rows).
base::CWideString KeyCaption(int32_t keyCode);
// A mouse family's modifier bit (1, 2, 4, 8, 0x80); empty for any other value.
base::CWideString ModifierCaption(int32_t bit, ModifierCaptions modifiers = ModifierCaptions::Fixed);
// A mouse family's button press or release code (0xA1 ... 0x30).
base::CWideString MouseEventCaption(int32_t eventCode);
// The keyboard group's button bit as the recorder stores it: 1 left, 2
// right, 4 middle, 8 X button 2, 16 X button 1; empty for any other value.
base::CWideString KeyboardButtonCaption(int32_t buttonBit);
// "%d ms".
base::CWideString DelayCaption(int32_t milliseconds);

enum class MoveAxis { X, Y };
// A decoded T2W move row: "X: %d", "Y: %d".
base::CWideString DecodedMoveCaption(MoveAxis axis, int32_t step);
// A T2W move row inserted by hand and every keyboard move row: "X %d", "Y %d".
base::CWideString InsertedMoveCaption(MoveAxis axis, int32_t step);
// An N8Px move row: "X: %d  Y: %d", both steps signed.
base::CWideString N8PxMoveCaption(int32_t packedValue);

// The N8Px move row's value: x and y as bytes 0..255, x the high one.
int32_t PackN8PxMove(int x, int y);
int N8PxMoveX(int32_t packedValue);
int N8PxMoveY(int32_t packedValue);

}  // namespace macros
