// The T2W group's device steps: a changed macro is placed anew behind the
// others (the map laid out again), a renamed one written where it is, a
// removed one taken out of the map with its buttons cleared.
#include "device/T2WMacroSync.h"
#include "macros/MacroDeviceSteps.h"

namespace macros {

namespace {

device::MacroSyncResult SyncT2W(DeviceFamily family, MacroDeviceChange change, const MacroEntryPtr& macro) {
  switch (change) {
    case MacroDeviceChange::Content: return device::ResendDeviceMacros(family, macro);
    case MacroDeviceChange::Renamed: return device::SendMacroToDevice(family, macro);
    case MacroDeviceChange::Removed: return device::ReleaseDeviceSlot(family, macro);
  }
  return device::MacroSyncResult::NotOnDevice;
}

MacroDeviceOutcome SendT2W(DeviceFamily family, MacroDeviceChange change, const MacroEntryPtr& macro) {
  const device::MacroSyncResult result = SyncT2W(family, change, macro);
  return {.refused = result == device::MacroSyncResult::Refused,
          .stillOnDevice = device::DeviceAddressOf(family, macro).has_value()};
}

}  // namespace

const MacroDeviceSteps kT2WDeviceSteps{.send = &SendT2W, .readBack = &device::ReadBackT2WDeviceMacros};

}  // namespace macros
