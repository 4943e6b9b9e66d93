// Every mouse page as a user meets it when the mouse goes away under a
// dialog, comes back, or is read anew: against the emulated mice in the real
// main window, one case per mouse family.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "app/PanelRegistration.h"
#include "device/MouseView.h"
#include "kit/Controls.h"
#include "kit/testing/UiDriver.h"
#include "pages/MousePage.h"
#include "tests/pages/PageTestSupport.h"
#include "vendor/EmuControl.h"

namespace pagetest {
namespace {

using ::testing::ElementsAre;
using kit::testing::ModalAnswers;
using kit::testing::UiDriver;

class MousePresenceTest : public PageTest, public ::testing::WithParamInterface<FamilyCase> {
 protected:
  DeviceFamily F() const { return GetParam().family; }
  base::CWideString Code() const { return base::CWideString(Family(F()).code); }
  template <typename... Args>
  base::CWideString Name(std::u16string_view pattern, const Args&... args) const {
    return pages::FamilyControlName(F(), pattern, args...);
  }

  // The family's real page, read from its mouse at start and shown; its
  // warnings go to warnings_.
  pages::MousePage& Open() {
    app::RegisterPanels();
    OpenFrame(false);
    EXPECT_TRUE(driver_->Select(u"device_combo", static_cast<int>(F())));
    driver_->Pump();
    frame_->recordWarning = [this](const base::CWideString& textId) { warnings_.push_back(textId); };
    return Mouse();
  }
  void TearDown() override {
    if (frame_ != nullptr) frame_->recordWarning = nullptr;
    PageTest::TearDown();
  }
  pages::MousePage& Mouse() { return *dynamic_cast<pages::MousePage*>(Page(F())); }
  void Settle() {
    driver_->Pump();
    ASSERT_TRUE(WaitForWorkers());
    driver_->Pump();
  }
  int CurrentTab() { return driver_->Get<kit::CTabLayoutUI>(Name(u"Setting_switch"))->GetCurSel(); }
  // The button the tests assign (not the first: it stays the left button).
  static constexpr int32_t kButton = 3;
  // Its binding bytes as the page's buffers hold them.
  std::vector<int> Binding() {
    const ButtonBinding& b = *Mouse().Mouse().buttonTables[static_cast<size_t>(Mouse().Mouse().profile)][kButton - 1];
    return {b.type, b.b1, b.b2, b.b3};
  }

  // Opens the assignment dialog on the button and runs `script` in it.
  void InDialog(const std::function<void(UiDriver&)>& script) {
    ModalAnswers answers;
    answers.Add(u"KeyEdit_" + Code(), [&](UiDriver& d, kit::CWindowWnd&) { script(d); });
    ASSERT_TRUE(driver_->Click(Mouse().MouseControls()->KeyCaptionName(kButton)));
    EXPECT_EQ(answers.Pending(), 0u);
  }
  // The mouse unplugged while the dialog is up; true once the page knows.
  bool UnplugUnder(UiDriver& d) {
    EXPECT_EQ(EMU(F(), emu_unplug)(), 0);
    d.Pump();
    return PumpUntil([&] { return Mouse().connected == 0; }, std::chrono::seconds(3));
  }

  std::vector<base::CWideString> warnings_;
};

// OK in the dialog of a mouse that went away under it writes nothing and
// says the mouse is not connected (not that it refused); the page keeps
// what it showed.
TEST_P(MousePresenceTest, OkForAMouseUnpluggedUnderTheDialogWritesNothingAndSaysItIsGone) {
  Open();
  const std::vector<int> before = Binding();
  const base::CWideString caption = driver_->Text(Mouse().MouseControls()->KeyCaptionName(kButton));
  bool pageKnew = false;
  InDialog([&](UiDriver& d) {
    ASSERT_TRUE(d.Click(Name(u"standard_mouse_keys_setting")));
    ASSERT_TRUE(d.SelectItem(Name(u"result_standard_mouse_keys_value"), 1));
    pageKnew = UnplugUnder(d);
    EMU(F(), emu_clear_call_log)();
    EXPECT_TRUE(d.Click(Name(u"btn_ok")));
  });
  Settle();
  EXPECT_TRUE(pageKnew) << "the removal is looked for while the dialog is up";
  EXPECT_THAT(warnings_, ElementsAre(base::CWideString(pages::kDeviceGoneText)));
  EXPECT_EQ(Binding(), before);
  EXPECT_EQ(driver_->Text(Mouse().MouseControls()->KeyCaptionName(kButton)), caption);
  EXPECT_THAT(EmuCallNames(F()), ::testing::IsEmpty()) << "nothing was sent to the absent mouse";
}

// A mouse unplugged and plugged back while the dialog is up is read again
// once the dialog closed: its page is live again.
TEST_P(MousePresenceTest, AMouseUnpluggedAndPluggedBackUnderTheDialogIsReadAfterIt) {
  Open();
  bool pageKnew = false;
  InDialog([&](UiDriver& d) {
    pageKnew = UnplugUnder(d);
    ASSERT_EQ(EMU(F(), emu_plug)(), 0);
    d.Pump();
    EXPECT_EQ(Mouse().connected, 0) << "nothing reads the mouse under the dialog";
    d.Click(Name(u"btn_cancel"));
  });
  EXPECT_TRUE(pageKnew);
  EXPECT_TRUE(PumpUntil([&] { return Mouse().connected == 1 && frame_->DeviceWorkerIdle(); }));
  driver_->Pump();
  EXPECT_TRUE(driver_->Enabled(base::CWideString(Family(F()).devicePanel)));
  EXPECT_FALSE(driver_->Visible(Name(u"no_device")));
  EXPECT_THAT(warnings_, ::testing::IsEmpty());
}

// A read of the page's own mouse that finds the key mode it shows keeps the
// user on the tab and profile they chose.
TEST_P(MousePresenceTest, AReadOfTheKeyModeShownKeepsTheTabAndProfile) {
  Open();
  ASSERT_TRUE(driver_->Click(Name(u"profile2")));
  Settle();
  ASSERT_EQ(Mouse().Mouse().profile, 1);
  ASSERT_TRUE(driver_->Click(Name(u"advanced_Settings")));
  driver_->Pump();
  const int tab = CurrentTab();
  ASSERT_NE(tab, 0);

  pages::SendWriteRequest(Mouse().GetManager(), pages::WriteRequest{.family = F(), .op = pages::kReadDeviceOp});
  Settle();
  EXPECT_EQ(Mouse().connected, 1);
  EXPECT_EQ(Mouse().Mouse().profile, 1);
  EXPECT_EQ(CurrentTab(), tab);
}

// A read that finds another key mode (the mouse was switched meanwhile)
// shows that key mode's buttons.
TEST_P(MousePresenceTest, AReadOfAnotherKeyModeShowsItsButtons) {
  Open();
  ASSERT_TRUE(driver_->Click(Name(u"advanced_Settings")));
  driver_->Pump();
  ASSERT_NE(CurrentTab(), 0);
  const int32_t other = Mouse().Mouse().profile == 1 ? 0 : 1;
  // Changed on the mouse and read without its report.
  EMU(F(), emu_set_change_delay_ms)(600000);
  ASSERT_EQ(EMU(F(), emu_device_change_profile)(other), 0);

  pages::SendWriteRequest(Mouse().GetManager(), pages::WriteRequest{.family = F(), .op = pages::kReadDeviceOp});
  Settle();
  EXPECT_EQ(Mouse().Mouse().profile, other);
  EXPECT_EQ(CurrentTab(), 0);
}

INSTANTIATE_TEST_SUITE_P(Mice, MousePresenceTest, ::testing::ValuesIn(kMouseCases), testsupport::CaseName());

}  // namespace
}  // namespace pagetest
