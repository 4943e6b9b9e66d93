// The N8Px group's device steps: the one changed macro is replaced, renamed
// or removed in the device's list, and the bindings follow it.
#include "device/N8PxMacroSync.h"
#include "device/N8PxView.h"
#include "macros/MacroDeviceSteps.h"

namespace macros {

const MacroDeviceSteps kN8PxDeviceSteps{
    .content = &device::UpdateDeviceMacro,
    .renamed = &device::RenameDeviceMacro,
    .removed = &device::RemoveDeviceMacro,
    .removedAll = &device::RemoveDeviceMacros,
    .onDevice = [](DeviceFamily family, const MacroEntryPtr& macro) {
      return macro != nullptr && device::IsOnDevice(device::N8PxViewOf(family), *macro);
    },
    .readBack = &device::ReadBackN8PxDeviceMacros,
};

}  // namespace macros
