/*
 * Runs the UI thread's work from a task queue, a set of timers and an optional waiter, with one
 * mutex over the shared state. Post adds a task and wakes the loop if it sleeps. RunUntil takes
 * one piece of work per turn, tasks before timers before the waiter's input, and sleeps in
 * WaitForWork when it finds none. Tasks and ticks run with the mutex released, so they may post,
 * add timers or start a nested RunUntil.
 */
#include "kit/UiLoop.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <future>

#include "kit/ThreadCheck.h"
#include "kit/Window.h"
#include "platform/UiBridge.h"

namespace kit {

bool IsUiThread() { return UiLoop::Instance().IsUiThread(); }

void ReportWrongThread(const char* function, const char* file, int line) {
  std::fprintf(stderr, "kit: %s called off the UI thread (%s:%d)\n", function, file, line);
  std::fflush(stderr);
  std::abort();
}

UiLoop& UiLoop::Instance() {
  static UiLoop& loop = [] () -> UiLoop& {
    // Never freed: worker and device library threads may still post to the
    // loop while the process ends.
    static UiLoop* const instance = new UiLoop;
    // The platform layer reaches windows and the UI thread through the loop.
    platform::SetUiBridge({
        [](platform::WindowHandle window, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
          return CWindowWnd::PostMessage(window, msg, wParam, lParam);
        },
        [](std::function<void()> task) { Instance().Post(std::move(task)); },
        [] { return Instance().IsUiThread(); },
    });
    return *instance;
  }();
  return loop;
}

UiLoop::UiLoop() : uiThread_(std::this_thread::get_id()), start_(std::chrono::steady_clock::now()) {}

// The timer counter is not reset, so an id handed out earlier cannot match a timer added later.
void UiLoop::Rebind() {
  std::lock_guard lock(mutex_);
  uiThread_.store(std::this_thread::get_id());
  tasks_.clear();
  timers_.clear();
  quit_ = false;
  quitCode_ = 0;
  manualClock_ = false;
  manualNow_ = 0;
}

bool UiLoop::IsUiThread() const { return std::this_thread::get_id() == uiThread_.load(); }

// Clearing the flag gives the waiter to one caller, which then wakes it. The shared pointer keeps
// it alive for that Wake even if SetWaiter replaces it meanwhile.
std::shared_ptr<UiLoop::IWaiter> UiLoop::TakeSleeperLocked() {
  if (!sleepingInWaiter_) return nullptr;
  sleepingInWaiter_ = false;  // one wake ends the sleep
  return waiter_;
}

void UiLoop::SetWaiter(std::shared_ptr<IWaiter> waiter) {
  std::lock_guard lock(mutex_);
  waiter_ = std::move(waiter);
  sleepingInWaiter_ = false;
}

void UiLoop::Post(Task task) {
  std::shared_ptr<IWaiter> sleeper;
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    sleeper = TakeSleeperLocked();
  }
  wake_.notify_all();
  if (sleeper) sleeper->Wake();
}

// The caller blocks until the loop reaches the task, so it must not hold a lock that queued work
// needs. An exception from fn is rethrown by get.
void UiLoop::RunSync(const Task& fn) {
  if (IsUiThread()) {
    fn();
    return;
  }
  std::promise<void> done;
  auto finished = done.get_future();
  Post([this, &fn, &done] {
    // A counter and not a flag: fn may run a nested loop that takes another waited task, which
    // makes the depth 2 and then 1 again.
    ++waitedTaskDepth_;
    try {
      fn();
      --waitedTaskDepth_;
      done.set_value();
    } catch (...) {
      --waitedTaskDepth_;
      done.set_exception(std::current_exception());
    }
  });
  finished.get();
}

void UiLoop::RunAsync(Task fn) {
  if (IsUiThread()) {
    fn();
  } else {
    Post(std::move(fn));
  }
}

void UiLoop::Quit(int code) {
  std::shared_ptr<IWaiter> sleeper;
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
    quitCode_ = code;
    sleeper = TakeSleeperLocked();
  }
  wake_.notify_all();
  if (sleeper) sleeper->Wake();
}

bool UiLoop::QuitRequested() const {
  std::lock_guard lock(mutex_);
  return quit_;
}

uint64_t UiLoop::NowMs() const {
  std::lock_guard lock(mutex_);
  if (manualClock_) return manualNow_;
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count());
}

void UiLoop::UseManualClock(bool manual) {
  std::lock_guard lock(mutex_);
  // Freezes at the current reading, so due times already set keep their distance. A repeated call
  // keeps the time reached.
  if (manual && !manualClock_) {
    manualNow_ = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count());
  }
  manualClock_ = manual;
}

void UiLoop::AdvanceClock(uint64_t ms) {
  uint64_t target = 0;
  {
    std::lock_guard lock(mutex_);
    target = manualNow_ + ms;
  }
  // Step from one due time to the next so a periodic timer ticks once per period.
  for (;;) {
    // With a timer of period 100 due at 100 and an advance from 0 to 250, the clock stops at 100
    // and 200 for a tick each, then the next due time of 300 ends the loop at 250.
    PumpUntilIdle();
    std::lock_guard lock(mutex_);
    uint64_t next = UINT64_MAX;
    for (const auto& [id, t] : timers_) next = std::min(next, t.due);
    if (next > target) {
      manualNow_ = target;
      break;
    }
    manualNow_ = std::max(manualNow_, next);
  }
  PumpUntilIdle();
}

UiLoop::TimerId UiLoop::AddTimer(uint32_t periodMs, Task tick) {
  const uint64_t now = NowMs();
  std::shared_ptr<IWaiter> sleeper;
  TimerId id = 0;
  {
    std::lock_guard lock(mutex_);
    id = nextTimer_++;
    // A period of 0 makes the first tick due at once and later ones 1 ms apart. A stored 0 would
    // keep the timer due without end.
    timers_[id] = Timer{now + periodMs, periodMs == 0 ? 1u : periodMs, std::move(tick)};
    sleeper = TakeSleeperLocked();
  }
  wake_.notify_all();
  if (sleeper) sleeper->Wake();
  return id;
}

void UiLoop::RemoveTimer(TimerId id) {
  std::lock_guard lock(mutex_);
  timers_.erase(id);
}

bool UiLoop::RunOneReady() {
  Task task;
  {
    std::lock_guard lock(mutex_);
    if (tasks_.empty()) return false;
    // Taken off the queue before it runs, so a nested loop inside the task goes on with the next
    // one.
    task = std::move(tasks_.front());
    tasks_.pop_front();
  }
  task();
  return true;
}

bool UiLoop::RunOneDueTimer() {
  const uint64_t now = NowMs();
  Task tick;
  {
    std::lock_guard lock(mutex_);
    auto due = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
      if (it->second.due <= now && (due == timers_.end() || it->second.due < due->second.due)) due = it;
    }
    if (due == timers_.end()) return false;
    // With period 100, due at 100 and the time at 350, the real clock sets 450 and drops the
    // missed ticks, while the manual clock sets 200 so that they still run. Set before the tick,
    // so a nested loop inside it does not repeat it at once.
    due->second.due = manualClock_ ? due->second.due + due->second.period : now + due->second.period;
    tick = due->second.tick;  // copy: the tick may remove its own timer
  }
  tick();
  return true;
}

void UiLoop::WaitForWork() {
  std::unique_lock lock(mutex_);
  if (!tasks_.empty() || quit_) return;
  if (waiter_) {
    // Sleep in the waiter until input, a post or the next due timer.
    int timeoutMs = -1;
    if (!timers_.empty() && !manualClock_) {
      uint64_t next = UINT64_MAX;
      for (const auto& [id, t] : timers_) next = std::min(next, t.due);
      const auto now = static_cast<uint64_t>(
          std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count());
      if (next <= now) return;
      timeoutMs = static_cast<int>(std::min<uint64_t>(next - now, INT32_MAX));
    }
    std::shared_ptr<IWaiter> waiter = waiter_;
    // Set under the same lock that found no work. A post after the unlock sees the flag and calls
    // Wake, which ends even a Wait not yet begun; otherwise that task could sit until other input
    // came.
    sleepingInWaiter_ = true;
    lock.unlock();
    waiter->Wait(timeoutMs);
    lock.lock();
    sleepingInWaiter_ = false;
    return;
  }
  if (timers_.empty() || manualClock_) {
    wake_.wait(lock, [this] { return !tasks_.empty() || quit_ || (!timers_.empty() && !manualClock_); });
    return;
  }
  uint64_t next = UINT64_MAX;
  for (const auto& [id, t] : timers_) next = std::min(next, t.due);
  const auto deadline = start_ + std::chrono::milliseconds(next);
  wake_.wait_until(lock, deadline, [this] { return !tasks_.empty() || quit_; });
}

bool UiLoop::RunUntil(const std::function<bool()>& done) {
  while (!done()) {
    // The flag stays set here, so enclosing loops end as well; Run clears it when the outermost
    // one returns.
    if (QuitRequested()) return false;
    if (RunOneReady()) continue;
    if (RunOneDueTimer()) continue;
    if (DispatchWaiter()) continue;
    WaitForWork();
  }
  return true;
}

bool UiLoop::DispatchWaiter() {
  std::shared_ptr<IWaiter> waiter;
  {
    std::lock_guard lock(mutex_);
    waiter = waiter_;
  }
  return waiter && waiter->Dispatch();
}

int UiLoop::Run() {
  RunUntil([] { return false; });
  std::lock_guard lock(mutex_);
  quit_ = false;
  return quitCode_;
}

size_t UiLoop::PumpUntilIdle(size_t limit) {
  size_t ran = 0;
  // The limit ends a pump whose tasks keep posting new ones, so a result equal to it can mean that
  // work is left.
  while (ran < limit) {
    if (RunOneReady() || RunOneDueTimer()) {
      ++ran;
      continue;
    }
    break;
  }
  return ran;
}

}  // namespace kit
