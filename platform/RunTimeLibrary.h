#pragma once
// A system library the program loads at run time, by its file name through
// the loader's search path, rather than before `main` (SDL2, libdbus-1): the
// library is opened and every function the program calls in it is found, or
// nothing of it is used. It stays loaded for the program's life. Any thread.

#include <cstddef>
#include <string>

namespace platform {

// Opens `file` and finds `prefix` + each of the `count` `names` in it, into
// `found` in the same order. False with `error` saying which file or function
// is missing (`what` names the library there: "SDL2 could not be loaded: ...",
// "SDL2 (file) has no function ..."); `found` is then not to be used.
bool OpenRunTimeLibrary(const char* what, const char* file, const char* prefix, const char* const* names,
                        size_t count, void** found, std::string& error);

}  // namespace platform
