#include "platform/Folders.h"

#include <limits.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/Path.h"

namespace platform {
namespace {

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  // Services and sudo may run without HOME; the account still has one.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr) {
    return found->pw_dir;
  }
  return "/tmp";
}

// An XDG base folder: the variable when it holds an absolute path (relative
// values are to be ignored), else the fallback under the home folder. Never
// ends with a separator, so callers append exactly one.
std::string BaseFolder(const char* variable, const char* underHome) {
  std::string base;
  if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') {
    base = value;
  } else {
    base = HomeFolder() + "/" + underHome;
  }
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  if (base == "/") base.clear();
  return base;
}

base::CWideString CreatedFolder(const std::string& folder) {
  const base::CWideString path = PathText(folder);
  CreateDirectoryPath(path);
  return path;
}

}  // namespace

base::CWideString TempPath() {
  return CreatedFolder(BaseFolder("XDG_DATA_HOME", ".local/share") + "/Kelvorin/Temp/");
}

base::CWideString ConfigFolder() { return CreatedFolder(BaseFolder("XDG_CONFIG_HOME", ".config") + "/Kelvorin/"); }

base::CWideString CacheFolder() { return CreatedFolder(BaseFolder("XDG_CACHE_HOME", ".cache") + "/Kelvorin/"); }

base::CWideString ModuleFolder() {
  char buffer[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (n <= 0) return u"./";
  std::string path(buffer, static_cast<size_t>(n));
  path.erase(path.find_last_of('/') + 1);
  return PathText(path);
}

base::CWideString ResolveBareName(const base::CWideString& name) {
  if (!name.IsEmpty() && (name[0] == u'/' || name[0] == u'\\')) return name;
  return JoinPath(ModuleFolder(), name);
}

}  // namespace platform
