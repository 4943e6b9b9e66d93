#include "kit/desktop/ComposeCache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "kit/desktop/Desktop.h"
#include "platform/Folders.h"
#include "platform/Path.h"

namespace kit::desktop {

bool UseComposeCacheFolder(const std::string& folder) {
  if (folder.empty() || std::getenv("XCOMPOSECACHE") != nullptr) return false;
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    struct stat st {};
    if (stat((std::string(home) + "/.compose-cache").c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return false;
  }
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  // Xlib's own rules for a user's cache folder; it would silently parse the
  // file again in any other.
  struct stat st {};
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
      (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return false;
  }
  return setenv("XCOMPOSECACHE", folder.c_str(), 0) == 0;
}

void UseComposeCache() {
  // Only SDL's X11 driver opens an X input method; under Wayland SDL prefers its own.
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (display == nullptr || *display == '\0' || (wayland != nullptr && *wayland != '\0')) return;
  if (ChoosePresenter(display, wayland, std::getenv("KELVORIN_HEADLESS")) != PresenterKind::Sdl) return;
  // Xlib reads a user's cache only under these conditions.
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0' || getuid() == 0 || getuid() != geteuid() || getgid() != getegid()) return;
  UseComposeCacheFolder(platform::PathBytes(platform::CacheFolder()) + "compose");
}

}  // namespace kit::desktop
