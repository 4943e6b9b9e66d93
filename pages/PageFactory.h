#pragma once
// Makes the settings page of a family for the main window's page tags.

#include "device/Records.h"
#include "pages/PageBase.h"

namespace pages {

// A new page for the family, owned by the caller until the control tree takes
// it; a value outside DeviceFamily is a programming error and aborts.
PageBase* CreatePage(DeviceFamily family, kit::CWindowWnd* owner, const PageServices& services);

}  // namespace pages
