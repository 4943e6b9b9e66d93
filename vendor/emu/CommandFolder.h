// Folder in which the emulated-devices tool leaves command files for the
// running libraries: "<family>.<id>.cmd" in, "<family>.<id>.reply" back.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace emu {

inline std::string CommandFolder() {
  const char* run = std::getenv("XDG_RUNTIME_DIR");
  if (run && *run) return std::string(run) + "/Kelvorin-emulated-devices";
  return "/tmp/Kelvorin-emulated-devices-" + std::to_string(getuid());
}

}  // namespace emu
