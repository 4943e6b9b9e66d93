#pragma once
// Between what the system reports about keys and mouse buttons and the byte
// codes the devices and macro formats use, and from those codes to the names
// shown to the user. No state of their own: language texts and the AZERTY
// switch are read afresh at every call.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "device/Records.h"
#include "base/WideString.h"
#include "input/MacroRecording.h"
#include "platform/Hooks.h"

// ---------------------------------------------------------------------------
// Tables (data; the functions below only look them up)

// Virtual keys first..last give codes firstCode, firstCode + 1, ...
struct VirtualKeyRange {
  uint32_t firstVk;
  uint32_t lastVk;
  uint8_t firstCode;
};

inline constexpr std::array<VirtualKeyRange, 75> kVirtualKeyCodes = {{
    {65, 90, 0x04},    // A-Z
    {49, 57, 0x1E},    // 1-9
    {48, 48, 0x27},    // 0
    {112, 123, 0x3A},  // F1-F12
    {124, 135, 0x68},  // F13-F24
    {97, 105, 0x59},   // numeric pad 1-9
    {96, 96, 0x62},    // numeric pad 0
    {8, 8, 0x2A},      // Backspace
    {9, 9, 0x2B},      // Tab
    {12, 12, 0x9C},    // Clear
    {13, 13, 0x28},    // Enter
    {17, 17, 0x91},    // Ctrl without side
    {18, 18, 0xE2},    // Alt without side: a code without a name
    {19, 19, 0x48},    // Pause
    {20, 20, 0x39},    // Caps Lock
    {27, 27, 0x29},    // Esc
    {32, 32, 0x2C},    // Space
    {33, 33, 0x4B},    // Page Up
    {34, 34, 0x4E},    // Page Down
    {35, 35, 0x4D},    // End
    {36, 36, 0x4A},    // Home
    {37, 37, 0x50},    // Left
    {38, 38, 0x52},    // Up
    {39, 39, 0x4F},    // Right
    {40, 40, 0x51},    // Down
    {41, 41, 0x77},    // Select
    {44, 44, 0x46},    // Print Screen
    {45, 45, 0x49},    // Insert
    {46, 46, 0x4C},    // Delete
    {47, 47, 0x75},    // Help
    {91, 91, 0x88},    // left Win
    {92, 92, 0x98},    // right Win
    {93, 93, 0x65},    // Applications
    {106, 106, 0x55},  // Multiply
    {107, 107, 0x57},  // Add
    {108, 108, 0x58},  // Separator
    {109, 109, 0x56},  // Subtract
    {110, 110, 0x63},  // Decimal
    {111, 111, 0x54},  // Divide
    {144, 144, 0x53},  // Num Lock
    {145, 145, 0x47},  // Scroll Lock
    {160, 160, 0x82},  // left Shift
    {161, 161, 0x92},  // right Shift
    {162, 162, 0x81},  // left Ctrl
    {163, 163, 0x91},  // right Ctrl
    {164, 164, 0x84},  // left Alt
    {165, 165, 0x94},  // right Alt
    {166, 166, 0xCA},  // browser back
    {167, 167, 0xCB},  // browser forward
    {168, 168, 0xCD},  // browser refresh
    {169, 169, 0xCC},  // browser stop
    {170, 170, 0xC8},  // browser search
    {171, 171, 0xCE},  // browser favourites
    {172, 172, 0xC9},  // browser home
    {173, 173, 0xC4},  // volume mute
    {174, 174, 0xC6},  // volume down
    {175, 175, 0xC5},  // volume up
    {176, 176, 0xC0},  // next track
    {177, 177, 0xC1},  // previous track
    {178, 178, 0xC2},  // media stop
    {179, 179, 0xC3},  // play/pause
    {180, 180, 0xC7},  // launch mail
    {181, 181, 0xD1},  // launch media select
    {186, 186, 0x33},  // OEM 1
    {187, 187, 0x2E},  // plus
    {188, 188, 0x36},  // comma
    {189, 189, 0x2D},  // minus
    {190, 190, 0x37},  // period
    {191, 191, 0x38},  // OEM 2
    {192, 192, 0x35},  // OEM 3
    {219, 219, 0x2F},  // OEM 4
    {220, 220, 0x31},  // OEM 5
    {221, 221, 0x30},  // OEM 6
    {222, 222, 0x34},  // OEM 7
}};

struct VirtualKeyCode {
  uint32_t vk;
  uint8_t code;
};

// While the AZERTY layout is in effect these keys give other codes.
inline constexpr std::array<VirtualKeyCode, 10> kAzertyVirtualKeyCodes = {{
    {65, 0x14},
    {81, 0x04},
    {87, 0x1D},
    {90, 0x1A},
    {77, 0x33},
    {188, 0x10},
    {190, 0x36},
    {191, 0x37},
    {192, 0x34},
    {223, 0x38},
}};

// Codes first..last are named by `format` with first number firstNumber, +1 per code.
struct KeyNameRange {
  uint8_t firstCode;
  uint8_t lastCode;
  std::u16string_view format;
  int firstNumber;
};
inline constexpr std::array<KeyNameRange, 7> kKeyNameRanges = {{
    {0x04, 0x1D, u"%c", 'A'},
    {0x1E, 0x26, u"%d", 1},
    {0x27, 0x27, u"%d", 0},
    {0x3A, 0x45, u"F%d", 1},
    {0x68, 0x73, u"F%d", 13},
    {0x59, 0x61, u"%d (numeric pad)", 1},
    {0x62, 0x62, u"%d (numeric pad)", 0},
}};

struct KeyName {
  uint8_t code;
  std::u16string_view name;
};
inline constexpr std::array<KeyName, 51> kKeyNames = {{
    {0x28, u"Enter"},
    {0x29, u"Esc"},
    {0x2A, u"Backspace"},
    {0x2B, u"Tab"},
    {0x2C, u"Space bar"},
    {0x2D, u"OEM_Minus"},
    {0x2E, u"OEM_Plus"},
    {0x2F, u"OEM_4"},
    {0x30, u"OEM_6"},
    {0x31, u"OEM_5"},
    {0x33, u"OEM_1"},
    {0x34, u"OEM_7"},
    {0x35, u"OEM_3"},
    {0x36, u"OEM_Comma"},
    {0x37, u"OEM_Period"},
    {0x38, u"OEM_2"},
    {0x39, u"Caps Lock"},
    {0x46, u"Print Screen"},
    {0x47, u"Scroll Lock"},
    {0x48, u"Pause"},
    {0x49, u"Insert"},
    {0x4A, u"Home"},
    {0x4B, u"Page Up"},
    {0x4C, u"Delete"},
    {0x4D, u"End"},
    {0x4E, u"Page Down"},
    {0x4F, u"Right Arrow"},
    {0x50, u"Left Arrow"},
    {0x51, u"Down Arrow"},
    {0x52, u"Up Arrow"},
    {0x53, u"Num Lock"},
    {0x54, u"Divide (numeric pad)"},
    {0x55, u"Multiply (numeric pad)"},
    {0x56, u"Subtract (numeric pad)"},
    {0x57, u"Add (numeric pad)"},
    {0x58, u"Separator (numeric pad)"},
    {0x63, u"Decimal (numeric pad)"},
    {0x65, u"Applications"},
    {0x75, u"Help"},
    {0x77, u"Select"},
    {0x7E, u"UKB_Fn"},
    {0x7F, u"UKB_LED"},
    {0x81, u"Left Ctrl"},
    {0x82, u"Left Shift"},
    {0x84, u"Left Alt"},
    {0x88, u"Win"},
    {0x91, u"Right Ctrl"},
    {0x92, u"Right Shift"},
    {0x94, u"Right Alt"},
    {0x98, u"Win"},
    {0x9C, u"Clear"},
}};

// While the AZERTY layout is in effect these codes get other names.
inline constexpr std::array<KeyName, 10> kAzertyKeyNames = {{
    {0x04, u"Q"},
    {0x14, u"A"},
    {0x1D, u"W"},
    {0x1A, u"Z"},
    {0x10, u"OEM_COMMA"},
    {0x33, u"M"},
    {0x36, u"OEM_Period"},
    {0x37, u"OEM_2"},
    {0x38, u"OEM_8"},
    {0x34, u"OEM_3"},
}};

// A number (button bit or macro mouse event code) and the text id of its button.
struct CodeTextId {
  int32_t code;
  std::u16string_view id;
};
inline constexpr std::array<CodeTextId, 5> kMouseButtonTextIds = {{
    {1, u"*054"},
    {2, u"*055"},
    {4, u"*056"},
    {8, u"*078"},
    {16, u"*079"},
}};
// A button's press and release codes take its text.
inline constexpr std::array<CodeTextId, 10> kMacroMouseEventTextIds = [] {
  static_assert(input::kButtonPressCodes.size() == kMouseButtonTextIds.size());
  std::array<CodeTextId, 10> ids{};
  for (size_t i = 0; i < input::kButtonPressCodes.size(); ++i) {
    ids[2 * i] = {input::kButtonPressCodes[i], kMouseButtonTextIds[i].id};
    ids[2 * i + 1] = {input::kButtonReleaseCodes[i], kMouseButtonTextIds[i].id};
  }
  return ids;
}();

// Mouse message -> button bit / macro event code. The X button messages pick
// by the high word of mouseData: `xbutton` is the high word that gives `value`,
// any other high word gives `otherValue`.
struct MouseMessageMapping {
  uint32_t message;
  int32_t value;
  uint32_t xbutton;  // 0: not an X button message
  int32_t otherValue;
};
inline constexpr std::array<MouseMessageMapping, 8> kMouseMessageButtonBits = {{
    {platform::WM_LBUTTONDOWN, 1, 0, 0},
    {platform::WM_LBUTTONUP, 1, 0, 0},
    {platform::WM_RBUTTONDOWN, 2, 0, 0},
    {platform::WM_RBUTTONUP, 2, 0, 0},
    {platform::WM_MBUTTONDOWN, 4, 0, 0},
    {platform::WM_MBUTTONUP, 4, 0, 0},
    {platform::WM_XBUTTONDOWN, 8, platform::XBUTTON2, 16},
    {platform::WM_XBUTTONUP, 8, platform::XBUTTON2, 16},
}};
inline constexpr std::array<MouseMessageMapping, 8> kMouseMessageEventCodes = {{
    {platform::WM_LBUTTONDOWN, input::kButtonPressCodes[0], 0, 0},
    {platform::WM_LBUTTONUP, input::kButtonReleaseCodes[0], 0, 0},
    {platform::WM_RBUTTONDOWN, input::kButtonPressCodes[1], 0, 0},
    {platform::WM_RBUTTONUP, input::kButtonReleaseCodes[1], 0, 0},
    {platform::WM_MBUTTONDOWN, input::kButtonPressCodes[2], 0, 0},
    {platform::WM_MBUTTONUP, input::kButtonReleaseCodes[2], 0, 0},
    {platform::WM_XBUTTONDOWN, input::kButtonPressCodes[3], platform::XBUTTON1, input::kButtonPressCodes[4]},
    {platform::WM_XBUTTONUP, input::kButtonReleaseCodes[3], platform::XBUTTON1, input::kButtonReleaseCodes[4]},
}};

// Modifier bit n (Ctrl 1, Shift 2, Alt 4, Win 8) prefixes entry n, in this order.
inline constexpr std::array<std::u16string_view, 4> kModifierPrefixes = {u"Ctrl+", u"Shift+", u"Alt+", u"Win+"};

// The language whose name selects the AZERTY layout.
inline constexpr std::u16string_view kAzertyLanguageTextId = u"*200";

// ---------------------------------------------------------------------------
// Functions

// True while CurrentLanguageName equals the language text of "*200",
// ignoring case. A language file without that text never switches.
bool IsAzertyLayout();

// Device key code of a Windows virtual key; 0 for keys without one.
uint8_t VirtualKeyToHidUsage(uint32_t virtualKey);
// Name of a device key code; empty for codes without one.
base::CWideString HidUsageName(uint32_t code);

// Language text of a mouse button bit (1, 2, 4, 8, 16); empty otherwise.
base::CWideString MouseButtonName(int32_t buttonBit);
// Button bit of a low-level mouse message; 0 for other messages.
int32_t MouseMessageToButtonBit(uint32_t message, const platform::MouseHookData& record);
// Language text of the button of a macro mouse event code; empty otherwise.
base::CWideString MacroMouseEventName(int32_t eventCode);
// Macro mouse event code of a low-level mouse message; 0 for other messages.
uint8_t MouseMessageToEventCode(uint32_t message, const platform::MouseHookData& record);

// "Ctrl+", "Shift+", "Alt+", "Win+" for the modifier bits that are set, in that order.
base::CWideString ModifierPrefix(uint32_t modifierBits);

// Value with bit n set; no other bit changes. A bit number outside 0..31
// changes nothing.
int32_t SetBit(int32_t value, int bit);
// Value with bit n cleared, kept to its low eight bits. A bit number outside
// 0..31 clears nothing.
uint8_t ClearBit(int32_t value, int bit);

// Text of combination code 0xE0 + k from entry k of the record; empty for
// codes outside 0xE0-0xEF.
base::CWideString CombinationKeyText(int32_t code, const KeyProfileRecord_R4K& record);
// Media key name of codes 0xA0-0xB7 (not translated); empty otherwise.
base::CWideString MediaKeyName(int32_t code);

// Milliseconds of the platform's monotonic clock; only differences are meaningful.
int64_t MillisecondClock();

