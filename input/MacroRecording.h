#pragma once
// A macro's content row {code, value}, the row codes, and the rules a macro
// window's recorder follows. Plain data shared by the recorder
// (input/MacroRecorder) and the byte code and traits (macros/); any thread.

#include <array>
#include <cstddef>
#include <cstdint>

namespace input {

// One step of a macro as a content row holds it.
struct MacroRow {
  int32_t code = 0;
  int32_t value = 0;
  friend bool operator==(const MacroRow&, const MacroRow&) = default;
};

// Row codes of the mouse families (T2W and N8Px groups).
inline constexpr int32_t kModifierPressCode = 0x81;
inline constexpr int32_t kModifierReleaseCode = 0x01;
inline constexpr int32_t kKeyPressCode = 0x82;
inline constexpr int32_t kKeyReleaseCode = 0x02;
inline constexpr int32_t kMoveXCode = 0xFB;   // T2W group
inline constexpr int32_t kMoveYCode = 0xFA;   // T2W group
inline constexpr int32_t kMoveXYCode = 0x04;  // N8Px group: x and y packed
inline constexpr int32_t kDelayCode = 0xFE;
// The one table of the mouse buttons' event codes, in button order (left,
// right, middle, X button 1, X button 2): 0xA0 with the button's bit. A
// release code is its press code without the press bit.
inline constexpr std::array<int32_t, 5> kButtonPressCodes = {0xA1, 0xA2, 0xA4, 0xA8, 0xB0};
inline constexpr int32_t kButtonPressBit = 0x80;
inline constexpr std::array<int32_t, 5> kButtonReleaseCodes = [] {
  std::array<int32_t, 5> codes{};
  for (size_t i = 0; i < codes.size(); ++i) codes[i] = kButtonPressCodes[i] & ~kButtonPressBit;
  return codes;
}();
constexpr bool IsButtonPressCode(int32_t code) {
  for (const int32_t press : kButtonPressCodes) {
    if (press == code) return true;
  }
  return false;
}
constexpr bool IsButtonReleaseCode(int32_t code) {
  for (const int32_t release : kButtonReleaseCodes) {
    if (release == code) return true;
  }
  return false;
}

// Row codes of the keyboard group.
inline constexpr int32_t kKeyboardKeyPressCode = 0x81;
inline constexpr int32_t kKeyboardKeyReleaseCode = 0x01;
inline constexpr int32_t kKeyboardButtonPressCode = 0x82;  // value: the button bit
inline constexpr int32_t kKeyboardButtonReleaseCode = 0x02;
inline constexpr int32_t kKeyboardMoveCode = 0x03;  // two rows: X, then Y
inline constexpr int32_t kKeyboardDelayCode = 0x04;

// The rows a recorder makes. Mouse windows: modifier keys as modifier rows
// with their bit, other keys as key rows, buttons by their event code.
// The keyboard window: every key as a key row with its device code, buttons
// with their button bit.
enum class RecordedRows { MouseWindow, KeyboardWindow };

// How a pause between two recorded events becomes a delay row: a fixed
// delay is the delay field's value times its unit; either is capped, then
// cut down to a multiple of the step.
struct RecordedDelay {
  int32_t code = kDelayCode;
  int32_t fieldUnitMs = 1;
  int32_t capMs = 0;
  int32_t stepMs = 1;
};

// The room check: an event is taken while fixed part + the rows' bytes +
// reservation stay below the room limit.
struct RecorderRoom {
  size_t fixedPart = 0;
  size_t reserve = 0;
};

// The windows a family's recorder runs in (the keyboard's one window counts
// as its list panel).
enum class MacroWindowKind { ListPanel, FolderPanel };
inline constexpr size_t kMacroWindowKinds = 2;

// Everything a recording follows, handed to the recorder at its start.
struct RecordingRules {
  RecordedRows rows = RecordedRows::MouseWindow;
  RecordedDelay delay;
  size_t roomLimit = 0;
  RecorderRoom room;
  // The record's data field: no event takes the encoded macro past it.
  size_t dataField = 0;
  // The stop takes out presses that were never released.
  bool balances = false;
};

}  // namespace input
