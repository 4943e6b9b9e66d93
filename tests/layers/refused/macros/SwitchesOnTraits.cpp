/*
 * Picks the name limit by family: 7 for N8RB, otherwise 15.
 */
#include "macros/MacroPanel.h"

namespace macros {

int MacroPanel::NameLimit() const {
  switch (traits_.family) {
    case DeviceFamily::N8RB:
      return 7;
    default:
      return 15;
  }
}

}  // namespace macros
