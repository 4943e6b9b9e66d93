/*
 * Remembers the last pointer position set and hands calls on to an installed backend, with both
 * kept under one mutex.
 */
#include "platform/Display.h"

#include <mutex>

namespace platform {

namespace {

struct State {
  std::mutex mutex;
  DisplayBackend backend;
  Point headless;
};

State& S() {
  static State s;
  return s;
}

}  // namespace

void SetCursorPos(int x, int y) {
  // Copied under the lock but run after its release, so a backend that calls back into these
  // functions does not deadlock.
  std::function<void(int, int)> set;
  {
    std::lock_guard lock(S().mutex);
    S().headless = {x, y};
    set = S().backend.setCursorPos;
  }
  if (set) set(x, y);
}

Point GetCursorPos() {
  std::function<Point()> get;
  {
    std::lock_guard lock(S().mutex);
    if (!S().backend.getCursorPos) return S().headless;
    get = S().backend.getCursorPos;
  }
  return get();
}

void SetDisplayBackend(DisplayBackend backend) {
  std::lock_guard lock(S().mutex);
  S().backend = std::move(backend);
}

}  // namespace platform
