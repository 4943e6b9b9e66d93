#pragma once
// What the program does around the macro storage that needs the skin or the
// user: the storage layer itself never reads the UI tree nor shows a box.

#include "kit/PaintManager.h"
#include "kit/Window.h"

namespace app {

// The keys the keyboard page lays out: the children of "key_button_container";
// 0 when the skin has no such container.
int SkinKeyCount(const kit::CPaintManagerUI& manager);

// The keyboard's default keys of both profiles, one per key the skin lays
// out, and its FN keys.
void LoadKeyboardDefaults(const kit::CPaintManagerUI& manager);

// After a family's macro storage was loaded: when a user list file was found
// unreadable since the last report, the warning box says so (once; the list
// stays unsaved until it can be read). UI thread.
void ReportUnreadableMacroLists(kit::CWindowWnd* owner);

}  // namespace app
