#include "pages/N8PxPage.h"

namespace pages {

namespace {
PageShape ShapeOf(const N8PxTraits& traits) {
  PageShape shape;
  shape.firePanel = true;
  shape.ledStrip = traits.ledStrip;
  shape.traceSeparator = traits.traceSeparator;
  return shape;
}
}  // namespace

N8PxPage::N8PxPage(const N8PxTraits& traits, kit::CWindowWnd* owner)
    : PageBase(traits.family, owner, ShapeOf(traits)), traits_(traits) {}

}  // namespace pages
