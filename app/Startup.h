#pragma once
// What the device and input layers need once before the first window: the
// key names the keyboard read uses, the user's macro folder and the program
// folder, where the device libraries' reports go, and the sub-panel
// classes. Called by WinMain (and by tests that open the main window).
// UI thread; a second call changes nothing.

namespace app {

void StartUp();

}  // namespace app
