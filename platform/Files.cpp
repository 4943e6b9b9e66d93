#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/Path.h"

namespace platform {
namespace {

std::string Native(const base::CWideString& path) { return NativePath(path.Str()).string(); }

// Closes on every way out, so failure paths cannot leak descriptors.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Hands the descriptor over to the caller.
  void Release() { fd_ = -1; }
  // Close errors can report a lost write, so callers that wrote check them.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || close(fd) == 0;
  }

 private:
  int fd_;
};

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Retries reads the kernel broke off for a signal.
ssize_t ReadSome(int fd, uint8_t* into, size_t room) {
  ssize_t n = 0;
  do {
    n = read(fd, into, room);
  } while (n < 0 && errno == EINTR);
  return n;
}

std::string FolderOf(const std::string& native) {
  const size_t slash = native.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return native.substr(0, slash);
}

// The pid in a name TemporaryNameFor made (".<name>.<pid>.<n>.tmp"); none
// for any other name.
std::optional<pid_t> TemporaryFileOwner(std::string_view name) {
  constexpr std::string_view kSuffix = ".tmp";
  if (name.size() < 1 + kSuffix.size() || name.front() != '.' || !name.ends_with(kSuffix)) return std::nullopt;
  name.remove_suffix(kSuffix.size());
  const auto takeNumber = [&name]() -> std::optional<unsigned long long> {
    const size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos || dot + 1 == name.size() || name.size() - dot > 20) return std::nullopt;
    unsigned long long value = 0;
    for (const char c : name.substr(dot + 1)) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + static_cast<unsigned>(c - '0');
    }
    name = name.substr(0, dot);
    return value;
  };
  if (!takeNumber()) return std::nullopt;
  const auto pid = takeNumber();
  // What is left is "." and the target's name.
  if (!pid || *pid == 0 || *pid > static_cast<unsigned long long>(std::numeric_limits<pid_t>::max()) ||
      name.size() < 2) {
    return std::nullopt;
  }
  return static_cast<pid_t>(*pid);
}

bool ProcessRuns(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

std::string TemporaryNameFor(const std::string& native) {
  static std::atomic<unsigned> counter{0};
  const size_t slash = native.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string() : native.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? native : native.substr(slash + 1);
  return folder + "." + name + "." + std::to_string(getpid()) + "." + std::to_string(counter.fetch_add(1)) + ".tmp";
}

// Opens a regular file for reading; -1 for anything else. A pipe, a device
// or a socket is refused before it could block the caller (a pipe without a
// writer would wait for one for good): the name is checked first, and the
// open itself does not wait, so a file swapped for a pipe in between is
// refused by what the descriptor turns out to be.
int OpenRegularFile(const std::string& native) {
  struct stat st {};
  if (stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  Fd fd(open(native.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid() || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  const int flags = fcntl(fd.get(), F_GETFL);
  if (flags < 0 || fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return -1;
  const int raw = fd.get();
  fd.Release();
  return raw;
}

void SyncFolder(const std::string& folder) {
  Fd dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) fsync(dir.get());
}

}  // namespace

std::optional<std::vector<uint8_t>> ReadFilePrefix(const base::CWideString& path, size_t capacity) {
  Fd fd(OpenRegularFile(Native(path)));
  if (!fd.valid()) return std::nullopt;
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) return std::nullopt;
  // The reported size only sizes the buffer; reading goes on to the end, so
  // files whose size the kernel does not know (those of /proc) still come
  // back whole.
  std::vector<uint8_t> bytes(std::min(capacity, st.st_size > 0 ? static_cast<size_t>(st.st_size) : size_t{4096}));
  size_t filled = 0;
  while (filled < capacity) {
    if (filled < bytes.size()) {
      const ssize_t n = ReadSome(fd.get(), bytes.data() + filled, bytes.size() - filled);
      if (n < 0) return std::nullopt;
      if (n == 0) break;
      filled += static_cast<size_t>(n);
      continue;
    }
    // A full buffer is most often the whole file: a small read finds the end
    // without first growing the buffer to twice the file's size.
    uint8_t more[4096];
    const ssize_t n = ReadSome(fd.get(), more, std::min(sizeof more, capacity - filled));
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    bytes.resize(std::min(capacity, std::max(bytes.size() * 2, filled + static_cast<size_t>(n))));
    std::copy_n(more, n, bytes.data() + filled);
    filled += static_cast<size_t>(n);
  }
  bytes.resize(filled);
  return bytes;
}

bool WriteFileReplacing(const base::CWideString& path, std::span<const uint8_t> bytes) {
  const std::string target = Native(path);
  if (target.empty() || target.back() == '/') return false;
  std::string temporary;
  int raw = -1;
  for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
    temporary = TemporaryNameFor(target);
    // O_EXCL refuses anything already at the name, a planted symlink too.
    raw = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (raw < 0 && errno != EEXIST) return false;
  }
  if (raw < 0) return false;
  Fd fd(raw);
  const bool written = WriteAll(fd.get(), bytes.data(), bytes.size()) && fsync(fd.get()) == 0;
  if (!fd.Close() || !written || rename(temporary.c_str(), target.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  SyncFolder(FolderOf(target));
  return true;
}

size_t RemoveStaleTemporaryFiles(const base::CWideString& folder) {
  namespace fs = std::filesystem;
  size_t removed = 0;
  std::error_code ec;
  // Links to folders are not followed: only the program's own tree is searched.
  fs::recursive_directory_iterator it(Native(folder), fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code statusError;
    if (!it->is_regular_file(statusError) || it->is_symlink(statusError)) continue;
    const auto owner = TemporaryFileOwner(it->path().filename().native());
    if (!owner || *owner == getpid() || ProcessRuns(*owner)) continue;
    if (unlink(it->path().c_str()) == 0) ++removed;
  }
  return removed;
}

bool FileExists(const base::CWideString& path) {
  struct stat st {};
  return stat(Native(path).c_str(), &st) == 0;
}

bool IsDirectory(const base::CWideString& path) {
  struct stat st {};
  return stat(Native(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateDirectoryPath(const base::CWideString& path) {
  const std::string native = Native(path);
  if (native.empty()) return false;
  // Each prefix ending before a separator is one level; failures on the way
  // (an existing level, say) are judged only by the final check.
  for (size_t slash = native.find('/', 1); slash != std::string::npos; slash = native.find('/', slash + 1)) {
    mkdir(native.substr(0, slash).c_str(), 0777);
  }
  mkdir(native.c_str(), 0777);
  struct stat st {};
  return stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CopyFileNoReplace(const base::CWideString& from, const base::CWideString& to) {
  Fd source(OpenRegularFile(Native(from)));
  if (!source.valid()) return false;
  struct stat st {};
  if (fstat(source.get(), &st) != 0) return false;
  const std::string target = Native(to);
  Fd copy(open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, st.st_mode & 0777));
  if (!copy.valid()) return false;
  uint8_t buffer[64 * 1024];
  bool ok = true;
  for (;;) {
    const ssize_t n = read(source.get(), buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    if (!WriteAll(copy.get(), buffer, static_cast<size_t>(n))) {
      ok = false;
      break;
    }
  }
  if (!copy.Close() || !ok) {
    // The target did not exist before we created it, so removing it is safe.
    unlink(target.c_str());
    return false;
  }
  return true;
}

bool RenameNoReplace(const base::CWideString& from, const base::CWideString& to) {
  const std::string source = Native(from);
  const std::string target = Native(to);
  if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
  // File systems without the flag: link() refuses an existing target too.
  if (link(source.c_str(), target.c_str()) != 0) return false;
  if (unlink(source.c_str()) != 0) {
    unlink(target.c_str());
    return false;
  }
  return true;
}

bool DeleteFile(const base::CWideString& path) { return unlink(Native(path).c_str()) == 0; }

std::vector<base::CWideString> EnumerateFiles(const base::CWideString& folder, const base::CWideString& extension) {
  std::vector<base::CWideString> names;
  DIR* dir = opendir(Native(folder).c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // Names the program could not spell back to this file are useless to it.
    if (name.find('\\') != std::string::npos) continue;
    const base::CWideString wide = base::CWideString::FromUtf8(name);
    if (wide.ToUtf8() != name) continue;
    if (!wide.EndsWithNoCase(extension)) continue;
    struct stat st {};
    if (fstatat(dirfd(dir), entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
    names.push_back(wide);
  }
  closedir(dir);
  std::sort(names.begin(), names.end(), [](const base::CWideString& a, const base::CWideString& b) {
    const int c = a.CompareNoCase(b);
    return c != 0 ? c < 0 : a < b;
  });
  return names;
}

base::CWideString FileNamePart(const base::CWideString& path) {
  const size_t last = path.Str().find_last_of(u"\\/");
  return last == std::u16string::npos ? path : path.Mid(last + 1);
}

}  // namespace platform
