#include "pages/PanelFactory.h"

#include <map>
#include <utility>

namespace pages {

namespace {
// Filled at start-up and read while skins are built, both on the UI thread.
std::map<std::pair<PanelKind, DeviceFamily>, PanelCreator>& Registry() {
  static std::map<std::pair<PanelKind, DeviceFamily>, PanelCreator> registry;
  return registry;
}
}  // namespace

void RegisterPanel(PanelKind kind, DeviceFamily family, PanelCreator creator) {
  if (creator) {
    Registry()[{kind, family}] = std::move(creator);
  } else {
    Registry().erase({kind, family});
  }
}

SkinPanel* CreatePanel(PanelKind kind, DeviceFamily family, const PanelContext& context) {
  const auto found = Registry().find({kind, family});
  return found != Registry().end() ? found->second(family, context) : nullptr;
}

void ClearPanelRegistrations() { Registry().clear(); }

}  // namespace pages
