/*
 * Keeps the key codes of all four maps in step with the combination table and macro slots they
 * point into. ApplyKeyAssignment finds the key, reserves room through AddComboCode or
 * AddDeviceMacro, stores the new assignment and then runs both renumberings. Those walk the keys
 * with ForEachKey, build fresh tables by first use and rewrite each key's code. After a device
 * read, RebuildCombinationTable uses the same walk, but takes the codes from each profile's own
 * record.
 */
#include "device/KeyboardTables.h"

#include <algorithm>
#include <array>
#include <functional>
#include <utility>
#include <vector>

namespace device {

namespace {

constexpr size_t kComboCapacity = static_cast<size_t>(kKeyComboEntryCount);
constexpr size_t kMacroCapacity = static_cast<size_t>(kKeyMacroSlotCount);

size_t ProfileIndex(int32_t profile) { return profile == 0 ? 0 : 1; }

// Every key of both profiles in the one order both tables are numbered by.
void ForEachKey(SettingsBuffers_R4K& keyboard, const std::function<void(size_t profile, KeyAssignment&)>& visit) {
  // Points at the keyboard's own maps, so a visitor edits the real keys. The profile travels along
  // because a key code read from the device has meaning only within its profile's record.
  const std::array<std::pair<KeyAssignmentMap*, size_t>, 4> maps = {{
      {&keyboard.keyMaps[0], 0},
      {&keyboard.keyMaps[1], 1},
      {&keyboard.fnKeyMaps[0], 0},
      {&keyboard.fnKeyMaps[1], 1},
  }};
  for (const auto& [map, profile] : maps) {
    for (auto& [name, key] : *map) {
      // A name may stand in a map without a record; visitors can rely on getting a real key.
      if (key) visit(profile, *key);
    }
  }
}

// Whether a key other than `except` satisfies the test.
bool AnyOtherKey(SettingsBuffers_R4K& keyboard, const KeyAssignment* except,
                 const std::function<bool(const KeyAssignment&)>& test) {
  bool found = false;
  ForEachKey(keyboard, [&](size_t, KeyAssignment& key) {
    if (&key != except && test(key)) found = true;
  });
  return found;
}

// All four fields change together: a leftover code such as 0xE3 would play whatever combination
// holds entry 3 after the next renumbering.
void SetToDefault(KeyAssignment& key) {
  key.type = kKeyTypeKey;
  key.assignedCode = key.defaultCode;
  key.macro.reset();
  key.displayName = key.defaultName;
}

std::optional<size_t> FindText(const std::vector<base::CWideString>& texts, const base::CWideString& text) {
  const auto found = std::find(texts.begin(), texts.end(), text);
  if (found == texts.end()) return std::nullopt;
  return static_cast<size_t>(found - texts.begin());
}

// The code of a combination key, or none when nothing tells it.
using ComboCodeSource = std::function<std::optional<int32_t>(size_t profile, const KeyAssignment&)>;

// The old table's code for the key's text.
ComboCodeSource CodesByText(const SettingsBuffers_R4K& keyboard) {
  // Captures copies of both lists, so the answers stay those of the old table whatever happens to
  // the keyboard's lists later.
  return [texts = keyboard.comboTexts, codes = keyboard.comboCodes](
             size_t, const KeyAssignment& key) -> std::optional<int32_t> {
    const auto index = FindText(texts, key.displayName);
    if (!index || *index >= codes.size()) return std::nullopt;
    return codes[*index];
  };
}

// Collects the new table aside and installs it after the walk. Keys with equal text share an
// entry: texts A, B, A in visit order get 0xE0, 0xE1, 0xE0, and only the first A asks codeOf for
// its code.
RenumberResult RenumberCombinationsFrom(SettingsBuffers_R4K& keyboard, const ComboCodeSource& codeOf) {
  RenumberResult result;
  std::vector<int32_t> codes;
  std::vector<base::CWideString> texts;
  ForEachKey(keyboard, [&](size_t profile, KeyAssignment& key) {
    if (key.type != kKeyTypeCombination) return;
    std::optional<size_t> index = FindText(texts, key.displayName);
    if (!index) {
      const std::optional<int32_t> code = codeOf(profile, key);
      // Reached only for a text not yet collected, so with 16 entries taken a key that repeats one
      // of them still keeps its combination.
      if (!code || texts.size() >= kComboCapacity) {
        SetToDefault(key);
        ++result.keysReset;
        return;
      }
      index = texts.size();
      texts.push_back(key.displayName);
      codes.push_back(*code);
    }
    key.assignedCode = kKeyComboCodeBase + static_cast<int32_t>(*index);
    key.macro.reset();
  });
  keyboard.comboCodes = std::move(codes);
  keyboard.comboTexts = std::move(texts);
  return result;
}

}  // namespace

// The map keeps ownership of the returned record. Null also comes back for a name whose entry
// holds no record.
KeyAssignment* FindKeyboardKey(SettingsBuffers_R4K& keyboard, const KeyboardKeyRef& key) {
  const size_t p = ProfileIndex(key.profile);
  KeyAssignmentMap& map = key.fnKey ? keyboard.fnKeyMaps[p] : keyboard.keyMaps[p];
  const auto found = map.find(key.name);
  return found == map.end() ? nullptr : found->second.get();
}

std::optional<size_t> AddComboCode(SettingsBuffers_R4K& keyboard, const base::CWideString& text, int32_t code,
                                   const KeyAssignment* replaced) {
  // A text already in the table keeps the code it has; the `code` argument is then ignored.
  if (const auto index = FindText(keyboard.comboTexts, text)) return index;
  // Both lists keep one length, whatever a caller did to one of them.
  keyboard.comboCodes.resize(keyboard.comboTexts.size(), 0);
  if (keyboard.comboTexts.size() < kComboCapacity) {
    keyboard.comboTexts.push_back(text);
    keyboard.comboCodes.push_back(code);
    return keyboard.comboTexts.size() - 1;
  }
  for (size_t n = 0; n < keyboard.comboTexts.size(); ++n) {
    const base::CWideString& held = keyboard.comboTexts[n];
    // Use is judged by text, not by assigned code, and `replaced` is left out because its present
    // combination is about to go.
    const bool used = AnyOtherKey(keyboard, replaced, [&held](const KeyAssignment& key) {
      return key.type == kKeyTypeCombination && key.displayName == held;
    });
    if (used) continue;
    // Overwriting in place leaves the other entries where they are, so the codes of the other keys
    // stay valid.
    keyboard.comboTexts[n] = text;
    keyboard.comboCodes[n] = code;
    return n;
  }
  return std::nullopt;
}

std::optional<size_t> AddDeviceMacro(SettingsBuffers_R4K& keyboard, const MacroEntryPtr& macro,
                                     const KeyAssignment* replaced) {
  if (!macro) return std::nullopt;
  MacroList& slots = keyboard.deviceMacroSlots;
  // Compares the shared pointers, so two entries with equal names and data still take two slots.
  const auto found = std::find(slots.begin(), slots.end(), macro);
  if (found != slots.end()) return static_cast<size_t>(found - slots.begin());
  if (slots.size() < kMacroCapacity) {
    slots.push_back(macro);
    return slots.size() - 1;
  }
  // A read leaves empty positions where the device's slots were empty.
  for (size_t n = 0; n < slots.size(); ++n) {
    const MacroEntryPtr& held = slots[n];
    // An empty position counts as free without a look at the keys.
    const bool used = held && AnyOtherKey(keyboard, replaced, [&held](const KeyAssignment& key) {
                        return key.type == kKeyTypeMacro && key.macro == held;
                      });
    if (used) continue;
    slots[n] = macro;
    return n;
  }
  return std::nullopt;
}

RenumberResult RenumberCombinations(SettingsBuffers_R4K& keyboard) {
  return RenumberCombinationsFrom(keyboard, CodesByText(keyboard));
}

RenumberResult RenumberDeviceMacros(SettingsBuffers_R4K& keyboard) {
  RenumberResult result;
  MacroList slots;
  ForEachKey(keyboard, [&](size_t, KeyAssignment& key) {
    if (key.type != kKeyTypeMacro) return;
    // A macro key without an entry gets the end position here and is set to its default below.
    auto found = key.macro ? std::find(slots.begin(), slots.end(), key.macro) : slots.end();
    if (found == slots.end()) {
      if (!key.macro || slots.size() >= kMacroCapacity) {
        SetToDefault(key);
        ++result.keysReset;
        return;
      }
      // Growing the list can invalidate iterators; insert returns a fresh one to the new element,
      // which the code below is computed from.
      found = slots.insert(slots.end(), key.macro);
    }
    key.assignedCode = kKeyMacroCodeBase + static_cast<int32_t>(found - slots.begin());
  });
  keyboard.deviceMacroSlots = std::move(slots);
  return result;
}

// Both profiles may use 0xE0 for different combinations after a read. The first one visited keeps
// 0xE0 and the other moves to 0xE1, each with the code from its own record.
RenumberResult RebuildCombinationTable(SettingsBuffers_R4K& keyboard) {
  const ComboCodeSource byText = CodesByText(keyboard);
  const auto readCodes = keyboard.readComboCodes;
  const RenumberResult result =
      RenumberCombinationsFrom(keyboard, [&](size_t profile, const KeyAssignment& key) -> std::optional<int32_t> {
        const auto& record = readCodes[profile];
        // A profile without a record was not read, so its keys still match the shared table by
        // text.
        if (!record) return byText(profile, key);
        // Also keeps the subtraction below in range: 0xE2 picks the record's third code, while a
        // code outside the combination range has no entry and the key is reset.
        if (!IsKeyComboCode(key.assignedCode)) return std::nullopt;
        return (*record)[static_cast<size_t>(key.assignedCode - kKeyComboCodeBase)];
      });
  // The keys of both profiles now point into the shared table.
  keyboard.readComboCodes = {};
  return result;
}

// Everything that can refuse runs before the map's key is overwritten, so the key keeps its old
// assignment on a refusal.
KeyChangeResult ApplyKeyAssignment(SettingsBuffers_R4K& keyboard, const KeyboardKeyRef& key,
                                   const KeyAssignment& edited, int32_t comboCode) {
  KeyAssignment* target = FindKeyboardKey(keyboard, key);
  if (!target) return KeyChangeResult::kNoSuchKey;

  KeyAssignment next = edited;
  // The defaults come from the map's key, not the dialog's copy, since a later reset restores the
  // key from them.
  next.defaultCode = target->defaultCode;
  next.defaultName = target->defaultName;
  if (next.type == kKeyTypeCombination) {
    // Passing the target lets a full table reuse the entry that only this key occupies.
    const auto index = AddComboCode(keyboard, next.displayName, comboCode, target);
    if (!index) return KeyChangeResult::kTooManyCombinations;
    next.assignedCode = kKeyComboCodeBase + static_cast<int32_t>(*index);
    next.macro.reset();
  } else if (next.type == kKeyTypeMacro) {
    // A macro key without its macro ends as its default with the renumbering.
    if (next.macro) {
      const auto slot = AddDeviceMacro(keyboard, next.macro, target);
      if (!slot) return KeyChangeResult::kTooManyMacros;
      next.assignedCode = kKeyMacroCodeBase + static_cast<int32_t>(*slot);
    }
  } else {
    next.macro.reset();
  }
  *target = std::move(next);
  // Must follow the store: the walk then sees the new assignment and drops what the key held
  // before. The new text is found because AddComboCode has already entered it; otherwise the key
  // would be reset.
  RenumberCombinations(keyboard);
  RenumberDeviceMacros(keyboard);
  return KeyChangeResult::kApplied;
}

}  // namespace device
