#pragma once
// The program's open and save dialog: the desktop's own file chooser through
// the XDG desktop portal when one answers on the session bus, and the kit's
// dialog otherwise. Installed once at start on the UI thread; a dialog may
// be asked for from any thread and runs on the UI thread.

#include <functional>
#include <string>

#include "kit/Window.h"

namespace app {

// The session bus address from the environment; empty when none is set.
std::string SessionBusAddress();

// Makes the dialogs look for a portal on the bus at `busAddress` (empty:
// never, the kit's dialog always).
void InstallFileDialogs(const std::string& busAddress);

// How another program names one of our windows ("x11:<hex id>"); empty
// while it has no native window. Set by the entry when a display is used.
void SetWindowExportHandler(std::function<std::string(kit::HWND)> handler);

}  // namespace app
