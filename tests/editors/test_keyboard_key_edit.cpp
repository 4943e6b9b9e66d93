// The keyboard key assignment dialog, driven by control name with the real
// skin, key events injected through the hook chain on the virtual clock:
// what OK leaves in the keyboard's buffers (the key, the combination table,
// the macro slots), what the emulated keyboard then receives, the refusals,
// the FN list and the current value (Escape and Return: test_key_dialog_keys.cpp).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "device/KeyboardTables.h"
#include "editors/KeyboardKeyEdit.h"
#include "input/KeyCodes.h"
#include "kit/Controls.h"
#include "tests/editors/KeyboardKeyEditSupport.h"
#include "tests/editors/WorkerHost.h"
#include "tests/support/NamedCases.h"

namespace keyedittest {
namespace {

using base::CWideString;
using pages::KeyboardKeyChoice;


// Everything OK may change, in one comparable value.
struct Snapshot {
  // Name, type, assigned code, macro and display name of a key. The macro is kept as a bare
  // address, so two snapshots agree only if the key plays the very same macro object, not one with
  // an equal name.
  std::vector<std::tuple<std::string, int32_t, int32_t, MacroEntry*, std::string>> keys;
  std::vector<int32_t> comboCodes;
  std::vector<CWideString> comboTexts;
  std::vector<MacroEntry*> slots;
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

// Walks both profiles' ordinary maps, then both FN maps, and copies the values out, so later edits
// do not reach a snapshot already taken. Neither the profile nor the map is recorded with a key;
// the fixed order of the walk is what makes two snapshots comparable. A null key in a map would be
// dereferenced here.
Snapshot Snap() {
  Snapshot s;
  for (const auto* maps : {&Buffers_R4K.keyMaps, &Buffers_R4K.fnKeyMaps}) {
    for (const KeyAssignmentMap& map : *maps) {
      for (const auto& [name, key] : map) {
        s.keys.emplace_back(name.ToUtf8(), key->type, key->assignedCode, key->macro.get(), key->displayName.ToUtf8());
      }
    }
  }
  s.comboCodes = Buffers_R4K.comboCodes;
  s.comboTexts = Buffers_R4K.comboTexts;
  for (const MacroEntryPtr& slot : Buffers_R4K.deviceMacroSlots) s.slots.push_back(slot.get());
  return s;
}



// --- Captured keys ---------------------------------------------------------------

// One step on the key tab: tick (or untick) a box, or press a key; then the
// virtual clock moves on.
struct Step {
  const char16_t* box;  // none: press `key`
  uint32_t key;
  // Passes after the step, so it sets the distance to the next one.
  int64_t thenMs;
};
// A click toggles the box, so the same step a second time unticks it.
Step Tick(const char16_t* box) { return {box, 0, 0}; }
// The default of 100 ms keeps two presses inside the 500 ms in which they join into a combination.
Step Press(uint32_t vk, int64_t thenMs = 100) { return {nullptr, vk, thenMs}; }

struct CaptureCase : testsupport::NamedCase {
  std::vector<Step> steps;
  // The text on the key tab just before OK. It can differ from `displayName`: ticking Shift and
  // then Alt shows Shift+Alt+C, but the key is stored as Alt+Shift+C.
  const char* shown;
  int32_t type;
  int32_t code;  // what the keyboard receives for the key
  const char* displayName;
  std::vector<uint16_t> combinations;  // the combination table afterwards
};

class KeyboardKeyCapture : public KeyboardKeyEditTest, public ::testing::WithParamInterface<CaptureCase> {};

TEST_P(KeyboardKeyCapture, StoresWhatTheKeyTabShows) {
  const CaptureCase& c = GetParam();
  std::string shown;
  const bool ok = EditKey(kKeyC, [&](UiDriver& d, kit::CWindowWnd&) {
    ASSERT_TRUE(d.Click(u"key_setting"));
    for (const Step& step : c.steps) {
      if (step.box != nullptr) {
        // A failed ASSERT leaves only this script, not the test, so the checks after EditKey still
        // run.
        ASSERT_TRUE(d.Click(step.box));
      } else {
        KeyDown(step.key);
      }
      platform::AdvanceVirtualClock(step.thenMs);
    }
    shown = d.Text(u"result_key_value").ToUtf8();
    d.Click(u"btn_ok");
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(shown, c.shown);
  const KeyAssignment& key = Key(kKeyC);
  EXPECT_EQ(key.type, c.type);
  EXPECT_EQ(key.assignedCode, c.code);
  EXPECT_EQ(key.displayName.ToUtf8(), c.displayName);
  // The dialog itself asks nothing of the keyboard; the page's write carries the key.
  EXPECT_TRUE(deviceopstest::CallNames(DeviceFamily::R4K).empty());
  // Has to come after the check for an empty call list, because WrittenRecord itself writes and
  // reads the profile. The record is what the emulated keyboard received, so this also covers the
  // way from the buffers into the profile's bytes.
  const KeyProfileRecord_R4K record = WrittenRecord(0);
  EXPECT_EQ(record.keyCodes[6], c.code);
  std::vector<uint16_t> table;
  // Zero marks an unused place in the record's table, so a row lists only the pairs in use.
  for (uint16_t pair : record.comboCodes) {
    if (pair != 0) table.push_back(pair);
  }
  EXPECT_EQ(table, c.combinations);
}

// Type 0 is a plain key and 4 a combination, whose code 0xE0 is the first place in the table. Two
// keys are stored first key high, second key low: A (0x04) and B (0x05) give 0x0405. With boxes
// ticked the high byte is 0x80 plus 1 for Ctrl, 2 for Shift, 4 for Alt and 8 for Win, so Shift and
// Alt with C (0x06) give 0x8606. A low byte of 0 means a modifier without a key. Keys join at a
// distance of 499 ms, but not at 500.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyboardKeyCapture,
    ::testing::Values(
        CaptureCase{{"OneKeyIsAPlainKey"}, {Press('A')}, "A", 0, 0x04, "A", {}},
        CaptureCase{{"TwoKeysWithin500msAreACombination"}, {Press('A', 499), Press('B')}, "A+B", 4, 0xE0, "A+B",
                    {0x0405}},
        CaptureCase{{"TwoKeys500msApartLeaveTheSecond"}, {Press('A', 500), Press('B')}, "B", 0, 0x05, "B", {}},
        CaptureCase{{"CtrlTickedWithAIsACombination"}, {Tick(u"ctrl_check"), Press('A')}, "Ctrl+A", 4, 0xE0,
                    "Ctrl+A", {0x8104}},
        CaptureCase{{"ModifiersInTheTextOrderOfTheirBoxes"},
                    {Tick(u"shift_check"), Tick(u"alt_check"), Press('C')},
                    "Shift+Alt+C", 4, 0xE0, "Alt+Shift+C", {0x8606}},
        CaptureCase{{"WithABoxTickedEveryKeyStandsAlone"}, {Tick(u"ctrl_check"), Press('A', 100), Press('B')},
                    "Ctrl+B", 4, 0xE0, "Ctrl+B", {0x8105}},
        CaptureCase{{"AKeyJustBeforeATickStartsNoCombination"}, {Press('A', 50), Tick(u"win_check"), Press('B')},
                    "Win+B", 4, 0xE0, "Win+B", {0x8805}},
        CaptureCase{{"AModifierAloneHasNoKeyByte"}, {Tick(u"ctrl_check")}, "Ctrl", 4, 0xE0, "Ctrl", {0x8100}},
        CaptureCase{{"ATickOverTwoKeysLeavesTheModifierAlone"},
                    {Press('A', 100), Press('B', 100), Tick(u"alt_check")},
                    "Alt", 4, 0xE0, "Alt", {0x8400}},
        CaptureCase{{"UntickingAllBoxesLeavesThePlainKey"},
                    {Tick(u"ctrl_check"), Press('A', 600), Tick(u"ctrl_check")},
                    "A", 0, 0x04, "A", {}},
        CaptureCase{{"ModifierKeysAloneCaptureNothing"}, {Press(0xA0), Press(0xA3), Press(0x5B), Press('D')}, "D", 0,
                    0x07, "D", {}}),
    testsupport::CaseName());

// A new combination leaves the codes of the keys that held one before.
TEST_F(KeyboardKeyEditTest, ANewCombinationKeepsTheOtherKeysCombinations) {
  GiveCombination({1, false, u"KB_10"}, u"X+Y", 0x1B1C);
  GiveCombination({0, true, u"FN_2"}, u"Ctrl+Z", 0x811D);
  ASSERT_TRUE(EditKey(kKeyC, [](UiDriver& d, kit::CWindowWnd&) {
    d.Click(u"key_setting");
    KeyDown('A');
    platform::AdvanceVirtualClock(10);
    KeyDown('B');
    d.Click(u"btn_ok");
  }));
  // Visit order: profile 0's keys, profile 1's keys, profile 0's FN keys.
  EXPECT_EQ(Key(kKeyC).assignedCode, 0xE0);
  // A code is 0xE0 plus the index in `comboCodes`. C is visited first, so its pair takes index 0
  // and these two move to 1 and 2. If their codes did not follow the table, they would play each
  // other's combinations.
  EXPECT_EQ(Key({1, false, u"KB_10"}).assignedCode, 0xE1);
  EXPECT_EQ(Key({0, true, u"FN_2"}).assignedCode, 0xE2);
  EXPECT_EQ(Buffers_R4K.comboCodes, (std::vector<int32_t>{0x0405, 0x1B1C, 0x811D}));
}

// --- Refusals ---------------------------------------------------------------------

// Sixteen keys hold sixteen combinations: KB_30..KB_37 of profile 0 and
// KB_38..KB_3F of profile 1.
void FillCombinations() {
  // Each key gets a pair of its own, 0x0400 to 0x040F. The key numbers run on across the profiles,
  // so i = 8 is KB_38 in profile 1.
  for (int i = 0; i < 16; ++i) {
    KeyboardKeyEditTest::GiveCombination({i < 8 ? 0 : 1, false, KeyMapName(0x30 + i)}, CWideString::Format(u"C%d", i),
                                         0x0400 + i);
  }
}
size_t CombinationsHeld() { return Buffers_R4K.comboCodes.size(); }

// Six keys hold six macros: KB_15 alone plays M5, KB_11 and KB_12 share M1.
void FillMacroSlots() {
  // These are seven keys, but KB_11 and KB_12 share M1, so only six slots fill up. M6 and M7 of
  // the macro list stay unused.
  const std::vector<std::pair<const char16_t*, int>> holders = {
      {u"KB_10", 0}, {u"KB_11", 1}, {u"KB_12", 1}, {u"KB_13", 2}, {u"KB_14", 3}, {u"KB_15", 5}, {u"KB_16", 4}};
  for (const auto& [name, m] : holders) KeyboardKeyEditTest::GiveMacro({0, false, name}, m);
}
size_t MacrosHeld() { return Buffers_R4K.deviceMacroSlots.size(); }

// The ticked box makes this a combination, which needs a table entry; Q alone would be a plain key
// and need none.
void ShiftQ(UiDriver& d) {
  d.Click(u"key_setting");
  d.Click(u"shift_check");
  KeyDown('Q');
}
void SeventhListMacro(UiDriver& d) {
  d.Click(u"macro_setting");
  // Row 6 is M6, which no key plays yet, so it needs a slot of its own.
  ASSERT_TRUE(d.SelectItem(u"result_macro_value", 6));
}

struct RoomCase : testsupport::NamedCase {
  // A function pointer, because the rows are built before any SetUp has run; the test calls it
  // once the buffers are loaded.
  void (*fill)();
  size_t (*held)();
  size_t capacity;
  void (*choose)(UiDriver&);
  const char16_t* edited;  // a key of profile 0
  bool accepted;
  int32_t type;         // the key's afterwards, when accepted
  const char* warning;  // when refused
};

class FullTable : public KeyboardKeyEditTest, public ::testing::WithParamInterface<RoomCase> {};

// A refused choice changes nothing at all; a key that gives up the last use
// of an entry makes room for its new one.
TEST_P(FullTable, RefusesANewEntryUnlessTheKeyFreesOne) {
  const RoomCase& c = GetParam();
  c.fill();
  // A failed assertion in a fill helper ends only that helper, so this check is what stops the
  // test when the table is not full.
  ASSERT_EQ(c.held(), c.capacity);
  const device::KeyboardKeyRef at{0, false, c.edited};
  const Snapshot before = Snap();
  const bool ok = EditKey(at, [&](UiDriver& d, kit::CWindowWnd&) {
    c.choose(d);
    d.Click(u"btn_ok");
  });
  EXPECT_EQ(ok, c.accepted);
  if (c.accepted) {
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(Key(at).type, c.type);
    // Still full: the entry given up made room for the new one, and none was added or left behind.
    EXPECT_EQ(c.held(), c.capacity);
  } else {
    EXPECT_EQ(warnings, std::vector<std::string>{c.warning});
    EXPECT_TRUE(Snap() == before);
  }
}

// KB_33 is the only holder of pair 0x0403, so trading it keeps the count at 16. KB_11 gives up M1,
// but KB_12 still plays it, so no slot comes free and M6 would be the seventh macro. KB_15 is
// alone with M5 and frees its slot.
INSTANTIATE_TEST_SUITE_P(
    Tables, FullTable,
    ::testing::Values(
        RoomCase{{"SeventeenthCombination"}, FillCombinations, CombinationsHeld, 16, ShiftQ, u"KB_06", false, 0, "*592"},
        RoomCase{{"CombinationKeyTradesItsOwn"}, FillCombinations, CombinationsHeld, 16, ShiftQ, u"KB_33", true, 4, ""},
        RoomCase{{"SeventhMacro"}, FillMacroSlots, MacrosHeld, 6, SeventhListMacro, u"KB_06", false, 0, "*080"},
        RoomCase{{"SeventhMacroForAKeySharingItsMacro"}, FillMacroSlots, MacrosHeld, 6, SeventhListMacro, u"KB_11",
                 false, 0, "*080"},
        RoomCase{{"SeventhMacroForTheOnlyKeyOfAMacro"}, FillMacroSlots, MacrosHeld, 6, SeventhListMacro, u"KB_15",
                 true, 1, ""}),
    testsupport::CaseName());

// --- Macros -------------------------------------------------------------------------

TEST_F(KeyboardKeyEditTest, AMacroAnotherKeyPlaysReusesItsSlot) {
  // Slots are shared across keys and profiles: C gets the slot that KB_20 of profile 1 already
  // fills, so its code is 0xC0 + 0 and the list keeps one entry.
  GiveMacro({1, false, u"KB_20"}, 2);
  ASSERT_TRUE(Choose(kKeyC, u"macro_setting", 2));
  EXPECT_EQ(Key(kKeyC).type, kKeyTypeMacro);
  EXPECT_EQ(Key(kKeyC).assignedCode, 0xC0);
  EXPECT_EQ(Key(kKeyC).displayName.ToUtf8(), "M2");
  EXPECT_EQ(Buffers_R4K.deviceMacroSlots, MacroList{ListMacro(2)});
}

// Slots follow first use: profile 0's keys, profile 1's keys, profile 0's FN
// keys ("FN_10" before "FN_2"), profile 1's FN keys.
TEST_F(KeyboardKeyEditTest, MacroKeysAreRenumberedInTheOrderOfTheFourMaps) {
  // The macros are given in the reverse of the visit order, so codes handed out in order of
  // assignment would fail. The maps sort names as text, which puts FN_10 before FN_2. KB_50 is
  // edited last but visited first, so it takes slot 0.
  GiveMacro({1, true, u"FN_1"}, 0);
  GiveMacro({0, true, u"FN_2"}, 1);
  GiveMacro({0, true, u"FN_10"}, 2);
  GiveMacro({1, false, u"KB_04"}, 3);
  ASSERT_TRUE(Choose({0, false, u"KB_50"}, u"macro_setting", 4));
  EXPECT_EQ(Key({0, false, u"KB_50"}).assignedCode, 0xC0);
  EXPECT_EQ(Key({1, false, u"KB_04"}).assignedCode, 0xC1);
  EXPECT_EQ(Key({0, true, u"FN_10"}).assignedCode, 0xC2);
  EXPECT_EQ(Key({0, true, u"FN_2"}).assignedCode, 0xC3);
  EXPECT_EQ(Key({1, true, u"FN_1"}).assignedCode, 0xC4);
  EXPECT_EQ(Buffers_R4K.deviceMacroSlots,
            (MacroList{ListMacro(4), ListMacro(3), ListMacro(2), ListMacro(1), ListMacro(0)}));
}

// --- Multimedia and reset -------------------------------------------------------------

TEST_F(KeyboardKeyEditTest, AMultimediaItemGivesItsCodeAndName) {
  ASSERT_TRUE(Choose(kKeyC, u"multimedia_setting", 4));
  EXPECT_EQ(Key(kKeyC).type, kKeyTypeMultimedia);
  EXPECT_EQ(Key(kKeyC).assignedCode, 164);
  EXPECT_EQ(Key(kKeyC).displayName.ToUtf8(), "Mute");
}

struct ResetCase : testsupport::NamedCase {
  std::function<void()> assign;  // what KB_06 holds before
};

class KeyboardKeyReset : public KeyboardKeyEditTest, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(KeyboardKeyReset, GivesAPlainKeyWithItsDefaultCode) {
  GetParam().assign();
  // Reset wins over the macro chosen before it.
  ASSERT_TRUE(Choose(kKeyC, u"macro_setting", 1, u"btn_reset"));
  EXPECT_EQ(Key(kKeyC).type, kKeyTypeKey);
  EXPECT_EQ(Key(kKeyC).assignedCode, 0x06);
  EXPECT_EQ(Key(kKeyC).displayName.ToUtf8(), "C");
  EXPECT_EQ(Key(kKeyC).macro, nullptr);
  // Neither the macro the key held before nor M1, picked in the dialog just before the reset, may
  // keep a slot.
  EXPECT_TRUE(Buffers_R4K.deviceMacroSlots.empty());
  EXPECT_TRUE(Buffers_R4K.comboCodes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    From, KeyboardKeyReset,
    ::testing::Values(ResetCase{{"AMacroKey"}, [] { KeyboardKeyEditTest::GiveMacro(kKeyC, 3); }},
                      ResetCase{{"ACombinationKey"}, [] { KeyboardKeyEditTest::GiveCombination(kKeyC, u"A+B", 0x0405); }},
                      ResetCase{{"AnotherKeysCode"},
                                [] {
                                  // Written straight into the key, without ApplyKeyAssignment: a
                                  // plain code has no entry in the macro or combination table to
                                  // keep in step.
                                  KeyboardKeyEditTest::Key(kKeyC).assignedCode = 0x2C;
                                  KeyboardKeyEditTest::Key(kKeyC).displayName = u"Space bar";
                                }}),
    testsupport::CaseName());

// --- Nothing chosen, cancel ---------------------------------------------------------------

// Clicks on the controls named, except that before the last click A is
// pressed (`pressA`) and a macro row chosen (`macroRow`, -1: none).
struct NothingCase : testsupport::NamedCase {
  // Needs at least one name, since the last is taken with back(); that click is the one that ends
  // the dialog.
  std::vector<const char16_t*> clicks;
  bool pressA = false;
  int macroRow = -1;
};

class NothingChanges : public KeyboardKeyEditTest, public ::testing::WithParamInterface<NothingCase> {};

TEST_P(NothingChanges, AndTheDialogSaysSo) {
  const NothingCase& c = GetParam();
  // Other keys hold one macro and one combination, so an entry lost from either table would show
  // in the snapshot.
  GiveMacro({0, false, u"KB_07"}, 0);
  GiveCombination({1, false, u"KB_07"}, u"A+B", 0x0405);
  const Snapshot before = Snap();
  KeyboardKeyChoice choice = ChoiceOf(kKeyC);
  EXPECT_FALSE(EditKey(choice, [&](UiDriver& d, kit::CWindowWnd&) {
    for (size_t i = 0; i + 1 < c.clicks.size(); ++i) ASSERT_TRUE(d.Click(c.clicks[i]));
    if (c.pressA) KeyDown('A');
    if (c.macroRow >= 0) {
      ASSERT_TRUE(d.SelectItem(u"result_macro_value", c.macroRow));
    }
    d.Click(c.clicks.back());
  }));
  EXPECT_TRUE(Snap() == before);
  EXPECT_EQ(choice.key.assignedCode, 0x06);
  EXPECT_TRUE(warnings.empty());
}

// Ticking Alt and unticking it leaves neither a modifier nor a key, so OK has nothing to store.
// The last two rows do make a choice, and leaving by cancel or close is what discards it.
INSTANTIATE_TEST_SUITE_P(
    Choices, NothingChanges,
    ::testing::Values(NothingCase{{"OkAtOnce"}, {u"btn_ok"}},
                      NothingCase{{"OkOnTheKeyTabWithoutAKey"}, {u"key_setting", u"btn_ok"}},
                      NothingCase{{"OkOnTheMacroTabWithoutARow"}, {u"macro_setting", u"btn_ok"}},
                      NothingCase{{"OkOnTheMultimediaTabWithoutAnItem"}, {u"multimedia_setting", u"btn_ok"}},
                      NothingCase{{"TickedAndUntickedWithoutAKey"},
                                  {u"key_setting", u"alt_check", u"alt_check", u"btn_ok"}},
                      NothingCase{{"CancelAfterAKey"}, {u"key_setting", u"btn_cancel"}, true},
                      NothingCase{{"CloseAfterAMacro"}, {u"macro_setting", u"btn_colse"}, false, 1}),
    testsupport::CaseName());

// --- The FN list ---------------------------------------------------------------------------

struct FnCase : testsupport::NamedCase {
  int32_t profile;
  int item;  // chosen in the FN list; -1: none
  const char16_t* changed;
  // Without language texts a label shows as its number: *009 stands where English has "Current:",
  // and *039 where it has "Macro".
  const char* current;  // with no language texts loaded
};

class KeyboardFnList : public KeyboardKeyEditTest, public ::testing::WithParamInterface<FnCase> {};

// The dialog opens on FN_1; OK changes the FN key chosen last.
TEST_P(KeyboardFnList, SwitchesTheEditedKey) {
  const FnCase& c = GetParam();
  GiveMacro({c.profile, true, u"FN_5"}, 2);
  KeyboardKeyChoice choice = ChoiceOf({c.profile, true, u"FN_1"});
  bool listShown = false;
  std::string current;
  ASSERT_TRUE(EditKey(choice, [&](UiDriver& d, kit::CWindowWnd&) {
    listShown = d.Visible(u"FN_key_setting");
    if (c.item >= 0) {
      ASSERT_TRUE(d.Select(u"FN_key_setting", c.item));
    }
    // Read after the choice in the list but before the multimedia item is picked, so it shows what
    // the newly chosen key held until now.
    current = d.Text(u"current_value").ToUtf8();
    d.Click(u"multimedia_setting");
    ASSERT_TRUE(d.Select(u"result_mulitmedia_value", 0));
    d.Click(u"btn_ok");
  }));
  EXPECT_TRUE(listShown);
  EXPECT_EQ(current, c.current);
  EXPECT_EQ(choice.name.ToUtf8(), CWideString(c.changed).ToUtf8());
  // Goes through the FN keys of both profiles to show that exactly one became a multimedia key.
  // FN_1, where the dialog opened, must stay as it was when another key was chosen, and so must
  // the key of the same name in the other profile.
  for (size_t k = 0; k < FnKeyNames.size(); ++k) {
    for (int32_t p = 0; p < 2; ++p) {
      const KeyAssignment& key = Key({p, true, CWideString(FnKeyNames[k])});
      const bool changed = p == c.profile && FnKeyNames[k] == c.changed;
      EXPECT_EQ(key.type == kKeyTypeMultimedia, changed) << p << " " << k;
    }
  }
}

// Items count from 0, so item 11 is FN_12, which SetUp gave code 0x3A + 11 = 0x45, named F12.
INSTANTIATE_TEST_SUITE_P(Items, KeyboardFnList,
                         ::testing::Values(FnCase{{"FirstItemAtOpening"}, 0, -1, u"FN_1", "*009 F1"},
                                           FnCase{{"FifthItem"}, 0, 4, u"FN_5", "*009 *039--M2"},
                                           FnCase{{"FifthItemOfProfileOne"}, 1, 4, u"FN_5", "*009 *039--M2"},
                                           FnCase{{"TwelfthItem"}, 1, 11, u"FN_12", "*009 F12"}),
                         testsupport::CaseName());

TEST_F(KeyboardKeyEditTest, AnFnKeyTheMapLacksChangesNothing) {
  // The list still offers FN_3 as item 2, but there is no assignment behind it, so the current
  // value is empty and OK answers false.
  Buffers_R4K.fnKeyMaps[0].erase(u"FN_3");
  const Snapshot before = Snap();
  KeyboardKeyChoice choice = ChoiceOf({0, true, u"FN_1"});
  std::string current;
  EXPECT_FALSE(EditKey(choice, [&](UiDriver& d, kit::CWindowWnd&) {
    ASSERT_TRUE(d.Select(u"FN_key_setting", 2));
    current = d.Text(u"current_value").ToUtf8();
    d.Click(u"multimedia_setting");
    ASSERT_TRUE(d.Select(u"result_mulitmedia_value", 0));
    d.Click(u"btn_ok");
  }));
  EXPECT_EQ(current, "");
  EXPECT_TRUE(Snap() == before);
  // Looking the name up with operator[] would have put an empty entry into the map; the count
  // shows that none was added.
  EXPECT_EQ(Buffers_R4K.fnKeyMaps[0].count(u"FN_3"), 0u);
}

TEST_F(KeyboardKeyEditTest, AKeyDialogShowsNoFnList) {
  // Starts as the wrong answer, so the check cannot pass if the script never ran.
  bool listShown = true;
  EditKey(kKeyC, [&](UiDriver& d, kit::CWindowWnd&) {
    listShown = d.Visible(u"FN_key_setting");
    d.Click(u"btn_cancel");
  });
  EXPECT_FALSE(listShown);
}

// --- The current value ------------------------------------------------------------------------

struct CurrentCase : testsupport::NamedCase {
  const char16_t* languageFile;
  std::function<void()> assign;  // what KB_06 holds
  const char* shown;
};

class KeyboardCurrentValue : public KeyboardKeyEditTest, public ::testing::WithParamInterface<CurrentCase> {};

TEST_P(KeyboardCurrentValue, ShowsTheKeyInTheLanguageChosen) {
  const CurrentCase& c = GetParam();
  // The language has to be in place before the dialog opens and shows its text.
  ASSERT_TRUE(testsupport::ResetLanguage(c.languageFile));
  c.assign();
  std::string shown;
  EditKey(kKeyC, [&](UiDriver& d, kit::CWindowWnd&) {
    shown = d.Text(u"current_value").ToUtf8();
    d.Click(u"btn_cancel");
  });
  EXPECT_EQ(shown, c.shown);
}

void Plain() {}
void MacroM3() { KeyboardKeyEditTest::GiveMacro(kKeyC, 3); }
void CtrlA() { KeyboardKeyEditTest::GiveCombination(kKeyC, u"Ctrl+A", 0x8104); }
// Sets the same type, code and name that item 4 of the multimedia list gives a key.
void Mute() {
  KeyAssignment& key = KeyboardKeyEditTest::Key(kKeyC);
  key.type = kKeyTypeMultimedia;
  key.assignedCode = 164;
  key.displayName = u"Mute";
}

// A macro is shown as a word of the language, two dashes and the macro's name; the other kinds
// show just their display name.
INSTANTIATE_TEST_SUITE_P(
    Languages, KeyboardCurrentValue,
    ::testing::Values(CurrentCase{{"EnglishKey"}, u"Languages\\English.xml", Plain, "Current: C"},
                      CurrentCase{{"EnglishMacro"}, u"Languages\\English.xml", MacroM3, "Current: Macro--M3"},
                      CurrentCase{{"EnglishCombination"}, u"Languages\\English.xml", CtrlA, "Current: Ctrl+A"},
                      CurrentCase{{"EnglishMultimedia"}, u"Languages\\English.xml", Mute, "Current: Mute"},
                      CurrentCase{{"FrenchKey"}, u"Languages\\French.xml", Plain, "Actuel : C"},
                      CurrentCase{{"FrenchMacro"}, u"Languages\\French.xml", MacroM3, "Actuel : Macro--M3"}),
    testsupport::CaseName());

// --- The window ----------------------------------------------------------------------------------

TEST_F(KeyboardKeyEditTest, OpensCentredOverItsOwnerWithItsText) {
  kit::Rect window;
  std::string text;
  EditKey(kKeyC, [&](UiDriver&, kit::CWindowWnd& w) {
    window = w.GetWindowRect();
    text = w.GetWindowText().ToUtf8();
    w.Close(2);
  });
  // Half of the owner's spare width goes on each side: a dialog 600 wide would start at 100 +
  // (1310 - 600) / 2 = 455. The numbers fit an owner of 1310 by 749 with its corner at 100, 50.
  EXPECT_EQ(window.left, 100 + (1310 - window.Width()) / 2);
  EXPECT_EQ(window.top, 50 + (749 - window.Height()) / 2);
  EXPECT_EQ(text, "KeyEdit");
}

}  // namespace
}  // namespace keyedittest
