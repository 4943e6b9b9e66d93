#pragma once
// What differs between the macro windows of the six families, in one table:
// the byte-code group, the loop options and the values they stand for, the
// limits of the panel and step-dialog fields, the trim code of a single
// imported macro, the recorder's rules, the record button's pictures and the
// trace lines. Names, files, folders and record field sizes come from the
// family table (device/Families.h; the sizes through MacroFileRecord), the
// devices' data fields from vendor/VendorApi.h; nothing here repeats them.
//
// Pure data: the codecs include it, so it includes no kit.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "device/Families.h"
#include "device/Records.h"
#include "device/SettingsBuffers.h"
#include "input/MacroRecording.h"
#include "storage/MacroFiles.h"
#include "vendor/VendorApi.h"

namespace macros {

// The three byte codes: one per group of families.
enum class MacroGroup { Keyboard, T2W, N8Px };

// The window setting a loop option sets.
enum class LoopMember { None, LoopMode, LoopContinue };

// One loop option: its control name without the family suffix, the member it
// sets and the value. Only the count option enables the count field.
struct LoopOption {
  std::u16string_view control;
  LoopMember member = LoopMember::None;
  int value = 0;
  bool count = false;
};

inline constexpr size_t kMaxLoopOptions = 4;
// An N8Px count byte a loop mode other than the count stands for.
inline constexpr int kNoLoopByte = -1;

// The step dialog's delay field: digits only, or any signed number text
// checked when it changes.
enum class DelayCheck { Digits, SignedNumber };

// The device step after a stored macro changed: the T2W group re-sends
// (re-lays out its map), the N8Px group updates the one macro, the keyboard
// sends nothing (its page writes macros with its own device write).
enum class DeviceStepKind { None, Resend, Update };

// The row edits a window offers beside deletion, which every window offers.
struct RowEditSet {
  bool keys = false;      // key rows, and modifier rows where the group has them
  bool delays = false;
  bool moves = false;
  bool buttons = false;   // left, right and middle button rows
};

// What a family's folder panel does differently from its list panel.
struct FolderPanelTraits {
  // The loop continuation before any macro is loaded.
  int initialLoopContinue = 1;
  // The trace line per notification ("%s" the sender's name, then the type;
  // empty: none, and the panel hears only its own controls).
  std::u16string_view trace{};
  // The text after a recorded button row's caption in the trace, for its
  // press and its release; empty: no such lines.
  std::u16string_view buttonPressTrace{};
  std::u16string_view buttonReleaseTrace{};
  // Modifier rows captioned in the program's language (else fixed English).
  bool languageModifiers = false;
  // The tree shows its nodes' folder buttons whatever the skin says.
  bool folderButtons = false;
  // The random-time controls (names without the family suffix; empty: none)
  // and the device page's operation that writes the value.
  std::u16string_view randomTimeCheck{};
  std::u16string_view randomTimeEdit{};
  int randomTimeOperation = 0;
  // The random time the family's buffers hold after the last read.
  int32_t (*randomTimeHeld)() = nullptr;
};

struct MacroTraits {
  DeviceFamily family;
  MacroGroup group;
  // Controls end in "_<code>" (the keyboard window's controls have no suffix).
  bool controlSuffix;
  // T2W group: bytes of the length field after the stop flag (1 or 2).
  size_t lengthFieldBytes;
  // The loop options of the window, in skin order; unused entries are empty.
  std::array<LoopOption, kMaxLoopOptions> loopOptions;
  // N8Px group: the count byte of each loop mode (kNoLoopByte: mode 0, the
  // count itself, and modes the family lacks).
  std::array<int, kMaxLoopOptions> loopModeBytes;
  // The window's loop settings before any macro is loaded.
  int initialLoopMode;
  int initialLoopContinue;
  // The panel's fixed-delay edit ("delay_edit") and count edit ("circle_edit").
  long delayEditMin;
  long delayEditMax;
  long countEditMin;
  long countEditMax;
  // How a single imported macro's data is cut (the ReadSingleMacroFile
  // codes of storage/MacroFiles.h).
  int singleImportTrim;
  // Step dialog: the longest name (0: no limit), the delay field's check and
  // bounds, whether moves may go along one axis (MoveX, MoveY), whether a
  // modifier key is a key like any other (else its bit and "Special"),
  // whether the dialog has the mouse-button combo and asks for a layout
  // after its setup.
  int nameLimit;
  DelayCheck delayCheck;
  long delayMax;
  bool moveAxes;
  bool modifierKeysAsKeys;
  bool mouseButtonCombo;
  bool layoutAfterSetup;
  // The recorder: the rows it makes, its delay rule, whether its stop takes
  // out presses never released, the most bytes a recorded macro may take,
  // and the fixed part and reservation of its room check per window (list
  // panel, folder panel) and loop mode (only the keyboard window's fixed
  // part follows the loop mode).
  input::RecordedRows recorderRows;
  input::RecordedDelay recorderDelay;
  bool recorderBalances;
  size_t recorderRoom;
  std::array<std::array<input::RecorderRoom, kMaxLoopOptions>, input::kMacroWindowKinds> recorderRooms;
  // The rules of a recording in that window with that loop mode, over the
  // record's data field; a loop mode outside the table is a programming error.
  input::RecordingRules RecordingRulesOf(input::MacroWindowKind window, int loopMode, size_t dataField) const;
  // Row icons: the picture strip of the content rows.
  std::u16string_view iconStrip;
  // The record button's pictures while recording and while not.
  std::u16string_view recordImage;
  std::u16string_view idleRecordImage;
  // Trace lines ("%s" the sender's name, then the notification's type); empty: none.
  std::u16string_view panelTrace;
  std::u16string_view dialogTrace;
  // The line a click on a panel's record button adds after its notification's
  // ("%s" the button's name), in list and folder panels alike; empty: none.
  std::u16string_view recordClickTrace;
  // N8Px group: the loop mode a macro of at least two bytes stands for
  // before its loop header says otherwise (N8RB: continue); -1: none, the
  // window keeps its own.
  int decodedDefaultLoopMode;
  // Step dialog: whether the move fields take the signed-number check (the
  // keyboard's take any text, read as a number).
  bool signedMoveFields;
  // Row insertion: the most bytes the macro's code may take after a row is
  // inserted by hand, the record's data field, which the device takes whole.
  size_t insertRoom;
  // Milliseconds per unit of the step dialog's delay (and of the stored delay).
  int delayUnit;
  // The edits the window offers, and whether an edited row's list item is
  // replaced by a new one (which the list then selects) or changed in place.
  RowEditSet rowEdits;
  bool editReplacesRow;
  // Whether a click on a loop option and a count typed into the count field
  // patch the selected macro's stored bytes and save them (the panels), or
  // only set the window's loop settings for the next encoding (the keyboard
  // window).
  bool loopControlsPatchStored;
  // Whether a new or renamed macro's name must be free in the family's
  // list (the keyboard's macros are told apart by their entries, not names).
  bool uniqueListNames;
  // What follows a change of a stored macro on the device.
  DeviceStepKind deviceStep;
  // The folder panel (the keyboard has none).
  FolderPanelTraits folder;
};

namespace detail {

inline constexpr std::array<LoopOption, kMaxLoopOptions> kKeyboardLoops = {{
    {u"circle_setting", LoopMember::LoopMode, 0, true},
    {u"circle_stop", LoopMember::LoopMode, 1},
    {u"circle_continue", LoopMember::LoopMode, 2},
    {},
}};
inline constexpr std::array<LoopOption, kMaxLoopOptions> kT2WLoops = {{
    {u"circle_setting", LoopMember::LoopMode, 0, true},
    {u"circle_all", LoopMember::LoopMode, 1},
    {u"circle_stop", LoopMember::LoopContinue, 0},
    {u"circle_continue", LoopMember::LoopContinue, 1},
}};
inline constexpr std::array<LoopOption, kMaxLoopOptions> kN8PALoops = {{
    {u"circle_setting", LoopMember::LoopMode, 0, true},
    {u"circle_all", LoopMember::LoopMode, 1},
    {},
    {},
}};
inline constexpr std::array<LoopOption, kMaxLoopOptions> kN8RBLoops = {{
    {u"circle_setting", LoopMember::LoopMode, 0, true},
    {u"circle_stop_any_key", LoopMember::LoopMode, 1},
    {u"circle_stop", LoopMember::LoopMode, 2},
    {u"circle_continue", LoopMember::LoopMode, 3},
}};
inline constexpr std::array<int, kMaxLoopOptions> kNoLoopBytes = {kNoLoopByte, kNoLoopByte, kNoLoopByte,
                                                                  kNoLoopByte};
inline constexpr std::array<int, kMaxLoopOptions> kN8PALoopBytes = {kNoLoopByte, 0x00, kNoLoopByte, kNoLoopByte};
inline constexpr std::array<int, kMaxLoopOptions> kN8RBLoopBytes = {kNoLoopByte, 0x7F, 0x80, 0x00};

inline constexpr MacroTraits kKeyboard = {
    .family = DeviceFamily::R4K,
    .group = MacroGroup::Keyboard,
    .controlSuffix = false,
    .lengthFieldBytes = 0,
    .loopOptions = kKeyboardLoops,
    .loopModeBytes = kNoLoopBytes,
    .initialLoopMode = 0,
    .initialLoopContinue = 1,
    .delayEditMin = 0,
    .delayEditMax = 65535,
    .countEditMin = 1,
    .countEditMax = 254,
    .singleImportTrim = kMacroKeepWhole,
    // As many UTF-16 units as the name field of the keyboard's list file holds.
    .nameLimit = static_cast<int>(MacroFileRecord::Of(DeviceFamily::R4K).nameSize / sizeof(char16_t)),
    .delayCheck = DelayCheck::Digits,
    .delayMax = 65535,
    .moveAxes = false,
    .modifierKeysAsKeys = true,
    .mouseButtonCombo = false,
    .layoutAfterSetup = false,
    .recorderRows = input::RecordedRows::KeyboardWindow,
    .recorderDelay = {.code = input::kKeyboardDelayCode, .fieldUnitMs = 1, .capMs = 65535, .stepMs = 1},
    .recorderBalances = false,
    .recorderRoom = 144,
    // One window, no folder panel: both kinds alike.
    .recorderRooms = {{{{{2, 7}, {4, 7}, {3, 7}, {3, 7}}}, {{{2, 7}, {4, 7}, {3, 7}, {3, 7}}}}},
    .iconStrip = u"macroicons.png",
    .recordImage = u"recbtn_dn.png",
    .idleRecordImage = u"recbtn_nr.png",
    .panelTrace = u"%s-%s;",
    .dialogTrace = u"%s-%s;",
    .recordClickTrace = u"",
    .decodedDefaultLoopMode = -1,
    .signedMoveFields = false,
    .insertRoom = R4K_MACRO_DATA_SIZE,
    .delayUnit = 1,
    .rowEdits = {.keys = true, .delays = true},
    .editReplacesRow = true,
    .loopControlsPatchStored = false,
    .uniqueListNames = false,
    .deviceStep = DeviceStepKind::None,
    .folder = {},
};

inline constexpr MacroTraits kT2W = {
    .family = DeviceFamily::T2W,
    .group = MacroGroup::T2W,
    .controlSuffix = true,
    .lengthFieldBytes = 1,
    .loopOptions = kT2WLoops,
    .loopModeBytes = kNoLoopBytes,
    .initialLoopMode = 0,
    .initialLoopContinue = 1,
    .delayEditMin = 1,
    .delayEditMax = 255,
    .countEditMin = 1,
    .countEditMax = 254,
    .singleImportTrim = kMacroTrimByLength,
    .nameLimit = 15,
    .delayCheck = DelayCheck::Digits,
    .delayMax = 255,
    .moveAxes = true,
    .modifierKeysAsKeys = false,
    .mouseButtonCombo = true,
    .layoutAfterSetup = true,
    .recorderRows = input::RecordedRows::MouseWindow,
    .recorderDelay = {.code = input::kDelayCode, .fieldUnitMs = 8, .capMs = 2040, .stepMs = 8},
    .recorderBalances = true,
    .recorderRoom = 224,
    .recorderRooms = {{{{{13, 0}, {13, 0}, {13, 0}, {13, 0}}}, {{{5, 0}, {5, 0}, {5, 0}, {5, 0}}}}},
    .iconStrip = u"Image\\macroicons.png",
    .recordImage = u"Image\\recbtn_dn.png",
    .idleRecordImage = u"Image\\recbtn_nr.png",
    .panelTrace = u"",
    .dialogTrace = u"%s-%s;\n",
    .recordClickTrace = u"",
    .decodedDefaultLoopMode = -1,
    .signedMoveFields = true,
    .insertRoom = T2W_MACRO_DATA_FIELD_SIZE,
    .delayUnit = 8,
    .rowEdits = {.keys = true, .delays = true, .moves = true, .buttons = true},
    .editReplacesRow = false,
    .loopControlsPatchStored = true,
    .uniqueListNames = true,
    .deviceStep = DeviceStepKind::Resend,
    .folder = {.initialLoopContinue = 1, .trace = u"%s----%s\n"},
};

// The driver variant: a two-byte length field, the signed delay check,
// trace lines of its own, and a list panel whose recorder counts the fixed
// part of the folder panels.
inline constexpr MacroTraits kT2WDriver = [] {
  MacroTraits traits = kT2W;
  traits.family = DeviceFamily::T2W_Driver;
  traits.lengthFieldBytes = 2;
  traits.singleImportTrim = kMacroKeepWhole;
  traits.recorderRooms[static_cast<size_t>(input::MacroWindowKind::ListPanel)] =
      traits.recorderRooms[static_cast<size_t>(input::MacroWindowKind::FolderPanel)];
  traits.delayCheck = DelayCheck::SignedNumber;
  traits.panelTrace = u"%s-%s;\n";
  traits.dialogTrace = u"%s-%s;";
  traits.insertRoom = T2W_DRIVER_MACRO_DATA_SIZE;
  traits.folder.trace = u"%s++++++++++++++%s;\n";
  return traits;
}();

// The N8Px group differs from the T2W group in its byte code and limits.
inline constexpr MacroTraits kN8PA = [] {
  MacroTraits traits = kT2W;
  traits.family = DeviceFamily::N8PA;
  traits.group = MacroGroup::N8Px;
  traits.lengthFieldBytes = 0;
  traits.loopOptions = kN8PALoops;
  traits.loopModeBytes = kN8PALoopBytes;
  traits.delayEditMin = 0;
  traits.delayEditMax = 65534;
  traits.singleImportTrim = kMacroTrimN8PA;
  traits.nameLimit = 7;
  traits.delayCheck = DelayCheck::SignedNumber;
  traits.delayMax = 65534;
  traits.moveAxes = false;
  traits.recorderDelay = {.code = input::kDelayCode, .fieldUnitMs = 1, .capMs = 65534, .stepMs = 1};
  traits.recorderRooms = {{{{{5, 3}, {5, 3}, {5, 3}, {5, 3}}}, {{{5, 3}, {5, 3}, {5, 3}, {5, 3}}}}};
  traits.dialogTrace = u"%s-%s;";
  traits.insertRoom = N8PX_MACRO_DATA_FIELD_SIZE;
  traits.delayUnit = 1;
  traits.deviceStep = DeviceStepKind::Update;
  traits.folder.trace = u"";
  traits.folder.languageModifiers = true;
  return traits;
}();

inline constexpr MacroTraits kN8PC = [] {
  MacroTraits traits = kN8PA;
  traits.family = DeviceFamily::N8PC;
  traits.panelTrace = u"%s----%s\n";
  traits.dialogTrace = u"%s-%s;\n";
  traits.recordClickTrace = u"%s\n";
  traits.folder.trace = u"%s----%s\n";
  traits.folder.languageModifiers = false;
  return traits;
}();

// Four loop options, a count of at most 126, twice the recorder's room and
// a record button of its own.
inline constexpr MacroTraits kN8RB = [] {
  MacroTraits traits = kN8PA;
  traits.family = DeviceFamily::N8RB;
  traits.loopOptions = kN8RBLoops;
  traits.loopModeBytes = kN8RBLoopBytes;
  traits.initialLoopContinue = 0;
  traits.countEditMax = 126;
  traits.singleImportTrim = kMacroTrimN8RB;
  traits.recorderRoom = 488;
  traits.recorderRooms = {{{{{4, 3}, {4, 3}, {4, 3}, {4, 3}}}, {{{4, 3}, {4, 3}, {4, 3}, {4, 3}}}}};
  traits.recordImage = u"Image\\MacroBtnS_03.png";
  traits.idleRecordImage = u"Image\\MacroBtnS_01.png";
  traits.dialogTrace = u"%s---MacroEdit_N8RB----%s;";
  traits.decodedDefaultLoopMode = 3;
  traits.insertRoom = N8RB_MACRO_DATA_FIELD_SIZE;
  traits.folder = {.initialLoopContinue = 1,
                   .trace = u"%s-%s;",
                   .buttonPressTrace = u"-----down+\n",
                   .buttonReleaseTrace = u"-----up+\n",
                   .languageModifiers = false,
                   .folderButtons = true,
                   .randomTimeCheck = u"random_time_check",
                   .randomTimeEdit = u"random_time_edit",
                   // The N8RB page's write of the mouse's random time.
                   .randomTimeOperation = 13,
                   .randomTimeHeld = [] { return DeviceState_N8RB.randomTime; }};
  return traits;
}();

}  // namespace detail

// In family order (R4K, T2W, T2W_Driver, N8PA, N8PC, N8RB).
inline constexpr std::array<MacroTraits, kFamilyCount> kMacroTraits = {
    {detail::kKeyboard, detail::kT2W, detail::kT2WDriver, detail::kN8PA, detail::kN8PC, detail::kN8RB}};

// The traits of a family; a family outside the table is a programming error.
const MacroTraits& TraitsOf(DeviceFamily family);

}  // namespace macros
