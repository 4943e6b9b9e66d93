#include "pages/N8RBPage.h"

namespace pages {

CDialogMouseN8RBSetting::CDialogMouseN8RBSetting(kit::CWindowWnd* owner, PageServices services)
    : N8PxPage(N8PxTraitsOf(DeviceFamily::N8RB), owner, std::move(services)) {}

}  // namespace pages
