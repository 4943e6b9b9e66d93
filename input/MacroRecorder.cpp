/*
 * Turns hooked key and mouse messages into macro rows while a recording runs. Each hook callback
 * maps its message to a row and hands it to Take, which puts a delay row ahead, checks the room,
 * appends, and counts the press or release; the sink then gets the new rows. Stop unhooks and can
 * use those counts to take out presses that lack a release. Counting and balancing both read rows
 * through PressEventOf, so a press and its release must come out of it with an equal PressKey.
 */
#include "input/MacroRecorder.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

#include "input/KeyCapture.h"
#include "input/KeyCodes.h"

namespace input {

namespace {

bool IsButtonDown(uint32_t message) {
  return message == platform::WM_LBUTTONDOWN || message == platform::WM_RBUTTONDOWN ||
         message == platform::WM_MBUTTONDOWN || message == platform::WM_XBUTTONDOWN;
}

bool IsKeyUp(uint32_t message) { return message == platform::WM_KEYUP || message == platform::WM_SYSKEYUP; }

// The cap comes before the step, so a cap that is no multiple of the step is itself cut down. With
// cap 1005 and step 10, 237 ms gives 230 and 4000 ms gives 1000. A negative time becomes 0. The
// cap must not be negative, since std::clamp needs ordered bounds.
int32_t DelayRowValue(const RecordedDelay& rule, int64_t ms) {
  ms = std::clamp<int64_t>(ms, 0, rule.capMs);
  if (rule.stepMs > 1) ms -= ms % rule.stepMs;
  return static_cast<int32_t>(ms);
}

std::optional<PressEvent> MouseWindowEvent(const MacroRow& row) {
  switch (row.code) {
    case kModifierPressCode: return PressEvent{{PressKind::Modifier, row.value}, true};
    case kModifierReleaseCode: return PressEvent{{PressKind::Modifier, row.value}, false};
    case kKeyPressCode: return PressEvent{{PressKind::Key, row.value}, true};
    case kKeyReleaseCode: return PressEvent{{PressKind::Key, row.value}, false};
    default: break;
  }
  if (IsButtonPressCode(row.code)) return PressEvent{{PressKind::Button, row.code}, true};
  // Putting the press bit back gives press and release the same key: release 0x21 becomes 0xA1,
  // the code its press is counted under.
  if (IsButtonReleaseCode(row.code)) return PressEvent{{PressKind::Button, row.code | kButtonPressBit}, false};
  return std::nullopt;
}

// The same numbers mean other things here: 0x81 is a key press, but a modifier press in a mouse
// window. Rows must therefore be read with the style they were made with.
std::optional<PressEvent> KeyboardWindowEvent(const MacroRow& row) {
  switch (row.code) {
    case kKeyboardKeyPressCode: return PressEvent{{PressKind::Key, row.value}, true};
    case kKeyboardKeyReleaseCode: return PressEvent{{PressKind::Key, row.value}, false};
    case kKeyboardButtonPressCode: return PressEvent{{PressKind::Button, row.value}, true};
    case kKeyboardButtonReleaseCode: return PressEvent{{PressKind::Button, row.value}, false};
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<PressEvent> PressEventOf(RecordedRows style, const MacroRow& row) {
  return style == RecordedRows::KeyboardWindow ? KeyboardWindowEvent(row) : MouseWindowEvent(row);
}

void RemoveSurplusPresses(std::vector<MacroRow>& rows, RecordedRows style, const PressKey& key, int32_t n) {
  // Walks from the back so that the latest presses go first. Erase returns the position after the
  // removed row, and the next decrement lands on the row before it, so no row is skipped.
  for (auto it = rows.end(); n > 0 && it != rows.begin();) {
    --it;
    const std::optional<PressEvent> event = PressEventOf(style, *it);
    if (event && event->press && event->key == key) {
      it = rows.erase(it);
      --n;
    }
  }
}

bool BalanceRecordedPresses(std::vector<MacroRow>& rows, RecordedRows style, const PressCounts& counts) {
  bool balanced = true;
  // Walks the presses only, so a key that was released but never pressed is not looked at.
  for (const auto& [key, presses] : counts.presses) {
    const auto released = counts.releases.find(key);
    // Three presses and one release leave a surplus of 2, and the last two press rows go. One
    // press and two releases give -1: nothing is removed, yet the answer is still false.
    const int32_t surplus = presses - (released != counts.releases.end() ? released->second : 0);
    if (surplus > 0) RemoveSurplusPresses(rows, style, key, surplus);
    if (surplus != 0) balanced = false;
  }
  return balanced;
}

MacroRecorder::MacroRecorder(RecordedRowsSink sink) : sink_(std::move(sink)) {}

MacroRecorder::~MacroRecorder() { RemoveHooks(); }

void MacroRecorder::Start(RecordingStart start) {
  // Every event's room check calls this function, and an empty std::function would throw there,
  // inside a hook callback. It is refused before the running recording is touched.
  if (!start.encodedSize) {
    std::fprintf(stderr, "input::MacroRecorder: a recording needs the family's size function\n");
    std::abort();
  }
  // Must precede the installs below, which overwrite both handles; an older hook would otherwise
  // stay installed with nothing left to remove it by.
  RemoveHooks();
  start_ = std::move(start);
  rows_.clear();
  counts_.Clear();
  // A new recording's first key is never a repeat of the last recording's last one.
  lastKeyMessage_ = 0;
  lastKeyCode_ = 0;
  overRecordButton_ = true;
  // Armed makes Take leave out the first delay row, which is also why lastEventTime_ needs no
  // reset here.
  state_ = State::Armed;
  mouseHook_ = platform::SetWindowsHookEx(platform::WH_MOUSE_LL, [this](int nCode, uintptr_t wParam, intptr_t lParam) {
    return OnHookedMouse(nCode, wParam, lParam);
  });
  keyboardHook_ = platform::SetWindowsHookEx(
      platform::WH_KEYBOARD_LL,
      [this](int nCode, uintptr_t wParam, intptr_t lParam) { return OnHookedKey(nCode, wParam, lParam); });
}

std::optional<RecordingStop> MacroRecorder::Stop() {
  if (state_ == State::Idle) return std::nullopt;
  RemoveHooks();
  state_ = State::Idle;
  RecordingStop stop;
  if (start_.rules.balances) {
    const size_t before = rows_.size();
    stop.balanced = BalanceRecordedPresses(rows_, start_.rules.rows, counts_);
    stop.removedRows = before - rows_.size();
  }
  // Copied, not moved: Rows() keeps answering the balanced rows until the next Start. The counts
  // still hold the tally from before balancing.
  stop.rows = rows_;
  return stop;
}

void MacroRecorder::SetDelay(RecordedDelayMode mode, int64_t delayField) {
  start_.delayMode = mode;
  start_.delayField = delayField;
}

// Zero stands for no hook. Clearing the handles makes a repeated call harmless, as when the
// destructor runs after Stop.
void MacroRecorder::RemoveHooks() {
  if (mouseHook_ != 0) platform::UnhookWindowsHookEx(mouseHook_);
  if (keyboardHook_ != 0) platform::UnhookWindowsHookEx(keyboardHook_);
  mouseHook_ = 0;
  keyboardHook_ = 0;
}

std::optional<MacroRow> MacroRecorder::KeyRow(uint32_t message, uint32_t virtualKey) const {
  const bool press = !IsKeyUp(message);
  if (start_.rules.rows == RecordedRows::KeyboardWindow) {
    return MacroRow{press ? kKeyboardKeyPressCode : kKeyboardKeyReleaseCode, VirtualKeyToHidUsage(virtualKey)};
  }
  if (const std::optional<MacroModifierKey> modifier = MacroModifierOf(virtualKey)) {
    return MacroRow{press ? kModifierPressCode : kModifierReleaseCode, static_cast<int32_t>(modifier->bit)};
  }
  return MacroRow{press ? kKeyPressCode : kKeyReleaseCode, VirtualKeyToHidUsage(virtualKey)};
}

// A bit or code of 0 gives no row, so that message is passed on unrecorded. In a mouse window the
// event code fills both fields, and PressEventOf reads only the first.
std::optional<MacroRow> MacroRecorder::ButtonRow(uint32_t message, const platform::MouseHookData& data) const {
  if (start_.rules.rows == RecordedRows::KeyboardWindow) {
    const int32_t bit = MouseMessageToButtonBit(message, data);
    if (bit == 0) return std::nullopt;
    return MacroRow{IsButtonDown(message) ? kKeyboardButtonPressCode : kKeyboardButtonReleaseCode, bit};
  }
  const int32_t code = MouseMessageToEventCode(message, data);
  if (code == 0) return std::nullopt;
  return MacroRow{code, code};
}

bool MacroRecorder::HasRoomFor(std::span<const MacroRow> added) const {
  const RecordingRules& rules = start_.rules;
  // The rows' own bytes: the encoded macro less the frame an empty one has.
  const size_t frame = start_.encodedSize({});
  const size_t encoded = start_.encodedSize(rows_);
  // Keeps the unsigned subtraction from wrapping when the rows encode no larger than the empty
  // macro.
  const size_t rowBytes = encoded > frame ? encoded - frame : 0;
  // Measures the rows already held, not the new ones. With fixed part 10, reserve 4 and limit 100,
  // 85 row bytes still admit an event and 86 do not.
  if (rules.room.fixedPart + rowBytes + rules.room.reserve >= rules.roomLimit) return false;
  // Whatever the window's own count says, the event's rows must keep the
  // encoded macro within the record's data field.
  std::vector<MacroRow> after = rows_;
  after.insert(after.end(), added.begin(), added.end());
  return start_.encodedSize(after) <= rules.dataField;
}

// Nothing in the recorder changes until the room check has passed. A dropped event thus leaves the
// clock alone, and the next measured delay runs from the last event taken.
std::optional<MacroRecorder::Taken> MacroRecorder::Take(const MacroRow& row) {
  const int64_t now = MillisecondClock();
  Taken taken;
  if (state_ == State::Recording && start_.delayMode != RecordedDelayMode::None) {
    const RecordedDelay& rule = start_.rules.delay;
    // A fixed delay of 5 with a unit of 10 ms gives 50 ms before capping and stepping. A result of
    // 0 still adds a delay row.
    const int64_t ms =
        start_.delayMode == RecordedDelayMode::Measured ? now - lastEventTime_ : start_.delayField * rule.fieldUnitMs;
    taken.rows[taken.count++] = {rule.code, DelayRowValue(rule, ms)};
  }
  taken.rows[taken.count++] = row;
  if (!HasRoomFor(taken.Rows())) return std::nullopt;
  lastEventTime_ = now;
  rows_.insert(rows_.end(), taken.rows.begin(), taken.rows.begin() + static_cast<std::ptrdiff_t>(taken.count));
  if (const std::optional<PressEvent> event = PressEventOf(start_.rules.rows, row)) {
    ++(event->press ? counts_.presses : counts_.releases)[event->key];
  }
  state_ = State::Recording;
  return taken;
}

intptr_t MacroRecorder::OnHookedKey(int nCode, uintptr_t wParam, intptr_t lParam) {
  // Read before anything is recorded: the sink may stop the recording.
  const platform::HookHandle hook = keyboardHook_;
  const auto* data = reinterpret_cast<const platform::KeyboardHookData*>(lParam);
  const auto message = static_cast<uint32_t>(wParam);
  // A repeat matches in both message and key, so down, up, down of one key gives three events.
  if (state_ != State::Idle && data != nullptr && !(message == lastKeyMessage_ && data->vkCode == lastKeyCode_)) {
    if (const std::optional<MacroRow> row = KeyRow(message, data->vkCode)) {
      if (const std::optional<Taken> taken = Take(*row)) {
        // Remembered only for a taken event, so a key dropped for lack of room is tried again when
        // it repeats. Set before the sink runs, because a sink that calls Start clears this
        // memory.
        lastKeyMessage_ = message;
        lastKeyCode_ = data->vkCode;
        if (sink_) sink_(taken->Rows());
      }
    }
  }
  return platform::CallNextHookEx(hook, nCode, wParam, lParam);
}

intptr_t MacroRecorder::OnHookedMouse(int nCode, uintptr_t wParam, intptr_t lParam) {
  const platform::HookHandle hook = mouseHook_;
  const auto* data = reinterpret_cast<const platform::MouseHookData*>(lParam);
  // A button pressed elsewhere and released over the record button leaves a press without a
  // release, which Stop removes when the rules balance.
  if (state_ != State::Idle && data != nullptr && !overRecordButton_) {
    if (const std::optional<MacroRow> row = ButtonRow(static_cast<uint32_t>(wParam), *data)) {
      if (const std::optional<Taken> taken = Take(*row)) {
        if (sink_) sink_(taken->Rows());
      }
    }
  }
  return platform::CallNextHookEx(hook, nCode, wParam, lParam);
}

}  // namespace input
