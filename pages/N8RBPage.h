#pragma once
// The N8RB page: the shared N8Px page with what only the N8RB has.
// Threads: as N8PxPage (ApplyFamilyOperation on the device worker, the rest
// on the UI thread).

#include "pages/N8PxPage.h"

namespace pages {

class CDialogMouseN8RBSetting : public N8PxPage {
 public:
  CDialogMouseN8RBSetting(kit::CWindowWnd* owner, PageServices services);
};

}  // namespace pages
