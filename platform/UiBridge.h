#pragma once
// How the platform layer reaches the UI without depending on it: the UI kit
// registers these at start-up. Device notifications and input hooks arrive
// through them on the UI thread.

#include <cstdint>
#include <functional>

namespace platform {

using WindowHandle = uintptr_t;

struct UiBridge {
  // Queues a numbered message for a window; false when there is no such window.
  std::function<bool(WindowHandle window, uint32_t msg, uintptr_t wParam, intptr_t lParam)> postMessage;
  // Queues a task for the UI thread.
  std::function<void(std::function<void()>)> postTask;
  // Whether the caller runs on the UI thread.
  std::function<bool()> isUiThread;
};

void SetUiBridge(UiBridge bridge);
// A copy of what is registered (members may be empty before the UI registers).
UiBridge GetUiBridge();

}  // namespace platform
