// The clock, worker threads, the debug channel, opening web addresses and
// the pointer position.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "platform/Display.h"
#include "platform/Shell.h"
#include "platform/Threads.h"
#include "tests/support/ScopedEnv.h"

namespace {

using base::CWideString;
namespace fs = std::filesystem;

// Whole milliseconds, rounded down: 2 s and 1,999,999 ns give 2001.
uint64_t MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

using testsupport::ScopedEnv;

// ---- Clock ----

class ClockTest : public ::testing::Test {
 protected:
  // The choice of clock outlives a test, so each one ends by going back to the real clock.
  void TearDown() override { platform::UseVirtualClock(false); }
};

// The two readings under test are bracketed by direct readings of CLOCK_MONOTONIC, so a clock with
// another origin or unit would fall outside the bounds. Rounding down cannot shrink the difference
// below 2, since adding 2 ms to a time adds exactly 2 to its whole milliseconds.
TEST_F(ClockTest, RealClockIsTheMonotonicClockInMilliseconds) {
  const uint64_t before = MonotonicMs();
  const uint64_t a = platform::MillisecondClock();
  platform::SleepMs(2);
  const uint64_t b = platform::MillisecondClock();
  const uint64_t after = MonotonicMs();
  EXPECT_LE(before, a);
  EXPECT_GE(b - a, 2u);
  EXPECT_LE(b, after);
}

TEST_F(ClockTest, VirtualSleepsCostNothingAndMoveTheClock) {
  const uint64_t real = platform::MillisecondClock();
  platform::UseVirtualClock(true);
  const uint64_t start = platform::MillisecondClock();
  EXPECT_GE(start, real) << "switching over must not move time backwards";

  // An hour of virtual sleep: returning within a minute of wall time, however
  // busy the machine, shows that nothing really slept.
  const uint32_t hour = 3'600'000;
  const auto wallStart = std::chrono::steady_clock::now();
  platform::SleepMs(100);
  platform::SleepMs(hour);
  EXPECT_LT(std::chrono::steady_clock::now() - wallStart, std::chrono::minutes(1));
  // The virtual clock moves by exactly the time slept, 3,600,100 ms here, so equality can be
  // checked where the real clock allows only bounds.
  EXPECT_EQ(platform::MillisecondClock(), start + 100 + hour);

  platform::AdvanceVirtualClock(1000);
  EXPECT_EQ(platform::MillisecondClock(), start + 1100 + hour);
  // Switching it on again keeps the virtual time.
  platform::UseVirtualClock(true);
  EXPECT_EQ(platform::MillisecondClock(), start + 1100 + hour);

  // Switching off drops the virtual hour: the reading must lie between the real time taken at the
  // start and the monotonic time now.
  platform::UseVirtualClock(false);
  const uint64_t back = platform::MillisecondClock();
  EXPECT_LE(back, MonotonicMs());
  EXPECT_GE(back, real);
}

// Threads 0 and 2 advance the clock while 1 and 3 sleep on it, each 1000 times by 1 ms. The sum is
// 4000 only if no concurrent update is lost, whichever of the two calls made it.
TEST_F(ClockTest, VirtualTimeTakesAdvancesFromManyThreads) {
  platform::UseVirtualClock(true);
  const uint64_t start = platform::MillisecondClock();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 1000; ++i) {
        if (t % 2 == 0) {
          platform::AdvanceVirtualClock(1);
        } else {
          platform::SleepMs(1);
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(platform::MillisecondClock(), start + 4000);
}

// ---- Threads ----

int OwnNice() {
  errno = 0;
  // On Linux the nice value belongs to the single thread, so the thread id is passed to read the
  // caller's own value.
  return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
}

TEST(WorkerThread, RunsAtOnceOnItsOwnThreadAndNeverBelowTheStartersPriority) {
  for (const bool highest : {false, true}) {
    SCOPED_TRACE(highest);
    std::promise<std::pair<std::thread::id, int>> ran;
    auto result = ran.get_future();
    platform::StartWorkerThread([&ran] { ran.set_value({std::this_thread::get_id(), OwnNice()}); }, highest);
    ASSERT_EQ(result.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    const auto [id, nice] = result.get();
    EXPECT_NE(id, std::this_thread::get_id());
    if (highest) {
      // A lower nice value means a higher priority. Equality is accepted too, because lowering it
      // needs a privilege that the test run may not have.
      EXPECT_LE(nice, OwnNice());
    } else {
      EXPECT_EQ(nice, OwnNice());
    }
  }
}

// ---- DebugOutput ----

class DebugOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With the variable unset, the lines of these tests stay out of standard error.
    env_.Set("KELVORIN_DEBUG_OUTPUT", std::nullopt);
    platform::ClearDebugOutput();
  }
  void TearDown() override { platform::ClearDebugOutput(); }
  ScopedEnv env_;
};

TEST_F(DebugOutputTest, KeepsTheLatestLinesInOrder) {
  const size_t extra = 5;
  // With room for 2000 lines, 2005 are written, numbered 0 to 2004. The oldest five drop out,
  // which leaves 5 to 2004.
  for (size_t i = 0; i < platform::kDebugOutputCapacity + extra; ++i) {
    platform::OutputDebugString(CWideString::Format(u"line %u", static_cast<unsigned>(i)));
  }
  const auto lines = platform::DebugOutputEntries();
  ASSERT_EQ(lines.size(), 2000u);
  EXPECT_EQ(lines.front(), u"line 5");
  EXPECT_EQ(lines.back(), u"line 2004");
  for (size_t i = 1; i < lines.size(); ++i) {
    // Mid(5) skips the five characters of "line " and leaves the number.
    ASSERT_EQ(lines[i].Mid(5).ToLong(), lines[i - 1].Mid(5).ToLong() + 1) << i;
  }
  platform::ClearDebugOutput();
  EXPECT_TRUE(platform::DebugOutputEntries().empty());
}

TEST_F(DebugOutputTest, LinesFromManyThreadsAreAllKeptEachInItsThreadsOrder) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      // Four threads of 400 lines make 1600, below the capacity of 2000, so nothing may be dropped
      // here.
      for (int i = 0; i < 400; ++i) platform::OutputDebugString(CWideString::Format(u"%d %d", t, i));
    });
  }
  for (auto& t : threads) t.join();
  const auto lines = platform::DebugOutputEntries();
  ASSERT_EQ(lines.size(), 1600u);
  // The number expected next from each thread. Lines of different threads may interleave freely,
  // but each thread's own must count up from 0 without a gap.
  std::vector<long> next(4, 0);
  for (const auto& line : lines) {
    const auto parts = line.Split(u" ");
    ASSERT_EQ(parts.size(), 2u);
    const long t = parts[0].ToLong();
    EXPECT_EQ(parts[1].ToLong(), next[t]++);
  }
}

TEST_F(DebugOutputTest, GoesToStandardErrorOnlyWhenAskedFor) {
  const struct {
    std::optional<std::string> setting;
    const char* expected;
  } cases[] = {
      {std::nullopt, ""},
      {"0", ""},
      {"yes", ""},
      {"1", "caf\xC3\xA9 \xE2\x86\x92 ok\n"},
  };
  // Only the value "1" turns the output on, and a change takes effect at the next call. The
  // expected bytes are the UTF-8 form of the text, with a newline added.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting.value_or("(unset)"));
    env_.Set("KELVORIN_DEBUG_OUTPUT", c.setting);
    ::testing::internal::CaptureStderr();
    platform::OutputDebugString(u"caf\u00e9 \u2192 ok");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.expected);
  }
  // The setting governs standard error alone: all four lines are in the buffer.
  EXPECT_EQ(platform::DebugOutputEntries().size(), std::size(cases));
}

// ---- Shell ----

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root_.empty());
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"}) {
      // Points the per-user folders into the temporary folder, so that nothing run from here
      // touches the user's own.
      env_.Set(name, root_.string());
    }
    env_.Set("KELVORIN_DEBUG_OUTPUT", std::nullopt);
    platform::ClearDebugOutput();
    // Records the address instead of opening it. The function holds a pointer to this fixture, so
    // TearDown has to remove it before the fixture is destroyed.
    platform::SetShellOpenBackend([this](const CWideString& url) {
      opened_.push_back(url);
      return backendAnswer_;
    });
  }
  void TearDown() override {
    platform::SetShellOpenBackend(nullptr);
    platform::ClearDebugOutput();
  }

  testsupport::ScopedTempFolder temp_{"kelvorin-shell"};
  // Refers to the path inside temp_, which must therefore stay declared before it.
  const fs::path& root_ = temp_.Path();
  ScopedEnv env_;
  std::vector<CWideString> opened_;
  bool backendAnswer_ = true;
};

// The scheme counts in either case, but must be http or https, followed by two slashes and
// something after them. Blanks and control characters, U+0085 among them, lead to refusal, and so
// does a leading hyphen, which a command could take for an option.
TEST_F(ShellTest, OnlyPlainWebAddressesAreOpened) {
  const struct {
    const char16_t* url;
    bool opens;
  } cases[] = {
      {u"https://www.example.com/support?id=1&x=2", true},
      {u"http://example.com", true},
      {u"HTTPS://ok.example", true},
      {u"hTTp://ok.example/a#b", true},
      {u"ftp://example.com/file", false},
      {u"file:///etc/passwd", false},
      {u"javascript:", false},
      {u"javascript:alert(1)", false},
      {u"http://x y", false},
      {u"http://x\ty", false},
      {u"http://x\ny", false},
      {u"http://x\u0085y", false},
      {u"-h", false},
      {u"--help", false},
      {u"http://", false},
      {u"http:/example.com", false},
      {u" https://example.com", false},
      {u"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CWideString(c.url).ToUtf8());
    opened_.clear();
    platform::ClearDebugOutput();
    EXPECT_EQ(platform::ShellOpen(c.url), c.opens);
    if (c.opens) {
      EXPECT_EQ(opened_, (std::vector<CWideString>{c.url}));
      EXPECT_TRUE(platform::DebugOutputEntries().empty());
    } else {
      // A refused address never reaches the backend, and leaves exactly one line in the debug
      // output.
      EXPECT_TRUE(opened_.empty());
      const auto log = platform::DebugOutputEntries();
      ASSERT_EQ(log.size(), 1u);
      EXPECT_TRUE(log[0].StartsWith(u"refused to open: "));
    }
  }
}

TEST_F(ShellTest, TheRefusalNamesTheAddress) {
  EXPECT_FALSE(platform::ShellOpen(u"file:///etc/passwd"));
  EXPECT_EQ(platform::DebugOutputEntries(), (std::vector<CWideString>{u"refused to open: file:///etc/passwd"}));
}

// A plain address gets past the check and reaches the backend once, so the false result can only
// be the backend's own.
TEST_F(ShellTest, TheBackendsAnswerIsTheAnswer) {
  backendAnswer_ = false;
  EXPECT_FALSE(platform::ShellOpen(u"https://example.com"));
  EXPECT_EQ(opened_.size(), 1u);
}

TEST_F(ShellTest, TheRealBackendHandsTheAddressToXdgOpenAsOneArgument) {
  // A stand-in xdg-open on PATH writes down its arguments, one per line.
  const fs::path bin = root_ / "bin";
  fs::create_directories(bin);
  const fs::path out = root_ / "args";
  const fs::path script = bin / "xdg-open";
  {
    std::ofstream s(script);
    // The arguments go to a temporary name that is then renamed, so once the awaited file exists
    // it is complete.
    s << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << out.string() << ".tmp'; done\n"
      << "mv '" << out.string() << ".tmp' '" << out.string() << "'\n";
  }
  ASSERT_EQ(chmod(script.c_str(), 0755), 0);
  env_.Set("PATH", bin.string() + ":/usr/bin:/bin");
  platform::SetShellOpenBackend(nullptr);

  // Characters a shell would act on must arrive untouched.
  const CWideString url = u"https://example.com/a?b=1&c=$(touch%20x);d=`id`|e>f";
  ASSERT_TRUE(platform::ShellOpen(url));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The script may still be running when ShellOpen returns, so its file is awaited for up to five
  // seconds.
  while (!fs::exists(out) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(fs::exists(out));
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  // A single line equal to the whole address shows that it was neither split nor expanded.
  EXPECT_EQ(text.str(), url.ToUtf8() + "\n");
}

TEST_F(ShellTest, WithoutXdgOpenTheRealBackendFails) {
  // This folder is never created, so the search for xdg-open finds nothing.
  env_.Set("PATH", (root_ / "empty").string());
  platform::SetShellOpenBackend(nullptr);
  EXPECT_FALSE(platform::ShellOpen(u"https://example.com"));
}

// ---- Display ----

class DisplayTest : public ::testing::Test {
 protected:
  void TearDown() override { platform::SetDisplayBackend({}); }
};

// With no backend set, the position is simply remembered, and a negative coordinate comes back
// unchanged.
TEST_F(DisplayTest, HeadlessKeepsTheLastPosition) {
  platform::SetCursorPos(120, -40);
  EXPECT_EQ(platform::GetCursorPos(), (platform::Point{120, -40}));
  platform::SetCursorPos(3, 4);
  EXPECT_EQ(platform::GetCursorPos(), (platform::Point{3, 4}));
}

TEST_F(DisplayTest, ABackendTakesOverAndEmptyOneGivesBackHeadless) {
  std::vector<platform::Point> moves;
  // The backend reports a fixed 7,8 whatever was set, so reading that after setting 10,20 proves
  // that the answer comes from the backend and not from a remembered position.
  platform::SetDisplayBackend({[&](int x, int y) { moves.push_back({x, y}); }, [] { return platform::Point{7, 8}; }});
  platform::SetCursorPos(10, 20);
  EXPECT_EQ(moves, (std::vector<platform::Point>{{10, 20}}));
  EXPECT_EQ(platform::GetCursorPos(), (platform::Point{7, 8}));
  platform::SetDisplayBackend({});
  platform::SetCursorPos(1, 2);
  EXPECT_EQ(platform::GetCursorPos(), (platform::Point{1, 2}));
  // Still one entry: the move to 1,2 did not reach the removed backend.
  EXPECT_EQ(moves.size(), 1u);
}

}  // namespace
