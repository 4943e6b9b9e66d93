#include "kit/desktop/SdlApi.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace kit::desktop {

namespace {

SdlFunctions gFunctions;
std::atomic<bool> gLoaded{false};
std::mutex gLoading;

}  // namespace

bool LoadSdl(std::string& error) {
  if (gLoaded.load(std::memory_order_acquire)) return true;
  std::lock_guard lock(gLoading);
  if (gLoaded.load(std::memory_order_relaxed)) return true;
  const char* asked = std::getenv("KELVORIN_TEST_SDL_LIBRARY");
  const char* file = asked != nullptr && *asked != '\0' ? asked : kSdlLibrary;
  // Never closed: SDL keeps threads and handlers of its own while the program runs.
  // Bound lazily, as the libraries linked to the program are (SDL itself
  // asks to be bound at once): no work on its fifty dependencies' unused calls.
  void* library = dlopen(file, RTLD_LAZY | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = dlerror();
    error = std::string("SDL2 could not be loaded: ") + (why != nullptr ? why : file);
    return false;
  }
  SdlFunctions found;
  const char* missing = nullptr;
#define KIT_SDL_FIND(name)                                                                    \
  if (missing == nullptr) {                                                                   \
    found.name = reinterpret_cast<decltype(found.name)>(dlsym(library, "SDL_" #name));        \
    if (found.name == nullptr) missing = "SDL_" #name;                                        \
  }
  KIT_SDL_FUNCTIONS(KIT_SDL_FIND)
#undef KIT_SDL_FIND
  if (missing != nullptr) {
    error = std::string("SDL2 (") + file + ") has no function " + missing;
    return false;
  }
  gFunctions = found;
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
