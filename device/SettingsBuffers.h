#pragma once
// The program-wide settings buffers: one set per device family, plus the
// values and constant tables the whole program shares.
//
// Each family's buffers live together in one structure, so a family can be
// put back to its start state in one call; the buffers are also reachable by
// their own names (DeviceState_T2W, ButtonTables_N8PA, ...), which are
// references into those structures. Nothing here is saved between runs.
//
// No lock guards these values: one worker at a time fills them, and while it
// runs the UI thread leaves them alone (device changes and library callbacks
// wait for the worker's end, and the main window takes no input for the
// pages). The few values the UI thread reads while a worker runs are
// SharedValues.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "device/Families.h"
#include "device/Records.h"
#include "device/SharedValue.h"
#include "base/WideString.h"

// ---------------------------------------------------------------------------
// Container shapes

using MacroList = std::vector<MacroEntryPtr>;
// File name (extension as found on disk) -> the file's macros in record order.
using MacroFolderMap = std::map<base::CWideString, MacroList>;
// Device macro buffer address -> the macro stored there (T2W families).
using DeviceMacroMap = std::map<int32_t, MacroEntryPtr>;
using ButtonTable = std::vector<ButtonBindingPtr>;

// ---------------------------------------------------------------------------
// Per-family device state (every number 0 at start)

struct DeviceStateRecord_R4K {
  std::array<LedSettings_R4K, 2> ledSettings{};  // profile 0, profile 1
  int32_t profile = 0;
};

struct DeviceStateRecord_T2W {
  int32_t profile = 0;
  int32_t dpiCount = 0;
  int32_t currentDpi = 0;
  int32_t buttonCount = 0;
  int32_t usesMacroFolders = 0;
  int32_t fireCount = 0;
  int32_t fireTime = 0;
  int32_t ledOnOff = 0;
  int32_t mcuLedControl = 0;
  int32_t mcuLedMode = 0;
  int32_t mcuLedStep = 0;
  std::array<int32_t, 4> ledSpecialKeys{};
  int32_t middleKeyPressType = 0;
  int32_t cpiKeyPressType = 0;
  int32_t gunKeyPressType = 0;
};

struct DeviceStateRecord_T2W_Driver {
  DriverTempData tempData;  // byte 0 is this family's active DPI level
  int32_t profile = 0;
  int32_t dpiCount = 0;
  int32_t buttonCount = 0;
  int32_t usesMacroFolders = 0;
  int32_t fireCount = 0;
  int32_t fireTime = 0;
  // Kept by the page only; the device never sees them.
  int32_t middleKeyPressType = 0;
  int32_t cpiKeyPressType = 0;
  int32_t gunKeyPressType = 0;
};

struct DeviceStateRecord_N8PA {
  int32_t profile = 0;  // key mode 0..2
  int32_t dpiCount = 0;
  int32_t currentDpi = 0;
  int32_t reportRate = 0;  // step 0..3
  int32_t ledMode = 0;
  int32_t ledSpeed = 0;
  int32_t ledBrightness = 0;
  std::array<uint8_t, 8> ledSwitches{};
  uint8_t ledPower = 0;
  std::array<uint8_t, 3> voiceControl{};
  std::array<FireKeySetting, 3> fireKeys{};
  std::array<uint8_t, 3> fireContinue{};
  int32_t lastFireValue = 0;
  uint8_t fireTabVisible = 0;
  int32_t sevenFireSlots = 0;
  int32_t uartLedVariant = 0;
  // 1 while the device re-enumerates after a reset (arrivals are ignored);
  // the worker begins a reset while the UI thread handles arrivals.
  SharedValue<int32_t> resetting = 0;
  // Counts the resets begun, so a new reset is told from one still pending.
  SharedValue<uint32_t> resetSerial = 0;
  int32_t usesMacroFolders = 0;
};

struct DeviceStateRecord_N8PC {
  int32_t profile = 0;  // key mode 0..2
  int32_t dpiCount = 0;
  int32_t currentDpi = 0;
  int32_t reportRate = 0;
  int32_t ledMode = 0;
  int32_t ledSpeed = 0;
  int32_t ledBrightness = 0;  // kept by the page only
  std::array<FireKeySetting, 3> fireKeys{};
  std::array<uint8_t, 3> fireContinue{};
  int32_t lastFireValue = 0;
  uint8_t fireTabVisible = 0;
  int32_t sevenFireSlots = 0;
  int32_t usesMacroFolders = 0;
};

struct DeviceStateRecord_N8RB {
  int32_t profile = 0;  // 0 or 1
  int32_t dpiCount = 0;
  int32_t currentDpi = 0;
  int32_t reportRate = 0;
  int32_t ledMode = 0;
  int32_t ledSpeed = 0;
  int32_t ledBrightness = 0;
  std::array<FireKeySetting, 3> fireKeys{};
  std::array<uint8_t, 3> fireContinue{};
  int32_t lastFireValue = 0;
  uint8_t fireTabVisible = 0;
  int32_t usesMacroFolders = 0;
  std::array<std::array<uint8_t, 4>, 2> comboKeys{};  // switch-mode keys of groups 2 and 4
  int32_t randomTime = 0;                               // 0 = off
};

// ---------------------------------------------------------------------------
// One structure per family

struct SettingsBuffers_R4K {
  DeviceStateRecord_R4K deviceState;
  std::array<KeyAssignmentMap, 2> keyMaps;    // "KB_%02X" -> key, per profile
  std::array<KeyAssignmentMap, 2> fnKeyMaps;  // "FN_1".."FN_12" -> key, per profile
  MacroList deviceMacroSlots;                 // at most 6; code 0xC0 + n uses slot n
  MacroList macroList;
  std::vector<int32_t> comboCodes;  // at most 16; code 0xE0 + n uses entry n
  std::vector<base::CWideString> comboTexts;  // same indexes as comboCodes
  // The combination codes of each profile record decoded since the last
  // rebuild of the table: until then that profile's keys point into these.
  std::array<std::optional<std::array<uint16_t, KeyProfileRecord_R4K::kComboCount>>, 2> readComboCodes;
  // Each profile's record as the keyboard last held it (read, or written
  // since): a write starts from it, so keys the maps do not hold keep the
  // keyboard's own codes. All zero for a profile never read.
  std::array<KeyProfileRecord_R4K, 2> profileRecords{};

  void Reset() { *this = SettingsBuffers_R4K{}; }
};

struct SettingsBuffers_T2W {
  DeviceStateRecord_T2W deviceState;
  std::array<ButtonTable, 2> buttonTables;
  std::vector<DpiLevelPtr_T2W> dpiTable;
  std::vector<FireRecordPtr_T2W> fireRecords;
  DeviceMacroMap deviceMacroSlots;
  MacroList macroList;
  MacroFolderMap macroFolderMap;

  void Reset() { *this = SettingsBuffers_T2W{}; }
};

struct SettingsBuffers_T2W_Driver {
  DeviceStateRecord_T2W_Driver deviceState;
  std::array<ButtonTable, 2> buttonTables;
  std::vector<DpiLevelPtr_T2W> dpiTable;
  DeviceMacroMap deviceMacroSlots;
  MacroList macroList;
  MacroFolderMap macroFolderMap;

  void Reset() { *this = SettingsBuffers_T2W_Driver{}; }
};

struct SettingsBuffers_N8PA {
  DeviceStateRecord_N8PA deviceState;
  std::array<ButtonTable, 3> buttonTables;
  std::vector<DpiLevelPtr_N8Px> dpiTable;
  std::vector<FireRecordPtr_N8PA> fireRecords;
  MacroList deviceMacroSlots;  // device order
  MacroList macroList;
  MacroFolderMap macroFolderMap;
  std::vector<UartLedEntryPtr> uartLedTable;  // 32 on the LED-strip variant

  void Reset() { *this = SettingsBuffers_N8PA{}; }
};

struct SettingsBuffers_N8PC {
  DeviceStateRecord_N8PC deviceState;
  std::array<ButtonTable, 3> buttonTables;
  std::vector<DpiLevelPtr_N8Px> dpiTable;
  std::vector<FireRecordPtr_N8PC> fireRecords;
  MacroList deviceMacroSlots;
  MacroList macroList;
  MacroFolderMap macroFolderMap;

  void Reset() { *this = SettingsBuffers_N8PC{}; }
};

struct SettingsBuffers_N8RB {
  DeviceStateRecord_N8RB deviceState;
  std::array<ButtonTable, 2> buttonTables;
  std::vector<DpiLevelPtr_N8Px> dpiTable;
  std::vector<FireRecordPtr_N8RB> fireRecords;
  MacroList deviceMacroSlots;
  MacroList macroList;
  MacroFolderMap macroFolderMap;

  void Reset() { *this = SettingsBuffers_N8RB{}; }
};

extern SettingsBuffers_R4K Buffers_R4K;
extern SettingsBuffers_T2W Buffers_T2W;
extern SettingsBuffers_T2W_Driver Buffers_T2W_Driver;
extern SettingsBuffers_N8PA Buffers_N8PA;
extern SettingsBuffers_N8PC Buffers_N8PC;
extern SettingsBuffers_N8RB Buffers_N8RB;

// A family's buffers by its family, checked at compile time:
// BuffersOf<DeviceFamily::N8PA>() is Buffers_N8PA.
template <DeviceFamily F>
constexpr auto& BuffersOf() {
  if constexpr (F == DeviceFamily::R4K) {
    return Buffers_R4K;
  } else if constexpr (F == DeviceFamily::T2W) {
    return Buffers_T2W;
  } else if constexpr (F == DeviceFamily::T2W_Driver) {
    return Buffers_T2W_Driver;
  } else if constexpr (F == DeviceFamily::N8PA) {
    return Buffers_N8PA;
  } else if constexpr (F == DeviceFamily::N8PC) {
    return Buffers_N8PC;
  } else {
    static_assert(F == DeviceFamily::N8RB);
    return Buffers_N8RB;
  }
}

// Calls fn(BuffersOf<F>()) for the family known only at run time and returns
// what it returns; fn must accept every family's buffers (a generic lambda).
template <class Fn>
decltype(auto) VisitBuffers(DeviceFamily family, Fn&& fn) {
  switch (family) {
    case DeviceFamily::R4K: return fn(BuffersOf<DeviceFamily::R4K>());
    case DeviceFamily::T2W: return fn(BuffersOf<DeviceFamily::T2W>());
    case DeviceFamily::T2W_Driver: return fn(BuffersOf<DeviceFamily::T2W_Driver>());
    case DeviceFamily::N8PA: return fn(BuffersOf<DeviceFamily::N8PA>());
    case DeviceFamily::N8PC: return fn(BuffersOf<DeviceFamily::N8PC>());
    case DeviceFamily::N8RB: break;
  }
  return fn(BuffersOf<DeviceFamily::N8RB>());
}

// Calls fn.template operator()<F>() with the family known only at run time
// as a compile-time constant, and returns what it returns.
template <class Fn>
decltype(auto) VisitFamily(DeviceFamily family, Fn&& fn) {
  switch (family) {
    case DeviceFamily::R4K: return fn.template operator()<DeviceFamily::R4K>();
    case DeviceFamily::T2W: return fn.template operator()<DeviceFamily::T2W>();
    case DeviceFamily::T2W_Driver: return fn.template operator()<DeviceFamily::T2W_Driver>();
    case DeviceFamily::N8PA: return fn.template operator()<DeviceFamily::N8PA>();
    case DeviceFamily::N8PC: return fn.template operator()<DeviceFamily::N8PC>();
    case DeviceFamily::N8RB: break;
  }
  return fn.template operator()<DeviceFamily::N8RB>();
}

// A view of a group's buffers asked for a family outside the group: a
// programming error. Says so on stderr ("<view>: family <n> has no <group>
// buffers") and aborts.
[[noreturn]] void AbortOnFamilyOutsideView(const char* view, const char* group, DeviceFamily family);

// Whether the family's buffers hold a macro folder map (every mouse family).
template <class Buffers>
concept HasMacroFolderMap = requires(Buffers& b) { b.macroFolderMap; };

// The buffers by their own names.
extern DeviceStateRecord_R4K& DeviceState_R4K;
extern std::array<KeyAssignmentMap, 2>& KeyMaps_R4K;
extern std::array<KeyAssignmentMap, 2>& FnKeyMaps_R4K;
extern MacroList& DeviceMacroSlots_R4K;
extern MacroList& MacroList_R4K;
extern std::vector<int32_t>& ComboCodes_R4K;
extern std::vector<base::CWideString>& ComboTexts_R4K;

extern DeviceStateRecord_T2W& DeviceState_T2W;
extern std::array<ButtonTable, 2>& ButtonTables_T2W;
extern std::vector<DpiLevelPtr_T2W>& DpiTable_T2W;
extern std::vector<FireRecordPtr_T2W>& FireRecords_T2W;
extern DeviceMacroMap& DeviceMacroSlots_T2W;
extern MacroList& MacroList_T2W;
extern MacroFolderMap& MacroFolderMap_T2W;

extern DeviceStateRecord_T2W_Driver& DeviceState_T2W_Driver;
extern std::array<ButtonTable, 2>& ButtonTables_T2W_Driver;
extern std::vector<DpiLevelPtr_T2W>& DpiTable_T2W_Driver;
extern DeviceMacroMap& DeviceMacroSlots_T2W_Driver;
extern MacroList& MacroList_T2W_Driver;
extern MacroFolderMap& MacroFolderMap_T2W_Driver;

extern DeviceStateRecord_N8PA& DeviceState_N8PA;
extern std::array<ButtonTable, 3>& ButtonTables_N8PA;
extern std::vector<DpiLevelPtr_N8Px>& DpiTable_N8PA;
extern std::vector<FireRecordPtr_N8PA>& FireRecords_N8PA;
extern MacroList& DeviceMacroSlots_N8PA;
extern MacroList& MacroList_N8PA;
extern MacroFolderMap& MacroFolderMap_N8PA;
extern std::vector<UartLedEntryPtr>& UartLedTable_N8PA;

extern DeviceStateRecord_N8PC& DeviceState_N8PC;
extern std::array<ButtonTable, 3>& ButtonTables_N8PC;
extern std::vector<DpiLevelPtr_N8Px>& DpiTable_N8PC;
extern std::vector<FireRecordPtr_N8PC>& FireRecords_N8PC;
extern MacroList& DeviceMacroSlots_N8PC;
extern MacroList& MacroList_N8PC;
extern MacroFolderMap& MacroFolderMap_N8PC;

extern DeviceStateRecord_N8RB& DeviceState_N8RB;
extern std::array<ButtonTable, 2>& ButtonTables_N8RB;
extern std::vector<DpiLevelPtr_N8Px>& DpiTable_N8RB;
extern std::vector<FireRecordPtr_N8RB>& FireRecords_N8RB;
extern MacroList& DeviceMacroSlots_N8RB;
extern MacroList& MacroList_N8RB;
extern MacroFolderMap& MacroFolderMap_N8RB;

// ---------------------------------------------------------------------------
// Program-wide values

// The user's pointer settings as slider levels. Zero until the first read.
struct PointerSettingsRecord {
  uint8_t accelerationOn = 0;
  uint8_t wheelScrollsPage = 0;
  int32_t doubleClickLevel = 0;   // 1..11, 1 = slowest (900 ms)
  int32_t pointerSpeedLevel = 0;  // 1..11, 1 = slowest
  int32_t wheelScrollLines = 0;   // -1 while a notch scrolls a page

  friend bool operator==(const PointerSettingsRecord&, const PointerSettingsRecord&) = default;
};

// The font a language label keeps when the rest of the skin changes face.
struct LabelFont {
  base::CWideString face;
  int size = 0;
  bool bold = false;
  bool underline = false;
  bool italic = false;
  friend bool operator==(const LabelFont&, const LabelFont&) = default;
};

// Every family's built-in ids, in family order.
consteval std::array<DeviceId, kFamilyCount> BuiltInDeviceIds() {
  std::array<DeviceId, kFamilyCount> ids{};
  for (size_t i = 0; i < kFamilyCount; ++i) ids[i] = kFamilies[i].builtInId;
  return ids;
}

struct ProgramValues {
  base::CWideString userMacroFolder;  // no trailing backslash
  base::CWideString appFolder;        // with trailing backslash
  base::CWideString currentLanguageName;
  std::array<base::CWideString, 5> modifierKeyTexts;  // "*015", "*016", "*017", "*195", "*196"
  PointerSettingsRecord pointerSettings;
  std::array<DeviceId, kFamilyCount> deviceIds = BuiltInDeviceIds();  // the skin may change the N8Px ones
  std::array<uint8_t, 3> fireKeepLeft = {1, 1, 1};                // N8PA, N8PC, N8RB
  std::map<int, LabelFont> labelFontMap;  // font index -> font

  void Reset() { *this = ProgramValues{}; }
};

extern ProgramValues ProgramWide;

extern base::CWideString& UserMacroFolder;
extern base::CWideString& AppFolder;
extern base::CWideString& CurrentLanguageName;
extern std::array<base::CWideString, 5>& ModifierKeyTexts;
extern PointerSettingsRecord& PointerSettings;
extern std::array<DeviceId, kFamilyCount>& DeviceIds;
extern std::array<uint8_t, 3>& FireKeepLeft;
extern std::map<int, LabelFont>& LabelFontMap;

// The ids the family's open call uses.
inline DeviceId& DeviceIdOf(DeviceFamily family) { return DeviceIds[static_cast<size_t>(family)]; }

// Every family and the program-wide values back to their start state.
void ResetAllSettingsBuffers();

// The N8PA reset after a report-rate change, preset or import: Begin (on the
// worker, once the resetting call returned) sets `resetting` and counts a
// new reset; End (the reset callback's handling, or the hold's timeout)
// clears it.
void BeginReset_N8PA();
void EndReset_N8PA();
// The same for a family known at run time: only a family that reports the
// end of its resets (the N8PA) has a resetting state; for the others these
// do nothing and it never resets.
void BeginDeviceReset(DeviceFamily family);
void EndDeviceReset(DeviceFamily family);
bool DeviceResetting(DeviceFamily family);
// Counts the family's resets begun: tells a new reset from one still pending.
uint32_t DeviceResetSerial(DeviceFamily family);

// ---------------------------------------------------------------------------
// Constant tables

inline constexpr std::array<std::u16string_view, 12> FnKeyNames = {
    u"FN_1", u"FN_2", u"FN_3", u"FN_4",  u"FN_5",  u"FN_6",
    u"FN_7", u"FN_8", u"FN_9", u"FN_10", u"FN_11", u"FN_12",
};

// Index 0 is media code 0xA0. Entries 3 and 17 end with a blank, as the
// device software has always shown them.
inline constexpr std::array<std::u16string_view, 24> MediaKeyNames = {
    u"Scan Next Track",  u"Scan Previous Track", u"Stop",          u"Play/Pause ",       u"Mute",
    u"Bass Boost",       u"Loudness",            u"Volume Increment", u"Volume Decrement", u"Bass Increment",
    u"Bass Decrement",   u"Treble Increment",    u"Treble Decrement", u"Media Select",     u"Mail",
    u"Calculator",       u"My Computer",         u"WWW Search ",   u"WWW Home",          u"WWW Back",
    u"WWW Forward",      u"WWW Stop",            u"WWW Refresh",   u"WWW Favorites",
};

// Notifications of the whole program (the families' own are in Families.h).
inline constexpr std::u16string_view kNotifyChangeLanguageProfile = u"Change_Language_Profile";
inline constexpr std::u16string_view kNotifyUpdateProfile = u"Update_Profile";

// ---------------------------------------------------------------------------
// The keyboard's profile record from one profile's maps and the combination
// table, over `held` (the profile's record as the keyboard holds it): key i
// (0..151) from "KB_%02X" with i, FN key k from FnKeyNames[k], combination n
// from comboCodes[n] (at most 16). A key or entry the maps and the table do
// not hold keeps its bytes from `held`; only the low byte of each assigned
// code is kept.
KeyProfileRecord_R4K BuildKeyProfileRecord(const KeyAssignmentMap& keyMap, const KeyAssignmentMap& fnKeyMap,
                                           const std::vector<int32_t>& comboCodes,
                                           const KeyProfileRecord_R4K& held = {});
