#pragma once
// What the macro step dialog is asked for and what it answers, without the
// dialog: the row operations compute answers and initial values in these
// terms without the kit. Plain values: any thread may use them.

#include <cstdint>

#include "base/WideString.h"

namespace macros {

// What the dialog asks for; the values are the callers' (4 is not used).
enum class MacroEditMode { Name = 0, Rename = 1, ConfirmDelete = 2, Key = 3, Move = 5, Delay = 6, MoveX = 7, MoveY = 8,
                           MouseButton = 9 };

// The answer of AskValues: both fields as shown and as numbers.
struct StepValues {
  // The first field: the key's name, the delay or X.
  base::CWideString firstText;
  // The second field: Y; in Key mode "Special" for a modifier key and empty
  // for any other (the keyboard's dialog leaves it as it was).
  base::CWideString secondText;
  // Key: the captured key's device code, or a modifier key's bit (Control 1,
  // Shift 2, Alt 4, LWin 8, RWin 0x80). Otherwise the first field read as a
  // number (X, the delay), which the dialog keeps within the mode's bounds
  // as the user types (a delay 0 to 255 units of 8 ms in the T2W families,
  // 0 to 65534 ms in the N8Px families, 0 to 65535 ms for the keyboard).
  int32_t first = 0;
  // The second field read as a number (Y, -128 to 127).
  int32_t second = 0;
  friend bool operator==(const StepValues&, const StepValues&) = default;
};

// The mouse-button combo's rows, in the order the skins list them.
inline constexpr int32_t kStepLeftButton = 0;
inline constexpr int32_t kStepRightButton = 1;
inline constexpr int32_t kStepMiddleButton = 2;

}  // namespace macros
