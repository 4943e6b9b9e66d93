#include "platform/DbusApi.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace platform {

namespace {

DbusFunctions gFunctions;
std::atomic<bool> gLoaded{false};
std::mutex gLoading;

}  // namespace

bool LoadDbus(std::string& error) {
  if (gLoaded.load(std::memory_order_acquire)) return true;
  std::lock_guard lock(gLoading);
  if (gLoaded.load(std::memory_order_relaxed)) return true;
  // Never closed: the library keeps its own state while the program runs.
  void* library = dlopen(kDbusLibrary, RTLD_LAZY | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = dlerror();
    error = std::string("D-Bus could not be loaded: ") + (why != nullptr ? why : kDbusLibrary);
    return false;
  }
  DbusFunctions found;
  const char* missing = nullptr;
#define PLATFORM_DBUS_FIND(name)                                                         \
  if (missing == nullptr) {                                                              \
    found.name = reinterpret_cast<decltype(found.name)>(dlsym(library, "dbus_" #name));  \
    if (found.name == nullptr) missing = "dbus_" #name;                                  \
  }
  PLATFORM_DBUS_FUNCTIONS(PLATFORM_DBUS_FIND)
#undef PLATFORM_DBUS_FIND
  if (missing != nullptr) {
    error = std::string("D-Bus (") + kDbusLibrary + ") has no function " + missing;
    return false;
  }
  gFunctions = found;
  gLoaded.store(true, std::memory_order_release);
  return true;
}

const DbusFunctions& Dbus() {
  if (!gLoaded.load(std::memory_order_acquire)) {
    std::fputs("platform: a D-Bus function was called before libdbus-1 was loaded\n", stderr);
    std::abort();
  }
  return gFunctions;
}

}  // namespace platform
