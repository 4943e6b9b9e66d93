#pragma once
// The macro recorder of every macro window: between its start and its stop
// it watches the program's keyboard and mouse hooks and turns the keys and
// button clicks into content rows, with a delay row before each event but
// the first. Events are always passed on; the recorder only watches.
//
// What differs between the windows comes with the start: the rules
// (input/MacroRecording.h, from the family's traits) and a function that
// sizes rows as the family's byte code encodes them.
//
// UI thread only: the hooks are installed there and call back there.

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "input/MacroRecording.h"
#include "platform/Hooks.h"

namespace input {

// What the recorder's delay rows stand for, as the panels' delay options
// order them.
enum class RecordedDelayMode { Measured = 0, Fixed = 1, None = 2 };

// The three kinds of pressed things a recording counts apart: a modifier
// bit and a key code of the same number are different keys.
enum class PressKind { Modifier, Key, Button };
struct PressKey {
  PressKind kind;
  int32_t value;  // modifier bit, device key code, or button (its press code; the keyboard window: its bit)
  friend auto operator<=>(const PressKey&, const PressKey&) = default;
};
struct PressCounts {
  std::map<PressKey, int32_t> presses;
  std::map<PressKey, int32_t> releases;
  void Clear() { *this = {}; }
  friend bool operator==(const PressCounts&, const PressCounts&) = default;
};

// What a row presses or releases; none for delays, moves and other codes.
struct PressEvent {
  PressKey key;
  bool press;
};
std::optional<PressEvent> PressEventOf(RecordedRows style, const MacroRow& row);

// Takes the last n press rows of that key out of the rows (all of them when
// fewer); n of 0 or less takes none. Release rows stay.
void RemoveSurplusPresses(std::vector<MacroRow>& rows, RecordedRows style, const PressKey& key, int32_t n);
// For every key and button the counts show pressed more often than
// released, the surplus press rows go, the last ones first. True when every
// pressed key and button was released as often as pressed (a release
// without a press is no fault). The counts stay as they are.
bool BalanceRecordedPresses(std::vector<MacroRow>& rows, RecordedRows style, const PressCounts& counts);

// The encoded size of rows under the window's current loop settings.
using EncodedSizeFunction = std::function<size_t(std::span<const MacroRow>)>;
// The rows one taken event added (a delay row, then its own row).
using RecordedRowsSink = std::function<void(std::span<const MacroRow>)>;

struct RecordingStart {
  RecordingRules rules;
  EncodedSizeFunction encodedSize;
  RecordedDelayMode delayMode = RecordedDelayMode::Measured;
  // The delay field's value, in its own unit (the rules' fieldUnitMs).
  int64_t delayField = 0;
};

struct RecordingStop {
  std::vector<MacroRow> rows;  // balanced when the rules ask for it
  bool balanced = true;        // what BalanceRecordedPresses answered (true when not balancing)
  size_t removedRows = 0;      // press rows the balancing took out
};

class MacroRecorder {
 public:
  enum class State { Idle, Armed, Recording };

  explicit MacroRecorder(RecordedRowsSink sink = {});
  // Removes the hooks a recording left installed.
  ~MacroRecorder();
  MacroRecorder(const MacroRecorder&) = delete;
  MacroRecorder& operator=(const MacroRecorder&) = delete;

  // Empties rows, counts and the repeat memory, takes the pointer to be over
  // the record button (the click that starts is made there), installs the
  // mouse hook, then the keyboard hook, and arms. A start while recording
  // starts afresh.
  void Start(RecordingStart start);
  // Removes the hooks and answers the rows, balanced when the rules ask for
  // it; nothing to answer when idle.
  std::optional<RecordingStop> Stop();

  State CurrentState() const { return state_; }
  bool Recording() const { return state_ != State::Idle; }
  const std::vector<MacroRow>& Rows() const { return rows_; }
  const PressCounts& Counts() const { return counts_; }

  // The delay options and field may change while recording.
  void SetDelay(RecordedDelayMode mode, int64_t delayField);
  // Set from the record button's mouseenter and mouseleave: no click is
  // recorded while the pointer is over the button.
  void SetOverRecordButton(bool over) { overRecordButton_ = over; }
  bool OverRecordButton() const { return overRecordButton_; }

  // One hooked event: recorded when it qualifies, then passed on to the next
  // hook, whose answer is returned.
  intptr_t OnHookedKey(int nCode, uintptr_t wParam, intptr_t lParam);
  intptr_t OnHookedMouse(int nCode, uintptr_t wParam, intptr_t lParam);

 private:
  void RemoveHooks();
  // The event's row, or none for a message the recorder does not take.
  std::optional<MacroRow> KeyRow(uint32_t message, uint32_t virtualKey) const;
  std::optional<MacroRow> ButtonRow(uint32_t message, const platform::MouseHookData& data) const;
  // The rows one event adds: its delay row, when it has one, and its own.
  struct Taken {
    std::array<MacroRow, 2> rows{};
    size_t count = 0;
    std::span<const MacroRow> Rows() const { return std::span<const MacroRow>(rows).first(count); }
  };
  // Appends the delay step and the row, and counts the row, when the room
  // allows; none when the event is dropped.
  std::optional<Taken> Take(const MacroRow& row);
  bool HasRoomFor(std::span<const MacroRow> added) const;

  RecordedRowsSink sink_;
  RecordingStart start_;
  State state_ = State::Idle;
  std::vector<MacroRow> rows_;
  PressCounts counts_;
  platform::HookHandle mouseHook_ = 0;
  platform::HookHandle keyboardHook_ = 0;
  // The last key event taken: a key held down repeats it, and repeats are dropped.
  uint32_t lastKeyMessage_ = 0;
  uint32_t lastKeyCode_ = 0;
  int64_t lastEventTime_ = 0;
  bool overRecordButton_ = false;
};

}  // namespace input
