// Keyboard operations against the emulated keyboard.
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/device/DeviceOpsSupport.h"
#include "input/KeyCodes.h"
#include "tests/support/NamedCases.h"

namespace {

using namespace deviceopstest;
constexpr DeviceFamily kR4K = DeviceFamily::R4K;

class KeyboardOps : public DeviceOpsTest {
 protected:
  // Profile 0 of the device with these key codes (the rest keep the factory codes).
  static void PutKeys(std::initializer_list<std::pair<size_t, uint8_t>> keys, int32_t profile = 0) {
    std::array<uint8_t, 216> record{};
    ASSERT_EQ(Dll().Call_Device_GetProFileData(profile, record.data()), 0);
    for (auto [index, code] : keys) record[index] = code;
    ASSERT_EQ(Dll().Call_Device_WriteProFileData(profile, record.data()), 0);
  }
  static void PutMacro(int32_t slot, std::u16string_view name, uint8_t fill) {
    const auto field = BigEndianName(name, 32);
    std::array<uint8_t, 144> data{};
    data.fill(fill);
    ASSERT_EQ(Dll().Call_Device_WriteMacroData(slot, field.data(), data.data()), 0);
  }
  // The device's macro in a slot: its name, or "-" when the slot is empty.
  static std::u16string DeviceMacroName(int32_t slot) {
    std::array<uint8_t, 32> name{};
    std::array<uint8_t, 144> data{};
    if (Dll().Call_Device_GetMacroData(slot, name.data(), data.data()) != 0) return u"-";
    std::u16string text;
    for (size_t i = 0; i + 1 < name.size() && (name[i] | name[i + 1]); i += 2) {
      text.push_back(static_cast<char16_t>(name[i] | name[i + 1] << 8));
    }
    return text;
  }
  static KeyAssignmentPtr AddKey(size_t index, int32_t code, int32_t type = kKeyTypeKey, int profile = 0) {
    auto key = std::make_shared<KeyAssignment>();
    key->defaultCode = key->assignedCode = code;
    key->type = type;
    KeyMaps_R4K[static_cast<size_t>(profile)][KeyMapName(static_cast<int>(index))] = key;
    return key;
  }
};

TEST_F(KeyboardOps, LedRecordRoundTripsAndARefusedWriteIsReported) {
  DeviceState_R4K.ledSettings[1] = {3, 7, 2, 1};
  EXPECT_TRUE(Dll().WriteKeyboardLed(1));
  DeviceState_R4K.ledSettings[1] = {};
  ASSERT_TRUE(Dll().ReadKeyboardLed(1));
  const LedSettings_R4K& led = DeviceState_R4K.ledSettings[1];
  const std::array<int, 4> read = {led.type, led.speed, led.brightness, led.sync};
  EXPECT_EQ(read, (std::array<int, 4>{3, 7, 2, 1}));

  EMU(kR4K, emu_fail_call)("Device_WriteLedData", 1);
  EXPECT_FALSE(Dll().WriteKeyboardLed(0));
  EMU(kR4K, emu_fail_call)("Device_GetLedData", 1);
  EXPECT_FALSE(Dll().ReadKeyboardLed(0));
}

TEST_F(KeyboardOps, DecodeNamesEachKindOfCode) {
  const auto plain = AddKey(0, 0x10, kKeyTypeMacro);  // a stale type goes with a plain key
  const auto combo = AddKey(1, 0x11);
  const auto macro = AddKey(2, 0x12);
  const auto media = AddKey(3, 0x13);
  const auto unknown = AddKey(4, 0x14);
  unknown->displayName = u"old";
  PutMacro(3, u"Three", 0x33);
  std::array<uint8_t, 216> record{};
  ASSERT_EQ(Dll().Call_Device_GetProFileData(0, record.data()), 0);
  record[0] = 0x04;
  record[1] = 0xE0;
  record[152] = 0x81;
  record[153] = 0x04;
  record[2] = 0xC3;
  record[3] = 0xA4;
  record[4] = 0xC5;  // an empty macro slot names nothing
  ASSERT_EQ(Dll().Call_Device_WriteProFileData(0, record.data()), 0);

  ASSERT_TRUE(Dll().ReadKeyboardProfile(0));
  EXPECT_EQ(plain->displayName, HidUsageName(0x04));
  EXPECT_EQ(plain->type, kKeyTypeKey);
  EXPECT_EQ(combo->type, kKeyTypeCombination);
  EXPECT_EQ(combo->displayName, CombinationKeyText(0xE0, KeyProfileRecord_R4K::Parse(record)));
  EXPECT_FALSE(combo->displayName.IsEmpty());
  EXPECT_EQ(macro->type, kKeyTypeMacro);
  EXPECT_EQ(macro->displayName, u"Three");
  ASSERT_TRUE(macro->macro);
  EXPECT_EQ(macro->macro->data, std::vector<uint8_t>(144, 0x33));
  EXPECT_EQ(media->type, kKeyTypeMultimedia);
  EXPECT_EQ(media->displayName, u"Mute");
  EXPECT_EQ(unknown->displayName, u"old");
  EXPECT_EQ(unknown->assignedCode, 0xC5);
}

TEST_F(KeyboardOps, RefusedProfileReadChangesNothing) {
  const auto key = AddKey(0, 0x10);
  key->displayName = u"kept";
  EMU(kR4K, emu_fail_call)("Device_GetProFileData", 1);
  EXPECT_FALSE(Dll().ReadKeyboardProfile(0));
  EXPECT_EQ(key->assignedCode, 0x10);
  EXPECT_EQ(key->displayName, u"kept");
}

// Keys read in the order 0xC3, 0xC0 keep playing their own macros after a write-all.
TEST_F(KeyboardOps, MacrosKeepTheirSlotsThroughReadAndWriteAll) {
  PutMacro(0, u"Zero", 0x10);
  PutMacro(3, u"Three", 0x13);
  const auto first = AddKey(0, 0x04);
  const auto second = AddKey(1, 0x05);
  PutKeys({{0, 0xC3}, {1, 0xC0}});
  ASSERT_TRUE(Dll().ReadKeyboardProfile(0));
  ASSERT_EQ(DeviceMacroSlots_R4K.size(), 4u);
  EXPECT_EQ(DeviceMacroSlots_R4K[3], first->macro);
  EXPECT_EQ(DeviceMacroSlots_R4K[0], second->macro);

  EMU(kR4K, emu_clear_call_log)();
  ASSERT_TRUE(Dll().WriteKeyboardMacros());
  EXPECT_EQ(CountCalls(kR4K, "Device_WriteMacroData"), 2u);  // slots the program never read stay alone
  EXPECT_EQ(DeviceMacroName(0), u"Zero");
  EXPECT_EQ(DeviceMacroName(3), u"Three");
  EXPECT_EQ(DeviceMacroName(1), u"-");
}

TEST_F(KeyboardOps, TwoDeviceMacrosOfOneNameStayTwo) {
  PutMacro(1, u"Same", 0x01);
  PutMacro(2, u"Same", 0x02);
  const auto a = AddKey(0, 0x04);
  const auto b = AddKey(1, 0x05);
  PutKeys({{0, 0xC1}, {1, 0xC2}});
  ASSERT_TRUE(Dll().ReadKeyboardProfile(0));
  ASSERT_TRUE(a->macro && b->macro);
  EXPECT_NE(a->macro, b->macro);
  EXPECT_EQ(a->macro->data.front(), 0x01);
  EXPECT_EQ(b->macro->data.front(), 0x02);
  ASSERT_TRUE(Dll().WriteKeyboardMacros());
  std::array<uint8_t, 32> name{};
  std::array<uint8_t, 144> data{};
  ASSERT_EQ(Dll().Call_Device_GetMacroData(2, name.data(), data.data()), 0);
  EXPECT_EQ(data[0], 0x02);
}

TEST_F(KeyboardOps, AnEntryOfTheSameNameIsReusedAndACaseVariantReplacedAtItsSlot) {
  PutMacro(3, u"Demo", 0x44);
  auto held = std::make_shared<MacroEntry>();
  held->name = u"Demo";
  DeviceMacroSlots_R4K = {nullptr, nullptr, nullptr, held};
  KeyAssignment key;
  EXPECT_EQ(KeyboardMacroName(0xC3, key), u"Demo");
  EXPECT_EQ(key.macro, held);
  EXPECT_EQ(DeviceMacroSlots_R4K.size(), 4u);

  held->name = u"demo";
  EXPECT_EQ(KeyboardMacroName(0xC3, key), u"Demo");
  EXPECT_NE(key.macro, held);
  EXPECT_EQ(DeviceMacroSlots_R4K[3], key.macro);
  EXPECT_EQ(key.macro->name, u"Demo");

  EXPECT_TRUE(KeyboardMacroName(0xC6, key).IsEmpty());  // not a macro code
  EXPECT_TRUE(KeyboardMacroName(0xC4, key).IsEmpty());  // an empty slot
}

// A key the device now holds as a plain key code loses its macro link, so a
// later renumbering of the slots cannot bring back a macro the device dropped.
TEST_F(KeyboardOps, APlainCodeMakesKeysAndFnKeysPlainKeysWithoutAMacro) {
  auto stale = std::make_shared<MacroEntry>();
  stale->name = u"Gone";
  DeviceMacroSlots_R4K = {stale};
  const auto key = AddKey(0, 0x04, kKeyTypeMacro);
  key->macro = stale;
  auto fn = std::make_shared<KeyAssignment>();
  fn->defaultCode = 0x3A;
  fn->assignedCode = kKeyMacroCodeBase;
  fn->type = kKeyTypeMacro;
  fn->macro = stale;
  FnKeyMaps_R4K[0][base::CWideString(FnKeyNames[0])] = fn;
  std::array<uint8_t, 216> record{};
  ASSERT_EQ(Dll().Call_Device_GetProFileData(0, record.data()), 0);
  record[0] = 0x05;
  record[184] = 0x06;
  ASSERT_EQ(Dll().Call_Device_WriteProFileData(0, record.data()), 0);

  ASSERT_TRUE(Dll().ReadKeyboardProfile(0));
  for (const auto& entry : {key, fn}) {
    EXPECT_EQ(entry->type, kKeyTypeKey);
    EXPECT_EQ(entry->macro, nullptr);
  }
  EXPECT_EQ(key->displayName, HidUsageName(0x05));
  EXPECT_EQ(fn->displayName, HidUsageName(0x06));
  EXPECT_EQ(fn->assignedCode, 0x06);
}

// A slot whose macro keeps its name on the device may still have new steps.
TEST_F(KeyboardOps, AnEntryKeptAtItsSlotTakesTheDataJustRead) {
  auto held = std::make_shared<MacroEntry>();
  held->name = u"Demo";
  held->data = std::vector<uint8_t>(144, 0x11);
  DeviceMacroSlots_R4K = {nullptr, nullptr, held};
  PutMacro(2, u"Demo", 0x22);
  KeyAssignment key;
  ASSERT_EQ(KeyboardMacroName(0xC2, key), u"Demo");
  EXPECT_EQ(key.macro, held);
  EXPECT_EQ(held->data, std::vector<uint8_t>(144, 0x22));

  // The write-all sends what was read, not the old steps.
  ASSERT_TRUE(Dll().WriteKeyboardMacros());
  std::array<uint8_t, 32> name{};
  std::array<uint8_t, 144> data{};
  ASSERT_EQ(Dll().Call_Device_GetMacroData(2, name.data(), data.data()), 0);
  EXPECT_EQ(data[0], 0x22);
}

TEST_F(KeyboardOps, AMacroWithoutDataSendsAnEmptyDataField) {
  PutMacro(0, u"Full", 0x55);
  auto empty = std::make_shared<MacroEntry>();
  empty->name = u"Empty";
  DeviceMacroSlots_R4K = {empty};
  ASSERT_TRUE(Dll().WriteKeyboardMacros());
  EXPECT_EQ(DeviceMacroName(0), u"Empty");
  std::array<uint8_t, 32> name{};
  std::array<uint8_t, 144> data{};
  data.fill(0xEE);
  ASSERT_EQ(Dll().Call_Device_GetMacroData(0, name.data(), data.data()), 0);
  EXPECT_EQ(data, (std::array<uint8_t, 144>{}));
}

TEST_F(KeyboardOps, AFullLengthNameEndsWithItsField) {
  const std::u16string sixteen = u"ABCDEFGHIJKLMNOP";
  PutMacro(0, sixteen, 0);
  KeyAssignment key;
  EXPECT_EQ(KeyboardMacroName(0xC0, key), base::CWideString(sixteen));
}

TEST_F(KeyboardOps, AnFnKeySetBackToItsDefaultTakesTheDefault) {
  auto fn = std::make_shared<KeyAssignment>();
  fn->defaultCode = 0x3A;  // F1, what the factory record holds for FN_1
  fn->assignedCode = 0xC1;
  fn->type = kKeyTypeKey;
  fn->displayName = u"old macro";
  FnKeyMaps_R4K[0][u"FN_1"] = fn;
  ASSERT_TRUE(Dll().ReadKeyboardProfile(0));
  EXPECT_EQ(fn->assignedCode, 0x3A);
  EXPECT_EQ(fn->displayName, u"F1");
}

TEST_F(KeyboardOps, ProfileWriteBuildsTheRecord) {
  AddKey(0, 0x04)->assignedCode = 0x1E;
  AddKey(2, 0x05)->assignedCode = 0x1E0;  // only the low byte is sent
  AddKey(3, 0x06);  // three keys, the last at byte 3
  ComboCodes_R4K = {0x8104, 0x0203};
  auto fn = std::make_shared<KeyAssignment>();
  fn->assignedCode = 0xA4;
  FnKeyMaps_R4K[1][u"FN_1"] = fn;
  AddKey(0, 0x06, kKeyTypeKey, 1)->assignedCode = 0x07;
  ASSERT_TRUE(Dll().WriteKeyboardProfile(1));
  std::array<uint8_t, 216> record{};
  ASSERT_EQ(Dll().Call_Device_GetProFileData(1, record.data()), 0);
  EXPECT_EQ(record[0], 0x07);
  EXPECT_EQ(record[152], 0x81);
  EXPECT_EQ(record[153], 0x04);
  EXPECT_EQ(record[154], 0x02);
  EXPECT_EQ(record[155], 0x03);
  EXPECT_EQ(record[184], 0xA4);

  ASSERT_TRUE(Dll().WriteKeyboardProfile(0));
  ASSERT_EQ(Dll().Call_Device_GetProFileData(0, record.data()), 0);
  EXPECT_EQ(record[0], 0x1E);
  EXPECT_EQ(record[1], 0x00);  // a missing key
  EXPECT_EQ(record[2], 0xE0);
  EXPECT_EQ(record[3], 0x06);  // at its own position, past the map's key count
}

// ---- Keys the page does not lay out ----

using Record = std::array<uint8_t, KeyProfileRecord_R4K::kSize>;

// The positions where two records differ, as "position: expected -> actual",
// so a failure names the bytes rather than dumping both records.
std::vector<std::string> Differences(const Record& expected, const Record& actual) {
  std::vector<std::string> out;
  for (size_t i = 0; i < expected.size(); ++i) {
    if (expected[i] == actual[i]) continue;
    char line[32];
    std::snprintf(line, sizeof line, "%zu: %02X -> %02X", i, expected[i], actual[i]);
    out.emplace_back(line);
  }
  return out;
}

// The keys a page lays out: record positions of keys and FN keys (0 is FN_1).
struct LayoutCase : testsupport::NamedCase {
  std::vector<size_t> keys;
  std::vector<size_t> fnKeys;
  size_t changed;  // the record byte of the laid-out key the user changes
};

class KeysOutsideTheLayout : public KeyboardOps, public ::testing::WithParamInterface<LayoutCase> {
 protected:
  // A code of the user's own at every position, never the key's position
  // itself and never a macro or combination code.
  static uint8_t OwnCode(size_t position, int32_t profile) {
    return static_cast<uint8_t>((position * 5 + 0x11 + static_cast<size_t>(profile)) & 0x7F);
  }
  static Record DeviceRecord(int32_t profile) {
    Record record{};
    EXPECT_EQ(Dll().Call_Device_GetProFileData(profile, record.data()), 0);
    return record;
  }
  // Both profiles set up by the user: own codes on every key and FN key, a
  // combination key (0x97, entry 0) and a macro key (0x96) that no layout
  // holds, two combinations, and bytes past the FN keys.
  static void PutOwnRecords() {
    for (int32_t profile = 0; profile < 2; ++profile) {
      Record record{};
      for (size_t i = 0; i < KeyProfileRecord_R4K::kKeyCount; ++i) record[i] = OwnCode(i, profile);
      for (size_t k = 0; k < KeyProfileRecord_R4K::kFnCount; ++k) {
        const size_t at = KeyProfileRecord_R4K::kFnOffset + k;
        record[at] = OwnCode(at, profile);
      }
      record[0x96] = 0xC3;
      record[0x97] = 0xE0;
      record[KeyProfileRecord_R4K::kComboOffset] = 0x81;  // Ctrl+A
      record[KeyProfileRecord_R4K::kComboOffset + 1] = 0x04;
      record[KeyProfileRecord_R4K::kComboOffset + 30] = 0x04;  // A then B
      record[KeyProfileRecord_R4K::kComboOffset + 31] = 0x05;
      for (size_t t = KeyProfileRecord_R4K::kTailOffset; t < KeyProfileRecord_R4K::kSize; ++t) {
        record[t] = static_cast<uint8_t>(0xA0 + t - KeyProfileRecord_R4K::kTailOffset + profile);
      }
      ASSERT_EQ(Dll().Call_Device_WriteProFileData(profile, record.data()), 0);
    }
  }
  // The maps of both profiles as the page loads them: the laid-out keys only,
  // each with its factory code.
  static void LayOut(const LayoutCase& c) {
    for (int profile = 0; profile < 2; ++profile) {
      for (size_t i : c.keys) AddKey(i, static_cast<int32_t>(i), kKeyTypeKey, profile);
      for (size_t k : c.fnKeys) {
        auto fn = std::make_shared<KeyAssignment>();
        fn->defaultCode = fn->assignedCode = 0x3A + static_cast<int32_t>(k);
        FnKeyMaps_R4K[static_cast<size_t>(profile)][base::CWideString(FnKeyNames[k])] = fn;
      }
    }
  }
  static KeyAssignment& LaidOutKey(size_t position, int32_t profile) {
    const auto p = static_cast<size_t>(profile);
    if (position >= KeyProfileRecord_R4K::kFnOffset) {
      return *FnKeyMaps_R4K[p].at(base::CWideString(FnKeyNames[position - KeyProfileRecord_R4K::kFnOffset]));
    }
    return *KeyMaps_R4K[p].at(KeyMapName(static_cast<int>(position)));
  }
  static void WriteAll() {
    ASSERT_TRUE(Dll().WriteKeyboardProfile(0));
    ASSERT_TRUE(Dll().WriteKeyboardProfile(1));
  }
};

TEST_P(KeysOutsideTheLayout, KeepTheKeyboardsOwnCodesThroughReadAndWriteAll) {
  PutOwnRecords();
  LayOut(GetParam());
  const Record before0 = DeviceRecord(0), before1 = DeviceRecord(1);

  ASSERT_TRUE(Dll().ReadKeyboardProfiles());
  WriteAll();
  EXPECT_EQ(Differences(before0, DeviceRecord(0)), std::vector<std::string>{});
  EXPECT_EQ(Differences(before1, DeviceRecord(1)), std::vector<std::string>{});
}

TEST_P(KeysOutsideTheLayout, AChangedLaidOutKeyIsWrittenAndNothingElse) {
  const LayoutCase& c = GetParam();
  PutOwnRecords();
  LayOut(c);
  Record expected0 = DeviceRecord(0);
  const Record before1 = DeviceRecord(1);

  ASSERT_TRUE(Dll().ReadKeyboardProfiles());
  LaidOutKey(c.changed, 0).assignedCode = 0x2C;
  expected0[c.changed] = 0x2C;
  WriteAll();
  EXPECT_EQ(Differences(expected0, DeviceRecord(0)), std::vector<std::string>{});
  EXPECT_EQ(Differences(before1, DeviceRecord(1)), std::vector<std::string>{});
}

std::vector<size_t> FirstKeys(size_t count) {
  std::vector<size_t> keys(count);
  for (size_t i = 0; i < count; ++i) keys[i] = i;
  return keys;
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, KeysOutsideTheLayout,
    ::testing::Values(LayoutCase{{"FirstEightySevenKeysAndEveryFnKey"},
                                 FirstKeys(87),
                                 FirstKeys(KeyProfileRecord_R4K::kFnCount),
                                 0x56},
                      // Fewer names than their positions: each lies past the map's size.
                      LayoutCase{{"ScatteredKeysPastTheMapSize"}, {0x03, 0x2A, 0x61, 0x95}, {11}, 0x95},
                      LayoutCase{{"FnKeysOnly"}, {}, {2, 11}, KeyProfileRecord_R4K::kFnOffset + 11}),
    testsupport::CaseName());

// Without a read there is nothing of the keyboard's to keep: the record is
// the maps' keys over zeros, even when the other profile was read.
TEST_F(KeysOutsideTheLayout, AProfileNeverReadIsBuiltOverZeros) {
  PutOwnRecords();
  AddKey(0x95, 0x95)->assignedCode = 0x2C;
  AddKey(0x95, 0x95, kKeyTypeKey, 1);
  ASSERT_TRUE(Dll().ReadKeyboardProfile(1));

  ASSERT_TRUE(Dll().WriteKeyboardProfile(0));
  Record expected{};
  expected[0x95] = 0x2C;
  EXPECT_EQ(Differences(expected, DeviceRecord(0)), std::vector<std::string>{});
}

TEST_F(KeyboardOps, OnlyAResultOfMinusOneStopsTheMacroWrite) {
  for (int i = 0; i < 3; ++i) {
    auto macro = std::make_shared<MacroEntry>();
    macro->name = u"M" + base::CWideString::Format(u"%d", i);
    DeviceMacroSlots_R4K.push_back(macro);
  }
  EMU(kR4K, emu_fail_call)("Device_WriteMacroData", 1);
  EXPECT_TRUE(Dll().WriteKeyboardMacros());
  EXPECT_EQ(CountCalls(kR4K, "Device_WriteMacroData"), 3u);

  EMU(kR4K, emu_fail_call)("Device_WriteMacroData", 0);
  EMU(kR4K, emu_clear_call_log)();
  const int32_t slot = 1;
  EMU(kR4K, emu_fail_call_ex)("Device_WriteMacroData", -1, 1, &slot);
  EXPECT_FALSE(Dll().WriteKeyboardMacros());
  EXPECT_EQ(CountCalls(kR4K, "Device_WriteMacroData"), 2u);

  DeviceMacroSlots_R4K.clear();
  EMU(kR4K, emu_clear_call_log)();
  EXPECT_TRUE(Dll().WriteKeyboardMacros());
  EXPECT_EQ(CountCalls(kR4K, "Device_WriteMacroData"), 0u);
}

}  // namespace
