#include "device/LibraryGuard.h"

#include <array>

#include "device/Families.h"

namespace device {

namespace {

// Never freed: the worker and device threads may still call a library while
// the process ends.
std::recursive_mutex& GuardOf(DeviceFamily family) {
  static auto* const guards = new std::array<std::recursive_mutex, kFamilyCount>;
  return (*guards)[static_cast<size_t>(family)];
}

}  // namespace

LibraryGuard::LibraryGuard(DeviceFamily family) : mutex_(GuardOf(family)) { mutex_.lock(); }

LibraryGuard::~LibraryGuard() { mutex_.unlock(); }

}  // namespace device
