// The threading rule around the device worker: no input for the pages while
// it runs, the deferred close, a worker that cannot start, the N8PA reset
// hold, the device libraries' callbacks reaching the UI thread, and what
// waits while a macro recording runs.
#include "tests/app/AppTestSupport.h"

#include <algorithm>
#include <iterator>

#include "app/WarrningMessage.h"
#include "device/DeviceCallbacks.h"
#include "pages/DevicePage.h"
#include "platform/DeviceEvents.h"
#include "tests/support/NamedCases.h"

namespace apptest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class WorkerThreadTest : public AppTest {
 protected:
  bool WindowAlive() const { return kit::CWindowWnd::FromHandle(handle_) != nullptr; }
  // Position of the first line equal to `line` in the log, or -1.
  int IndexOf(const std::string& line) const {
    const auto lines = log_.Lines();
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i] == line) return static_cast<int>(i);
    }
    return -1;
  }
};

TEST_F(WorkerThreadTest, PagesTakeNoInputWhileAWorkerRunsEvenAfterItsWarningBox) {
  OpenFrame(kEveryPage);
  kit::testing::ModalAnswers answers;
  answers.ClickIn(u"MessageBox", u"btn_ok");
  std::atomic<int> enabledAfterBox{-1};
  pageWork_ = [&](FakePage& page, DeviceFamily) {
    (void)app::WarrningMessage::ConfirmOnUiThread(frame_, u"*081");
    page.RunOnUiThread([&] { enabledAfterBox = frame_->IsWindowEnabled() ? 1 : 0; });
  };
  gate_.Close();
  RequestWrite(DeviceFamily::N8PA, 7);
  ASSERT_TRUE(PumpUntil([&] { return log_.Has("apply:N8PA:7"); }));
  EXPECT_FALSE(frame_->IsWindowEnabled());
  EXPECT_FALSE(driver_->Click(u"minbtn"));

  gate_.Open();
  ASSERT_TRUE(PumpUntil([&] { return frame_->GetProgressPopup() == nullptr; }));
  EXPECT_EQ(enabledAfterBox, 0);
  ASSERT_EQ(answers.Seen().size(), 1u);
  EXPECT_EQ(answers.Seen()[0].ToUtf8(), "MessageBox");
  EXPECT_TRUE(frame_->IsWindowEnabled());
  EXPECT_TRUE(driver_->Click(u"minbtn"));
}

TEST_F(WorkerThreadTest, ClosingDuringASlowReadClosesOnTheWorkersEndWithoutWaiting) {
  EMU(DeviceFamily::N8PA, emu_set_latency_ms)(400);
  std::atomic<bool> uiWorkDone{false};
  pageWork_ = [&](FakePage& page, DeviceFamily family) {
    if (family != DeviceFamily::N8PA) return;
    // Controls after the slow read, as a page refreshes them: on the UI thread.
    page.RunOnUiThread([&page, this] {
      page.SetText(u"read");
      log_.Add("refresh:N8PA");
    });
    uiWorkDone = true;
  };
  OpenFrame(kEveryPage, false);
  ASSERT_TRUE(PumpUntil([&] { return log_.Has("read:N8PA:worker"); }));
  recorder_.reset();  // they listen to the window that is about to go
  driver_.reset();
  frame_->Close(1);  // as the window's close box does
  kit::UiLoop::Instance().PumpUntilIdle();
  EXPECT_TRUE(WindowAlive());
  EXPECT_FALSE(kit::UiLoop::Instance().QuitRequested());

  // The UI loop keeps running: the worker's refresh gets through, then its end closes the window.
  ASSERT_TRUE(PumpUntil([&] { return !WindowAlive(); }));
  EXPECT_TRUE(uiWorkDone);
  ASSERT_GE(IndexOf("refresh:N8PA"), 0);
  EXPECT_LT(IndexOf("refresh:N8PA"), IndexOf("msg:1002:worker"));
  EXPECT_EQ(kit::CWindowWnd::FindWindowByClass(u"ReadProgress"), 0u);
  // The main window's end asks the loop to quit with 0, the program's exit code.
  EXPECT_TRUE(kit::UiLoop::Instance().QuitRequested());
  EXPECT_EQ(kit::UiLoop::Instance().Run(), 0);
}

// A close during the start-up read waits for the device being read, not
// for the devices after it: none of them is read any more.
TEST_F(WorkerThreadTest, AClosingWindowsReadStopsBeforeItsNextDevice) {
  const DeviceFamily first = kAllFamilies[0];
  gate_.Close();
  pageWork_ = [&](FakePage&, DeviceFamily family) {
    if (family == first) gate_.Wait();
  };
  OpenFrame(kEveryPage, false);
  ASSERT_TRUE(PumpUntil([&] { return log_.Has("read:" + Code(first) + ":worker"); }));
  recorder_.reset();
  driver_.reset();
  frame_->Close(1);
  kit::UiLoop::Instance().PumpUntilIdle();
  EXPECT_TRUE(WindowAlive());
  gate_.Open();
  ASSERT_TRUE(PumpUntil([&] { return !WindowAlive(); }));
  EXPECT_THAT(log_.Lines("read:"), ElementsAre("read:" + Code(first) + ":worker"));
}

TEST_F(WorkerThreadTest, ACloseWhileIdleClosesAtOnce) {
  OpenFrame(kEveryPage);
  recorder_.reset();
  driver_.reset();
  frame_->Close(1);
  kit::UiLoop::Instance().PumpUntilIdle();
  EXPECT_FALSE(WindowAlive());
}

// A warning box a worker raised that nobody answers (as headless) is
// cancelled by the window's close: the worker ends and so does the window.
TEST_F(WorkerThreadTest, ClosingWhileAWorkersWarningIsUpCancelsItAndEndsTheWindow) {
  OpenFrame(kEveryPage);
  std::atomic<int> confirmed{-1};
  pageWork_ = [&](FakePage&, DeviceFamily) {
    confirmed = app::WarrningMessage::ConfirmOnUiThread(frame_, u"*081") ? 1 : 0;
  };
  kit::testing::ModalAnswers answers;
  answers.Add(u"MessageBox", [&](kit::testing::UiDriver&, kit::CWindowWnd&) { frame_->Close(1); });
  RequestWrite(DeviceFamily::N8PA, 7);
  recorder_.reset();
  driver_.reset();
  ASSERT_TRUE(PumpUntil([&] { return !WindowAlive(); }));
  EXPECT_EQ(confirmed, 0);
  EXPECT_EQ(kit::CWindowWnd::FindWindowByClass(u"MessageBox"), 0u);
  EXPECT_TRUE(kit::UiLoop::Instance().QuitRequested());
}

TEST_F(WorkerThreadTest, AWorkerThatCannotStartStillRunsTheQueuedWritesAndDeviceChanges) {
  OpenFrame(kEveryPage);
  log_.Clear();
  gate_.Close();
  RequestWrite(DeviceFamily::N8PA, 7);
  ASSERT_TRUE(PumpUntil([&] { return log_.Has("apply:N8PA:7"); }));
  RequestWrite(DeviceFamily::N8PC, 5);
  RequestWrite(DeviceFamily::N8RB, 1);
  kit::UiLoop::Instance().PumpUntilIdle();
  frame_->threadStartsToFail = 1;  // the N8PC write's thread
  gate_.Open();
  ASSERT_TRUE(PumpUntil([&] { return log_.Has("apply:N8RB:1") && frame_->GetProgressPopup() == nullptr; }));
  EXPECT_THAT(log_.Lines("apply:"), ElementsAre("apply:N8PA:7", "apply:N8RB:1"));
  EXPECT_TRUE(frame_->IsWindowEnabled());

  // A removal seen while the failed worker's end was still on its way is handled too.
  log_.Clear();
  frame_->threadStartsToFail = 1;
  RequestWrite(DeviceFamily::N8PC, 6);
  platform::EmitDeviceEvent(platform::DBT_DEVICEREMOVECOMPLETE);
  ASSERT_TRUE(PumpUntil([&] { return log_.Has("msg:1001") && frame_->DeviceWorkerIdle(); }));
  EXPECT_THAT(log_.Lines("msg:"), ::testing::ElementsAre("msg:1002:worker", "msg:1001", "msg:1002:worker"));
  EXPECT_TRUE(log_.Lines("apply:").empty());
}

using ResetHoldTest = WorkerThreadTest;

TEST_F(ResetHoldTest, EachResetHoldsArrivalsForTenSecondsFromItsOwnStart) {
  OpenFrame(kEveryPage);
  kit::UiLoop::Instance().UseManualClock(true);
  log_.Clear();
  BeginReset_N8PA();
  platform::EmitDeviceEvent(platform::DBT_DEVICEARRIVAL);
  ASSERT_TRUE(PumpUntil([&] { return log_.Has("dev:arrival"); }));
  kit::UiLoop::Instance().AdvanceClock(3000);
  EndReset_N8PA();  // the first reset's callback
  kit::UiLoop::Instance().AdvanceClock(2000);
  BeginReset_N8PA();  // a second reset, 5 s after the first began
  platform::EmitDeviceEvent(platform::DBT_DEVICEARRIVAL);
  ASSERT_TRUE(PumpUntil([&] { return log_.Lines("dev:arrival").size() == 2; }));
  EXPECT_FALSE(log_.Has("msg:1002"));

  kit::UiLoop::Instance().AdvanceClock(app::kResetTimeoutMs - 1);
  EXPECT_EQ(DeviceState_N8PA.resetting.Load(), 1);
  kit::UiLoop::Instance().AdvanceClock(1);
  EXPECT_EQ(DeviceState_N8PA.resetting.Load(), 0);
}

TEST_F(ResetHoldTest, AHoldThatRunsOutWhileAWorkerRunsEndsAfterTheWorker) {
  OpenFrame(kEveryPage);
  kit::UiLoop::Instance().UseManualClock(true);
  BeginReset_N8PA();
  platform::EmitDeviceEvent(platform::DBT_DEVICEARRIVAL);
  ASSERT_TRUE(PumpUntil([&] { return log_.Has("dev:arrival"); }));
  gate_.Close();
  RequestWrite(DeviceFamily::N8PA, 7);
  ASSERT_TRUE(PumpUntil([&] { return log_.Has("apply:N8PA:7"); }));
  kit::UiLoop::Instance().AdvanceClock(app::kResetTimeoutMs);
  EXPECT_EQ(DeviceState_N8PA.resetting.Load(), 1);  // the worker may be beginning another
  gate_.Open();
  ASSERT_TRUE(PumpUntil([&] { return frame_->GetProgressPopup() == nullptr; }));
  EXPECT_EQ(DeviceState_N8PA.resetting.Load(), 0);
}

// ---- Library callbacks ----

struct CallbackCase {
  const char* name;
  DeviceFamily family;
};

class DeviceCallbackTest : public WorkerThreadTest {
 protected:
  void TearDown() override {
    for (DeviceFamily f : kAllFamilies) device_callbacks::SetChangeHandler(f, {});
    device_callbacks::SetResetHandler({});
    WorkerThreadTest::TearDown();
  }
  void ListenForChanges(DeviceFamily family) {
    ASSERT_TRUE(device_callbacks::RegisterChangeCallback(family));
    device_callbacks::SetChangeHandler(family, [this](const device_callbacks::ChangeReport& report) {
      log_.Add("change:" + Code(report.family) + ":" + std::to_string(report.keyMode) +
               (kit::UiLoop::Instance().IsUiThread() ? ":ui" : ":library"));
    });
  }
};

class DeviceCallbackFamilyTest : public DeviceCallbackTest, public ::testing::WithParamInterface<CallbackCase> {};

TEST_P(DeviceCallbackFamilyTest, AProfileTheDeviceChangesReachesItsHandlerOnTheUiThread) {
  const DeviceFamily family = GetParam().family;
  OpenFrame(kEveryPage);
  ListenForChanges(family);
  EMU(family, emu_device_change_profile)(1);
  ASSERT_TRUE(PumpUntil([&] { return !log_.Lines("change:").empty(); }));
  EXPECT_THAT(log_.Lines("change:"), ElementsAre("change:" + Code(family) + ":1:ui"));
}

INSTANTIATE_TEST_SUITE_P(Families, DeviceCallbackFamilyTest,
                         ::testing::Values(CallbackCase{"T2W", DeviceFamily::T2W},
                                           CallbackCase{"N8PA", DeviceFamily::N8PA},
                                           CallbackCase{"N8PC", DeviceFamily::N8PC},
                                           CallbackCase{"N8RB", DeviceFamily::N8RB}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DeviceCallbackTest, ACallbackDuringAWorkerIsHandledAfterItsEndMessage) {
  OpenFrame(kEveryPage);
  ListenForChanges(DeviceFamily::N8PC);
  log_.Clear();
  gate_.Close();
  RequestWrite(DeviceFamily::N8PC, 3);
  ASSERT_TRUE(PumpUntil([&] { return log_.Has("apply:N8PC:3"); }));
  EMU(DeviceFamily::N8PC, emu_device_change_profile)(2);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  kit::UiLoop::Instance().PumpUntilIdle();
  EXPECT_TRUE(log_.Lines("change:").empty());

  gate_.Open();
  ASSERT_TRUE(PumpUntil([&] { return !log_.Lines("change:").empty(); }));
  EXPECT_LT(IndexOf("msg:1002:worker"), IndexOf("change:N8PC:2:ui"));
}

TEST_F(DeviceCallbackTest, TheN8PAResetReportReachesItsHandlerOnTheUiThread) {
  OpenFrame(kEveryPage);
  std::vector<int32_t> statuses;
  bool onUiThread = false;
  device_callbacks::SetResetHandler([&](const device_callbacks::ResetReport& report) {
    statuses.push_back(report.status);
    onUiThread = kit::UiLoop::Instance().IsUiThread();
  });
  EMU(DeviceFamily::N8PA, emu_set_restart_ms)(20);
  ASSERT_TRUE(DLLFunctionManager::GetInstance().OpenDevice(DeviceFamily::N8PA));
  ASSERT_EQ(DLLFunctionManager::GetInstance().Call_Devcie_Set_Report_Rate_N8PA(1), 0);
  ASSERT_TRUE(device_callbacks::RegisterResetCallback());
  ASSERT_TRUE(PumpUntil([&] { return !statuses.empty(); }));
  EXPECT_THAT(statuses, ElementsAre(0));
  EXPECT_TRUE(onUiThread);
}

// ---- Macro recordings ----

// A panel's recording, as the panels tell the main window of it.
class RecordingHoldTest : public DeviceCallbackTest {
 protected:
  void Record(bool recording) { pages::SendMacroRecording(&frame_->GetPaintManager(), recording); }
  // Gives the window, and the threads it would start, time to do what they would.
  static void Settle() {
    kit::UiLoop::Instance().PumpUntilIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kit::UiLoop::Instance().PumpUntilIdle();
  }
  // What the worker ran and what it told the window, in order.
  std::vector<std::string> WorkerLines() const {
    std::vector<std::string> lines;
    for (const std::string& line : log_.Lines()) {
      if (line.starts_with("msg:") || line.starts_with("read:") || line.starts_with("apply:") ||
          line.starts_with("work:") || line.starts_with("done:")) {
        lines.push_back(line);
      }
    }
    return lines;
  }
  static std::string OnThread(const std::string& what) {
    return what + (kit::UiLoop::Instance().IsUiThread() ? ":ui" : ":worker");
  }
};

TEST_F(RecordingHoldTest, ArrivalsAndChangeReportsDuringARecordingAreHandledOnceAfterItsStop) {
  EMU(DeviceFamily::N8PC, emu_unplug)();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  OpenFrame(kEveryPage);
  ASSERT_EQ(frame_->Page(DeviceFamily::N8PC)->connected, 0);
  ListenForChanges(DeviceFamily::N8PA);
  log_.Clear();

  Record(true);
  EMU(DeviceFamily::N8PC, emu_plug)();
  ASSERT_TRUE(PumpUntil([&] { return log_.Has("dev:arrival"); }));
  platform::EmitDeviceEvent(platform::DBT_DEVICEARRIVAL);
  ASSERT_TRUE(PumpUntil([&] { return log_.Lines("dev:arrival").size() >= 2; }));
  EMU(DeviceFamily::N8PA, emu_device_change_profile)(1);
  EMU(DeviceFamily::N8PA, emu_device_change_profile)(2);
  Settle();
  EXPECT_THAT(WorkerLines(), IsEmpty()) << "nothing reads a device while the user records";
  EXPECT_THAT(log_.Lines("change:"), IsEmpty());
  EXPECT_EQ(frame_->Page(DeviceFamily::N8PC)->connected, 0);

  Record(false);
  ASSERT_TRUE(PumpUntil([&] {
    return frame_->Page(DeviceFamily::N8PC)->connected == 1 && frame_->DeviceWorkerIdle() &&
           !log_.Lines("change:").empty();
  }));
  Settle();
  EXPECT_THAT(log_.Lines("read:"), ElementsAre("read:N8PC:worker")) << "the arrivals are read once";
  EXPECT_THAT(log_.Lines("msg:1002"), ElementsAre("msg:1002:worker")) << "by one worker";
  EXPECT_THAT(log_.Lines("change:"), ElementsAre("change:N8PA:2:ui")) << "the last report stands for both";
}

TEST_F(RecordingHoldTest, WritesAndPanelWorkAskedForDuringARecordingRunAfterItsStopInTheirOrder) {
  OpenFrame(kEveryPage);
  log_.Clear();
  Record(true);
  RequestWrite(DeviceFamily::N8PA, 7);
  pages::SendDeviceWork(&frame_->GetPaintManager(), DeviceFamily::N8PC,
                        pages::DeviceWork{.run = [this] { log_.Add(OnThread("work:N8PC")); },
                                          .done = [this] { log_.Add(OnThread("done:N8PC")); }});
  RequestWrite(DeviceFamily::N8PA, 8);
  Settle();
  EXPECT_THAT(WorkerLines(), IsEmpty());
  EXPECT_FALSE(frame_->DeviceWorkerIdle()) << "the jobs wait";
  EXPECT_EQ(frame_->GetProgressPopup(), nullptr);

  Record(false);
  ASSERT_TRUE(PumpUntil([&] { return frame_->DeviceWorkerIdle() && log_.Lines("apply:").size() == 2; }));
  const std::vector<std::string> ran = WorkerLines();
  std::vector<std::string> jobs;
  std::copy_if(ran.begin(), ran.end(), std::back_inserter(jobs), [](const std::string& l) { return !l.starts_with("msg:"); });
  EXPECT_THAT(jobs, ElementsAre("apply:N8PA:7", "work:N8PC:worker", "done:N8PC:ui", "apply:N8PA:8"));
}

// A job already running when the recording starts runs to its end (the
// library is inside it); the next one waits for the stop.
TEST_F(RecordingHoldTest, AJobRunningWhenARecordingStartsEndsAndTheNextWaitsForTheStop) {
  OpenFrame(kEveryPage);
  log_.Clear();
  gate_.Close();
  RequestWrite(DeviceFamily::N8PA, 1);
  ASSERT_TRUE(PumpUntil([&] { return log_.Has("apply:N8PA:1"); }));
  Record(true);
  RequestWrite(DeviceFamily::N8PA, 2);
  gate_.Open();
  ASSERT_TRUE(PumpUntil([&] { return log_.Has("msg:1002:worker"); }));
  Settle();
  EXPECT_THAT(log_.Lines("apply:"), ElementsAre("apply:N8PA:1"));
  Record(false);
  ASSERT_TRUE(PumpUntil([&] { return frame_->DeviceWorkerIdle() && log_.Lines("apply:").size() == 2; }));
  EXPECT_THAT(log_.Lines("apply:"), ElementsAre("apply:N8PA:1", "apply:N8PA:2"));
}

struct RecordingCountCase : testsupport::NamedCase {
  std::vector<bool> signals;  // started (true) and stopped (false), in order
  int running;                // recordings that run afterwards
};

class RecordingCountTest : public RecordingHoldTest, public ::testing::WithParamInterface<RecordingCountCase> {};

// A write waits while any recording runs and follows the last stop; a stop
// of no recording (a panel that goes after its stop) counts for nothing.
TEST_P(RecordingCountTest, AWriteWaitsForTheLastRecordingToStop) {
  const RecordingCountCase& c = GetParam();
  OpenFrame(kEveryPage);
  log_.Clear();
  for (bool recording : c.signals) Record(recording);
  EXPECT_EQ(frame_->MacroRecordings(), c.running);
  RequestWrite(DeviceFamily::N8PA, 5);
  for (int i = 0; i < c.running; ++i) {
    Settle();
    EXPECT_THAT(log_.Lines("apply:"), IsEmpty()) << "with " << c.running - i << " recording(s) running";
    Record(false);
  }
  ASSERT_TRUE(PumpUntil([&] { return frame_->DeviceWorkerIdle() && !log_.Lines("apply:").empty(); }));
  EXPECT_THAT(log_.Lines("apply:"), ElementsAre("apply:N8PA:5"));
  EXPECT_EQ(frame_->MacroRecordings(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Signals, RecordingCountTest,
    ::testing::Values(RecordingCountCase{{"NoRecording"}, {}, 0},
                      RecordingCountCase{{"StartedAndStopped"}, {true, false}, 0},
                      RecordingCountCase{{"TwoStartedOneStopped"}, {true, true, false}, 1},
                      RecordingCountCase{{"TwoStartedTwoStopped"}, {true, true, false, false}, 0},
                      RecordingCountCase{{"AStopWithoutStartThenAStart"}, {false, true}, 1},
                      RecordingCountCase{{"MoreStopsThanStartsThenAStart"}, {true, false, false, false, true}, 1}),
    testsupport::CaseName());

}  // namespace
}  // namespace apptest
