#pragma once
// The macro a window shows: its steps as content rows and the window's loop
// settings. Loading decodes a macro's bytes into them; encoding, the loop
// patch and the rows' looks are made from them, so a window's content list
// is only their view. No kit: any thread may use its own editor.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "macros/MacroByteCode.h"
#include "macros/MacroRowEdits.h"
#include "macros/MacroRows.h"
#include "macros/MacroTraits.h"

namespace macros {

class MacroEditor {
 public:
  // No rows; the loop settings the family's windows start with, count 1.
  explicit MacroEditor(const MacroTraits& traits);

  const MacroTraits& Traits() const { return traits_; }

  // The rows, in order; the row operations change them in place.
  const std::vector<MacroRow>& Rows() const { return rows_; }
  std::vector<MacroRow>& Rows() { return rows_; }

  const LoopSettings& Loop() const { return loop_; }
  void SetLoopMode(int mode) { loop_.loopMode = mode; }
  void SetLoopContinue(int value) { loop_.loopContinue = value; }
  // Kept within the family's count bounds.
  void SetCount(long count);

  // Replaces the rows with the macro's steps and takes the loop settings
  // its bytes carry; the others stay as they were. Empty data: no rows,
  // the settings unchanged. Answers what the bytes carried.
  DecodedMacro Load(std::span<const uint8_t> data);
  // The macro's whole byte code for the rows and the loop settings.
  std::vector<uint8_t> Encode() const;
  // The stored bytes with the loop settings patched in; none when the
  // bytes are left alone (PatchMacroLoop).
  std::optional<std::vector<uint8_t>> PatchLoop(std::span<const uint8_t> data) const;
  // Icon and caption of each row, in order, for the content list.
  std::vector<RowLook> Describe(ModifierCaptions modifiers = ModifierCaptions::Fixed) const;

  // The row operations of MacroRowEdits on these rows and loop settings.
  // Each changes the rows only when the operation answers a change, and
  // answers it (the rows after it and the content row to select); none
  // changes nothing: nothing to encode, save or send.
  bool HasRoomToInsert(InsertItem item) const;
  // `answer`: the step dialog's confirmed answer; none for a click item,
  // or for a cancelled dialog, which inserts nothing.
  std::optional<RowChange> Insert(int selectedRow, InsertItem item, const std::optional<StepValues>& answer);
  // The editor the row gets; none: the row gets no edit.
  std::optional<RowEditRequest> EditorFor(int row) const;
  std::optional<RowChange> EditRow(int row, const StepValues& answer);
  std::optional<RowChange> DeleteRow(int row);

 private:
  std::optional<RowChange> Applied(std::optional<RowChange> change);

  const MacroTraits& traits_;
  std::vector<MacroRow> rows_;
  LoopSettings loop_;
};

}  // namespace macros
