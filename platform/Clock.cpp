/*
 * Serves time and sleeps from the system's monotonic clock or, in virtual mode, from a counter
 * that sleeps push forward; one mutex guards both mode and counter.
 */
#include "platform/Clock.h"

#include <time.h>

#include <mutex>
#include <thread>

namespace platform {

namespace {

struct VirtualTime {
  std::mutex mutex;
  bool on = false;
  uint64_t now = 0;
};

VirtualTime& V() {
  static VirtualTime v;
  return v;
}

uint64_t RealMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

}  // namespace

uint64_t MillisecondClock() {
  {
    std::lock_guard lock(V().mutex);
    if (V().on) return V().now;
  }
  return RealMs();
}

void SleepMs(uint32_t ms) {
  {
    std::lock_guard lock(V().mutex);
    if (V().on) {
      V().now += ms;
      return;
    }
  }
  // 1500 ms becomes 1 s and 500000000 ns, keeping the nanoseconds below one second.
  timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  // Signals must not cut a wait short.
  while (clock_nanosleep(CLOCK_MONOTONIC, 0, &left, &left) != 0) {
  }
}

void UseVirtualClock(bool useVirtual) {
  std::lock_guard lock(V().mutex);
  // Only the change from off to on takes the real time; switching on again keeps the time already
  // advanced.
  if (useVirtual && !V().on) V().now = RealMs();
  V().on = useVirtual;
}

void AdvanceVirtualClock(uint64_t ms) {
  std::lock_guard lock(V().mutex);
  V().now += ms;
}

}  // namespace platform
