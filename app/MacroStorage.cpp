#include "app/MacroStorage.h"

#include "app/WarrningMessage.h"
#include "base/TextResources.h"
#include "kit/Container.h"
#include "storage/DataFileManager.h"

namespace app {

int SkinKeyCount(const kit::CPaintManagerUI& manager) {
  const auto* keys = dynamic_cast<const kit::CContainerUI*>(manager.FindControlByName(u"key_button_container"));
  return keys != nullptr ? keys->GetCount() : 0;
}

void LoadKeyboardDefaults(const kit::CPaintManagerUI& manager) {
  DataFileManager& storage = DataFileManager::GetInstance();
  const int keys = SkinKeyCount(manager);
  storage.LoadDefaultKeys(0, keys);
  storage.LoadDefaultKeys(1, keys);
  storage.LoadDefaultFnKeys();
}

void ReportUnreadableMacroLists(kit::CWindowWnd* owner) {
  if (!TakeUnreadableListReport()) return;
  (new WarrningMessage(owner, base::CTextResources::LookupText(u"*499")))->Confirm();
}

}  // namespace app
