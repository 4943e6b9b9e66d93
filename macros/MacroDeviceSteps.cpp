/*
 * Runs one group's sync functions for a changed macro, or for several removed together, and boils
 * the answer down to two flags: whether the device refused, and whether it still holds a macro.
 * The group's table comes from DeviceStepsOf, whose null must be ruled out first, since the run
 * functions take a reference.
 */
#include "macros/MacroDeviceSteps.h"

#include <cstdio>
#include <cstdlib>

namespace macros {

MacroDeviceOutcome RunDeviceStep(const MacroDeviceSteps& steps, DeviceFamily family, MacroDeviceChange change,
                                 const MacroEntryPtr& macro) {
  device::MacroSyncResult result = device::MacroSyncResult::NotOnDevice;
  switch (change) {
    case MacroDeviceChange::Content: result = steps.content(family, macro); break;
    case MacroDeviceChange::Renamed: result = steps.renamed(family, macro); break;
    case MacroDeviceChange::Removed: result = steps.removed(family, macro); break;
  }
  // Asked after the step has run, so the flag tells what the step left behind, not what was there
  // before.
  return {.refused = result == device::MacroSyncResult::Refused, .stillOnDevice = steps.onDevice(family, macro)};
}

MacroDeviceOutcome RunRemovalStep(const MacroDeviceSteps& steps, DeviceFamily family,
                                  std::span<const MacroEntryPtr> macros) {
  const device::MacroSyncResult result = steps.removedAll(family, macros);
  bool held = false;
  // One held macro settles the answer; the short circuit then skips the lookup for the rest. An
  // empty span gives false.
  for (const MacroEntryPtr& macro : macros) held = held || steps.onDevice(family, macro);
  return {.refused = result == device::MacroSyncResult::Refused, .stillOnDevice = held};
}

const MacroDeviceSteps* DeviceStepsOf(DeviceStepKind kind) {
  switch (kind) {
    case DeviceStepKind::None: return nullptr;
    case DeviceStepKind::Resend: return &kT2WDeviceSteps;
    case DeviceStepKind::Update: return &kN8PxDeviceSteps;
  }
  // Only a value outside the three cases gets here; aborting keeps it from passing as None.
  std::fprintf(stderr, "macros: device step kind %d is none of the three\n", static_cast<int>(kind));
  std::abort();
}

}  // namespace macros
