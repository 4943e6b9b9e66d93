#pragma once
// The UI thread's loop: one FIFO of tasks that any thread may post to, plus
// timers. Window messages, queued notifications, repaints and timer ticks all
// run from here, on the UI thread, one after another.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace kit {

class UiLoop {
 public:
  using Task = std::function<void()>;
  using TimerId = uint64_t;

  // The loop of the process. The UI thread is the thread that first touched
  // it (normally the one that enters the program), unless Rebind says otherwise.
  static UiLoop& Instance();

  // Makes the calling thread the UI thread and forgets every pending task and
  // timer (used once per test so each starts clean).
  void Rebind();
  bool IsUiThread() const;

  // Queues a task; callable from any thread. Tasks run in the order posted.
  void Post(Task task);
  // Runs `fn` on the UI thread and waits for it. On the UI thread it runs at once.
  void RunSync(const Task& fn);
  // Whether the UI thread is now running a function another thread handed
  // over with RunSync and waits for (UI thread only). What such a function
  // sets off is that thread's doing, not the user's.
  bool InWaitedTask() const { return waitedTaskDepth_ > 0; }
  // Same as Post, but on the UI thread itself the function runs at once.
  void RunAsync(Task fn);

  // Runs until Quit; returns the code given to Quit.
  int Run();
  // Runs tasks and timers until `done` is true (a nested loop, as for modal
  // windows) or Quit was called. Returns false when the quit ended it.
  bool RunUntil(const std::function<bool()>& done);
  void Quit(int code);
  bool QuitRequested() const;

  // Runs every task that is ready now and every timer that is due, until
  // nothing is left. Returns how many tasks and ticks ran.
  size_t PumpUntilIdle(size_t limit = 100000);

  // Timers on the loop's clock. A repeating timer fires every `periodMs`.
  TimerId AddTimer(uint32_t periodMs, Task tick);
  void RemoveTimer(TimerId id);

  // What the loop sleeps on besides its tasks and timers: a desktop
  // presenter's display connection. Installed and removed on the UI thread.
  class IWaiter {
   public:
    virtual ~IWaiter() = default;
    // UI thread, when no task or timer is ready: handles what has arrived
    // (display events); true when it handled anything.
    virtual bool Dispatch() = 0;
    // UI thread: sleeps until input arrives, Wake is called or `timeoutMs`
    // passes (negative: no limit).
    virtual void Wait(int timeoutMs) = 0;
    // Any thread: ends the Wait in progress or makes the next one return at once.
    virtual void Wake() = 0;
  };
  void SetWaiter(std::shared_ptr<IWaiter> waiter);

  // The loop's clock. Tests switch to a manual clock and advance it; due
  // timers then fire from PumpUntilIdle / AdvanceClock.
  uint64_t NowMs() const;
  void UseManualClock(bool manual);
  void AdvanceClock(uint64_t ms);

 private:
  UiLoop();
  bool RunOneReady();
  bool RunOneDueTimer();
  bool DispatchWaiter();
  void WaitForWork();
  // The waiter to wake when the loop sleeps in it; the caller holds the lock.
  std::shared_ptr<IWaiter> TakeSleeperLocked();

  struct Timer {
    uint64_t due;
    uint32_t period;
    Task tick;
  };

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> tasks_;
  std::map<TimerId, Timer> timers_;
  TimerId nextTimer_ = 1;
  std::shared_ptr<IWaiter> waiter_;
  bool sleepingInWaiter_ = false;
  std::atomic<std::thread::id> uiThread_;
  bool quit_ = false;
  int quitCode_ = 0;
  // Read and written on the UI thread only.
  int waitedTaskDepth_ = 0;
  bool manualClock_ = false;
  uint64_t manualNow_ = 0;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace kit
