/*
 * Works out insertions, edits and deletions on a macro's rows without changing the rows it is
 * given: success returns a full new copy with a selection, and an empty result means refused or
 * unchanged. CodesOf turns the family's group into a code table, InfoOf classifies a row by that
 * table, and RowEditorFor picks the dialog for a row and its starting values. The edit functions
 * ask RowEditorFor again before they use an answer, so the traits' edit permissions hold there
 * too. Insertions go through Place, which checks the encoded size against the room.
 */
#include "macros/MacroRowEdits.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "input/KeyCapture.h"
#include "macros/MacroRows.h"

namespace macros {

namespace {

// Stops the program on a group value outside the enum, since no code table would fit it.
[[noreturn]] void ImpossibleGroup(MacroGroup group) {
  std::fprintf(stderr, "macros: macro group %d is none of the three\n", static_cast<int>(group));
  std::abort();
}

// Marks a code the group does not have; it is tested for before the field is compared or written
// into a row.
constexpr int32_t kNoCode = -1;
// Pointer steps keep to the range of a signed byte, both ends included.
constexpr int32_t kStepMin = -128;
constexpr int32_t kStepMax = 127;
constexpr int32_t kLargestKeyCode = 0xFF;  // a key row's value is one byte of the code
constexpr int32_t kClickDelayMs = 50;
constexpr size_t kClickButtons = 3;  // left, right, middle: the insert combo's and the step dialog's
// RowEditorFor puts this in the second text of a modifier row. KeyRow only checks that the second
// text is not empty, not that it is this word.
constexpr std::u16string_view kSpecial = u"Special";

// How a group's code holds a pointer move: two rows of one event (keyboard:
// X then Y), one row per axis (T2W), or both steps in one row (N8Px).
enum class MoveRows { Pair, Axes, Packed };

// The rows each group's byte code makes of the hand-made steps.
struct GroupCodes {
  int32_t keyPress;
  int32_t keyRelease;
  int32_t modifierPress;  // kNoCode: modifier keys are keys like any other
  int32_t modifierRelease;
  int32_t delay;
  MoveRows move;
  int32_t moveX;
  int32_t moveY;
  // A click's rows: left, right, middle. The keyboard codes a button by its
  // bit in the value, the mouse groups by the code (the value repeats it).
  std::array<int32_t, kClickButtons> pressCodes;
  std::array<int32_t, kClickButtons> releaseCodes;
  std::array<int32_t, kClickButtons> pressValues;
  std::array<int32_t, kClickButtons> releaseValues;
  bool buttonByValue;
};

// X and Y moves share one code here, so only their position in the list tells them apart; see
// EventOf.
constexpr GroupCodes kKeyboardCodes = {
    .keyPress = kKeyboardKeyPressCode,
    .keyRelease = kKeyboardKeyReleaseCode,
    .modifierPress = kNoCode,
    .modifierRelease = kNoCode,
    .delay = kKeyboardDelayCode,
    .move = MoveRows::Pair,
    .moveX = kKeyboardMoveCode,
    .moveY = kKeyboardMoveCode,
    .pressCodes = {kKeyboardButtonPressCode, kKeyboardButtonPressCode, kKeyboardButtonPressCode},
    .releaseCodes = {kKeyboardButtonReleaseCode, kKeyboardButtonReleaseCode, kKeyboardButtonReleaseCode},
    .pressValues = {1, 2, 4},
    .releaseValues = {1, 2, 4},
    .buttonByValue = true,
};

constexpr GroupCodes kT2WCodes = {
    .keyPress = kKeyPressCode,
    .keyRelease = kKeyReleaseCode,
    .modifierPress = kModifierPressCode,
    .modifierRelease = kModifierReleaseCode,
    .delay = kDelayCode,
    .move = MoveRows::Axes,
    .moveX = kMoveXCode,
    .moveY = kMoveYCode,
    .pressCodes = {kButtonPressCodes[0], kButtonPressCodes[1], kButtonPressCodes[2]},
    .releaseCodes = {kButtonReleaseCodes[0], kButtonReleaseCodes[1], kButtonReleaseCodes[2]},
    .pressValues = {kButtonPressCodes[0], kButtonPressCodes[1], kButtonPressCodes[2]},
    .releaseValues = {kButtonReleaseCodes[0], kButtonReleaseCodes[1], kButtonReleaseCodes[2]},
    .buttonByValue = false,
};

// Takes the T2W table and replaces only the move part. Both move fields hold the same code because
// one row carries both steps.
constexpr GroupCodes kN8PxCodes = [] {
  GroupCodes codes = kT2WCodes;
  codes.move = MoveRows::Packed;
  codes.moveX = kMoveXYCode;
  codes.moveY = kMoveXYCode;
  return codes;
}();

// The tables are constants, so the reference stays valid for good.
const GroupCodes& CodesOf(MacroGroup group) {
  switch (group) {
    case MacroGroup::Keyboard: return kKeyboardCodes;
    case MacroGroup::T2W: return kT2WCodes;
    case MacroGroup::N8Px: return kN8PxCodes;
  }
  ImpossibleGroup(group);
}

// What a row is, for the operations.
enum class Kind { Key, Modifier, Delay, MoveX, MoveY, MoveXY, MovePair, Button, Other };

// The press flag means something only for keys, modifiers and buttons; it stays false for the
// other kinds.
struct RowInfo {
  Kind kind = Kind::Other;
  bool press = false;
  size_t button = 0;  // Kind::Button: left, right or middle
};

// Classifies by code, first match wins: keys, modifiers, delay, moves, then buttons. What matches
// nothing is Kind::Other, which has no editor but can still be deleted.
RowInfo InfoOf(const GroupCodes& codes, const MacroRow& row) {
  const int32_t code = row.code;
  if (code == codes.keyPress || code == codes.keyRelease) return {Kind::Key, code == codes.keyPress};
  // Without the kNoCode test, a keyboard row whose code happened to be -1 would pass for a
  // modifier.
  if (codes.modifierPress != kNoCode && (code == codes.modifierPress || code == codes.modifierRelease)) {
    return {Kind::Modifier, code == codes.modifierPress};
  }
  if (code == codes.delay) return {Kind::Delay};
  switch (codes.move) {
    case MoveRows::Pair:
      if (code == codes.moveX) return {Kind::MovePair};
      break;
    case MoveRows::Axes:
      if (code == codes.moveX) return {Kind::MoveX};
      if (code == codes.moveY) return {Kind::MoveY};
      break;
    case MoveRows::Packed:
      if (code == codes.moveX) return {Kind::MoveXY};
      break;
  }
  for (size_t b = 0; b < kClickButtons; ++b) {
    const bool press = code == codes.pressCodes[b];
    if (!press && code != codes.releaseCodes[b]) continue;
    // On the keyboard a press with value 4 is passed over for left and right and matches at b = 2,
    // the middle button. A value of 3 names no single button and leaves the row as Kind::Other.
    if (codes.buttonByValue && row.value != (press ? codes.pressValues[b] : codes.releaseValues[b])) continue;
    return {Kind::Button, press, b};
  }
  return {};
}

// A negative row, which stands for no selection, does not exist, and neither does one equal to the
// row count.
bool Exists(std::span<const MacroRow> rows, int row) { return row >= 0 && static_cast<size_t>(row) < rows.size(); }

// The rows [first, last] of the event the row belongs to: a keyboard move's
// X and Y (pairs taken from the front, as the encoder takes them; a lone X
// has no Y), else the row alone.
struct Span {
  size_t first;
  size_t last;
};
// The row must exist. The walk starts at the front because a move row's neighbours cannot tell
// whether it is an X or a Y. With moves at rows 0, 1 and 2, the events are [0, 1] and [2, 2]: row
// 1 gives the first, row 2 is a lone X.
Span EventOf(const GroupCodes& codes, std::span<const MacroRow> rows, size_t row) {
  if (codes.move != MoveRows::Pair || rows[row].code != codes.moveX) return {row, row};
  size_t r = 0;
  while (r < rows.size()) {
    if (rows[r].code != codes.moveX) {
      ++r;
      continue;
    }
    const size_t last = r + 1 < rows.size() && rows[r + 1].code == codes.moveX ? r + 1 : r;
    if (row <= last) return {r, last};
    r = last + 1;
  }
  // Not reached for an existing move row, as the walk returns when it comes to that row's event.
  return {row, row};
}

// Out-of-range steps are cut, not refused: 200 becomes 127 and -300 becomes -128.
int32_t Step(int32_t value) { return std::clamp(value, kStepMin, kStepMax); }

// A delay answer in the dialog's units as the row's milliseconds.
int32_t DelayValue(const MacroTraits& traits, int32_t answer) {
  // The limit counts dialog units, so the clamp comes before the multiplication. With a unit of 10
  // and a maximum of 255, an answer of 300 gives 2550 and a negative one gives 0.
  return std::clamp<int32_t>(answer, 0, static_cast<int32_t>(traits.delayMax)) * traits.delayUnit;
}

// The row a key answer makes, press or release; none for an answer without
// a key. A mouse group's dialog marks a modifier key with a second text.
std::optional<MacroRow> KeyRow(const MacroTraits& traits, const GroupCodes& codes, bool press,
                               const StepValues& answer, std::optional<Kind> only = std::nullopt) {
  // All three conditions must hold: the family keeps modifiers apart, the group has codes for
  // them, and the dialog marked the answer.
  const bool modifier = !traits.modifierKeysAsKeys && codes.modifierPress != kNoCode && !answer.secondText.IsEmpty();
  // With a required kind, an answer of the other kind is refused instead of changing what the row
  // is.
  if (only && *only != (modifier ? Kind::Modifier : Kind::Key)) return std::nullopt;
  if (modifier) {
    // Zero and negative values are dropped before the cast to unsigned, and the value must be one
    // that has a modifier name.
    if (answer.first <= 0 || input::MacroModifierName(static_cast<uint32_t>(answer.first)).empty()) {
      return std::nullopt;
    }
    return MacroRow{press ? codes.modifierPress : codes.modifierRelease, answer.first};
  }
  // Accepts 1 to 255; 0 stands for no key.
  if (answer.first <= 0 || answer.first > kLargestKeyCode) return std::nullopt;
  return MacroRow{press ? codes.keyPress : codes.keyRelease, answer.first};
}

// The rows of a step item; none for a click item or an answer without a key.
std::optional<std::vector<MacroRow>> StepRows(const MacroTraits& traits, InsertItem item, const StepValues& answer) {
  // Turns a dialog answer into rows. Only key items can fail on their answer; delays and moves are
  // clamped into range and always give rows.
  const GroupCodes& codes = CodesOf(traits.group);
  switch (item) {
    case InsertItem::KeyPress:
    case InsertItem::KeyRelease: {
      const auto row = KeyRow(traits, codes, item == InsertItem::KeyPress, answer);
      if (!row) return std::nullopt;
      return std::vector<MacroRow>{*row};
    }
    case InsertItem::Delay: return std::vector<MacroRow>{{codes.delay, DelayValue(traits, answer.first)}};
    case InsertItem::Move: {
      const int32_t x = Step(answer.first);
      const int32_t y = Step(answer.second);
      if (codes.move == MoveRows::Packed) return std::vector<MacroRow>{{codes.moveX, PackN8PxMove(x, y)}};
      // X goes first. On the keyboard both rows carry the same code, so this order is what later
      // marks the first as X and the second as Y.
      return std::vector<MacroRow>{{codes.moveX, x}, {codes.moveY, y}};
    }
    case InsertItem::LeftClick:
    case InsertItem::RightClick:
    case InsertItem::MiddleClick: return std::nullopt;
  }
  return std::nullopt;
}

// The result indexes the code and value arrays of GroupCodes, so the order must stay left, right,
// middle.
std::optional<size_t> ClickButton(InsertItem item) {
  switch (item) {
    case InsertItem::LeftClick: return 0;
    case InsertItem::RightClick: return 1;
    case InsertItem::MiddleClick: return 2;
    default: return std::nullopt;
  }
}

std::vector<MacroRow> ClickRows(const MacroTraits& traits, size_t button) {
  const GroupCodes& codes = CodesOf(traits.group);
  // The delay as the group stores it, so the row shows what the device plays.
  const int32_t delay = kClickDelayMs / traits.delayUnit * traits.delayUnit;
  return {{codes.pressCodes[button], codes.pressValues[button]},
          {codes.delay, delay},
          {codes.releaseCodes[button], codes.releaseValues[button]}};
}

// The new rows placed after the selected row's event (at the end with none),
// when the macro keeps within its room.
std::optional<RowChange> Place(const MacroTraits& traits, std::span<const MacroRow> rows, const LoopSettings& loop,
                               int selectedRow, std::span<const MacroRow> added) {
  size_t at = rows.size();
  if (selectedRow >= 0) {
    // A selection that no longer exists refuses the insertion; it does not fall back to the end.
    if (!Exists(rows, selectedRow)) return std::nullopt;
    // Going past the whole event keeps a keyboard move together: with X at row 3 and Y at row 4,
    // selecting either one inserts at 5. Inserting between them would pair the rows wrongly.
    at = EventOf(CodesOf(traits.group), rows, static_cast<size_t>(selectedRow)).last + 1;
  }
  // The selection stays on the row it was on, whose index does not shift because the new rows come
  // after it. Negative selections all become -1.
  RowChange change{{rows.begin(), rows.end()}, selectedRow < 0 ? -1 : selectedRow};
  change.rows.insert(change.rows.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
  // The size is measured on the complete new list with its loop settings, and a macro that fills
  // the room exactly is accepted.
  if (EncodedSize(traits, change.rows, loop) > traits.insertRoom) return std::nullopt;
  return change;
}

// The rows with [first, last] replaced by `with`, the selection on `row`;
// none when they are the same.
std::optional<RowChange> Replaced(std::span<const MacroRow> rows, Span event, std::span<const MacroRow> with,
                                  int row) {
  const auto first = rows.begin() + static_cast<std::ptrdiff_t>(event.first);
  const auto end = rows.begin() + static_cast<std::ptrdiff_t>(event.last + 1);
  // Lengths are compared as well, so a lone X replaced by an X and Y pair counts as a change.
  if (std::equal(first, end, with.begin(), with.end())) return std::nullopt;
  // Builds the copy from the rows before the event, the replacement and the rows after it, so the
  // replacement may have a different length.
  RowChange change{{rows.begin(), first}, row};
  change.rows.insert(change.rows.end(), with.begin(), with.end());
  change.rows.insert(change.rows.end(), end, rows.end());
  return change;
}

// The row must exist; the edit functions make sure of that by going through RowEditorFor first.
// The span over the single row is needed only during the call, because the row is copied.
std::optional<RowChange> ReplacedRow(std::span<const MacroRow> rows, int row, const MacroRow& with) {
  const auto at = static_cast<size_t>(row);
  return Replaced(rows, {at, at}, std::span<const MacroRow>(&with, 1), row);
}

base::CWideString Number(int32_t value) { return base::CWideString::Format(u"%d", value); }

}  // namespace

// The cast relies on the enumerators following the combo's rows from 0. A combo without a
// selection, -1, gives none.
std::optional<InsertItem> InsertItemAt(int comboRow) {
  if (comboRow < 0 || comboRow >= kInsertItemCount) return std::nullopt;
  return static_cast<InsertItem>(comboRow);
}

// None means that the item needs no dialog and can be inserted straight away.
std::optional<MacroEditMode> InsertDialogMode(InsertItem item) {
  switch (item) {
    case InsertItem::KeyPress:
    case InsertItem::KeyRelease: return MacroEditMode::Key;
    case InsertItem::Delay: return MacroEditMode::Delay;
    case InsertItem::Move: return MacroEditMode::Move;
    case InsertItem::LeftClick:
    case InsertItem::RightClick:
    case InsertItem::MiddleClick: return std::nullopt;
  }
  return std::nullopt;
}

// Tries the insertion at the end of the list and keeps only whether it worked, so the room rule is
// the one Place applies.
bool HasRoomToInsert(const MacroTraits& traits, std::span<const MacroRow> rows, const LoopSettings& loop,
                     InsertItem item) {
  // Every answer to an item makes rows of the same size: any key will do.
  StepValues anyKey;
  // 4 lies within KeyRow's accepted range, delays and moves take it as an ordinary small number,
  // and clicks ignore it.
  anyKey.first = 4;
  return InsertMacroRow(traits, rows, loop, -1, item, anyKey).has_value();
}

// None covers several cases alike: a click item, an answer without a usable key, a selection that
// does not exist, or no room.
std::optional<RowChange> InsertStepRow(const MacroTraits& traits, std::span<const MacroRow> rows,
                                       const LoopSettings& loop, int selectedRow, InsertItem item,
                                       const StepValues& answer) {
  const auto added = StepRows(traits, item, answer);
  if (!added) return std::nullopt;
  return Place(traits, rows, loop, selectedRow, *added);
}

// Takes click items only and adds three rows: press, delay and release.
std::optional<RowChange> InsertClickRows(const MacroTraits& traits, std::span<const MacroRow> rows,
                                         const LoopSettings& loop, int selectedRow, InsertItem item) {
  const auto button = ClickButton(item);
  if (!button) return std::nullopt;
  return Place(traits, rows, loop, selectedRow, ClickRows(traits, *button));
}

std::optional<RowChange> InsertMacroRow(const MacroTraits& traits, std::span<const MacroRow> rows,
                                        const LoopSettings& loop, int selectedRow, InsertItem item,
                                        const std::optional<StepValues>& answer) {
  // Clicks are settled first, so they need no answer and ignore one that is given. For the other
  // items a missing answer inserts nothing.
  if (ClickButton(item)) return InsertClickRows(traits, rows, loop, selectedRow, item);
  if (!answer) return std::nullopt;
  return InsertStepRow(traits, rows, loop, selectedRow, item, *answer);
}

// Returns the dialog for a row and what it shows at first, or none when the row does not exist,
// its kind has no editor or the traits forbid the edit. Most kinds return from inside the switch;
// the moves break out of it to share the number texts at the end.
std::optional<RowEditRequest> RowEditorFor(const MacroTraits& traits, std::span<const MacroRow> rows, int row) {
  if (!Exists(rows, row)) return std::nullopt;
  const GroupCodes& codes = CodesOf(traits.group);
  const MacroRow& current = rows[static_cast<size_t>(row)];
  const RowInfo info = InfoOf(codes, current);
  const RowEditSet& edits = traits.rowEdits;
  RowEditRequest request;
  // The reference stays valid when request is assigned below, but the assignment overwrites the
  // values, so each case has to fill them in afterwards.
  StepValues& initial = request.initial;
  switch (info.kind) {
    case Kind::Key:
      if (!edits.keys) return std::nullopt;
      request = {RowEditKind::Key, MacroEditMode::Key, {}};
      initial.first = current.value;
      initial.firstText = KeyCaption(current.value);
      return request;
    case Kind::Modifier:
      if (!edits.keys) return std::nullopt;
      request = {RowEditKind::Modifier, MacroEditMode::Key, {}};
      initial.first = current.value;
      initial.firstText = ModifierCaption(current.value);
      initial.secondText = base::CWideString(kSpecial);
      return request;
    case Kind::Delay:
      if (!edits.delays) return std::nullopt;
      request = {RowEditKind::Delay, MacroEditMode::Delay, {}};
      // Back from milliseconds to dialog units, the reverse of DelayValue: with a unit of 10, a
      // row of 120 shows 12.
      initial.first = current.value / traits.delayUnit;
      initial.firstText = Number(initial.first);
      return request;
    case Kind::MoveX:
    case Kind::MoveY:
      if (!edits.moves) return std::nullopt;
      // X travels in the first field and Y in the second, even when only one is edited;
      // EditMoveRow reads the answer from the same fields.
      if (info.kind == Kind::MoveX) {
        request = {RowEditKind::MoveX, MacroEditMode::MoveX, {}};
        initial.first = current.value;
      } else {
        request = {RowEditKind::MoveY, MacroEditMode::MoveY, {}};
        initial.second = current.value;
      }
      break;
    case Kind::MoveXY:
      if (!edits.moves) return std::nullopt;
      request = {RowEditKind::Move, MacroEditMode::Move, {}};
      initial.first = N8PxMoveX(current.value);
      initial.second = N8PxMoveY(current.value);
      break;
    case Kind::MovePair: {
      if (!edits.moves) return std::nullopt;
      // Either row of a pair opens the same dialog with both steps.
      const Span event = EventOf(codes, rows, static_cast<size_t>(row));
      request = {RowEditKind::Move, MacroEditMode::Move, {}};
      initial.first = rows[event.first].value;
      // A lone X has no second row to read, so its Y shows as 0.
      initial.second = event.last > event.first ? rows[event.last].value : 0;
      break;
    }
    case Kind::Button:
      if (!edits.buttons || !traits.mouseButtonCombo) return std::nullopt;
      request = {RowEditKind::Button, MacroEditMode::MouseButton, {}};
      // The dialog gets the button's index, 0 to 2, not its code; EditRow passes the answer's
      // first field on as the same index.
      initial.first = static_cast<int32_t>(info.button);
      return request;
    case Kind::Other: return std::nullopt;
  }
  // The moves: both fields as numbers.
  initial.firstText = Number(initial.first);
  initial.secondText = Number(initial.second);
  return request;
}

std::optional<RowChange> EditKeyRow(const MacroTraits& traits, std::span<const MacroRow> rows, int row,
                                    const StepValues& answer) {
  const auto editor = RowEditorFor(traits, rows, row);
  if (!editor || (editor->kind != RowEditKind::Key && editor->kind != RowEditKind::Modifier)) return std::nullopt;
  const GroupCodes& codes = CodesOf(traits.group);
  const RowInfo info = InfoOf(codes, rows[static_cast<size_t>(row)]);
  // A modifier row stays one; a key row turns into one for a modifier key.
  const auto only = editor->kind == RowEditKind::Modifier ? std::optional<Kind>(Kind::Modifier) : std::nullopt;
  // The answer chooses only the key; whether the row is a press or a release is kept from the old
  // row.
  const auto edited = KeyRow(traits, codes, info.press, answer, only);
  if (!edited) return std::nullopt;
  return ReplacedRow(rows, row, *edited);
}

std::optional<RowChange> EditDelayRow(const MacroTraits& traits, std::span<const MacroRow> rows, int row,
                                      const StepValues& answer) {
  const auto editor = RowEditorFor(traits, rows, row);
  if (!editor || editor->kind != RowEditKind::Delay) return std::nullopt;
  // The code is kept and only the value changes. With a unit of 10, answering 12 on a row of 120
  // gives the same row and therefore no change.
  return ReplacedRow(rows, row, {rows[static_cast<size_t>(row)].code, DelayValue(traits, answer.first)});
}

std::optional<RowChange> EditMoveRow(const MacroTraits& traits, std::span<const MacroRow> rows, int row,
                                     const StepValues& answer) {
  const auto editor = RowEditorFor(traits, rows, row);
  if (!editor) return std::nullopt;
  const GroupCodes& codes = CodesOf(traits.group);
  const int32_t code = rows[static_cast<size_t>(row)].code;
  switch (editor->kind) {
    // The row keeps its own code, and only the field belonging to its axis is read from the
    // answer.
    case RowEditKind::MoveX: return ReplacedRow(rows, row, {code, Step(answer.first)});
    case RowEditKind::MoveY: return ReplacedRow(rows, row, {code, Step(answer.second)});
    case RowEditKind::Move: {
      if (codes.move == MoveRows::Packed) {
        return ReplacedRow(rows, row, {code, PackN8PxMove(Step(answer.first), Step(answer.second))});
      }
      // A keyboard move: X and Y together; a lone X gets its Y back.
      const Span event = EventOf(codes, rows, static_cast<size_t>(row));
      const std::array<MacroRow, 2> pair = {{{codes.moveX, Step(answer.first)}, {codes.moveY, Step(answer.second)}}};
      // The selection stays on the row the user picked, which may be the Y: with a pair at rows 4
      // and 5 and row 5 selected, both are replaced and 5 stays selected.
      return Replaced(rows, event, pair, row);
    }
    default: return std::nullopt;
  }
}

std::optional<RowChange> EditButtonRow(const MacroTraits& traits, std::span<const MacroRow> rows, int row,
                                       int32_t button) {
  const auto editor = RowEditorFor(traits, rows, row);
  if (!editor || editor->kind != RowEditKind::Button) return std::nullopt;
  // Checked before the number is used as an index into the code arrays.
  if (button < 0 || static_cast<size_t>(button) >= kClickButtons) return std::nullopt;
  const GroupCodes& codes = CodesOf(traits.group);
  const auto b = static_cast<size_t>(button);
  const bool press = InfoOf(codes, rows[static_cast<size_t>(row)]).press;
  // Code and value are replaced together, since groups differ in which one names the button.
  // Changing left to right on a keyboard press keeps the code and turns the value from 1 to 2; on
  // a mouse group both take the right button's code.
  const MacroRow edited = press ? MacroRow{codes.pressCodes[b], codes.pressValues[b]}
                                : MacroRow{codes.releaseCodes[b], codes.releaseValues[b]};
  return ReplacedRow(rows, row, edited);
}

// Finds the row's kind and hands the answer to the matching edit function. The caller need not
// know the kind, but the answer must come from the dialog that RowEditorFor named for this row.
std::optional<RowChange> EditRow(const MacroTraits& traits, std::span<const MacroRow> rows, int row,
                                 const StepValues& answer) {
  const auto editor = RowEditorFor(traits, rows, row);
  if (!editor) return std::nullopt;
  switch (editor->kind) {
    case RowEditKind::Key:
    case RowEditKind::Modifier: return EditKeyRow(traits, rows, row, answer);
    case RowEditKind::Delay: return EditDelayRow(traits, rows, row, answer);
    case RowEditKind::Move:
    case RowEditKind::MoveX:
    case RowEditKind::MoveY: return EditMoveRow(traits, rows, row, answer);
    case RowEditKind::Button: return EditButtonRow(traits, rows, row, answer.first);
  }
  return std::nullopt;
}

// Removes the whole event, so deleting one half of a keyboard move takes the other with it and
// later pairs stay aligned. Unlike editing, this does not depend on the traits' edit permissions.
std::optional<RowChange> DeleteRow(const MacroTraits& traits, std::span<const MacroRow> rows, int row) {
  if (!Exists(rows, row)) return std::nullopt;
  const Span event = EventOf(CodesOf(traits.group), rows, static_cast<size_t>(row));
  RowChange change{{rows.begin(), rows.end()}, -1};
  change.rows.erase(change.rows.begin() + static_cast<std::ptrdiff_t>(event.first),
                    change.rows.begin() + static_cast<std::ptrdiff_t>(event.last + 1));
  // Selects the row that moved into the gap, or the last one when the end was deleted: removing
  // the pair at 4 and 5 from six rows leaves four and selects min(4, 3) = 3. An empty list keeps
  // -1, and the test also stops size() - 1 from wrapping around.
  if (!change.rows.empty()) change.selection = static_cast<int>(std::min(event.first, change.rows.size() - 1));
  return change;
}

}  // namespace macros
