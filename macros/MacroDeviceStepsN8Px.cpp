// The N8Px group's device steps: the one changed macro is replaced, renamed
// or removed in the device's list, and the bindings follow it.
#include "device/N8PxMacroSync.h"
#include "device/N8PxView.h"
#include "macros/MacroDeviceSteps.h"

namespace macros {

namespace {

device::MacroSyncResult SyncN8Px(DeviceFamily family, MacroDeviceChange change, const MacroEntryPtr& macro) {
  switch (change) {
    case MacroDeviceChange::Content: return device::UpdateDeviceMacro(family, macro);
    case MacroDeviceChange::Renamed: return device::RenameDeviceMacro(family, macro);
    case MacroDeviceChange::Removed: return device::RemoveDeviceMacro(family, macro);
  }
  return device::MacroSyncResult::NotOnDevice;
}

MacroDeviceOutcome SendN8Px(DeviceFamily family, MacroDeviceChange change, const MacroEntryPtr& macro) {
  const device::MacroSyncResult result = SyncN8Px(family, change, macro);
  return {.refused = result == device::MacroSyncResult::Refused,
          .stillOnDevice = macro != nullptr && device::IsOnDevice(device::N8PxViewOf(family), *macro)};
}

}  // namespace

const MacroDeviceSteps kN8PxDeviceSteps{.send = &SendN8Px, .readBack = &device::ReadBackN8PxDeviceMacros};

}  // namespace macros
