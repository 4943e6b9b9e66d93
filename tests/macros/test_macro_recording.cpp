// Recording on the macro list panels as the user does it: a click on the
// record button, keys and clicks injected through the program's hook chain
// on the virtual clock, a second click to stop. The recording goes into the
// family's list file; while it runs the panel holds its edit controls and
// its name list's choice back, and a panel that goes meanwhile leaves no
// hook, tells the main window the recording stopped and stores nothing.

#include <gmock/gmock.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "macros/MacroByteCode.h"
#include "platform/Clock.h"
#include "platform/Hooks.h"
#include "tests/macros/MacroPanelSupport.h"

namespace input {
// Lives in the row type's own namespace because the test library finds printers by
// argument-dependent lookup. Codes and values print in hex in failure messages; the stream is set
// back to decimal for whatever follows.
std::ostream& operator<<(std::ostream& os, const MacroRow& row) {
  return os << std::hex << "{" << row.code << ", " << row.value << "}" << std::dec;
}
}  // namespace input

namespace macropaneltest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using macros::MacroRow;
using Rows = std::vector<MacroRow>;

// The tests inject virtual-key codes and expect HID usages in the rows: 'A' goes in and 0x04 comes
// out. Ctrl is the exception, as it is kept as a modifier row holding a bit, not as a key row.
constexpr uint32_t kVkLeftCtrl = 0xA2;
constexpr uint32_t kVkA = 'A';
constexpr uint32_t kVkB = 'B';
constexpr int32_t kHidA = 0x04;
constexpr int32_t kHidB = 0x05;
constexpr int32_t kControlBit = 1;
constexpr int32_t kLeftDown = 0xA1;
constexpr int32_t kLeftUp = 0x21;
constexpr uint64_t kPauseMs = 100;

// These three drive a recording. Down and Up take no virtual time, so a delay row measures only
// what Wait or a direct clock advance added.
void Down(uint32_t vk) { platform::DispatchKeyboardEvent(platform::WM_KEYDOWN, vk); }
void Up(uint32_t vk) { platform::DispatchKeyboardEvent(platform::WM_KEYUP, vk); }
void Wait() { platform::AdvanceVirtualClock(kPauseMs); }

// The expected delays differ by family. On T2W a pause of 100 ms holds 12 whole steps of 8 ms and
// becomes 96, while a typed 10 counts as 10 steps and becomes 80. The N8 panels keep 100 and 10 as
// they are.
struct RecordCase : testsupport::NamedCase {
  DeviceFamily family;
  // The delay row a pause of kPauseMs gives: the T2W byte code keeps 8 ms steps.
  int32_t pauseRow;
  // The delay row of a fixed delay of 10 in the delay field (T2W: steps of 8 ms).
  int32_t fixedTenRow;
};

// Expected rows are built from the case's pause value and the family's traits, so one test body
// serves each panel. Results are read at three places: the editor's rows, the list's entry in
// memory through Stored, and the file's record through StoredData.
class MacroRecording : public RecordingPanelTest, public ::testing::WithParamInterface<RecordCase> {
 protected:
  MacroRecording() : RecordingPanelTest(GetParam().family) {}

  const macros::MacroTraits& Traits() const { return macros::TraitsOf(F()); }
  MacroRow Pause() const { return {macros::kDelayCode, GetParam().pauseRow}; }

  // A click on the record button; the pointer then leaves it, so clicks elsewhere are recorded.
  bool ClickRecord() {
    // The result is kept first so that the pointer leaves the button even when the click fails;
    // the caller then asserts on it.
    const bool clicked = ClickOption(u"recordButton");
    driver_->Leave(Name(u"recordButton"));
    return clicked;
  }
  // The macro has to be selected before the click, since a click with nothing selected starts no
  // recording. A failed selection skips the click.
  bool StartOn(int macro) { return SelectMacro(macro) && ClickRecord(); }

  // Ctrl+A, then a left click, a pause before every event but the first.
  void RecordCtrlAClick() {
    Down(kVkLeftCtrl);
    Wait();
    Down(kVkA);
    Wait();
    Up(kVkA);
    Wait();
    Up(kVkLeftCtrl);
    Wait();
    platform::DispatchMouseEvent(platform::WM_LBUTTONDOWN);
    Wait();
    platform::DispatchMouseEvent(platform::WM_LBUTTONUP);
  }
  // Six events with five pauses between them give 11 rows, indexes 0 to 10. A mouse row carries
  // the same number as code and value.
  Rows CtrlAClickRows() const {
    return {{macros::kModifierPressCode, kControlBit}, Pause(), {macros::kKeyPressCode, kHidA}, Pause(),
            {macros::kKeyReleaseCode, kHidA},         Pause(), {macros::kModifierReleaseCode, kControlBit},
            Pause(), {kLeftDown, kLeftDown},          Pause(), {kLeftUp, kLeftUp}};
  }

  std::vector<int> ShownIcons() const {
    std::vector<int> icons;
    for (const ShownRow& row : ContentRows()) icons.push_back(row.icon);
    return icons;
  }
  // The codes the decoder reads from the file's record: what the mouse gets.
  std::vector<int32_t> FileCodes(size_t index) const {
    std::vector<int32_t> codes;
    for (const MacroRow& row : macros::DecodeMacroBytes(Traits(), StoredData(index)).rows) codes.push_back(row.code);
    return codes;
  }
  // Drops the values, for comparisons where only the kind and order of the rows matter.
  static std::vector<int32_t> CodesOf(const Rows& rows) {
    std::vector<int32_t> codes;
    for (const MacroRow& row : rows) codes.push_back(row.code);
    return codes;
  }
};

TEST_P(MacroRecording, KeysAndClicksAreShownAsTheyComeAndStoredInTheFamilysListFile) {
  macros::MacroPanel& panel = Open();
  // The count is taken after the panel is open and before the recording, so the checks below
  // measure only the hooks the recording itself adds and removes.
  const size_t hooks = platform::InstalledHookCount();
  // A copy taken before the start; it is compared during the recording to show that nothing is
  // stored before the stop.
  const Bytes sample = Stored(0).data;
  ASSERT_TRUE(StartOn(0));
  ASSERT_TRUE(panel.Recording());
  EXPECT_THAT(ContentRows(), IsEmpty()) << "a recording replaces the macro's rows";
  EXPECT_EQ(platform::InstalledHookCount(), hooks + 2) << "the keyboard and mouse hooks, for the recording only";
  EXPECT_EQ(frame_->MacroRecordings(), 1) << "the main window holds device work back";

  Down(kVkLeftCtrl);
  EXPECT_THAT(ShownIcons(), ElementsAre(macros::kPressIcon)) << "the first event has no delay";
  Wait();
  Down(kVkA);
  Down(kVkA);  // a key held down repeats its press
  EXPECT_THAT(ShownIcons(), ElementsAre(macros::kPressIcon, macros::kDelayIcon, macros::kPressIcon));
  Wait();
  Up(kVkA);
  Wait();
  Up(kVkLeftCtrl);
  Wait();
  // The move comes after the pause and adds no row of its own: the delay before the click is still
  // one single row.
  platform::DispatchMouseEvent(platform::WM_MOUSEMOVE, 0, 5, 5);
  platform::DispatchMouseEvent(platform::WM_LBUTTONDOWN);
  Wait();
  platform::DispatchMouseEvent(platform::WM_LBUTTONUP);
  const Rows expected = CtrlAClickRows();
  EXPECT_EQ(panel.Editor().Rows(), expected);
  const std::vector<ShownRow> shown = ContentRows();
  ASSERT_EQ(shown.size(), expected.size());
  EXPECT_EQ(shown[0].caption, u"Control");
  // The caption shows the delay the family can keep, so on T2W a pause of 100 ms reads 96 ms.
  EXPECT_EQ(shown[1].caption, CWideString::Format(u"%d ms", GetParam().pauseRow));
  EXPECT_EQ(shown[10].icon, macros::kReleaseIcon);
  EXPECT_EQ(Stored(0).data, sample) << "the macro keeps its bytes until the stop";

  ASSERT_TRUE(ClickOption(u"recordButton"));
  EXPECT_FALSE(panel.Recording());
  EXPECT_EQ(platform::InstalledHookCount(), hooks);
  EXPECT_EQ(frame_->MacroRecordings(), 0);
  EXPECT_EQ(panel.Editor().Rows(), expected) << "the click on the record button is not recorded";
  EXPECT_EQ(ContentRows().size(), expected.size());
  const Bytes encoded = macros::EncodeMacroBytes(Traits(), expected, panel.Editor().Loop());
  EXPECT_EQ(Stored(0).data, encoded);
  // The record in the file may be longer than the encoded macro, so only its front is compared.
  // The decoder must still read just the recorded rows from it, which the check of FileCodes
  // covers.
  const Bytes written = StoredData(0);
  ASSERT_GE(written.size(), encoded.size());
  EXPECT_TRUE(std::equal(encoded.begin(), encoded.end(), written.begin()));
  EXPECT_EQ(FileCodes(0), CodesOf(expected));
  EXPECT_THAT(warnings_, IsEmpty());
}

TEST_P(MacroRecording, TheButtonShowsTheRecordingAndTheEditControlsWaitForTheStop) {
  macros::MacroPanel& panel = Open();
  // These controls must be disabled, whereas the add, delete and insert controls below are only
  // checked to be out of the user's reach.
  const std::vector<std::u16string_view> held = {u"delay_record", u"delay_no", u"circle_setting",
                                                 u"circle_edit", u"macro_edit_layout"};
  ASSERT_TRUE(StartOn(0));
  auto* button = driver_->Get<kit::CButtonUI>(Name(u"recordButton"));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->GetText(), u"*043");
  // All three images are replaced, so hovering over the button or pressing it does not bring back
  // the idle look during a recording.
  EXPECT_EQ(button->GetNormalImage(), CWideString(Traits().recordImage));
  EXPECT_EQ(button->GetHotImage(), CWideString(Traits().recordImage));
  EXPECT_EQ(button->GetPushedImage(), CWideString(Traits().recordImage));
  EXPECT_TRUE(driver_->Reachable(Name(u"recordButton"))) << "the stop is a click on it";
  for (std::u16string_view stem : held) EXPECT_FALSE(driver_->Enabled(Name(stem))) << CWideString(stem).ToUtf8();
  for (std::u16string_view stem : {u"AddMacroButton", u"DeleteMacroButton", u"macro_insert_combo"}) {
    EXPECT_FALSE(driver_->Reachable(Name(stem))) << CWideString(stem).ToUtf8();
  }
  EXPECT_TRUE(driver_->Find(Name(u"Macro_Content_list"))->IsFocused()) << "typed keys go to the content list";
  // The state is 1 from the start until the first event arrives and 2 from then on.
  EXPECT_EQ(panel.RecordState(), 1);
  Down(kVkB);
  EXPECT_EQ(panel.RecordState(), 2);
  Up(kVkB);

  ASSERT_TRUE(ClickOption(u"recordButton"));
  EXPECT_EQ(button->GetText(), u"*042");
  EXPECT_EQ(button->GetNormalImage(), CWideString(Traits().idleRecordImage));
  EXPECT_EQ(button->GetPushedImage(), CWideString(Traits().idleRecordImage));
  for (std::u16string_view stem : {u"delay_record", u"delay_no", u"circle_setting", u"circle_edit",
                                   u"macro_edit_layout", u"Macro_Info_list", u"Macro_Content_list"}) {
    EXPECT_TRUE(driver_->Reachable(Name(stem))) << CWideString(stem).ToUtf8();
  }
  EXPECT_FALSE(driver_->Enabled(Name(u"delay_edit"))) << "the fixed delay's field stays as its option left it";
}

TEST_P(MacroRecording, TheFixedDelayOfTheFieldGoesBeforeEveryEventButTheFirst) {
  macros::MacroPanel& panel = Open();
  // The option is chosen before its field is filled and before the recording starts; the delay
  // typed here is the one the recording uses.
  ASSERT_TRUE(ClickOption(u"delay_setting"));
  ASSERT_TRUE(driver_->Replace(Name(u"delay_edit"), u"10"));
  driver_->Pump();
  ASSERT_TRUE(StartOn(0));
  Down(kVkB);
  // Three seconds pass between press and release, far from the typed delay, so a row taken from
  // the clock could not pass for the fixed one.
  platform::AdvanceVirtualClock(3000);
  Up(kVkB);
  ASSERT_TRUE(ClickOption(u"recordButton"));
  const int32_t fixed = GetParam().fixedTenRow;
  EXPECT_EQ(panel.Editor().Rows(),
            (Rows{{macros::kKeyPressCode, kHidB}, {macros::kDelayCode, fixed}, {macros::kKeyReleaseCode, kHidB}}));
  EXPECT_EQ(ContentRows().at(1).caption, CWideString::Format(u"%d ms", fixed));
}

TEST_P(MacroRecording, AKeyHeldAtTheStopIsTakenOutAndTheRowsAreShownFromTheStoredBytes) {
  macros::MacroPanel& panel = Open();
  ASSERT_TRUE(StartOn(1));
  // Four events and three pauses make 7 rows: B up, delay, A down, delay, left down, delay, left
  // up. The stop takes out only the press of A, so 6 rows stay and the delays on both sides of it
  // become neighbours.
  Up(kVkB);  // pressed before the start: its release stays
  Wait();
  Down(kVkA);  // still down at the stop
  Wait();
  platform::DispatchMouseEvent(platform::WM_LBUTTONDOWN);
  Wait();
  platform::DispatchMouseEvent(platform::WM_LBUTTONUP);
  EXPECT_EQ(ContentRows().size(), 7u);
  ASSERT_TRUE(ClickOption(u"recordButton"));

  const std::vector<int32_t> kept = {macros::kKeyReleaseCode, macros::kDelayCode, macros::kDelayCode, kLeftDown,
                                     macros::kDelayCode,      kLeftUp};
  EXPECT_EQ(CodesOf(panel.Editor().Rows()), kept);
  EXPECT_EQ(ContentRows().size(), kept.size()) << "the list shows what was stored";
  // The checks on codes ignore values, so the first row is compared in full to show that the
  // release kept is the one of B.
  EXPECT_EQ(panel.Editor().Rows().front(), (MacroRow{macros::kKeyReleaseCode, kHidB}));
  EXPECT_EQ(FileCodes(1), kept);
}

TEST_P(MacroRecording, ChoosingAnotherMacroWhileRecordingChangesNothing) {
  macros::MacroPanel& panel = Open();
  const Bytes second = Stored(1).data;
  ASSERT_TRUE(StartOn(0));
  Down(kVkB);
  // The result is not asserted, because the list is expected to refuse the choice; the checks
  // below look at the selection and the rows instead.
  SelectMacro(1);
  EXPECT_EQ(List(u"Macro_Info_list")->GetCurrentSelection(), 0) << "the name list keeps the recording's macro";
  EXPECT_EQ(ContentRows().size(), 1u) << "the other macro's rows are not loaded";
  Wait();
  Up(kVkB);
  // A second refused choice just before the stop: the recording must still go into macro 0, where
  // it started, and not into the row clicked last.
  SelectMacro(2);
  ASSERT_TRUE(ClickOption(u"recordButton"));

  const Rows expected = {{macros::kKeyPressCode, kHidB}, Pause(), {macros::kKeyReleaseCode, kHidB}};
  EXPECT_EQ(macros::DecodeMacroBytes(Traits(), Stored(0).data).rows, expected) << "stored where it started";
  EXPECT_EQ(Stored(1).data, second);
  EXPECT_EQ(panel.SelectedMacro().index, 0);
  EXPECT_EQ(panel.Editor().Rows(), expected);

  ASSERT_TRUE(SelectMacro(1)) << "after the stop the name list chooses again";
  // The rows shown are counted against the bytes macro 1 had before the recording, so this also
  // shows that the selection loads its own rows again.
  EXPECT_EQ(ContentRows().size(), macros::DecodeMacroBytes(Traits(), second).rows.size());
}

TEST_P(MacroRecording, NoMacroSelectedStartsNothing) {
  macros::MacroPanel& panel = Open();
  const size_t hooks = platform::InstalledHookCount();
  const auto before = UserFiles();
  // The click itself has to land; it is the panel that turns it down for want of a macro to record
  // into. The button keeps its idle text, and the keys after it leave neither rows nor files
  // changed.
  ASSERT_TRUE(ClickRecord());
  EXPECT_FALSE(panel.Recording());
  EXPECT_EQ(platform::InstalledHookCount(), hooks);
  EXPECT_EQ(frame_->MacroRecordings(), 0);
  EXPECT_EQ(driver_->Text(Name(u"recordButton")), u"*042");
  Down(kVkB);
  Up(kVkB);
  EXPECT_THAT(ContentRows(), IsEmpty());
  EXPECT_THAT(Changed(before, UserFiles()), IsEmpty());
}

TEST_P(MacroRecording, ARefusedSaveIsShownAndTheRecordingStaysInMemory) {
  Open();
  // Marked before the start, so the save made at the stop is the one refused.
  MarkListFileUnreadable(listFile_);
  ASSERT_TRUE(StartOn(0));
  Down(kVkB);
  Up(kVkB);
  ASSERT_TRUE(ClickOption(u"recordButton"));
  EXPECT_THAT(warnings_, ElementsAre(CWideString(macros::kMacroListNotSavedText)));
  // No time passes between press and release, yet a delay row stands between them. Only the codes
  // are compared, so the value of that delay is left open.
  EXPECT_EQ(CodesOf(macros::DecodeMacroBytes(Traits(), Stored(0).data).rows),
            (std::vector<int32_t>{macros::kKeyPressCode, macros::kDelayCode, macros::kKeyReleaseCode}));
}

// The page is closed right after: the panel's place in it is gone.
TEST_P(MacroRecording, APanelThatGoesWhileRecordingLeavesNoHookAndStoresNothing) {
  macros::MacroPanel& panel = Open();
  const size_t hooks = platform::InstalledHookCount();
  // Copied before the start and compared with the family's list, which can still be read once the
  // panel has left the page.
  const Bytes first = Stored(0).data;
  ASSERT_TRUE(StartOn(0));
  // One recorded event gives the panel something it could store, so the unchanged bytes and files
  // below mean something.
  Down(kVkB);
  ASSERT_EQ(frame_->MacroRecordings(), 1);
  // Taken once the recording runs, so that a difference can only come from the panel going or from
  // the key released after it.
  const auto before = UserFiles();
  auto* parent = dynamic_cast<kit::CContainerUI*>(panel.GetParent());
  ASSERT_NE(parent, nullptr);
  // Nothing below this line may use panel: the checks go through the hook count, the main window
  // and the family's list.
  ASSERT_TRUE(parent->Remove(&panel));
  driver_->Pump();

  EXPECT_EQ(platform::InstalledHookCount(), hooks);
  EXPECT_EQ(frame_->MacroRecordings(), 0) << "the main window heard the recording stop";
  // The release comes after the panel has gone; a hook left behind would still receive it.
  Up(kVkB);
  EXPECT_EQ(Stored(0).data, first) << "the macro keeps the bytes it had";
  EXPECT_THAT(Changed(before, UserFiles()), IsEmpty());
}

TEST_P(MacroRecording, TheProgramClosedWhileRecordingLeavesNoHookAndStoresNothing) {
  Open();
  const size_t hooks = platform::InstalledHookCount();
  ASSERT_TRUE(StartOn(0));
  Down(kVkB);
  const auto before = UserFiles();
  // Here the whole window goes, not just the panel, so there is no main window left to ask about
  // recordings. The hook count and the user's files are what can still be checked.
  CloseFrame();
  ASSERT_EQ(kit::CWindowWnd::FromHandle(handle_), nullptr) << "the window closed";
  // The frame no longer exists, so the fixture's pointer to it is cleared before anything can use
  // it again.
  frame_ = nullptr;
  EXPECT_EQ(platform::InstalledHookCount(), hooks);
  Up(kVkB);
  EXPECT_THAT(Changed(before, UserFiles()), IsEmpty());
}

// Each case gives the panel's name, its family, the row for a 100 ms pause and the row for a typed
// 10. Both T2W panels share the 8 ms steps; a new family needs its own two numbers here.
INSTANTIATE_TEST_SUITE_P(Panels, MacroRecording,
                         ::testing::Values(RecordCase{{"T2W"}, DeviceFamily::T2W, 96, 80},
                                           RecordCase{{"T2W_Driver"}, DeviceFamily::T2W_Driver, 96, 80},
                                           RecordCase{{"N8PA"}, DeviceFamily::N8PA, 100, 10},
                                           RecordCase{{"N8PC"}, DeviceFamily::N8PC, 100, 10},
                                           RecordCase{{"N8RB"}, DeviceFamily::N8RB, 100, 10}),
                         testsupport::CaseName());

}  // namespace
}  // namespace macropaneltest
