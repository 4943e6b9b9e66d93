#include "platform/DeviceEvents.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

namespace {

struct Registrations {
  std::mutex mutex;
  std::map<DeviceNotifyHandle, WindowHandle> windows;  // in registration order
  DeviceNotifyHandle next = 1;
  // One header per device type, never freed: a window may read lParam long
  // after the event was posted.
  std::map<uint32_t, std::unique_ptr<DeviceBroadcastHeader>> headers;
};

// Never freed: device library threads may report events while the process ends.
Registrations& R() {
  static Registrations* const r = new Registrations;
  return *r;
}

}  // namespace

DeviceNotifyHandle RegisterDeviceNotification(WindowHandle window) {
  if (window == 0) return 0;
  std::lock_guard lock(R().mutex);
  const DeviceNotifyHandle handle = R().next++;
  R().windows.emplace(handle, window);
  return handle;
}

bool UnregisterDeviceNotification(DeviceNotifyHandle handle) {
  std::lock_guard lock(R().mutex);
  return R().windows.erase(handle) != 0;
}

void EmitDeviceEvent(uint32_t dbtCode, uint32_t deviceType) {
  std::vector<WindowHandle> targets;
  const DeviceBroadcastHeader* header = nullptr;
  {
    std::lock_guard lock(R().mutex);
    for (const auto& [handle, window] : R().windows) targets.push_back(window);
    auto& slot = R().headers[deviceType];
    if (!slot) {
      slot = std::make_unique<DeviceBroadcastHeader>(
          DeviceBroadcastHeader{static_cast<uint32_t>(sizeof(DeviceBroadcastHeader)), deviceType, 0});
    }
    header = slot.get();
  }
  if (targets.empty()) return;
  const UiBridge bridge = GetUiBridge();
  if (!bridge.postMessage) return;
  for (const WindowHandle window : targets) {
    bridge.postMessage(window, WM_DEVICECHANGE, dbtCode, reinterpret_cast<intptr_t>(header));
  }
}

}  // namespace platform
