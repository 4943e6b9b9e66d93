#pragma once
// What the device and input layers need once before the first window: the
// key names the keyboard read uses, the user's macro folder and the program
// folder, and where the device libraries' reports go; it also sets SIGXFSZ
// aside (a write past a file-size limit fails instead) and removes what
// killed saves left in the program's folders. Called by WinMain (and by
// tests that open the main window).
// UI thread; a second call changes nothing.

namespace app {

void StartUp();

}  // namespace app
