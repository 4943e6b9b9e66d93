// What a device change, a close or a busy worker may and may not do while a
// dialog opened from a page is up, and requests that keep their own
// arguments: against the emulated N8PA mouse in the real main window.
#include <chrono>
#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <tuple>

#include "app/PanelRegistration.h"
#include "device/DeviceCallbacks.h"
#include "kit/Controls.h"
#include "kit/FileDialogWindow.h"
#include "kit/UiLoop.h"
#include "platform/Clock.h"
#include "platform/DeviceEvents.h"
#include "platform/FileDialogs.h"
#include "platform/Hooks.h"
#include "tests/pages/FamilyPageSupport.h"

namespace pagetest {
namespace {

using kit::testing::ModalAnswers;
using kit::testing::UiDriver;

// Pumps the UI loop for a while, as a user would wait with a dialog up.
void PumpFor(std::chrono::milliseconds span) { PumpUntil([] { return false; }, span); }

class PageLifetimeTest : public FamilyPageTest {
 protected:
  PageLifetimeTest() : FamilyPageTest(kN8PA, "n8px-images") {}
};

// A device change while the assignment dialog is up never frees or changes
// the binding the dialog edits: it waits for the dialog and is then handled
// once. The page counted as gone when the user confirmed: the choice is not
// written, the user is told, and the arrival's read shows what the mouse holds.
TEST_F(PageLifetimeTest, DeviceChangesWaitForTheKeyDialogAndAreHandledOnce) {
  OpenPage();
  constexpr size_t kButton = 3;
  ASSERT_GT(ButtonCount(), static_cast<int32_t>(kButton));
  const ButtonBinding* shown = ButtonTables_N8PA[0][kButton].get();
  const ButtonBinding before = *shown;
  int changes = 0;
  bool untouchedWhileOpen = false;
  ModalAnswers answers;
  answers.Add(u"KeyEdit_N8PA", [&](UiDriver& d, kit::CWindowWnd&) {
    device_callbacks::SetChangeHandler(kN8PA, [&](const device_callbacks::ChangeReport& report) {
      ++changes;
      DeviceState_N8PA.profile = report.keyMode;
    });
    // The mouse arrives anew (its page counts as gone) and reports a new key mode twice.
    N8Px().connected = 0;
    ClearCalls();
    platform::EmitDeviceEvent(platform::DBT_DEVICEARRIVAL);
    for (int32_t profile : {1, 2}) {
      const int32_t level = DeviceState_N8PA.currentDpi;
      device_callbacks::ChangeEntry(&profile, &level, device_callbacks::ChangeContextOf(kN8PA));
    }
    PumpFor(std::chrono::milliseconds(150));
    untouchedWhileOpen = ButtonTables_N8PA[0][kButton].get() == shown && DeviceState_N8PA.profile == 0 &&
                         changes == 0 && Calls("ReadDeviceData_N8PA") == 0;
    d.Click(u"user_defined_setting_N8PA");
    platform::DispatchKeyboardEvent(platform::WM_KEYDOWN, 'B');
    d.Click(u"btn_ok_N8PA");
  });
  ASSERT_EQ(DeviceState_N8PA.profile, 0);
  ASSERT_TRUE(driver_->Click(N8Px().MouseControls()->KeyCaptionName(static_cast<int32_t>(kButton) + 1)));
  const ButtonBinding kept = *ButtonTables_N8PA[0][kButton];
  EXPECT_EQ(answers.Pending(), 0u);
  EXPECT_EQ(std::tuple(kept.type, kept.b1, kept.b2, kept.b3), std::tuple(before.type, before.b1, before.b2, before.b3));
  EXPECT_TRUE(untouchedWhileOpen);
  ASSERT_TRUE(PumpUntil([&] { return changes > 0 && WaitForWorkers(); }));
  Settle();
  EXPECT_EQ(changes, 1) << "the two reports waiting are handled as one";
  EXPECT_EQ(DeviceState_N8PA.profile, 2);
  EXPECT_EQ(Calls("ReadDeviceData_N8PA"), 1) << "the arrival reads the mouse once, after the dialog";
  EXPECT_THAT(warnings_, ::testing::ElementsAre(base::CWideString(pages::kDeviceGoneText)));
  const ButtonBinding mouse = MouseBinding(0, kButton);
  EXPECT_EQ(std::tuple(mouse.type, mouse.b1, mouse.b2, mouse.b3), std::tuple(before.type, before.b1, before.b2, before.b3))
      << "nothing was written";
}

// The main window closed while the colour picker is up waits for it, and
// the picked colour still reaches the level it was opened on.
TEST_F(PageLifetimeTest, ClosingTheMainWindowWaitsForTheColourPicker) {
  OpenPage();
  const int32_t level = 2;
  bool alive = false;
  ModalAnswers answers;
  answers.Add(u"ColorPicker", [&](UiDriver& d, kit::CWindowWnd&) {
    frame_->PostMessage(kit::WM_CLOSE, 1, 0);
    PumpFor(std::chrono::milliseconds(50));
    alive = kit::CWindowWnd::FromHandle(handle_) != nullptr;
    d.Replace(u"r_edit", u"10");
    d.Replace(u"g_edit", u"20");
    d.Replace(u"b_edit", u"30");
    d.Click(u"okbtn");
  });
  ASSERT_TRUE(driver_->Click(base::CWideString::Format(u"result_DPI%d_color_N8PA", level)));
  EXPECT_TRUE(alive) << "the window is not destroyed under the picker";
  EXPECT_EQ(DpiTable_N8PA[level - 1]->red, 10);
  EXPECT_EQ(DpiTable_N8PA[level - 1]->blue, 30);
  // The close asked for goes through once the picker and the write are over.
  EXPECT_TRUE(PumpUntil([&] { return kit::CWindowWnd::FromHandle(handle_) == nullptr; }));
  frame_ = nullptr;
}

// The main window closed while the export's file dialog is up waits for
// it, carries out the export the user then confirmed, and closes after it.
TEST_F(PageLifetimeTest, AWindowClosedUnderTheFileDialogRunsTheConfirmedExportThenCloses) {
  OpenPage();
  kit::InstallKitFileDialogs();
  const std::filesystem::path file = folder_ / "confirmed-after-close.bin";
  std::filesystem::remove(file);
  bool alive = false;
  ModalAnswers answers;
  answers.Add(u"FileDialog", [&](UiDriver& d, kit::CWindowWnd&) {
    frame_->PostMessage(kit::WM_CLOSE, 1, 0);
    PumpFor(std::chrono::milliseconds(50));
    alive = kit::CWindowWnd::FromHandle(handle_) != nullptr;
    EXPECT_TRUE(d.Replace(u"name_edit", base::CWideString::FromUtf8(file.string())));
    EXPECT_TRUE(d.Click(u"okbtn"));
  });
  ASSERT_TRUE(driver_->Click(u"save_data_N8PA"));
  EXPECT_EQ(answers.Pending(), 0u);
  driver_.reset();
  EXPECT_TRUE(PumpUntil([&] { return kit::CWindowWnd::FromHandle(handle_) == nullptr; }));
  frame_ = nullptr;
  platform::SetFileDialogBackend(nullptr);
  EXPECT_TRUE(alive) << "the window is not destroyed under the dialog";
  ASSERT_TRUE(std::filesystem::exists(file)) << "the confirmed export ran before the close";
  EXPECT_EQ(std::filesystem::file_size(file), Family(kN8PA).imageSize);
}

// A window closed while the N8PC read waits for its mouse to settle ends
// without waiting out the half second: the wait is cut short and nobody
// sees the read. (A generous bound: the aim is 100 ms.)
TEST_F(PageLifetimeTest, AWindowClosedDuringTheN8PCReadWaitEndsWithoutWaitingItOut) {
  OpenPage();
  // The wait in real time (the bench runs the clock virtually); back at the end.
  platform::UseVirtualClock(false);
  struct VirtualAgain {
    ~VirtualAgain() { platform::UseVirtualClock(true); }
  } virtualAgain;
  pages::SendWriteRequest(Page(DeviceFamily::N8PC)->GetManager(),
                          pages::WriteRequest{.family = DeviceFamily::N8PC, .op = pages::kReadDeviceOp});
  ASSERT_TRUE(PumpUntil([&] { return !frame_->DeviceWorkerIdle(); }));
  // Well inside the wait.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EMU(DeviceFamily::N8PC, emu_clear_call_log)();
  driver_.reset();
  const auto asked = std::chrono::steady_clock::now();
  frame_->PostMessage(kit::WM_CLOSE, 1, 0);
  ASSERT_TRUE(PumpUntil([&] { return kit::CWindowWnd::FromHandle(handle_) == nullptr; }));
  const auto took = std::chrono::steady_clock::now() - asked;
  frame_ = nullptr;
  EXPECT_LT(took, std::chrono::milliseconds(300));
  EXPECT_THAT(EmuCallNames(DeviceFamily::N8PC), ::testing::IsEmpty()) << "the read stopped at its wait";
}

// Two handlers in a row, before any worker ran: each request writes what it
// carried (the slider's level), not what the handler after it chose.
TEST_F(PageLifetimeTest, EachDpiRequestWritesItsOwnLevel) {
  OpenPage();
  const int32_t value = DpiTable_N8PA[1]->value == 10 ? 12 : 10;
  ASSERT_TRUE(driver_->DragSlider(u"result_DPI2_slider_N8PA", value));
  ASSERT_TRUE(driver_->Click(u"result_DPI1_check_N8PA"));
  Settle();
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  int32_t written = -1;
  ASSERT_TRUE(dll.OpenDevice(kN8PA));
  ASSERT_EQ(dll.Call_Device_Get_CPI_Value_N8PA(1, &written), 0);
  EXPECT_EQ(written, value);
}

// A read of an arriving mouse runs on the worker: the window keeps
// answering (its timers run) while the mouse is slow to answer.
TEST_F(PageLifetimeTest, AnArrivalReadLeavesTheWindowAnswering) {
  OpenPage();
  N8Px().connected = 0;
  EMU(kN8PA, emu_set_call_delay_ms)("ReadDeviceData_N8PA", 300);
  int ticksDuringRead = 0;
  kit::UiLoop& loop = kit::UiLoop::Instance();
  const auto timer = loop.AddTimer(10, [&] {
    if (!frame_->DeviceWorkerIdle()) ++ticksDuringRead;
  });
  platform::EmitDeviceEvent(platform::DBT_DEVICEARRIVAL);
  const bool read = PumpUntil([&] { return N8Px().connected == 1 && frame_->DeviceWorkerIdle(); });
  loop.RemoveTimer(timer);
  EMU(kN8PA, emu_set_call_delay_ms)("ReadDeviceData_N8PA", 0);
  ASSERT_TRUE(read);
  EXPECT_GT(ticksDuringRead, 0) << "the UI loop ran no timer while the mouse was read";
}

// On the LED-strip mouse the level the user picks is written by the worker
// while the LED-strip panel follows the level's colour: the panel's entries
// wait for that write, so no two threads are ever inside the mouse's library.
TEST_F(PageLifetimeTest, TheLedStripPanelsWritesNeverOverlapARunningWrite) {
  EMU(kN8PA, emu_set_n8pa_variant)(1);
  OpenPage();
  ASSERT_GE(DeviceState_N8PA.dpiCount, 2);
  const int32_t level = DeviceState_N8PA.currentDpi == 1 ? 2 : 1;
  EMU(kN8PA, emu_clear_overlaps)();
  // The level's write stays inside the library a while.
  EMU(kN8PA, emu_set_call_delay_ms)("Device_Set_Current_CPI_Gear_N8PA", 150);
  ASSERT_TRUE(driver_->Click(base::CWideString::Format(u"result_DPI%d_check_N8PA", level)));
  Settle();
  EMU(kN8PA, emu_set_call_delay_ms)("Device_Set_Current_CPI_Gear_N8PA", 0);
  std::string overlaps(4096, '\0');
  overlaps.resize(static_cast<size_t>(
      std::max(0, EMU(kN8PA, emu_overlap_log)(overlaps.data(), static_cast<int32_t>(overlaps.size())))));
  EXPECT_EQ(EMU(kN8PA, emu_overlap_count)(), 0) << overlaps;
  // The panel's entry reached the mouse all the same.
  const DpiLevel_N8Px& colour = *DpiTable_N8PA[static_cast<size_t>(level - 1)];
  uint8_t d0 = 0, d1 = 0, d2 = 0;
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  ASSERT_TRUE(dll.OpenDevice(kN8PA));
  ASSERT_EQ(dll.Call_Devcie_Get_Uart_Led_Data_N8PA(21, &d0, &d1, &d2), 0);
  EXPECT_EQ(std::tuple(int{d0}, int{d1}, int{d2}), std::tuple(colour.red, colour.green, colour.blue));
}

}  // namespace
}  // namespace pagetest
