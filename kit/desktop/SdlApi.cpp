/*
 * Loads SDL2 at run time and publishes its functions in one shared table, filled under a mutex and
 * announced by an atomic flag, so that a thread that sees the flag set also sees the whole table.
 */
#include "kit/desktop/SdlApi.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <mutex>

#include "platform/RunTimeLibrary.h"

namespace kit::desktop {

namespace {

SdlFunctions gFunctions;
std::atomic<bool> gLoaded{false};
std::mutex gLoading;

}  // namespace

bool LoadSdl(std::string& error) {
  if (gLoaded.load(std::memory_order_acquire)) return true;
  std::lock_guard lock(gLoading);
  // Another thread may have finished loading while this one waited; the mutex already orders its
  // writes, so a relaxed read is enough.
  if (gLoaded.load(std::memory_order_relaxed)) return true;
  const char* asked = std::getenv("KELVORIN_TEST_SDL_LIBRARY");
  const char* file = asked != nullptr && *asked != '\0' ? asked : kSdlLibrary;
  static constexpr const char* kNames[] = {
#define KIT_SDL_NAME(name) #name,
      KIT_SDL_FUNCTIONS(KIT_SDL_NAME)
#undef KIT_SDL_NAME
  };
  void* found[std::size(kNames)] = {};
  if (!platform::OpenRunTimeLibrary("SDL2", file, "SDL_", kNames, std::size(kNames), found, error)) return false;
  size_t next = 0;
#define KIT_SDL_SET(name) gFunctions.name = reinterpret_cast<decltype(gFunctions.name)>(found[next++]);
  // Expands the same list as kNames, in the same order, so found[next++] is the address of the
  // function being set.
  KIT_SDL_FUNCTIONS(KIT_SDL_SET)
#undef KIT_SDL_SET
  gLoaded.store(true, std::memory_order_release);
  return true;
}

bool SdlLoaded() { return gLoaded.load(std::memory_order_acquire); }

const SdlFunctions& Sdl() {
  if (!gLoaded.load(std::memory_order_acquire)) {
    std::fputs("kit: an SDL function was called before SDL2 was loaded\n", stderr);
    std::abort();
  }
  return gFunctions;
}

}  // namespace kit::desktop
