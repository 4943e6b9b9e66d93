/*
 * Holds the compile-time check on the traits table's row order, the lookup of a family's row, and
 * the step that turns a row's recorder fields into one recording's rules.
 */
#include "macros/MacroTraits.h"

#include <cstdio>
#include <cstdlib>

#include "device/FamilyRow.h"

namespace macros {

namespace {

constexpr bool InFamilyOrder() {
  for (size_t i = 0; i < kMacroTraits.size(); ++i) {
    if (kMacroTraits[i].family != kFamilies[i].family) return false;
  }
  return true;
}
// A row built by copying another, as kN8PC is from kN8PA, stops the build here if its family is
// left unchanged.
static_assert(InFamilyOrder(), "the macro traits follow the family table's order");

}  // namespace

const MacroTraits& TraitsOf(DeviceFamily family) { return device::RowOf(kMacroTraits, family); }

input::RecordingRules MacroTraits::RecordingRulesOf(input::MacroWindowKind window, int loopMode,
                                                    size_t dataField) const {
  const auto kind = static_cast<size_t>(window);
  // The bound is the table's width, not the family's own options: the keyboard's modes are 0 to 2,
  // yet 3 passes and reads {3, 7}.
  if (kind >= recorderRooms.size() || loopMode < 0 || static_cast<size_t>(loopMode) >= kMaxLoopOptions) {
    std::fprintf(stderr, "macros::RecordingRulesOf: window %zu, loop mode %d is none of the table\n", kind, loopMode);
    std::abort();
  }
  // Of the row's values only the room depends on window and mode: T2W gets {13, 0} for the list
  // panel, {5, 0} for the folder panel.
  return {.rows = recorderRows,
          .delay = recorderDelay,
          .roomLimit = recorderRoom,
          .room = recorderRooms[kind][static_cast<size_t>(loopMode)],
          .dataField = dataField,
          .balances = recorderBalances};
}

}  // namespace macros
