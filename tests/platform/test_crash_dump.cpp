/*
 * Crashes forked children on purpose and checks what the crash dump writer leaves behind. A child
 * installs the writer and either dies of a chosen crash or sends its dump path back through a
 * pipe; the parent then looks at the signal and the dump file. Children inherit the environment,
 * so the folders set by the fixture, or changed by a test before the fork, decide where a dump
 * goes.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/ScopedUserFolders.h"
#include "platform/CrashDump.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kDumpName = "Quindalix_N8PA.dmp";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

enum class Crash { RaiseSegv, BadPointer, Terminate, RaiseFpe };

// Forks a child that installs the writer and crashes; returns the signal it
// died of, or -1 when it did not die of one.
int CrashInChild(Crash how) {
  testsupport::ChildProcess child = testsupport::ChildProcess::Fork([how] {
    // No core file from the crashes we cause on purpose.
    ::prctl(PR_SET_DUMPABLE, 0);
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    platform::InstallCrashDumpWriter();
    switch (how) {
      case Crash::RaiseSegv: ::raise(SIGSEGV); break;
      case Crash::BadPointer: {
        // Address 16 is what the dump must show as 0x10. The volatile copy keeps the compiler from
        // seeing a constant bad pointer and dropping or replacing the store.
        volatile uintptr_t address = 16;
        *reinterpret_cast<volatile int*>(address) = 1;
        break;
      }
      case Crash::Terminate: std::terminate();
      case Crash::RaiseFpe: ::raise(SIGFPE); break;
    }
    // Reached if no signal ended the child; 99 is below 128, so the caller gets -1.
    return 99;
  });
  const int status = child.WaitForExit(std::chrono::seconds(60));
  // An exit status above 128 carries the signal: 139 gives 11, SIGSEGV.
  return status > 128 ? status - 128 : -1;
}

// Forks a child that installs the writer and reports the dump path it chose.
std::string DumpPathInChild() {
  int fds[2];
  if (::pipe(fds) != 0) return "pipe failed";
  testsupport::ChildProcess child = testsupport::ChildProcess::Fork([&fds] {
    ::close(fds[0]);
    platform::InstallCrashDumpWriter();
    const std::string path = platform::CrashDumpPath().ToUtf8();
    (void)!::write(fds[1], path.data(), path.size());
    return 0;
  });
  ::close(fds[1]);
  std::string path;
  char buf[512];
  // Reads until the child's end closes. The parent has to close its own write end first, or read
  // would wait forever instead of returning 0.
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) path.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  child.WaitForExit(std::chrono::seconds(60));
  return path;
}

std::vector<fs::path> DumpsUnder(const fs::path& root) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.path().filename() == kDumpName) found.push_back(entry.path());
  return found;
}

class CrashDump : public ::testing::Test {
 protected:
  testsupport::ScopedUserFolders folders_{"kelvorin-crash"};
};

struct CrashCase {
  Crash how;
  int signal;
  const char* mustContain;
};

TEST_F(CrashDump, EachCrashLeavesOneFreshPrivateDumpAndEndsWithItsSignal) {
  // The newline after 0x10 rules out a longer address such as 0x100.
  const std::vector<CrashCase> cases = {
      {Crash::RaiseSegv, SIGSEGV, "signal: 11 (SIGSEGV)"},
      {Crash::Terminate, SIGABRT, "signal: 6 (SIGABRT)"},
      {Crash::BadPointer, SIGSEGV, "address: 0x10\n"},
      {Crash::RaiseFpe, SIGFPE, "signal: 8 (SIGFPE)"},
  };
  const fs::path dump = folders_.TempFolder() / kDumpName;
  std::string previous;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mustContain);
    EXPECT_EQ(CrashInChild(c.how), c.signal);
    ASSERT_TRUE(fs::is_regular_file(dump));
    EXPECT_EQ(DumpsUnder(folders_.Root()).size(), 1u);
    // Nothing but the dump may be in the folder, so a leftover temporary file would fail here.
    EXPECT_EQ(std::distance(fs::directory_iterator(folders_.TempFolder()), fs::directory_iterator()), 1);
    struct stat st {};
    ASSERT_EQ(::lstat(dump.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    const std::string text = ReadFile(dump);
    EXPECT_NE(text.find(c.mustContain), std::string::npos) << text;
    EXPECT_NE(text.find("backtrace:\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nend\n"), std::string::npos) << text;
    // With one dump in the folder, differing text shows that this crash replaced the earlier dump.
    EXPECT_NE(text, previous);
    previous = text;
  }
}

TEST_F(CrashDump, SymbolicLinkAtTheDumpPathIsNotFollowed) {
  fs::create_directories(folders_.TempFolder());
  const fs::path target = folders_.Root() / "precious.txt";
  std::ofstream(target) << "keep me";
  const fs::path link = folders_.TempFolder() / kDumpName;
  fs::create_symlink(target, link);

  EXPECT_EQ(CrashInChild(Crash::RaiseSegv), SIGSEGV);
  EXPECT_EQ(ReadFile(target), "keep me");
  EXPECT_TRUE(fs::is_symlink(link));
}

TEST_F(CrashDump, PathsLongerThan260CharactersGetNoDump) {
  // base + "/Kelvorin/Temp/" + "Quindalix_N8PA.dmp" is base + 33 characters.
  const auto baseOfLength = [&](size_t length) {
    // Adds steps of 60 characters, which keeps each folder name short, until at most 62 are left,
    // then fills up exactly. From a 30-character root to 227: 90, 150, 210, then a slash and 16
    // letters. When the loop runs it leaves at least 3, so the last name is not empty.
    std::string base = folders_.Root().string();
    while (length - base.size() > 62) base += "/" + std::string(59, 'd');
    base += "/" + std::string(length - base.size() - 1, 'd');
    return base;
  };
  for (size_t total : {size_t{260}, size_t{261}, size_t{400}}) {
    SCOPED_TRACE(total);
    const std::string base = baseOfLength(total - 33);
    ASSERT_EQ(base.size(), total - 33);
    setenv("XDG_DATA_HOME", base.c_str(), 1);
    const std::string path = DumpPathInChild();
    EXPECT_EQ(CrashInChild(Crash::RaiseSegv), SIGSEGV);
    if (total <= 260) {
      EXPECT_EQ(path, base + "/Kelvorin/Temp/" + kDumpName);
      EXPECT_EQ(path.size(), 260u);
      EXPECT_TRUE(fs::exists(path));
      // The check below expects no dump at all, for this length as for the longer ones.
      fs::remove(path);
    } else {
      EXPECT_EQ(path, "");
    }
    EXPECT_TRUE(DumpsUnder(folders_.Root()).empty());
  }
}

TEST_F(CrashDump, WithoutAnyUserFolderThereIsNoDumpPath) {
  unsetenv("XDG_DATA_HOME");
  // Folders cannot be created below /proc, so this home is unusable even for root.
  setenv("HOME", "/proc/self/no-such-home", 1);
  EXPECT_EQ(DumpPathInChild(), "");
}

}  // namespace
