/*
 * Turns macro rows, each a code and a value, into the icon number and plain caption that a list
 * shows. DescribeDecodedRows is the entry for a whole macro: it handles the two mouse groups row
 * by row, while the keyboard group is walked in order because a move row's axis depends on the row
 * before it. The icon is chosen from group and code, the caption from the value or, for mouse
 * buttons, from the code itself. Nothing is kept between calls.
 */
#include "macros/MacroRows.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "base/TextResources.h"
#include "device/SettingsBuffers.h"
#include "input/KeyCapture.h"
#include "input/KeyCodes.h"

namespace macros {

namespace {

// Reached when a group matches no case of the icon switches, which have no default; it ends the
// program rather than return a made-up icon.
[[noreturn]] void ImpossibleGroup(MacroGroup group) {
  std::fprintf(stderr, "macros: macro group %d is none of the three\n", static_cast<int>(group));
  std::abort();
}

// The language text of each modifier bit, in ModifierKeyTexts: Control,
// Alt, Shift, LWin, RWin.
struct ModifierText {
  int32_t bit;
  size_t languageIndex;
};
// Bits 2 and 4 cross over: Shift is bit 2 but text 2, Alt is bit 4 but text 1, so the index can't
// be computed from the bit's position.
constexpr std::array<ModifierText, 5> kModifierTexts = {{
    {1, 0},
    {2, 2},
    {4, 1},
    {8, 3},
    {0x80, 4},
}};

// The keyboard's button bits are those of the recorder's button messages,
// where X button 2 gives 8 and X button 1 gives 16.
constexpr std::array<std::pair<int32_t, std::u16string_view>, 5> kKeyboardButtonTextIds = {{
    {1, u"*054"},
    {2, u"*055"},
    {4, u"*056"},
    {8, u"*079"},
    {16, u"*078"},
}};

// Reads the low byte as two's complement: 0x7F gives 127, 0x80 gives -128 and 0xFF gives -1.
int8_t SignedByte(int32_t value) { return static_cast<int8_t>(value & 0xFF); }

// Move codes get a caption only in the group that uses them. Any other code leaves the switch and
// keeps its icon with an empty caption.
RowLook DescribeMouseRow(MacroGroup group, const MacroRow& row, ModifierCaptions modifiers) {
  const int icon = DecodedRowIconIndex(group, row.code);
  if (IsButtonPressCode(row.code) || IsButtonReleaseCode(row.code)) return {icon, MouseEventCaption(row.code)};
  switch (row.code) {
    case kModifierPressCode:
    case kModifierReleaseCode: return {icon, ModifierCaption(row.value, modifiers)};
    case kKeyPressCode:
    case kKeyReleaseCode: return {icon, KeyCaption(row.value)};
    case kDelayCode: return {icon, DelayCaption(row.value)};
    case kMoveXCode:
      if (group == MacroGroup::T2W) return {icon, DecodedMoveCaption(MoveAxis::X, row.value)};
      break;
    case kMoveYCode:
      if (group == MacroGroup::T2W) return {icon, DecodedMoveCaption(MoveAxis::Y, row.value)};
      break;
    case kMoveXYCode:
      if (group == MacroGroup::N8Px) return {icon, N8PxMoveCaption(row.value)};
      break;
    default: break;
  }
  return {icon, {}};
}

}  // namespace

int RowIconIndex(MacroGroup group, int32_t code) {
  switch (group) {
    case MacroGroup::Keyboard:
      if (code == 0x01) return kReleaseIcon;
      if (code == 0x81) return kPressIcon;
      if (code == kKeyboardMoveCode) return kMoveIcon;
      return kDelayIcon;
    case MacroGroup::T2W:
    case MacroGroup::N8Px:
      if (code == kModifierReleaseCode || code == kKeyReleaseCode) return kReleaseIcon;
      if (code == kModifierPressCode || code == kKeyPressCode) return kPressIcon;
      if (group == MacroGroup::T2W && (code == kMoveXCode || code == kMoveYCode)) return kMoveIcon;
      if (group == MacroGroup::N8Px && code == kMoveXYCode) return kMoveIcon;
      return kDelayIcon;
  }
  ImpossibleGroup(group);
}

// Adds the button codes that RowIconIndex would show as delays; for the mouse groups everything
// else is passed on to it.
int DecodedRowIconIndex(MacroGroup group, int32_t code) {
  switch (group) {
    case MacroGroup::Keyboard:
      if (code == kKeyboardKeyReleaseCode || code == kKeyboardButtonReleaseCode) return kReleaseIcon;
      if (code == kKeyboardKeyPressCode || code == kKeyboardButtonPressCode) return kPressIcon;
      if (code == kKeyboardMoveCode) return kMoveIcon;
      return kDelayIcon;
    case MacroGroup::T2W:
    case MacroGroup::N8Px:
      if (IsButtonReleaseCode(code)) return kReleaseIcon;
      if (IsButtonPressCode(code)) return kPressIcon;
      return RowIconIndex(group, code);
  }
  ImpossibleGroup(group);
}

// Gives exactly one look per row, unknown codes included, because MacroShell::ShowRows matches
// looks to rows by index.
std::vector<RowLook> DescribeDecodedRows(const MacroTraits& traits, std::span<const MacroRow> rows,
                                         ModifierCaptions modifiers) {
  std::vector<RowLook> looks;
  looks.reserve(rows.size());
  const MacroGroup group = traits.group;
  if (group != MacroGroup::Keyboard) {
    for (const MacroRow& row : rows) looks.push_back(DescribeMouseRow(group, row, modifiers));
    return looks;
  }
  // Keyboard moves come in pairs: a move row right after an X row is its Y.
  bool afterMoveX = false;
  for (const MacroRow& row : rows) {
    const int icon = DecodedRowIconIndex(group, row.code);
    bool moveX = false;
    switch (row.code) {
      case kKeyboardKeyPressCode:
      case kKeyboardKeyReleaseCode: looks.push_back({icon, KeyCaption(row.value)}); break;
      case kKeyboardButtonPressCode:
      case kKeyboardButtonReleaseCode: looks.push_back({icon, KeyboardButtonCaption(row.value)}); break;
      case kKeyboardDelayCode: looks.push_back({icon, DelayCaption(row.value)}); break;
      case kKeyboardMoveCode:
        // Four moves in a row read X, Y, X, Y: a Y row leaves the flag false, so the next move
        // starts a new pair. Any other row in between also resets it.
        moveX = !afterMoveX;
        looks.push_back({icon, InsertedMoveCaption(moveX ? MoveAxis::X : MoveAxis::Y, row.value)});
        break;
      default: looks.push_back({icon, {}}); break;
    }
    afterMoveX = moveX;
  }
  return looks;
}

base::CWideString KeyCaption(int32_t keyCode) {
  // The check comes before the cast, which would turn -1 into 0xFFFFFFFF.
  return keyCode < 0 ? base::CWideString() : HidUsageName(static_cast<uint32_t>(keyCode));
}

// Matches one whole bit, so a combined value such as 3 gives an empty caption in both modes.
base::CWideString ModifierCaption(int32_t bit, ModifierCaptions modifiers) {
  for (const ModifierText& text : kModifierTexts) {
    if (text.bit != bit) continue;
    return modifiers == ModifierCaptions::Language ? ModifierKeyTexts[text.languageIndex]
                                                   : base::CWideString(input::MacroModifierName(static_cast<uint32_t>(bit)));
  }
  return {};
}

base::CWideString MouseEventCaption(int32_t eventCode) { return MacroMouseEventName(eventCode); }

base::CWideString KeyboardButtonCaption(int32_t buttonBit) {
  for (const auto& [bit, id] : kKeyboardButtonTextIds) {
    if (bit == buttonBit) return base::CTextResources::LookupText(base::CWideString(id));
  }
  return {};
}

base::CWideString DelayCaption(int32_t milliseconds) { return base::CWideString::Format(u"%d ms", milliseconds); }

base::CWideString DecodedMoveCaption(MoveAxis axis, int32_t step) {
  return base::CWideString::Format(axis == MoveAxis::X ? u"X: %d" : u"Y: %d", step);
}

base::CWideString InsertedMoveCaption(MoveAxis axis, int32_t step) {
  return base::CWideString::Format(axis == MoveAxis::X ? u"X %d" : u"Y %d", step);
}

base::CWideString N8PxMoveCaption(int32_t packedValue) {
  return base::CWideString::Format(u"X: %d  Y: %d", N8PxMoveX(packedValue), N8PxMoveY(packedValue));
}

// Masking keeps a negative step out of the other byte: x -1 and y 5 pack to 0xFF05 and read back
// as -1 and 5. Steps outside -128..127 wrap, so 200 reads back as -56.
int32_t PackN8PxMove(int x, int y) { return ((x & 0xFF) << 8) | (y & 0xFF); }
int N8PxMoveX(int32_t packedValue) { return SignedByte(packedValue >> 8); }
int N8PxMoveY(int32_t packedValue) { return SignedByte(packedValue); }

}  // namespace macros
