// Controls belong to the UI thread: the kit's setters, invalidation, layout
// and synchronous notifications end the process when another thread calls
// them; posting and waiting for the UI thread stay open to every thread.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "kit/Container.h"
#include "kit/Controls.h"
#include "kit/ThreadCheck.h"
#include "kit/Window.h"

namespace {

using kit::UiLoop;

// A bare window with a page on it, so invalidation and layout reach a window.
class Frame : public kit::CWindowWnd {
 public:
  base::CWideString GetWindowClassName() const override { return u"KelvorinThreadFrame"; }
};

// Rebind runs on the thread that runs the test, before and after each one. The tests count on that
// thread being the UI thread, so a thread started by OnOtherThread is by contrast a foreign one.
class ThreadCheckTest : public ::testing::Test {
 protected:
  void SetUp() override { UiLoop::Instance().Rebind(); }
  void TearDown() override { UiLoop::Instance().Rebind(); }

  // Runs `fn` on a thread of its own and waits for it.
  static void OnOtherThread(const std::function<void()>& fn) { std::thread(fn).join(); }
};

// One row of the table below. `name` becomes the suffix of the generated test, so it has to be
// unique and hold only characters a test name may have. `function` goes into the pattern matched
// against the dying process's error output.
struct OffThreadCase {
  const char* name;
  std::function<void(kit::CPaintManagerUI&, kit::CLabelUI&)> call;
  const char* function;  // what the message names
};

class ThreadCheckDeathTest : public ThreadCheckTest, public ::testing::WithParamInterface<OffThreadCase> {};

TEST_P(ThreadCheckDeathTest, ACallOffTheUiThreadEndsTheProcessNamingIt) {
#if !KELVORIN_THREAD_CHECKS
  // GTEST_SKIP returns from the test body. Without the checks the call would simply come back, and
  // EXPECT_DEATH would report a failure.
  GTEST_SKIP() << "built without KELVORIN_THREAD_CHECKS";
#endif
  // The statement starts a thread, so the child is launched afresh instead of merely forked from a
  // process that may already run several threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const OffThreadCase& c = GetParam();
  // The controls are built inside the statement, hence only in the child process and on its UI
  // thread. That leaves the call on the other thread as the one that can trip the check. If it
  // returned, the statement would run to its end and the test would fail.
  EXPECT_DEATH(
      {
        kit::CPaintManagerUI manager;
        auto* root = new kit::CContainerUI;
        auto* label = new kit::CLabelUI;
        root->Add(label);
        manager.AttachDialog(root);
        OnOtherThread([&] { c.call(manager, *label); });
      },
      std::string(c.function) + " called off the UI thread");
}

INSTANTIATE_TEST_SUITE_P(
    Calls, ThreadCheckDeathTest,
    ::testing::Values(
        OffThreadCase{"SetText", [](kit::CPaintManagerUI&, kit::CLabelUI& l) { l.SetText(u"x"); }, "SetText"},
        OffThreadCase{"SetVisible", [](kit::CPaintManagerUI&, kit::CLabelUI& l) { l.SetVisible(false); },
                      "SetVisible"},
        OffThreadCase{"SetEnabled", [](kit::CPaintManagerUI&, kit::CLabelUI& l) { l.SetEnabled(false); },
                      "SetEnabled"},
        OffThreadCase{"Invalidate", [](kit::CPaintManagerUI&, kit::CLabelUI& l) { l.Invalidate(); }, "Invalidate"},
        OffThreadCase{"RequestLayout", [](kit::CPaintManagerUI&, kit::CLabelUI& l) { l.RequestLayout(); },
                      "RequestLayout"},
        OffThreadCase{"SetPos", [](kit::CPaintManagerUI&, kit::CLabelUI& l) { l.SetPos({0, 0, 5, 5}); }, "SetPos"},
        OffThreadCase{"LayoutIfNeeded", [](kit::CPaintManagerUI& m, kit::CLabelUI&) { m.LayoutIfNeeded(); },
                      "LayoutIfNeeded"},
        OffThreadCase{"SendNotification",
                      [](kit::CPaintManagerUI& m, kit::CLabelUI& l) { m.SendNotification(&l, u"click"); },
                      "SendNotification"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ThreadCheckTest, OtherThreadsReachControlsByWaitingForTheUiThreadOrByPosting) {
  kit::CPaintManagerUI manager;
  auto* root = new kit::CContainerUI;
  auto* label = new kit::CLabelUI;
  root->Add(label);
  manager.AttachDialog(root);
  // Written by the worker and polled by the UI thread, so it has to be atomic.
  std::atomic<bool> done{false};
  std::thread worker([&] {
    EXPECT_FALSE(kit::IsUiThread());
    // RunSync holds the worker until the UI thread has run the lambda. The UI thread must
    // therefore pump meanwhile; joining first would leave each thread waiting for the other.
    UiLoop::Instance().RunSync([&] { label->SetText(u"synchronous"); });
    // The last argument asks for posting. Sent synchronously from here, the same notification
    // would end the process, as the SendNotification row above shows.
    manager.SendNotification(label, u"queued", 0, 0, true);
    done = true;
  });
  while (!done) {
    UiLoop::Instance().PumpUntilIdle();
    std::this_thread::yield();
  }
  worker.join();
  // The worker may have posted its notification after the loop's last pump, so the queue is
  // emptied once more.
  UiLoop::Instance().PumpUntilIdle();
  EXPECT_TRUE(kit::IsUiThread());
  EXPECT_EQ(label->GetText().ToUtf8(), "synchronous");
}

TEST_F(ThreadCheckTest, AModalWindowLeavesAnOwnerThatWasDisabledDisabled) {
  Frame owner;
  ASSERT_NE(owner.Create(0, u"Main", kit::WS_OVERLAPPEDWINDOW | kit::WS_VISIBLE, 0), 0u);
  for (const bool enabledBefore : {true, false}) {
    SCOPED_TRACE(enabledBefore ? "enabled before" : "disabled before");
    owner.EnableWindow(enabledBefore);
    Frame dialog;
    ASSERT_NE(dialog.Create(owner.GetWindowHandle(), u"Box", kit::WS_POPUP, 0), 0u);
    // Starts as true so that a task that never ran fails the check below.
    bool enabledInside = true;
    // Posted beforehand because RunModal returns only once the dialog is closed; the task runs
    // inside the modal loop, and the value given to Close becomes RunModal's result.
    UiLoop::Instance().Post([&] {
      enabledInside = owner.IsWindowEnabled();
      dialog.Close(1);
    });
    EXPECT_EQ(dialog.RunModal(), 1);
    EXPECT_FALSE(enabledInside);
    EXPECT_EQ(owner.IsWindowEnabled(), enabledBefore);
  }
}

}  // namespace
