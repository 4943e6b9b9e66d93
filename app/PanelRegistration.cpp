#include "app/PanelRegistration.h"

#include "pages/PanelFactory.h"

namespace app {

void RegisterPanels() {
  // One line per panel class: RegisterPanel(kind, family, creator). A kind
  // and family left out gives no panel for its tag.
}

}  // namespace app
