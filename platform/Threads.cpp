#include "platform/Threads.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace platform {

namespace {

void RaiseOwnPriority() {
  // Linux keeps a nice value per thread. A privileged process gets the top;
  // otherwise RLIMIT_NICE may still allow something better than the default.
  const auto tid = static_cast<id_t>(gettid());
  if (setpriority(PRIO_PROCESS, tid, -20) == 0) return;
  errno = 0;
  const int current = getpriority(PRIO_PROCESS, tid);
  if (errno != 0) return;
  struct rlimit limit {};
  if (getrlimit(RLIMIT_NICE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
  const int ceiling = 20 - static_cast<int>(limit.rlim_cur);
  if (ceiling < current) (void)setpriority(PRIO_PROCESS, tid, ceiling);
}

}  // namespace

void StartWorkerThread(std::function<void()> fn, bool highestPriority) {
  std::thread([fn = std::move(fn), highestPriority] {
    if (highestPriority) RaiseOwnPriority();
    fn();
  }).detach();
}

}  // namespace platform
