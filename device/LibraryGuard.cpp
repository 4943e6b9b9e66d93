/*
 * Gives each device family one recursive mutex, which LibraryGuard waits for and TryLibraryGuard
 * only tries. With checks on, LibraryGuard aborts the process instead of taking the lock inside a
 * callback or blocking the UI thread.
 */
#include "device/LibraryGuard.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/WideString.h"
#include "device/Families.h"
#include "platform/UiBridge.h"

namespace device {

namespace {

// Never freed: the worker and device threads may still call a library while
// the process ends.
std::recursive_mutex& GuardOf(DeviceFamily family) {
  static auto* const guards = new std::array<std::recursive_mutex, kFamilyCount>;
  return (*guards)[static_cast<size_t>(family)];
}

std::atomic<bool> checksSwitchedOn{false};
// Counted per thread, so nested callbacks stay marked until the outermost scope ends and other
// threads are unaffected.
thread_local int callbackDepth = 0;

bool OnUiThread() {
  const platform::UiBridge bridge = platform::GetUiBridge();
  // Until a bridge with this function is set, no thread counts as the UI thread.
  return bridge.isUiThread && bridge.isUiThread();
}

[[noreturn]] void Fail(const char* what, DeviceFamily family) {
  const std::string code = base::CWideString(FamilyCode(family)).ToUtf8();
  std::fprintf(stderr, "device: %s the %s library guard\n", what, code.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace

void SetGuardChecks(bool on) { checksSwitchedOn.store(on, std::memory_order_relaxed); }

bool GuardChecksOn() {
#ifdef NDEBUG
  return checksSwitchedOn.load(std::memory_order_relaxed);
#else
  return true;
#endif
}

LibraryCallbackScope::LibraryCallbackScope() { ++callbackDepth; }
LibraryCallbackScope::~LibraryCallbackScope() { --callbackDepth; }

LibraryGuard::LibraryGuard(DeviceFamily family) : mutex_(GuardOf(family)) {
  if (GuardChecksOn()) {
    if (callbackDepth > 0) Fail("a library callback took", family);
    if (OnUiThread()) {
      // Succeeds too when the UI thread already holds this recursive mutex.
      if (!mutex_.try_lock()) Fail("the UI thread would wait for another thread holding", family);
      // The lock is already held; going on would lock twice against the destructor's single
      // unlock.
      return;
    }
  }
  mutex_.lock();
}

LibraryGuard::~LibraryGuard() { mutex_.unlock(); }

TryLibraryGuard::TryLibraryGuard(DeviceFamily family) : mutex_(GuardOf(family)), owns_(mutex_.try_lock()) {}

TryLibraryGuard::~TryLibraryGuard() {
  if (owns_) mutex_.unlock();
}

}  // namespace device
