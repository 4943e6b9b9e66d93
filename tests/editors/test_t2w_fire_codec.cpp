// The T2W fire buffer codec, the Y offset in `yAxis`, the stop flag and the
// limits of the T2W rapid-fire panel's edits.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "editors/T2WFireCodec.h"
#include "tests/support/NamedCases.h"

namespace {

using editors::EncodeT2WFireBuffer;
using editors::ParseT2WFireBuffer;
using editors::T2WFireField;
using editors::T2WFireLimit;
using editors::T2WFireNumbers;
using editors::T2WFirePositions;
using editors::T2WFireValues;

// In the expected values it marks a number the buffer does not hold; in the limit cases it means
// the edit keeps what was typed.
constexpr std::nullopt_t none = std::nullopt;

// `head` at the start of a 24-byte buffer, `tail` at its end, zeros between.
std::vector<uint8_t> Buffer(std::vector<uint8_t> head, std::vector<uint8_t> tail = {}) {
  // The tail must not be longer than 24 bytes, or the unsigned subtraction wraps round. A head
  // longer than the room left is cut. With the four-byte tail {0xFD, 4, 0, 0} the head is
  // stretched to 20 bytes, so the 0xFD lands at index 20 and its count byte at 21.
  head.resize(24 - tail.size(), 0);
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// Each position is the index of the value's own byte, one past its code, because that is the byte
// an encode overwrites. A value the buffer lacks has neither a number nor a position.
struct ParseCase : testsupport::NamedCase {
  std::vector<uint8_t> buffer;
  T2WFireValues values;
  T2WFirePositions positions;
};

class T2WFireParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(T2WFireParse, FindsTheValuesAndWhereTheySit) {
  const ParseCase& c = GetParam();
  const editors::ParsedT2WFireBuffer parsed = ParseT2WFireBuffer(c.buffer);
  EXPECT_EQ(parsed.values, c.values);
  EXPECT_EQ(parsed.positions, c.positions);
}

// What a load shows, a save without a change writes back byte for byte.
TEST_P(T2WFireParse, EncodingWhatWasReadChangesNoByte) {
  const ParseCase& c = GetParam();
  const editors::ParsedT2WFireBuffer parsed = ParseT2WFireBuffer(c.buffer);
  std::vector<uint8_t> bytes = c.buffer;
  EncodeT2WFireBuffer(bytes, parsed.positions,
                      T2WFireNumbers{.count = parsed.values.count.value_or(77),
                                     .y = parsed.values.y.value_or(77),
                                     .delay = parsed.values.delay.value_or(616)});
  EXPECT_EQ(bytes, c.buffer);
}

// The expected results fix how the scan steps from byte 0: 0xFD takes four bytes, 0xFA, 0xFB, 0xFC
// and 0xFE take two, and the other bytes used here take one. A shown count is the stored byte plus
// 1, a delay is the byte times 8. In the first case 0xFD at index 1 gives 9 + 1 = 10 and moves on
// to index 5, where 0xFA gives Y 4; 0xFE at index 7 then gives 12 * 8 = 96.
INSTANTIATE_TEST_SUITE_P(
    Buffers, T2WFireParse,
    ::testing::Values(
        ParseCase{{"StopFlagThenCountYAndDelay"},
                  Buffer({1, 0xFD, 9, 0, 0, 0xFA, 4, 0xFE, 12, 0x21}),
                  {.count = 10, .y = 4, .delay = 96},
                  {.count = 2, .y = 6, .delay = 8}},
        ParseCase{{"CountByte0Shows1"}, Buffer({0, 0xFD, 0, 0, 0}), {.count = 1, .y = none, .delay = none}, {.count = 2, .y = none, .delay = none}},
        ParseCase{{"CountByte255Shows256"}, Buffer({0, 0xFD, 255, 0, 0}), {.count = 256, .y = none, .delay = none}, {.count = 2, .y = none, .delay = none}},
        ParseCase{{"DelayByte255Shows2040"}, Buffer({0, 0xFE, 255}), {.count = none, .y = none, .delay = 2040}, {.count = none, .y = none, .delay = 2}},
        ParseCase{{"YIsSigned"}, Buffer({0, 0xFA, 0x80}), {.count = none, .y = -128, .delay = none}, {.count = none, .y = 2, .delay = none}},
        // The count code takes four bytes: a 0xFA among them is no Y code.
        ParseCase{{"CountSwallowsFourBytes"},
                  Buffer({0, 0xFD, 3, 0xFA, 7}),
                  {.count = 4, .y = none, .delay = none},
                  {.count = 2, .y = none, .delay = none}},
        ParseCase{{"UnusedCodesSkipTheirOperand"},
                  Buffer({0, 0xFB, 0xFA, 0xFC, 0xFE, 0xFA, 5}),
                  {.count = none, .y = 5, .delay = none},
                  {.count = none, .y = 6, .delay = none}},
        ParseCase{{"TheLastOccurrenceWins"},
                  Buffer({0, 0xFA, 1, 0xFE, 1, 0xFA, 2, 0xFD, 5, 0, 0, 0xFE, 3, 0xFD, 6, 0, 0}),
                  {.count = 7, .y = 2, .delay = 24},
                  {.count = 14, .y = 6, .delay = 12}},
        ParseCase{{"AStopFlagByteIsReadAsACodeToo"},
                  Buffer({0xFA, 9}),
                  {.count = none, .y = 9, .delay = none},
                  {.count = none, .y = 1, .delay = none}},
        ParseCase{{"EmptyBufferHoldsNothing"}, Buffer({}), {}, {}},
        ParseCase{{"CountCutOffByTheEndIsIgnored"},
                  Buffer({0, 0xFA, 3}, {0xFD, 4, 0}),
                  {.count = none, .y = 3, .delay = none},
                  {.count = none, .y = 2, .delay = none}},
        ParseCase{{"CountWithAllItsBytesAtTheEndIsRead"},
                  Buffer({0}, {0xFD, 4, 0, 0}),
                  {.count = 5, .y = none, .delay = none},
                  {.count = 21, .y = none, .delay = none}},
        ParseCase{{"YCutOffByTheEndIsIgnored"}, Buffer({0, 0xFE, 2}, {0xFA}), {.count = none, .y = none, .delay = 16}, {.count = none, .y = none, .delay = 2}},
        ParseCase{{"DelayInTheLastTwoBytesIsRead"}, Buffer({0}, {0xFE, 2}), {.count = none, .y = none, .delay = 16}, {.count = none, .y = none, .delay = 23}}),
    testsupport::CaseName());

// The stored bytes are the whole buffer, so a case also fails when a byte that belongs to none of
// the three numbers changes.
struct EncodeCase : testsupport::NamedCase {
  std::vector<uint8_t> buffer;
  T2WFireNumbers numbers;
  std::vector<uint8_t> stored;
};

class T2WFireEncode : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(T2WFireEncode, WritesTheNumbersOnlyWhereTheParseFoundThem) {
  const EncodeCase& c = GetParam();
  std::vector<uint8_t> bytes = c.buffer;
  // The positions come from the same bytes before they are changed. Positions taken from another
  // buffer could point at bytes that hold something else here.
  EncodeT2WFireBuffer(bytes, ParseT2WFireBuffer(bytes).positions, c.numbers);
  EXPECT_EQ(bytes, c.stored);
}

// Count, Y and delay sit at indexes 2, 6 and 8. The 0xAA and 0xBB are the count code's remaining
// operands and 0x21 follows the last value; an encode must leave all three as they are.
const std::vector<uint8_t> kFull = Buffer({1, 0xFD, 9, 0xAA, 0xBB, 0xFA, 4, 0xFE, 12, 0x21});
// Takes the bytes as stored, not the numbers as shown: Full(9, 4, 12) equals `kFull` and stands
// for count 10, Y 4 and delay 96.
std::vector<uint8_t> Full(uint8_t count, uint8_t y, uint8_t delay) {
  return Buffer({1, 0xFD, count, 0xAA, 0xBB, 0xFA, y, 0xFE, delay, 0x21});
}

// A count is held to 1..256 before 1 is taken off; without the lower limit a count of 0 would wrap
// to 0xFF. A delay is divided by 8 with the rest dropped and held to 0..255, so 15 stores 1 and
// 2047 stores 255. Y keeps its low byte, so -5 becomes 0xFB.
INSTANTIATE_TEST_SUITE_P(
    Numbers, T2WFireEncode,
    ::testing::Values(
        EncodeCase{{"Count256Stores255"}, kFull, {.count = 256, .y = 4, .delay = 96}, Full(255, 4, 12)},
        EncodeCase{{"Count1Stores0"}, kFull, {.count = 1, .y = 4, .delay = 96}, Full(0, 4, 12)},
        // Never the 256 shots of 0xFF.
        EncodeCase{{"Count0Stores0"}, kFull, {.count = 0, .y = 4, .delay = 96}, Full(0, 4, 12)},
        EncodeCase{{"Count300Stores255"}, kFull, {.count = 300, .y = 4, .delay = 96}, Full(255, 4, 12)},
        EncodeCase{{"Delay15Stores1"}, kFull, {.count = 10, .y = 4, .delay = 15}, Full(9, 4, 1)},
        EncodeCase{{"Delay2047Stores255"}, kFull, {.count = 10, .y = 4, .delay = 2047}, Full(9, 4, 255)},
        EncodeCase{{"NegativeDelayStores0"}, kFull, {.count = 10, .y = 4, .delay = -8}, Full(9, 4, 0)},
        EncodeCase{{"NegativeYStoresItsLowByte"}, kFull, {.count = 10, .y = -5, .delay = 96}, Full(9, 0xFB, 12)},
        EncodeCase{{"AValueTheBufferLacksIsNotWritten"},
                   Buffer({0, 0x21, 0xFA, 3, 0xA1}),
                   {.count = 7, .y = 8, .delay = 800},
                   Buffer({0, 0x21, 0xFA, 8, 0xA1})},
        EncodeCase{{"ACountCutOffByTheEndIsNotWritten"},
                   Buffer({0}, {0xFD, 4, 0}),
                   {.count = 7, .y = 8, .delay = 800},
                   Buffer({0}, {0xFD, 4, 0})}),
    testsupport::CaseName());

// Positions are checked against the span's 24 bytes even when the caller supplies them directly
// instead of taking them from a parse.
TEST(T2WFireEncodeBounds, NeverWritesOutsideTheBuffer) {
  // Two spare bytes follow the span, so a write at position 24 or 25 replaces a 0xEE and fails the
  // comparison. Position 100 lies beyond the storage as well, where the comparison cannot see a
  // write.
  std::vector<uint8_t> storage(26, 0xEE);
  const std::span<uint8_t> buffer(storage.data(), 24);
  EncodeT2WFireBuffer(buffer, T2WFirePositions{.count = 24, .y = 25, .delay = 100},
                      T2WFireNumbers{.count = 2, .y = 3, .delay = 32});
  EXPECT_EQ(storage, std::vector<uint8_t>(26, 0xEE));
}

TEST(T2WFireStop, IsByte0BeingOne) {
  std::vector<uint8_t> bytes = Buffer({0, 0xFD, 1});
  EXPECT_FALSE(editors::T2WFireStop(bytes));
  editors::SetT2WFireStop(bytes, true);
  EXPECT_EQ(bytes, Buffer({1, 0xFD, 1}));
  EXPECT_TRUE(editors::T2WFireStop(bytes));
  // Only the exact value 1 counts as stop, so a test for non-zero would be wrong. Clearing the
  // flag afterwards writes 0 over the 2.
  bytes[0] = 2;
  EXPECT_FALSE(editors::T2WFireStop(bytes));
  editors::SetT2WFireStop(bytes, false);
  EXPECT_EQ(bytes, Buffer({0, 0xFD, 1}));
}

// The low byte 0xFB is 251, read as 251 - 256 = -5. Going back, the offset has to be cut to one
// byte before it is merged: the sign bits of -5 would otherwise overwrite the upper bytes
// 0x123456.
TEST(T2WFireOffset, IsTheSignedLowByteOfYAxisAndAnEditKeepsTheOtherBytes) {
  EXPECT_EQ(editors::T2WFireOffset(0x1234'56FB), -5);
  EXPECT_EQ(editors::T2WFireOffset(0x0000'007F), 127);
  EXPECT_EQ(editors::WithT2WFireOffset(0x1234'5600, -5), 0x1234'56FB);
  EXPECT_EQ(editors::WithT2WFireOffset(-1, 0x10), static_cast<int32_t>(0xFFFF'FF10));
}

// The partner is the other half of the Y and offset pair, whose sum is limited; count and delay
// cases pass 0. The expected result is the number to put in the edit, or `none` to leave it alone.
struct LimitCase : testsupport::NamedCase {
  T2WFireField field;
  long number;
  long partner;
  std::optional<int> shown;
};

class T2WFireEditLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(T2WFireEditLimit, ReplacesOnlyANumberBeyondItsLimit) {
  const LimitCase& c = GetParam();
  EXPECT_EQ(T2WFireLimit(c.field, c.number, c.partner), c.shown);
}

// Y and its offset may add up to at most 127, so beside 50 the limit is 127 - 50 = 77. Each also
// stays within -128..127 by itself: beside -60 the sum would allow 187, but 200 becomes 127, and
// beside 300 the sum would ask for -173, but the offset stops at -128. A delay of 15 is kept
// although it is no multiple of 8; the rounding happens only when it is encoded.
INSTANTIATE_TEST_SUITE_P(
    Edits, T2WFireEditLimit,
    ::testing::Values(LimitCase{{"Count300Shows256"}, T2WFireField::Count, 300, 0, 256},
                      LimitCase{{"Count256IsKept"}, T2WFireField::Count, 256, 0, none},
                      LimitCase{{"Count1IsKept"}, T2WFireField::Count, 1, 0, none},
                      LimitCase{{"Count0Shows1"}, T2WFireField::Count, 0, 0, 1},
                      LimitCase{{"NegativeCountShows1"}, T2WFireField::Count, -4, 0, 1},
                      LimitCase{{"Delay2047Shows2040"}, T2WFireField::Delay, 2047, 0, 2040},
                      LimitCase{{"Delay2040IsKept"}, T2WFireField::Delay, 2040, 0, none},
                      LimitCase{{"Delay15IsKept"}, T2WFireField::Delay, 15, 0, none},
                      LimitCase{{"NegativeDelayShows0"}, T2WFireField::Delay, -1, 0, 0},
                      LimitCase{{"Y100WithOffset50Shows77"}, T2WFireField::Y, 100, 50, 77},
                      LimitCase{{"Offset100WithY50Shows77"}, T2WFireField::YOffset, 100, 50, 77},
                      LimitCase{{"Y200Shows127"}, T2WFireField::Y, 200, -60, 127},
                      LimitCase{{"Y77WithOffset50IsKept"}, T2WFireField::Y, 77, 50, none},
                      LimitCase{{"NegativeYIsKept"}, T2WFireField::Y, -5, 50, none},
                      LimitCase{{"YBelowMinus128ShowsMinus128"}, T2WFireField::Y, -200, 0, -128},
                      LimitCase{{"OffsetStopsAtMinus128ForAnOversizedY"}, T2WFireField::YOffset, 0, 300, -128}),
    testsupport::CaseName());

}  // namespace
