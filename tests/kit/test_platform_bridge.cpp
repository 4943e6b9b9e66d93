// The platform layer talking to real kit windows and the kit's loop: device
// notices as window messages, input hooks on the UI thread, even while a
// modal dialog runs its own loop.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kit/UiLoop.h"
#include "kit/Window.h"
#include "platform/DeviceEvents.h"
#include "platform/Hooks.h"
#include "platform/UiBridge.h"

namespace {

using base::CWideString;
using kit::CWindowWnd;
using kit::UiLoop;

// Holds the raw message values only. What lParam points at is not copied, so a test that needs it
// has to follow the pointer itself.
struct Message {
  uint32_t msg;
  kit::WPARAM wParam;
  kit::LPARAM lParam;
};

// A real kit window that logs what reaches OnWindowMessage. The class name comes in through the
// constructor, so one test can create several windows and tell them apart in failure traces.
class RecordingWindow : public CWindowWnd {
 public:
  explicit RecordingWindow(CWideString className) : className_(std::move(className)) {}
  CWideString GetWindowClassName() const override { return className_; }

  // The log holds messages of other kinds too, so this picks out the device changes, in the order
  // they arrived.
  std::vector<Message> DeviceChanges() const {
    std::vector<Message> out;
    for (const Message& m : messages_) {
      if (m.msg == platform::WM_DEVICECHANGE) out.push_back(m);
    }
    return out;
  }

 protected:
  kit::LRESULT OnWindowMessage(uint32_t msg, kit::WPARAM wParam, kit::LPARAM lParam) override {
    // Logged before the base class handles it, and the base result is returned unchanged, so
    // recording does not alter how the window behaves.
    messages_.push_back({msg, wParam, lParam});
    return CWindowWnd::OnWindowMessage(msg, wParam, lParam);
  }

 private:
  CWideString className_;
  std::vector<Message> messages_;
};

// Thread and modal state are taken while the hook runs, because neither can be worked out after
// the loop has returned.
struct HookCall {
  std::string hook;
  uintptr_t msg;
  uint32_t code;  // vk or mouseData
  std::thread::id thread;
  bool dialogModal;
};

class PlatformBridge : public ::testing::Test {
 protected:
  void SetUp() override {
    UiLoop::Instance().Rebind();
    ASSERT_TRUE(platform::GetUiBridge().postTask) << "the kit registers the bridge with its loop";
  }
  void TearDown() override {
    // The hook callbacks capture the fixture, so they have to be gone before it is destroyed. A
    // later event would otherwise call into a dead object.
    for (auto h : hooks_) platform::UnhookWindowsHookEx(h);
    for (auto r : registrations_) platform::UnregisterDeviceNotification(r);
    UiLoop::Instance().Rebind();
  }

  void Register(const CWindowWnd& window) {
    const auto r = platform::RegisterDeviceNotification(window.GetWindowHandle());
    // A failed ASSERT leaves only this helper, not the calling test. It still keeps a zero handle
    // out of the list that TearDown walks.
    ASSERT_NE(r, 0u);
    registrations_.push_back(r);
  }

  // A hook as the program writes them: note the event, then pass it on.
  void Hook(int kind, const std::string& name) {
    // The callback needs its own handle to pass events on, but that handle exists only once
    // SetWindowsHookEx returns. The shared slot starts at 0 and is filled by the assignment; a
    // plain copy captured here would stay 0.
    auto self = std::make_shared<platform::HookHandle>(0);
    *self = platform::SetWindowsHookEx(kind, [this, name, self](int code, uintptr_t w, intptr_t l) {
      // l points at a different struct for mouse and keyboard events, and the message number
      // decides which. This relies on keyboard messages being numbered below WM_MOUSEMOVE.
      const uint32_t detail = w >= platform::WM_MOUSEMOVE
                                  ? reinterpret_cast<const platform::MouseHookData*>(l)->mouseData
                                  : reinterpret_cast<const platform::KeyboardHookData*>(l)->vkCode;
      // Noted before CallNextHookEx, so the list shows the order in which the chain is entered.
      // Noting it afterwards would put the older hook first.
      calls_.push_back({name, w, detail, std::this_thread::get_id(), dialog_ != nullptr && dialog_->IsModal()});
      return platform::CallNextHookEx(*self, code, w, l);
    });
    ASSERT_NE(*self, 0u);
    hooks_.push_back(*self);
  }

  std::vector<std::string> CallNames() const {
    std::vector<std::string> names;
    for (const auto& c : calls_) names.push_back(c.hook);
    return names;
  }

  std::vector<platform::HookHandle> hooks_;
  std::vector<platform::DeviceNotifyHandle> registrations_;
  std::vector<HookCall> calls_;  // UI thread only
  // Borrowed, and null except in the modal test. That test clears it before its local dialog is
  // destroyed.
  CWindowWnd* dialog_ = nullptr;
};

TEST_F(PlatformBridge, DeviceNoticesArriveAsWindowMessagesOnceTheLoopRuns) {
  RecordingWindow main(u"KelvorinMain");
  RecordingWindow tray(u"KelvorinTray");
  RecordingWindow other(u"KelvorinOther");
  for (CWindowWnd* w : {static_cast<CWindowWnd*>(&main), static_cast<CWindowWnd*>(&tray),
                        static_cast<CWindowWnd*>(&other)}) {
    ASSERT_NE(w->Create(0, u"", 0, 0), 0u);
  }
  Register(main);
  Register(tray);

  // Our device, then an unrelated HID device from a worker, then a non-interface notice.
  platform::EmitDeviceEvent(platform::DBT_DEVICEARRIVAL);
  // Joined at once, so the worker's removal is sure to be raised second and the expected order
  // below is fixed.
  std::thread([] { platform::EmitDeviceEvent(platform::DBT_DEVICEREMOVECOMPLETE); }).join();
  platform::EmitDeviceEvent(platform::DBT_DEVICEARRIVAL, 2);
  EXPECT_TRUE(main.DeviceChanges().empty()) << "messages wait for the loop";

  UiLoop::Instance().PumpUntilIdle();
  const std::vector<std::pair<uintptr_t, uint32_t>> expected{
      {platform::DBT_DEVICEARRIVAL, platform::DBT_DEVTYP_DEVICEINTERFACE},
      {platform::DBT_DEVICEREMOVECOMPLETE, platform::DBT_DEVTYP_DEVICEINTERFACE},
      {platform::DBT_DEVICEARRIVAL, 2},
  };
  for (const RecordingWindow* w : {&main, &tray}) {
    SCOPED_TRACE(w->GetWindowClassName().ToUtf8());
    const auto got = w->DeviceChanges();
    // An ASSERT rather than an EXPECT, because the loop indexes expected by the size of got.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(got[i].wParam, expected[i].first);
      const auto* header = reinterpret_cast<const platform::DeviceBroadcastHeader*>(got[i].lParam);
      ASSERT_NE(header, nullptr);
      EXPECT_EQ(header->deviceType, expected[i].second);
    }
  }
  // This window was created like the others but never registered, so notices go by registration
  // and not to every window.
  EXPECT_TRUE(other.DeviceChanges().empty());
}

TEST_F(PlatformBridge, ADestroyedRegisteredWindowIsSkippedQuietly) {
  RecordingWindow live(u"KelvorinLive");
  ASSERT_NE(live.Create(0, u"", 0, 0), 0u);
  {
    RecordingWindow gone(u"KelvorinGone");
    ASSERT_NE(gone.Create(0, u"", 0, 0), 0u);
    // The window dies at the end of this block while its registration stays listed until TearDown.
    // The event is therefore raised with one destroyed and one live window registered.
    Register(gone);
  }
  Register(live);
  platform::EmitDeviceEvent(platform::DBT_DEVICEARRIVAL);
  UiLoop::Instance().PumpUntilIdle();
  EXPECT_EQ(live.DeviceChanges().size(), 1u);
}

TEST_F(PlatformBridge, HooksOnTheUiThreadHearWorkerEventsInChainOrder) {
  Hook(platform::WH_KEYBOARD_LL, "older");
  Hook(platform::WH_KEYBOARD_LL, "newer");
  Hook(platform::WH_MOUSE_LL, "mouse");

  std::thread source([] {
    platform::DispatchKeyboardEvent(platform::WM_KEYDOWN, 0x70);
    platform::DispatchMouseEvent(platform::WM_XBUTTONDOWN, platform::XBUTTON2 << 16, 5, 6);
    platform::DispatchKeyboardEvent(platform::WM_KEYUP, 0x70);
  });
  // After the join all three events have been raised, so an empty list shows they are waiting for
  // the loop. It also means the worker is finished before calls_ is read.
  source.join();
  EXPECT_TRUE(calls_.empty());

  UiLoop::Instance().PumpUntilIdle();
  // Key down reaches newer then older, the mouse event reaches its single hook, and key up reaches
  // newer then older again: 2 + 1 + 2 = 5 calls. The events therefore start at indexes 0, 2 and 4.
  EXPECT_EQ(CallNames(), (std::vector<std::string>{"newer", "older", "mouse", "newer", "older"}));
  ASSERT_EQ(calls_.size(), 5u);
  EXPECT_EQ(calls_[0].msg, platform::WM_KEYDOWN);
  EXPECT_EQ(calls_[0].code, 0x70u);
  EXPECT_EQ(calls_[2].msg, platform::WM_XBUTTONDOWN);
  // The button travels in the upper 16 bits of mouseData, so shifting back by 16 undoes the shift
  // made when the event was raised.
  EXPECT_EQ(calls_[2].code >> 16, platform::XBUTTON2);
  EXPECT_EQ(calls_[4].msg, platform::WM_KEYUP);
  for (const auto& c : calls_) EXPECT_EQ(c.thread, std::this_thread::get_id());
}

TEST_F(PlatformBridge, HooksKeepHearingEventsWhileAModalDialogRuns) {
  RecordingWindow frame(u"KelvorinFrame");
  ASSERT_NE(frame.Create(0, u"", 0, 0), 0u);
  RecordingWindow dialog(u"KelvorinModal");
  ASSERT_NE(dialog.Create(frame.GetWindowHandle(), u"", 0, 0), 0u);
  dialog_ = &dialog;
  Hook(platform::WH_MOUSE_LL, "older");
  Hook(platform::WH_MOUSE_LL, "newer");

  // Once the dialog's loop runs, a worker raises input and then asks the loop
  // to close the dialog; the close queues behind the events.
  std::thread source;
  // Posted before RunModal, so the task first gets its turn inside the dialog's own loop. Starting
  // the worker directly could raise the input before the dialog is modal.
  UiLoop::Instance().Post([&source, &dialog] {
    source = std::thread([&dialog] {
      platform::DispatchMouseEvent(platform::WM_LBUTTONDOWN, 0, 1, 1);
      platform::DispatchMouseEvent(platform::WM_MOUSEWHEEL, 120u << 16);
      // Close is posted rather than called, so it runs on the loop's thread and not on the worker.
      UiLoop::Instance().Post([&dialog] { dialog.Close(5); });
    });
  });
  // The value given to Close comes back as the result. Only the worker asks for that close, so
  // source has been assigned by the time this returns and can be joined.
  EXPECT_EQ(dialog.RunModal(), 5);
  // Destroying a std::thread that is still joinable ends the process, so the join comes before any
  // ASSERT that could leave the test early.
  source.join();
  dialog_ = nullptr;

  EXPECT_EQ(CallNames(), (std::vector<std::string>{"newer", "older", "newer", "older"}));
  ASSERT_EQ(calls_.size(), 4u);
  EXPECT_EQ(calls_[0].msg, platform::WM_LBUTTONDOWN);
  EXPECT_EQ(calls_[2].msg, platform::WM_MOUSEWHEEL);
  for (const auto& c : calls_) {
    // True only if the hook ran while the dialog was modal, so events held back until RunModal had
    // returned would fail here.
    EXPECT_TRUE(c.dialogModal) << c.hook;
    EXPECT_EQ(c.thread, std::this_thread::get_id());
  }
  EXPECT_FALSE(dialog.IsWindow());
}

}  // namespace
