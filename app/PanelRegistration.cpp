#include "app/PanelRegistration.h"

#include "editors/N8PxFirePanel.h"
#include "editors/T2WFirePanel.h"
#include "editors/UartLedEdit_N8PA.h"
#include "macros/MacroFolderPanel.h"
#include "macros/MacroPanel.h"
#include "pages/PanelFactory.h"

namespace app {

void RegisterPanels() {
  // One line per panel class: RegisterPanel(kind, family, creator). A kind
  // and family left out gives no panel for its tag.
  pages::RegisterPanel(pages::PanelKind::LedStrip, DeviceFamily::N8PA, [](DeviceFamily, const pages::PanelContext& context) {
    return new editors::UartLedEdit_N8PA(context);
  });
  for (DeviceFamily family : {DeviceFamily::N8PA, DeviceFamily::N8PC, DeviceFamily::N8RB}) {
    pages::RegisterPanel(pages::PanelKind::Fire, family, &editors::CreateN8PxFirePanel);
  }
  pages::RegisterPanel(pages::PanelKind::Fire, DeviceFamily::T2W, [](DeviceFamily, const pages::PanelContext& context) {
    return new editors::FireKeyEdit_T2W(context);
  });
  // Each layout asks for its family's list or folder panel by its tag.
  for (DeviceFamily family : {DeviceFamily::T2W, DeviceFamily::T2W_Driver, DeviceFamily::N8PA, DeviceFamily::N8PC,
                              DeviceFamily::N8RB}) {
    pages::RegisterPanel(pages::PanelKind::MacroList, family, &macros::CreateMacroListPanel);
    pages::RegisterPanel(pages::PanelKind::MacroFolder, family, &macros::CreateMacroFolderPanel);
  }
}

}  // namespace app
