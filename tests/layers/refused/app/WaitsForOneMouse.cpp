/*
 * Reports a pending reset for N8PA alone; other families always get false.
 */
#include "app/MainFrame.h"

namespace app {

bool MainFrame::AwaitsReset(DeviceFamily family) const {
  return DeviceFamily::N8PA == family && resetPending_;
}

}  // namespace app
