/*
 * Holds the one instance of each family's settings buffers and of the program-wide values, and
 * binds the short global names to members inside them, so both routes reach the same data.
 * Resetting assigns start values into those objects. The reset functions track whether an N8PA is
 * restarting and how many restarts have begun, and answer neutrally for other families.
 * BuildKeyProfileRecord goes the other way, from the keyboard's maps and combination table to the
 * record that is sent.
 */
#include "device/SettingsBuffers.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

// Reset assigns into these same objects, so the named references below stay valid after it.
// Iterators and references to elements inside their containers do not, while a shared pointer
// copied out earlier still keeps its record alive.
SettingsBuffers_R4K Buffers_R4K;
SettingsBuffers_T2W Buffers_T2W;
SettingsBuffers_T2W_Driver Buffers_T2W_Driver;
SettingsBuffers_N8PA Buffers_N8PA;
SettingsBuffers_N8PC Buffers_N8PC;
SettingsBuffers_N8RB Buffers_N8RB;
ProgramValues ProgramWide;

// References into objects of static storage are bound before any dynamic
// initialisation runs, so other translation units may use them at start-up.
DeviceStateRecord_R4K& DeviceState_R4K = Buffers_R4K.deviceState;
std::array<KeyAssignmentMap, 2>& KeyMaps_R4K = Buffers_R4K.keyMaps;
std::array<KeyAssignmentMap, 2>& FnKeyMaps_R4K = Buffers_R4K.fnKeyMaps;
MacroList& DeviceMacroSlots_R4K = Buffers_R4K.deviceMacroSlots;
MacroList& MacroList_R4K = Buffers_R4K.macroList;
std::vector<int32_t>& ComboCodes_R4K = Buffers_R4K.comboCodes;
std::vector<base::CWideString>& ComboTexts_R4K = Buffers_R4K.comboTexts;

DeviceStateRecord_T2W& DeviceState_T2W = Buffers_T2W.deviceState;
std::array<ButtonTable, 2>& ButtonTables_T2W = Buffers_T2W.buttonTables;
std::vector<DpiLevelPtr_T2W>& DpiTable_T2W = Buffers_T2W.dpiTable;
std::vector<FireRecordPtr_T2W>& FireRecords_T2W = Buffers_T2W.fireRecords;
DeviceMacroMap& DeviceMacroSlots_T2W = Buffers_T2W.deviceMacroSlots;
MacroList& MacroList_T2W = Buffers_T2W.macroList;
MacroFolderMap& MacroFolderMap_T2W = Buffers_T2W.macroFolderMap;

DeviceStateRecord_T2W_Driver& DeviceState_T2W_Driver = Buffers_T2W_Driver.deviceState;
std::array<ButtonTable, 2>& ButtonTables_T2W_Driver = Buffers_T2W_Driver.buttonTables;
std::vector<DpiLevelPtr_T2W>& DpiTable_T2W_Driver = Buffers_T2W_Driver.dpiTable;
DeviceMacroMap& DeviceMacroSlots_T2W_Driver = Buffers_T2W_Driver.deviceMacroSlots;
MacroList& MacroList_T2W_Driver = Buffers_T2W_Driver.macroList;
MacroFolderMap& MacroFolderMap_T2W_Driver = Buffers_T2W_Driver.macroFolderMap;

DeviceStateRecord_N8PA& DeviceState_N8PA = Buffers_N8PA.deviceState;
std::array<ButtonTable, 3>& ButtonTables_N8PA = Buffers_N8PA.buttonTables;
std::vector<DpiLevelPtr_N8Px>& DpiTable_N8PA = Buffers_N8PA.dpiTable;
std::vector<FireRecordPtr_N8PA>& FireRecords_N8PA = Buffers_N8PA.fireRecords;
MacroList& DeviceMacroSlots_N8PA = Buffers_N8PA.deviceMacroSlots;
MacroList& MacroList_N8PA = Buffers_N8PA.macroList;
MacroFolderMap& MacroFolderMap_N8PA = Buffers_N8PA.macroFolderMap;
std::vector<UartLedEntryPtr>& UartLedTable_N8PA = Buffers_N8PA.uartLedTable;

DeviceStateRecord_N8PC& DeviceState_N8PC = Buffers_N8PC.deviceState;
std::array<ButtonTable, 3>& ButtonTables_N8PC = Buffers_N8PC.buttonTables;
std::vector<DpiLevelPtr_N8Px>& DpiTable_N8PC = Buffers_N8PC.dpiTable;
std::vector<FireRecordPtr_N8PC>& FireRecords_N8PC = Buffers_N8PC.fireRecords;
MacroList& DeviceMacroSlots_N8PC = Buffers_N8PC.deviceMacroSlots;
MacroList& MacroList_N8PC = Buffers_N8PC.macroList;
MacroFolderMap& MacroFolderMap_N8PC = Buffers_N8PC.macroFolderMap;

DeviceStateRecord_N8RB& DeviceState_N8RB = Buffers_N8RB.deviceState;
std::array<ButtonTable, 2>& ButtonTables_N8RB = Buffers_N8RB.buttonTables;
std::vector<DpiLevelPtr_N8Px>& DpiTable_N8RB = Buffers_N8RB.dpiTable;
std::vector<FireRecordPtr_N8RB>& FireRecords_N8RB = Buffers_N8RB.fireRecords;
MacroList& DeviceMacroSlots_N8RB = Buffers_N8RB.deviceMacroSlots;
MacroList& MacroList_N8RB = Buffers_N8RB.macroList;
MacroFolderMap& MacroFolderMap_N8RB = Buffers_N8RB.macroFolderMap;

base::CWideString& UserMacroFolder = ProgramWide.userMacroFolder;
base::CWideString& AppFolder = ProgramWide.appFolder;
base::CWideString& CurrentLanguageName = ProgramWide.currentLanguageName;
std::array<base::CWideString, 5>& ModifierKeyTexts = ProgramWide.modifierKeyTexts;
PointerSettingsRecord& PointerSettings = ProgramWide.pointerSettings;
std::array<DeviceId, kFamilyCount>& DeviceIds = ProgramWide.deviceIds;
std::array<uint8_t, 3>& FireKeepLeft = ProgramWide.fireKeepLeft;
std::map<int, LabelFont>& LabelFontMap = ProgramWide.labelFontMap;

void ResetAllSettingsBuffers() {
  // VisitBuffers turns the run-time family into its concrete structure, so the lambda is compiled
  // for every buffer type and each of them must have a Reset.
  ForEachFamily([](const FamilyInfo& info) { VisitBuffers(info.family, [](auto& buffers) { buffers.Reset(); }); });
  // This also empties the folder paths and puts the built-in device ids back, so values set from
  // elsewhere have to be filled in again.
  ProgramWide.Reset();
}

void BeginReset_N8PA() {
  // A second Begin before any End leaves the flag at 1, so only the changed serial shows that
  // another reset has started.
  DeviceState_N8PA.resetSerial.Increment();
  DeviceState_N8PA.resetting = 1;
}

// The serial keeps its value, and nothing here checks which reset is being ended. A caller acting
// for an earlier reset has to compare DeviceResetSerial itself before calling.
void EndReset_N8PA() { DeviceState_N8PA.resetting = 0; }

void BeginDeviceReset(DeviceFamily family) {
  if (family == DeviceFamily::N8PA) BeginReset_N8PA();
}

void EndDeviceReset(DeviceFamily family) {
  if (family == DeviceFamily::N8PA) EndReset_N8PA();
}

bool DeviceResetting(DeviceFamily family) { return family == DeviceFamily::N8PA && DeviceState_N8PA.resetting != 0; }

uint32_t DeviceResetSerial(DeviceFamily family) {
  // The constant 0 for other families means that comparing with a serial taken earlier never
  // reports a new reset for them.
  return family == DeviceFamily::N8PA ? DeviceState_N8PA.resetSerial.Load() : 0;
}

KeyProfileRecord_R4K BuildKeyProfileRecord(const KeyAssignmentMap& keyMap, const KeyAssignmentMap& fnKeyMap,
                                           const std::vector<int32_t>& comboCodes, const KeyProfileRecord_R4K& held) {
  // Starting from a copy also carries the tail bytes over, since no loop below writes them.
  KeyProfileRecord_R4K record = held;
  // Longer tables are cut to their areas rather than spilling into the next one.
  const size_t combos = std::min(comboCodes.size(), KeyProfileRecord_R4K::kComboCount);
  // Entry n is the one that key code 0xE0 + n refers to, so the order must not change here. Entry
  // 2 ends up in bytes 156 and 157 once serialized.
  for (size_t n = 0; n < combos; ++n) record.comboCodes[n] = static_cast<uint16_t>(comboCodes[n] & 0xFFFF);

  // Every position is looked up by name: a map need not hold the first
  // names, and a short map may still hold a high position.
  for (size_t i = 0; i < KeyProfileRecord_R4K::kKeyCount; ++i) {
    // Index 26 looks up "KB_1A" and the last one, 151, looks up "KB_97". Using find leaves a
    // missing name missing, and a null pointer counts as missing too.
    const auto it = keyMap.find(KeyMapName(static_cast<int>(i)));
    // The code alone decides what is stored; the key's type and macro are not consulted. A key on
    // macro slot 2 therefore has to carry 0xC2 already.
    if (it != keyMap.end() && it->second) record.keyCodes[i] = static_cast<uint8_t>(it->second->assignedCode & 0xFF);
  }

  for (size_t k = 0; k < KeyProfileRecord_R4K::kFnCount; ++k) {
    // The position comes from FnKeyNames, not from walking the map, where "FN_10" sorts ahead of
    // "FN_2". So "FN_10" is k = 9 and lands in byte 193.
    const auto it = fnKeyMap.find(base::CWideString(FnKeyNames[k]));
    if (it != fnKeyMap.end() && it->second) record.fnCodes[k] = static_cast<uint8_t>(it->second->assignedCode & 0xFF);
  }
  return record;
}

void AbortOnFamilyOutsideView(const char* view, const char* group, DeviceFamily family) {
  // The family is printed as its enum value, so N8PC shows as 4. The message goes out first
  // because abort runs no destructors or exit handlers.
  std::fprintf(stderr, "%s: family %d has no %s buffers\n", view, static_cast<int>(family), group);
  std::abort();
}
