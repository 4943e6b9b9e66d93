#pragma once
// The steps of a macro changed by hand: the insert combo's items, the edit
// of one row through the step dialog and the deletion of a row, written once
// for the three groups, the differences taken from the macro traits. Pure
// functions on the rows, without the kit: any thread may call them.
//
// Each answers the rows after the change, or none when nothing changes: a
// refused insertion, an answer without a key, a row that is no longer there,
// a step edited to the value it had. None asks for no save and no device step.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "macros/MacroByteCode.h"
#include "macros/MacroStepValues.h"
#include "macros/MacroTraits.h"

namespace macros {

// The insert combo's items, in the skins' order.
enum class InsertItem { KeyPress = 0, KeyRelease = 1, Delay = 2, LeftClick = 3, RightClick = 4, MiddleClick = 5,
                        Move = 6 };
inline constexpr int kInsertItemCount = 7;

// The item of a combo row; none for no row (-1) or a row past the items.
std::optional<InsertItem> InsertItemAt(int comboRow);

// The step dialog's mode an item asks in; none for a click, which asks nothing.
std::optional<MacroEditMode> InsertDialogMode(InsertItem item);

// A macro's rows after a change, and the content row to select (-1: none).
struct RowChange {
  std::vector<MacroRow> rows;
  int selection = -1;
  friend bool operator==(const RowChange&, const RowChange&) = default;
};

// ---------------------------------------------------------------------------
// Insertion. The rows go right after the selected row (after both rows of a
// keyboard move, which is one event), or at the end when none is selected
// (-1); the selection stays. An insertion that would make the encoded macro
// longer than the traits' insertRoom is refused.

// Whether the item's rows fit into the macro at all, whatever the answer:
// asked before the dialog opens, so a full macro asks nothing.
bool HasRoomToInsert(const MacroTraits& traits, std::span<const MacroRow> rows, const LoopSettings& loop,
                     InsertItem item);

// A key press or release, a delay or a move, from the dialog's confirmed
// answer. A key answer is the captured device code; in the mouse groups an
// answer with a second text ("Special") is a modifier bit and gives a
// modifier row. A delay counts the traits' delay units; a move's steps are
// kept within -128..127. None for a click item, for a key answer without a
// key (or with a bit that is no modifier), for a selected row that is not
// there, and when the rows would not fit.
std::optional<RowChange> InsertStepRow(const MacroTraits& traits, std::span<const MacroRow> rows,
                                       const LoopSettings& loop, int selectedRow, InsertItem item,
                                       const StepValues& answer);

// A left, right or middle click: press, a delay of 50 ms (in the group's
// delay units, so shown as stored: 48 ms in the T2W group) and release.
// None for any other item, a selected row that is not there, or no room.
std::optional<RowChange> InsertClickRows(const MacroTraits& traits, std::span<const MacroRow> rows,
                                         const LoopSettings& loop, int selectedRow, InsertItem item);

// The combo's choice: a click, or a step with the dialog's answer (none: the
// dialog was cancelled, which inserts nothing).
std::optional<RowChange> InsertMacroRow(const MacroTraits& traits, std::span<const MacroRow> rows,
                                        const LoopSettings& loop, int selectedRow, InsertItem item,
                                        const std::optional<StepValues>& answer);

// ---------------------------------------------------------------------------
// Editing. A row keeps its kind: a modifier row takes only a modifier key, a
// key row captured with a modifier key becomes a modifier row (as an
// insertion makes it), a press stays a press. Only the row changes; the
// other half of a click keeps its button. Both rows of a keyboard move are
// one event and are edited together.

// The editor of a row: what it edits and how the shell asks for it.
enum class RowEditKind { Key, Modifier, Delay, Move, MoveX, MoveY, Button };
struct RowEditRequest {
  RowEditKind kind = RowEditKind::Key;
  // Key, Delay, Move, MoveX, MoveY or MouseButton.
  MacroEditMode mode = MacroEditMode::Key;
  // The row as the dialog shows it: the key's code and name ("Special" in
  // the second text for a modifier), the delay in the dialog's units, the
  // steps; for a button the combo's row (kStepLeftButton...) in `first`.
  StepValues initial;
  friend bool operator==(const RowEditRequest&, const RowEditRequest&) = default;
};

// The editor that fits the row, as the window offers its edits (traits'
// rowEdits); none for a row no editor fits (the shell then offers no edit)
// and for a row that is not there.
std::optional<RowEditRequest> RowEditorFor(const MacroTraits& traits, std::span<const MacroRow> rows, int row);

// Each edits the row with the dialog's confirmed answer; none when the
// row's editor is another one, the answer changes nothing or is no answer
// (a key answer without a key, a button answer of -1).
std::optional<RowChange> EditKeyRow(const MacroTraits& traits, std::span<const MacroRow> rows, int row,
                                    const StepValues& answer);
std::optional<RowChange> EditDelayRow(const MacroTraits& traits, std::span<const MacroRow> rows, int row,
                                      const StepValues& answer);
std::optional<RowChange> EditMoveRow(const MacroTraits& traits, std::span<const MacroRow> rows, int row,
                                     const StepValues& answer);
// `button`: the combo's row (kStepLeftButton...).
std::optional<RowChange> EditButtonRow(const MacroTraits& traits, std::span<const MacroRow> rows, int row,
                                       int32_t button);
// By the row's editor; a button answer is the combo's row in `first`.
std::optional<RowChange> EditRow(const MacroTraits& traits, std::span<const MacroRow> rows, int row,
                                 const StepValues& answer);

// ---------------------------------------------------------------------------
// Deletion: the row, or both rows of a keyboard move. The selection moves to
// the row now at the first removed index, to the new last row when the
// removed rows were last, and to none when no row is left. None for a row
// that is not there.
std::optional<RowChange> DeleteRow(const MacroTraits& traits, std::span<const MacroRow> rows, int row);

}  // namespace macros
