#pragma once
// The program's one monotonic clock. Tests switch it to virtual time so waits
// cost nothing.

#include <cstdint>

namespace platform {

// Milliseconds of the monotonic clock (never wraps in practice).
uint64_t MillisecondClock();
// Sleeps; in virtual mode it moves the virtual clock forward and returns at once.
void SleepMs(uint32_t ms);

// Virtual time starts where the real clock stands when it is switched on.
void UseVirtualClock(bool useVirtual);
// Moves virtual time forward; has no effect on the real clock.
void AdvanceVirtualClock(uint64_t ms);

}  // namespace platform
