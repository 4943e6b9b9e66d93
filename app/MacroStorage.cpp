/*
 * Turns the storage layer's pending unreadable-list report into a warning box.
 */
#include "app/MacroStorage.h"

#include "app/WarrningMessage.h"
#include "base/TextResources.h"
#include "storage/DataFileManager.h"

namespace app {

void ReportUnreadableMacroLists(kit::CWindowWnd* owner) {
  // Without a pending report no box opens.
  if (!TakeUnreadableListReport()) return;
  (new WarrningMessage(owner, base::CTextResources::LookupText(u"*499")))->Confirm();
}

}  // namespace app
