#include "platform/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "platform/Folders.h"
#include "platform/Path.h"

namespace platform {
namespace {

struct HeldLock {
  int fd = -1;
  pid_t owner = 0;
};

std::mutex gMutex;
std::map<std::string, HeldLock> gHeld;

// -1: could not open a lock file there; 0: another process holds it; 1: ours.
int TryLock(const std::string& path, int& fdOut) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return -1;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const bool busy = errno == EWOULDBLOCK;
    ::close(fd);
    return busy ? 0 : -1;
  }
  fdOut = fd;
  return 1;
}

}  // namespace

bool AcquireSingleInstance(const base::CWideString& windowClass) {
  base::CWideString name = windowClass.Upper();
  name.Replace(u"/", u"_");
  name.Replace(u"\\", u"_");
  const std::string key = name.ToUtf8();

  std::lock_guard lock(gMutex);
  if (auto it = gHeld.find(key); it != gHeld.end()) {
    if (it->second.owner == ::getpid()) return true;
    // Inherited across fork: the lock belongs to the parent, not to us.
    ::close(it->second.fd);
    gHeld.erase(it);
  }

  // The runtime folder first; the temp folder when there is none or it
  // cannot hold the lock file.
  for (int attempt = 0; attempt < 2; ++attempt) {
    base::CWideString folder;
    if (attempt == 0) {
      const char* runtime = std::getenv("XDG_RUNTIME_DIR");
      if (runtime == nullptr || runtime[0] != '/') continue;
      folder = PathText(std::string(runtime) + "/");
    } else {
      folder = TempPath();
    }
    int fd = -1;
    const int result = TryLock(NativePath(JoinPath(folder, name + u".lock")).string(), fd);
    if (result == 0) return false;
    if (result == 1) {
      gHeld[key] = HeldLock{fd, ::getpid()};
      return true;
    }
  }
  return true;
}

}  // namespace platform
