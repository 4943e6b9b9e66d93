/*
 * Loads libdbus at run time into one table of function pointers that Dbus hands out. LoadDbus must
 * have succeeded before Dbus is called, or the process aborts.
 */
#include "platform/DbusApi.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <mutex>

#include "platform/RunTimeLibrary.h"

namespace platform {

namespace {

DbusFunctions gFunctions;
std::atomic<bool> gLoaded{false};
std::mutex gLoading;

}  // namespace

bool LoadDbus(std::string& error) {
  if (gLoaded.load(std::memory_order_acquire)) return true;
  std::lock_guard lock(gLoading);
  // Another thread may have finished loading while this one waited for the lock.
  if (gLoaded.load(std::memory_order_relaxed)) return true;
  static constexpr const char* kNames[] = {
#define PLATFORM_DBUS_NAME(name) #name,
      PLATFORM_DBUS_FUNCTIONS(PLATFORM_DBUS_NAME)
#undef PLATFORM_DBUS_NAME
  };
  void* found[std::size(kNames)] = {};
  // A failure leaves gLoaded false, so the next call tries again.
  if (!OpenRunTimeLibrary("D-Bus", kDbusLibrary, "dbus_", kNames, std::size(kNames), found, error)) return false;
  size_t next = 0;
#define PLATFORM_DBUS_SET(name) gFunctions.name = reinterpret_cast<decltype(gFunctions.name)>(found[next++]);
  // The same macro list produced kNames, so each pointer in found lands in the member of its name.
  PLATFORM_DBUS_FUNCTIONS(PLATFORM_DBUS_SET)
#undef PLATFORM_DBUS_SET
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
