// A recording into a macro the mouse holds, on each list panel against the
// emulated mice: nothing reaches the mouse while it records, the stop sends
// the recording in one device job on the device worker, and with the mouse
// away the recording is saved and nothing is sent.

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Hooks.h"
#include "tests/macros/MacroDeviceSupport.h"
#include "tests/support/CallLogThreads.h"

namespace macropaneltest {
namespace {

using ::testing::IsEmpty;

constexpr uint32_t kVkB = 'B';

class RecordingDevice : public MacroDeviceTest, public ::testing::WithParamInterface<ListPanelCase> {
 protected:
  RecordingDevice() : MacroDeviceTest(GetParam().family) {}
  void SetUp() override {
    MacroDeviceTest::SetUp();
    platform::UseVirtualClock(true);
  }
  void TearDown() override {
    MacroDeviceTest::TearDown();
    platform::UseVirtualClock(false);
  }

  // Records B pressed and released, with a pause, into the selected macro;
  // the record button is clicked again once `whileRecording` ran.
  void RecordB(const std::function<void()>& whileRecording = {}) {
    ASSERT_TRUE(ClickOption(u"recordButton"));
    driver_->Leave(Name(u"recordButton"));
    platform::DispatchKeyboardEvent(platform::WM_KEYDOWN, kVkB);
    platform::AdvanceVirtualClock(40);
    platform::DispatchKeyboardEvent(platform::WM_KEYUP, kVkB);
    if (whileRecording) whileRecording();
    ASSERT_TRUE(ClickOption(u"recordButton"));
  }
};

TEST_P(RecordingDevice, TheStopSendsTheRecordingToTheMouseInOneJobOnTheWorker) {
  macros::MacroPanel& panel = Open({Macro(u"Keys", Steps())});
  PutOnMouse(0);
  const std::string uiThread = testsupport::ThisThreadInCallLog(F());
  ASSERT_TRUE(SelectMacro(0));
  kit::testing::NotificationRecorder recorder(*Manager());
  RecordB([&] {
    driver_->Pump();
    EXPECT_EQ(Jobs(recorder), 0u) << "nothing is sent while recording";
    EXPECT_THAT(pagetest::EmuCallNames(F()), IsEmpty());
  });
  Settle();

  EXPECT_EQ(Jobs(recorder), 1u);
  const std::vector<std::string> calls = pagetest::EmuCallLines(F());
  ASSERT_FALSE(calls.empty());
  for (const std::string& call : calls) {
    EXPECT_NE(testsupport::ThreadOfCallLine(call), uiThread) << call << ": a library call on the UI thread";
  }
  const MacroEntryPtr macro = MacroListOf(F()).at(0);
  EXPECT_EQ(DecodedOnMouse(macro).rows, panel.Editor().Rows());
  EXPECT_EQ(panel.Editor().Rows().size(), 3u);
  EXPECT_THAT(warnings_, IsEmpty());
  EXPECT_TRUE(driver_->Enabled(Name(u"recordButton")));
  EXPECT_TRUE(driver_->Reachable(Name(u"Macro_Info_list")));
}

TEST_P(RecordingDevice, WithTheMouseAwayTheRecordingIsSavedAndNothingIsSent) {
  macros::MacroPanel& panel = Open({Macro(u"Keys", Steps())});
  PutOnMouse(0);
  ASSERT_TRUE(SelectMacro(0));
  Page(F())->connected = 0;
  kit::testing::NotificationRecorder recorder(*Manager());
  const auto before = Snapshot();
  RecordB();
  Settle();
  EXPECT_THAT(Changed(before, UserFiles()), ::testing::SizeIs(1));
  EXPECT_EQ(macros::DecodeMacroBytes(macros::TraitsOf(F()), StoredData(0)).rows, panel.Editor().Rows());
  EXPECT_EQ(Jobs(recorder), 0u);
  EXPECT_THAT(pagetest::EmuCallNames(F()), IsEmpty());
  EXPECT_THAT(warnings_, IsEmpty());
  Page(F())->connected = 1;
}

INSTANTIATE_TEST_SUITE_P(ListPanels, RecordingDevice, ::testing::ValuesIn(kListPanelCases), testsupport::CaseName());

}  // namespace
}  // namespace macropaneltest
