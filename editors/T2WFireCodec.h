#pragma once
// The fire records of the T2W mouse as its rapid-fire panel reads and edits
// them. Byte 0 of a record's 24-byte buffer is the stage's stop flag (1 =
// stop); the whole buffer, byte 0 included, is a short macro in the T2W byte
// code, of which the panel cares for three codes:
//
//   0xFA y          Y move, signed                              2 bytes
//   0xFD n _ _      shot count minus 1, unsigned (1..256)       4 bytes
//   0xFE d          delay divided by 8, unsigned (0..2040)      2 bytes
//   0xFB, 0xFC      not used                                    2 bytes
//
// Any other byte is one byte the panel leaves alone. When a code occurs more
// than once, its last occurrence wins. A code whose operands would run past
// the end of the buffer counts as absent and ends the scan. The record's
// `yAxis` holds the stage's Y offset in its low byte, signed.
// Pure functions, no state.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace editors {

inline constexpr uint8_t kT2WFireYCode = 0xFA;
inline constexpr uint8_t kT2WFireCountCode = 0xFD;
inline constexpr uint8_t kT2WFireDelayCode = 0xFE;
inline constexpr int kT2WFireDelayStep = 8;
inline constexpr int kT2WFireMaxCount = 256;
inline constexpr int kT2WFireMaxDelay = 255 * kT2WFireDelayStep;

// Where each value's byte sits in one buffer; none for a value the buffer lacks.
struct T2WFirePositions {
  std::optional<size_t> count;
  std::optional<size_t> y;
  std::optional<size_t> delay;
  friend bool operator==(const T2WFirePositions&, const T2WFirePositions&) = default;
};

// The values a buffer holds; none for a value it lacks.
struct T2WFireValues {
  std::optional<int> count;  // 1..256
  std::optional<int> y;      // -128..127
  std::optional<int> delay;  // 0..2040, in steps of 8
  friend bool operator==(const T2WFireValues&, const T2WFireValues&) = default;
};

struct ParsedT2WFireBuffer {
  T2WFireValues values;
  T2WFirePositions positions;
};

// Scans the whole buffer from its first byte, the stop flag included.
ParsedT2WFireBuffer ParseT2WFireBuffer(std::span<const uint8_t> buffer);

// One stage's numbers as the user left them in the panel.
struct T2WFireNumbers {
  int count = 1;
  int y = 0;
  int delay = 0;
};

// Writes each number at the position a parse found for it: count − 1, the
// low byte of Y, and delay / 8 (truncated). A count is taken as 1..256 and a
// delay as 0..2040 whatever the number, so a count of 0 never becomes the
// 256 shots of byte 0xFF. A value without a position is not written, nor one
// whose position lies outside the buffer; every other byte stays as it was.
void EncodeT2WFireBuffer(std::span<uint8_t> buffer, const T2WFirePositions& positions, const T2WFireNumbers& numbers);

// The stop flag of byte 0; an empty buffer has none.
bool T2WFireStop(std::span<const uint8_t> buffer);
void SetT2WFireStop(std::span<uint8_t> buffer, bool stop);

// The Y offset kept in the low byte of `yAxis`, and `yAxis` with the low
// byte of `offset` put there (the other bytes stay).
int T2WFireOffset(int32_t yAxis);
int32_t WithT2WFireOffset(int32_t yAxis, long offset);

// ---------------------------------------------------------------------------
// The limits of the panel's value edits.

enum class T2WFireField { Count, Y, YOffset, Delay };

// The number the edit is set to when the typed number breaks its field's
// limit; none when the number is within it. For Y `partner` is the same
// stage's offset, for the offset its Y (the two may add up to at most 127);
// the count and the delay ignore it.
//   count   > 256 -> 256, < 1 -> 1
//   Y       > 127 -> 127, + partner > 127 -> 127 - partner, < -128 -> -128
//   offset  as Y
//   delay   > 2040 -> 2040, < 0 -> 0
// A number the limit would leave as it is gives none, so a panel that
// re-checks the text it set ends.
std::optional<int> T2WFireLimit(T2WFireField field, long number, long partner);

}  // namespace editors
