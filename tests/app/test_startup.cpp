// Start-up and shut-down: single instance, COM order and its failure gate,
// crash dumps, and the program itself started headless as a person would.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/Startup.h"
#include "app/WinMain.h"
#include "kit/testing/UiDriver.h"
#include "platform/Com.h"
#include "platform/CrashDump.h"
#include "platform/FileDialogs.h"
#include "storage/MacroFiles.h"
#include "tests/app/ProgramSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScopedUserFolders.h"

namespace {

using ::testing::ElementsAre;
using apptest::Program;
using apptest::ReadAll;

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::UiLoop::Instance().Rebind();
    platform::ClearComCallLog();
  }
  void TearDown() override {
    platform::InjectCoInitializeFailure(0);
    kit::UiLoop::Instance().Rebind();
  }
  std::filesystem::path DumpPath() const { return folders_.TempFolder() / "Quindalix_N8PA.dmp"; }
  testsupport::ScopedUserFolders folders_{"kelvorin-startup-test"};
};

// A stand-in for a running copy's main window.
class OtherCopy : public kit::CWindowWnd {
 public:
  base::CWideString GetWindowClassName() const override { return u"Kelvorin"; }
};

TEST_F(StartupTest, SecondStartWithTheMainWindowPresentEndsAtOnce) {
  OtherCopy other;
  other.Create(0, u"Kelvorin", kit::WS_OVERLAPPEDWINDOW, 0);
  const size_t windows = kit::CWindowWnd::AllWindows().size();
  EXPECT_EQ(app::WinMain(nullptr, nullptr, "", 0), 0);
  EXPECT_TRUE(platform::ComCallLog().empty());
  EXPECT_EQ(app::CrashHandlerFlags(), 0u);
  EXPECT_EQ(kit::CWindowWnd::AllWindows().size(), windows);
}

TEST_F(StartupTest, FailingSecondCoInitializeEndsWithoutWindowOrShutDown) {
  platform::InjectCoInitializeFailure(2);
  EXPECT_EQ(app::WinMain(nullptr, nullptr, "", 0), 0);
  EXPECT_THAT(platform::ComCallLog(), ElementsAre("CoInitialize", "OleInitialize", "ComModuleInit", "CoInitialize"));
  EXPECT_EQ(kit::CWindowWnd::FindWindowByClass(u"Kelvorin"), 0u);
}

TEST_F(StartupTest, RunsTheWindowUntilClosedThenShutsDownInReverse) {
  // Export and import need a file dialog in the running program, whatever the desktop offers.
  platform::SetFileDialogBackend(nullptr);
  bool fileDialogs = false;
  // Runs inside WinMain's loop: once the read-all worker is done, close as a person would.
  std::function<void()> closeWhenIdle = [&closeWhenIdle, &fileDialogs] {
    auto* main = dynamic_cast<kit::WindowImplBase*>(
        kit::CWindowWnd::FromHandle(kit::CWindowWnd::FindWindowByClass(u"Kelvorin")));
    if (main != nullptr && !main->GetWindowText().EqualsNoCase(u"Kelvorin") &&
        kit::CWindowWnd::FindWindowByClass(u"ReadProgress") == 0) {
      fileDialogs = static_cast<bool>(platform::GetFileDialogBackend());
      kit::testing::UiDriver(*main).Click(u"closebtn");
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    kit::UiLoop::Instance().Post(closeWhenIdle);
  };
  kit::UiLoop::Instance().Post(closeWhenIdle);
  EXPECT_EQ(app::WinMain(nullptr, nullptr, "", 0), 0);
  EXPECT_TRUE(fileDialogs);
  platform::SetFileDialogBackend(nullptr);
  EXPECT_THAT(platform::ComCallLog(), ElementsAre("CoInitialize", "OleInitialize", "ComModuleInit", "CoInitialize",
                                                  "ComModuleTerm", "OleUninitialize", "CoUninitialize"));
  EXPECT_EQ(app::CrashHandlerFlags(), 1u);
  EXPECT_EQ(kit::CWindowWnd::FindWindowByClass(u"Kelvorin"), 0u);
  EXPECT_TRUE(std::filesystem::is_directory(folders_.Root() / "data" / "Kelvorin" / "Quindal_MacroBin"));
}

TEST_F(StartupTest, CrashesLeaveOneDumpTheLastOne) {
  // Forked without a new program, so the child shares this test's folders.
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT((app::InstallCrashHandler(1), std::raise(SIGSEGV)), ::testing::KilledBySignal(SIGSEGV), "");
  ASSERT_TRUE(std::filesystem::exists(DumpPath()));
  EXPECT_NE(ReadAll(DumpPath()).find("SIGSEGV"), std::string::npos);
  EXPECT_EXIT((app::InstallCrashHandler(1), std::raise(SIGFPE)), ::testing::KilledBySignal(SIGFPE), "");
  EXPECT_NE(ReadAll(DumpPath()).find("SIGFPE"), std::string::npos);
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folders_.TempFolder())) {
    files += entry.path().extension() == ".dmp" ? 1 : 0;
  }
  EXPECT_EQ(files, 1u);
}

TEST_F(StartupTest, NoDumpWithoutTheInstallBitOrWithATooLongTempPath) {
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT((app::InstallCrashHandler(2), std::raise(SIGSEGV)), ::testing::KilledBySignal(SIGSEGV), "");
  EXPECT_FALSE(std::filesystem::exists(DumpPath()));

  const auto deep = folders_.Root() / std::string(250, 'd');
  std::filesystem::create_directories(deep / "Kelvorin" / "Temp");
  EXPECT_EXIT((setenv("XDG_DATA_HOME", deep.c_str(), 1), app::InstallCrashHandler(1), std::raise(SIGSEGV)),
              ::testing::KilledBySignal(SIGSEGV), "");
  EXPECT_TRUE(std::filesystem::is_empty(deep / "Kelvorin" / "Temp"));
}

TEST_F(StartupTest, ProgramStartsHeadlessReadsTheDevicesAndEndsWithZeroWhenClosed) {
  const auto log = folders_.Root() / "first.log";
  Program first(log);
  ASSERT_TRUE(first.SayUntilSaid("status", "title=Kelvorin Device Center progress=0")) << first.Said();

  Program second(folders_.Root() / "second.log");
  EXPECT_EQ(second.WaitForExit(10), 0);

  first.Say("close");
  EXPECT_EQ(first.WaitForExit(10), 0);
}

TEST_F(StartupTest, WithoutADisplayItSaysItRunsWithoutAWindowAndHowToEndIt) {
  const auto log = folders_.Root() / "nowindow.log";
  Program program(log, {.headless = false, .withoutDisplay = true});
  program.SayUntilSaid("status", "title=");
  const std::string said = ReadAll(log);
  EXPECT_NE(said.find("kelvorin: running without a window (no DISPLAY or WAYLAND_DISPLAY set)"), std::string::npos)
      << said;
  EXPECT_NE(said.find("\"close\" and Return to end it"), std::string::npos) << said;

  // A second copy ends at once and does not claim to run.
  const auto secondLog = folders_.Root() / "nowindow-second.log";
  Program second(secondLog, {.headless = false, .withoutDisplay = true});
  EXPECT_EQ(second.WaitForExit(10), 0);
  EXPECT_EQ(ReadAll(secondLog).find("running without a window"), std::string::npos) << ReadAll(secondLog);

  program.Say("close");
  EXPECT_EQ(program.WaitForExit(10), 0) << ReadAll(log);
}

// A save killed half-way leaves its temporary file; the next start removes
// it. One of a process that still runs (a save in progress) stays.
TEST_F(StartupTest, TheNextStartRemovesWhatAKilledSaveLeft) {
  testsupport::ChildProcess gone = testsupport::ChildProcess::Fork([] { return 0; });
  ASSERT_EQ(gone.WaitForExit(std::chrono::seconds(10)), 0);
  const auto macros = folders_.Root() / "data" / "Kelvorin" / "Quindal_MacroBin";
  const auto family = macros / "N8PA";
  std::filesystem::create_directories(family);
  const std::string dead = "." + std::to_string(gone.Pid()) + ".0.tmp";
  const std::vector<std::filesystem::path> left = {macros / (".MacroMouseN8PAData.hex" + dead),
                                                   family / (".N8PA.hex" + dead),
                                                   folders_.ConfigFolder() / (".settings.bin" + dead)};
  const std::filesystem::path running = macros / (".MacroMouseN8PAData.hex." + std::to_string(getpid()) + ".3.tmp");
  const std::filesystem::path userFile = macros / ".notes.tmp";
  for (const auto& path : left) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "half a save";
  }
  std::ofstream(running) << "a save in progress";
  std::ofstream(userFile) << "not ours";

  const auto log = folders_.Root() / "start.log";
  Program program(log);
  program.SayUntilSaid("status", "title=");
  program.Say("close");
  EXPECT_EQ(program.WaitForExit(10), 0) << ReadAll(log);
  for (const auto& path : left) EXPECT_FALSE(std::filesystem::exists(path)) << path;
  EXPECT_TRUE(std::filesystem::exists(running));
  EXPECT_TRUE(std::filesystem::exists(userFile));
}

// Under a file-size limit a save too big for it fails as a save: the program
// lives on, the caller hears of the failure, the old file stays whole and no
// temporary file is left.
TEST_F(StartupTest, ASaveBeyondTheFileSizeLimitFailsAndKeepsTheOldFile) {
  const auto target = folders_.Root() / "kept.bin";
  std::ofstream(target, std::ios::binary) << "old contents";
  testsupport::ChildProcess child = testsupport::ChildProcess::Fork([&target] {
    app::StartUp();
    const rlimit limit{1024, 1024};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    const std::vector<uint8_t> big(4096, 0x5A);
    const bool saved = WriteWholeFile(base::CWideString::FromUtf8(target.string()), big.data(), big.size());
    return saved ? 1 : 0;
  });
  EXPECT_EQ(child.WaitForExit(std::chrono::seconds(20)), 0) << "1: reported as saved; 128 + 25: ended by SIGXFSZ";
  EXPECT_EQ(ReadAll(target), "old contents");
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folders_.Root())) files += entry.is_regular_file();
  EXPECT_EQ(files, 1u);
}

// A display number nobody serves. Named "unix:N", Xlib tries the local
// socket only: ":N" would also try TCP on "localhost", and where that name
// waits on a resolver that never answers, the program would hang in Xlib.
std::string UnservedDisplay() {
  int n = 170;
  while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n)) ||
         std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock")) {
    ++n;
  }
  return "unix:" + std::to_string(n);
}

TEST_F(StartupTest, ADisplayThatDoesNotAnswerIsAnErrorAndLeavesNoLock) {
  const std::string display = UnservedDisplay();
  const auto log = folders_.Root() / "nodisplay.log";
  Program program(log, {.headless = false, .display = display.c_str()});
  EXPECT_EQ(program.WaitForExit(20), 1);
  const std::string said = ReadAll(log);
  EXPECT_NE(said.find("cannot open the display \"" + display + "\""), std::string::npos) << said;
  EXPECT_TRUE(std::filesystem::is_empty(folders_.Root() / "run")) << "no single-instance lock was taken";

  // Asking for headless on purpose still runs headless, with the same display set.
  Program headless(folders_.Root() / "headless.log", {.headless = true, .display = display.c_str()});
  headless.SayUntilSaid("status", "title=");
  headless.Say("close");
  EXPECT_EQ(headless.WaitForExit(10), 0) << ReadAll(folders_.Root() / "headless.log");
}

}  // namespace
