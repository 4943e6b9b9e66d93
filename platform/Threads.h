#pragma once
// Worker threads the program starts and never joins.

#include <functional>

namespace platform {

// Starts `fn` on a new detached thread. The highest priority is asked for but
// not required: an unprivileged process keeps the normal one.
void StartWorkerThread(std::function<void()> fn, bool highestPriority);

}  // namespace platform
