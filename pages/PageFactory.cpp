#include "pages/PageFactory.h"

#include "pages/KeyboardPage.h"
#include "pages/N8PxPage.h"
#include "pages/T2WPage.h"

namespace pages {

PageBase* CreatePage(DeviceFamily family, kit::CWindowWnd* owner) {
  switch (family) {
    case DeviceFamily::R4K:
      return new CDialogKeySetting(owner);
    case DeviceFamily::T2W:
      return new CDialogMouseT2WSetting(owner);
    case DeviceFamily::T2W_Driver:
      return new CDialogMouseT2WDriverSetting(owner);
    case DeviceFamily::N8PA:
      return new CDialogMouseN8PASetting(owner);
    case DeviceFamily::N8PC:
      return new CDialogMouseN8PCSetting(owner);
    case DeviceFamily::N8RB:
      return new CDialogMouseN8RBSetting(owner);
  }
  return nullptr;
}

}  // namespace pages
