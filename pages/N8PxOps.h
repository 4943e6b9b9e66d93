#pragma once
// The operation codes of the N8Px pages' write requests, the arguments some
// of them carry, and the traits that set the N8PA, N8PC and N8RB pages
// apart: what the page, its panels and its dialogs share about a request,
// without the page class. Constants only; any thread.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "device/Families.h"
#include "device/N8PxDevice.h"

namespace pages {

// Operation codes of "WRITE_N8PADATA", "WRITE_N8PCDATA" and "WRITE_N8RBDATA".
// Codes 1 to 11 mean the same on all three; above that each family has its own.
enum class N8PxOp : int32_t {
  None = 0,  // in a traits table: no such operation
  KeyMode = 1,
  DpiLevel = 2,
  ButtonBinding = 3,
  FireKey1 = 4,
  FireKey2 = 5,
  FireKey3 = 6,
  ReportRate = 7,
  LedBreath = 8,
  Preset1 = 9,  // N8PC: all three presets, the request's argument naming which
  Export = 10,
  Import = 11,
  N8PA_LedStripEntry = 12,
  N8PA_VoiceControl = 13,
  N8PA_LedPower = 14,
  N8PA_Preset2 = 15,
  N8PA_Preset3 = 16,
  N8RB_SwitchModeKeys = 12,
  N8RB_RandomTime = 13,
  N8RB_Preset2 = 14,
  N8RB_Preset3 = 15,
};

// One LED effect option of the page and the `ledMode` it stands for.
struct N8PxLedOption {
  std::u16string_view name;  // before the family suffix
  int32_t mode;              // kLedModeFromUserData: the option's user data, as a decimal number
};
// The option's user data names its effect; a user data that is no number names effect 0.
inline constexpr int32_t kLedModeFromUserData = -1;

// What a read offers the import when the mouse holds no valid settings.
enum class N8PxInvalidMouse {
  Preset1,         // preset 1
  LastFileChosen,  // the file the user chose last on the page (preset, export or import); none: nothing
};

// What sets one N8Px family's page apart from the others; every fact of the
// family itself comes from its FamilyInfo.
struct N8PxTraits {
  DeviceFamily family;
  // The LED-strip sub-page and its DPI-colour notice (N8PA only).
  bool ledStrip;
  std::u16string_view dpiColourNotice;
  // The mouse reports the end of the reset that a rate change, preset or
  // image write causes: the page waits for that report.
  bool resetReport;
  // The operations after whose accepted write the mouse restarts without a
  // reset report: the page waits for it to arrive again (AwaitsRestart).
  std::span<const N8PxOp> restartOperations;
  // Debugger trace of notifications with a sender; empty: none.
  std::u16string_view traceSeparator;
  // An import or preset is written only while the page counts as connected;
  // otherwise the page warns "*081" and writes nothing.
  bool importNeedsConnected;
  N8PxInvalidMouse invalidMouse;
  device::N8PxReadPlan readPlan;
  // The operations that load preset 1, 2 and 3 (None: the family lacks it), and the
  // names of their buttons, "{code}" standing for the family code and "{n}"
  // for the preset's number. A button sends its preset's index (0..2) as the
  // request's argument, which tells presets apart that share one code.
  std::array<N8PxOp, 3> presetOperations;
  std::u16string_view presetButton;
  std::span<const N8PxLedOption> ledOptions;
  // The control (before the family suffix) whose user data names the LED
  // effect set the LED calls address; empty: the calls take no name.
  std::u16string_view ledEffectNameControl;
};

inline constexpr std::array<N8PxLedOption, 7> kN8PALedOptions = {{
    {u"result_LED_mode_DPI_color_breath", 0},
    {u"result_LED_mode_Colorful_light", 1},
    {u"result_LED_mode_rainbow", 2},
    {u"result_LED_mode_flow_light", 3},
    {u"result_LED_mode_waltz", 4},
    {u"result_LED_mode_4_seasons", 5},
    {u"result_LED_mode_off", 6},
}};

inline constexpr std::array<N8PxLedOption, 6> kN8PCLedOptions = {{
    {u"result_LED_mode_off", 0},
    {u"result_LED_mode_Random", 1},
    {u"result_LED_mode_Breath_in_turn", 2},
    {u"result_LED_mode_Fixed_Color", 3},
    {u"result_LED_mode_Mixed_Color", 4},
    {u"result_LED_mode_DPI_Color", 5},
}};

inline constexpr std::array<N8PxLedOption, 7> kN8RBLedOptions = {{
    {u"result_LED_mode_0", kLedModeFromUserData},
    {u"result_LED_mode_1", kLedModeFromUserData},
    {u"result_LED_mode_2", kLedModeFromUserData},
    {u"result_LED_mode_3", kLedModeFromUserData},
    {u"result_LED_mode_4", kLedModeFromUserData},
    {u"result_LED_mode_5", kLedModeFromUserData},
    {u"result_LED_mode_6", kLedModeFromUserData},
}};

inline constexpr std::array<N8PxOp, 3> kN8PCRestartOperations = {N8PxOp::ReportRate, N8PxOp::Preset1,
                                                                  N8PxOp::Import};
inline constexpr std::array<N8PxOp, 5> kN8RBRestartOperations = {
    N8PxOp::ReportRate, N8PxOp::Preset1, N8PxOp::Import, N8PxOp::N8RB_Preset2, N8PxOp::N8RB_Preset3};

inline constexpr std::array<N8PxTraits, 3> kN8PxTraits = {{
    {.family = DeviceFamily::N8PA,
     .ledStrip = true,
     .dpiColourNotice = u"Change_DPIColor_N8PA_Data",
     .resetReport = true,
     .restartOperations = {},
     .traceSeparator = u"----",
     .importNeedsConnected = false,
     .invalidMouse = N8PxInvalidMouse::Preset1,
     .readPlan = {.bindingTables = 3,
                  .fireRecords = 10,
                  .stripBindingTables = 2,
                  .stripFireRecords = 7,
                  .led = device::N8PxLedRead::LedSettings},
     .presetOperations = {N8PxOp::Preset1, N8PxOp::N8PA_Preset2, N8PxOp::N8PA_Preset3},
     .presetButton = u"reset_data_{code}_{n}",
     .ledOptions = kN8PALedOptions,
     .ledEffectNameControl = u""},
    {.family = DeviceFamily::N8PC,
     .ledStrip = false,
     .dpiColourNotice = u"",
     .resetReport = false,
     .restartOperations = kN8PCRestartOperations,
     .traceSeparator = u"",
     .importNeedsConnected = true,
     .invalidMouse = N8PxInvalidMouse::LastFileChosen,
     .readPlan = {.settleBeforeReadMs = 500, .bindingTables = 3, .fireRecords = 10},
     .presetOperations = {N8PxOp::Preset1, N8PxOp::Preset1, N8PxOp::Preset1},
     .presetButton = u"reset_data{n}_{code}",
     .ledOptions = kN8PCLedOptions,
     .ledEffectNameControl = u""},
    {.family = DeviceFamily::N8RB,
     .ledStrip = false,
     .dpiColourNotice = u"",
     .resetReport = false,
     .restartOperations = kN8RBRestartOperations,
     .traceSeparator = u"********",
     .importNeedsConnected = true,
     .invalidMouse = N8PxInvalidMouse::Preset1,
     .readPlan = {.bindingTables = 2, .fireRecords = 7, .comboKeys = true, .randomTime = true},
     .presetOperations = {N8PxOp::Preset1, N8PxOp::N8RB_Preset2, N8PxOp::N8RB_Preset3},
     .presetButton = u"reset_data_{code}_{n}",
     .ledOptions = kN8RBLedOptions,
     .ledEffectNameControl = u"result_mode_speed"},
}};

// The traits of an N8Px family; any other family is a programming error.
const N8PxTraits& N8PxTraitsOf(DeviceFamily family);

// A fire key's values as one request argument.
constexpr int32_t FireKeyArg(int32_t shots, int32_t time, bool continuous) {
  return (shots & 0xFF) | (time & 0xFFFF) << 8 | (continuous ? 1 : 0) << 24;
}
// A button's place as one request argument.
constexpr int32_t ButtonArg(int32_t keyMode, int32_t index) { return keyMode << 16 | (index & 0xFFFF); }

// A fire key shoots at least twice, at least a time unit apart.
inline constexpr long kFewestFireShots = 2;
inline constexpr long kShortestFireTime = 1;

}  // namespace pages
