#include "platform/CrashDump.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <mutex>
#include <string>

#include "platform/Folders.h"
#include "platform/Path.h"

namespace platform {
namespace {

constexpr size_t kMaxPathChars = 260;
constexpr const char16_t* kDumpName = u"Quindalix_N8PA.dmp";
constexpr int kSignals[] = {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS};

// Everything the handler touches is fixed before a crash: no allocation,
// no locks, no stdio once a signal arrives.
std::mutex gInstallMutex;
base::CWideString gDumpPath;
char gNativePath[4096];
volatile sig_atomic_t gHaveDump = 0;
char* gAltStack = nullptr;

// --- async-signal-safe output ---------------------------------------------

struct Out {
  int fd;
  void Text(const char* s) const {
    size_t len = std::strlen(s);
    while (len > 0) {
      const ssize_t n = ::write(fd, s, len);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      s += n;
      len -= static_cast<size_t>(n);
    }
  }
  void Decimal(long long value) const {
    char buf[24];
    char* p = buf + sizeof buf;
    *--p = '\0';
    const bool negative = value < 0;
    unsigned long long v = negative ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    do {
      *--p = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    if (negative) *--p = '-';
    Text(p);
  }
  void Hex(uintptr_t value) const {
    char buf[2 + sizeof(uintptr_t) * 2 + 1];
    char* p = buf + sizeof buf;
    *--p = '\0';
    do {
      *--p = "0123456789abcdef"[value & 0xF];
      value >>= 4;
    } while (value != 0);
    *--p = 'x';
    *--p = '0';
    Text(p);
  }
};

const char* SignalName(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGABRT: return "SIGABRT";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGBUS: return "SIGBUS";
    default: return "?";
  }
}

void WriteDump(int sig, const siginfo_t* info) {
  if (gHaveDump == 0) return;
  const int fd = ::open(gNativePath, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  ::fchmod(fd, 0600);  // an older dump may have had looser bits
  const Out out{fd};
  out.Text("Quindalix crash dump\nsignal: ");
  out.Decimal(sig);
  out.Text(" (");
  out.Text(SignalName(sig));
  out.Text(")\ncode: ");
  out.Decimal(info != nullptr ? info->si_code : 0);
  out.Text("\naddress: ");
  out.Hex(info != nullptr ? reinterpret_cast<uintptr_t>(info->si_addr) : 0);
  out.Text("\nprocess: ");
  out.Decimal(::getpid());
  out.Text("\nthread: ");
  out.Decimal(static_cast<long long>(::syscall(SYS_gettid)));
  out.Text("\nbacktrace:\n");
  void* frames[64];
  const int count = ::backtrace(frames, 64);
  ::backtrace_symbols_fd(frames, count, fd);
  out.Text("end\n");
  ::close(fd);
}

void OnCrashSignal(int sig, siginfo_t* info, void*) {
  const int savedErrno = errno;
  WriteDump(sig, info);
  errno = savedErrno;
  // SA_RESETHAND already restored the default action; the signal is blocked
  // until we return, so it ends the process right after. A fault re-executes
  // its instruction and ends it the same way.
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

[[noreturn]] void OnTerminate() { std::abort(); }

}  // namespace

void PrepareCrashDumpWriter() {
  // The first backtrace() loads libgcc; doing it now keeps dlopen out of the
  // handler.
  static const bool warmed = [] {
    void* warm[2];
    return ::backtrace(warm, 2) > 0;
  }();
  (void)warmed;
}

void InstallCrashDumpWriter() {
  std::lock_guard lock(gInstallMutex);

  gHaveDump = 0;
  gDumpPath.Empty();
  const base::CWideString temp = TempPath();
  std::error_code ec;
  if (!temp.IsEmpty() && std::filesystem::is_directory(NativePath(temp), ec)) {
    const base::CWideString path = JoinPath(temp, kDumpName);
    const std::string native = NativePath(path).string();
    if (path.GetLength() <= kMaxPathChars && native.size() < sizeof gNativePath) {
      std::memcpy(gNativePath, native.c_str(), native.size() + 1);
      gDumpPath = path;
      gHaveDump = 1;
    }
  }

  PrepareCrashDumpWriter();

  // The alternate stack serves the installing thread, the main one: a stack
  // overflow there still gets its dump.
  if (gAltStack == nullptr) {
    const size_t size = std::max<size_t>(SIGSTKSZ, 64 * 1024);
    gAltStack = new char[size];
    stack_t stack{};
    stack.ss_sp = gAltStack;
    stack.ss_size = size;
    ::sigaltstack(&stack, nullptr);
  }

  struct sigaction action {};
  action.sa_sigaction = OnCrashSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int sig : kSignals) ::sigaction(sig, &action, nullptr);

  std::set_terminate(OnTerminate);
}

base::CWideString CrashDumpPath() {
  std::lock_guard lock(gInstallMutex);
  return gDumpPath;
}

}  // namespace platform
