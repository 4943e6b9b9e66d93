#include "app/PanelRegistration.h"

#include "editors/N8PxFirePanel.h"
#include "editors/T2WFirePanel.h"
#include "editors/UartLedEdit_N8PA.h"
#include "macros/MacroFolderPanel.h"
#include "macros/MacroPanel.h"
#include "pages/MouseCommon.h"
#include "pages/N8PxOps.h"
#include "pages/PanelFactory.h"
#include "pages/T2WPage.h"

namespace app {

void RegisterPanels() {
  // Each family gets the panels its group's traits give its page; a kind and
  // family left out gives no panel for its tag.
  for (const pages::N8PxTraits& traits : pages::kN8PxTraits) {
    pages::RegisterPanel(pages::PanelKind::Fire, traits.family, &editors::CreateN8PxFirePanel);
    if (traits.ledStrip) {
      pages::RegisterPanel(pages::PanelKind::LedStrip, traits.family,
                           [](DeviceFamily, const pages::PanelContext& context) {
                             return new editors::UartLedEdit_N8PA(context);
                           });
    }
  }
  for (const pages::T2WTraits& traits : pages::kT2WTraits) {
    if (!traits.firePanel) continue;
    pages::RegisterPanel(pages::PanelKind::Fire, traits.family, [](DeviceFamily, const pages::PanelContext& context) {
      return new editors::FireKeyEdit_T2W(context);
    });
  }
  // Each mouse layout asks for its family's list or folder panel by its tag.
  for (const pages::MouseFamilyData& mouse : pages::kMouseFamilies) {
    pages::RegisterPanel(pages::PanelKind::MacroList, mouse.family, &macros::CreateMacroListPanel);
    pages::RegisterPanel(pages::PanelKind::MacroFolder, mouse.family, &macros::CreateMacroFolderPanel);
  }
}

}  // namespace app
