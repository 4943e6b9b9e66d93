#include "pages/PageFactory.h"

namespace pages {

// The factory is one of the places that may tell families apart.
PageBase* CreatePage(DeviceFamily family, kit::CWindowWnd* owner, const PageServices& services) {
  switch (family) {
    case DeviceFamily::R4K:
      return new CDialogKeySetting(owner, services);
  }
  std::abort();
}

// Nothing else in the same file may (a comment saying switch (family) is no test).
bool HasMacroFolders(DeviceFamily family) {
  return family != DeviceFamily::R4K;
}

}  // namespace pages
