#pragma once
// What the program does around the macro storage that needs the user: the
// storage layer itself never shows a box.

#include "kit/Window.h"

namespace app {

// After the pages loaded their macro storage: when a user list file was
// found unreadable since the last report, the warning box says so (once; the
// list stays unsaved until it can be read). UI thread.
void ReportUnreadableMacroLists(kit::CWindowWnd* owner);

}  // namespace app
