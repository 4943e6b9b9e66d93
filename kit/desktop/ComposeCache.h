#pragma once
// Xlib parses the locale's whole Compose file (dead keys, the Compose key)
// each time an input method opens, a large part of the program's start,
// unless it finds the parsed table in a cache folder of the user's. These
// point Xlib at one. Main thread, before any other thread runs: they set an
// environment variable.

#include <string>

namespace kit::desktop {

// Names `folder` (made with mode 0700 when missing) as Xlib's compose cache
// (XCOMPOSECACHE), unless the user chose a cache already (the variable, or
// Xlib's default ~/.compose-cache) or Xlib would refuse the folder (not a
// folder of this user, or others may write to it). True when the variable
// now names `folder`; false leaves the environment as it was.
bool UseComposeCacheFolder(const std::string& folder);

// The same for "compose" in the program's cache folder, when the program
// will show its windows on X and Xlib keeps caches for this user (not for
// root, nor for a program running with another user's rights).
void UseComposeCache();

}  // namespace kit::desktop
