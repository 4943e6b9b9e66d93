#include "platform/Hooks.h"

#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/Clock.h"
#include "platform/UiBridge.h"

namespace platform {

namespace {

// The kind lives in the low byte of the handle so a hook that has already
// removed itself can still pass its event on.
constexpr unsigned kKindBits = 8;

struct Hook {
  int kind;
  HookProc proc;
  std::thread::id thread;
};

struct Chains {
  std::mutex mutex;
  // Handles grow with each install, so the map is in install order.
  std::map<HookHandle, std::shared_ptr<Hook>> hooks;
  uintptr_t nextSequence = 1;
};

Chains& C() {
  static Chains c;
  return c;
}

bool KnownKind(int kind) { return kind == WH_KEYBOARD_LL || kind == WH_MOUSE_LL; }

int KindOf(HookHandle handle) { return static_cast<int>(handle & ((1u << kKindBits) - 1)); }

// The newest live hook of `kind` installed before `before`.
std::shared_ptr<Hook> NewestBefore(int kind, HookHandle before) {
  std::lock_guard lock(C().mutex);
  auto it = C().hooks.lower_bound(before);
  while (it != C().hooks.begin()) {
    --it;
    if (it->second->kind == kind) return it->second;
  }
  return nullptr;
}

intptr_t RunChain(int kind, uintptr_t msg, intptr_t data) {
  // Past every handle there can be: start from the newest hook.
  const HookHandle top = ~static_cast<HookHandle>(0);
  std::shared_ptr<Hook> first = NewestBefore(kind, top);
  if (!first) return 0;
  return first->proc(HC_ACTION, msg, data);
}

// Runs the chain here when every hook of the kind belongs to this thread;
// otherwise hands it to the UI thread.
template <typename Data>
void Dispatch(int kind, uint32_t msg, const Data& data) {
  bool elsewhere = false;
  bool any = false;
  {
    std::lock_guard lock(C().mutex);
    for (const auto& [handle, hook] : C().hooks) {
      if (hook->kind != kind) continue;
      any = true;
      if (hook->thread != std::this_thread::get_id()) elsewhere = true;
    }
  }
  if (!any) return;
  if (elsewhere) {
    const UiBridge bridge = GetUiBridge();
    if (bridge.postTask) {
      bridge.postTask([kind, msg, data] {
        Data copy = data;
        RunChain(kind, msg, reinterpret_cast<intptr_t>(&copy));
      });
      return;
    }
  }
  Data copy = data;
  RunChain(kind, msg, reinterpret_cast<intptr_t>(&copy));
}

uint32_t EventTime() { return static_cast<uint32_t>(MillisecondClock()); }

}  // namespace

HookHandle SetWindowsHookEx(int kind, HookProc proc) {
  if (!KnownKind(kind) || !proc) return 0;
  auto hook = std::make_shared<Hook>(Hook{kind, std::move(proc), std::this_thread::get_id()});
  std::lock_guard lock(C().mutex);
  const HookHandle handle = (C().nextSequence++ << kKindBits) | static_cast<HookHandle>(kind);
  C().hooks.emplace(handle, std::move(hook));
  return handle;
}

bool UnhookWindowsHookEx(HookHandle hook) {
  std::shared_ptr<Hook> removed;  // released outside the lock: the proc may own anything
  std::lock_guard lock(C().mutex);
  const auto it = C().hooks.find(hook);
  if (it == C().hooks.end()) return false;
  removed = std::move(it->second);
  C().hooks.erase(it);
  return true;
}

intptr_t CallNextHookEx(HookHandle current, int nCode, uintptr_t wParam, intptr_t lParam) {
  const int kind = KindOf(current);
  if (current == 0 || !KnownKind(kind)) return 0;
  std::shared_ptr<Hook> next = NewestBefore(kind, current);
  if (!next) return 0;
  return next->proc(nCode, wParam, lParam);
}

size_t InstalledHookCount() {
  std::lock_guard lock(C().mutex);
  return C().hooks.size();
}

void DispatchKeyboardEvent(uint32_t msg, uint32_t vk) {
  KeyboardHookData data{vk, 0, 0, EventTime()};
  if (msg == WM_KEYUP || msg == WM_SYSKEYUP) data.flags |= LLKHF_UP;
  if (msg == WM_SYSKEYDOWN || msg == WM_SYSKEYUP) data.flags |= LLKHF_ALTDOWN;
  Dispatch(WH_KEYBOARD_LL, msg, data);
}

void DispatchMouseEvent(uint32_t msg, uint32_t mouseData, int x, int y) {
  const MouseHookData data{x, y, mouseData, 0, EventTime()};
  Dispatch(WH_MOUSE_LL, msg, data);
}

}  // namespace platform
