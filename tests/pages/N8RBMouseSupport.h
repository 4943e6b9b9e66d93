// What the emulated N8RB mouse holds, read and set through the library
// without touching the program's buffers: for the N8RB page's tests and the
// macro folder panel's random time. UI thread of the test, while no device
// work runs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>

#include "device/DLLFunctionManager.h"
#include "device/SettingsBuffers.h"

namespace pagetest {

// Runs a library call of the N8RB with `field` holding `value` for that
// call only, so the program's buffers stay as the page left them; what the
// field held after the call.
template <typename T>
T ThroughN8RBLibrary(T& field, const std::type_identity_t<T>& value, bool (DLLFunctionManager::*call)()) {
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  const T saved = field;
  EXPECT_TRUE(dll.OpenDevice(DeviceFamily::N8RB));
  field = value;
  EXPECT_TRUE((dll.*call)());
  const T after = field;
  field = saved;
  return after;
}

// The random time the mouse holds (0: off).
inline int32_t MouseRandomTime() {
  return ThroughN8RBLibrary(DeviceState_N8RB.randomTime, 0, &DLLFunctionManager::ReadRandomTime);
}

// Gives the mouse a random time, before or after the page read it.
inline void SetMouseRandomTime(int32_t value) {
  ThroughN8RBLibrary(DeviceState_N8RB.randomTime, value, &DLLFunctionManager::WriteRandomTime);
}

}  // namespace pagetest
