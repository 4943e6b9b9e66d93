// The N8PA LED-strip panel in the real main window, built from the real skin
// inside the N8PA page, driven by control name; writes are seen as the
// operations the page's worker runs and as the emulated mouse's state.

#include <gmock/gmock.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/PanelRegistration.h"
#include "device/DLLFunctionManager.h"
#include "editors/UartLedEdit_N8PA.h"
#include "kit/Combo.h"
#include "kit/Controls.h"
#include "kit/testing/UiDriver.h"
#include "pages/N8PxPage.h"
#include "pages/PanelFactory.h"
#include "platform/Clock.h"
#include "platform/DebugOutput.h"
#include "tests/app/AppTestSupport.h"
#include "tests/editors/WorkerHost.h"
#include "tests/support/KitState.h"
#include "tests/support/NamedCases.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using editors::UartLedEdit_N8PA;

constexpr DeviceFamily kN8PA = DeviceFamily::N8PA;
// The entry of mode slot 1: its effect shows direction, speed, loop counts and
// the transition and background colours.
constexpr int32_t kActiveEntry = 14;

// The operation codes the N8PA page was asked to run, from any thread.
class OperationLog {
 public:
  // Called from LoggedN8PAPage::ApplyDeviceOperation, so it can run on the device worker while the
  // test thread reads the log; the mutex covers both. Codes are kept as strings so that matchers
  // can compare them with literals such as "12".
  void Add(int32_t op) {
    std::lock_guard lock(mutex_);
    codes_.push_back(std::to_string(op));
  }
  // Returns a copy made under the lock. A reference would let the caller walk the vector while the
  // worker appends to it.
  std::vector<std::string> Codes() const {
    std::lock_guard lock(mutex_);
    return codes_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> codes_;
};

// The program's N8PA page, left unread (the test fills its buffers), that
// logs the operations the worker runs instead of carrying them out; a
// panel's own work still runs.
class LoggedN8PAPage final : public pages::CDialogMouseN8PASetting {
 public:
  LoggedN8PAPage(kit::CWindowWnd* owner, pages::PageServices services, OperationLog& log)
      : CDialogMouseN8PASetting(owner, std::move(services)), log_(log) {}
  // Goes straight to the PageBase version, passing over the N8PA page's own reading, so the worker
  // does not overwrite the global buffers that the fixture fills.
  void ReadDeviceSettings() override { PageBase::ReadDeviceSettings(); }
  // Stands in for the real write, so an operation in the log says that it was asked for, not that
  // the mouse changed. Tests that look at the mouse's state therefore depend on the panel's own
  // jobs.
  void ApplyDeviceOperation(const pages::WriteRequest& request) override { log_.Add(request.op); }

 private:
  // Not owned. The log is a member of the fixture, and TearDown closes the window before the
  // fixture's members go, so it outlives page and frame.
  OperationLog& log_;
};

// The program's main window with the logged N8PA page beside the others.
class N8PAFrame : public editortest::WorkerHost {
 public:
  explicit N8PAFrame(OperationLog& log) : log_(log) {}

 protected:
  // Swaps in the logging page for the N8PA family alone; the other families get the page that
  // WorkerHost makes.
  app::DevicePage* CreatePage(DeviceFamily family) override {
    return family == kN8PA ? new LoggedN8PAPage(this, Services(), log_) : WorkerHost::CreatePage(family);
  }

 private:
  OperationLog& log_;
};

// Opens a fresh window for each test and tears it down again. The settings buffers are globals
// shared by the panel, the page and the tests, so a test changes a buffer directly and then calls
// a Show method or acts on a control. SentCodes is the usual way to wait for the worker and see
// what was asked of it since the last look.
class UartLedEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pages::ClearPanelRegistrations();
    apptest::ResetBench(true);
    // Registration comes before the window opens, because the page gets its panels from it; the
    // lookup of the LedStrip panel below would otherwise find nothing.
    app::RegisterPanels();
    OpenFrame();
    // Filled only after OpenFrame has seen the worker idle, so the reads that start with the
    // window are over, and before ShowConnected, whose refresh shows these values.
    FillBuffers();
    ShowConnected();
    panel_ = dynamic_cast<UartLedEdit_N8PA*>(Page().Panel(pages::PanelKind::LedStrip));
    ASSERT_NE(panel_, nullptr);
    auto* tabs = driver_->Get<kit::CTabLayoutUI>(u"Setting_switch_N8PA");
    ASSERT_NE(tabs, nullptr);
    // Brings the panel's own tab to the front by comparing pointers, not by a fixed index, so the
    // order of the tabs in the skin does not matter. Checks of Visible need the tab to be the
    // selected one.
    for (int i = 0; i < tabs->GetCount(); ++i) {
      if (tabs->GetItemAt(i) == panel_) tabs->SelectTab(i);
    }
    panel_->ShowDeviceState();
    driver_->Pump();
    // Whatever the refreshes above made the worker run counts as seen, so the first SentCodes of a
    // test starts empty.
    seen_ = log_.Codes().size();
  }
  // The window goes first, while the bench and the registrations still exist. The buffers are
  // reset last, when no page or worker is left to use them, so that nothing leaks into the next
  // test.
  void TearDown() override {
    CloseFrame();
    pages::ClearPanelRegistrations();
    apptest::EndBench();
    ResetAllSettingsBuffers();
  }

  // Opens the main window as the program does and waits for the read of
  // every family that starts with it.
  void OpenFrame() {
    frame_ = new N8PAFrame(log_);
    handle_ = frame_->Create(0, u"Kelvorin", kit::WS_VISIBLE | kit::WS_OVERLAPPEDWINDOW,
                             kit::WS_EX_APPWINDOW | kit::WS_EX_STATICEDGE, 0, 0, 1310, 749);
    driver_ = std::make_unique<kit::testing::UiDriver>(frame_->GetPaintManager());
    ASSERT_TRUE(
        testsupport::PumpUntil([this] { return frame_->Page(kN8PA) != nullptr && frame_->DeviceWorkerIdle(); }));
    driver_->Pump();
  }
  void CloseFrame() {
    // Asks by handle rather than through frame_, which may no longer point to a live window. This
    // also covers a window that was never created.
    if (kit::CWindowWnd::FromHandle(handle_) == nullptr) return;
    WaitForWorker();
    // The driver works on the paint manager of the frame, so it has to go before the window does.
    driver_.reset();
    frame_->Close(1);
    testsupport::PumpUntil([this] { return kit::CWindowWnd::FromHandle(handle_) == nullptr; });
  }
  // Needs a window whose N8PA page exists, as OpenFrame waits for; with no such page the cast
  // gives null and the dereference is invalid.
  pages::N8PxPage& Page() const { return *dynamic_cast<pages::N8PxPage*>(frame_->Page(kN8PA)); }
  // Shows the N8PA page and lets the user reach it, as a connected page is.
  // A refresh that moves an option asks for its write: that worker ends first.
  void ShowConnected() {
    ASSERT_TRUE(driver_->Select(u"device_combo", static_cast<int>(kN8PA)));
    Page().connected = 1;
    Page().RefreshPage();
    WaitForWorker();
  }
  // Until every write asked for so far has run on the device worker.
  void WaitForWorker() {
    // Handling the pending messages first lets a click or notification still in the queue hand its
    // job to the worker. Without it the worker could look idle before the job was even asked for.
    // The second pump handles what the finished jobs post back.
    driver_->Pump();
    EXPECT_TRUE(testsupport::PumpUntil([this] { return frame_->DeviceWorkerIdle(); }));
    driver_->Pump();
  }

  // Packing used by the entries: data0 has the direction in bits 0-2 and 7 minus the speed in bits
  // 4-6; data1 has the transition colour in bits 0-2, background on in bit 3 and the background
  // colour above it; data2 has colour loops minus one in bits 0-2 and direction loops minus one
  // from bit 3. So 0x31 is direction 1 at speed 7 - 3 = 4, and 0x22 is 4 + 1 = 5 direction loops
  // and 2 + 1 = 3 colour loops.
  static void FillBuffers() {
    DeviceState_N8PA.uartLedVariant = 1;
    UartLedTable_N8PA.clear();
    for (size_t i = 0; i < kUartLedEntryCount; ++i) {
      // Right to left at speed 7, background off (blue), transition red, one loop each.
      UartLedTable_N8PA.push_back(std::make_shared<UartLedEntry>(UartLedEntry{1, 0x01, 0x20, 0x00}));
    }
    // Right to left at speed 4, background on (blue), transition red, 5 direction loops, 3 colour loops.
    *UartLedTable_N8PA[kActiveEntry] = UartLedEntry{1, 0x31, 0x28, 0x22};
    // ledMode counts from 0 while the slots in control names count from 1, so 0 is slot 1. The
    // active entry is ledSwitches[ledMode], here kActiveEntry; slot 5 holds entry 16.
    DeviceState_N8PA.ledMode = 0;
    DeviceState_N8PA.ledSwitches = {kActiveEntry, 1, 2, 3, 16, 5, 6, 7};
    // In order: the voice level, voice control on, and the test box off.
    DeviceState_N8PA.voiceControl = {5, 1, 0};
    DeviceState_N8PA.ledPower = 1;
    // Counts from 1: level 1 is DpiTable_N8PA[0], the element the DPI colour tests change.
    DeviceState_N8PA.currentDpi = 1;
    DpiTable_N8PA.clear();
    for (size_t i = 0; i < kDpiLevelCount; ++i) {
      DpiTable_N8PA.push_back(std::make_shared<DpiLevel_N8Px>(DpiLevel_N8Px{10, 20, 30, 800}));
    }
  }

  // Checks the index and throws when it is past the table, so it is not for use after a test has
  // shortened the table.
  static UartLedEntry& Entry(size_t index) { return *UartLedTable_N8PA.at(index); }

  // The operation codes the page's worker ran since the last call.
  std::vector<std::string> SentCodes() {
    // Waits before reading the log, so a caller may look at the mouse's state right afterwards,
    // including what the panel's own jobs wrote. Each call moves seen_ on, so a code is reported
    // once.
    WaitForWorker();
    const std::vector<std::string> all = log_.Codes();
    std::vector<std::string> codes(all.begin() + static_cast<std::ptrdiff_t>(seen_), all.end());
    seen_ = all.size();
    return codes;
  }

  // Reads three bytes of one strip entry back from the emulated mouse, not from UartLedTable_N8PA,
  // which shows whether a write really arrived. A failed read fails the test and is not taken for
  // zeros.
  std::array<uint8_t, 3> DeviceZone(int32_t zone) {
    std::array<uint8_t, 3> bytes{};
    EXPECT_EQ(DLLFunctionManager::GetInstance().Call_Devcie_Get_Uart_Led_Data_N8PA(zone, &bytes[0], &bytes[1], &bytes[2]), 0);
    return bytes;
  }

  kit::CComboUI* Switch(int slot) const {
    return driver_->Get<kit::CComboUI>(base::CWideString::Format(u"result_led_switch_N8PA_%d", slot));
  }

  OperationLog log_;
  N8PAFrame* frame_ = nullptr;
  kit::HWND handle_ = 0;
  std::unique_ptr<kit::testing::UiDriver> driver_;
  UartLedEdit_N8PA* panel_ = nullptr;
  size_t seen_ = 0;
};

// --- Built into the N8PA page ------------------------------------------------

TEST_F(UartLedEditTest, TheN8PAPageHoldsThePanelWithEverySlotOfferingTheSameEffects) {
  kit::CControlUI* up = panel_->GetParent();
  while (up != nullptr && up != &Page()) up = up->GetParent();
  EXPECT_EQ(up, &Page());
  const kit::CComboUI* first = Switch(1);
  ASSERT_GT(first->GetCount(), 0);
  for (int slot = 2; slot <= 8; ++slot) {
    const kit::CComboUI* combo = Switch(slot);
    ASSERT_EQ(combo->GetCount(), first->GetCount()) << slot;
    for (int i = 0; i < first->GetCount(); ++i) {
      EXPECT_EQ(combo->GetItemAt(i)->GetText(), first->GetItemAt(i)->GetText()) << slot << ":" << i;
      EXPECT_TRUE(combo->GetItemAt(i)->IsResourceText());
    }
  }
}

// Traces every field of entry 14 to its control: 0x31 gives right to left and speed 4, 0x28 a blue
// background that is on, and 0x22 the loop counts 5 and 3. The last check makes sure that showing
// the state does not itself ask for a write.
TEST_F(UartLedEditTest, TheTabShowsTheActiveSlotsEntryAndVoiceControl) {
  EXPECT_EQ(panel_->currentEntry, kActiveEntry);
  EXPECT_TRUE(driver_->Get<kit::COptionUI>(u"result_uart_led_mode_N8PA_1")->IsSelected());
  EXPECT_EQ(driver_->Get<kit::CLabelUI>(u"current_uart_led_mode_N8PA")->GetText(), Switch(1)->GetItemAt(kActiveEntry)->GetText());
  EXPECT_EQ(Switch(5)->GetCurrentSelection(), 16);
  EXPECT_TRUE(driver_->Get<kit::COptionUI>(u"result_uart_LED_direction_right2left_N8PA")->IsSelected());
  EXPECT_EQ(driver_->Value(u"result_uart_mode_speed_N8PA"), 4);
  EXPECT_EQ(driver_->Text(u"result_uart_LED_loop_count_direction_N8PA"), u"5");
  EXPECT_EQ(driver_->Text(u"result_uart_LED_loop_count_color_N8PA"), u"3");
  EXPECT_TRUE(driver_->Checked(u"result_uart_LED_transition_bg_color_enable_N8PA"));
  EXPECT_TRUE(driver_->Get<kit::COptionUI>(u"result_uart_LED_bg_blue_N8PA")->IsSelected());
  EXPECT_EQ(driver_->Text(u"uart_LED_voice_level_display_N8PA"), u"5");
  EXPECT_TRUE(driver_->Checked(u"uart_LED_voice_enable_setting_N8PA"));
  EXPECT_FALSE(driver_->Checked(u"uart_LED_test_enable_setting_N8PA"));
  EXPECT_TRUE(driver_->Checked(u"uart_LED_power_on_off_N8PA"));
  // The effect uses no RGB colour and no voice type: those groups' children are hidden.
  EXPECT_FALSE(driver_->Get<kit::CControlUI>(u"result_uart_RGB_N8PA")->IsOwnVisible());
  // Visible looks at the control as the user sees it, parents and selected tab included, whereas
  // IsOwnVisible asks only for the control's own flag.
  EXPECT_TRUE(driver_->Visible(u"result_uart_LED_direction_loop_N8PA"));
  EXPECT_THAT(SentCodes(), IsEmpty());
}

// --- The entry editors ---------------------------------------------------------

struct DirectionCase : testsupport::NamedCase {
  const char16_t* option;
  int stored;
};

class UartLedDirectionTest : public UartLedEditTest, public ::testing::WithParamInterface<DirectionCase> {};

TEST_P(UartLedDirectionTest, StoresTheDirectionAndWritesTheEntry) {
  platform::ClearDebugOutput();
  ASSERT_TRUE(driver_->Click(GetParam().option));
  // Only bits 0-2 may change: Loop turns 0x31 into 0x34. The next line checks the remaining bits
  // against 0x30, since a write of the bare direction would set the speed to 7.
  EXPECT_EQ(Entry(kActiveEntry).data0 & 0x07, GetParam().stored);
  EXPECT_EQ(Entry(kActiveEntry).data0 & 0xF8, 0x30) << "speed and voice type kept";
  EXPECT_THAT(SentCodes(), ElementsAre("12"));
  EXPECT_THAT(platform::DebugOutputEntries(),
              ::testing::Contains(base::CWideString(GetParam().option) + u"-click;"));
}

INSTANTIATE_TEST_SUITE_P(
    Directions, UartLedDirectionTest,
    ::testing::Values(DirectionCase{"LoopStoresFour", u"result_uart_LED_direction_loop_N8PA", 4},
                      DirectionCase{"DownChangeUpStoresSix", u"result_uart_LED_direction_down_change_up_N8PA", 6},
                      DirectionCase{"LeftToRightStoresZero", u"result_uart_LED_direction_left2right_N8PA", 0}),
    testsupport::CaseName());

// The speed is stored reversed, 7 - 2 = 5. Moving the slider to 7 in code before the refresh makes
// sure that the 2 at the end is computed from the entry and is not just left over from the drag.
TEST_F(UartLedEditTest, SpeedTwoStoresFiveAndShowsTwoAgain) {
  ASSERT_TRUE(driver_->DragSlider(u"result_uart_mode_speed_N8PA", 2));
  EXPECT_EQ((Entry(kActiveEntry).data0 >> 4) & 0x07, 5);
  EXPECT_THAT(SentCodes(), ElementsAre("12"));
  driver_->Get<kit::CSliderUI>(u"result_uart_mode_speed_N8PA")->SetValue(7);
  panel_->ShowDeviceState();
  EXPECT_EQ(driver_->Value(u"result_uart_mode_speed_N8PA"), 2);
}

// The count is limited on screen while typing, 40 to 32, but is stored only when the field is
// left, as 32 - 1 = 31, the most that five bits hold. The false passed to Replace keeps the focus
// in the field, so the state before leaving can be checked.
TEST_F(UartLedEditTest, FortyDirectionLoopsShowThirtyTwoAndLeavingStoresThirtyOne) {
  const base::CWideString edit = u"result_uart_LED_loop_count_direction_N8PA";
  ASSERT_TRUE(driver_->Replace(edit, u"40", false));
  EXPECT_EQ(driver_->Text(edit), u"32");
  EXPECT_THAT(SentCodes(), IsEmpty()) << "nothing is sent while typing";
  driver_->Blur();
  EXPECT_EQ(Entry(kActiveEntry).data2 >> 3, 31);
  EXPECT_EQ(Entry(kActiveEntry).data2 & 0x07, 2) << "colour loops kept";
  EXPECT_THAT(SentCodes(), ElementsAre("12"));
  // Leaving it unchanged sends nothing.
  ASSERT_TRUE(driver_->Focus(edit));
  driver_->Blur();
  EXPECT_THAT(SentCodes(), IsEmpty());
}

// Three bits hold 0 to 7, so the count runs from 1 to 8. The first Replace stays in the field and
// sends nothing; the second leaves it, which accounts for the single 12, and the shown 1 is stored
// as 0.
TEST_F(UartLedEditTest, NineColourLoopsShowEightAndZeroShowsOne) {
  const base::CWideString edit = u"result_uart_LED_loop_count_color_N8PA";
  ASSERT_TRUE(driver_->Replace(edit, u"9", false));
  EXPECT_EQ(driver_->Text(edit), u"8");
  ASSERT_TRUE(driver_->Replace(edit, u"0"));
  EXPECT_EQ(driver_->Text(edit), u"1");
  EXPECT_EQ(Entry(kActiveEntry).data2 & 0x07, 0);
  EXPECT_THAT(SentCodes(), ElementsAre("12"));
}

// An emptied count is not a count: leaving it shows the entry's count again.
TEST_F(UartLedEditTest, LeavingAnEmptyLoopCountShowsTheStoredCountAndSendsNothing) {
  const base::CWideString edit = u"result_uart_LED_loop_count_direction_N8PA";
  ASSERT_TRUE(driver_->Replace(edit, u""));
  EXPECT_EQ(driver_->Text(edit), u"5");
  EXPECT_EQ(Entry(kActiveEntry).data2, 0x22);
  EXPECT_THAT(SentCodes(), IsEmpty());
}

TEST_F(UartLedEditTest, AStepColourStoresLevelsAndIsShownByItsLevelsAfterwards) {
  ASSERT_TRUE(driver_->Click(u"result_uart_led_mode_N8PA_5"));  // slot 5 uses entry 16, a step colour effect
  ASSERT_EQ(panel_->currentEntry, 16);
  EXPECT_THAT(SentCodes(), ElementsAre("8"));
  // Set after the slot change, with upper bits that must survive: each byte takes a level in bits
  // 0-2 and keeps the rest. 200 gives level 4, so 0xF8 becomes 0xFC; 64 gives level 2, so 0x58
  // becomes 0x5A; 0 gives level 0, so 0x07 becomes 0x00.
  Entry(16) = UartLedEntry{1, 0xF8, 0x58, 0x07};
  // The answers are set up before the click, because the picker is modal and the click does not
  // return until it has been closed.
  kit::testing::ModalAnswers answers;
  answers.Add(u"ColorPicker", [](kit::testing::UiDriver& d, kit::CWindowWnd&) {
    d.Replace(u"r_edit", u"200");
    d.Replace(u"g_edit", u"64");
    d.Replace(u"b_edit", u"0");
    d.Click(u"okbtn");
  });
  ASSERT_TRUE(driver_->Click(u"result_uart_Step_RGB_N8PA"));
  EXPECT_EQ(answers.Pending(), 0u);
  EXPECT_EQ(Entry(16).data0, 0xFC);
  EXPECT_EQ(Entry(16).data1, 0x5A);
  EXPECT_EQ(Entry(16).data2, 0x00);
  // Right after the pick the button has the exact colour, 200, 64, 0. ShowCurrentMode then
  // rebuilds it from the stored levels, 4, 2 and 0, as 255, 128, 0, so the two checks differ on
  // purpose.
  EXPECT_EQ(driver_->BkColor(u"result_uart_Step_RGB_N8PA"), 0xFFC84000u);
  EXPECT_THAT(SentCodes(), ElementsAre("12"));
  panel_->ShowCurrentMode();
  EXPECT_EQ(driver_->BkColor(u"result_uart_Step_RGB_N8PA"), 0xFFFF8000u);
}

TEST_F(UartLedEditTest, ACancelledColourChangesNothing) {
  ASSERT_TRUE(driver_->Click(u"result_uart_led_mode_N8PA_2"));  // entry 1, an RGB effect
  // Takes the 8 sent by the change of slot out of the count, so the check at the end sees only
  // what the picker caused.
  SentCodes();
  kit::testing::ModalAnswers answers;
  answers.ClickIn(u"ColorPicker", u"cancelbtn");
  ASSERT_TRUE(driver_->Click(u"result_uart_RGB_N8PA"));
  EXPECT_EQ(answers.Pending(), 0u);
  EXPECT_EQ(Entry(1).data0, 0x01);
  EXPECT_THAT(SentCodes(), IsEmpty());
}

struct ColourClashCase : testsupport::NamedCase {
  const char16_t* clicked;
  const char16_t* stillSelected;
};

class UartLedColourClashTest : public UartLedEditTest, public ::testing::WithParamInterface<ColourClashCase> {};

// The entry's background is blue and its transition red.
TEST_P(UartLedColourClashTest, TransitionEqualToBackgroundIsRefusedSilently) {
  ASSERT_TRUE(driver_->Click(GetParam().clicked));
  EXPECT_TRUE(driver_->Get<kit::COptionUI>(GetParam().stillSelected)->IsSelected());
  EXPECT_FALSE(driver_->Get<kit::COptionUI>(GetParam().clicked)->IsSelected());
  EXPECT_EQ(Entry(kActiveEntry).data1, 0x28);
  EXPECT_THAT(SentCodes(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Colours, UartLedColourClashTest,
                         ::testing::Values(ColourClashCase{"TransitionLikeBackground", u"result_uart_LED_transition_blue_N8PA",
                                                           u"result_uart_LED_transition_red_N8PA"},
                                           ColourClashCase{"BackgroundLikeTransition", u"result_uart_LED_bg_red_N8PA",
                                                           u"result_uart_LED_bg_blue_N8PA"}),
                         testsupport::CaseName());

TEST_F(UartLedEditTest, ADifferentTransitionColourIsStoredAndWritten) {
  ASSERT_TRUE(driver_->Click(u"result_uart_LED_transition_orange_N8PA"));
  // Orange is 7 in bits 0-2: 0x28 becomes 0x2F, with the background colour and its on bit
  // untouched.
  EXPECT_EQ(Entry(kActiveEntry).data1, 0x2F);
  EXPECT_THAT(SentCodes(), ElementsAre("12"));
}

// --- Mode slots ------------------------------------------------------------------

TEST_F(UartLedEditTest, ModeSlotThreeBecomesActiveShowsItsEntryAndSendsEight) {
  // Slot 3 is ledMode 2, and ledSwitches[2] holds entry 2. The label takes its text from the
  // slot's own combo at that entry's index.
  ASSERT_TRUE(driver_->Click(u"result_uart_led_mode_N8PA_3"));
  EXPECT_EQ(DeviceState_N8PA.ledMode, 2);
  EXPECT_EQ(panel_->currentEntry, 2);
  EXPECT_EQ(driver_->Get<kit::CLabelUI>(u"current_uart_led_mode_N8PA")->GetText(), Switch(3)->GetItemAt(2)->GetText());
  // Effect 2 uses speed and the RGB colour only.
  EXPECT_FALSE(driver_->Get<kit::CControlUI>(u"result_uart_LED_direction_loop_N8PA")->IsOwnVisible());
  EXPECT_TRUE(driver_->Get<kit::CControlUI>(u"result_uart_RGB_N8PA")->IsOwnVisible());
  EXPECT_THAT(SentCodes(), ElementsAre("8"));
}

// No operation of the page writes the switches: the panel's own job does.
TEST_F(UartLedEditTest, AnEffectForAnotherSlotIsWrittenByTheWorkerAndTheShownEntryStays) {
  ASSERT_TRUE(driver_->Select(u"result_led_switch_N8PA_5", 9));
  EXPECT_EQ(DeviceState_N8PA.ledSwitches[4], 9);
  // Empty because the panel's job bypasses ApplyDeviceOperation. The call is still needed for its
  // wait: the switches may be read from the mouse only once that job has run.
  EXPECT_THAT(SentCodes(), IsEmpty());
  std::array<uint8_t, 8> onDevice{};
  ASSERT_EQ(DLLFunctionManager::GetInstance().Call_Devcie_Get_Led_Mode_Data_N8PA(onDevice.data()), 0);
  EXPECT_EQ(onDevice, DeviceState_N8PA.ledSwitches);
  EXPECT_EQ(panel_->currentEntry, kActiveEntry);
}

// The item's index in the combo is the entry number. As slot 1 is active, choosing item 21 also
// has to move currentEntry, the label and the visible groups to entry 21.
TEST_F(UartLedEditTest, AnEffectForTheActiveSlotBecomesTheShownEntry) {
  ASSERT_TRUE(driver_->Select(u"result_led_switch_N8PA_1", 21));
  EXPECT_EQ(panel_->currentEntry, 21);
  EXPECT_EQ(DeviceState_N8PA.ledSwitches[0], 21);
  EXPECT_EQ(driver_->Get<kit::CLabelUI>(u"current_uart_led_mode_N8PA")->GetText(), Switch(1)->GetItemAt(21)->GetText());
  EXPECT_TRUE(driver_->Get<kit::CControlUI>(u"result_uart_RGB_N8PA")->IsOwnVisible());
}

// --- Voice control and power ---------------------------------------------------------

struct SettingCase : testsupport::NamedCase {
  const char16_t* box;
  // A function rather than a value, because the cases are built before any SetUp has run; it reads
  // the global buffer after the click.
  std::function<int()> stored;
  int expected;
  const char* code;
};

class UartLedSettingTest : public UartLedEditTest, public ::testing::WithParamInterface<SettingCase> {};

TEST_P(UartLedSettingTest, StoresTheBoxAndSendsItsOperation) {
  ASSERT_TRUE(driver_->Click(GetParam().box));
  EXPECT_EQ(GetParam().stored(), GetParam().expected);
  EXPECT_THAT(SentCodes(), ElementsAre(GetParam().code));
}

// Both voice boxes send 13, as they are bytes of the same voiceControl setting; the power box has
// its own operation, 14.
INSTANTIATE_TEST_SUITE_P(
    Boxes, UartLedSettingTest,
    ::testing::Values(SettingCase{"PowerOff", u"uart_LED_power_on_off_N8PA", [] { return int{DeviceState_N8PA.ledPower}; }, 0, "14"},
                      SettingCase{"VoiceOff", u"uart_LED_voice_enable_setting_N8PA",
                                  [] { return int{DeviceState_N8PA.voiceControl[1]}; }, 0, "13"},
                      SettingCase{"TestOn", u"uart_LED_test_enable_setting_N8PA",
                                  [] { return int{DeviceState_N8PA.voiceControl[2]}; }, 1, "13"}),
    testsupport::CaseName());

TEST_F(UartLedEditTest, VoiceOffHidesTheVoiceType) {
  EXPECT_TRUE(driver_->Get<kit::CControlUI>(u"uart_LED_voice_type_N8PA")->IsOwnVisible());
  ASSERT_TRUE(driver_->Click(u"uart_LED_voice_enable_setting_N8PA"));
  EXPECT_FALSE(driver_->Get<kit::CControlUI>(u"uart_LED_voice_type_N8PA")->IsOwnVisible());
}

// --- The DPI colour ------------------------------------------------------------------

TEST_F(UartLedEditTest, ADpiColourGoesToEntryTwentyOneWholeAndToEntrySixteenAsLevels) {
  *DpiTable_N8PA[0] = DpiLevel_N8Px{255, 0, 128, 800};
  // Upper bits are set in all three bytes to show what becomes of them: the first keeps them and
  // takes level 4, giving 0xFC, while the other two end up as the bare levels 0 and 3, for the
  // colour 0 and 128. Entry 21 takes 255, 0, 128 unchanged.
  Entry(16) = UartLedEntry{1, 0xF8, 0xF8, 0xF8};
  const uint64_t before = platform::MillisecondClock();
  frame_->GetPaintManager().SendNotification(nullptr, u"Change_DPIColor_N8PA_Data", 0, 2);
  // This waits for the job, so the elapsed time checked next covers both of its writes.
  EXPECT_THAT(SentCodes(), IsEmpty()) << "one job of the panel's own, no operation of the page";
  EXPECT_GE(platform::MillisecondClock() - before, 200u) << "100 ms before each write";
  EXPECT_EQ(Entry(21).data0, 255);
  EXPECT_EQ(Entry(21).data1, 0);
  EXPECT_EQ(Entry(21).data2, 128);
  EXPECT_EQ(Entry(16).data0, 0xFC);
  EXPECT_EQ(Entry(16).data1, 0);
  EXPECT_EQ(Entry(16).data2, 3);
  EXPECT_EQ(DeviceZone(21), (std::array<uint8_t, 3>{255, 0, 128}));
  EXPECT_EQ(DeviceZone(16), (std::array<uint8_t, 3>{0xFC, 0, 3}));
}

// The job carries the colours of the notice: a later change of the entries
// before the worker runs does not reach the mouse.
TEST_F(UartLedEditTest, TheDpiColourJobSendsTheColoursOfTheMomentItWasAskedFor) {
  *DpiTable_N8PA[0] = DpiLevel_N8Px{255, 0, 128, 800};
  // The worker is held before the notice is sent, so the job is queued but cannot run until
  // Release. If it read the table only when running, the mouse would receive 1, 2, 3 instead of
  // 255, 0, 128.
  frame_->Hold();
  frame_->GetPaintManager().SendNotification(nullptr, u"Change_DPIColor_N8PA_Data", 0, 2);
  driver_->Pump();
  Entry(21) = UartLedEntry{1, 1, 2, 3};
  frame_->Release();
  WaitForWorker();
  EXPECT_EQ(DeviceZone(21), (std::array<uint8_t, 3>{255, 0, 128}));
}

// --- Layout specs ------------------------------------------------------------------

TEST_F(UartLedEditTest, ASpecOfOtherThanSevenPiecesHidesEveryChildOfEveryGroup) {
  // Six pieces that all say true: if the panel applied them one by one, the first six groups would
  // be shown. A wrong count has to hide all seven instead.
  panel_->ShowEntryLayout(u"all-true;all-true;all-true;all-true;all-true;all-true;");
  for (const char16_t* name :
       {u"uart_LED_direction_N8PA", u"uart_LED_speed_N8PA", u"uart_LED_loop_count_corlor_N8PA", u"uart_LED_RGB_N8PA",
        u"uart_LED_Step_RGB_N8PA", u"uart_LED_transition_bg_color_N8PA", u"uart_LED_voice_type_N8PA"}) {
    const auto* group = driver_->Get<kit::CContainerUI>(name);
    ASSERT_NE(group, nullptr);
    for (int i = 0; i < group->GetCount(); ++i) {
      EXPECT_FALSE(group->GetItemAt(i)->IsOwnVisible()) << base::CWideString(name).ToUtf8() << ":" << i;
    }
  }
}

TEST_F(UartLedEditTest, AListSpecShowsAndHidesNamedChildrenOnly) {
  // Hides everything first, so the starting state is known. In the list, a dot ends each set of
  // names and -true or -false says what happens to it; up2down is named in neither set and so
  // keeps the hidden state from this call.
  panel_->ShowEntryLayout(u"all-false;all-false;all-false;all-false;all-false;all-false;all-false;");
  panel_->ShowEntryLayout(u"loop,caption,-true.left2right,-false.;all-false;all-false;all-false;all-false;all-false;all-false;");
  EXPECT_TRUE(driver_->Get<kit::CControlUI>(u"result_uart_LED_direction_loop_N8PA")->IsOwnVisible());
  EXPECT_FALSE(driver_->Get<kit::CControlUI>(u"result_uart_LED_direction_left2right_N8PA")->IsOwnVisible());
  EXPECT_FALSE(driver_->Get<kit::CControlUI>(u"result_uart_LED_direction_up2down_N8PA")->IsOwnVisible())
      << "unnamed children keep their state";
}

// --- Entries and levels out of reach -------------------------------------------------

struct ReachCase : testsupport::NamedCase {
  std::function<void()> change;  // applied to the buffers before the action
  std::function<void(UartLedEditTest&, kit::testing::UiDriver&)> act;
};

class UartLedOutOfReachTest : public UartLedEditTest, public ::testing::WithParamInterface<ReachCase> {};

// Nothing is read or written outside the tables, nothing is sent and the
// mouse's strip stays as it was.
TEST_P(UartLedOutOfReachTest, TouchesNothing) {
  // Read before the buffers are changed, as the state to compare with. SentCodes below waits for
  // the worker before the second reading, so a late write would be noticed.
  const auto zone16 = DeviceZone(16);
  const auto zone21 = DeviceZone(21);
  GetParam().change();
  GetParam().act(*this, *driver_);
  EXPECT_THAT(SentCodes(), IsEmpty());
  EXPECT_EQ(DeviceZone(16), zone16);
  EXPECT_EQ(DeviceZone(21), zone21);
}

void DpiColourNotification(UartLedEditTest&, kit::testing::UiDriver& d) {
  d.Manager().SendNotification(nullptr, u"Change_DPIColor_N8PA_Data", 0, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UartLedOutOfReachTest,
    ::testing::Values(
        ReachCase{{"DpiColourWithTheTableTooShort"}, [] { UartLedTable_N8PA.resize(12); }, DpiColourNotification},
        ReachCase{{"DpiColourWithTheLevelZero"}, [] { DeviceState_N8PA.currentDpi = 0; }, DpiColourNotification},
        ReachCase{{"DpiColourWithTheLevelPastTheTable"}, [] { DeviceState_N8PA.currentDpi = 8; }, DpiColourNotification},
        ReachCase{{"DpiColourWithoutDpiLevels"}, [] { DpiTable_N8PA.clear(); }, DpiColourNotification},
        ReachCase{{"DirectionOfAnEntryPastTheTable"}, [] { UartLedTable_N8PA.resize(10); },
                  [](UartLedEditTest&, kit::testing::UiDriver& d) { d.Click(u"result_uart_LED_direction_loop_N8PA"); }},
        ReachCase{{"SpeedOfAnEntryPastTheTable"}, [] { UartLedTable_N8PA.clear(); },
                  [](UartLedEditTest&, kit::testing::UiDriver& d) { d.DragSlider(u"result_uart_mode_speed_N8PA", 1); }},
        ReachCase{{"ColourOfAnEntryPastTheTable"}, [] { UartLedTable_N8PA.resize(10); },
                  [](UartLedEditTest&, kit::testing::UiDriver& d) {
                    kit::testing::ModalAnswers answers;  // no picker may open
                    d.Click(u"result_uart_Step_RGB_N8PA");
                    EXPECT_THAT(answers.Seen(), IsEmpty());
                  }}),
    testsupport::CaseName());

TEST_F(UartLedEditTest, ASlotNamingNoEffectOrAModeOutOfRangeLeavesTheCombosAlone) {
  // 200 is no item of the combo, so slot 2 keeps the selection 1 that it got in SetUp. A ledMode
  // of 9 is beyond the eight slots, and the shown entry falls back to 0.
  DeviceState_N8PA.ledSwitches[1] = 200;
  DeviceState_N8PA.ledMode = 9;
  panel_->ShowDeviceState();
  EXPECT_EQ(Switch(2)->GetCurrentSelection(), 1);
  EXPECT_EQ(panel_->currentEntry, 0);
  EXPECT_THAT(SentCodes(), IsEmpty());
}

TEST_F(UartLedEditTest, ASwitchComboWithoutItemsIsLeftAlone) {
  Switch(2)->RemoveAll();
  // Makes the emptied slot 2 the active one. Its switch still names entry 1, but with no item to
  // select the panel falls back to entry 0.
  DeviceState_N8PA.ledMode = 1;
  panel_->ShowDeviceState();
  EXPECT_EQ(panel_->currentEntry, 0);
  EXPECT_EQ(Switch(2)->GetCount(), 0);
  // Goes to slot 3 first so that the click on slot 2 is a real change of mode. The empty combo
  // again gives entry 0, yet the mode is stored and sent as for any other slot.
  ASSERT_TRUE(driver_->Click(u"result_uart_led_mode_N8PA_3"));
  EXPECT_THAT(SentCodes(), ElementsAre("8"));
  ASSERT_TRUE(driver_->Click(u"result_uart_led_mode_N8PA_2"));
  EXPECT_EQ(panel_->currentEntry, 0);
  EXPECT_EQ(DeviceState_N8PA.ledMode, 1);
  EXPECT_THAT(SentCodes(), ElementsAre("8"));
}

}  // namespace
