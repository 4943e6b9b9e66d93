#include "platform/RunTimeLibrary.h"

#include <dlfcn.h>

namespace platform {

bool OpenRunTimeLibrary(const char* what, const char* file, const char* prefix, const char* const* names,
                        size_t count, void** found, std::string& error) {
  // Never closed: such a library keeps threads, handlers or state of its own
  // while the program runs. Bound lazily, as the libraries linked to the
  // program are: no work on its dependencies' unused calls.
  void* library = dlopen(file, RTLD_LAZY | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = dlerror();
    error = std::string(what) + " could not be loaded: " + (why != nullptr ? why : file);
    return false;
  }
  for (size_t i = 0; i < count; ++i) {
    const std::string name = std::string(prefix) + names[i];
    found[i] = dlsym(library, name.c_str());
    if (found[i] == nullptr) {
      error = std::string(what) + " (" + file + ") has no function " + name;
      return false;
    }
  }
  return true;
}

}  // namespace platform
