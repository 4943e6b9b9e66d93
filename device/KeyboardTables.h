#pragma once
// The keyboard's two shared tables: the combination table (comboCodes and
// comboTexts, at most 16 entries, key code 0xE0 + entry) and the device macro
// slots (at most 6, key code 0xC0 + slot). One table of each serves both
// profiles, so every change of a key renumbers the keys of all four maps.
//
// Pure: no kit and no library call; everything works on the buffers given.
// Threads: whoever owns the keyboard's buffers at the time (the key dialog on
// the UI thread on OK, the device worker after a read).

#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/WideString.h"
#include "device/Records.h"
#include "device/SettingsBuffers.h"

namespace device {

// A key of the keyboard's maps by where it lives: the profile (0, anything
// else 1), the FN map or the key map, and its name ("KB_%02X", "FN_k").
struct KeyboardKeyRef {
  int32_t profile = 0;
  bool fnKey = false;
  base::CWideString name;
};

// The record under that name, or null when the map lacks it.
KeyAssignment* FindKeyboardKey(SettingsBuffers_R4K& keyboard, const KeyboardKeyRef& key);

// The entry of the combination text (exact, case-sensitive). A text the table
// lacks is added with `code` (first byte << 8 | second byte). With the table
// full, the new text takes the place of an entry that no key but `replaced`
// uses, so a key that trades its own combination for another never runs out
// of room; none: nothing changes and the result is empty.
std::optional<size_t> AddComboCode(SettingsBuffers_R4K& keyboard, const base::CWideString& text, int32_t code,
                                   const KeyAssignment* replaced = nullptr);

// The slot of the macro (the same entry, by identity). A macro not yet in a
// slot is added, or, with the six slots taken, takes a slot that no key but
// `replaced` uses; none: nothing changes and the result is empty.
std::optional<size_t> AddDeviceMacro(SettingsBuffers_R4K& keyboard, const MacroEntryPtr& macro,
                                     const KeyAssignment* replaced = nullptr);

// Both renumberings visit profile 0's keys, profile 1's keys, profile 0's FN
// keys and profile 1's FN keys, each map in its own (text) order, so "FN_10"
// comes before "FN_2". What is left afterwards is exactly what the keys use,
// numbered by first use.
//
// The result is the number of keys that could not keep what they held (the
// table was full, or nothing tells their combination's code); such a key is
// set back to its default, so a write never gives it another key's job.
struct RenumberResult {
  size_t keysReset = 0;
};

// Each combination key keeps its own code: the codes are looked up by text in
// the table as it was before the renumbering.
RenumberResult RenumberCombinations(SettingsBuffers_R4K& keyboard);

// Slots follow the keys' macros in visit order; macros no key plays drop out.
RenumberResult RenumberDeviceMacros(SettingsBuffers_R4K& keyboard);

// After a read: a key of a profile read since the last rebuild names its
// combination by entry in that profile's own record (readComboCodes), which
// the device fills independently for each profile; the keys of a profile not
// read since index the shared table. Rebuilds the shared table from the keys
// of both profiles and renumbers them, then forgets the records' codes.
RenumberResult RebuildCombinationTable(SettingsBuffers_R4K& keyboard);

enum class KeyChangeResult {
  kApplied,
  kNoSuchKey,            // the map lacks the key; nothing changed
  kTooManyCombinations,  // it would take a seventeenth combination; nothing changed
  kTooManyMacros,        // it would take a seventh device macro; nothing changed
};

// The key dialog's OK: the key is found again by `key`, `edited` (the
// dialog's copy) replaces it, and both tables are renumbered. A combination
// (type 4) names its text in displayName and passes its code as comboCode; a
// macro (type 1) its entry in `macro`. The macro or combination the key held
// before counts as free when no other key uses it. A refusal changes nothing.
KeyChangeResult ApplyKeyAssignment(SettingsBuffers_R4K& keyboard, const KeyboardKeyRef& key,
                                   const KeyAssignment& edited, int32_t comboCode = 0);

}  // namespace device
