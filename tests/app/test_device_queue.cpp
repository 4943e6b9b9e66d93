// The device queue without a window: the order in which jobs start, device
// changes held back and collapsed under their keys, the recording hold and
// what a close keeps.
#include "app/DeviceQueue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/NamedCases.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// A queue whose "worker" only notes what it was given; the test ends each
// job by hand, as the window does on the worker's end message.
class QueueHarness {
 public:
  QueueHarness()
      : queue_([this](const app::DeviceQueue::Job& job, kit::WPARAM workerId) {
          started_.push_back(Tag(job));
          running_ = workerId;
        },
                [this] { return modalOpen_; }) {}

  // A read the program starts (`tag` names it) or a write the user asked for.
  void PushRead(char tag) { queue_.Push(Job(tag, pages::kReadDeviceOp)); }
  void PushUserWrite(char tag) { queue_.Push(Job(tag, 1)); }
  // The running worker's end, and what the window runs after it.
  void FinishRunning() {
    ASSERT_TRUE(queue_.Finish(running_));
    running_ = 0;
    RunWhatWaited();
  }
  void RunWhatWaited() {
    queue_.RunDeferred();
    queue_.StartNext();
  }

  app::DeviceQueue queue_;
  std::vector<std::string> started_;
  kit::WPARAM running_ = 0;
  bool modalOpen_ = false;

 private:
  static app::DeviceQueue::Job Job(char tag, int32_t op) {
    return app::DeviceQueue::Job{.procedure = &app::WriteDeviceThread,
                                 .request = pages::WriteRequest{.op = op, .arg = tag}};
  }
  static std::string Tag(const app::DeviceQueue::Job& job) {
    return std::string(1, static_cast<char>(job.request.arg)) + (job.UserWrite() ? "!" : "");
  }
};

// ---- The order of jobs ----

// A script of what happens, one step a word: a lower-case letter queues a
// read, an upper-case one a user's write; "end" ends the running worker;
// "rec" and "stop" start and stop a recording (the last stop runs what
// waited, as the window does); "close" asks the window to close.
struct OrderCase : testsupport::NamedCase {
  const char* script;
  std::vector<std::string> started;  // the jobs started, in order ("!": a user's write)
};

class JobOrderTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(JobOrderTest, JobsStartOneAtATimeInTheOrderAskedFor) {
  QueueHarness h;
  std::istringstream steps(GetParam().script);
  for (std::string step; steps >> step;) {
    if (step == "end") {
      h.FinishRunning();
    } else if (step == "rec") {
      h.queue_.RecordingStarted();
    } else if (step == "stop") {
      if (h.queue_.RecordingStopped()) h.RunWhatWaited();
    } else if (step == "close") {
      h.queue_.SetClosing(true);
    } else if (step.size() == 1 && step[0] >= 'a' && step[0] <= 'z') {
      h.PushRead(step[0]);
    } else if (step.size() == 1 && step[0] >= 'A' && step[0] <= 'Z') {
      h.PushUserWrite(step[0]);
    } else {
      FAIL() << "unknown step " << step;
    }
  }
  EXPECT_THAT(h.started_, ElementsAreArray(GetParam().started));
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, JobOrderTest,
    ::testing::Values(
        OrderCase{{"OneRunsTheRestWait"}, "a b c", {"a"}},
        OrderCase{{"EachEndStartsTheNext"}, "a b C end end", {"a", "b", "C!"}},
        OrderCase{{"AnIdleQueueStartsAtOnce"}, "a end b", {"a", "b"}},
        OrderCase{{"ARecordingHoldsEveryJob"}, "rec a B", {}},
        OrderCase{{"TheStopStartsTheFirstWaiting"}, "rec a B stop end", {"a", "B!"}},
        OrderCase{{"ARunningJobEndsUnderARecording"}, "a rec b end", {"a"}},
        OrderCase{{"TheLastOfTwoRecordingsReleases"}, "rec rec a stop", {}},
        OrderCase{{"TwoStopsReleaseTwoRecordings"}, "rec rec a stop stop", {"a"}},
        OrderCase{{"AStopWithoutAStartHoldsNothing"}, "stop a", {"a"}},
        OrderCase{{"AClosingWindowStartsOnlyUserWrites"}, "a b C d close end", {"a", "C!"}},
        OrderCase{{"AClosingWindowStartsNoRead"}, "a b close end", {"a"}}),
    testsupport::CaseName());

TEST(DeviceQueueTest, AnEndOfAnotherWorkerChangesNothing) {
  QueueHarness h;
  h.PushRead('a');
  h.PushRead('b');
  EXPECT_FALSE(h.queue_.Finish(0));
  EXPECT_FALSE(h.queue_.Finish(h.running_ + 1));
  EXPECT_TRUE(h.queue_.WorkerRunning());
  h.queue_.StartNext();
  EXPECT_THAT(h.started_, ElementsAre("a"));
  h.FinishRunning();
  EXPECT_THAT(h.started_, ElementsAre("a", "b"));
  EXPECT_FALSE(h.queue_.Finish(h.running_ - 1)) << "the earlier worker's late end";
}

TEST(DeviceQueueTest, WaitsFindsOnlyJobsNotYetStarted) {
  QueueHarness h;
  h.PushRead('a');
  h.PushRead('b');
  const auto tagged = [](char tag) {
    return [tag](const app::DeviceQueue::Job& job) { return job.request.arg == tag; };
  };
  EXPECT_FALSE(h.queue_.Waits(tagged('a'))) << "it runs";
  EXPECT_TRUE(h.queue_.Waits(tagged('b')));
  EXPECT_FALSE(h.queue_.Idle());
  h.FinishRunning();
  h.FinishRunning();
  EXPECT_TRUE(h.queue_.Idle());
}

// ---- Device changes held back ----

struct DeferCase : testsupport::NamedCase {
  std::vector<uint32_t> keys;     // the work asked for while a worker runs, in order
  std::vector<std::string> ran;   // "key#index" of the work that ran after its end
};

class DeferTest : public ::testing::TestWithParam<DeferCase> {};

TEST_P(DeferTest, WorkUnderTheKeyOfTheLastWaitingReplacesIt) {
  QueueHarness h;
  std::vector<std::string> ran;
  h.PushRead('a');
  const std::vector<uint32_t>& keys = GetParam().keys;
  for (size_t i = 0; i < keys.size(); ++i) {
    h.queue_.RunOrDefer(keys[i], [&ran, key = keys[i], i] { ran.push_back(std::to_string(key) + "#" + std::to_string(i)); });
  }
  EXPECT_THAT(ran, IsEmpty()) << "nothing runs beside the worker";
  h.FinishRunning();
  EXPECT_THAT(ran, ElementsAreArray(GetParam().ran));
  h.RunWhatWaited();
  EXPECT_THAT(ran, ElementsAreArray(GetParam().ran)) << "each runs once";
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DeferTest,
    ::testing::Values(DeferCase{{"ABurstUnderOneKeyRunsItsLast"}, {1, 1, 1}, {"1#2"}},
                      DeferCase{{"KeyZeroNeverCollapses"}, {0, 0}, {"0#0", "0#1"}},
                      DeferCase{{"OnlyTheLastWaitingIsReplaced"}, {1, 2, 1}, {"1#0", "2#1", "1#2"}},
                      DeferCase{{"MixedBurstsKeepTheirOrder"}, {1, 1, 2, 2, 0, 0}, {"1#1", "2#3", "0#4", "0#5"}}),
    testsupport::CaseName());

TEST(DeviceQueueTest, WorkRunsAtOnceUnlessAModalWindowOrAJobHoldsIt) {
  QueueHarness h;
  int ran = 0;
  h.queue_.RunOrDefer(1, [&] { ++ran; });
  EXPECT_EQ(ran, 1);

  h.modalOpen_ = true;
  h.queue_.RunOrDefer(1, [&] { ++ran; });
  h.RunWhatWaited();
  EXPECT_EQ(ran, 1) << "the dialog is still open";
  h.modalOpen_ = false;
  h.RunWhatWaited();
  EXPECT_EQ(ran, 2);
}

// Work waiting behind a job that waits runs after that job, not before it:
// the device-change handling never meets the worker on a family.
TEST(DeviceQueueTest, TheRecordingsStopReleasesWaitedWorkOnceAfterTheJobsBeforeIt) {
  QueueHarness h;
  std::vector<std::string> ran;
  h.queue_.RecordingStarted();
  h.queue_.RunOrDefer(1, [&] { ran.push_back("arrival"); });
  h.queue_.RunOrDefer(1, [&] { ran.push_back("arrival again"); });
  h.PushUserWrite('W');
  h.queue_.RunOrDefer(2, [&] { ran.push_back("report"); });
  EXPECT_TRUE(h.queue_.MustDefer());
  EXPECT_THAT(h.started_, IsEmpty());

  ASSERT_TRUE(h.queue_.RecordingStopped());
  h.RunWhatWaited();
  EXPECT_THAT(h.started_, ElementsAre("W!"));
  EXPECT_THAT(ran, IsEmpty()) << "the write waited before them";
  h.FinishRunning();
  EXPECT_THAT(ran, ElementsAre("arrival again", "report"));

  EXPECT_FALSE(h.queue_.RecordingStopped()) << "no recording runs";
  h.RunWhatWaited();
  EXPECT_THAT(ran, ElementsAre("arrival again", "report"));
  EXPECT_TRUE(h.queue_.Idle());
}

TEST(DeviceQueueTest, ACloseForgetsTheWaitedWork) {
  QueueHarness h;
  int ran = 0;
  h.PushRead('a');
  h.queue_.RunOrDefer(1, [&] { ++ran; });
  h.queue_.SetClosing(true);
  ASSERT_TRUE(h.queue_.Finish(h.running_));
  h.queue_.DropDeferred();
  h.RunWhatWaited();
  EXPECT_EQ(ran, 0);
}

}  // namespace
