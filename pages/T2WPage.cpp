#include "pages/T2WPage.h"

namespace pages {

T2WPage::T2WPage(const T2WTraits& traits, kit::CWindowWnd* owner)
    : PageBase(traits.family, owner, PageShape::Mouse(traits.firePanel, false, traits.traceSeparator)),
      traits_(traits) {}

}  // namespace pages
