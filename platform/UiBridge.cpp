#include "platform/UiBridge.h"

#include <mutex>

namespace platform {

namespace {
// Never freed: worker and device library threads may post through the
// bridge while the process ends.
std::mutex& Mutex() {
  static std::mutex* const m = new std::mutex;
  return *m;
}
UiBridge& Bridge() {
  static UiBridge* const b = new UiBridge;
  return *b;
}
}  // namespace

void SetUiBridge(UiBridge bridge) {
  std::lock_guard lock(Mutex());
  Bridge() = std::move(bridge);
}

UiBridge GetUiBridge() {
  std::lock_guard lock(Mutex());
  return Bridge();
}

}  // namespace platform
