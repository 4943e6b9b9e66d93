#pragma once
// Process-wide low-level keyboard and mouse hooks, chained like the system's:
// the newest hook sees an event first and passes it on with CallNextHookEx.
// Events come from the kit's windows (and tests) through the Dispatch calls;
// nothing here listens to the whole desktop.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace platform {

enum : int { WH_KEYBOARD_LL = 13, WH_MOUSE_LL = 14 };

// The code a hook gets for an ordinary event.
inline constexpr int HC_ACTION = 0;

inline constexpr uint32_t WM_KEYDOWN = 0x0100;
inline constexpr uint32_t WM_KEYUP = 0x0101;
inline constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
inline constexpr uint32_t WM_SYSKEYUP = 0x0105;

inline constexpr uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
inline constexpr uint32_t WM_MBUTTONUP = 0x0208;
inline constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
inline constexpr uint32_t WM_XBUTTONDOWN = 0x020B;
inline constexpr uint32_t WM_XBUTTONUP = 0x020C;

// High word of MouseHookData::mouseData for the X button messages.
inline constexpr uint32_t XBUTTON1 = 0x0001;
inline constexpr uint32_t XBUTTON2 = 0x0002;

// KeyboardHookData::flags.
inline constexpr uint32_t LLKHF_ALTDOWN = 0x20;
inline constexpr uint32_t LLKHF_UP = 0x80;

struct KeyboardHookData {
  uint32_t vkCode;
  uint32_t scanCode;
  uint32_t flags;
  uint32_t time;
};

struct MouseHookData {
  int x;
  int y;
  uint32_t mouseData;
  uint32_t flags;
  uint32_t time;
};

// wParam is the message number; lParam points to KeyboardHookData or
// MouseHookData, valid for the duration of the call.
using HookProc = std::function<intptr_t(int nCode, uintptr_t wParam, intptr_t lParam)>;
using HookHandle = uintptr_t;

// Installs a hook for the calling thread; 0 for an unknown kind or an empty proc.
HookHandle SetWindowsHookEx(int kind, HookProc proc);
bool UnhookWindowsHookEx(HookHandle hook);
// Calls the next older hook of the same kind as `current`; 0 when there is none.
intptr_t CallNextHookEx(HookHandle current, int nCode, uintptr_t wParam, intptr_t lParam);
// Hooks of every kind installed now, on any thread (tests read it to find
// hooks left behind).
size_t InstalledHookCount();

// Event sources. From a thread other than the hooks' own, the chain runs on the
// UI thread through the bridge's task queue (at once when no UI is registered).
void DispatchKeyboardEvent(uint32_t msg, uint32_t vk);
void DispatchMouseEvent(uint32_t msg, uint32_t mouseData = 0, int x = 0, int y = 0);

}  // namespace platform
