/*
 * Checks the byte layouts of the device records: the 216-byte key profile record, the button
 * binding with its macro address, the ranges of key codes and the four state bytes of the driver
 * mouse. The key tests build assignment maps with the helpers below, pass them through
 * BuildKeyProfileRecord and Serialize, and compare bytes at fixed offsets. The other tests fill
 * records or images by hand, convert them and compare the outcome. Expected bytes are written out
 * or computed here, so a moved field shows up as a wrong offset.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "device/Families.h"
#include "device/Records.h"
#include "device/SettingsBuffers.h"

namespace {

using base::CWideString;

KeyAssignmentPtr KeyWithCode(int32_t code) {
  auto key = std::make_shared<KeyAssignment>();
  key->assignedCode = code;
  return key;
}

// Entry i is filed under KeyMapName(i), so a count of 152 gives KB_00 to KB_97. codeOf is a plain
// function pointer: a lambda passed here must capture nothing.
KeyAssignmentMap KeyMapOf(size_t count, int32_t (*codeOf)(size_t)) {
  KeyAssignmentMap map;
  for (size_t i = 0; i < count; ++i) map[KeyMapName(static_cast<int>(i))] = KeyWithCode(codeOf(i));
  return map;
}

// Key 0 gives 0x103 and is stored as 0x03; key 151 gives 0x524 and is stored as 0x24. The step of
// 7 shares no factor with 256, so all 152 low bytes differ and two swapped positions would be
// noticed.
int32_t CodeForKey(size_t i) { return static_cast<int32_t>(0x100 + (i * 7 + 3)); }  // high byte must be dropped

// The offsets used by these tests are 0 to 151 for keys, 152 to 183 for 16 two-byte combinations
// and 184 to 195 for 12 Fn keys. Bytes 196 to 215 stay zero when a record is built from the maps.
TEST(KeyProfileRecord, FullKeyMapFillsKeyAreaAndLeavesCombinationAreaToTheTable) {
  const KeyAssignmentMap keys = KeyMapOf(152, CodeForKey);
  const KeyProfileRecord_R4K record = BuildKeyProfileRecord(keys, {}, {});
  const auto bytes = record.Serialize();
  ASSERT_EQ(bytes.size(), 216u);
  for (size_t i = 0; i < 152; ++i) EXPECT_EQ(bytes[i], static_cast<uint8_t>(CodeForKey(i) & 0xFF)) << i;
  for (size_t i = 152; i < 216; ++i) EXPECT_EQ(bytes[i], 0) << i;
}

TEST(KeyProfileRecord, KeysBeyond152AreCutInsteadOfOverwritingCombinations) {
  // Without the cut, keys 152 to 159 would put 0x55 into the first four combination pairs.
  const KeyAssignmentMap keys = KeyMapOf(160, [](size_t) { return int32_t{0x55}; });
  const auto bytes = BuildKeyProfileRecord(keys, {}, {0x8104}).Serialize();
  EXPECT_EQ(bytes[151], 0x55);
  EXPECT_EQ(bytes[152], 0x81);
  EXPECT_EQ(bytes[153], 0x04);
  EXPECT_EQ(bytes[154], 0x00);
}

TEST(KeyProfileRecord, CombinationsAreBigEndianPairsAndFnKeysFollow) {
  std::vector<int32_t> combos = {0x8104};
  // The high byte is n and the low byte 0x20 + n: n = 1 gives 0x0121, n = 15 gives 0x0F2F. The
  // checks below can therefore work out both bytes from n.
  for (int n = 1; n < 16; ++n) combos.push_back(0x0100 * n + 0x20 + n);
  combos.push_back(0x7777);  // a 17th entry has no place in the record

  KeyAssignmentMap fn;
  for (size_t k = 0; k < 12; ++k) fn[CWideString(FnKeyNames[k])] = KeyWithCode(static_cast<int32_t>(0xF0 + k));

  const auto bytes = BuildKeyProfileRecord({}, fn, combos).Serialize();
  EXPECT_EQ(bytes[152], 0x81);
  EXPECT_EQ(bytes[153], 0x04);
  for (size_t n = 1; n < 16; ++n) {
    EXPECT_EQ(bytes[152 + 2 * n], n) << n;
    EXPECT_EQ(bytes[153 + 2 * n], 0x20 + n) << n;
  }
  // 184 is 152 plus 16 pairs of two bytes.
  for (size_t k = 0; k < 12; ++k) EXPECT_EQ(bytes[184 + k], 0xF0 + k) << k;
  for (size_t i = 196; i < 216; ++i) EXPECT_EQ(bytes[i], 0) << i;
}

TEST(KeyProfileRecord, MissingKeysLeaveZeroAndIndexIsTakenFromTheName) {
  // Three entries, but "KB_01" is absent: byte 1 stays 0, while "KB_05" is
  // written at its own position although the map holds only three keys.
  KeyAssignmentMap keys;
  keys[KeyMapName(0)] = KeyWithCode(0x04);
  keys[KeyMapName(2)] = KeyWithCode(0x06);
  keys[KeyMapName(5)] = KeyWithCode(0x09);
  const auto bytes = BuildKeyProfileRecord(keys, {}, {}).Serialize();
  EXPECT_EQ(bytes[0], 0x04);
  EXPECT_EQ(bytes[1], 0x00);
  EXPECT_EQ(bytes[2], 0x06);
  EXPECT_EQ(bytes[5], 0x09);
}

TEST(KeyProfileRecord, ParseReadsBackWhatSerializeWrote) {
  KeyProfileRecord_R4K record;
  for (size_t i = 0; i < record.keyCodes.size(); ++i) record.keyCodes[i] = static_cast<uint8_t>(i ^ 0x5A);
  for (size_t n = 0; n < record.comboCodes.size(); ++n) record.comboCodes[n] = static_cast<uint16_t>(0x8100 + n * 3);
  for (size_t k = 0; k < record.fnCodes.size(); ++k) record.fnCodes[k] = static_cast<uint8_t>(0xC0 + k);
  for (size_t t = 0; t < record.tail.size(); ++t) record.tail[t] = static_cast<uint8_t>(0xA0 + t);
  const auto bytes = record.Serialize();
  EXPECT_EQ(bytes[KeyProfileRecord_R4K::kTailOffset], 0xA0);
  EXPECT_EQ(bytes.back(), 0xA0 + record.tail.size() - 1);
  EXPECT_EQ(KeyProfileRecord_R4K::Parse(bytes), record);

  // A short buffer reads as if zero-filled.
  const std::vector<uint8_t> shortBuffer(bytes.begin(), bytes.begin() + 153);
  // 153 bytes hold the key area and just the high byte of the first combination. Its missing low
  // byte reads as 0, which gives 0x8100; the next pair is missing altogether and gives 0.
  const auto parsed = KeyProfileRecord_R4K::Parse(shortBuffer);
  EXPECT_EQ(parsed.keyCodes, record.keyCodes);
  EXPECT_EQ(parsed.comboCodes[0], 0x8100);
  EXPECT_EQ(parsed.comboCodes[1], 0);
  EXPECT_EQ(parsed.fnCodes[0], 0);
}

TEST(KeyMapNameRecords, AreUpperCaseTwoDigitHex) {
  EXPECT_EQ(KeyMapName(0), u"KB_00");
  EXPECT_EQ(KeyMapName(0x0A), u"KB_0A");
  EXPECT_EQ(KeyMapName(151), u"KB_97");
}

struct SlotCase {
  int32_t slot;
  uint8_t b1;
  uint8_t b2;
};

TEST(ButtonBindingRecords, N8PxMacroBindingCarriesTheSlotBigEndian) {
  // Slot 300 is 0x012C, so b1 is 0x01 and b2 is 0x2C. 255 and 256 lie on both sides of the carry
  // into b1, and 0xFFFF is the largest slot two bytes can hold.
  const SlotCase cases[] = {{300, 0x01, 0x2C}, {0, 0x00, 0x00}, {255, 0x00, 0xFF}, {256, 0x01, 0x00}, {0xFFFF, 0xFF, 0xFF}};
  for (const SlotCase& c : cases) {
    const ButtonBinding binding = MakeN8PxMacroBinding(c.slot, 4);
    EXPECT_EQ(binding.type, 16) << c.slot;
    EXPECT_EQ(binding.b1, c.b1) << c.slot;
    EXPECT_EQ(binding.b2, c.b2) << c.slot;
    EXPECT_EQ(binding.b3, 0) << c.slot;
    EXPECT_EQ(binding.buttonIndex, 4);
    // Reading the address back must undo the split: 0x01 * 256 + 0x2C is 300 again.
    EXPECT_EQ(BindingMacroAddress(binding), c.slot);
    EXPECT_TRUE(IsN8PxMacroBinding(binding));
  }
}

// A new binding is all zero: type 0, no bytes, the first button.
static_assert(ButtonBinding{}.type == 0 && (ButtonBinding{}.b1 | ButtonBinding{}.b2 | ButtonBinding{}.b3) == 0 &&
              ButtonBinding{}.buttonIndex == 0);

TEST(ButtonBindingRecords, T2WMacroTypesAreSixAndFourteenAndN8PxSixteen) {
  // Going through the whole range of the type byte also catches a value that is accepted by
  // mistake.
  for (int type = 0; type < 256; ++type) {
    ButtonBinding b;
    b.type = static_cast<uint8_t>(type);
    EXPECT_EQ(IsT2WMacroBinding(b), type == 6 || type == 14) << type;
    EXPECT_EQ(IsN8PxMacroBinding(b), type == 16) << type;
  }
}

TEST(KeyAssignmentRecords, RangesOfAssignedCodes) {
  struct Case {
    int32_t code;
    bool macro, combo, media;
  };
  // Each range is tested at its two ends and just outside them: 0xC0 to 0xC5 for macros, 0xE0 to
  // 0xEF for combinations, 0xA0 to 0xB7 for media keys.
  const Case cases[] = {{0xBF, false, false, false}, {0xC0, true, false, false}, {0xC5, true, false, false},
                        {0xC6, false, false, false}, {0xE0, false, true, false}, {0xEF, false, true, false},
                        {0xF0, false, false, false}, {0x9F, false, false, false}, {0xA0, false, false, true},
                        {0xB7, false, false, true},  {0xB8, false, false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(IsKeyMacroCode(c.code), c.macro) << c.code;
    EXPECT_EQ(IsKeyComboCode(c.code), c.combo) << c.code;
    EXPECT_EQ(IsMediaCode(c.code), c.media) << c.code;
  }
}

// The fire buffers are as long as the libraries' fire records.
static_assert(std::tuple_size_v<decltype(FireRecord_N8PC::fireBuffer)> == 32);
static_assert(std::tuple_size_v<decltype(FireRecord_N8PA::fireBuffer)> == 24);
static_assert(std::tuple_size_v<decltype(FireRecord_T2W::fireMacro)> == 3);

TEST(DriverTempDataRecord, DefaultsAndPlaceInTheDriverImage) {
  EXPECT_EQ(DriverTempData::Defaults().ToBytes(), (std::array<uint8_t, 4>{0x01, 0x02, 0xFF, 0x04}));

  std::vector<uint8_t> image(Family(DeviceFamily::T2W_Driver).imageSize, 0);
  // The 0xEE at 159 and 164 are guards around the four state bytes; a read shifted by one would
  // bring one of them into the result.
  image[159] = 0xEE;
  image[160] = 3;
  image[161] = 0x12;
  image[162] = 0x34;
  image[163] = 0x56;
  image[164] = 0xEE;
  const auto temp = DriverTempData::FromDeviceImage(image);
  ASSERT_TRUE(temp.has_value());
  EXPECT_EQ(temp->ToBytes(), (std::array<uint8_t, 4>{3, 0x12, 0x34, 0x56}));
  EXPECT_EQ(temp->activeDpiLevel, 3);

  // The image now ends after byte 162, so the fourth state byte is missing and no partly filled
  // record may come back.
  image.resize(163);
  EXPECT_FALSE(DriverTempData::FromDeviceImage(image).has_value());
  const std::array<uint8_t, 3> three = {1, 2, 3};
  EXPECT_FALSE(DriverTempData::FromBytes(three).has_value());
}

TEST(DriverTempDataRecord, ByteNumbersReachTheBytesInTheirFileOrder) {
  DriverTempData temp = DriverTempData::FromBytes(std::array<uint8_t, 4>{3, 0x12, 0x34, 0x56}).value();
  const DriverTempData& constTemp = temp;
  for (size_t byte = 0; byte < DriverTempData::kSize; ++byte) EXPECT_EQ(constTemp[byte], temp.ToBytes()[byte]) << byte;
  // Writing by number changes the record itself, so the named field for byte 0 follows.
  temp[0] = 5;
  temp[3] = 0x99;
  EXPECT_EQ(temp.ToBytes(), (std::array<uint8_t, 4>{5, 0x12, 0x34, 0x99}));
  EXPECT_EQ(temp.activeDpiLevel, 5);
  EXPECT_THROW(temp[4], std::out_of_range);
  // The cast gives the largest size_t, so the bound has to hold for huge indexes as well as for
  // the first one past the end.
  EXPECT_THROW(constTemp[static_cast<size_t>(-1)], std::out_of_range);
}

}  // namespace
