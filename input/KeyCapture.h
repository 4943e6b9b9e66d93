#pragma once
// Live key capture for the key assignment dialogs: a low-level keyboard hook
// that turns the keys the user presses into a device key code and the text
// the dialog shows. Every event is passed on to the next hook; the capture
// only watches.
//
// What a dialog may choose: which message captures (key down, or key up for
// a dialog that records releases), whether the modifier keys themselves are
// skipped (the dialogs take modifiers from their check boxes), and whether a
// second key within 500 ms of the first makes a two-key combination.
//
// UI thread only: the hook is installed there and calls back there.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "base/WideString.h"
#include "platform/Hooks.h"

namespace input {

// Modifier bits as the bindings carry them.
inline constexpr uint32_t kModifierCtrl = 1;
inline constexpr uint32_t kModifierShift = 2;
inline constexpr uint32_t kModifierAlt = 4;
inline constexpr uint32_t kModifierWin = 8;

// The time within which a second key joins the first as a combination.
inline constexpr int64_t kTwoKeyWindowMs = 500;

struct KeyCaptureOptions {
  enum class Message { KeyDown, KeyUp };
  // Key down: WM_KEYDOWN and WM_SYSKEYDOWN; key up: WM_KEYUP and WM_SYSKEYUP.
  Message message = Message::KeyDown;
  // Skip the Windows keys and the left and right Shift, Ctrl and Alt keys.
  bool skipModifierKeys = true;
  // A second key less than 500 ms after the first gives a combination.
  bool twoKeyWindow = true;
};

// One capture as the dialog shows it.
struct CapturedKey {
  uint32_t code = 0;          // first code * 256 + second code for a combination
  bool combination = false;   // two keys within the window
  base::CWideString text;     // with the modifier prefixes
  uint32_t virtualKey = 0;    // the system's key that was captured (the second one of a combination)
};

// A modifier key as macro rows carry it: a bit of its own for each Windows
// key, one for both Shift, Ctrl and Alt keys, and its fixed name.
inline constexpr uint32_t kMacroModifierRightWin = 0x80;
struct MacroModifierKey {
  uint32_t bit;                // Control 1, Shift 2, Alt 4, LWin 8, RWin 0x80
  std::u16string_view name;    // "Control", "Shift", "Alt", "LWin", "RWin"
};
// The modifier a virtual key stands for in a macro; none for any other key.
std::optional<MacroModifierKey> MacroModifierOf(uint32_t virtualKey);
// The fixed name of a macro modifier bit; empty for any other value.
std::u16string_view MacroModifierName(uint32_t bit);

class KeyCapture {
 public:
  // Modifier bits ticked at the moment of a capture (Ctrl 1, Shift 2, Alt 4, Win 8).
  using ModifierSource = std::function<uint32_t()>;
  using CaptureSink = std::function<void(const CapturedKey&)>;

  KeyCapture(KeyCaptureOptions options, ModifierSource modifiers, CaptureSink sink);
  ~KeyCapture();
  KeyCapture(const KeyCapture&) = delete;
  KeyCapture& operator=(const KeyCapture&) = delete;

  // Installs the hook, removing one this capture installed before.
  void Install();
  // Removes the hook when one is installed.
  void Remove();
  bool Installed() const { return hook_ != 0; }

  // One hooked event: captures it when it qualifies, then always passes it
  // on to the next hook and returns that hook's answer.
  intptr_t OnHookedKey(int nCode, uintptr_t wParam, intptr_t lParam);

  // The last captured code (0 before any), and the clock reading of the last
  // captured key (0: none, or a combination just completed).
  uint32_t CapturedCode() const { return capturedCode_; }
  int64_t LastKeyTime() const { return lastKeyTime_; }
  // The next key starts a new single capture.
  void RestartWindow() { lastKeyTime_ = 0; }

  // "Win+", "Shift+", "Alt+", "Ctrl+" for the bits set, in that order.
  static base::CWideString Prefix(uint32_t modifierBits);

 private:
  bool Qualifies(uintptr_t wParam, const platform::KeyboardHookData& data) const;
  void Capture(uint32_t virtualKey);

  KeyCaptureOptions options_;
  ModifierSource modifiers_;
  CaptureSink sink_;
  platform::HookHandle hook_ = 0;
  uint32_t capturedCode_ = 0;
  int64_t lastKeyTime_ = 0;
};

}  // namespace input
