// What the T2W page and its driver variant share, run over both against their
// emulated mice: the read, one write per change, the fire edits, refusals,
// presets, export and import.

#include <gmock/gmock.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "device/LibraryGuard.h"
#include "input/AssignmentText.h"
#include "input/PointerSettings.h"
#include "kit/Combo.h"
#include "kit/UiLoop.h"
#include "tests/pages/FamilyPageSupport.h"

namespace pagetest {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The warning text id that the refusal tests expect; comparing warnings_ with exactly this one
// element also fails on a second or different warning.
const base::CWideString kRefused(pages::kWriteRefusedText);

// --- Reading --------------------------------------------------------------------

TEST_P(T2WPagesTest, AReadShowsTheMouseAndWritesNothingBack) {
  OpenPage();
  ASSERT_EQ(T2W().connected, 1);
  EXPECT_TRUE(driver_->Enabled(DevicePanel()));
  EXPECT_FALSE(driver_->Visible(Name(u"no_device")));

  // Switches and options that differ from the mouse: the read moves them
  // back, and writes none of them.
  for (std::u16string_view name : {u"result_fire_continue", u"result_middle_key_switch_pro", u"result_LED_status_off",
                                   u"result_LED_mode_rainbow", u"result_DPI2_check"}) {
    // Each option is flipped from whatever it shows, not set to a fixed state, so it differs from
    // the mouse whatever settings the mouse holds.
    auto* option = driver_->Get<kit::COptionUI>(Name(name));
    option->SetSelected(!option->IsSelected(), false);
  }
  // Cleared after the flips, so the counts below cover the read alone.
  ClearCalls();
  Send(pages::kReadDeviceOp);
  EXPECT_GT(Calls(Entry("ReadMCUDevice")), 0);
  EXPECT_THAT(WriteCalls(), IsEmpty());
  // What was read is shown.
  EXPECT_EQ(driver_->Text(Name(u"result_fire_time")), base::CWideString::Format(u"%d", T2WBuffers().fireTime));
  // The list starts at two levels, so item = count - 2: a mouse with 3 levels shows item 1.
  EXPECT_EQ(driver_->Selection(Name(u"result_DPI_count_setting")), T2WBuffers().dpiCount - 2);
  // Captions are numbered from 1 and the table from 0, so caption 1 belongs to entry 0 of the
  // first profile's table.
  const ButtonBinding& first = *T2WBuffers().buttonTables[0][0];
  EXPECT_EQ(driver_->Text(T2W().MouseControls()->KeyCaptionName(1)),
            AssignmentText(F(), first));
}

// The refresh of a mouse in profile 2 shows the second table and its tab;
// the gun switch shows in profile 2 only.
TEST_P(T2WPagesTest, ARefreshInProfileTwoShowsItsTableItsTabAndTheGunSwitch) {
  OpenPage();
  ASSERT_TRUE(driver_->Click(Name(u"profile2")));
  Settle();
  // The click must have reached the mouse first; otherwise the read below would bring back profile
  // 1 and the checks would fail for the wrong reason.
  ASSERT_EQ(MouseKeyMode(), 1);
  // Whether the page has a gun switch at all is looked up before the read, so its visibility is
  // only demanded where the control exists.
  const bool gunAtStart = driver_->Find(Name(u"result_gun_key_switch_pro")) != nullptr;
  Send(pages::kReadDeviceOp);
  // Profiles count from 0 in the buffers and in the mouse's key mode: profile 2 is 1 in both.
  EXPECT_EQ(T2WBuffers().profile, 1);
  const ButtonBinding& second = *T2WBuffers().buttonTables[1][0];
  EXPECT_EQ(driver_->Text(T2W().MouseControls()->KeyCaptionName(1)),
            AssignmentText(F(), second));
  if (gunAtStart) {
    EXPECT_TRUE(driver_->Visible(Name(u"result_gun_key_switch_pro")));
  }

  // The way back is checked too: in profile 1 the gun switch must be hidden.
  ASSERT_TRUE(driver_->Click(Name(u"profile1")));
  Settle();
  EXPECT_EQ(MouseKeyMode(), 0);
  EXPECT_FALSE(driver_->Visible(Name(u"result_gun_key_switch_pro")));
}

// --- One write per change ------------------------------------------------------------

TEST_P(T2WPagesTest, ADpiCountChoiceMakesTheLastLevelActiveAndWritesOnce) {
  OpenPage();
  ClearCalls();
  // Item 1 means 1 + 2 = 3 levels. Level 3 is then the last one and becomes active, and the slider
  // of level 4 lies beyond the count and is disabled.
  ASSERT_TRUE(driver_->Select(Name(u"result_DPI_count_setting"), 1));
  Settle();
  EXPECT_EQ(Calls(Entry("Device_Set_CPI_Step")), 1);
  EXPECT_EQ(T2WBuffers().dpiCount, 3);
  // The buffer shows what the page believes and this what the mouse holds; both must agree on the
  // new count.
  EXPECT_EQ(MouseDpiCount(), 3);
  EXPECT_TRUE(driver_->Checked(Name(u"result_DPI3_check")));
  EXPECT_FALSE(driver_->Enabled(Name(u"result_DPI4_slider")));
}

TEST_P(T2WPagesTest, ChoosingADpiLevelWritesOnceTheLevelLosingItWritesNothing) {
  OpenPage();
  // Item 5 gives 5 + 2 = 7 levels and makes level 7 active, so level 2 is available and clicking
  // it is a real change. The calls this makes are cleared before the click is measured.
  ASSERT_TRUE(driver_->Select(Name(u"result_DPI_count_setting"), 5));
  Settle();
  ClearCalls();
  ASSERT_TRUE(driver_->Click(Name(u"result_DPI2_check")));
  Settle();
  // The click changes two options, level 2 on and the former level off; a write from the second
  // would make this 2.
  EXPECT_EQ(Calls(Entry("Device_Set_Current_CPI")), 1);
  EXPECT_TRUE(driver_->Checked(Name(u"result_DPI2_check")));
}

TEST_P(T2WPagesTest, AProfileTabClickWritesTheKeyModeOnce) {
  OpenPage();
  ClearCalls();
  ASSERT_TRUE(driver_->Click(Name(u"profile2")));
  Settle();
  // Exactly one, although the tab of profile 1 loses the selection in the same click.
  EXPECT_EQ(Calls(Entry("Device_Set_Key_Mode")), 1);
  EXPECT_EQ(MouseKeyMode(), 1);
}

// A change made while a panel's own work is inside the library waits for it
// on the worker: the UI thread never waits for the library's guard.
TEST_P(T2WPagesTest, AChangeWhileAPanelsWorkHoldsTheLibraryIsWrittenAfterIt) {
  OpenPage();
  ASSERT_TRUE(driver_->Select(Name(u"result_DPI_count_setting"), 5));
  Settle();
  // On before the blocking work is sent and off after the last write has settled, so the checks
  // cover the whole time in which the click has to wait.
  device::SetGuardChecks(true);
  // Both flags are shared between the worker, which runs the lambda, and this thread, hence
  // atomic. They are captured by reference, so the work has to finish before the test returns.
  std::atomic<bool> inside{false};
  std::atomic<bool> release{false};
  // Work that occupies the library until the test lets go: it reports through inside that it has
  // started, then yields in a loop until release is set.
  pages::SendDeviceWork(T2W().GetManager(), F(), pages::DeviceWork{.run =
                                                                       [&] {
                                                                         // The guard is taken before inside is set, so once
                                                                         // the test sees inside as true the library is
                                                                         // certainly held. It is given back when the lambda
                                                                         // returns.
                                                                         device::LibraryGuard guard(F());
                                                                         inside = true;
                                                                         while (!release) std::this_thread::yield();
                                                                       },
                                                                   .done = {}});
  ASSERT_TRUE(PumpUntil([&] { return inside.load(); }));
  ClearCalls();
  ASSERT_TRUE(driver_->Click(Name(u"result_DPI2_check")));
  // Only the messages are handled here, since the worker stays blocked until release is set below.
  // The click must get through without this thread waiting for the guard, or the test would hang.
  driver_->Pump();
  // Still zero while the guard is held: the write is queued, neither made at once nor dropped, as
  // the count of 1 after the release confirms.
  EXPECT_EQ(Calls(Entry("Device_Set_Current_CPI")), 0);
  release = true;
  Settle();
  device::SetGuardChecks(false);
  EXPECT_EQ(Calls(Entry("Device_Set_Current_CPI")), 1);
  EXPECT_THAT(warnings_, IsEmpty());
}

// --- Rapid-fire edits ------------------------------------------------------------

struct CountCase : testsupport::NamedCase {
  const char16_t* typed;
  bool written;
  // One less than the typed number: "5" is stored as 4 and "1" as 0, so a stored 0 means one shot.
  // In rows with written false it is not looked at.
  int32_t fireCount;  // when written
};

class FireCountTest : public FamilyPageTest, public ::testing::WithParamInterface<std::tuple<T2WCase, CountCase>> {
 protected:
  // The family comes from the first half of the parameter; googletest makes GetParam available
  // before the fixture is constructed, so it can be used in the initializer.
  FireCountTest() : FamilyPageTest(std::get<0>(GetParam()).family, "t2w-images") {}
};

// No shots is no count: the text stays for the user and nothing reaches the
// mouse (it would take -1 as continuous fire).
TEST_P(FireCountTest, ATypedCountIsWrittenOnlyWhenItMeansShots) {
  const CountCase& c = std::get<1>(GetParam());
  OpenPage();
  ShowTab(u"advanced_Settings");
  // A pair read from the mouse itself: first is the fire count, second the fire time.
  const auto before = MouseFire();
  ClearCalls();
  ASSERT_TRUE(driver_->Replace(Name(u"result_fire_count"), c.typed));
  Settle();
  // Checked for every row, so the page may not replace an empty or zero text with a count of its
  // own.
  EXPECT_EQ(driver_->Text(Name(u"result_fire_count")), base::CWideString(c.typed));
  if (!c.written) {
    EXPECT_THAT(WriteCalls(), IsEmpty());
    // The buffer has to keep the old count as well, otherwise a later commit could send a value
    // that the user never validly entered.
    EXPECT_EQ(T2WBuffers().fireCount, before.first);
    EXPECT_EQ(MouseFire().first, before.first);
  } else {
    EXPECT_EQ(MouseFire().first, c.fireCount);
  }
}

// Each family is combined with each typed text. The name joins both parts with an underscore,
// because googletest wants unique names of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Counts, FireCountTest,
    ::testing::Combine(kT2WFamilies, ::testing::Values(CountCase{{"Empty"}, u"", false, 0},
                                                       CountCase{{"Zero"}, u"0", false, 0},
                                                       CountCase{{"One"}, u"1", true, 0},
                                                       CountCase{{"Five"}, u"5", true, 4})),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    });

TEST_P(T2WPagesTest, AnEmptyTimeWritesNothingAndZeroTo255AreWritten) {
  OpenPage();
  ShowTab(u"advanced_Settings");
  const auto before = MouseFire();
  ClearCalls();
  ASSERT_TRUE(driver_->Replace(Name(u"result_fire_time"), u""));
  Settle();
  EXPECT_THAT(WriteCalls(), IsEmpty());
  EXPECT_EQ(MouseFire().second, before.second);

  // Unlike the count, a time of 0 is a valid value and is stored as typed, without subtracting
  // one.
  ASSERT_TRUE(driver_->Replace(Name(u"result_fire_time"), u"0"));
  Settle();
  EXPECT_EQ(MouseFire().second, 0);
  ASSERT_TRUE(driver_->Replace(Name(u"result_fire_time"), u"255"));
  Settle();
  EXPECT_EQ(MouseFire().second, 255);
  // Above the range the edit itself is corrected to 255. The mouse already held 255, so its check
  // shows that 300 did not arrive cut to its low byte, 44.
  ASSERT_TRUE(driver_->Replace(Name(u"result_fire_time"), u"300"));
  Settle();
  EXPECT_EQ(driver_->Text(Name(u"result_fire_time")), u"255");
  EXPECT_EQ(MouseFire().second, 255);
}

// Continuous fire is count 255 with the count edit disabled showing "3";
// back to counted fire, the count shown becomes the count.
TEST_P(T2WPagesTest, ContinuousFireAndBackToTheCountShown) {
  OpenPage();
  ShowTab(u"advanced_Settings");
  // A known start: "3" is stored as 2, so the switch to continuous fire has to change the mouse's
  // count.
  ASSERT_TRUE(driver_->Replace(Name(u"result_fire_count"), u"3"));
  Settle();
  ASSERT_TRUE(driver_->Click(Name(u"result_fire_continue")));
  Settle();
  EXPECT_EQ(MouseFire().first, pages::kContinuousFireCount);
  EXPECT_FALSE(driver_->Enabled(Name(u"result_fire_count")));

  // A read shows the buttons' tab again.
  Send(pages::kReadDeviceOp);
  // The checks below then rest on what was read from the mouse: its count of 255 alone must bring
  // back the checked option and the disabled edit.
  ShowTab(u"advanced_Settings");
  EXPECT_TRUE(driver_->Checked(Name(u"result_fire_continue")));
  EXPECT_EQ(driver_->Text(Name(u"result_fire_count")), base::CWideString(pages::kContinuousCountText));
  EXPECT_FALSE(driver_->Enabled(Name(u"result_fire_count")));

  ASSERT_TRUE(driver_->Click(Name(u"result_fire_continue")));
  Settle();
  // The edit shows "3", and 3 - 1 = 2 is what the mouse stores; the 255 of continuous fire must
  // not remain.
  EXPECT_EQ(MouseFire().first, 2);
  EXPECT_TRUE(driver_->Enabled(Name(u"result_fire_count")));
}

// --- Refusals ---------------------------------------------------------------------

TEST_P(T2WPagesTest, ARefusedImmediateWriteIsReadBackAndWarned) {
  OpenPage();
  // Taken from the mouse before the refusal is set up, as the value the page has to return to.
  const int32_t before = MouseKeyMode();
  Refuse("Device_Set_Key_Mode");
  ClearCalls();
  ASSERT_TRUE(driver_->Click(Name(u"profile2")));
  Settle();
  EXPECT_THAT(warnings_, ElementsAre(kRefused));
  EXPECT_EQ(Calls(Entry("ReadMCUDevice")), 1);
  // The click had asked for profile 2; the read after the refusal must put the buffers back to
  // what the mouse still holds.
  EXPECT_EQ(T2WBuffers().profile, before);
}

TEST_P(T2WPagesTest, ARefusedCommitIsReadBackAndWarned) {
  OpenPage();
  Refuse("WriteMCUDevice");
  ClearCalls();
  ASSERT_TRUE(driver_->Click(Name(u"write_data")));
  Settle();
  // A refused call is logged too, so 1 means that the commit was tried once and not repeated.
  EXPECT_EQ(Calls(Entry("WriteMCUDevice")), 1);
  EXPECT_THAT(warnings_, ElementsAre(kRefused));
  EXPECT_EQ(Calls(Entry("ReadMCUDevice")), 1);
}

TEST_P(T2WPagesTest, ARefusedImageIsReadBackAndWarned) {
  OpenPage();
  Refuse("Device_Set_Device_Data");
  ClearCalls();
  // The preset image has a length the page accepts, so the import gets as far as the mouse and the
  // refusal comes from there, not from the length check.
  Send(pages::T2WOp::Import, 0, WriteFile("refused.bin", PresetImage(1)));
  EXPECT_THAT(warnings_, ElementsAre(kRefused));
  EXPECT_EQ(Calls(Entry("ReadMCUDevice")), 1);
  EXPECT_TRUE(driver_->Enabled(DevicePanel()));
}

// --- Images ---------------------------------------------------------------------

TEST_P(T2WPagesTest, AFileOfAnotherLengthIsRefusedWithNothingWritten) {
  OpenPage();
  // One length far too short and one a single byte too long: the size must match exactly, and a
  // longer file is not cut to fit.
  for (const size_t length : {size_t{100}, Info().imageSize + 1}) {
    // Emptied for each length, because the check below wants exactly one warning per import.
    warnings_.clear();
    ClearCalls();
    Send(pages::T2WOp::Import, 0, WriteFile("wrong.bin", std::vector<uint8_t>(length, 0x11)));
    EXPECT_THAT(warnings_, ElementsAre(u"*083")) << length;
    EXPECT_THAT(WriteCalls(), IsEmpty()) << length;
    EXPECT_TRUE(driver_->Enabled(DevicePanel())) << length;
  }
}

TEST_P(T2WPagesTest, ExportThenImportRestoresTheMouseReadOnceAfterTheImage) {
  OpenPage();
  const std::filesystem::path file = folder_ / "export.bin";
  // A file left by an earlier run would otherwise be read below and hide an export that wrote
  // nothing.
  std::filesystem::remove(file);
  ClearCalls();
  Send(pages::T2WOp::Export, 0, base::CWideString::FromUtf8(file.string()));
  EXPECT_THAT(WriteCalls(), IsEmpty());
  const std::vector<uint8_t> exported = ReadFile(file);
  ASSERT_EQ(exported.size(), Info().imageSize);

  // The mouse is moved away from the exported state, so that the import has something to restore:
  // key mode 1 now, 0 in the image.
  ASSERT_TRUE(driver_->Click(Name(u"profile2")));
  Settle();
  ASSERT_EQ(MouseKeyMode(), 1);
  ClearCalls();
  Send(pages::T2WOp::Import, 0, base::CWideString::FromUtf8(file.string()));
  EXPECT_EQ(Calls(Entry("Device_Set_Device_Data")), 1);
  EXPECT_EQ(Calls(Entry("ReadMCUDevice")), 1);
  EXPECT_EQ(MouseKeyMode(), 0);
  EXPECT_EQ(T2WBuffers().profile, 0);
  EXPECT_EQ(T2W().connected, 1);
}

TEST_P(T2WPagesTest, ExportWithoutAMouseWritesNoFile) {
  OpenPage();
  EMU(F(), emu_unplug)();
  Settle();
  const std::filesystem::path file = folder_ / "absent.bin";
  // Removed first, so that a file found afterwards can only come from this export.
  std::filesystem::remove(file);
  Send(pages::T2WOp::Export, 0, base::CWideString::FromUtf8(file.string()));
  EXPECT_FALSE(std::filesystem::exists(file));
}

// A mouse that stays away after the image is read 21 times, then the page
// shows it as not connected.
TEST_P(T2WPagesTest, AMouseUnreadableAfterAnImageIsRead21TimesThenShownNotConnected) {
  OpenPage();
  // Ten minutes, far longer than the repeated reads take, so the mouse does not come back during
  // the test.
  EMU(F(), emu_set_unreadable_ms)(600000);
  ClearCalls();
  Send(pages::T2WOp::Import, 0, WriteFile("image.bin", PresetImage(1)));
  EXPECT_EQ(Calls(Entry("Device_Set_Device_Data")), 1);
  // Openings are counted here: one for writing the image and one for each read that follows, 1 +
  // 21 = 22.
  EXPECT_EQ(Calls(Entry("InitMCUDevice")), 1 + pages::kReadsAfterImage);
  EXPECT_EQ(T2W().connected, 0);
  EXPECT_FALSE(driver_->Enabled(DevicePanel()));
  EXPECT_TRUE(driver_->Visible(Name(u"no_device")));
}

// A mouse that keeps answering that it holds no valid settings gets preset 1
// once: the reads that follow the image offer none again, and the page ends
// not connected. The window answers meanwhile.
TEST_P(T2WPagesTest, AMouseWithoutValidSettingsGetsOnePresetAndEndsNotConnected) {
  OpenPage();
  // Sticky keeps the mouse answering as invalid even after it took an image, which is what could
  // lead to preset after preset.
  EMU(F(), emu_set_invalid)(EMU_INVALID_STICKY);
  // With 5 ms for each of the 22 reads the work lasts at least 110 ms, long enough for a timer of
  // 1 ms to fire in between.
  EMU(F(), emu_set_call_delay_ms)(Entry("ReadMCUDevice").c_str(), 5);
  ClearCalls();
  std::atomic<int> ticksWhileReading{0};
  kit::UiLoop& loop = kit::UiLoop::Instance();
  // Ticks count only while the worker is busy, so one tick is enough to show that the UI loop kept
  // running during the reads.
  const auto timer = loop.AddTimer(1, [this, &ticksWhileReading] {
    if (!frame_->DeviceWorkerIdle()) ++ticksWhileReading;
  });
  Send(pages::kReadDeviceOp);
  // The callback refers to a local counter, so the timer is removed as soon as the reading is
  // over.
  loop.RemoveTimer(timer);
  EMU(F(), emu_set_call_delay_ms)(Entry("ReadMCUDevice").c_str(), 0);

  EXPECT_EQ(Calls(Entry("Device_Set_Device_Data")), 1);
  // The read that found the settings invalid, plus the reads after the image.
  EXPECT_EQ(Calls(Entry("ReadMCUDevice")), 1 + pages::kReadsAfterImage);
  EXPECT_GT(ticksWhileReading.load(), 0);
  EXPECT_EQ(T2W().connected, 0);
  EXPECT_FALSE(driver_->Enabled(DevicePanel()));
  EXPECT_TRUE(driver_->Visible(Name(u"no_device")));
}

TEST_P(T2WPagesTest, APresetIsWrittenWithThePresetFlagAndReadOnce) {
  OpenPage();
  ASSERT_TRUE(driver_->Click(Name(u"profile2")));
  Settle();
  ClearCalls();
  // The button's name is put together from the family's code and the preset number, so the same
  // test finds it on either page.
  ASSERT_TRUE(driver_->Click(base::CWideString(u"reset_data_") + base::CWideString(Info().code) + u"_2"));
  Settle();
  EXPECT_EQ(Calls(Entry("Device_Set_Device_Data")), 1);
  EXPECT_EQ(Calls(Entry("ReadMCUDevice")), 1);
  EXPECT_EQ(T2W().connected, 1);
}

TEST_P(T2WPagesTest, AnOperationCodeAboveTheImportsDoesNothing) {
  OpenPage();
  ClearCalls();
  Send(6);
  // The whole log is checked, not just the writes: the code may not even cause a read.
  EXPECT_THAT(CallLog(), IsEmpty());
  EXPECT_TRUE(driver_->Enabled(DevicePanel()));
  EXPECT_THAT(warnings_, IsEmpty());
}

// --- LED labels and presets ---------------------------------------------------------------

// The light and speed sliders only show their value while dragged: the
// label follows the slider, and the mouse hears nothing of it.
TEST_P(T2WPagesTest, TheLedLightAndSpeedLabelsFollowTheirSlidersWhileDragged) {
  OpenPage();
  ShowTab(u"led_Settings");
  ClearCalls();
  for (const auto& [slider, label] : {std::pair{u"led_light", u"led_light_display"},
                                      std::pair{u"led_Speed", u"led_Speed_dispaly"}}) {
    const int from = driver_->Value(Name(slider));
    // The target always differs from the present value: a slider at 1 goes to 3, any other goes to
    // 1. Without a move there would be no notification to watch.
    const int to = from == 1 ? 3 : 1;
    std::vector<std::string> shown;
    // The label is recorded during the drag's own notifications; one updated only after the drag
    // would leave the target out of shown. The listener is declared after shown, so it is gone
    // before the vector it fills.
    kit::testing::ScopedListener watch(*Page(F())->GetManager(), [&](kit::TNotifyUI& msg) {
      // The manager passes on notifications of other controls too, so both the type and the sender
      // are compared.
      if (msg.type.EqualsNoCase(kit::notify::kValueChanging) && msg.sender->GetName().EqualsNoCase(Name(slider).Str())) {
        shown.push_back(driver_->Text(Name(label)).ToUtf8());
      }
    });
    ASSERT_TRUE(driver_->DragSlider(Name(slider), to));
    driver_->Pump();
    EXPECT_EQ(driver_->Text(Name(label)).ToUtf8(), std::to_string(to)) << base::CWideString(slider).ToUtf8();
    EXPECT_THAT(shown, Contains(std::to_string(to))) << "the label follows the drag";
  }
  // Settled before the check, so that a write delayed until after the drag is still caught.
  Settle();
  EXPECT_THAT(WriteCalls(), IsEmpty());
}

struct PresetPointerCase : testsupport::NamedCase {
  bool refused;
};

class T2WPresetPointerTest : public FamilyPageTest,
                             public ::testing::WithParamInterface<std::tuple<T2WCase, PresetPointerCase>> {
 protected:
  T2WPresetPointerTest() : FamilyPageTest(std::get<0>(GetParam()).family, "t2w-images") {}
};

// A preset resets the pointer settings only when the mouse took the image;
// a refused one leaves them as the user set them.
TEST_P(T2WPresetPointerTest, APresetResetsThePointerSettingsOnlyWhenTheMouseTookIt) {
  const bool refused = std::get<1>(GetParam()).refused;
  OpenPage();
  PointerSettings.pointerSpeedLevel = 9;
  PointerSettings.doubleClickLevel = 2;
  // A copy of the whole record, so the refused case can compare it with one test after the preset.
  const PointerSettingsRecord before = PointerSettings;
  if (refused) Refuse("Device_Set_Device_Data");
  ClearCalls();
  Send(pages::T2WOp::Preset2);
  // The image is offered once in both cases; only the mouse's answer decides what happens to the
  // pointer settings.
  EXPECT_EQ(Calls(Entry("Device_Set_Device_Data")), 1);
  if (refused) {
    EXPECT_THAT(warnings_, ElementsAre(kRefused));
    EXPECT_TRUE(PointerSettings == before);
  } else {
    EXPECT_THAT(warnings_, IsEmpty());
    EXPECT_EQ(PointerSettings.pointerSpeedLevel, kDefaultPointerLevel);
    EXPECT_EQ(PointerSettings.doubleClickLevel, kDefaultPointerLevel);
  }
}

INSTANTIATE_TEST_SUITE_P(Families, T2WPresetPointerTest,
                         ::testing::Combine(kT2WFamilies, ::testing::Values(PresetPointerCase{{"Taken"}, false},
                                                                            PresetPointerCase{{"Refused"}, true})),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
                         });

// Runs every T2WPagesTest test of this file once per family; the two fixtures with extra
// parameters have their own instantiations.
INSTANTIATE_TEST_SUITE_P(Families, T2WPagesTest, kT2WFamilies, testsupport::CaseName());

}  // namespace
}  // namespace pagetest
