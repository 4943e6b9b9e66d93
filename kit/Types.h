#pragma once
// Small value types shared by every part of the kit.

#include <any>
#include <cstdint>

#include "base/WideString.h"

namespace kit {

using base::CWideString;
using base::W;
using base::WideToLong;

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  int cx = 0;
  int cy = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  bool Contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  Point Center() const { return {left + Width() / 2, top + Height() / 2}; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// 0xAARRGGBB.
using Color = uint32_t;

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

class CControlUI;

// What a control receives from the window: input, focus and timers.
enum class UiEvent {
  MouseMove,
  MouseEnter,
  MouseLeave,
  ButtonDown,
  ButtonUp,
  DoubleClick,
  RightButtonDown,
  RightButtonUp,
  ScrollWheel,
  KeyDown,
  KeyUp,
  Char,
  SetFocus,
  KillFocus,
  Timer,
  // The press that gave the control the mouse capture will get no release
  // (it was missed, or the window stopped taking input): the control ends
  // what the press began, without acting as a release would.
  CaptureLost,
};

// Virtual-key codes the kit's controls act on (KeyDown and KeyUp carry them).
namespace vk {
inline constexpr char16_t kBack = 0x08;
inline constexpr char16_t kTab = 0x09;
inline constexpr char16_t kReturn = 0x0D;
inline constexpr char16_t kEscape = 0x1B;
inline constexpr char16_t kSpace = 0x20;
inline constexpr char16_t kEnd = 0x23;
inline constexpr char16_t kHome = 0x24;
inline constexpr char16_t kLeft = 0x25;
inline constexpr char16_t kUp = 0x26;
inline constexpr char16_t kRight = 0x27;
inline constexpr char16_t kDown = 0x28;
inline constexpr char16_t kDelete = 0x2E;
}  // namespace vk

// Modifier flags of TEventUI::keyState, as the system's MK_ values.
inline constexpr uint32_t kKeyShift = 0x04;
inline constexpr uint32_t kKeyControl = 0x08;
inline constexpr uint32_t kKeyAlt = 0x20;

struct TEventUI {
  UiEvent type = UiEvent::MouseMove;
  CControlUI* sender = nullptr;
  Point mouse;
  char16_t key = 0;          // character for Char, virtual key for KeyDown/KeyUp
  uint32_t keyState = 0;     // modifier flags
  WPARAM wParam = 0;         // timer id; wheel direction in the low word (0 up, 1 down)
  LPARAM lParam = 0;
  // An exact value the user picked (a slider dragged to a value), when the
  // pointer position alone does not say it.
  bool hasValue = false;
  int value = 0;
};

// A notification of a window: every listener of the window receives it.
struct TNotifyUI {
  CWideString type;
  CControlUI* sender = nullptr;  // may be none
  Point mouse{};                 // client coordinates
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  // A value of the program's own that travels with a program notification
  // (a write request); empty for the kit's notifications.
  std::any data{};
};

class INotifyUI {
 public:
  virtual ~INotifyUI() = default;
  virtual void OnNotify(TNotifyUI& msg) = 0;
};

class IDialogBuilderCallback {
 public:
  virtual ~IDialogBuilderCallback() = default;
  // Called for skin tags the kit does not know; return none to skip the tag.
  virtual CControlUI* CreateCustomControl(const CWideString& tag) = 0;
};

// Notification type names raised by the kit itself.
namespace notify {
inline constexpr char16_t kClick[] = u"click";
inline constexpr char16_t kSelectChanged[] = u"selectchanged";
inline constexpr char16_t kItemSelect[] = u"itemselect";
inline constexpr char16_t kItemClick[] = u"itemclick";
inline constexpr char16_t kValueChanged[] = u"valuechanged";
inline constexpr char16_t kValueChanging[] = u"valuechanging";
inline constexpr char16_t kTextChanged[] = u"textchanged";
inline constexpr char16_t kSetFocus[] = u"setfocus";
inline constexpr char16_t kKillFocus[] = u"killfocus";
// Return reached a focused edit (no default button of the window took it).
inline constexpr char16_t kReturn[] = u"return";
inline constexpr char16_t kMenu[] = u"menu";
inline constexpr char16_t kMouseEnter[] = u"mouseenter";
inline constexpr char16_t kMouseLeave[] = u"mouseleave";
inline constexpr char16_t kWindowInit[] = u"windowinit";
inline constexpr char16_t kScroll[] = u"scroll";
}  // namespace notify

// Window message numbers the kit itself uses. Program messages (1001 and up)
// do not collide with them.
inline constexpr uint32_t WM_CREATE = 0x0001;
inline constexpr uint32_t WM_DESTROY = 0x0002;
inline constexpr uint32_t WM_SIZE = 0x0005;
inline constexpr uint32_t WM_PAINT = 0x000F;
inline constexpr uint32_t WM_CLOSE = 0x0010;
inline constexpr uint32_t WM_QUIT = 0x0012;
inline constexpr uint32_t WM_TIMER = 0x0113;
inline constexpr uint32_t WM_DEVICECHANGE = 0x0219;
// Posted to a window's owner when the window's modal loop has ended (the
// window is gone by then); wParam: the handle of the window that ended.
inline constexpr uint32_t WM_MODAL_ENDED = 0x0400 + 0x3E0;

}  // namespace kit
