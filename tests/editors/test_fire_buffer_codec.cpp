// The fire buffer codec and the limits of the rapid-fire panel's edits.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "editors/FireBufferCodec.h"
#include "tests/support/NamedCases.h"

namespace {

using editors::EncodeFireBuffer;
using editors::FireField;
using editors::FireLimit;
using editors::FireNumbers;
using editors::FirePositions;
using editors::FireValues;
using editors::ParseFireBuffer;

constexpr std::nullopt_t none = std::nullopt;

// `bytes` padded with zeros to the buffer size.
std::vector<uint8_t> Buffer(std::vector<uint8_t> bytes, size_t size = 24) {
  // Input longer than `size` would be cut off, since resize also shrinks. The zeros added behind
  // the given bytes match no code, so the scan finds nothing in them.
  bytes.resize(size, 0);
  return bytes;
}

// A buffer of the given size whose last bytes are `tail`.
std::vector<uint8_t> EndingWith(std::vector<uint8_t> tail, size_t size = 24) {
  // `tail` must not be longer than `size`: the subtraction is unsigned and would wrap to a huge
  // length. A tail of 4 bytes in a buffer of 24 starts at index 20.
  std::vector<uint8_t> bytes(size - tail.size(), 0);
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

// A position is the index of the operand, not of the code in front of it: with 0xFD, 10 at the
// start of a buffer, the count's position is 1. For a time it is the first of its two bytes.
struct ParseCase : testsupport::NamedCase {
  std::vector<uint8_t> buffer;
  FireValues values;
  FirePositions positions;
};

class FireBufferParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(FireBufferParse, FindsTheValuesAndWhereTheySit) {
  const ParseCase& c = GetParam();
  const editors::ParsedFireBuffer parsed = ParseFireBuffer(c.buffer);
  EXPECT_EQ(parsed.values, c.values);
  EXPECT_EQ(parsed.positions, c.positions);
}

// Putting the parsed values back where they were read must change nothing. The filler 0x5A occurs
// in none of the buffers, so an encoder that wrote a value without a position would alter a byte
// and fail the comparison.
TEST_P(FireBufferParse, EncodingWhatWasReadChangesNoByte) {
  const ParseCase& c = GetParam();
  const editors::ParsedFireBuffer parsed = ParseFireBuffer(c.buffer);
  std::vector<uint8_t> bytes = c.buffer;
  EncodeFireBuffer(bytes, parsed.positions,
                   FireNumbers{.count = parsed.values.count.value_or(0x5A),
                               .x = parsed.values.x.value_or(0x5A),
                               .y = parsed.values.y.value_or(0x5A),
                               .time = parsed.values.time.value_or(0x5A5A)});
  EXPECT_EQ(bytes, c.buffer);
}

// In these rows 0xFD takes one operand byte, 0x04 takes two signed ones, and 0xFE takes two with
// the high byte first, so 0x01, 0x2C is 256 + 44 = 300. A byte such as 0x21 is stepped over alone.
// A later move replaces an earlier one and lets one more time count; a second time without a new
// move is ignored. A code whose operands would pass the end is dropped whole: with 0x04 at index
// 22 of 24, y would need index 24.
INSTANTIATE_TEST_SUITE_P(
    Buffers, FireBufferParse,
    ::testing::Values(
        ParseCase{"CountMoveAndTime",
                  Buffer({0xFD, 10, 0x21, 0x04, 2, 0xFC, 0xFE, 0x01, 0x2C, 0xA1}),
                  {.count = 10, .x = 2, .y = -4, .time = 300},
                  {.count = 1, .x = 4, .y = 5, .time = 7}},
        ParseCase{"TwoMovesAndOneTimeShowTheSecondMoveAndTheFirstTime",
                  Buffer({0x04, 1, 2, 0xFE, 0, 50, 0x04, 5, 6, 0xFD, 3}),
                  {.count = 3, .x = 5, .y = 6, .time = 50},
                  {.count = 10, .x = 7, .y = 8, .time = 4}},
        ParseCase{"TimeBeforeAnyMoveIsIgnored",
                  Buffer({0xFE, 1, 0, 0x04, 3, 4}),
                  {.count = none, .x = 3, .y = 4, .time = none},
                  {.count = none, .x = 4, .y = 5, .time = none}},
        ParseCase{"OnlyTheFirstTimeAfterAMoveCounts",
                  Buffer({0x04, 1, 1, 0xFE, 0, 16, 0xFE, 0, 32}),
                  {.count = none, .x = 1, .y = 1, .time = 16},
                  {.count = none, .x = 1, .y = 2, .time = 4}},
        ParseCase{"TheLastOfSeveralCountsAndTimesWins",
                  Buffer({0xFD, 1, 0x04, 1, 1, 0xFE, 0, 16, 0xFD, 2, 0x04, 9, 9, 0xFE, 0xFF, 0xFF}),
                  {.count = 2, .x = 9, .y = 9, .time = 65535},
                  {.count = 9, .x = 11, .y = 12, .time = 14}},
        ParseCase{"MoveValuesAreSigned",
                  Buffer({0x04, 0x80, 0x7F}),
                  {.count = none, .x = -128, .y = 127, .time = none},
                  {.count = none, .x = 1, .y = 2, .time = none}},
        ParseCase{"OperandBytesAreNotCodes",
                  Buffer({0x04, 0xFD, 0xFE, 0xFD, 0x04}),
                  {.count = 4, .x = -3, .y = -2, .time = none},
                  {.count = 4, .x = 1, .y = 2, .time = none}},
        ParseCase{"EmptyBufferHoldsNothing", Buffer({}), {}, {}},
        ParseCase{"MoveCutOffByTheEndIsIgnored",
                  EndingWith({0xFD, 7, 0x04, 5}),
                  {.count = 7, .x = none, .y = none, .time = none},
                  {.count = 21, .x = none, .y = none, .time = none}},
        ParseCase{"CountCutOffByTheEndIsIgnored",
                  EndingWith({0x04, 1, 2, 0xFD}),
                  {.count = none, .x = 1, .y = 2, .time = none},
                  {.count = none, .x = 21, .y = 22, .time = none}},
        ParseCase{"TimeCutOffByTheEndIsIgnored",
                  EndingWith({0x04, 1, 2, 0xFE, 9}),
                  {.count = none, .x = 1, .y = 2, .time = none},
                  {.count = none, .x = 20, .y = 21, .time = none}},
        ParseCase{"LongBufferIsScannedToItsEnd",
                  EndingWith({0x04, 1, 2, 0xFE, 0, 40, 0xFD, 5}, 32),
                  {.count = 5, .x = 1, .y = 2, .time = 40},
                  {.count = 31, .x = 25, .y = 26, .time = 28}}),
    testsupport::CaseName());

// Parsing gives x and y the positions 7 and 8 of the second move, so the first move's 1 and 2
// survive. Each number is cut to the width of its field: 300 & 0xFF is 44, -5 becomes 0xFB, and
// 65534 splits into 0xFF, 0xFE. The encoder does not apply the limits of FireLimit, which would
// turn 300 into 255.
TEST(FireBufferEncode, WritesTheSecondMoveAndTheFirstTimeAndKeepsEveryOtherByte) {
  std::vector<uint8_t> bytes = Buffer({0x04, 1, 2, 0xFE, 0, 50, 0x04, 5, 6, 0xFD, 3, 0x21});
  const FirePositions positions = ParseFireBuffer(bytes).positions;
  EncodeFireBuffer(bytes, positions, FireNumbers{.count = 300, .x = 77, .y = -5, .time = 65534});
  EXPECT_EQ(bytes, Buffer({0x04, 1, 2, 0xFE, 0xFF, 0xFE, 0x04, 77, 0xFB, 0xFD, 300 & 0xFF, 0x21}));
}

// The time at index 0 comes before any move, so parsing gives it no position, and the buffer has
// no count. Their numbers 2 and 9 must leave no trace, while x and y go to indexes 4 and 5.
TEST(FireBufferEncode, LeavesAValueWithoutAPositionUnwritten) {
  std::vector<uint8_t> bytes = Buffer({0xFE, 1, 0, 0x04, 3, 4});
  EncodeFireBuffer(bytes, ParseFireBuffer(bytes).positions, FireNumbers{.count = 9, .x = 7, .y = 8, .time = 2});
  EXPECT_EQ(bytes, Buffer({0xFE, 1, 0, 0x04, 7, 8}));
}

TEST(FireBufferEncode, NeverWritesOutsideTheBuffer) {
  // The buffer is the first 24 of these 26 bytes; the two behind it are guards. Count and x are
  // aimed at the guards. Time at 23 has room for its high byte only, and even that must not be
  // written.
  std::vector<uint8_t> storage(26, 0xEE);
  const std::span<uint8_t> buffer(storage.data(), 24);
  EncodeFireBuffer(buffer, FirePositions{.count = 24, .x = 25, .y = 100, .time = 23},
                   FireNumbers{.count = 1, .x = 2, .y = 3, .time = 0x0405});
  EXPECT_EQ(storage, std::vector<uint8_t>(26, 0xEE));
}

struct EncodeBoundaryCase : testsupport::NamedCase {
  FirePositions positions;
  std::vector<uint8_t> expected;  // the 24-byte buffer afterwards
};

class FireBufferEncodeBoundary : public ::testing::TestWithParam<EncodeBoundaryCase> {};

// A position whose bytes would pass the buffer's end writes nothing, however
// far past it lies; one that just fits is written.
TEST_P(FireBufferEncodeBoundary, WritesOnlyPositionsWhoseBytesAllFit) {
  std::vector<uint8_t> storage(26, 0xEE);
  const std::span<uint8_t> buffer(storage.data(), 24);
  EncodeFireBuffer(buffer, GetParam().positions, FireNumbers{.count = 1, .x = 2, .y = 3, .time = 0x0405});
  std::vector<uint8_t> expected = GetParam().expected;
  // A case lists only the 24 bytes of the buffer; the two guard bytes must keep their 0xEE.
  expected.resize(26, 0xEE);
  EXPECT_EQ(storage, expected);
}

// Adding 1 to this value wraps to 0, so a bounds test written as position + 1 < size would accept
// it. One below it, position + 2 wraps in the same way, which matters for the two bytes of a time.
constexpr size_t kTop = std::numeric_limits<size_t>::max();

std::vector<uint8_t> Untouched() { return std::vector<uint8_t>(24, 0xEE); }
// Each index must be below 24, as nothing checks it here.
std::vector<uint8_t> With(std::vector<std::pair<size_t, uint8_t>> bytes) {
  std::vector<uint8_t> buffer = Untouched();
  for (const auto& [at, value] : bytes) buffer[at] = value;
  return buffer;
}

// Time at 22 just fits, with 0x04 at 22 and 0x05 at 23, while time at 23 would need index 24. A
// count is a single byte, so 23 still works for it.
INSTANTIATE_TEST_SUITE_P(
    Positions, FireBufferEncodeBoundary,
    ::testing::Values(
        EncodeBoundaryCase{"TimeInTheLastTwoBytes", {.count = none, .x = none, .y = none, .time = 22}, With({{22, 0x04}, {23, 0x05}})},
        EncodeBoundaryCase{"TimeAtTheLastByte", {.count = none, .x = none, .y = none, .time = 23}, Untouched()},
        EncodeBoundaryCase{"TimeJustPastTheEnd", {.count = none, .x = none, .y = none, .time = 24}, Untouched()},
        EncodeBoundaryCase{"TimeAtTheTopOfTheSizeRange", {.count = none, .x = none, .y = none, .time = kTop}, Untouched()},
        EncodeBoundaryCase{"TimeOneBelowTheTopOfTheSizeRange", {.count = none, .x = none, .y = none, .time = kTop - 1}, Untouched()},
        EncodeBoundaryCase{"CountAtTheLastByte", {.count = 23, .x = none, .y = none, .time = none}, With({{23, 0x01}})},
        EncodeBoundaryCase{"CountAtTheTopOfTheSizeRange", {.count = kTop, .x = none, .y = none, .time = none}, Untouched()},
        EncodeBoundaryCase{"MoveAtTheTopOfTheSizeRange", {.count = none, .x = kTop - 1, .y = kTop, .time = none}, Untouched()}),
    testsupport::CaseName());

struct LimitCase : testsupport::NamedCase {
  FireField field;
  long number;
  // The number's counterpart: the adjustment when `field` is X or Y, the value when it is an
  // adjustment. Count and time rows pass 0.
  long partner;
  // The number that replaces the edited one, or none when the edit stands.
  std::optional<int> shown;
};

class FireEditLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(FireEditLimit, ReplacesOnlyANumberBeyondItsLimit) {
  const LimitCase& c = GetParam();
  EXPECT_EQ(FireLimit(c.field, c.number, c.partner), c.shown);
}

// A value and its adjustment may add up to 127 at most, so with 50 on one side the other stops at
// 127 - 50 = 77. X is also held to -128..127: a partner of -100 would allow 227 but gives 127, and
// a partner of 300 would give -173 but gives -128, so an X already at -128 is kept. A count has
// only the upper limit 255, and a time runs from 1 to 65534.
INSTANTIATE_TEST_SUITE_P(
    Edits, FireEditLimit,
    ::testing::Values(LimitCase{"Count300Shows255", FireField::Count, 300, 0, 255},
                      LimitCase{"Count255IsKept", FireField::Count, 255, 0, none},
                      LimitCase{"NegativeCountIsKept", FireField::Count, -3, 0, none},
                      LimitCase{"X100WithAdjustment50Shows77", FireField::X, 100, 50, 77},
                      LimitCase{"Y100WithAdjustment50Shows77", FireField::Y, 100, 50, 77},
                      LimitCase{"X77WithAdjustment50IsKept", FireField::X, 77, 50, none},
                      LimitCase{"XBelowMinus128ShowsMinus128", FireField::X, -129, 0, -128},
                      LimitCase{"XAbove127Shows127", FireField::X, 128, -100, 127},
                      LimitCase{"XWithNegativeAdjustmentIsKept", FireField::X, 127, -10, none},
                      LimitCase{"XStopsAtMinus128ForAnOversizedAdjustment", FireField::X, 0, 300, -128},
                      LimitCase{"XAtMinus128ForAnOversizedAdjustmentIsKept", FireField::X, -128, 300, none},
                      LimitCase{"AdjustmentMinus5IsKept", FireField::XAdjust, -5, 20, none},
                      LimitCase{"Adjustment200Shows127", FireField::YAdjust, 200, -50, 127},
                      LimitCase{"Adjustment100WithValue50Shows77", FireField::XAdjust, 100, 50, 77},
                      LimitCase{"Time0Shows1", FireField::Time, 0, 0, 1},
                      LimitCase{"Time65535Shows65534", FireField::Time, 65535, 0, 65534},
                      LimitCase{"Time65534IsKept", FireField::Time, 65534, 0, none},
                      LimitCase{"Time1IsKept", FireField::Time, 1, 0, none}),
    testsupport::CaseName());

}  // namespace
