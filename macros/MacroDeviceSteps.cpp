#include "macros/MacroDeviceSteps.h"

namespace macros {

const MacroDeviceSteps* DeviceStepsOf(DeviceStepKind) { return nullptr; }

}  // namespace macros
