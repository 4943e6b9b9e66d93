/*
 * Turns hooked key events into a key code and a display text. An event goes from OnHookedKey
 * through Qualifies to Capture, which combines the key with the clock, the previous capture and
 * the caller's modifier bits and hands the result to the sink. The code and time of the last
 * capture carry over between keys and decide whether the next key starts afresh or completes a
 * pair. The macro modifier lookups share one table and touch none of that state.
 */
#include "input/KeyCapture.h"

#include <array>

#include "input/KeyCodes.h"

namespace input {

namespace {

constexpr uint32_t kVkLeftWin = 0x5B;
constexpr uint32_t kVkRightWin = 0x5C;
constexpr uint32_t kVkLeftShift = 0xA0;
constexpr uint32_t kVkRightShift = 0xA1;
constexpr uint32_t kVkLeftCtrl = 0xA2;
constexpr uint32_t kVkRightCtrl = 0xA3;
constexpr uint32_t kVkLeftAlt = 0xA4;
constexpr uint32_t kVkRightAlt = 0xA5;

// 0xA0 to 0xA5 are contiguous, so one range test covers both sides of Shift, Ctrl and Alt. The
// codes without a side, 0x10 to 0x12, fall outside it and count as ordinary keys.
bool IsModifierKey(uint32_t vk) {
  return vk == kVkLeftWin || vk == kVkRightWin || (vk >= kVkLeftShift && vk <= kVkRightAlt);
}

}  // namespace

KeyCapture::KeyCapture(KeyCaptureOptions options, ModifierSource modifiers, CaptureSink sink)
    : options_(options), modifiers_(std::move(modifiers)), sink_(std::move(sink)) {}

// The hook's callback holds this object's address, so the hook must go before the members do.
KeyCapture::~KeyCapture() { Remove(); }

void KeyCapture::Install() {
  // Overwriting a live handle would leave the old hook installed with no way to remove it.
  Remove();
  hook_ = platform::SetWindowsHookEx(platform::WH_KEYBOARD_LL, [this](int nCode, uintptr_t wParam, intptr_t lParam) {
    return OnHookedKey(nCode, wParam, lParam);
  });
}

void KeyCapture::Remove() {
  if (hook_ == 0) return;
  platform::UnhookWindowsHookEx(hook_);
  hook_ = 0;
}

bool KeyCapture::Qualifies(uintptr_t wParam, const platform::KeyboardHookData& data) const {
  const bool down = wParam == platform::WM_KEYDOWN || wParam == platform::WM_SYSKEYDOWN;
  const bool up = wParam == platform::WM_KEYUP || wParam == platform::WM_SYSKEYUP;
  if (options_.message == KeyCaptureOptions::Message::KeyDown ? !down : !up) return false;
  return !(options_.skipModifierKeys && IsModifierKey(data.vkCode));
}

intptr_t KeyCapture::OnHookedKey(int nCode, uintptr_t wParam, intptr_t lParam) {
  // The handle is read before the capture: the sink may remove the hook.
  const platform::HookHandle hook = hook_;
  const auto* data = reinterpret_cast<const platform::KeyboardHookData*>(lParam);
  if (data != nullptr && Qualifies(wParam, *data)) Capture(data->vkCode);
  return platform::CallNextHookEx(hook, nCode, wParam, lParam);
}

void KeyCapture::Capture(uint32_t virtualKey) {
  const int64_t previous = lastKeyTime_;
  lastKeyTime_ = MillisecondClock();
  const uint32_t code = VirtualKeyToHidUsage(virtualKey);
  CapturedKey key;
  // No previous key (0) always starts a single capture, whatever the clock reads.
  if (!options_.twoKeyWindow || previous == 0 || lastKeyTime_ - previous >= kTwoKeyWindowMs) {
    capturedCode_ = code;
    key.text = HidUsageName(code);
  } else {
    key.text = HidUsageName(capturedCode_) + u"+" + HidUsageName(code);
    // A (0x04) followed by B (0x05) gives 4 * 256 + 5 = 0x0405.
    capturedCode_ = capturedCode_ * 256 + code;
    key.combination = true;
    // Three quick keys thus give a pair and then a single key, not a longer code.
    lastKeyTime_ = 0;
  }
  key.code = capturedCode_;
  key.virtualKey = virtualKey;
  // Modifiers reach only the text; key.code carries none of them. Without a source the prefix is
  // empty.
  key.text = Prefix(modifiers_ ? modifiers_() : 0) + key.text;
  if (sink_) sink_(key);
}

namespace {

struct MacroModifierEntry {
  uint32_t firstVk;
  uint32_t lastVk;
  MacroModifierKey key;
};
constexpr std::array<MacroModifierEntry, 5> kMacroModifiers = {{
    {kVkLeftWin, kVkLeftWin, {kModifierWin, u"LWin"}},
    {kVkRightWin, kVkRightWin, {kMacroModifierRightWin, u"RWin"}},
    {kVkLeftShift, kVkRightShift, {kModifierShift, u"Shift"}},
    {kVkLeftCtrl, kVkRightCtrl, {kModifierCtrl, u"Control"}},
    {kVkLeftAlt, kVkRightAlt, {kModifierAlt, u"Alt"}},
}};

}  // namespace

std::optional<MacroModifierKey> MacroModifierOf(uint32_t virtualKey) {
  for (const MacroModifierEntry& entry : kMacroModifiers) {
    if (virtualKey >= entry.firstVk && virtualKey <= entry.lastVk) return entry.key;
  }
  return std::nullopt;
}

// Compares the whole value, so a mask of several bits, such as 3, finds no name.
std::u16string_view MacroModifierName(uint32_t bit) {
  for (const MacroModifierEntry& entry : kMacroModifiers) {
    if (entry.key.bit == bit) return entry.key.name;
  }
  return {};
}

base::CWideString KeyCapture::Prefix(uint32_t modifierBits) {
  // Each ticked modifier goes in front, Ctrl first: the text reads Win, Shift, Alt, Ctrl.
  static constexpr std::array<std::pair<uint32_t, const char16_t*>, 4> kFrontOrder = {{
      {kModifierCtrl, u"Ctrl+"},
      {kModifierAlt, u"Alt+"},
      {kModifierShift, u"Shift+"},
      {kModifierWin, u"Win+"},
  }};
  base::CWideString prefix;
  for (const auto& [bit, text] : kFrontOrder) {
    // Prepending reverses the table: bits 3 give "Ctrl+", then "Shift+Ctrl+". ModifierPrefix
    // appends instead and gives "Ctrl+Shift+".
    if ((modifierBits & bit) != 0) prefix = base::CWideString(text) + prefix;
  }
  return prefix;
}

}  // namespace input
