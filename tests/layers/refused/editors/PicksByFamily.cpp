/*
 * Shows the LED strip choices for N8PA; for other families does nothing.
 */
#include "editors/N8PxKeyEdit.h"

namespace editors {

void N8PxKeyEdit::FillDialog() {
  if (GetFamily() == DeviceFamily::N8PA) ShowLedStripChoices();
}

}  // namespace editors
