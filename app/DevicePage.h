#pragma once
// What the main window and the device worker need from a device settings
// page. Each family's page derives from this; the main window creates them
// for the skin's page tags.

#include <cstdint>

#include "kit/Container.h"

namespace app {

class DevicePage : public kit::CContainerUI {
 public:
  // Opens the family's device and reads everything into its settings buffers
  // and controls; sets `connected`. Runs on the device worker, and on the UI
  // thread for an arrival.
  virtual void ReadDeviceSettings() = 0;
  // Applies one operation to the device, on the device worker. The keyboard
  // page has a single operation and ignores the code.
  virtual void ApplyDeviceOperation(int32_t operationCode) = 0;

  // 1 while the device was read and is taken to be present.
  int32_t connected = 0;
};

}  // namespace app
