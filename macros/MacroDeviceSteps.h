#pragma once
// What carries a stored macro's change to the family's device: one set of
// sync steps per device step kind of the traits (the T2W group re-lays out
// its map, the N8Px group replaces the one macro, the keyboard has none).
// The macro windows pick the set by their traits and run its steps inside
// their one device job per change.
//
// The steps make library calls and edit the family's device containers:
// device worker only. DeviceStepsOf may be asked on any thread.

#include <span>

#include "device/Families.h"
#include "device/MacroSyncResult.h"
#include "device/Records.h"
#include "macros/MacroTraits.h"

namespace macros {

// What happened to a stored macro that the device is to follow.
enum class MacroDeviceChange {
  Content,  // its bytes changed (steps, loop settings, a recording)
  Renamed,  // it has a new name
  Removed,  // it was taken out of its list
};

// What a device step came to, as far as the window cares.
struct MacroDeviceOutcome {
  // The device refused a write: the window reports it, and the page reads
  // the device's macros and bindings again.
  bool refused = false;
  // The device still holds the macro after the step (a refused removal).
  bool stillOnDevice = false;
};

// A group's sync functions, each taking the family and the macro.
struct MacroDeviceSteps {
  using Sync = device::MacroSyncResult (*)(DeviceFamily family, const MacroEntryPtr& macro);
  // After its bytes changed, its name changed, or it left its list.
  Sync content;
  Sync renamed;
  Sync removed;
  // Several macros that left their lists together (a deleted file): out of
  // the device in one pass, the buttons that played them cleared.
  device::MacroSyncResult (*removedAll)(DeviceFamily family, std::span<const MacroEntryPtr> macros);
  // Whether the device holds that very macro, as the last read and step left it.
  bool (*onDevice)(DeviceFamily family, const MacroEntryPtr& macro);
  // Reads the family's device macros and bindings again after a refusal.
  void (*readBack)(DeviceFamily family);
};

// Carries the change of `macro` to the family's device with the group's
// steps; a macro the device does not hold is left alone.
MacroDeviceOutcome RunDeviceStep(const MacroDeviceSteps& steps, DeviceFamily family, MacroDeviceChange change,
                                 const MacroEntryPtr& macro);

// The same for several macros removed together: one removal of all of them.
// `stillOnDevice` tells whether any of them is still held.
MacroDeviceOutcome RunRemovalStep(const MacroDeviceSteps& steps, DeviceFamily family, std::span<const MacroEntryPtr> macros);

// The groups' steps, each made beside its group's sync unit.
extern const MacroDeviceSteps kT2WDeviceSteps;
extern const MacroDeviceSteps kN8PxDeviceSteps;

// The steps of a device step kind; none for DeviceStepKind::None.
const MacroDeviceSteps* DeviceStepsOf(DeviceStepKind kind);

}  // namespace macros
