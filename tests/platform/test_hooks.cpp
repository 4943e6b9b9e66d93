// Low-level input hooks: chain order, changes to the chain while an event is
// on its way, and events raised on other threads.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/Hooks.h"
#include "platform/UiBridge.h"

namespace {

using platform::HookHandle;

// A stand-in UI thread: tasks wait here until the test pumps them.
class TaskQueue {
 public:
  // A source thread may add a task while the test thread pumps, so both ends of the queue go
  // through the same lock.
  void Post(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  // Runs tasks in the order they were posted and returns how many ran, 0 for an empty queue. A
  // task posted by a running task is taken by the same call, because the queue is looked at again
  // after each one.
  size_t Pump() {
    size_t ran = 0;
    for (;;) {
      std::function<void()> task;
      {
        // The lock covers only the removal. The task runs after this block ends, since std::mutex
        // is not recursive and a task that called Post would otherwise lock it a second time.
        std::lock_guard lock(mutex_);
        if (tasks_.empty()) return ran;
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
      task();
      ++ran;
    }
  }
  size_t Size() {
    std::lock_guard lock(mutex_);
    return tasks_.size();
  }

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
};

// One call of a hook made by Install, with the message it got as w and the thread it ran on.
struct Seen {
  std::string hook;
  uintptr_t msg;
  std::thread::id thread;
};

class HookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Read once here, on the test thread, and copied into the bridge. Asked for inside the
    // callback, the id would match on every thread.
    const std::thread::id ui = std::this_thread::get_id();
    platform::SetUiBridge({nullptr, [this](std::function<void()> task) { queue_.Post(std::move(task)); },
                           [ui] { return std::this_thread::get_id() == ui; }});
  }
  // The hooks go first, so tasks still queued no longer reach them when Pump runs. The bridge must
  // be cleared here because its callback holds a pointer to this fixture. A handle that a test has
  // already removed may still be listed; unhooking it again just returns false.
  void TearDown() override {
    for (HookHandle h : installed_) platform::UnhookWindowsHookEx(h);
    queue_.Pump();
    platform::SetUiBridge({});
    platform::UseVirtualClock(false);
  }

  // A hook that notes the event and passes it on, as the program's hooks do.
  HookHandle Install(int kind, const std::string& name, std::function<void()> also = nullptr) {
    // The hook needs its own handle to pass the event on, but the handle exists only once
    // SetWindowsHookEx returns. The lambda therefore shares a cell that starts at 0 and is filled
    // by the assignment. Capturing a plain handle by value would keep the 0, and a local by
    // reference would dangle after Install returns.
    auto handle = std::make_shared<HookHandle>(0);
    *handle = platform::SetWindowsHookEx(kind, [this, name, handle, also](int code, uintptr_t w, intptr_t l) {
      {
        // Released before CallNextHookEx, because the older hook runs inside that call and takes
        // the same mutex.
        std::lock_guard lock(seenMutex_);
        seen_.push_back({name, w, std::this_thread::get_id()});
      }
      // Runs after the note and before the event is passed on, so a change made to the chain here
      // is in place when the next hook is looked up.
      if (also) also();
      return platform::CallNextHookEx(*handle, code, w, l);
    });
    installed_.push_back(*handle);
    return *handle;
  }

  std::vector<std::string> Names() {
    std::lock_guard lock(seenMutex_);
    std::vector<std::string> names;
    for (const Seen& s : seen_) names.push_back(s.hook);
    return names;
  }

  TaskQueue queue_;
  std::mutex seenMutex_;
  std::vector<Seen> seen_;
  std::vector<HookHandle> installed_;
};

// The expected order is the reverse of installation: c runs first, and each CallNextHookEx goes
// one hook older, giving c, b, a. The mouse hook is newest of all but stays silent, since the two
// kinds have separate chains.
TEST_F(HookTest, NewestHookRunsFirstAndEachPassesTheEventOn) {
  Install(platform::WH_KEYBOARD_LL, "a");
  Install(platform::WH_KEYBOARD_LL, "b");
  Install(platform::WH_KEYBOARD_LL, "c");
  Install(platform::WH_MOUSE_LL, "mouse");

  platform::DispatchKeyboardEvent(platform::WM_KEYDOWN, 0x41);
  EXPECT_EQ(Names(), (std::vector<std::string>{"c", "b", "a"}));

  seen_.clear();
  platform::DispatchMouseEvent(platform::WM_LBUTTONDOWN);
  EXPECT_EQ(Names(), (std::vector<std::string>{"mouse"}));
  EXPECT_EQ(queue_.Size(), 0u) << "events on the hooks' own thread run at once";
}

TEST_F(HookTest, InstalledHookCountFollowsInstallsAndRemovals) {
  // Counts are compared with this baseline, so hooks that exist outside the test do not matter.
  const size_t before = platform::InstalledHookCount();
  const HookHandle keys = Install(platform::WH_KEYBOARD_LL, "keys");
  Install(platform::WH_MOUSE_LL, "mouse");
  EXPECT_EQ(platform::InstalledHookCount(), before + 2);
  EXPECT_EQ(platform::SetWindowsHookEx(99, [](int, uintptr_t, intptr_t) { return intptr_t{0}; }), 0u);
  EXPECT_EQ(platform::InstalledHookCount(), before + 2) << "a refused install counts nothing";
  EXPECT_TRUE(platform::UnhookWindowsHookEx(keys));
  // The second removal must fail without lowering the count again: before + 2 drops to before + 1,
  // not to before.
  EXPECT_FALSE(platform::UnhookWindowsHookEx(keys));
  EXPECT_EQ(platform::InstalledHookCount(), before + 1);
}

TEST_F(HookTest, CallNextReturnsWhatTheOlderHookAnswersAndZeroAtTheEnd) {
  std::vector<intptr_t> fromNext;
  // Both handles are declared ahead of their hooks and captured by reference, so each lambda reads
  // the value assigned after it was installed.
  HookHandle oldest = 0;
  HookHandle newest = 0;
  oldest = platform::SetWindowsHookEx(platform::WH_MOUSE_LL, [&](int code, uintptr_t w, intptr_t l) {
    fromNext.push_back(platform::CallNextHookEx(oldest, code, w, l));
    return intptr_t{7};
  });
  newest = platform::SetWindowsHookEx(platform::WH_MOUSE_LL, [&](int code, uintptr_t w, intptr_t l) {
    fromNext.push_back(platform::CallNextHookEx(newest, code, w, l));
    return intptr_t{1};
  });
  // Listed before the assertions, so TearDown removes both hooks even when an ASSERT ends the test
  // early.
  installed_ = {oldest, newest};
  ASSERT_NE(oldest, 0u);
  ASSERT_NE(newest, 0u);
  EXPECT_NE(oldest, newest);

  platform::DispatchMouseEvent(platform::WM_MOUSEMOVE, 0, 3, 4);
  // The inner call finishes first. The oldest hook has nothing after it and notes 0, then returns
  // 7, which the newest hook notes. The newest hook's own 1 goes back to the dispatcher and is not
  // in the list.
  EXPECT_EQ(fromNext, (std::vector<intptr_t>{0, 7}));
  EXPECT_EQ(platform::CallNextHookEx(0, platform::HC_ACTION, platform::WM_MOUSEMOVE, 0), 0);
}

TEST_F(HookTest, HooksReceiveTheMessageAndItsData) {
  // With virtual time nothing advances between the dispatches, so every event can be checked
  // against one exact timestamp.
  platform::UseVirtualClock(true);
  platform::AdvanceVirtualClock(1234);
  const uint32_t now = static_cast<uint32_t>(platform::MillisecondClock());

  std::vector<platform::KeyboardHookData> keys;
  std::vector<uintptr_t> keyMsgs;
  installed_.push_back(platform::SetWindowsHookEx(platform::WH_KEYBOARD_LL, [&](int code, uintptr_t w, intptr_t l) {
    EXPECT_EQ(code, platform::HC_ACTION);
    keyMsgs.push_back(w);
    // l holds the address of the event data. The record is copied, so the later checks do not
    // depend on how long that address stays valid.
    keys.push_back(*reinterpret_cast<const platform::KeyboardHookData*>(l));
    return intptr_t{0};
  }));
  // Only the message and key are dispatched, so the flags must be worked out from the message:
  // WM_SYSKEYUP, for instance, has to arrive with both LLKHF_UP and LLKHF_ALTDOWN set.
  const struct {
    uint32_t msg;
    uint32_t vk;
    uint32_t flags;
  } keyCases[] = {
      {platform::WM_KEYDOWN, 0x41, 0},
      {platform::WM_KEYUP, 0x41, platform::LLKHF_UP},
      {platform::WM_SYSKEYDOWN, 0x73, platform::LLKHF_ALTDOWN},
      {platform::WM_SYSKEYUP, 0x73, platform::LLKHF_UP | platform::LLKHF_ALTDOWN},
  };
  for (const auto& c : keyCases) platform::DispatchKeyboardEvent(c.msg, c.vk);
  // A fatal check, because the loop below indexes both vectors by position.
  ASSERT_EQ(keys.size(), std::size(keyCases));
  for (size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(keyMsgs[i], keyCases[i].msg);
    EXPECT_EQ(keys[i].vkCode, keyCases[i].vk);
    EXPECT_EQ(keys[i].flags, keyCases[i].flags);
    EXPECT_EQ(keys[i].time, now);
  }

  std::vector<platform::MouseHookData> moves;
  std::vector<uintptr_t> mouseMsgs;
  installed_.push_back(platform::SetWindowsHookEx(platform::WH_MOUSE_LL, [&](int, uintptr_t w, intptr_t l) {
    mouseMsgs.push_back(w);
    moves.push_back(*reinterpret_cast<const platform::MouseHookData*>(l));
    return intptr_t{0};
  }));
  // The data must arrive unchanged, with wheel steps and button numbers in the high 16 bits: 120
  // << 16 is 7864320. The x of -5 checks that coordinates keep their sign.
  const struct {
    uint32_t msg;
    uint32_t data;
    int x, y;
  } mouseCases[] = {
      {platform::WM_MOUSEMOVE, 0, 10, 20},
      {platform::WM_RBUTTONUP, 0, -5, 7},
      {platform::WM_MOUSEWHEEL, 120u << 16, 0, 0},
      {platform::WM_XBUTTONDOWN, platform::XBUTTON1 << 16, 1, 1},
      {platform::WM_XBUTTONUP, platform::XBUTTON2 << 16, 2, 2},
  };
  for (const auto& c : mouseCases) platform::DispatchMouseEvent(c.msg, c.data, c.x, c.y);
  ASSERT_EQ(moves.size(), std::size(mouseCases));
  for (size_t i = 0; i < moves.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(mouseMsgs[i], mouseCases[i].msg);
    EXPECT_EQ(moves[i].mouseData, mouseCases[i].data);
    EXPECT_EQ(moves[i].x, mouseCases[i].x);
    EXPECT_EQ(moves[i].y, mouseCases[i].y);
    EXPECT_EQ(moves[i].time, now);
  }
}

TEST_F(HookTest, UnknownKindsEmptyProcsAndStaleHandlesAreRefused) {
  EXPECT_EQ(platform::SetWindowsHookEx(2, [](int, uintptr_t, intptr_t) { return intptr_t{0}; }), 0u);
  EXPECT_EQ(platform::SetWindowsHookEx(platform::WH_KEYBOARD_LL, nullptr), 0u);
  const HookHandle h = Install(platform::WH_KEYBOARD_LL, "a");
  EXPECT_TRUE(platform::UnhookWindowsHookEx(h));
  EXPECT_FALSE(platform::UnhookWindowsHookEx(h));
  EXPECT_FALSE(platform::UnhookWindowsHookEx(0));
  // The only hook that was accepted has been removed, so this event must reach nobody.
  platform::DispatchKeyboardEvent(platform::WM_KEYDOWN, 0x41);
  EXPECT_TRUE(Names().empty());
}

TEST_F(HookTest, AHookThatRemovesItselfStillPassesThisEventOnAndHearsNoMore) {
  Install(platform::WH_KEYBOARD_LL, "older");
  HookHandle self = 0;
  // self is captured by reference because Install has not returned yet when the lambda is made. By
  // the time the hook calls CallNextHookEx its handle is already stale, and the event must still
  // find the older hook.
  self = Install(platform::WH_KEYBOARD_LL, "once", [&] { EXPECT_TRUE(platform::UnhookWindowsHookEx(self)); });
  Install(platform::WH_KEYBOARD_LL, "newer");

  platform::DispatchKeyboardEvent(platform::WM_KEYDOWN, 0x41);
  platform::DispatchKeyboardEvent(platform::WM_KEYUP, 0x41);
  // The key down gives newer, once, older; the key up gives newer, older.
  EXPECT_EQ(Names(), (std::vector<std::string>{"newer", "once", "older", "newer", "older"}));
}

TEST_F(HookTest, ChangesToTheChainDuringAnEventTakeEffectAtOnce) {
  // The newest hook drops an older one and adds a newer one while the event runs:
  // the dropped hook is skipped right away, the added one starts with the next event.
  const HookHandle doomed = Install(platform::WH_MOUSE_LL, "doomed");
  Install(platform::WH_MOUSE_LL, "survivor");
  bool changed = false;
  Install(platform::WH_MOUSE_LL, "changer", [&] {
    // The changer also hears the second event. Without this guard it would unhook the doomed hook
    // again, which returns false, and install a second "added".
    if (changed) return;
    changed = true;
    EXPECT_TRUE(platform::UnhookWindowsHookEx(doomed));
    Install(platform::WH_MOUSE_LL, "added");
  });

  platform::DispatchMouseEvent(platform::WM_LBUTTONDOWN);
  EXPECT_EQ(Names(), (std::vector<std::string>{"changer", "survivor"}));
  seen_.clear();
  platform::DispatchMouseEvent(platform::WM_LBUTTONUP);
  EXPECT_EQ(Names(), (std::vector<std::string>{"added", "changer", "survivor"}));
}

TEST_F(HookTest, EventsFromAnotherThreadRunOnTheInstallingThreadInOrder) {
  Install(platform::WH_KEYBOARD_LL, "a");
  Install(platform::WH_KEYBOARD_LL, "b");
  std::thread source([] {
    platform::DispatchKeyboardEvent(platform::WM_KEYDOWN, 0x41);
    platform::DispatchKeyboardEvent(platform::WM_KEYUP, 0x41);
  });
  // Joining before the checks means both events have been posted, and seen_ can then be read
  // without the lock.
  source.join();
  EXPECT_TRUE(Names().empty()) << "nothing may run on the source thread";
  // Two tasks for four hook calls: one task carries a whole event through the chain, which is why
  // the names alternate b, a, b, a.
  EXPECT_EQ(queue_.Pump(), 2u);

  ASSERT_EQ(seen_.size(), 4u);
  const std::vector<std::string> names{"b", "a", "b", "a"};
  const std::vector<uintptr_t> msgs{platform::WM_KEYDOWN, platform::WM_KEYDOWN, platform::WM_KEYUP,
                                    platform::WM_KEYUP};
  for (size_t i = 0; i < seen_.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen_[i].hook, names[i]);
    EXPECT_EQ(seen_[i].msg, msgs[i]);
    EXPECT_EQ(seen_[i].thread, std::this_thread::get_id());
  }
}

TEST_F(HookTest, WithoutAUiTheEventRunsOnTheSourceThread) {
  // Replaces the bridge from SetUp, so there is no queue to post to and no thread to compare with.
  platform::SetUiBridge({});
  Install(platform::WH_MOUSE_LL, "a");
  std::thread::id source;
  std::thread t([&] {
    source = std::this_thread::get_id();
    platform::DispatchMouseEvent(platform::WM_MOUSEMOVE);
  });
  // The join also makes the other thread's writes to source and seen_ visible here.
  t.join();
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].thread, source);
}

}  // namespace
