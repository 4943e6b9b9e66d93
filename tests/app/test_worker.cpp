// The device worker, its progress popup, and arrival and removal handling,
// against the emulated devices.
#include "platform/DeviceEvents.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/NamedCases.h"

namespace apptest {
namespace {

using ::testing::ElementsAre;

class WorkerTest : public AppTest {
 protected:
  // Keeps just the window messages, in logged order: msg:1001 for a worker's start and
  // msg:1002:worker for its end.
  std::vector<std::string> Messages() const { return log_.Lines("msg:"); }
};

TEST_F(WorkerTest, ReadAllReadsEveryPageInOrderOnTheWorker) {
  OpenFrame(kEveryPage);
  // ElementsAre fixes the order and the number of reads, so a page read twice fails as well.
  EXPECT_THAT(log_.Lines("read:"), ElementsAre("read:R4K:worker", "read:T2W:worker", "read:T2W_Driver:worker",
                                               "read:N8PA:worker", "read:N8PC:worker", "read:N8RB:worker"));
  EXPECT_THAT(Messages(), ElementsAre("msg:1001", "msg:1002:worker"));
  for (DeviceFamily f : kAllFamilies) EXPECT_EQ(frame_->Page(f)->connected, 1) << Code(f);
  // Six pages were read, but the listeners are told once, not once per page.
  EXPECT_EQ(recorder_->Lines(u"Update_Profile").size(), 1u);
}

// A worker runs even when there is nothing to read, and its popup is gone again by the end.
TEST_F(WorkerTest, ReadAllWithoutPagesPostsOnlyStartAndEnd) {
  OpenFrame({});
  EXPECT_THAT(log_.Lines(), ElementsAre("msg:1001", "msg:1002:worker"));
  EXPECT_EQ(kit::CWindowWnd::FindWindowByClass(u"ReadProgress"), 0u);
}

struct WriteCase : testsupport::NamedCase {
  DeviceFamily family;
  // The complete log line expected, made of the family's code and the number sent with the
  // request.
  const char* applied;
  bool lowerCase = false;  // the notification spelled in lower case
};

class WorkerWriteTest : public WorkerTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WorkerWriteTest, WriteAppliesOneOperationToItsFamilyOnly) {
  OpenFrame(kEveryPage);
  // Opening has already logged a start and an end. Without this, the wait for msg:1002:worker
  // below would be met by the old line.
  log_.Clear();
  std::u16string type(Family(GetParam().family).writeNotification);
  if (GetParam().lowerCase) {
    // Only A to Z are shifted: u'N' is 13 after u'A' and becomes u'n', while digits and
    // underscores stay. The cast is needed because char16_t arithmetic yields an int.
    for (char16_t& ch : type) ch = ch >= u'A' && ch <= u'Z' ? static_cast<char16_t>(ch - u'A' + u'a') : ch;
  }
  RequestWrite(base::CWideString(type), 9);
  ASSERT_TRUE(PumpUntil([&] { return log_.Has("msg:1002:worker"); }));
  EXPECT_THAT(log_.Lines("apply:"), ElementsAre(GetParam().applied));
  EXPECT_THAT(Messages(), ElementsAre("msg:1001", "msg:1002:worker"));
}

// The N8PA row alone sends its notification in lower case and still expects the write, so the
// match must ignore case.
INSTANTIATE_TEST_SUITE_P(Families, WorkerWriteTest,
                         ::testing::Values(WriteCase{"R4K", DeviceFamily::R4K, "apply:R4K:9"},
                                           WriteCase{"T2W", DeviceFamily::T2W, "apply:T2W:9"},
                                           WriteCase{"T2W_Driver", DeviceFamily::T2W_Driver, "apply:T2W_Driver:9"},
                                           WriteCase{"N8PA", DeviceFamily::N8PA, "apply:N8PA:9", true},
                                           WriteCase{"N8PC", DeviceFamily::N8PC, "apply:N8PC:9"},
                                           WriteCase{"N8RB", DeviceFamily::N8RB, "apply:N8RB:9"}),
                         testsupport::CaseName());

TEST_F(WorkerTest, WriteForAFamilyWithoutPageShowsThePopupAndChangesNothing) {
  OpenFrame({DeviceFamily::N8PA});
  log_.Clear();
  frame_->GetPaintManager().SendNotification(nullptr, base::CWideString(Family(DeviceFamily::T2W).writeNotification), 0, 3);
  // Nothing is pumped between the notification and this check, so the popup must exist as soon as
  // the call returns.
  EXPECT_NE(frame_->GetProgressPopup(), nullptr);
  ASSERT_TRUE(PumpUntil([&] { return frame_->GetProgressPopup() == nullptr; }));
  // The whole log is compared: a worker started and ended, but no apply line stands between the
  // two messages.
  EXPECT_THAT(log_.Lines(), ElementsAre("msg:1001", "msg:1002:worker"));
}

// Each request keeps its own code: requests made while a worker runs wait and
// run in the order they were made, one worker each; only a request that is
// the same as one still waiting is not made twice.
TEST_F(WorkerTest, WritesWhileBusyRunLaterInOrderOnePerWorker) {
  OpenFrame(kEveryPage);
  log_.Clear();
  // Closed before the request, so the worker logs its apply line and then stays held. The requests
  // that follow are thus certain to find it busy.
  gate_.Close();
  RequestWrite(DeviceFamily::N8PA, 7);
  ASSERT_TRUE(PumpUntil([&] { return log_.Has("apply:N8PA:7"); }));
  RequestWrite(DeviceFamily::N8PC, 3);
  RequestWrite(DeviceFamily::N8PC, 5);
  // Equal to the request just before it, which is still waiting, so it is dropped. The five
  // requests of this test give four writes: 7, 3, 5 and 2.
  RequestWrite(DeviceFamily::N8PC, 5);
  RequestWrite(DeviceFamily::N8PA, 2);
  PumpUntil([] { return false; }, std::chrono::seconds(1));  // give a wrongly started worker every chance
  EXPECT_THAT(log_.Lines("apply:"), ElementsAre("apply:N8PA:7"));

  gate_.Open();
  // The fourth apply line is logged before that worker has ended, so the test also waits for idle.
  // Otherwise the last end message could be missing below.
  ASSERT_TRUE(PumpUntil([&] { return log_.Lines("apply:").size() == 4 && frame_->DeviceWorkerIdle(); }));
  EXPECT_THAT(log_.Lines("apply:"), ElementsAre("apply:N8PA:7", "apply:N8PC:3", "apply:N8PC:5", "apply:N8PA:2"));
  // Never two workers at once: each start is followed by its own end.
  EXPECT_THAT(Messages(), ElementsAre("msg:1001", "msg:1002:worker", "msg:1001", "msg:1002:worker", "msg:1001",
                                      "msg:1002:worker", "msg:1001", "msg:1002:worker"));
}

// Only the running worker's own end message ends it.
TEST_F(WorkerTest, AnEndMessageOfNoWorkerChangesNothing) {
  OpenFrame(kEveryPage);
  recorder_->Clear();
  gate_.Close();
  RequestWrite(DeviceFamily::N8RB, 1);
  ASSERT_TRUE(PumpUntil([&] { return log_.Has("apply:N8RB:1"); }));
  // The message carries 0 where a running worker would be identified, so the window must not take
  // it for the end of the held one.
  frame_->PostMessage(app::WM_WORKER_FINISHED, 0, app::kFinishedParam);
  kit::UiLoop::Instance().PumpUntilIdle();
  EXPECT_TRUE(recorder_->Lines(u"Update_Profile").empty());
  EXPECT_NE(frame_->GetProgressPopup(), nullptr);
  EXPECT_NE(kit::CWindowWnd::FindWindowByClass(u"ReadProgress"), 0u);
  gate_.Open();
  EXPECT_TRUE(PumpUntil([&] { return kit::CWindowWnd::FindWindowByClass(u"ReadProgress") == 0; }));
  // The recorder was cleared after opening, so this one notice belongs to the real end and the
  // stray message added none.
  EXPECT_EQ(recorder_->Lines(u"Update_Profile").size(), 1u);
}

TEST_F(WorkerTest, AWorkerThatCannotStartLeavesNoPopupAndSaysUpdateProfile) {
  OpenFrame(kEveryPage, false, true);
  // The notice must come even though no page was read, so listeners are not left waiting for a
  // worker that never ran.
  ASSERT_TRUE(PumpUntil([&] { return !recorder_->Lines(u"Update_Profile").empty(); }));
  EXPECT_EQ(frame_->GetProgressPopup(), nullptr);
  // The frame has let go of the popup by the time of the notice, but the window itself may take a
  // few more turns of the loop to go.
  EXPECT_TRUE(PumpUntil([] { return kit::CWindowWnd::FindWindowByClass(u"ReadProgress") == 0; }));
  EXPECT_TRUE(log_.Lines("read:").empty());
}

using ProgressTest = WorkerTest;

TEST_F(ProgressTest, TopmostPopupCentredOnTheMainWindowWhileTheWorkerRuns) {
  OpenFrame(kEveryPage);
  // Moved after opening, so the popup has to be placed by the window's current position and not by
  // the one it opened with.
  frame_->MoveWindow(37, 11);
  gate_.Close();
  RequestWrite(DeviceFamily::N8PA, 7);
  ASSERT_TRUE(PumpUntil([&] { return log_.Has("apply:N8PA:7"); }));
  auto* popup = kit::CWindowWnd::FromHandle(kit::CWindowWnd::FindWindowByClass(u"ReadProgress"));
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->GetOwner(), frame_->GetWindowHandle());
  EXPECT_NE(popup->GetExStyle() & kit::WS_EX_TOPMOST, 0u);
  EXPECT_FALSE(popup->IsModal());
  const kit::Rect r = popup->GetWindowRect();
  EXPECT_EQ(r.Width(), 544);
  EXPECT_EQ(r.Height(), 394);
  // With these numbers left is 37 + 383 = 420 and top is 11 + 177 = 188, as half of 355 is rounded
  // down.
  EXPECT_EQ(r.left, 37 + (1310 - 544) / 2);
  EXPECT_EQ(r.top, 11 + (749 - 394) / 2);
  gate_.Open();
  EXPECT_TRUE(PumpUntil([] { return kit::CWindowWnd::FindWindowByClass(u"ReadProgress") == 0; }));
}

class ArrivalTest : public WorkerTest {};

TEST_F(ArrivalTest, ReadsOnlyThePagesNotConnectedThenPostsTheEnd) {
  // Both are unplugged before the window opens, so the start-up read leaves their pages
  // unconnected.
  EMU(DeviceFamily::N8PC, emu_unplug)();
  EMU(DeviceFamily::R4K, emu_unplug)();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  OpenFrame(kEveryPage);
  EXPECT_EQ(frame_->Page(DeviceFamily::N8PC)->connected, 0);
  log_.Clear();
  EMU(DeviceFamily::R4K, emu_plug)();
  EMU(DeviceFamily::N8PC, emu_plug)();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  // N8PC is read after R4K, so its connection shows that both were reached. Waiting for idle lets
  // the last worker finish before the log is read.
  ASSERT_TRUE(PumpUntil([&] { return frame_->Page(DeviceFamily::N8PC)->connected == 1 && frame_->DeviceWorkerIdle(); }));
  // Read on the worker, the keyboard first; the pages already connected are not read.
  const auto reads = log_.Lines("read:");
  // The two devices are plugged in separately, so the number of reads is left open. The first two
  // are fixed in order, and any further one may only be of these two pages.
  ASSERT_GE(reads.size(), 2u);
  EXPECT_THAT(std::vector<std::string>(reads.begin(), reads.begin() + 2),
              ElementsAre("read:R4K:worker", "read:N8PC:worker"));
  for (const auto& read : reads) EXPECT_TRUE(read == "read:R4K:worker" || read == "read:N8PC:worker") << read;
  EXPECT_EQ(Messages().front(), "msg:1001");
}

TEST_F(ArrivalTest, WithEveryPageConnectedNothingIsRead) {
  OpenFrame(kEveryPage);
  log_.Clear();
  platform::EmitDeviceEvent(platform::DBT_DEVICEARRIVAL);
  PumpUntil([&] { return log_.Has("dev:arrival"); });
  // Gives a wrongly started worker's messages the chance to reach the log before it is compared.
  // The result of the wait above needs no check, since a missing arrival fails the comparison.
  kit::UiLoop::Instance().PumpUntilIdle();
  EXPECT_THAT(log_.Lines(), ElementsAre("dev:arrival"));
}

TEST_F(ArrivalTest, IgnoredWhileN8PAResetsButRemovalIsHandled) {
  OpenFrame(kEveryPage);
  log_.Clear();
  DeviceState_N8PA.resetting = 1;
  platform::EmitDeviceEvent(platform::DBT_DEVICEARRIVAL);
  PumpUntil([&] { return log_.Has("dev:arrival"); });
  kit::UiLoop::Instance().PumpUntilIdle();
  EXPECT_THAT(log_.Lines(), ElementsAre("dev:arrival"));
  // Nothing is unplugged, but a removal still starts a worker to look, even during the reset that
  // made the arrival pass without one.
  platform::EmitDeviceEvent(platform::DBT_DEVICEREMOVECOMPLETE);
  PumpUntil([&] { return log_.Has("msg:1002:worker"); });
  EXPECT_THAT(log_.Lines(), ElementsAre("dev:arrival", "dev:removal", "msg:1001", "msg:1002:worker"));
  EXPECT_EQ(DeviceState_N8PA.resetting, 1);  // the N8PA device is still there
}

TEST_F(ArrivalTest, AResetWithoutCallbackHoldsArrivalsForTenSecondsOnly) {
  OpenFrame(kEveryPage);
  // From here time moves only through AdvanceClock, so the end of the hold can be tested to the
  // millisecond without waiting ten seconds.
  kit::UiLoop::Instance().UseManualClock(true);
  log_.Clear();
  DeviceState_N8PA.resetting = 1;
  platform::EmitDeviceEvent(platform::DBT_DEVICEARRIVAL);
  PumpUntil([&] { return log_.Has("dev:arrival"); });
  // Both sides of the limit are tried: the hold still stands one millisecond before the timeout
  // and is gone when it is reached.
  kit::UiLoop::Instance().AdvanceClock(app::kResetTimeoutMs - 1);
  EXPECT_EQ(DeviceState_N8PA.resetting, 1);
  kit::UiLoop::Instance().AdvanceClock(1);
  EXPECT_EQ(DeviceState_N8PA.resetting, 0);
  // The page still waits for its mouse: it is read as after the report, on the worker.
  EXPECT_TRUE(PumpUntil([&] { return log_.Has("read:N8PA:worker"); }));
}

TEST_F(ArrivalTest, RemovalOfTheN8PADeviceEndsItsReset) {
  OpenFrame(kEveryPage);
  DeviceState_N8PA.resetting = 1;
  // Unlike a bare removal event, this takes the N8PA device away. The reset can then no longer
  // finish, so the flag must be cleared and the page told of the lost connection.
  Unplug(DeviceFamily::N8PA);
  EXPECT_TRUE(PumpUntil([&] { return DeviceState_N8PA.resetting == 0; }));
  EXPECT_TRUE(PumpUntil([&] { return !recorder_->Lines(base::CWideString(Family(DeviceFamily::N8PA).connectErrorNotification)).empty(); }));
}

TEST_F(ArrivalTest, DeviceChangesWaitForTheRunningWorker) {
  OpenFrame(kEveryPage);
  log_.Clear();
  gate_.Close();
  RequestWrite(DeviceFamily::N8PA, 7);
  ASSERT_TRUE(PumpUntil([&] { return log_.Has("apply:N8PA:7"); }));
  platform::EmitDeviceEvent(platform::DBT_DEVICEREMOVECOMPLETE);
  PumpUntil([&] { return log_.Has("dev:removal"); });
  kit::UiLoop::Instance().PumpUntilIdle();
  // The removal has arrived, but only the held write's start is logged: a second worker must not
  // begin beside it.
  EXPECT_THAT(Messages(), ElementsAre("msg:1001"));
  EXPECT_NE(frame_->GetProgressPopup(), nullptr);
  gate_.Open();
  // Four messages are two starts and two ends, the write's and then the one for the removal that
  // waited.
  ASSERT_TRUE(PumpUntil([&] { return Messages().size() == 4 && frame_->DeviceWorkerIdle(); }));
  EXPECT_THAT(Messages(), ElementsAre("msg:1001", "msg:1002:worker", "msg:1001", "msg:1002:worker"));
}

struct RemovalCase : testsupport::NamedCase {
  DeviceFamily first;  // first in table order
  DeviceFamily second;
};

class RemovalTest : public WorkerTest, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(RemovalTest, TwoFamiliesGonePostBothErrorsInTableOrderBeforeTheEnd) {
  const RemovalCase& c = GetParam();
  OpenFrame(kEveryPage);
  log_.Clear();
  recorder_->Clear();
  // Unplugged in reverse table order: the messages still follow the table.
  EMU(c.second, emu_unplug)();
  EMU(c.first, emu_unplug)();
  // Sleeping does not run the UI loop, so both devices are gone before the window handles either
  // removal and a single worker finds both missing.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  ASSERT_TRUE(PumpUntil([&] { return log_.Has("msg:1002:worker"); }));
  const auto messages = Messages();
  // Two removals may lead to more than one worker, so only the first four messages and the first
  // three notices are fixed.
  ASSERT_GE(messages.size(), 4u);
  EXPECT_THAT(std::vector<std::string>(messages.begin(), messages.begin() + 4),
              ElementsAre("msg:1001", ConnectErrorLine(c.first), ConnectErrorLine(c.second), "msg:1002:worker"));
  const auto notices = recorder_->Lines();
  ASSERT_GE(notices.size(), 3u);
  // The recorder writes a notification as its name, a colon and its text, which is empty here.
  EXPECT_EQ(notices[0], base::CWideString(Family(c.first).connectErrorNotification).ToUtf8() + ":");
  EXPECT_EQ(notices[1], base::CWideString(Family(c.second).connectErrorNotification).ToUtf8() + ":");
  EXPECT_EQ(notices[2], "Update_Profile:");
}

// Between them the three pairs use each of the six families once.
INSTANTIATE_TEST_SUITE_P(
    Pairs, RemovalTest,
    ::testing::Values(RemovalCase{"T2W_N8RB", DeviceFamily::T2W, DeviceFamily::N8RB},
                      RemovalCase{"R4K_N8PA", DeviceFamily::R4K, DeviceFamily::N8PA},
                      RemovalCase{"T2WDriver_N8PC", DeviceFamily::T2W_Driver, DeviceFamily::N8PC}),
    testsupport::CaseName());

TEST_F(WorkerTest, RemovalOfAnUnrelatedDeviceReportsNoneGone) {
  OpenFrame(kEveryPage);
  log_.Clear();
  platform::EmitDeviceEvent(platform::DBT_DEVICEREMOVECOMPLETE);
  ASSERT_TRUE(PumpUntil([&] { return log_.Has("msg:1002:worker"); }));
  // The worker ran and ended without a connect error between its messages, because every device
  // still answers.
  EXPECT_THAT(log_.Lines(), ElementsAre("dev:removal", "msg:1001", "msg:1002:worker"));
}

}  // namespace
}  // namespace apptest
