/*
 * Picks the page class for a device family and returns a new instance of it, built from the same
 * owner and services. No case falls through, and the switch has no default.
 */
#include "pages/PageFactory.h"

#include "device/FamilyRow.h"
#include "pages/KeyboardPage.h"
#include "pages/N8PxPage.h"
#include "pages/N8RBPage.h"
#include "pages/T2WPage.h"

namespace pages {

PageBase* CreatePage(DeviceFamily family, kit::CWindowWnd* owner, const PageServices& services) {
  switch (family) {
    case DeviceFamily::R4K:
      return new CDialogKeySetting(owner, services);
    case DeviceFamily::T2W:
      return new CDialogMouseT2WSetting(owner, services);
    case DeviceFamily::T2W_Driver:
      return new CDialogMouseT2WDriverSetting(owner, services);
    case DeviceFamily::N8PA:
      return new CDialogMouseN8PASetting(owner, services);
    case DeviceFamily::N8PC:
      return new CDialogMouseN8PCSetting(owner, services);
    case DeviceFamily::N8RB:
      return new CDialogMouseN8RBSetting(owner, services);
  }
  // Reached only when no case matched; no return follows, so this call must not come back.
  device::AbortOnImpossibleFamily(family);
}

}  // namespace pages
