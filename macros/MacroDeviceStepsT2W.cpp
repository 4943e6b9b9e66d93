// The T2W group's device steps: a changed macro is placed anew behind the
// others (the map laid out again), a renamed one written where it is, a
// removed one taken out of the map with its buttons cleared.
#include "device/T2WMacroSync.h"
#include "macros/MacroDeviceSteps.h"

namespace macros {

const MacroDeviceSteps kT2WDeviceSteps{
    .content = &device::ResendDeviceMacros,
    .renamed = &device::SendMacroToDevice,
    .removed = &device::ReleaseDeviceSlot,
    .removedAll = &device::ReleaseDeviceSlots,
    .onDevice = [](DeviceFamily family, const MacroEntryPtr& macro) {
      return device::DeviceAddressOf(family, macro).has_value();
    },
    .readBack = &device::ReadBackT2WDeviceMacros,
};

}  // namespace macros
