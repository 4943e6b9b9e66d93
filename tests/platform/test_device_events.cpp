// Device arrival and removal notices reach exactly the registered windows.

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "platform/DeviceEvents.h"
#include "platform/UiBridge.h"

namespace {

using platform::DeviceBroadcastHeader;
using platform::WindowHandle;

// One message as the bridge received it; lParam is kept as a raw number because the header behind
// it is read later.
struct Posted {
  WindowHandle window;
  uint32_t msg;
  uintptr_t wParam;
  intptr_t lParam;
};

class DeviceEventTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The bridge captures this, so TearDown has to remove it before the fixture is destroyed. The
    // lock guards posted_ should a post come from another thread.
    platform::SetUiBridge({[this](WindowHandle w, uint32_t msg, uintptr_t wp, intptr_t lp) {
                             std::lock_guard lock(mutex_);
                             posted_.push_back({w, msg, wp, lp});
                             return true;
                           },
                           nullptr, nullptr});
  }
  void TearDown() override {
    // A test may have unregistered some of these handles already; a second attempt just returns
    // false.
    for (auto h : registered_) platform::UnregisterDeviceNotification(h);
    platform::SetUiBridge({});
  }

  // Remembers the handle so that registrations do not leak into the next test.
  platform::DeviceNotifyHandle Register(WindowHandle window) {
    const auto h = platform::RegisterDeviceNotification(window);
    registered_.push_back(h);
    return h;
  }

  // Returns a copy taken under the lock, in posting order, so callers can index it without holding
  // the mutex.
  std::vector<Posted> To(WindowHandle window) {
    std::lock_guard lock(mutex_);
    std::vector<Posted> out;
    for (const Posted& p : posted_) {
      if (p.window == window) out.push_back(p);
    }
    return out;
  }

  std::mutex mutex_;
  std::vector<Posted> posted_;
  std::vector<platform::DeviceNotifyHandle> registered_;
};

TEST_F(DeviceEventTest, EachRegisteredWindowGetsEveryEventWithItsCodeAndHeader) {
  constexpr WindowHandle kMain = 11;
  constexpr WindowHandle kTray = 12;
  constexpr WindowHandle kStranger = 13;
  ASSERT_NE(Register(kMain), 0u);
  ASSERT_NE(Register(kTray), 0u);

  const struct {
    uint32_t code;
    uint32_t type;
  } events[] = {
      {platform::DBT_DEVICEARRIVAL, platform::DBT_DEVTYP_DEVICEINTERFACE},
      {platform::DBT_DEVICEREMOVECOMPLETE, platform::DBT_DEVTYP_DEVICEINTERFACE},
      // A volume, say: not an interface, and the program must be able to tell.
      {platform::DBT_DEVICEARRIVAL, 2},
  };
  // All events are emitted before the checks, so each header is read after its call has returned.
  for (const auto& e : events) platform::EmitDeviceEvent(e.code, e.type);

  for (const WindowHandle window : {kMain, kTray}) {
    SCOPED_TRACE(window);
    const std::vector<Posted> got = To(window);
    // An assertion, since the loop below indexes events with the same i.
    ASSERT_EQ(got.size(), std::size(events));
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(got[i].msg, platform::WM_DEVICECHANGE);
      EXPECT_EQ(got[i].wParam, events[i].code);
      // lParam holds the header's address, as WM_DEVICECHANGE does on Windows.
      const auto* header = reinterpret_cast<const DeviceBroadcastHeader*>(got[i].lParam);
      ASSERT_NE(header, nullptr);
      EXPECT_EQ(header->deviceType, events[i].type);
      EXPECT_EQ(header->size, sizeof(DeviceBroadcastHeader));
      EXPECT_EQ(header->reserved, 0u);
    }
  }
  EXPECT_TRUE(To(kStranger).empty());
}

TEST_F(DeviceEventTest, HeadersOutliveTheEventAndStayTrueToTheirType) {
  Register(21);
  platform::EmitDeviceEvent(platform::DBT_DEVICEARRIVAL);
  platform::EmitDeviceEvent(platform::DBT_DEVICEARRIVAL, 2);
  platform::EmitDeviceEvent(platform::DBT_DEVICEREMOVECOMPLETE);
  const std::vector<Posted> got = To(21);
  ASSERT_EQ(got.size(), 3u);
  // Read long after being posted, as a queued message would be.
  const auto* first = reinterpret_cast<const DeviceBroadcastHeader*>(got[0].lParam);
  const auto* other = reinterpret_cast<const DeviceBroadcastHeader*>(got[1].lParam);
  EXPECT_EQ(first->deviceType, platform::DBT_DEVTYP_DEVICEINTERFACE);
  EXPECT_EQ(other->deviceType, 2u);
  // Events 0 and 2 have different codes but the same device type and must share one header, while
  // event 1 has another type and another header. A single buffer rewritten for each event would
  // make first->deviceType wrong.
  EXPECT_EQ(got[2].lParam, got[0].lParam);
}

TEST_F(DeviceEventTest, UnregisteredWindowsHearNothingMore) {
  const auto main = Register(31);
  const auto second = Register(32);
  EXPECT_NE(main, second);
  platform::EmitDeviceEvent(platform::DBT_DEVICEARRIVAL);
  EXPECT_TRUE(platform::UnregisterDeviceNotification(main));
  // The handle is spent after its first use, and 0, the result of a refused registration, is no
  // handle either.
  EXPECT_FALSE(platform::UnregisterDeviceNotification(main));
  EXPECT_FALSE(platform::UnregisterDeviceNotification(0));
  platform::EmitDeviceEvent(platform::DBT_DEVICEREMOVECOMPLETE);
  // Window 31 saw the arrival alone; window 32 also got the removal.
  EXPECT_EQ(To(31).size(), 1u);
  ASSERT_EQ(To(32).size(), 2u);
  EXPECT_EQ(To(32)[1].wParam, platform::DBT_DEVICEREMOVECOMPLETE);
}

TEST_F(DeviceEventTest, NoWindowNoRegistrationAndNoUiNoDelivery) {
  EXPECT_EQ(platform::RegisterDeviceNotification(0), 0u);
  Register(41);
  // The window stays registered, but without a bridge there is nobody to post to.
  platform::SetUiBridge({});
  platform::EmitDeviceEvent(platform::DBT_DEVICEARRIVAL);  // must not crash
  EXPECT_TRUE(To(41).empty());
}

}  // namespace
