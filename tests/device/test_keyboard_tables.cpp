// The keyboard's shared combination table and macro slots: the read's
// rebuild, the key dialog's changes and their refusals, the renumbering
// order; and the keyboard's image calls, against the emulated keyboard.
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "device/KeyboardTables.h"
#include "input/KeyCodes.h"
#include "tests/device/DeviceOpsSupport.h"
#include "tests/support/NamedCases.h"

namespace {

using namespace deviceopstest;
using device::KeyboardKeyRef;
using device::KeyChangeResult;
// Exercises the keyboard's key assignments at two levels. The first half builds key maps and
// shared tables by hand, calls the renumbering or ApplyKeyAssignment on them, and compares the
// buffers. The second half puts raw profile records or images into the emulated keyboard, runs the
// program's read and write calls, and reads the result back from the device. A combination key's
// code is a position in a table and may change on a rewrite, so the device tests compare what keys
// play, and compare raw records where the layout must survive too. Codes already on the device
// must be captured before the read or change under test.
constexpr DeviceFamily kR4K = DeviceFamily::R4K;
using Record = std::array<uint8_t, KeyProfileRecord_R4K::kSize>;

// ---- Helpers over the buffers ----

using Where = KeyboardKeyRef;

// The profile number indexes the arrays unchecked, so a Where must name an existing profile. The
// reference points into kb itself, and adding through it changes the buffers.
KeyAssignmentMap& MapOf(SettingsBuffers_R4K& kb, const Where& at) {
  return at.fnKey ? kb.fnKeyMaps[static_cast<size_t>(at.profile)] : kb.keyMaps[static_cast<size_t>(at.profile)];
}

// Replaces a key already stored under the name. The returned reference stays good after the local
// pointer is gone because the map shares ownership, but it ends when the entry is replaced. The
// default name is decimal, so code 0x0A gives "key 10".
KeyAssignment& PutKey(SettingsBuffers_R4K& kb, const Where& at, int32_t defaultCode) {
  auto key = std::make_shared<KeyAssignment>();
  key->defaultCode = key->assignedCode = defaultCode;
  key->defaultName = key->displayName = base::CWideString::Format(u"key %d", defaultCode);
  MapOf(kb, at)[at.name] = key;
  return *key;
}

// Uses at() and not operator[], so looking for a key the map lacks does not add an empty entry
// that later loops would dereference.
KeyAssignment& KeyAt(SettingsBuffers_R4K& kb, const Where& at) { return *MapOf(kb, at).at(at.name); }

// Here code is the key's own code, kKeyComboCodeBase plus an entry number, not the two-byte
// combination. The text is what ties the key to its table entry, so it must match the entry's text
// exactly. Edited keys pass 0, since their entry is not known until the change is applied.
void MakeCombination(KeyAssignment& key, const base::CWideString& text, int32_t code) {
  key.type = kKeyTypeCombination;
  key.displayName = text;
  key.assignedCode = code;
}

// The key shares ownership of the macro, and the tests recognise a macro by its pointer. The code
// passed in may be stale or 0; key.macro still says which macro is meant.
void MakeMacroKey(KeyAssignment& key, const MacroEntryPtr& macro, int32_t code) {
  key.type = kKeyTypeMacro;
  key.macro = macro;
  key.displayName = macro->name;
  key.assignedCode = code;
}

MacroEntryPtr Macro(const base::CWideString& name) {
  auto macro = std::make_shared<MacroEntry>();
  macro->name = name;
  return macro;
}

// Everything a refused change must leave alone, in one comparable value.
struct Snapshot {
  // Type, assigned code, macro and display name, in map order. The macro is held as a bare address
  // that the snapshot does not keep alive, so compare snapshots while something else still owns
  // the macros. Names and default codes are not recorded, though an added or removed key shows up
  // as a different length.
  std::vector<std::tuple<int32_t, int32_t, MacroEntry*, base::CWideString>> keys;
  std::vector<int32_t> comboCodes;
  std::vector<base::CWideString> comboTexts;
  std::vector<MacroEntry*> slots;
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

// Walks the two kinds of map in a fixed order, so equal buffers give equal vectors. Slots are
// copied as addresses in slot order, which means that a mere reordering of the slots counts as a
// change.
Snapshot Snap(const SettingsBuffers_R4K& kb) {
  Snapshot s;
  for (const auto* maps : {&kb.keyMaps, &kb.fnKeyMaps}) {
    for (const KeyAssignmentMap& map : *maps) {
      for (const auto& [name, key] : map) {
        s.keys.emplace_back(key->type, key->assignedCode, key->macro.get(), key->displayName);
      }
    }
  }
  s.comboCodes = kb.comboCodes;
  s.comboTexts = kb.comboTexts;
  for (const MacroEntryPtr& slot : kb.deviceMacroSlots) s.slots.push_back(slot.get());
  return s;
}

// ---- The renumbering order ----

// One key's part in a renumbering: it holds item `item` (a macro or a
// combination) before, and the code it must hold after.
struct Holder {
  Where at;
  int item;
  // An offset from kKeyMacroCodeBase or kKeyComboCodeBase, so that one list of holders serves both
  // kinds of renumbering.
  int32_t expected;
};
struct OrderCase : testsupport::NamedCase {
  bool macros;  // false: combinations
  std::vector<Holder> holders;
  std::vector<int> expectedTable;  // the items, by slot or entry
};

class RenumberOrder : public ::testing::TestWithParam<OrderCase> {};

// Keys of all four maps, in an order that is not the visit order, holding
// codes that are all out of date; item 5 is held by no key.
const std::vector<Holder> kHolders = {
    {{0, false, u"KB_10"}, 0, 1}, {{0, false, u"KB_02"}, 1, 0}, {{1, true, u"FN_1"}, 0, 1},
    {{1, false, u"KB_01"}, 2, 2}, {{0, true, u"FN_2"}, 3, 4},   {{0, true, u"FN_10"}, 4, 3},
};

// The key maps are visited before the FN maps, profile 0 before 1, names compared as text. KB_02
// brings item 1, KB_10 item 0, KB_01 of profile 1 item 2, then FN_10 item 4 ahead of FN_2 with
// item 3. FN_1 of profile 1 comes last and shares item 0's entry, which gives the table 1, 0, 2,
// 4, 3. Item 5 has no holder and drops out.
TEST_P(RenumberOrder, CodesFollowTheFourMapsInTheirTextOrder) {
  const OrderCase& c = GetParam();
  SettingsBuffers_R4K kb;
  std::vector<MacroEntryPtr> macros;
  for (int item = 0; item < 6; ++item) {
    macros.push_back(Macro(base::CWideString::Format(u"M%d", item)));
    kb.comboTexts.push_back(base::CWideString::Format(u"Combo %d", item));
    kb.comboCodes.push_back(0x8100 + item);
    kb.deviceMacroSlots.push_back(macros.back());
  }
  // Out of date: every key points at the last entry.
  for (const Holder& h : c.holders) {
    KeyAssignment& key = PutKey(kb, h.at, 0x04);
    if (c.macros) {
      // With each holder on entry 5, the old code says nothing about the item. The right result
      // can come only from the macro pointer here, or from the display text in the other branch.
      MakeMacroKey(key, macros[static_cast<size_t>(h.item)], kKeyMacroCodeBase + 5);
    } else {
      MakeCombination(key, kb.comboTexts[static_cast<size_t>(h.item)], kKeyComboCodeBase + 5);
    }
  }
  PutKey(kb, {0, false, u"KB_00"}, 0x2C);  // a plain key stays as it is

  const device::RenumberResult result = c.macros ? device::RenumberDeviceMacros(kb) : device::RenumberCombinations(kb);
  EXPECT_EQ(result.keysReset, 0u);
  const int32_t base = c.macros ? kKeyMacroCodeBase : kKeyComboCodeBase;
  for (const Holder& h : c.holders) {
    EXPECT_EQ(KeyAt(kb, h.at).assignedCode, base + h.expected) << h.at.name.ToUtf8();
  }
  EXPECT_EQ(KeyAt(kb, {0, false, u"KB_00"}).assignedCode, 0x2C);
  if (c.macros) {
    std::vector<MacroEntryPtr> expected;
    for (int item : c.expectedTable) expected.push_back(macros[static_cast<size_t>(item)]);
    // Shared pointers compare by address, so this checks that the slots hold the very same macro
    // objects and not copies with equal names.
    EXPECT_EQ(kb.deviceMacroSlots, expected);
  } else {
    std::vector<base::CWideString> texts;
    std::vector<int32_t> codes;
    for (int item : c.expectedTable) {
      texts.push_back(base::CWideString::Format(u"Combo %d", item));
      codes.push_back(0x8100 + item);  // each combination keeps its own code
    }
    EXPECT_EQ(kb.comboTexts, texts);
    EXPECT_EQ(kb.comboCodes, codes);
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, RenumberOrder,
                         ::testing::Values(OrderCase{{"MacroSlots"}, true, kHolders, {1, 0, 2, 4, 3}},
                                           OrderCase{{"Combinations"}, false, kHolders, {1, 0, 2, 4, 3}}),
                         testsupport::CaseName());

// Seven macros compete for six slots. KB_00 to KB_05 are visited first and take them, so KB_06 is
// the one reset, back to its default 0x04 + 6 = 0x0A. The slot list starts empty, so the
// renumbering has to build it from the keys.
TEST(KeyboardTables, AKeyTheTablesCannotHoldGoesBackToItsDefault) {
  SettingsBuffers_R4K kb;
  for (int i = 0; i < 7; ++i) {
    MakeMacroKey(PutKey(kb, {0, false, KeyMapName(i)}, 0x04 + i), Macro(base::CWideString::Format(u"M%d", i)),
                 kKeyMacroCodeBase);
  }
  // This reference is read again after both renumberings, so the test relies on a reset changing
  // the key object in place rather than putting a new one in the map.
  KeyAssignment& unknown = PutKey(kb, {1, false, u"KB_00"}, 0x30);
  MakeCombination(unknown, u"Ctrl+Q", kKeyComboCodeBase);  // the table has no code for it

  EXPECT_EQ(device::RenumberDeviceMacros(kb).keysReset, 1u);
  EXPECT_EQ(device::RenumberCombinations(kb).keysReset, 1u);
  const KeyAssignment& seventh = KeyAt(kb, {0, false, u"KB_06"});
  EXPECT_EQ(seventh.type, kKeyTypeKey);
  EXPECT_EQ(seventh.assignedCode, 0x0A);
  EXPECT_EQ(seventh.macro, nullptr);
  EXPECT_EQ(seventh.displayName, u"key 10");
  EXPECT_EQ(unknown.type, kKeyTypeKey);
  EXPECT_EQ(unknown.assignedCode, 0x30);
  EXPECT_EQ(kb.deviceMacroSlots.size(), 6u);
  EXPECT_TRUE(kb.comboTexts.empty());
}

// ---- The key dialog's changes ----

// Keys KB_00 .. KB_0F of profile 0 hold sixteen different combinations
// (for the macros: KB_00 .. KB_05 hold six different macros), KB_20 shares
// KB_00's, KB_21 is a plain key, and profile 1's FN map holds FN_1 alone.
struct ChangeCase : testsupport::NamedCase {
  Where edited;
  // A value of -1 stands for item 16 in the combination tests and item 6 in the macro tests, the
  // first one past a full table.
  int newItem;  // -1: an item no key holds yet
  KeyChangeResult expected;
};

class KeyChange : public ::testing::Test {
 protected:
  void SetUp() override {
    PutKey(kb_, {0, false, u"KB_21"}, 0x21);
    PutKey(kb_, {1, true, u"FN_1"}, 0x3A);
  }
  SettingsBuffers_R4K kb_;
};

// Takes its parameter through WithParamInterface because KeyChange already derives from
// ::testing::Test; TestWithParam would bring in that base a second time.
class CombinationChange : public KeyChange, public ::testing::WithParamInterface<ChangeCase> {
 protected:
  void SetUp() override {
    KeyChange::SetUp();
    for (int i = 0; i < 16; ++i) {
      kb_.comboTexts.push_back(Text(i));
      kb_.comboCodes.push_back(Code(i));
      MakeCombination(PutKey(kb_, {0, false, KeyMapName(i)}, 0x04 + i), Text(i), kKeyComboCodeBase + i);
    }
    MakeCombination(PutKey(kb_, {0, false, u"KB_20"}, 0x20), Text(0), kKeyComboCodeBase);
  }
  // Text and Code must stay in step, since the test recomputes the code from the letter. Item 0 is
  // "Ctrl+A" with 0x8104, and item 16, the one no key holds, is "Ctrl+Q" with 0x8114.
  static base::CWideString Text(int i) { return base::CWideString::Format(u"Ctrl+%c", 'A' + i); }
  static int32_t Code(int i) { return 0x8104 + i; }
};

TEST_P(CombinationChange, ASeventeenthCombinationIsRefusedAndChangesNothing) {
  const ChangeCase& c = GetParam();
  const Snapshot before = Snap(kb_);
  const int item = c.newItem < 0 ? 16 : c.newItem;
  KeyAssignment edited;
  MakeCombination(edited, Text(item), 0);
  // The two-byte code goes along as an argument because a combination that is new to the table has
  // a text there but no code yet.
  ASSERT_EQ(device::ApplyKeyAssignment(kb_, c.edited, edited, Code(item)), c.expected);
  if (c.expected != KeyChangeResult::kApplied) {
    EXPECT_EQ(Snap(kb_), before);
    return;
  }
  // Every other combination key still plays its own combination ("Ctrl+X"
  // stands for 0x8104 + X - 'A').
  for (const auto& [name, key] : kb_.keyMaps[0]) {
    if (key->type != kKeyTypeCombination) continue;
    // A code below the base wraps to a huge number in the unsigned cast, so the size check on the
    // next line catches codes on both sides of the table before it is indexed.
    const auto entry = static_cast<size_t>(key->assignedCode - kKeyComboCodeBase);
    ASSERT_LT(entry, kb_.comboCodes.size()) << name.ToUtf8();
    EXPECT_EQ(kb_.comboTexts[entry], key->displayName) << name.ToUtf8();
    // Character 5 is the letter after "Ctrl+", so "Ctrl+D" must have 0x8104 + 3 = 0x8107. This
    // works because the fixture gives its combinations no other form of text.
    EXPECT_EQ(kb_.comboCodes[entry], 0x8104 + (key->displayName.Str()[5] - u'A')) << name.ToUtf8();
  }
  EXPECT_EQ(KeyAt(kb_, c.edited).displayName, Text(item));
  EXPECT_LE(kb_.comboCodes.size(), 16u);
}

// KB_05 is the sole holder of Ctrl+F, so the change leaves 15 combinations and the new one makes
// 16. KB_00 frees nothing, because KB_20 still holds Ctrl+A, and a new combination would be the
// seventeenth. FN_7 is refused for lacking a map entry, although its combination is already in the
// table.
INSTANTIATE_TEST_SUITE_P(
    Cases, CombinationChange,
    ::testing::Values(ChangeCase{{"PlainKeyRefused"}, {0, false, u"KB_21"}, -1, KeyChangeResult::kTooManyCombinations},
                      ChangeCase{{"KeyWhoseCombinationAnotherKeySharesRefused"},
                                 {0, false, u"KB_00"},
                                 -1,
                                 KeyChangeResult::kTooManyCombinations},
                      ChangeCase{{"KeyGivingUpItsOwnCombination"}, {0, false, u"KB_05"}, -1, KeyChangeResult::kApplied},
                      ChangeCase{{"CombinationAnotherKeyHolds"}, {0, false, u"KB_21"}, 3, KeyChangeResult::kApplied},
                      ChangeCase{{"FnMapWithoutTheKey"}, {1, true, u"FN_7"}, 3, KeyChangeResult::kNoSuchKey}),
    testsupport::CaseName());

class MacroChange : public KeyChange, public ::testing::WithParamInterface<ChangeCase> {
 protected:
  void SetUp() override {
    KeyChange::SetUp();
    // One macro more than the slots: M6 exists but sits in no slot and on no key, which makes it
    // the newcomer for the -1 cases.
    for (int i = 0; i < 7; ++i) macros_.push_back(Macro(base::CWideString::Format(u"M%d", i)));
    for (int i = 0; i < 6; ++i) {
      kb_.deviceMacroSlots.push_back(macros_[static_cast<size_t>(i)]);
      MakeMacroKey(PutKey(kb_, {0, false, KeyMapName(i)}, 0x04 + i), macros_[static_cast<size_t>(i)],
                   kKeyMacroCodeBase + i);
    }
    MakeMacroKey(PutKey(kb_, {0, false, u"KB_20"}, 0x20), macros_[0], kKeyMacroCodeBase);
  }
  std::vector<MacroEntryPtr> macros_;
};

TEST_P(MacroChange, ASeventhMacroIsRefusedUnlessTheChangeFreesOne) {
  const ChangeCase& c = GetParam();
  const Snapshot before = Snap(kb_);
  // Refers to the fixture's own list and not to a device slot, so it stays valid while the change
  // rebuilds the slots.
  const MacroEntryPtr& chosen = macros_[static_cast<size_t>(c.newItem < 0 ? 6 : c.newItem)];
  KeyAssignment edited;
  MakeMacroKey(edited, chosen, 0);
  ASSERT_EQ(device::ApplyKeyAssignment(kb_, c.edited, edited), c.expected);
  if (c.expected != KeyChangeResult::kApplied) {
    EXPECT_EQ(Snap(kb_), before);
    return;
  }
  const KeyAssignment& key = KeyAt(kb_, c.edited);
  // Has to stop the test here on a wrong code, since the next line subtracts the base and uses the
  // result as a slot number.
  ASSERT_TRUE(IsKeyMacroCode(key.assignedCode));
  EXPECT_EQ(kb_.deviceMacroSlots.at(static_cast<size_t>(key.assignedCode - kKeyMacroCodeBase)), chosen);
  EXPECT_EQ(key.macro, chosen);
  EXPECT_LE(kb_.deviceMacroSlots.size(), 6u);
  // Every other macro key still plays its own macro.
  for (const auto& [name, other] : kb_.keyMaps[0]) {
    if (other->type != kKeyTypeMacro) continue;
    EXPECT_EQ(kb_.deviceMacroSlots.at(static_cast<size_t>(other->assignedCode - kKeyMacroCodeBase)), other->macro)
        << name.ToUtf8();
  }
}

// KB_03 alone plays M3, so swapping it for M6 leaves six macros. KB_00 shares M0 with KB_20, so
// its change would need a seventh slot and is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, MacroChange,
    ::testing::Values(
        ChangeCase{{"PlainKeyRefused"}, {0, false, u"KB_21"}, -1, KeyChangeResult::kTooManyMacros},
        ChangeCase{{"KeyWhoseMacroAnotherKeySharesRefused"}, {0, false, u"KB_00"}, -1, KeyChangeResult::kTooManyMacros},
        ChangeCase{{"KeyFreeingItsOwnMacro"}, {0, false, u"KB_03"}, -1, KeyChangeResult::kApplied},
        ChangeCase{{"MacroAlreadyInASlot"}, {0, false, u"KB_21"}, 2, KeyChangeResult::kApplied},
        ChangeCase{{"FnMapWithoutTheKey"}, {1, true, u"FN_7"}, 2, KeyChangeResult::kNoSuchKey}),
    testsupport::CaseName());

// The two keys lie in different profiles and different kinds of map, which shows that the slots
// are shared by the whole keyboard. The slot must outlive the first holder's change to a plain
// key, because the second still refers to it.
TEST_F(KeyChange, AMacroAnotherKeyPlaysReusesItsSlotAndAPlainKeyLeavesBoth) {
  auto shared = Macro(u"Shared");
  MakeMacroKey(KeyAt(kb_, {0, false, u"KB_21"}), shared, kKeyMacroCodeBase);
  kb_.deviceMacroSlots = {shared};
  KeyAssignment edited;
  MakeMacroKey(edited, shared, 0);
  ASSERT_EQ(device::ApplyKeyAssignment(kb_, {1, true, u"FN_1"}, edited), KeyChangeResult::kApplied);
  EXPECT_EQ(kb_.deviceMacroSlots, MacroList{shared});
  EXPECT_EQ(KeyAt(kb_, {1, true, u"FN_1"}).assignedCode, kKeyMacroCodeBase);

  KeyAssignment plain;
  plain.type = kKeyTypeKey;
  plain.assignedCode = 0x1E;
  plain.displayName = u"1";
  ASSERT_EQ(device::ApplyKeyAssignment(kb_, {0, false, u"KB_21"}, plain), KeyChangeResult::kApplied);
  const KeyAssignment& key = KeyAt(kb_, {0, false, u"KB_21"});
  EXPECT_EQ(key.macro, nullptr);
  EXPECT_EQ(key.assignedCode, 0x1E);
  EXPECT_EQ(key.defaultCode, 0x21);                    // the defaults are the key's own
  EXPECT_EQ(kb_.deviceMacroSlots, MacroList{shared});  // FN_1 still plays it
}

// ---- Against the emulated keyboard ----

class KeyboardDevice : public DeviceOpsTest {
 protected:
  void SetUp() override {
    DeviceOpsTest::SetUp();
    // The maps the page loads from the default image: key i has code i.
    for (size_t p = 0; p < 2; ++p) {
      // Each key's default equals its index, so a key reset to its default can be recognised in a
      // record by a byte that equals its own position.
      for (int i = 0; i < static_cast<int>(KeyProfileRecord_R4K::kKeyCount); ++i) {
        PutKey(Buffers_R4K, {static_cast<int32_t>(p), false, KeyMapName(i)}, i);
      }
      for (size_t k = 0; k < FnKeyNames.size(); ++k) {
        PutKey(Buffers_R4K, {static_cast<int32_t>(p), true, FnKeyNames[k]}, 0x3A + static_cast<int>(k));
      }
    }
  }

  // Uses EXPECT because an ASSERT cannot leave a function that returns a value. If the call fails,
  // the test is marked failed and goes on with whatever the zeroed record holds.
  static Record DeviceRecord(int32_t profile) {
    Record record{};
    EXPECT_EQ(Dll().Call_Device_GetProFileData(profile, record.data()), 0);
    return record;
  }
  // Puts codes at record positions (keys 0..151, FN keys 184..195) and the
  // combination table of the profile.
  static void PutRecord(int32_t profile, std::initializer_list<std::pair<size_t, uint8_t>> codes,
                        std::initializer_list<uint16_t> combinations) {
    // Starts from the record on the device, so keys and table entries that the caller does not
    // list keep their present bytes.
    Record record = DeviceRecord(profile);
    for (auto [index, code] : codes) record[index] = code;
    // The table takes bytes 152 to 183, sixteen entries of two bytes, and the FN codes start right
    // behind it at 184. More than sixteen combinations would run into them. The high byte comes
    // first, so 0x8104 is stored as 0x81, 0x04.
    size_t offset = KeyProfileRecord_R4K::kComboOffset;
    for (uint16_t pair : combinations) {
      record[offset++] = static_cast<uint8_t>(pair >> 8);
      record[offset++] = static_cast<uint8_t>(pair & 0xFF);
    }
    ASSERT_EQ(Dll().Call_Device_WriteProFileData(profile, record.data()), 0);
  }
  // What every key and FN key of a profile does: its code, or for a
  // combination key the two-byte combination its entry names.
  static std::vector<uint32_t> Meanings(int32_t profile) {
    const KeyProfileRecord_R4K record = KeyProfileRecord_R4K::Parse(DeviceRecord(profile));
    std::vector<uint32_t> meanings;
    const auto meaning = [&record](uint8_t code) -> uint32_t {
      if (!IsKeyComboCode(code)) return code;
      // The extra bit keeps a combination from ever equalling a plain one-byte code. A key with
      // 0xE1 in a profile whose second entry is 0x0405 gives 0x10405, whichever entry number the
      // pair has after a rewrite.
      return 0x10000u | record.comboCodes[static_cast<size_t>(code - kKeyComboCodeBase)];
    };
    for (uint8_t code : record.keyCodes) meanings.push_back(meaning(code));
    for (uint8_t code : record.fnCodes) meanings.push_back(meaning(code));
    return meanings;
  }
  static void WriteAll() {
    ASSERT_TRUE(Dll().WriteKeyboardProfile(0));
    ASSERT_TRUE(Dll().WriteKeyboardProfile(1));
  }
  // Puts the pair in entry 0 of a scratch record and asks for the text of the first combination
  // code. The text then comes from the program's own formatting and not from a hand-written string
  // that might differ from it.
  static base::CWideString ComboText(uint16_t pair) {
    KeyProfileRecord_R4K record;
    record.comboCodes[0] = pair;
    return CombinationKeyText(kKeyComboCodeBase, record);
  }
  // The test program's own user folders hold the copy.
  static std::vector<uint8_t> DeviceImage() {
    // Goes through a file because the emulator dumps its state to a path. HOME must be set, and
    // the file is removed again so that no dump is left for a later call.
    const auto path = std::filesystem::path(std::getenv("HOME")) / "keyboard-image.bin";
    EXPECT_EQ(EMU(kR4K, emu_dump_state)(path.string().c_str()), 0);
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    std::filesystem::remove(path);
    return bytes;
  }
};

constexpr uint16_t kCtrlA = 0x8104;
constexpr uint16_t kAThenB = 0x0405;
constexpr uint16_t kShiftC = 0x8206;
constexpr uint16_t kAltD = 0x8407;

struct DeviceCase : testsupport::NamedCase {
  std::vector<std::pair<size_t, uint8_t>> profile0;
  std::vector<uint16_t> table0;
  std::vector<std::pair<size_t, uint8_t>> profile1;
  std::vector<uint16_t> table1;
  bool recordsUnchanged;  // the device's tables are laid out as the program writes them
};

class ReadThenWriteAll : public KeyboardDevice, public ::testing::WithParamInterface<DeviceCase> {
 protected:
  void PutDevice(const DeviceCase& c) {
    Record r0 = DeviceRecord(0), r1 = DeviceRecord(1);
    const auto put = [](Record& r, const auto& codes, const auto& table) {
      for (auto [index, code] : codes) r[index] = code;
      size_t offset = KeyProfileRecord_R4K::kComboOffset;
      for (uint16_t pair : table) {
        r[offset++] = static_cast<uint8_t>(pair >> 8);
        r[offset++] = static_cast<uint8_t>(pair & 0xFF);
      }
    };
    put(r0, c.profile0, c.table0);
    put(r1, c.profile1, c.table1);
    ASSERT_EQ(Dll().Call_Device_WriteProFileData(0, r0.data()), 0);
    ASSERT_EQ(Dll().Call_Device_WriteProFileData(1, r1.data()), 0);
  }
};

// In the case with a table per profile, key 1 of profile 1 has entry 0, Shift+C. The shared table
// already has profile 0's Ctrl+A and A-then-B in front, so the key is written back with entry 2.
// Its byte changes while its meaning stays 0x18206, which is why raw records are compared only
// when the case says so.
TEST_P(ReadThenWriteAll, KeepsEveryCombination) {
  const DeviceCase& c = GetParam();
  PutDevice(c);
  const Record before0 = DeviceRecord(0), before1 = DeviceRecord(1);
  const auto meanings0 = Meanings(0), meanings1 = Meanings(1);

  ASSERT_TRUE(Dll().ReadKeyboardProfiles());
  WriteAll();
  EXPECT_EQ(Meanings(0), meanings0);
  EXPECT_EQ(Meanings(1), meanings1);
  if (c.recordsUnchanged) {
    EXPECT_EQ(DeviceRecord(0), before0);
    EXPECT_EQ(DeviceRecord(1), before1);
  }
}

// FN_k sits at record byte 183 + k.
INSTANTIATE_TEST_SUITE_P(
    Devices, ReadThenWriteAll,
    ::testing::Values(DeviceCase{{"OneTableInVisitOrder"},
                                 {{1, 0xE0}, {5, 0xE1}, {183 + 10, 0xE2}, {183 + 2, 0xE3}},
                                 {kCtrlA, kAThenB, kShiftC, kAltD},
                                 {{3, 0xE1}, {7, 0xE0}, {183 + 1, 0xE2}},
                                 {kCtrlA, kAThenB, kShiftC, kAltD},
                                 true},
                      DeviceCase{{"EachProfileItsOwnTable"},
                                 {{1, 0xE0}, {2, 0xE1}},
                                 {kCtrlA, kAThenB},
                                 {{1, 0xE0}, {2, 0xE1}, {183 + 3, 0xE2}},
                                 {kShiftC, kCtrlA, kAltD},
                                 false},
                      DeviceCase{
                          {"EntriesNoKeyUses"}, {{9, 0xE3}}, {kCtrlA, kAThenB, kShiftC, kAltD}, {}, {kShiftC}, false},
                      DeviceCase{{"NoCombination"}, {{9, 0x2C}}, {}, {{1, 0x1E}}, {}, true}),
    testsupport::CaseName());

// Another program may leave more combinations in the two records than one
// shared table holds: the keys beyond it get their defaults, never another
// key's combination.
TEST_F(KeyboardDevice, CombinationsBeyondTheSharedTableGoBackToTheirDefaults) {
  Record r0 = DeviceRecord(0), r1 = DeviceRecord(1);
  for (size_t n = 0; n < 16; ++n) {
    // Profile 0 uses all sixteen of its entries, 0x8104 to 0x8113, and so fills the shared table
    // by itself. Profile 1's table differs in the high byte throughout, so none of its
    // combinations can share an entry.
    r0[n] = static_cast<uint8_t>(kKeyComboCodeBase + n);
    r0[152 + 2 * n] = 0x81;
    r0[153 + 2 * n] = static_cast<uint8_t>(0x04 + n);
    r1[152 + 2 * n] = 0x82;
    r1[153 + 2 * n] = static_cast<uint8_t>(0x04 + n);
  }
  r1[40] = kKeyComboCodeBase + 3;  // Shift+D: a seventeenth
  r1[41] = kKeyComboCodeBase;      // Shift+A: an eighteenth
  ASSERT_EQ(Dll().Call_Device_WriteProFileData(0, r0.data()), 0);
  ASSERT_EQ(Dll().Call_Device_WriteProFileData(1, r1.data()), 0);
  const auto meanings0 = Meanings(0);

  ASSERT_TRUE(Dll().ReadKeyboardProfiles());
  EXPECT_EQ(ComboCodes_R4K.size(), 16u);
  WriteAll();
  EXPECT_EQ(Meanings(0), meanings0);
  const Record after1 = DeviceRecord(1);
  // Had the key kept its old entry number 3, it would now play profile 0's 0x8107 in place of its
  // own 0x8207. The default code 40 shows that it was reset instead.
  EXPECT_EQ(after1[40], 40);
  EXPECT_EQ(after1[41], 41);
  EXPECT_EQ(KeyMaps_R4K[1].at(u"KB_28")->type, kKeyTypeKey);
}

// The keys of a profile that failed to read keep what they held, which
// points into the shared table, not into the other profile's record.
TEST_F(KeyboardDevice, AProfileThatFailsToReadKeepsItsCombinations) {
  // After the first read the shared table is Ctrl+A, Shift+C, while profile 1's record has them
  // reversed. Key 2 of profile 1 therefore holds entry 1 in memory but entry 0 on the device.
  // Looking its code up in the device record after the failed read would swap the two keys'
  // combinations.
  PutRecord(0, {{1, 0xE0}}, {kCtrlA});
  PutRecord(1, {{2, 0xE0}, {3, 0xE1}}, {kShiftC, kCtrlA});  // in the shared table the other way round
  ASSERT_TRUE(Dll().ReadKeyboardProfiles());
  const auto meanings1 = Meanings(1);

  PutRecord(0, {{1, 0xE0}, {4, 0xE1}}, {kAltD, kAThenB});
  const auto meanings0 = Meanings(0);
  const int32_t profile1 = 1;
  // Fails the read for profile 1 alone, so profile 0's new combinations still arrive and the
  // shared table has to be rebuilt around the keys that profile 1 kept.
  EMU(kR4K, emu_fail_call_ex)("Device_GetProFileData", 1, -1, &profile1);
  EXPECT_FALSE(Dll().ReadKeyboardProfiles());
  // Must come before the checks below, because Meanings reads the records through the same entry
  // point.
  EMU(kR4K, emu_fail_call)("Device_GetProFileData", 0);
  WriteAll();
  EXPECT_EQ(Meanings(0), meanings0);
  EXPECT_EQ(Meanings(1), meanings1);
}

// A new combination from the key dialog after a read: the other keys keep
// their own combinations through the next write-all.
struct NewCombinationCase : testsupport::NamedCase {
  Where edited;
  uint16_t pair;
};

class NewCombination : public KeyboardDevice, public ::testing::WithParamInterface<NewCombinationCase> {};

TEST_P(NewCombination, KeepsTheOtherKeysCodes) {
  const NewCombinationCase& c = GetParam();
  PutRecord(0, {{1, 0xE0}, {5, 0xE1}, {183 + 10, 0xE2}}, {kCtrlA, kAThenB, kShiftC});
  PutRecord(1, {{3, 0xE1}, {7, 0xE0}}, {kCtrlA, kAThenB, kShiftC});
  ASSERT_TRUE(Dll().ReadKeyboardProfiles());
  // Both profiles are captured, since a new entry in the shared table can renumber keys in either
  // one. The edited key's position is then patched, and the rest must come back as it was.
  auto meanings = std::array{Meanings(0), Meanings(1)};

  KeyAssignment edited;
  MakeCombination(edited, ComboText(c.pair), 0);
  ASSERT_EQ(device::ApplyKeyAssignment(Buffers_R4K, c.edited, edited, c.pair), KeyChangeResult::kApplied);
  WriteAll();
  const std::string digits = c.edited.name.ToUtf8().substr(3);
  // KB names count in hexadecimal from 0 and FN names in decimal from 1, with the FN keys behind
  // the 152 ordinary ones in the list of meanings. KB_20 is position 32 and FN_2 is 152 + 2 - 1 =
  // 153.
  const size_t position =
      c.edited.fnKey ? KeyProfileRecord_R4K::kKeyCount + std::stoul(digits) - 1 : std::stoul(digits, nullptr, 16);
  meanings[static_cast<size_t>(c.edited.profile)][position] = 0x10000u | c.pair;
  EXPECT_EQ(Meanings(0), meanings[0]);
  EXPECT_EQ(Meanings(1), meanings[1]);
}

// The last case moves the most codes. KB_01 is visited first, so Shift+C becomes entry 0 and
// FN_10, which already had it, drops from entry 2 to 0. Ctrl+A leaves profile 0 but stays in the
// table for KB_07 of profile 1.
INSTANTIATE_TEST_SUITE_P(
    Changes, NewCombination,
    ::testing::Values(NewCombinationCase{{"PlainKeyTakesANewOne"}, {0, false, u"KB_20"}, kAltD},
                      NewCombinationCase{{"CombinationKeyTakesANewOne"}, {1, false, u"KB_07"}, kAltD},
                      NewCombinationCase{{"FnKeyTakesOneAnotherKeyHolds"}, {1, true, u"FN_2"}, kShiftC},
                      NewCombinationCase{{"FirstKeyTakesTheLastOne"}, {0, false, u"KB_01"}, kShiftC}),
    testsupport::CaseName());

// ---- The keyboard's image calls ----

TEST_F(KeyboardDevice, ASaveGivesTheKeyboardsImage) {
  PutRecord(1, {{0, 0x1E}, {7, 0xE0}}, {kCtrlA});
  ASSERT_EQ(Dll().Call_Device_WriteProFileIndex(1), 0);
  // The filler makes a save that reports success without writing the buffer fail the comparison.
  // The buffer already has the full image size, as the save requires.
  std::vector<uint8_t> image(VENDOR_IMAGE_SIZE, 0xEE);
  ClearLogs();
  ASSERT_TRUE(Dll().SaveDeviceImage(kR4K, image));
  EXPECT_EQ(image, DeviceImage());
  EXPECT_EQ(CallNames(kR4K), std::vector<std::string>{"Device_ReadEEPromData"});
}

TEST_F(KeyboardDevice, AWrittenImageIsTakenAndReloaded) {
  // Starts from the keyboard's present image and changes two bytes, so the comparison afterwards
  // also shows that the remaining bytes went through untouched.
  std::vector<uint8_t> image = DeviceImage();
  ASSERT_EQ(image.size(), size_t{VENDOR_IMAGE_SIZE});
  image[R4K_IMAGE_PROFILE_OFFSET(0) + 3] = 0x2C;
  image[24] = 1;  // the active profile
  ClearLogs();
  ASSERT_TRUE(Dll().WriteDeviceImage(kR4K, image, 0));
  EXPECT_EQ(CallNames(kR4K), (std::vector<std::string>{"Device_WriteEEpromData", "Device_ReloadDevice"}));
  EXPECT_EQ(DeviceImage(), image);
  // Starts at 0 so that the expected 1 has to come from the keyboard, which proves that the active
  // profile in the image took effect and was not merely stored.
  int32_t profile = 0;
  ASSERT_EQ(Dll().Call_Device_GetProFileIndex(&profile), 0);
  EXPECT_EQ(profile, 1);
}

struct RefusalCase : testsupport::NamedCase {
  const char* refused;
  bool save;  // false: a write
  size_t size;
  // The exact sequence of library calls, failed ones included. An empty list means that the
  // request was turned down before it reached the library.
  std::vector<std::string> calls;
  bool imageTaken;  // the keyboard holds the written image all the same
};

class ImageRefusal : public KeyboardDevice, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ImageRefusal, IsReported) {
  const RefusalCase& c = GetParam();
  const std::vector<uint8_t> before = DeviceImage();
  if (*c.refused) EMU(kR4K, emu_fail_call)(c.refused, 1);
  std::vector<uint8_t> image(c.size, 0x5A);
  ClearLogs();
  EXPECT_FALSE(c.save ? Dll().SaveDeviceImage(kR4K, image) : Dll().WriteDeviceImage(kR4K, image, 0));
  EXPECT_EQ(CallNames(kR4K), c.calls);
  // The failure is lifted before the final look at the image, so it cannot carry over into
  // anything that follows.
  if (*c.refused) EMU(kR4K, emu_fail_call)(c.refused, 0);
  // A refused reload comes after the write has landed, so the call reports failure although the
  // keyboard holds the new image. In the other cases the old image must still be there.
  EXPECT_EQ(DeviceImage(), c.imageTaken ? image : before);
}

// The sizes are off by one in each direction, short for a write and long for a save, to show that
// the length must match exactly and is checked before the library is called.
INSTANTIATE_TEST_SUITE_P(
    Refusals, ImageRefusal,
    ::testing::Values(
        RefusalCase{
            {"SaveRefused"}, "Device_ReadEEPromData", true, VENDOR_IMAGE_SIZE, {"Device_ReadEEPromData"}, false},
        RefusalCase{{"WriteRefusedStillReloads"},
                    "Device_WriteEEpromData",
                    false,
                    VENDOR_IMAGE_SIZE,
                    {"Device_WriteEEpromData", "Device_ReloadDevice"},
                    false},
        RefusalCase{{"ReloadRefused"},
                    "Device_ReloadDevice",
                    false,
                    VENDOR_IMAGE_SIZE,
                    {"Device_WriteEEpromData", "Device_ReloadDevice"},
                    true},
        RefusalCase{{"ShortWriteNotSent"}, "", false, VENDOR_IMAGE_SIZE - 1, {}, false},
        RefusalCase{{"LongSaveNotAsked"}, "", true, VENDOR_IMAGE_SIZE + 1, {}, false}),
    testsupport::CaseName());

// The generic read must report failure for this family without touching its library. The log is
// not cleared here, so the check also needs the fixture's set-up to leave it empty.
TEST_F(KeyboardDevice, TheKeyboardHasNoReadStartOfItsOwn) {
  EXPECT_EQ(Dll().ReadDeviceData(kR4K), VENDOR_CALL_FAILED);
  EXPECT_EQ(CallLog(kR4K), std::vector<std::string>{});
}

}  // namespace
