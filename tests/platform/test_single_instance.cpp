/*
 * Checks that a lock named after a window class keeps other processes out while one holds it, goes
 * away with its holder, and moves to a temp folder when there is no runtime folder. The test
 * process usually takes the lock first and then forks children that try the same name and report
 * through their exit code. One test turns this round: the child holds the lock and two pipes set
 * the order of the steps.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/ScopedUserFolders.h"
#include "platform/SingleInstance.h"

namespace fs = std::filesystem;

namespace {

// Each test locks names of its own: a lock lasts as long as the process, and
// all tests may share one process.
std::string UniqueClass(const char* stem) {
  // The process id keeps test programs running side by side apart and the counter keeps tests in
  // one process apart, as in "Ends_4711_2".
  static std::atomic<int> counter{0};
  return std::string(stem) + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Runs `body` in a child process and returns its exit code (-1 if it did
// not exit normally).
template <typename Body>
int InChild(Body body) {
  testsupport::ChildProcess child = testsupport::ChildProcess::Fork(body);
  const int status = child.WaitForExit(std::chrono::seconds(60));
  // Anything outside 0 to 127 becomes -1, so an abnormal end cannot pass for the 0 or 1 the tests
  // compare with.
  return status >= 0 && status < 128 ? status : -1;
}

class SingleInstance : public ::testing::Test {
 protected:
  testsupport::ScopedUserFolders folders_{"kelvorin-instance"};
};

TEST_F(SingleInstance, SecondProcessIsRefusedWhileTheFirstHoldsTheLock) {
  const std::string cls = UniqueClass("Kelvorin");
  const base::CWideString wide = base::W(cls);
  ASSERT_TRUE(platform::AcquireSingleInstance(wide));
  EXPECT_TRUE(platform::AcquireSingleInstance(wide)) << "already ours";
  EXPECT_TRUE(fs::exists(folders_.Root() / "run" / (Upper(cls) + ".lock")));

  const std::string other = UniqueClass("Other");
  // The child is refused although the same call succeeds again in the parent: holding the lock
  // belongs to the process, not to the name.
  EXPECT_EQ(InChild([&] { return platform::AcquireSingleInstance(wide) ? 1 : 0; }), 0);
  // Case does not matter: the lock is named after the upper-cased class.
  EXPECT_EQ(InChild([&] { return platform::AcquireSingleInstance(base::W(Upper(cls))) ? 1 : 0; }), 0);
  // A free name is granted in a child, which shows that the refusals above come from the lock and
  // not from the fork.
  EXPECT_EQ(InChild([&] { return platform::AcquireSingleInstance(base::W(other)) ? 1 : 0; }), 1);
}

TEST_F(SingleInstance, LockIsReleasedWhenItsProcessEnds) {
  const base::CWideString wide = base::W(UniqueClass("Ends"));
  int toParent[2];
  int toChild[2];
  ASSERT_EQ(::pipe(toParent), 0);
  ASSERT_EQ(::pipe(toChild), 0);
  // The child reports on one pipe and then blocks reading the other, so it still holds the lock
  // while the parent tries. It first closes its own copy of the write end; otherwise its read
  // would never see the end of the pipe when the parent closes its copy.
  testsupport::ChildProcess child = testsupport::ChildProcess::Fork([&] {
    ::close(toChild[1]);
    const char held = platform::AcquireSingleInstance(wide) ? 'y' : 'n';
    (void)!::write(toParent[1], &held, 1);
    char go = 0;
    (void)!::read(toChild[0], &go, 1);
    return 0;
  });
  char held = 0;
  ASSERT_EQ(::read(toParent[0], &held, 1), 1);
  EXPECT_EQ(held, 'y');
  EXPECT_FALSE(platform::AcquireSingleInstance(wide));
  ::close(toChild[1]);  // lets the child end
  EXPECT_EQ(child.WaitForExit(std::chrono::seconds(60)), 0);
  // This must follow the wait, since the lock is free only once the child has ended.
  EXPECT_TRUE(platform::AcquireSingleInstance(wide));
  for (int fd : {toParent[0], toParent[1], toChild[0]}) ::close(fd);
}

TEST_F(SingleInstance, WithoutRuntimeFolderTheLockLivesInTheTempFolder) {
  unsetenv("XDG_RUNTIME_DIR");
  const std::string cls = UniqueClass("NoRuntime");
  ASSERT_TRUE(platform::AcquireSingleInstance(base::W(cls)));
  EXPECT_TRUE(fs::exists(folders_.Root() / "data" / "Kelvorin" / "Temp" / (Upper(cls) + ".lock")));
  EXPECT_EQ(InChild([&] { return platform::AcquireSingleInstance(base::W(cls)) ? 1 : 0; }), 0);
}

}  // namespace
