// The keyboard's LED records, profile records and macro slots, moved
// between its device library and the keyboard's buffers.
#include <array>
#include <cstring>

#include "device/DLLFunctionManager.h"
#include "device/KeyboardTables.h"
#include "device/OperationsCommon.h"

using deviceops::CallEntry;

namespace {

size_t ProfileIndex(int32_t profile) { return profile == 0 ? 0 : 1; }

KeyCodeNames& Names() {
  static KeyCodeNames names;
  return names;
}

base::CWideString HidUsageName(uint32_t code) { return Names().keyName ? Names().keyName(code) : base::CWideString(); }
base::CWideString CombinationKeyText(int32_t code, const KeyProfileRecord_R4K& record) {
  return Names().combinationText ? Names().combinationText(code, record) : base::CWideString();
}
base::CWideString MediaKeyName(int32_t code) {
  return Names().mediaKeyName ? Names().mediaKeyName(code) : base::CWideString();
}

// The first naming that gives a text. A plain key code makes the entry a
// plain key again: a macro link left behind would come back with a later
// renumbering of the device's macros, which the device no longer has.
void NameKey(KeyAssignment& entry, int32_t code, const KeyProfileRecord_R4K& record) {
  if (base::CWideString text = HidUsageName(static_cast<uint32_t>(code)); !text.IsEmpty()) {
    entry.displayName = text;
    entry.type = kKeyTypeKey;
    entry.macro.reset();
  } else if (text = CombinationKeyText(code, record); !text.IsEmpty()) {
    entry.displayName = text;
    entry.type = kKeyTypeCombination;
    entry.macro.reset();
  } else if (text = KeyboardMacroName(code, entry); !text.IsEmpty()) {
    entry.displayName = text;
    entry.type = kKeyTypeMacro;
  } else if (text = MediaKeyName(code); !text.IsEmpty()) {
    entry.displayName = text;
    entry.type = kKeyTypeMultimedia;
    entry.macro.reset();
  }
  entry.assignedCode = code;
}

}  // namespace

void SetKeyCodeNames(const KeyCodeNames& names) { Names() = names; }

bool DLLFunctionManager::ReadKeyboardLed(int32_t profile) {
  LedSettings_R4K& led = DeviceState_R4K.ledSettings[ProfileIndex(profile)];
  return CallEntry(Device_GetLedData, profile, &led.type, &led.speed, &led.brightness, &led.sync) == 0;
}

bool DLLFunctionManager::WriteKeyboardLed(int32_t profile) {
  const LedSettings_R4K& led = DeviceState_R4K.ledSettings[ProfileIndex(profile)];
  return CallEntry(Device_WriteLedData, profile, led.type, led.speed, led.brightness, led.sync) == 0;
}

bool DLLFunctionManager::ReadKeyboardProfile(int32_t profile) {
  std::array<uint8_t, KeyProfileRecord_R4K::kSize> bytes{};
  if (CallEntry(Device_GetProFileData, profile, bytes.data()) != 0) return false;
  DecodeKeyboardProfile(profile, KeyProfileRecord_R4K::Parse(bytes));
  return true;
}

bool DLLFunctionManager::ReadKeyboardProfiles() {
  const bool first = ReadKeyboardProfile(0);
  const bool second = ReadKeyboardProfile(1);
  device::RebuildCombinationTable(Buffers_R4K);
  return first && second;
}

void DLLFunctionManager::DecodeKeyboardProfile(int32_t profile, const KeyProfileRecord_R4K& record) {
  const size_t p = ProfileIndex(profile);
  KeyAssignmentMap& keys = KeyMaps_R4K[p];
  // The record holds 152 key codes, however many keys the map has; a key is
  // found by its name, whatever position it has.
  for (size_t i = 0; i < KeyProfileRecord_R4K::kKeyCount; ++i) {
    const auto found = keys.find(KeyMapName(static_cast<int>(i)));
    if (found == keys.end() || !found->second) continue;
    NameKey(*found->second, record.keyCodes[i], record);
  }
  // An FN key set back to its default on the device takes that code too, so
  // the next write does not bring the old assignment back.
  KeyAssignmentMap& fnKeys = FnKeyMaps_R4K[p];
  for (size_t k = 0; k < KeyProfileRecord_R4K::kFnCount; ++k) {
    const auto found = fnKeys.find(base::CWideString(FnKeyNames[k]));
    if (found == fnKeys.end() || !found->second) continue;
    NameKey(*found->second, record.fnCodes[k], record);
  }
  // The combination keys just named point into this record's own table,
  // which the shared table is rebuilt from once both profiles are read.
  Buffers_R4K.readComboCodes[p] = record.comboCodes;
  // The next write of this profile starts from what the keyboard holds.
  Buffers_R4K.profileRecords[p] = record;
}

bool DLLFunctionManager::WriteKeyboardProfile(int32_t profile) {
  const size_t p = ProfileIndex(profile);
  const KeyProfileRecord_R4K record =
      BuildKeyProfileRecord(KeyMaps_R4K[p], FnKeyMaps_R4K[p], ComboCodes_R4K, Buffers_R4K.profileRecords[p]);
  const auto bytes = record.Serialize();
  if (CallEntry(Device_WriteProFileData, profile, bytes.data()) != 0) return false;
  Buffers_R4K.profileRecords[p] = record;
  return true;
}

bool DLLFunctionManager::WriteKeyboardMacros() {
  const size_t slots = std::min(DeviceMacroSlots_R4K.size(), static_cast<size_t>(R4K_MACRO_SLOT_COUNT));
  for (size_t i = 0; i < slots; ++i) {
    const MacroEntryPtr& macro = DeviceMacroSlots_R4K[i];
    if (!macro) continue;  // a slot the program knows nothing about stays as it is
    const std::vector<uint8_t> name = deviceops::SwappedNameField(macro->name, R4K_MACRO_NAME_SIZE);
    std::array<uint8_t, R4K_MACRO_DATA_SIZE> data{};
    // A macro without data sends a zero-filled field.
    if (!macro->data.empty()) std::memcpy(data.data(), macro->data.data(), std::min(macro->data.size(), data.size()));
    if (CallEntry(Device_WriteMacroData, static_cast<int32_t>(i), name.data(), data.data()) == VENDOR_CALL_FAILED) {
      return false;
    }
  }
  return true;
}

base::CWideString KeyboardMacroName(int32_t code, KeyAssignment& entry) {
  if (!IsKeyMacroCode(code)) return {};
  const int32_t slot = code - kKeyMacroCodeBase;
  std::array<uint8_t, R4K_MACRO_NAME_SIZE> nameBuffer{};
  std::array<uint8_t, R4K_MACRO_DATA_SIZE> data{};
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  if (CallEntry(dll.Device_GetMacroData, slot, nameBuffer.data(), data.data()) != 0) return {};
  // This entry point alone hands its name back unswapped, in the little-endian
  // order of the machines the library was made for.
  base::CWideString name = deviceops::NameFromLittleEndian(nameBuffer.data(), nameBuffer.size());

  // Position n is slot n, so a later write puts every macro back where its keys look for it.
  const auto position = static_cast<size_t>(slot);
  if (DeviceMacroSlots_R4K.size() <= position) DeviceMacroSlots_R4K.resize(position + 1);
  MacroEntryPtr& held = DeviceMacroSlots_R4K[position];
  if (!held || held->name != name) {
    held = std::make_shared<MacroEntry>();
    held->name = name;
  }
  // What the device holds now, also for an entry kept under the same name.
  held->data.assign(data.begin(), data.end());
  entry.macro = held;
  return name;
}
