// The macro recorder of every family's window, driven by keyboard and mouse
// events injected through the platform's hook chain on the virtual clock,
// with each family's traits and byte code sizing its rows; and the balancing
// of presses never released.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <span>
#include <utility>
#include <vector>

#include "input/MacroRecorder.h"
#include "macros/MacroByteCode.h"
#include "macros/MacroTraits.h"
#include "platform/Clock.h"
#include "platform/Hooks.h"
#include "tests/support/NamedCases.h"

namespace input {
std::ostream& operator<<(std::ostream& os, const MacroRow& row) {
  return os << std::hex << "{" << row.code << ", " << row.value << "}" << std::dec;
}
}  // namespace input

namespace {

using input::MacroRecorder;
using input::MacroRow;
using input::MacroWindowKind;
using input::PressCounts;
using input::PressKey;
using input::PressKind;
using input::RecordedDelayMode;
using input::RecordedRows;
using Rows = std::vector<MacroRow>;

constexpr uint32_t kVkA = 'A';
constexpr uint32_t kVkB = 'B';
constexpr uint32_t kVkLeftShift = 0xA0;
constexpr uint32_t kVkRightCtrl = 0xA3;
constexpr uint32_t kVkLeftAlt = 0xA4;

void Down(uint32_t vk) { platform::DispatchKeyboardEvent(platform::WM_KEYDOWN, vk); }
void Up(uint32_t vk) { platform::DispatchKeyboardEvent(platform::WM_KEYUP, vk); }
void Click() {
  platform::DispatchMouseEvent(platform::WM_LBUTTONDOWN);
  platform::DispatchMouseEvent(platform::WM_LBUTTONUP);
}
void Wait(uint64_t ms) { platform::AdvanceVirtualClock(ms); }
// Presses and releases A by turns: one key row each.
void PressAndReleaseA(size_t events) {
  for (size_t i = 0; i < events; ++i) {
    if (i % 2 == 0) {
      Down(kVkA);
    } else {
      Up(kVkA);
    }
  }
}

// Records what reaches the hooks older than the recorder's.
class OlderHooks {
 public:
  OlderHooks() {
    for (const int kind : {platform::WH_KEYBOARD_LL, platform::WH_MOUSE_LL}) {
      handles_.push_back(platform::SetWindowsHookEx(kind, [this](int, uintptr_t wParam, intptr_t) {
        seen.push_back(static_cast<uint32_t>(wParam));
        return intptr_t{5};
      }));
    }
  }
  ~OlderHooks() {
    for (const platform::HookHandle handle : handles_) platform::UnhookWindowsHookEx(handle);
  }
  std::vector<uint32_t> seen;

 private:
  std::vector<platform::HookHandle> handles_;
};

// A window of the family recording, its rows sized by the family's byte code.
class Recording {
 public:
  Recording(DeviceFamily family, size_t dataField)
      : traits_(macros::TraitsOf(family)), dataField_(dataField) {}

  void Start(RecordedDelayMode mode = RecordedDelayMode::None, int64_t delayField = 0,
             MacroWindowKind window = MacroWindowKind::ListPanel) {
    recorder.Start({traits_.RecordingRulesOf(window, loop.loopMode, dataField_),
                    [this](std::span<const MacroRow> rows) { return macros::EncodeMacroBytes(traits_, rows, loop).size(); },
                    mode, delayField});
  }
  // The pointer leaves the record button after the click that started.
  void StartAway(RecordedDelayMode mode = RecordedDelayMode::None) {
    Start(mode);
    recorder.SetOverRecordButton(false);
  }

  macros::LoopSettings loop;
  std::vector<Rows> shown;
  MacroRecorder recorder{[this](std::span<const MacroRow> rows) { shown.emplace_back(rows.begin(), rows.end()); }};

 private:
  const macros::MacroTraits& traits_;
  size_t dataField_;
};

// ---------------------------------------------------------------------------
// The six families' windows

struct RecorderCase : testsupport::NamedCase {
  DeviceFamily family;
  size_t dataField;  // the record's
  // Rows of the key A, Left Shift, Right Ctrl, Left Alt and the left button.
  MacroRow aPress, aRelease, leftShift, rightCtrl, altPress, leftPress, leftRelease;
  int32_t delayCode;
  // Delay rows after pauses of 5 ms, 3 s and 70 s, and from a delay field of 10.
  int32_t after5Ms, after3S, after70S, field10;
  // Key rows the list panel takes (no delays) before it drops every further event.
  size_t keyRowsTaken;
  bool balances;
};

class MacroRecorderFamily : public ::testing::TestWithParam<RecorderCase> {
 protected:
  void SetUp() override {
    platform::UseVirtualClock(true);
    hooksBefore = platform::InstalledHookCount();
  }
  void TearDown() override {
    w.reset();
    EXPECT_EQ(platform::InstalledHookCount(), hooksBefore);
    platform::UseVirtualClock(false);
  }
  const RecorderCase& C() const { return GetParam(); }
  Rows RowsNow() const { return w->recorder.Rows(); }
  MacroRow Delay(int32_t ms) const { return {C().delayCode, ms}; }

  size_t hooksBefore = 0;
  std::unique_ptr<Recording> w = std::make_unique<Recording>(GetParam().family, GetParam().dataField);
};

TEST_P(MacroRecorderFamily, FirstEventHasNoDelayRowAndEachLaterOneItsPauseByTheFamilysRule) {
  w->Start(RecordedDelayMode::Measured);
  Wait(900);  // before the first event: no row counts it
  Down(kVkA);
  Wait(5);
  Up(kVkA);
  Wait(3000);
  Down(kVkA);
  Wait(70000);
  Up(kVkA);
  EXPECT_EQ(RowsNow(), (Rows{C().aPress, Delay(C().after5Ms), C().aRelease, Delay(C().after3S), C().aPress,
                             Delay(C().after70S), C().aRelease}));
  EXPECT_EQ(w->shown, (std::vector<Rows>{{C().aPress},
                                         {Delay(C().after5Ms), C().aRelease},
                                         {Delay(C().after3S), C().aPress},
                                         {Delay(C().after70S), C().aRelease}}))
      << "each event's rows are shown as they come";
}

TEST_P(MacroRecorderFamily, FixedDelayComesFromTheFieldAndNoDelayMakesNoRows) {
  w->Start(RecordedDelayMode::Fixed, 10);
  Down(kVkA);
  Wait(1234);
  Up(kVkA);
  w->recorder.SetDelay(RecordedDelayMode::None, 10);
  Wait(50);
  Down(kVkB);
  Up(kVkB);
  EXPECT_EQ(RowsNow(),
            (Rows{C().aPress, Delay(C().field10), C().aRelease, {C().aPress.code, 5}, {C().aRelease.code, 5}}));
}

TEST_P(MacroRecorderFamily, AHeldKeyIsOnePressRowAndOneReleaseRow) {
  w->Start();
  for (int i = 0; i < 5; ++i) {
    Down(kVkA);
    Wait(30);
  }
  Up(kVkA);
  Up(kVkA);
  EXPECT_EQ(RowsNow(), (Rows{C().aPress, C().aRelease}));
}

TEST_P(MacroRecorderFamily, LeftShiftAndRightCtrlGiveTheirRows) {
  w->Start();
  Down(kVkLeftShift);
  Down(kVkRightCtrl);
  EXPECT_EQ(RowsNow(), (Rows{C().leftShift, C().rightCtrl}));
}

TEST_P(MacroRecorderFamily, NoClickIsRecordedWhileThePointerIsOverTheRecordButton) {
  w->Start(RecordedDelayMode::Measured);
  EXPECT_TRUE(w->recorder.OverRecordButton()) << "the click that started was on the button";
  Click();
  EXPECT_TRUE(RowsNow().empty());
  w->recorder.SetOverRecordButton(false);
  platform::DispatchMouseEvent(platform::WM_MOUSEMOVE, 0, 5, 5);
  platform::DispatchMouseEvent(platform::WM_MOUSEWHEEL, 120u << 16);
  EXPECT_TRUE(RowsNow().empty()) << "moves and wheel turns are never recorded";
  Click();
  w->recorder.SetOverRecordButton(true);
  Wait(10);
  Click();  // the stop click
  EXPECT_EQ(RowsNow(), (Rows{C().leftPress, Delay(0), C().leftRelease}));
}

TEST_P(MacroRecorderFamily, AReleaseWithoutItsPressIsKept) {
  w->Start();
  Up(kVkA);
  const auto stop = w->recorder.Stop();
  ASSERT_TRUE(stop.has_value());
  EXPECT_EQ(stop->rows, (Rows{C().aRelease}));
  EXPECT_TRUE(stop->balanced);
  EXPECT_EQ(stop->removedRows, 0u);
}

// Alt is bit 4 and A is key code 4: Alt held at the stop takes out the Alt
// press, never the A press.
TEST_P(MacroRecorderFamily, BalancingTakesOutOnlyThePressOfTheKeyStillHeld) {
  w->Start();
  Down(kVkLeftAlt);
  Down(kVkA);
  Up(kVkA);
  const auto stop = w->recorder.Stop();
  ASSERT_TRUE(stop.has_value());
  if (C().balances) {
    EXPECT_EQ(stop->rows, (Rows{C().aPress, C().aRelease}));
    EXPECT_FALSE(stop->balanced);
    EXPECT_EQ(stop->removedRows, 1u);
  } else {
    EXPECT_EQ(stop->rows, (Rows{C().altPress, C().aPress, C().aRelease})) << "the keyboard window keeps it";
    EXPECT_TRUE(stop->balanced);
  }
  EXPECT_EQ(w->recorder.Rows(), stop->rows);
}

TEST_P(MacroRecorderFamily, TheRoomCheckDropsEveryEventPastTheWindowsLimit) {
  w->Start();
  PressAndReleaseA(C().keyRowsTaken + 4);
  EXPECT_EQ(RowsNow().size(), C().keyRowsTaken);
  EXPECT_EQ(w->recorder.CurrentState(), MacroRecorder::State::Recording) << "a full macro does not end a recording";
  const auto& counts = w->recorder.Counts();
  int32_t counted = 0;
  for (const auto& [key, n] : counts.presses) counted += n;
  for (const auto& [key, n] : counts.releases) counted += n;
  EXPECT_EQ(static_cast<size_t>(counted), C().keyRowsTaken) << "a dropped event is not counted";
}

TEST_P(MacroRecorderFamily, TheRepeatMemoryIsClearedAtEachStart) {
  w->Start();
  Down(kVkA);
  w->recorder.Stop();
  w->Start();
  EXPECT_TRUE(RowsNow().empty()) << "a recording replaces the rows";
  EXPECT_EQ(w->recorder.Counts(), PressCounts{}) << "and its counts";
  Down(kVkA);
  EXPECT_EQ(RowsNow(), (Rows{C().aPress}));
}

TEST_P(MacroRecorderFamily, HooksLiveFromStartToStopAndGoWithTheRecorder) {
  EXPECT_EQ(w->recorder.Stop(), std::nullopt) << "nothing to stop";
  w->Start();
  EXPECT_EQ(platform::InstalledHookCount(), hooksBefore + 2);
  w->Start();
  EXPECT_EQ(platform::InstalledHookCount(), hooksBefore + 2) << "a second start replaces its hooks";
  w->recorder.Stop();
  EXPECT_EQ(platform::InstalledHookCount(), hooksBefore);
  w->recorder.SetOverRecordButton(false);
  Down(kVkA);
  Click();
  EXPECT_TRUE(RowsNow().empty()) << "nothing is recorded after the stop";

  w->Start();
  Down(kVkA);
  w.reset();  // the window goes while it records
  EXPECT_EQ(platform::InstalledHookCount(), hooksBefore);
  Up(kVkA);  // reaches no recorder
}

TEST_P(MacroRecorderFamily, EveryEventIsPassedOn) {
  OlderHooks older;
  w->Start();
  Click();  // over the button: not recorded
  Down(kVkA);
  Down(kVkA);  // a repeat: not recorded
  w->recorder.SetOverRecordButton(false);
  Click();
  EXPECT_EQ(older.seen, (std::vector<uint32_t>{platform::WM_LBUTTONDOWN, platform::WM_LBUTTONUP, platform::WM_KEYDOWN,
                                               platform::WM_KEYDOWN, platform::WM_LBUTTONDOWN, platform::WM_LBUTTONUP}));
  EXPECT_EQ(RowsNow(), (Rows{C().aPress, C().leftPress, C().leftRelease}));
}

// The mouse windows' rows: modifiers by their bit, keys by their device code,
// buttons by their event code.
constexpr MacroRow kMousePress{0x82, 0x04}, kMouseRelease{0x02, 0x04};
constexpr MacroRow kShift{0x81, 2}, kControl{0x81, 1}, kAlt{0x81, 4};
constexpr MacroRow kLeftPress{0xA1, 0xA1}, kLeftRelease{0x21, 0x21};

INSTANTIATE_TEST_SUITE_P(
    Families, MacroRecorderFamily,
    ::testing::Values(
        // Every key a key row by its device code, the left button by its bit,
        // delays in ms up to 65535 on code 04; fixed part 2, limit 144, reserve 7.
        RecorderCase{{"R4K"}, DeviceFamily::R4K, 144, {0x81, 0x04}, {0x01, 0x04}, {0x81, 0x82}, {0x81, 0x91},
                     {0x81, 0x84}, {0x82, 1}, {0x02, 1}, 0x04, 5, 3000, 65535, 10, 68, false},
        // Delays in steps of 8 ms up to 2040; fixed part 13, limit 224.
        RecorderCase{{"T2W"}, DeviceFamily::T2W, 224, kMousePress, kMouseRelease, kShift, kControl, kAlt, kLeftPress,
                     kLeftRelease, 0xFE, 0, 2040, 2040, 80, 106, true},
        // Fixed part 5, limit 224, within a 2016-byte field.
        RecorderCase{{"T2W_Driver"}, DeviceFamily::T2W_Driver, 2016, kMousePress, kMouseRelease, kShift, kControl,
                     kAlt, kLeftPress, kLeftRelease, 0xFE, 0, 2040, 2040, 80, 110, true},
        // Delays in ms up to 65534; fixed part 5, limit 224, reserve 3: with
        // 107 rows 5 + 214 + 3 = 222 takes the 108th; with 108, 224 takes none.
        RecorderCase{{"N8PA"}, DeviceFamily::N8PA, 224, kMousePress, kMouseRelease, kShift, kControl, kAlt,
                     kLeftPress, kLeftRelease, 0xFE, 5, 3000, 65534, 10, 108, true},
        RecorderCase{{"N8PC"}, DeviceFamily::N8PC, 224, kMousePress, kMouseRelease, kShift, kControl, kAlt,
                     kLeftPress, kLeftRelease, 0xFE, 5, 3000, 65534, 10, 108, true},
        // Fixed part 4, limit 488, reserve 3: 4 + 480 + 3 = 487 takes the 241st.
        RecorderCase{{"N8RB"}, DeviceFamily::N8RB, 488, kMousePress, kMouseRelease, kShift, kControl, kAlt,
                     kLeftPress, kLeftRelease, 0xFE, 5, 3000, 65534, 10, 241, true}),
    testsupport::CaseName());

// ---------------------------------------------------------------------------
// Room deltas of one window

class MacroRecorderRoom : public ::testing::Test {
 protected:
  void SetUp() override { platform::UseVirtualClock(true); }
  void TearDown() override { platform::UseVirtualClock(false); }
  static size_t KeyRowsTaken(Recording& w, MacroWindowKind window) {
    w.Start(RecordedDelayMode::None, 0, window);
    PressAndReleaseA(300);
    return w.recorder.Rows().size();
  }
};

// The T2W folder panel counts a fixed part of 5: its count would take 110
// key rows, but the 110th would make 226 bytes of a 224-byte field.
TEST_F(MacroRecorderRoom, TheDataFieldStopsTheT2WFolderPanelBeforeItsOwnCount) {
  Recording w(DeviceFamily::T2W, 224);
  EXPECT_EQ(KeyRowsTaken(w, MacroWindowKind::FolderPanel), 109u);
  EXPECT_EQ(KeyRowsTaken(w, MacroWindowKind::ListPanel), 106u);
}

// The keyboard window's fixed part is 2, 4 or 3 by its loop mode.
TEST_F(MacroRecorderRoom, TheKeyboardWindowsFixedPartFollowsItsLoopMode) {
  Recording w(DeviceFamily::R4K, 144);
  const struct {
    int loopMode;
    size_t taken;
  } cases[] = {{0, 68}, {1, 67}, {2, 67}};
  for (const auto& c : cases) {
    w.loop.loopMode = c.loopMode;
    EXPECT_EQ(KeyRowsTaken(w, MacroWindowKind::ListPanel), c.taken) << c.loopMode;
  }
}

// A delay row must fit too: the event that would pass the limit with it is
// dropped whole.
TEST_F(MacroRecorderRoom, ADroppedEventLeavesNoDelayRow) {
  Recording w(DeviceFamily::N8PA, 224);
  w.Start(RecordedDelayMode::Measured);
  PressAndReleaseA(200);
  const Rows rows = w.recorder.Rows();
  ASSERT_FALSE(rows.empty());
  EXPECT_NE(rows.back().code, 0xFE) << "no delay row without its event";
  EXPECT_EQ(rows.size() % 2, 1u) << "event, then delay and event";
}

// A fixed delay keeps to the family's rule too: a negative field gives no
// pause, a T2W field of 300 (2400 ms) the cap.
TEST_F(MacroRecorderRoom, AFixedDelayIsBoundedLikeAMeasuredOne) {
  const struct {
    DeviceFamily family;
    int64_t field;
    int32_t delay;
  } cases[] = {{DeviceFamily::N8PA, -5, 0}, {DeviceFamily::R4K, -1, 0}, {DeviceFamily::T2W, 300, 2040},
               {DeviceFamily::N8RB, 70000, 65534}};
  for (const auto& c : cases) {
    Recording w(c.family, 488);
    w.Start(RecordedDelayMode::Fixed, c.field);
    Down(kVkA);
    Up(kVkA);
    ASSERT_EQ(w.recorder.Rows().size(), 3u);
    EXPECT_EQ(w.recorder.Rows()[1].value, c.delay) << static_cast<int>(c.family);
  }
}

// ---------------------------------------------------------------------------
// Counting and balancing

TEST(MacroRecorderCounts, PressesAndReleasesAreCountedByKindAndValue) {
  platform::UseVirtualClock(true);
  Recording w(DeviceFamily::N8PA, 224);
  w.StartAway();
  Down(kVkLeftAlt);  // bit 4
  Down(kVkA);        // key 4
  Up(kVkA);
  Click();
  platform::DispatchMouseEvent(platform::WM_RBUTTONDOWN);
  platform::UseVirtualClock(false);
  const PressCounts& counts = w.recorder.Counts();
  const std::vector<std::pair<PressKey, int32_t>> presses(counts.presses.begin(), counts.presses.end());
  const std::vector<std::pair<PressKey, int32_t>> expected = {
      {{PressKind::Modifier, 4}, 1}, {{PressKind::Key, 4}, 1}, {{PressKind::Button, 0xA1}, 1}, {{PressKind::Button, 0xA2}, 1}};
  EXPECT_EQ(presses, expected) << "kind first, then value";
  EXPECT_EQ(counts.releases, (std::map<PressKey, int32_t>{{{PressKind::Key, 4}, 1}, {{PressKind::Button, 0xA1}, 1}}))
      << "a button's release counts under its press code";
  PressCounts cleared = counts;
  cleared.Clear();
  EXPECT_EQ(cleared, PressCounts{});
}

using Counts = std::map<PressKey, int32_t>;
PressKey Modifier(int32_t bit) { return {PressKind::Modifier, bit}; }
PressKey Key(int32_t code) { return {PressKind::Key, code}; }
PressKey Button(int32_t pressCode) { return {PressKind::Button, pressCode}; }

struct BalanceCase : testsupport::NamedCase {
  Rows rows;
  Counts presses, releases;
  bool balanced;
  Rows remaining;
};

class MacroRecordBalance : public ::testing::TestWithParam<BalanceCase> {};

TEST_P(MacroRecordBalance, SurplusPressRowsGoFromTheEnd) {
  const BalanceCase& c = GetParam();
  Rows rows = c.rows;
  const PressCounts counts{c.presses, c.releases};
  EXPECT_EQ(input::BalanceRecordedPresses(rows, RecordedRows::MouseWindow, counts), c.balanced);
  EXPECT_EQ(rows, c.remaining);
  EXPECT_EQ(counts, (PressCounts{c.presses, c.releases})) << "the counts stay";
}

INSTANTIATE_TEST_SUITE_P(
    Table, MacroRecordBalance,
    ::testing::Values(
        // Alt (bit 4) is balanced; the key A (code 4) is pressed and never released.
        BalanceCase{"KeyPressedWithoutRelease_ItsPressGoes_TheModifierOfTheSameNumberStays",
                    {{0x81, 4}, {0x01, 4}, {0x81, 5}, {0x82, 4}, {0x01, 5}},
                    {{Modifier(4), 1}, {Modifier(5), 1}, {Key(4), 1}},
                    {{Modifier(4), 1}, {Modifier(5), 1}},
                    false,
                    {{0x81, 4}, {0x01, 4}, {0x81, 5}, {0x01, 5}}},
        BalanceCase{"AltHeldAfterAltA_TheAltPressGoes_TheARowsStay",
                    {{0x81, 4}, {0x82, 4}, {0x02, 4}},
                    {{Modifier(4), 1}, {Key(4), 1}},
                    {{Key(4), 1}},
                    false,
                    {{0x82, 4}, {0x02, 4}}},
        BalanceCase{"ModifierPressedTwiceReleasedOnce_TheLastPressGoes_TheOtherRowsKeepTheirOrder",
                    {{0x81, 4}, {0x81, 4}, {0x01, 4}},
                    {{Modifier(4), 2}},
                    {{Modifier(4), 1}},
                    false,
                    {{0x81, 4}, {0x01, 4}}},
        BalanceCase{"KeyReleasedMoreThanPressed_NothingGoes",
                    {{0x02, 4}, {0x82, 4}, {0x02, 4}},
                    {{Key(4), 1}},
                    {{Key(4), 2}},
                    false,
                    {{0x02, 4}, {0x82, 4}, {0x02, 4}}},
        BalanceCase{"EverythingBalanced",
                    {{0x81, 4}, {0x01, 4}, {0xA1, 0xA1}, {0x21, 0x21}},
                    {{Modifier(4), 1}, {Button(0xA1), 1}},
                    {{Modifier(4), 1}, {Button(0xA1), 1}},
                    true,
                    {{0x81, 4}, {0x01, 4}, {0xA1, 0xA1}, {0x21, 0x21}}},
        BalanceCase{"KeyNeverReleased_TwoSurplusPressesGo_OtherKeysStay",
                    {{0x82, 7}, {0x82, 4}, {0x82, 7}, {0x82, 7}, {0x02, 4}},
                    {{Key(4), 1}, {Key(7), 3}},
                    {{Key(4), 1}, {Key(7), 1}},
                    false,
                    {{0x82, 7}, {0x82, 4}, {0x02, 4}}},
        BalanceCase{"ButtonPressedTwiceReleasedOnce_LastPressGoes",
                    {{0xA1, 0xA1}, {0xA1, 0xA1}, {0x21, 0x21}},
                    {{Button(0xA1), 2}},
                    {{Button(0xA1), 1}},
                    false,
                    {{0xA1, 0xA1}, {0x21, 0x21}}},
        BalanceCase{"SurplusButtonPress_OtherButtonsStay",
                    {{0xA2, 0xA2}, {0xA1, 0xA1}, {0x22, 0x22}, {0xA4, 0xA4}, {0xB0, 0xB0}},
                    {{Button(0xA2), 1}, {Button(0xA4), 1}, {Button(0xB0), 1}},
                    {{Button(0xA2), 1}},
                    false,
                    {{0xA2, 0xA2}, {0xA1, 0xA1}, {0x22, 0x22}}},
        BalanceCase{"ButtonReleasedMoreThanPressed_NothingGoes",
                    {{0x28, 0x28}, {0xA8, 0xA8}, {0x28, 0x28}},
                    {{Button(0xA8), 1}},
                    {{Button(0xA8), 2}},
                    false,
                    {{0x28, 0x28}, {0xA8, 0xA8}, {0x28, 0x28}}},
        BalanceCase{"ReleaseWithoutPress_IsIgnored", {{0x02, 9}}, {}, {{Key(9), 1}, {Button(0xA1), 1}}, true, {{0x02, 9}}},
        BalanceCase{"EmptyRecording", {}, {}, {}, true, {}}),
    testsupport::CaseName());

TEST(MacroRecordBalanceRemoval, NothingOrTooMuchToRemove) {
  Rows rows = {{0x82, 4}, {0xA1, 0xA1}};
  input::RemoveSurplusPresses(rows, RecordedRows::MouseWindow, Key(4), 0);
  input::RemoveSurplusPresses(rows, RecordedRows::MouseWindow, Key(4), -1);
  input::RemoveSurplusPresses(rows, RecordedRows::MouseWindow, Button(0xA1), 0);
  input::RemoveSurplusPresses(rows, RecordedRows::MouseWindow, Modifier(4), 1);  // no such press
  EXPECT_EQ(rows, (Rows{{0x82, 4}, {0xA1, 0xA1}}));
  // More to remove than there are rows: all that match go.
  input::RemoveSurplusPresses(rows, RecordedRows::MouseWindow, Key(4), 5);
  input::RemoveSurplusPresses(rows, RecordedRows::MouseWindow, Button(0xA1), 5);
  EXPECT_TRUE(rows.empty());
}

// The keyboard window's rows: keys on 81/01, buttons on 82/02 by their bit.
TEST(MacroRecordBalanceRemoval, KeyboardWindowRowsAreReadByTheirOwnCodes) {
  Rows rows = {{0x81, 4}, {0x82, 1}, {0x02, 1}, {0x82, 4}};
  input::RemoveSurplusPresses(rows, RecordedRows::KeyboardWindow, Key(4), 1);
  input::RemoveSurplusPresses(rows, RecordedRows::KeyboardWindow, Button(4), 1);
  EXPECT_EQ(rows, (Rows{{0x82, 1}, {0x02, 1}}));
}

}  // namespace
