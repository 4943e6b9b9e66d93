// The macro byte code of the three family groups: the worked example of each
// family both ways, the edge cases of stored macros, the fields clamped when
// encoding, the in-place loop patch and the bytes it must leave alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "macros/MacroByteCode.h"
#include "macros/MacroTraits.h"
#include "tests/support/NamedCases.h"
#include "vendor/VendorApi.h"

namespace {

using macros::DecodedMacro;
using macros::LoopSettings;
using macros::MacroRow;
using Bytes = std::vector<uint8_t>;
using Rows = std::vector<MacroRow>;

const macros::MacroTraits& Traits(DeviceFamily family) { return macros::TraitsOf(family); }

// The check byte of the worked T2W example: its bytes from position 1
// through the FC end sum to 0x93.
constexpr uint8_t Check(unsigned sum) { return static_cast<uint8_t>((sum & 0xFF) ^ T2W_MACRO_CHECK_MASK); }
constexpr uint8_t kWorkedCheck = Check(0x93);

// The window's settings after loading a macro: what the bytes carry, the
// rest as the window had it.
LoopSettings Loaded(LoopSettings window, const DecodedMacro& decoded) {
  if (decoded.loopMode) window.loopMode = *decoded.loopMode;
  if (decoded.loopContinue) window.loopContinue = *decoded.loopContinue;
  if (decoded.count) window.count = *decoded.count;
  return window;
}

Bytes Padded(Bytes bytes, size_t size) {
  bytes.resize(size, 0);
  return bytes;
}

// ---------------------------------------------------------------------------
// Press A, wait 48 ms, release A, played once: each family both ways.

struct WorkedCase : testsupport::NamedCase {
  DeviceFamily family;
  Rows rows;
  LoopSettings loop;
  Bytes bytes;
  std::optional<int> loopContinue;  // what decoding says of it
};

const Rows kMouseRows = {{0x82, 0x04}, {0xFE, 48}, {0x02, 0x04}};
const Bytes kN8PxWorked = {0xFD, 0x01, 0x82, 0x04, 0xFE, 0x00, 0x30, 0x02, 0x04, 0xFC, 0x00};

class WorkedExample : public ::testing::TestWithParam<WorkedCase> {};

TEST_P(WorkedExample, RowsEncodeToTheFamilysBytes) {
  const WorkedCase& c = GetParam();
  EXPECT_EQ(macros::EncodeMacroBytes(Traits(c.family), c.rows, c.loop), c.bytes);
}

TEST_P(WorkedExample, BytesDecodeToTheRowsAndTheLoopTheyCarry) {
  const WorkedCase& c = GetParam();
  const DecodedMacro decoded = macros::DecodeMacroBytes(Traits(c.family), c.bytes);
  EXPECT_EQ(decoded.rows, c.rows);
  EXPECT_EQ(decoded.loopMode, 0);
  EXPECT_EQ(decoded.count, 1);
  EXPECT_EQ(decoded.loopContinue, c.loopContinue);
}

// The readers may leave the record's zero padding behind the code.
TEST_P(WorkedExample, ZeroPaddingAfterTheCodeDecodesTheSame) {
  const WorkedCase& c = GetParam();
  const DecodedMacro decoded = macros::DecodeMacroBytes(Traits(c.family), Padded(c.bytes, 2016));
  EXPECT_EQ(decoded.rows, c.rows);
  EXPECT_EQ(decoded.count, 1);
  EXPECT_EQ(macros::EncodeMacroBytes(Traits(c.family), decoded.rows, Loaded(c.loop, decoded)), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Families, WorkedExample,
    ::testing::Values(
        WorkedCase{"Keyboard", DeviceFamily::R4K, {{0x81, 0x04}, {0x04, 48}, {0x01, 0x04}}, {0, 1, 1},
                   {0x05, 0x00, 0x81, 0x04, 0x04, 0x00, 0x30, 0x01, 0x04, 0x06}, std::nullopt},
        WorkedCase{"T2W", DeviceFamily::T2W, kMouseRows, {0, 1, 1},
                   {0x00, 0x0A, 0xFD, 0x00, 0x82, 0x04, 0xFE, 0x06, 0x02, 0x04, 0xFC, kWorkedCheck}, 1},
        WorkedCase{"T2W_Driver", DeviceFamily::T2W_Driver, kMouseRows, {0, 1, 1},
                   {0x00, 0x00, 0x0A, 0xFD, 0x00, 0x82, 0x04, 0xFE, 0x06, 0x02, 0x04, 0xFC, kWorkedCheck}, 1},
        WorkedCase{"N8PA", DeviceFamily::N8PA, kMouseRows, {0, 1, 1}, kN8PxWorked, std::nullopt},
        WorkedCase{"N8PC", DeviceFamily::N8PC, kMouseRows, {0, 1, 1}, kN8PxWorked, std::nullopt},
        WorkedCase{"N8RB", DeviceFamily::N8RB, kMouseRows, {0, 1, 1}, kN8PxWorked, std::nullopt}),
    testsupport::CaseName());

// ---------------------------------------------------------------------------
// A stored macro loaded into a window whose loop settings differ, then
// encoded again: the bytes' own settings win, the steps come back.

struct ReloadCase : testsupport::NamedCase {
  DeviceFamily family;
  Bytes stored;
  LoopSettings window;
  Rows rows;
  Bytes encoded;
};

class ReloadedMacro : public ::testing::TestWithParam<ReloadCase> {};

TEST_P(ReloadedMacro, EncodesWhatTheBytesSaid) {
  const ReloadCase& c = GetParam();
  const DecodedMacro decoded = macros::DecodeMacroBytes(Traits(c.family), c.stored);
  EXPECT_EQ(decoded.rows, c.rows);
  EXPECT_EQ(macros::EncodeMacroBytes(Traits(c.family), decoded.rows, Loaded(c.window, decoded)), c.encoded);
}

INSTANTIATE_TEST_SUITE_P(
    Macros, ReloadedMacro,
    ::testing::Values(
        // Any flag other than 1 is "continue", which encodes as 0.
        ReloadCase{"T2WFlagTwoContinues", DeviceFamily::T2W,
                   {0x02, 0x0A, 0xFD, 0x00, 0x82, 0x04, 0xFE, 0x06, 0x02, 0x04, 0xFC, 0x00}, {0, 0, 5}, kMouseRows,
                   {0x00, 0x0A, 0xFD, 0x00, 0x82, 0x04, 0xFE, 0x06, 0x02, 0x04, 0xFC, kWorkedCheck}},
        ReloadCase{"T2WForeverKept", DeviceFamily::T2W, {0x01, 0x05, 0xFD, 0xFF, 0x24, 0xFC, 0x00}, {0, 1, 5},
                   {{0x24, 0x24}},
                   {0x01, 0x05, 0xFD, 0xFF, 0x24, 0xFC, Check(0x05 + 0xFD + 0xFF + 0x24 + 0xFC)}},
        ReloadCase{"T2WControlRelease", DeviceFamily::T2W, {0x00, 0x06, 0xFD, 0x00, 0x01, 0x01, 0xFC, 0x00},
                   {0, 1, 1}, {{0x01, 0x01}},
                   {0x00, 0x06, 0xFD, 0x00, 0x01, 0x01, 0xFC, Check(0x06 + 0xFD + 0x01 + 0x01 + 0xFC)}},
        ReloadCase{"T2WMovesSigned", DeviceFamily::T2W, {0x00, 0x08, 0xFD, 0x00, 0xFB, 0xFD, 0xFA, 0x04, 0xFC, 0x00},
                   {0, 1, 1}, {{0xFB, -3}, {0xFA, 4}},
                   {0x00, 0x08, 0xFD, 0x00, 0xFB, 0xFD, 0xFA, 0x04, 0xFC,
                    Check(0x08 + 0xFD + 0xFB + 0xFD + 0xFA + 0x04 + 0xFC)}},
        // The driver's record keeps all 2016 bytes; encoding gives the code alone.
        ReloadCase{"T2WDriverRecord", DeviceFamily::T2W_Driver,
                   Padded({0x00, 0x00, 0x0A, 0xFD, 0x00, 0x82, 0x04, 0xFE, 0x06, 0x02, 0x04, 0xFC, kWorkedCheck},
                          2016),
                   {0, 1, 1}, kMouseRows,
                   {0x00, 0x00, 0x0A, 0xFD, 0x00, 0x82, 0x04, 0xFE, 0x06, 0x02, 0x04, 0xFC, kWorkedCheck}},
        ReloadCase{"N8PxMoveFiveMinusThree", DeviceFamily::N8PA, {0xFD, 0x01, 0x04, 0x05, 0xFD, 0xFC, 0x00},
                   {0, 1, 1}, {{0x04, 0x05FD}}, {0xFD, 0x01, 0x04, 0x05, 0xFD, 0xFC, 0x00}},
        ReloadCase{"N8PAForever", DeviceFamily::N8PA, {0xFD, 0x00, 0xA1, 0x21, 0xFC, 0x00}, {0, 1, 7},
                   {{0xA1, 0xA1}, {0x21, 0x21}}, {0xFD, 0x00, 0xA1, 0x21, 0xFC, 0x00}},
        ReloadCase{"N8RBStopOnAnyKey", DeviceFamily::N8RB, {0xFD, 0x7F, 0xA2, 0x22, 0xFC, 0x00}, {0, 1, 9},
                   {{0xA2, 0xA2}, {0x22, 0x22}}, {0xFD, 0x7F, 0xA2, 0x22, 0xFC, 0x00}},
        ReloadCase{"N8RBStop", DeviceFamily::N8RB, {0xFD, 0x80, 0xFC, 0x00}, {0, 1, 9}, {}, {0xFD, 0x80, 0xFC, 0x00}},
        // An N8RB macro without a loop header plays on (continue).
        ReloadCase{"N8RBWithoutHeaderContinues", DeviceFamily::N8RB, {0xA4, 0x24, 0xFC, 0x00}, {0, 1, 9},
                   {{0xA4, 0xA4}, {0x24, 0x24}}, {0xFD, 0x00, 0xA4, 0x24, 0xFC, 0x00}},
        // The user clicked "continue" before selecting the macro.
        ReloadCase{"KeyboardStopKept", DeviceFamily::R4K, {0x07, 0x05, 0xFF, 0x81, 0x04, 0x01, 0x04, 0x06},
                   {2, 1, 1}, {{0x81, 0x04}, {0x01, 0x04}}, {0x07, 0x05, 0xFF, 0x81, 0x04, 0x01, 0x04, 0x06}},
        ReloadCase{"KeyboardMovePairAndButtons", DeviceFamily::R4K,
                   {0x08, 0x05, 0xFF, 0x03, 0x05, 0xFE, 0x82, 0x08, 0x02, 0x08, 0x06}, {0, 1, 1},
                   {{0x03, 5}, {0x03, -2}, {0x82, 8}, {0x02, 8}},
                   {0x08, 0x05, 0xFF, 0x03, 0x05, 0xFE, 0x82, 0x08, 0x02, 0x08, 0x06}}),
    testsupport::CaseName());

TEST(MacroByteCode, TenButtonCodesAndNoOther) {
  for (int32_t code = -0x100; code < 0x200; ++code) {
    const bool press = std::ranges::find(macros::kButtonPressCodes, code) != std::end(macros::kButtonPressCodes);
    const bool release =
        std::ranges::find(macros::kButtonReleaseCodes, code) != std::end(macros::kButtonReleaseCodes);
    EXPECT_EQ(macros::IsButtonPressCode(code), press) << code;
    EXPECT_EQ(macros::IsButtonReleaseCode(code), release) << code;
  }
}

TEST(MacroByteCode, T2WDelayKeepsWholeEightMillisecondUnits) {
  const auto& traits = Traits(DeviceFamily::T2W);
  const Bytes bytes = macros::EncodeMacroBytes(traits, Rows{{0xFE, 50}}, {0, 1, 1});
  ASSERT_EQ(bytes.size(), 8u);
  EXPECT_EQ(bytes[4], 0xFE);
  EXPECT_EQ(bytes[5], 6);
  EXPECT_EQ(macros::DecodeMacroBytes(traits, bytes).rows, (Rows{{0xFE, 48}}));
}

// ---------------------------------------------------------------------------
// Decoding what the bytes do not fully hold.

struct DecodeCase : testsupport::NamedCase {
  DeviceFamily family;
  Bytes bytes;
  Rows rows;
  std::optional<int> loopMode;
  std::optional<int> count;
};

class DecodingStops : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodingStops, AtTheEndOfTheData) {
  const DecodeCase& c = GetParam();
  const DecodedMacro decoded = macros::DecodeMacroBytes(Traits(c.family), c.bytes);
  EXPECT_EQ(decoded.rows, c.rows);
  EXPECT_EQ(decoded.loopMode, c.loopMode);
  EXPECT_EQ(decoded.count, c.count);
}

INSTANTIATE_TEST_SUITE_P(
    Data, DecodingStops,
    ::testing::Values(
        DecodeCase{"EmptyT2WSaysNothing", DeviceFamily::T2W, {}, {}, std::nullopt, std::nullopt},
        DecodeCase{"EmptyKeyboardSaysNothing", DeviceFamily::R4K, {}, {}, std::nullopt, std::nullopt},
        DecodeCase{"T2WLengthClaimsMore", DeviceFamily::T2W, {0x00, 0xF0, 0xFD, 0x02, 0xA1, 0x82}, {{0xA1, 0xA1}}, 0,
                   3},
        // The check byte is never taken for an event, even one that looks like a button.
        DecodeCase{"T2WCheckByteNoEvent", DeviceFamily::T2W, {0x00, 0x04, 0xFD, 0x00, 0xFC, 0xA1}, {}, 0, 1},
        DecodeCase{"KeyboardMoveCutOff", DeviceFamily::R4K, {0x05, 0x02, 0x81, 0x04, 0x03, 0x05}, {{0x81, 0x04}}, 0,
                   3},
        DecodeCase{"N8PxDelayCutOff", DeviceFamily::N8PC, {0xFD, 0x04, 0xA1, 0xFE, 0x01}, {{0xA1, 0xA1}}, 0, 4},
        DecodeCase{"N8RBOneByteSaysNothing", DeviceFamily::N8RB, {0xA1}, {}, std::nullopt, std::nullopt},
        DecodeCase{"N8RBLeadingZeroContinues", DeviceFamily::N8RB, {0x00, 0xA1, 0x21}, {}, 3, std::nullopt},
        DecodeCase{"N8PAWithoutHeaderSaysNoLoop", DeviceFamily::N8PA, {0xA1, 0x21, 0xFC, 0x00},
                   {{0xA1, 0xA1}, {0x21, 0x21}}, std::nullopt, std::nullopt}),
    testsupport::CaseName());

// ---------------------------------------------------------------------------
// Encoding: values outside their field are clamped; rows the group does not
// know give no bytes; a keyboard move row without its partner moves along X.

struct EncodeCase : testsupport::NamedCase {
  DeviceFamily family;
  Rows rows;
  LoopSettings loop;
  Bytes bytes;
};

class Encoding : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(Encoding, WritesTheFieldsBytes) {
  const EncodeCase& c = GetParam();
  EXPECT_EQ(macros::EncodeMacroBytes(Traits(c.family), c.rows, c.loop), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Encoding,
    ::testing::Values(
        // Its Y row deleted, the move row is followed by a delay, which stays a delay.
        EncodeCase{"KeyboardMoveBeforeADelay", DeviceFamily::R4K, {{0x03, 5}, {0x04, 100}}, {0, 1, 1},
                   {0x05, 0x00, 0x03, 0x05, 0x00, 0x04, 0x00, 0x64, 0x06}},
        EncodeCase{"KeyboardMoveAsLastRow", DeviceFamily::R4K, {{0x01, 0x04}, {0x03, -7}}, {0, 1, 1},
                   {0x05, 0x00, 0x01, 0x04, 0x03, 0xF9, 0x00, 0x06}},
        EncodeCase{"KeyboardDelayAboveItsField", DeviceFamily::R4K, {{0x04, 70000}, {0x04, -5}}, {1, 1, 1},
                   {0x07, 0x05, 0xFF, 0x04, 0xFF, 0xFF, 0x04, 0x00, 0x00, 0x06}},
        EncodeCase{"N8PxDelayOutsideItsField", DeviceFamily::N8PA, {{0xFE, 70000}, {0xFE, -5}}, {0, 1, 2},
                   {0xFD, 0x02, 0xFE, 0xFF, 0xFF, 0xFE, 0x00, 0x00, 0xFC, 0x00}},
        EncodeCase{"T2WDelayOutsideItsField", DeviceFamily::T2W, {{0xFE, 3000}, {0xFE, -5}}, {1, 0, 1},
                   {0x01, 0x08, 0xFD, 0xFF, 0xFE, 0xFF, 0xFE, 0x00, 0xFC,
                    Check(0x08 + 0xFD + 0xFF + 0xFE + 0xFF + 0xFE + 0xFC)}},
        EncodeCase{"T2WMoveOutsideAByte", DeviceFamily::T2W, {{0xFB, 300}, {0xFA, -300}}, {0, 1, 1},
                   {0x00, 0x08, 0xFD, 0x00, 0xFB, 0x7F, 0xFA, 0x80, 0xFC,
                    Check(0x08 + 0xFD + 0xFB + 0x7F + 0xFA + 0x80 + 0xFC)}},
        // A count of 0 would read "forever" on a T2W mouse.
        EncodeCase{"T2WCountKeptInItsBounds", DeviceFamily::T2W, {}, {0, 1, 0},
                   {0x00, 0x04, 0xFD, 0x00, 0xFC, Check(0x04 + 0xFD + 0xFC)}},
        EncodeCase{"N8RBCountKeptInItsBounds", DeviceFamily::N8RB, {}, {0, 1, 200}, {0xFD, 126, 0xFC, 0x00}},
        EncodeCase{"RowsOfAnotherGroupLeftOut", DeviceFamily::N8PC, {{0xFB, 3}, {0x03, 1}, {0x21, 0x21}}, {0, 1, 1},
                   {0xFD, 0x01, 0x21, 0xFC, 0x00}},
        EncodeCase{"DriverLengthHighByteFirst", DeviceFamily::T2W_Driver, Rows(300, {0xA1, 0xA1}), {0, 1, 1},
                   [] {
                     Bytes b = {0x00, 0x01, 0x30, 0xFD, 0x00};
                     b.insert(b.end(), 300, 0xA1);
                     b.push_back(0xFC);
                     unsigned sum = 0;
                     for (size_t i = 1; i < b.size(); ++i) sum += b[i];
                     b.push_back(Check(sum));
                     return b;
                   }()}),
    testsupport::CaseName());

// ---------------------------------------------------------------------------
// The loop patch: the loop bytes and the T2W check byte change in place;
// bytes it cannot patch safely are left alone.

const Bytes kT2WStop = {0x01, 0x0A, 0xFD, 0x00, 0x82, 0x04, 0xFE, 0x06, 0x02, 0x04, 0xFC, kWorkedCheck};
const Bytes kT2WContinue = {0x00, 0x0A, 0xFD, 0x00, 0x82, 0x04, 0xFE, 0x06, 0x02, 0x04, 0xFC, kWorkedCheck};
const Bytes kT2WCountThree = {0x00, 0x0A, 0xFD, 0x02, 0x82, 0x04, 0xFE, 0x06, 0x02, 0x04, 0xFC, Check(0x95)};
const Bytes kDriverStop = Padded({0x01, 0x00, 0x0A, 0xFD, 0x00, 0x82, 0x04, 0xFE, 0x06, 0x02, 0x04, 0xFC, kWorkedCheck}, 2016);
const Bytes kDriverCountThree = Padded({0x01, 0x00, 0x0A, 0xFD, 0x02, 0x82, 0x04, 0xFE, 0x06, 0x02, 0x04, 0xFC, Check(0x95)}, 2016);

Bytes WithByte(Bytes bytes, size_t at, uint8_t value) {
  bytes[at] = value;
  return bytes;
}

struct PatchCase : testsupport::NamedCase {
  DeviceFamily family;
  Bytes stored;
  LoopSettings loop;
  std::optional<Bytes> patched;
};

class LoopPatch : public ::testing::TestWithParam<PatchCase> {};

TEST_P(LoopPatch, ChangesOnlyTheLoopBytes) {
  const PatchCase& c = GetParam();
  EXPECT_EQ(macros::PatchMacroLoop(Traits(c.family), c.stored, c.loop), c.patched);
}

INSTANTIATE_TEST_SUITE_P(
    Macros, LoopPatch,
    ::testing::Values(
        PatchCase{"T2WStopToContinue", DeviceFamily::T2W, kT2WStop, {0, 1, 1}, kT2WContinue},
        PatchCase{"T2WCountOneToThree", DeviceFamily::T2W, kT2WContinue, {0, 1, 3}, kT2WCountThree},
        PatchCase{"T2WForever", DeviceFamily::T2W, kT2WContinue, {1, 1, 3},
                  WithByte(WithByte(kT2WContinue, 3, 0xFF), 11, Check(0x93 + 0xFF))},
        PatchCase{"T2WSameSettingsSameBytes", DeviceFamily::T2W, kT2WStop, {0, 0, 1}, kT2WStop},
        // The check byte is made anew even when only it was wrong.
        PatchCase{"T2WWrongCheckByteMended", DeviceFamily::T2W, WithByte(kT2WContinue, 11, 0x00), {0, 1, 1},
                  kT2WContinue},
        PatchCase{"DriverRecordKeepsItsPadding", DeviceFamily::T2W_Driver, kDriverStop, {0, 0, 3}, kDriverCountThree},
        PatchCase{"T2WShorterThanFiveLeftAlone", DeviceFamily::T2W, {0x00, 0x04, 0xFD, 0x00}, {1, 0, 1},
                  std::nullopt},
        // The length field says the code ends past the data: there is no place for the check byte.
        PatchCase{"T2WLengthPastTheEndLeftAlone", DeviceFamily::T2W, WithByte(kT2WContinue, 1, 0x20), {0, 1, 3},
                  std::nullopt},
        // The length field points at a step, not at the FC end.
        PatchCase{"T2WLengthNotOnTheEndLeftAlone", DeviceFamily::T2W, WithByte(kT2WContinue, 1, 0x08), {0, 1, 3},
                  std::nullopt},
        PatchCase{"T2WLengthBeforeTheHeaderLeftAlone", DeviceFamily::T2W,
                  {0x00, 0x03, 0xFD, 0xFC, 0x00, 0x00, 0x00, 0x00}, {0, 1, 3}, std::nullopt},
        PatchCase{"N8PACountToForever", DeviceFamily::N8PA, kN8PxWorked, {1, 1, 1},
                  WithByte(kN8PxWorked, 1, 0x00)},
        PatchCase{"N8PCCountFive", DeviceFamily::N8PC, Padded(kN8PxWorked, 224), {0, 1, 5},
                  Padded(WithByte(kN8PxWorked, 1, 0x05), 224)},
        PatchCase{"N8RBStop", DeviceFamily::N8RB, kN8PxWorked, {2, 1, 1}, WithByte(kN8PxWorked, 1, 0x80)},
        PatchCase{"N8RBContinue", DeviceFamily::N8RB, kN8PxWorked, {3, 1, 1}, WithByte(kN8PxWorked, 1, 0x00)},
        PatchCase{"N8PxShorterThanFourLeftAlone", DeviceFamily::N8RB, {0xFD, 0x01, 0xFC}, {1, 1, 1}, std::nullopt},
        // Without its header the first step would become one: 82 04 02 04 must not become FD 01 02 04.
        PatchCase{"N8PAHeaderlessLeftAlone", DeviceFamily::N8PA, {0x82, 0x04, 0x02, 0x04, 0xFC, 0x00}, {0, 1, 1},
                  std::nullopt},
        PatchCase{"N8PCHeaderlessLeftAlone", DeviceFamily::N8PC, Padded({0x82, 0x04, 0x02, 0x04, 0xFC, 0x00}, 224),
                  {1, 1, 1}, std::nullopt},
        PatchCase{"N8RBHeaderlessLeftAlone", DeviceFamily::N8RB, {0x82, 0x04, 0x02, 0x04, 0xFC, 0x00}, {2, 1, 1},
                  std::nullopt},
        // A second header is the one that counts when decoded: patching the first would show the old setting.
        PatchCase{"N8PADoubledHeaderLeftAlone", DeviceFamily::N8PA,
                  {0xFD, 0x01, 0xFD, 0x05, 0x82, 0x04, 0x02, 0x04, 0xFC, 0x00}, {1, 1, 1}, std::nullopt},
        PatchCase{"N8PCDoubledHeaderLeftAlone", DeviceFamily::N8PC,
                  {0xFD, 0x01, 0x82, 0x04, 0xFD, 0x00, 0x02, 0x04, 0xFC, 0x00}, {0, 1, 3}, std::nullopt},
        PatchCase{"N8RBDoubledHeaderLeftAlone", DeviceFamily::N8RB,
                  {0xFD, 0x80, 0xFE, 0x00, 0x30, 0xFD, 0x7F, 0xFC, 0x00}, {3, 1, 1}, std::nullopt},
        // An FD inside a step's value is no header.
        PatchCase{"N8PAHeaderByteInADelayIsNoHeader", DeviceFamily::N8PA,
                  {0xFD, 0x01, 0xFE, 0x00, 0xFD, 0xFC, 0x00}, {0, 1, 2}, Bytes{0xFD, 0x02, 0xFE, 0x00, 0xFD, 0xFC, 0x00}},
        PatchCase{"KeyboardCountToStop", DeviceFamily::R4K, {0x05, 0x00, 0x81, 0x04, 0x06}, {1, 1, 1},
                  Bytes{0x07, 0x05, 0xFF, 0x81, 0x04, 0x06}},
        PatchCase{"KeyboardContinueToCount", DeviceFamily::R4K, {0x08, 0x05, 0xFF, 0x81, 0x04, 0x06}, {0, 1, 4},
                  Bytes{0x05, 0x03, 0x81, 0x04, 0x06}},
        PatchCase{"KeyboardWithoutLoopSettingLeftAlone", DeviceFamily::R4K, {0x81, 0x04, 0x06}, {1, 1, 1},
                  std::nullopt}),
    testsupport::CaseName());

// The N8Px patch looks for a second loop header by stepping over the events
// as decoding reads them: an FD that is part of a step, after the zero that
// ends the code or cut off by the end of the data is no header; bytes the
// group does not know are passed one at a time, so an FD right after one is.
INSTANTIATE_TEST_SUITE_P(
    N8PxHeaderWalk, LoopPatch,
    ::testing::Values(
        PatchCase{"HeaderByteAsKeyValue", DeviceFamily::N8PA, {0xFD, 0x01, 0x82, 0xFD, 0x02, 0xFD, 0xFC, 0x00},
                  {0, 1, 5}, Bytes{0xFD, 0x05, 0x82, 0xFD, 0x02, 0xFD, 0xFC, 0x00}},
        PatchCase{"HeaderBytesInAMove", DeviceFamily::N8PA, {0xFD, 0x01, 0x04, 0xFD, 0xFD, 0xFC, 0x00}, {0, 1, 5},
                  Bytes{0xFD, 0x05, 0x04, 0xFD, 0xFD, 0xFC, 0x00}},
        PatchCase{"HeaderAfterTheZeroEnd", DeviceFamily::N8PC, {0xFD, 0x01, 0xA1, 0xFC, 0x00, 0xFD, 0x02},
                  {0, 1, 5}, Bytes{0xFD, 0x05, 0xA1, 0xFC, 0x00, 0xFD, 0x02}},
        PatchCase{"HeaderCutOffByTheEnd", DeviceFamily::N8PA, {0xFD, 0x01, 0xA1, 0xFD}, {0, 1, 5},
                  Bytes{0xFD, 0x05, 0xA1, 0xFD}},
        PatchCase{"SecondHeaderAfterAButton", DeviceFamily::N8RB, {0xFD, 0x01, 0xA1, 0xFD, 0x02, 0x21, 0xFC, 0x00},
                  {2, 1, 1}, std::nullopt},
        // FB is a one-axis move only in the T2W group's code.
        PatchCase{"SecondHeaderAfterAForeignByte", DeviceFamily::N8PA, {0xFD, 0x01, 0xFB, 0xFD, 0x03, 0xFC, 0x00},
                  {0, 1, 5}, std::nullopt},
        // FC ends the steps for the device, not the walk: only a zero does.
        PatchCase{"SecondHeaderAfterTheEndByte", DeviceFamily::N8PC, {0xFD, 0x01, 0xA1, 0xFC, 0xFD, 0x02, 0x00},
                  {0, 1, 5}, std::nullopt}),
    testsupport::CaseName());

// ---------------------------------------------------------------------------
// The size a room check measures: the encoded macro's, loop setting and ends
// included.

struct SizeCase : testsupport::NamedCase {
  DeviceFamily family;
  Rows rows;
  LoopSettings loop;
  size_t size;
};

class EncodedSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(EncodedSize, IsTheLengthOfTheEncodedMacro) {
  const SizeCase& c = GetParam();
  EXPECT_EQ(macros::EncodedSize(Traits(c.family), c.rows, c.loop), c.size);
  EXPECT_EQ(macros::EncodeMacroBytes(Traits(c.family), c.rows, c.loop).size(), c.size);
}

INSTANTIATE_TEST_SUITE_P(
    Macros, EncodedSize,
    ::testing::Values(
        SizeCase{"KeyboardCount", DeviceFamily::R4K, {{0x81, 0x04}, {0x04, 48}, {0x01, 0x04}}, {0, 1, 1}, 10},
        // The stop and continue settings take a byte more than the count.
        SizeCase{"KeyboardStop", DeviceFamily::R4K, {{0x81, 0x04}, {0x04, 48}, {0x01, 0x04}}, {1, 1, 1}, 11},
        // A move pair is one event of three bytes, a lone X row as well.
        SizeCase{"KeyboardMovePair", DeviceFamily::R4K, {{0x03, 1}, {0x03, 2}}, {0, 1, 1}, 6},
        SizeCase{"KeyboardLoneMove", DeviceFamily::R4K, {{0x03, 1}}, {0, 1, 1}, 6},
        SizeCase{"T2W", DeviceFamily::T2W, kMouseRows, {0, 1, 1}, 12},
        SizeCase{"T2WClick", DeviceFamily::T2W, {{0xA1, 0xA1}, {0xFE, 48}, {0x21, 0x21}}, {0, 1, 1}, 10},
        SizeCase{"T2W_Driver", DeviceFamily::T2W_Driver, kMouseRows, {0, 1, 1}, 13},
        SizeCase{"N8PAEmpty", DeviceFamily::N8PA, {}, {0, 1, 1}, 4},
        SizeCase{"N8RBClick", DeviceFamily::N8RB, {{0xA1, 0xA1}, {0xFE, 50}, {0x21, 0x21}}, {0, 1, 1}, 9},
        // Rows the group does not code take no bytes.
        SizeCase{"N8PCForeignRow", DeviceFamily::N8PC, {{0xFB, 3}}, {0, 1, 1}, 4}),
    testsupport::CaseName());

}  // namespace
