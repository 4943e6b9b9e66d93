#include "platform/Shell.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <thread>

#include "platform/DebugOutput.h"

extern char** environ;

namespace platform {

namespace {

struct State {
  std::mutex mutex;
  std::function<bool(const base::CWideString&)> backend;
};

State& S() {
  static State s;
  return s;
}

bool StartsWithNoCase(const base::CWideString& text, std::u16string_view prefix) {
  return text.GetLength() > prefix.size() && text.Left(prefix.size()).EqualsNoCase(prefix);
}

// Only web addresses, and only ones that cannot be taken for an option or
// split by whoever reads them next.
bool Acceptable(const base::CWideString& url) {
  if (!StartsWithNoCase(url, u"http://") && !StartsWithNoCase(url, u"https://")) return false;
  for (const char16_t ch : url.Str()) {
    if (ch <= 0x20 || ch == 0x7F || (ch >= 0x80 && ch <= 0x9F)) return false;
  }
  return true;
}

// The refused text as it goes into the log: control characters would garble the terminal.
base::CWideString Printable(const base::CWideString& url) {
  std::u16string out = url.Str();
  for (char16_t& ch : out) {
    if (ch < 0x20 || ch == 0x7F || (ch >= 0x80 && ch <= 0x9F)) ch = u'?';
  }
  return base::CWideString(std::move(out));
}

bool OpenWithXdg(const base::CWideString& url) {
  const std::string utf8 = url.ToUtf8();
  std::string program = "xdg-open";
  char* argv[] = {program.data(), const_cast<char*>(utf8.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
  // Nobody waits for the browser; this only keeps the child from lingering as a zombie.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace

bool ShellOpen(const base::CWideString& url) {
  if (!Acceptable(url)) {
    OutputDebugString(u"refused to open: " + Printable(url));
    return false;
  }
  std::function<bool(const base::CWideString&)> backend;
  {
    std::lock_guard lock(S().mutex);
    backend = S().backend;
  }
  return backend ? backend(url) : OpenWithXdg(url);
}

void SetShellOpenBackend(std::function<bool(const base::CWideString& url)> backend) {
  std::lock_guard lock(S().mutex);
  S().backend = std::move(backend);
}

}  // namespace platform
