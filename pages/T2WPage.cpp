#include "pages/T2WPage.h"

namespace pages {

namespace {
PageShape ShapeOf(const T2WTraits& traits) {
  PageShape shape;
  shape.firePanel = traits.firePanel;
  shape.traceSeparator = traits.traceSeparator;
  return shape;
}
}  // namespace

T2WPage::T2WPage(const T2WTraits& traits, kit::CWindowWnd* owner)
    : PageBase(traits.family, owner, ShapeOf(traits)), traits_(traits) {}

}  // namespace pages
