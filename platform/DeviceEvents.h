#pragma once
// Device arrival and removal notices for windows, as WM_DEVICECHANGE messages.

#include <cstdint>

#include "platform/UiBridge.h"

namespace platform {

inline constexpr uint32_t WM_DEVICECHANGE = 0x0219;
inline constexpr uint32_t DBT_DEVICEARRIVAL = 0x8000;
inline constexpr uint32_t DBT_DEVICEREMOVECOMPLETE = 0x8004;
inline constexpr uint32_t DBT_DEVTYP_DEVICEINTERFACE = 5;

// What lParam of WM_DEVICECHANGE points to.
struct DeviceBroadcastHeader {
  uint32_t size;
  uint32_t deviceType;
  uint32_t reserved;
};

using DeviceNotifyHandle = uintptr_t;

// Asks for HID interface arrival and removal notices for `window`; 0 for no window.
DeviceNotifyHandle RegisterDeviceNotification(WindowHandle window);
bool UnregisterDeviceNotification(DeviceNotifyHandle handle);

// Posts WM_DEVICECHANGE (wParam = dbtCode) to every registered window. The
// header lParam points to lives for the whole run.
void EmitDeviceEvent(uint32_t dbtCode, uint32_t deviceType = DBT_DEVTYP_DEVICEINTERFACE);

}  // namespace platform
