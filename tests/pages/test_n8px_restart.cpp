// The N8PC and N8RB mice restart after an accepted report-rate or image
// write and report nothing: the page waits for its mouse with the device
// panel disabled, until an arrival or the main window's ten seconds end the
// wait with a read. What the wait must not do: keep the panel locked after a
// write that did not happen, or hold back another mouse's arrival.

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "app/MainFrame.h"
#include "base/TextResources.h"
#include "kit/Controls.h"
#include "tests/pages/FamilyPageSupport.h"

namespace pagetest {
namespace {

// Far longer than any test runs: the mouse does not come back by itself.
constexpr int32_t kAwayForGood = 600000;

struct RestartCase : testsupport::NamedCase {
  DeviceFamily family;
};

const std::vector<RestartCase> kRestartCases = {{{"N8PC"}, DeviceFamily::N8PC}, {{"N8RB"}, DeviceFamily::N8RB}};

class N8PxRestartTest : public FamilyPageTest, public ::testing::WithParamInterface<RestartCase> {
 protected:
  N8PxRestartTest() : FamilyPageTest(GetParam().family, "n8px-images") {}

  int Reads() { return Calls(Entry("ReadDeviceData")); }
  // Settles after the write: the removal probe has found the mouse away.
  void AwaitProbe() {
    ASSERT_TRUE(PumpUntil([&] { return N8Px().connected == 0; }));
    ASSERT_TRUE(WaitForWorkers());
    driver_->Pump();
  }
};

// The mouse is back before the removal probe ran: no connect error marks the
// page unconnected, and the arrival alone ends the wait.
TEST_P(N8PxRestartTest, AMouseBackBeforeTheRemovalProbeIsReadAndThePanelEnabled) {
  OpenPage();
  EMU(F(), emu_set_restart_ms)(0);
  ClearCalls();
  Send(static_cast<int32_t>(pages::N8PxOp::ReportRate));
  EXPECT_TRUE(PumpUntil([&] { return Panel()->IsEnabled(); }));
  ASSERT_TRUE(WaitForWorkers());
  driver_->Pump();
  EXPECT_FALSE(N8Px().AwaitsDevice());
  EXPECT_EQ(N8Px().connected, 1);
  EXPECT_EQ(Reads(), 1);
}

// A mouse whose return the window never saw is read once the ten seconds
// have passed.
TEST_P(N8PxRestartTest, AMouseNeverSeenBackIsReadAfterTheApplicationStopsWaiting) {
  OpenPage();
  kit::UiLoop::Instance().UseManualClock(true);
  EMU(F(), emu_set_restart_ms)(kAwayForGood);
  Send(static_cast<int32_t>(pages::N8PxOp::ReportRate));
  AwaitProbe();
  ASSERT_TRUE(N8Px().AwaitsDevice());
  ASSERT_FALSE(Panel()->IsEnabled());
  // Back without an arrival (the factory reset brings a restarting mouse back
  // silently).
  EMU(F(), emu_factory_reset)();
  ClearCalls();

  kit::UiLoop::Instance().AdvanceClock(app::kResetTimeoutMs - 1000);
  driver_->Pump();
  EXPECT_TRUE(N8Px().AwaitsDevice()) << "not before the ten seconds";
  EXPECT_EQ(Reads(), 0);

  kit::UiLoop::Instance().AdvanceClock(1000);
  EXPECT_TRUE(PumpUntil([&] { return !N8Px().AwaitsDevice(); }));
  ASSERT_TRUE(WaitForWorkers());
  driver_->Pump();
  EXPECT_EQ(Reads(), 1);
  EXPECT_EQ(N8Px().connected, 1);
  EXPECT_TRUE(Panel()->IsEnabled());
}

// Unlike the N8PA's reset, the wait keeps no other mouse's arrival away.
TEST_P(N8PxRestartTest, AnotherMouseArrivingDuringTheWaitIsReadAtOnce) {
  constexpr DeviceFamily kOther = DeviceFamily::N8PA;
  OpenPage();
  kit::UiLoop::Instance().UseManualClock(true);
  ASSERT_EQ(EMU(kOther, emu_unplug)(), 0);
  ASSERT_TRUE(PumpUntil([&] { return Page(kOther)->connected == 0; }));
  ASSERT_TRUE(WaitForWorkers());
  EMU(F(), emu_set_restart_ms)(kAwayForGood);
  Send(static_cast<int32_t>(pages::N8PxOp::ReportRate));
  AwaitProbe();
  ASSERT_TRUE(N8Px().AwaitsDevice());

  ASSERT_EQ(EMU(kOther, emu_plug)(), 0);
  EXPECT_TRUE(PumpUntil([&] { return Page(kOther)->connected == 1; }));
  ASSERT_TRUE(WaitForWorkers());
  driver_->Pump();
  // The arrival looked for the waiting mouse too; it is still away.
  EXPECT_FALSE(N8Px().AwaitsDevice());
  EXPECT_EQ(N8Px().connected, 0);
}

// While the mouse restarts after a rate the user chose, the page says that
// it waits for the mouse to restart (not that none answers), both rate rows
// show the chosen rate, and the read that ends the wait keeps the user's
// tab and profile.
TEST_P(N8PxRestartTest, TheWaitIsShownWithOneRateAndItsReadKeepsTheUsersPlace) {
  OpenPage();
  ASSERT_TRUE(driver_->Click(Name(u"profile2")));
  driver_->Pump();
  ASSERT_TRUE(WaitForWorkers());
  ASSERT_TRUE(driver_->Click(Name(u"advanced_Settings")));
  driver_->Pump();
  auto* tabs = driver_->Get<kit::CTabLayoutUI>(Name(u"Setting_switch"));
  const int tab = tabs->GetCurSel();
  ASSERT_NE(tab, 0);
  // Away long enough to look at the page, then back with an arrival.
  EMU(F(), emu_set_restart_ms)(1500);
  const int32_t rate = N8Px().View().reportRate == 0 ? 2 : 1;
  ASSERT_TRUE(driver_->Click(Name(u"result_report_icon_rate%d", rate)));
  AwaitProbe();
  ASSERT_TRUE(N8Px().AwaitsDevice());

  EXPECT_TRUE(driver_->Visible(Name(u"no_device")));
  EXPECT_EQ(driver_->Text(Name(u"no_device")), base::CWideString(pages::kRestartWaitText));
  EXPECT_NE(base::CTextResources::LookupText(pages::kRestartWaitText), base::CWideString(pages::kRestartWaitText))
      << "both language files hold the text";
  const auto& icons = pages::ReportRateIconsOf(F());
  for (int32_t r = 1; r <= 4; ++r) {
    EXPECT_EQ(driver_->Checked(Name(u"result_report_rate%d", r)), r == rate) << "option " << r;
    EXPECT_EQ(driver_->Image(Name(u"result_report_icon_rate%d", r)), icons[static_cast<size_t>(r - 1) * 2 + (r == rate ? 1 : 0)])
        << "icon " << r;
  }

  // Back, with an arrival: its read ends the wait.
  ASSERT_TRUE(PumpUntil([&] { return N8Px().connected == 1 && !N8Px().AwaitsDevice(); }));
  ASSERT_TRUE(WaitForWorkers());
  driver_->Pump();
  EXPECT_FALSE(driver_->Visible(Name(u"no_device")));
  EXPECT_EQ(N8Px().View().profile, 1);
  EXPECT_EQ(tabs->GetCurSel(), tab);
  EXPECT_EQ(N8Px().View().reportRate, rate - 1);
}

INSTANTIATE_TEST_SUITE_P(Mouse, N8PxRestartTest, ::testing::ValuesIn(kRestartCases), testsupport::CaseName());

struct ImageWriteCase : testsupport::NamedCase {
  DeviceFamily family;
  pages::N8PxOp op;  // an import of the mouse's own image, or a preset
  bool refused;
};

class N8PxImageRestartTest : public FamilyPageTest, public ::testing::WithParamInterface<ImageWriteCase> {
 protected:
  N8PxImageRestartTest() : FamilyPageTest(GetParam().family, "n8px-images") {}
};

// An image the mouse took (imported, or a preset) restarts it: the panel
// waits. One it refused restarts nothing: the panel is enabled at once.
TEST_P(N8PxImageRestartTest, OnlyAnImageTheMouseTookKeepsThePanelWaiting) {
  OpenPage();
  EMU(F(), emu_set_restart_ms)(kAwayForGood);
  base::CWideString path;
  if (GetParam().op == pages::N8PxOp::Import) {
    path = base::CWideString::FromUtf8((folder_ / "image.bin").string());
    Send(pages::N8PxOp::Export, 0, path);
  }
  ASSERT_TRUE(Panel()->IsEnabled());
  if (GetParam().refused) Refuse("EEPROM_Write_Configuration");
  ClearCalls();
  Send(GetParam().op, 0, path);
  ASSERT_EQ(Calls(Entry("EEPROM_Write_Configuration")), 1) << "the image was written";
  EXPECT_EQ(Panel()->IsEnabled(), GetParam().refused);
  EXPECT_EQ(N8Px().AwaitsDevice(), !GetParam().refused);
}

INSTANTIATE_TEST_SUITE_P(
    Image, N8PxImageRestartTest,
    ::testing::Values(ImageWriteCase{{"N8PCTaken"}, DeviceFamily::N8PC, pages::N8PxOp::Import, false},
                      ImageWriteCase{{"N8PCRefused"}, DeviceFamily::N8PC, pages::N8PxOp::Import, true},
                      ImageWriteCase{{"N8RBTaken"}, DeviceFamily::N8RB, pages::N8PxOp::Import, false},
                      ImageWriteCase{{"N8RBRefused"}, DeviceFamily::N8RB, pages::N8PxOp::Import, true},
                      ImageWriteCase{{"N8RBThirdPresetTaken"}, DeviceFamily::N8RB, pages::N8PxOp::N8RB_Preset3, false}),
    testsupport::CaseName());

}  // namespace
}  // namespace pagetest
