#include "pages/T2WPage.h"

namespace pages {

T2WPage::T2WPage(const T2WTraits& traits, kit::CWindowWnd* owner, PageServices services)
    : PageBase(traits.family, owner, PageShape::Mouse(traits.firePanel, false, traits.traceSeparator), std::move(services)),
      traits_(traits) {}

}  // namespace pages
