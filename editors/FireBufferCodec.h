#pragma once
// The fire macros of the N8PA, N8PC and N8RB mice as the rapid-fire panel
// reads and edits them. A fire buffer is a short macro in the family's byte
// code; the panel cares for three codes in it:
//
//   0x04 X Y     move, X and Y signed                         3 bytes
//   0xFD n       shot count, unsigned                         2 bytes
//   0xFE hi lo   time between shots, big-endian; only the     3 bytes
//                first time code after a move counts
//
// Any other byte is one byte the panel leaves alone. When a code occurs more
// than once, its last occurrence wins. A code whose operands would run past
// the end of the buffer counts as absent. Pure functions, no state.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace editors {

inline constexpr uint8_t kFireMoveCode = 0x04;
inline constexpr uint8_t kFireCountCode = 0xFD;
inline constexpr uint8_t kFireTimeCode = 0xFE;

// Where each value sits in one buffer; none for a value the buffer lacks.
struct FirePositions {
  std::optional<size_t> count;
  std::optional<size_t> x;
  std::optional<size_t> y;
  std::optional<size_t> time;  // the high byte; the low byte follows it
  friend bool operator==(const FirePositions&, const FirePositions&) = default;
};

// The values a buffer holds; none for a value it lacks.
struct FireValues {
  std::optional<int> count;  // 0..255
  std::optional<int> x;      // -128..127
  std::optional<int> y;      // -128..127
  std::optional<int> time;   // 0..65535
  friend bool operator==(const FireValues&, const FireValues&) = default;
};

struct ParsedFireBuffer {
  FireValues values;
  FirePositions positions;
};

// Scans the whole buffer from its first byte.
ParsedFireBuffer ParseFireBuffer(std::span<const uint8_t> buffer);

// One stage's numbers as the user left them in the panel.
struct FireNumbers {
  int count = 0;
  int x = 0;
  int y = 0;
  int time = 0;
};

// Writes each number at the position a parse found for it: the low byte of
// count, X and Y, and time as high then low byte. A value without a position
// is not written, and neither is a position whose bytes lie outside the
// buffer; every other byte stays as it was.
void EncodeFireBuffer(std::span<uint8_t> buffer, const FirePositions& positions, const FireNumbers& numbers);

// ---------------------------------------------------------------------------
// The limits of the panel's value edits.

enum class FireField { Count, X, XAdjust, Y, YAdjust, Time };

// The number the edit is set to when the typed number breaks its field's
// limit; none when the number is within it. For an X or Y value `partner` is
// the same axis's adjustment, for an adjustment the same axis's value (the
// two may add up to at most 127); other fields ignore it.
//   count        > 255 -> 255 (no lower limit: stored as its low byte)
//   X, Y         < -128 -> -128, > 127 -> 127, + partner > 127 -> 127 - partner
//   adjustments  > 127 -> 127, + partner > 127 -> 127 - partner (no lower limit)
//   time         < 1 -> 1, > 65534 -> 65534
// A value never goes under -128 for its adjustment; a number the limit would
// leave as it is gives none, so a panel that re-checks the text it set ends.
std::optional<int> FireLimit(FireField field, long number, long partner);

}  // namespace editors
