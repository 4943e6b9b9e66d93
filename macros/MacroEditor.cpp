/*
 * Holds a macro as rows plus loop settings and hands both to the free functions for byte code, row
 * edits and looks. Load fills that state from stored bytes, and Encode, PatchLoop and Describe
 * read it without changing it. The edit methods pass their result through Applied, the one place
 * where an edit's new rows replace the old ones.
 */
#include "macros/MacroEditor.h"

#include <algorithm>
#include <utility>

namespace macros {

MacroEditor::MacroEditor(const MacroTraits& traits)
    : traits_(traits),
      loop_{.loopMode = traits.initialLoopMode, .loopContinue = traits.initialLoopContinue, .count = 1} {}

void MacroEditor::SetCount(long count) {
  // Clamped while still a long, so a huge typed number ends at the upper bound instead of being
  // cut by the narrowing to int.
  loop_.count = static_cast<int>(std::clamp(count, traits_.countEditMin, traits_.countEditMax));
}

DecodedMacro MacroEditor::Load(std::span<const uint8_t> data) {
  if (data.empty()) {
    rows_.clear();
    return {};
  }
  DecodedMacro decoded = DecodeMacroBytes(traits_, data);
  rows_ = decoded.rows;
  // Settings the bytes do not carry stay as the window has them.
  if (decoded.loopContinue) loop_.loopContinue = *decoded.loopContinue;
  if (decoded.loopMode) loop_.loopMode = *decoded.loopMode;
  // Goes through SetCount, so the editor's count may differ from the one in the returned result,
  // which stays as decoded.
  if (decoded.count) SetCount(*decoded.count);
  return decoded;
}

std::vector<uint8_t> MacroEditor::Encode() const { return EncodeMacroBytes(traits_, rows_, loop_); }

std::optional<std::vector<uint8_t>> MacroEditor::PatchLoop(std::span<const uint8_t> data) const {
  return PatchMacroLoop(traits_, data, loop_);
}

std::vector<RowLook> MacroEditor::Describe(ModifierCaptions modifiers) const {
  return DescribeDecodedRows(traits_, rows_, modifiers);
}

bool MacroEditor::HasRoomToInsert(InsertItem item) const {
  // The qualifier is needed: the member of the same name hides the free function.
  return macros::HasRoomToInsert(traits_, rows_, loop_, item);
}

std::optional<RowChange> MacroEditor::Insert(int selectedRow, InsertItem item,
                                             const std::optional<StepValues>& answer) {
  return Applied(InsertMacroRow(traits_, rows_, loop_, selectedRow, item, answer));
}

std::optional<RowEditRequest> MacroEditor::EditorFor(int row) const { return RowEditorFor(traits_, rows_, row); }

std::optional<RowChange> MacroEditor::EditRow(int row, const StepValues& answer) {
  return Applied(macros::EditRow(traits_, rows_, row, answer));
}

std::optional<RowChange> MacroEditor::DeleteRow(int row) { return Applied(macros::DeleteRow(traits_, rows_, row)); }

std::optional<RowChange> MacroEditor::Applied(std::optional<RowChange> change) {
  // Copied, not moved, because the caller still gets the same rows in the returned change.
  if (change) rows_ = change->rows;
  return change;
}

}  // namespace macros
