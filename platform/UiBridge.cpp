#include "platform/UiBridge.h"

#include <mutex>

namespace platform {

namespace {
std::mutex& Mutex() {
  static std::mutex m;
  return m;
}
UiBridge& Bridge() {
  static UiBridge b;
  return b;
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
