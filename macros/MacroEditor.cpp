#include "macros/MacroEditor.h"

#include <algorithm>
#include <utility>

namespace macros {

MacroEditor::MacroEditor(const MacroTraits& traits)
    : traits_(traits),
      loop_{.loopMode = traits.initialLoopMode, .loopContinue = traits.initialLoopContinue, .count = 1} {}

void MacroEditor::SetCount(long count) {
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

}  // namespace macros
