#include "macros/MacroDeviceSteps.h"

#include <cstdio>
#include <cstdlib>

namespace macros {

const MacroDeviceSteps* DeviceStepsOf(DeviceStepKind kind) {
  switch (kind) {
    case DeviceStepKind::None: return nullptr;
    case DeviceStepKind::Resend: return &kT2WDeviceSteps;
    case DeviceStepKind::Update: return &kN8PxDeviceSteps;
  }
  std::fprintf(stderr, "macros: device step kind %d is none of the three\n", static_cast<int>(kind));
  std::abort();
}

}  // namespace macros
