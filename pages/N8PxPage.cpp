#include "pages/N8PxPage.h"

namespace pages {

N8PxPage::N8PxPage(const N8PxTraits& traits, kit::CWindowWnd* owner)
    : PageBase(traits.family, owner, PageShape::Mouse(true, traits.ledStrip, traits.traceSeparator)), traits_(traits) {}

}  // namespace pages
