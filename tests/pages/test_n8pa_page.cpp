// The N8PA page's controls, driven by name in the real main window against
// the emulated N8PA mouse: what a read shows, what each control stores and
// sends, and what reaches the mouse.

#include <functional>
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "app/PanelRegistration.h"
#include "device/ColourWord.h"
#include "editors/N8PxFirePanel.h"
#include "editors/UartLedEdit_N8PA.h"
#include "input/AssignmentText.h"
#include "kit/Combo.h"
#include "kit/render/Painter.h"
#include "pages/MouseCommon.h"
#include "platform/FileDialogs.h"
#include "platform/Hooks.h"
#include "tests/pages/FamilyPageSupport.h"

namespace pagetest {
namespace {

using kit::testing::ModalAnswers;
using kit::testing::NotificationRecorder;
using kit::testing::UiDriver;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

class N8PAPageTest : public FamilyPageTest {
 protected:
  N8PAPageTest() : FamilyPageTest(kN8PA, "n8px-images") {}

  // How often the page asked the LED-strip sub-page to follow the DPI colour
  // since the last call.
  size_t DpiColourNotices() {
    driver_->Pump();
    const base::CWideString type(pages::N8PxTraitsOf(kN8PA).dpiColourNotice);
    const auto& entries = recorder_->Entries();
    size_t found = 0;
    for (; noticesTaken_ < entries.size(); ++noticesTaken_) {
      const auto& entry = entries[noticesTaken_];
      if (entry.type.EqualsNoCase(type) && entry.sender.IsEmpty()) ++found;
    }
    return found;
  }
  // Lets a request that resets the mouse run, and the page read it once it is back.
  void SettleAfterReset() {
    Settle();
    ASSERT_TRUE(PumpUntil([&] { return Panel()->IsEnabled(); }));
    Settle();
  }

  int CurrentTab() { return driver_->Get<kit::CTabLayoutUI>(u"Setting_switch_N8PA")->GetCurSel(); }
  base::CWideString Caption(int32_t n) { return driver_->Text(N8Px().MouseControls()->KeyCaptionName(n)); }
  static base::CWideString TextOf(const ButtonBinding& b) { return AssignmentText_N8PA(b.type, b.b1, b.b2, b.b3); }

  // What the mouse holds, read back through the library; the page's buffers stay.
  int32_t MouseLedMode() {
    auto& s = DeviceState_N8PA;
    const auto shown = std::tuple(s.ledMode, s.ledBrightness, s.ledSpeed);
    EXPECT_TRUE(DLLFunctionManager::GetInstance().ReadLedSettings());
    const int32_t mode = s.ledMode;
    std::tie(s.ledMode, s.ledBrightness, s.ledSpeed) = shown;
    return mode;
  }

 private:
  size_t noticesTaken_ = 0;
};

// --- What a read shows -------------------------------------------------------------

TEST_F(N8PAPageTest, AReadShowsTheMousesProfileCaptionsDpiLevelsRateLedAndFireKeys) {
  EMU(kN8PA, emu_device_change_profile)(2);
  OpenPage();
  const auto& s = DeviceState_N8PA;
  ASSERT_EQ(s.profile, 2);
  // Profile 3's label selected, its binding table on the buttons.
  EXPECT_EQ(driver_->Get<kit::CButtonUI>(u"profile3_N8PA")->GetFont(), 4);
  EXPECT_EQ(driver_->Get<kit::CButtonUI>(u"profile1_N8PA")->GetFont(), 3);
  for (size_t i = 0; i < ButtonTables_N8PA[0].size(); ++i) {
    EXPECT_EQ(Caption(static_cast<int32_t>(i + 1)), TextOf(*ButtonTables_N8PA[2][i])) << "button " << i + 1;
  }
  EXPECT_EQ(CurrentTab(), 0);
  // DPI: the levels in use enabled, the active one ticked, values and colours shown.
  const auto& texts = N8Px().MouseControls()->DpiValueTexts();
  for (int32_t level = 1; level <= 7; ++level) {
    const DpiLevel_N8Px& entry = *DpiTable_N8PA[static_cast<size_t>(level - 1)];
    const base::CWideString n = base::CWideString::Format(u"%d", level);
    EXPECT_EQ(driver_->Enabled(u"result_DPI" + n + u"_slider_N8PA"), level <= s.dpiCount) << level;
    EXPECT_EQ(driver_->Checked(u"result_DPI" + n + u"_check_N8PA"), level == s.currentDpi) << level;
    EXPECT_EQ(driver_->Value(u"result_DPI" + n + u"_slider_N8PA"), entry.value) << level;
    EXPECT_EQ(driver_->Text(u"result_DPI" + n + u"_edit_N8PA"), texts.at(static_cast<size_t>(entry.value))) << level;
    EXPECT_EQ(driver_->BkColor(u"result_DPI" + n + u"_color_N8PA"),
              PackColourWord(static_cast<uint8_t>(entry.red), static_cast<uint8_t>(entry.green),
                             static_cast<uint8_t>(entry.blue)))
        << level;
  }
  EXPECT_EQ(driver_->Selection(u"result_DPI_count_setting_N8PA"), s.dpiCount - 1);
  // The rate's option and icon.
  const base::CWideString rate = base::CWideString::Format(u"%d", s.reportRate + 1);
  EXPECT_TRUE(driver_->Checked(u"result_report_rate" + rate + u"_N8PA"));
  EXPECT_EQ(driver_->Get<kit::CButtonUI>(u"result_report_icon_rate" + rate + u"_N8PA")->GetNormalImage(),
            pages::ReportRateIconsOf(kN8PA)[static_cast<size_t>(s.reportRate) * 2 + 1]);
  // LED effect, brightness and speed; the fire keys' shots and times.
  const std::vector<base::CWideString> modes = {
      u"DPI_color_breath", u"Colorful_light", u"rainbow", u"flow_light", u"waltz", u"4_seasons", u"off"};
  EXPECT_TRUE(driver_->Checked(u"result_LED_mode_" + modes.at(static_cast<size_t>(s.ledMode)) + u"_N8PA"));
  EXPECT_TRUE(driver_->Checked(s.ledBrightness != 0 ? u"result_LED_light_all_N8PA" : u"result_LED_light_half_N8PA"));
  EXPECT_EQ(driver_->Value(u"result_mode_speed_N8PA"), s.ledSpeed);
  for (int k = 0; k < 3; ++k) {
    const base::CWideString n = base::CWideString::Format(u"%d", k + 1);
    EXPECT_EQ(driver_->Text(u"result_fire_count" + n + u"_N8PA").ToLong(),
              s.fireKeys[static_cast<size_t>(k)].count + 1);
    EXPECT_EQ(driver_->Text(u"result_fire_time" + n + u"_N8PA").ToLong(), s.fireKeys[static_cast<size_t>(k)].time);
  }
  // Only what the user asks for is written: the read's own refresh sends nothing.
  Settle();
  EXPECT_THAT(SentOps(), IsEmpty());
}

// --- Profiles and buttons ---------------------------------------------------------

struct KeyModeLabelCase : testsupport::NamedCase {
  int32_t variant;
  bool third;
};

class KeyModeLabelTest : public N8PAPageTest, public ::testing::WithParamInterface<KeyModeLabelCase> {};

// The LED-strip mouse has two key modes: the third is not offered.
TEST_P(KeyModeLabelTest, OnlyTheKeyModesTheMouseHasAreOffered) {
  EMU(kN8PA, emu_set_n8pa_variant)(GetParam().variant);
  OpenPage();
  EXPECT_TRUE(driver_->Find(u"profile2_N8PA")->IsOwnVisible());
  EXPECT_EQ(driver_->Find(u"profile3_N8PA")->IsOwnVisible(), GetParam().third);
}

// The single-profile options belong to a layout with the single profile
// label: beside the profile tabs a read leaves them hidden.
TEST_P(KeyModeLabelTest, TheSingleProfileOptionsStayHiddenBesideTheProfileTabs) {
  EMU(kN8PA, emu_set_n8pa_variant)(GetParam().variant);
  OpenPage();
  ASSERT_FALSE(N8Px().MouseControls()->SingleProfileMode());
  for (int p = 1; p <= 3; ++p) {
    EXPECT_FALSE(driver_->Find(base::CWideString::Format(u"option_profile%d_N8PA", p))->IsOwnVisible()) << p;
  }
}

// In a single-profile layout the options take the tabs' place, for the key
// modes the mouse has.
TEST_P(KeyModeLabelTest, InSingleProfileModeOnlyTheOptionsOfTheKeyModesShow) {
  EMU(kN8PA, emu_set_n8pa_variant)(GetParam().variant);
  OpenPage();
  driver_->Find(u"profile_N8PA")->SetVisible(true);
  N8Px().MouseControls()->Bind();
  ASSERT_TRUE(N8Px().MouseControls()->SingleProfileMode());
  N8Px().ShowProfileKeys();
  for (int p = 1; p <= 3; ++p) {
    EXPECT_FALSE(driver_->Find(base::CWideString::Format(u"profile%d_N8PA", p))->IsOwnVisible()) << p;
  }
  EXPECT_TRUE(driver_->Find(u"option_profile2_N8PA")->IsOwnVisible());
  EXPECT_EQ(driver_->Find(u"option_profile3_N8PA")->IsOwnVisible(), GetParam().third);
}

INSTANTIATE_TEST_SUITE_P(Variants, KeyModeLabelTest,
                         ::testing::Values(KeyModeLabelCase{{"WithoutStrip"}, 0, true},
                                           KeyModeLabelCase{{"LedStrip"}, 1, false}),
                         testsupport::CaseName());

// --- Report rate ------------------------------------------------------------------------

TEST_F(N8PAPageTest, TheSelectedRateIconSendsNothingAnotherIsShownSelectedAndSent) {
  OpenPage();
  const int32_t rate = DeviceState_N8PA.reportRate + 1;
  const int32_t other = rate == 4 ? 3 : 4;
  const auto icon = [&](int32_t r) {
    return driver_->Get<kit::CButtonUI>(base::CWideString::Format(u"result_report_icon_rate%d_N8PA", r));
  };
  const auto& images = pages::ReportRateIconsOf(kN8PA);
  ShowTab(u"advanced_Settings");
  ASSERT_TRUE(driver_->Click(icon(rate)->GetName()));
  EXPECT_THAT(SentOps(), IsEmpty());

  ASSERT_TRUE(driver_->Click(icon(other)->GetName()));
  EXPECT_EQ(DeviceState_N8PA.reportRate, other - 1);
  EXPECT_EQ(icon(other)->GetNormalImage(), images[static_cast<size_t>(other - 1) * 2 + 1]);
  EXPECT_EQ(icon(rate)->GetNormalImage(), images[static_cast<size_t>(rate - 1) * 2]);
  EXPECT_THAT(SentOps(), ElementsAre(7));
  Settle();
}

TEST_F(N8PAPageTest, ARateOptionSendsTheRateWithoutTouchingTheIconsUntilTheMouseIsBack) {
  OpenPage();
  const int32_t rate = DeviceState_N8PA.reportRate + 1;
  const int32_t other = rate == 1 ? 2 : 1;
  const base::CWideString icon = base::CWideString::Format(u"result_report_icon_rate%d_N8PA", other);
  const base::CWideString shownIcon = base::CWideString::Format(u"result_report_icon_rate%d_N8PA", rate);
  const base::CWideString before = driver_->Image(icon);
  ShowTab(u"advanced_Settings");
  ASSERT_TRUE(driver_->Click(base::CWideString::Format(u"result_report_rate%d_N8PA", other)));
  EXPECT_EQ(DeviceState_N8PA.reportRate, other - 1);
  EXPECT_EQ(driver_->Image(icon), before);
  EXPECT_THAT(SentOps(), Contains(7));
  // The mouse comes back after its reset; the page shows the rate it reads.
  SettleAfterReset();
  EXPECT_EQ(DeviceState_N8PA.reportRate, other - 1);
  EXPECT_EQ(driver_->Image(icon), pages::ReportRateIconsOf(kN8PA)[static_cast<size_t>(other - 1) * 2 + 1]);
  // Only the new rate's icon looks selected.
  EXPECT_EQ(driver_->Image(shownIcon), pages::ReportRateIconsOf(kN8PA)[static_cast<size_t>(rate - 1) * 2]);
}

// The mouse keeps its key mode across the reset a rate change causes: the
// page stays on the tab it shows, with the key mode it showed, and shows
// the new rate.
TEST_F(N8PAPageTest, ARateChangeKeepsTheProfileAndTabShown) {
  OpenPage();
  ShowTab(u"profile2");
  Settle();
  ShowTab(u"advanced_Settings");
  const int advancedTab = CurrentTab();
  const int32_t other = DeviceState_N8PA.reportRate == 0 ? 2 : 1;
  ASSERT_TRUE(driver_->Click(base::CWideString::Format(u"result_report_rate%d_N8PA", other)));
  SettleAfterReset();
  ASSERT_EQ(DeviceState_N8PA.reportRate, other - 1);
  EXPECT_TRUE(driver_->Checked(base::CWideString::Format(u"result_report_rate%d_N8PA", other)));
  EXPECT_EQ(CurrentTab(), advancedTab);
  EXPECT_EQ(driver_->Get<kit::CButtonUI>(u"advanced_Settings_N8PA")->GetFont(), 4);
  EXPECT_EQ(driver_->Get<kit::CButtonUI>(u"profile1_N8PA")->GetFont(), 3);
  EXPECT_EQ(DeviceState_N8PA.profile, 1);
  EXPECT_EQ(Caption(1), TextOf(*ButtonTables_N8PA[1][0]));
  EXPECT_EQ(MouseKeyMode(), 1);
}

// --- DPI -----------------------------------------------------------------------------

struct DpiColourCase : testsupport::NamedCase {
  int32_t variant;
  size_t notices;
};

class DpiColourTest : public N8PAPageTest, public ::testing::WithParamInterface<DpiColourCase> {};

TEST_P(DpiColourTest, AColourOfTheActiveLevelReachesTheStripOnlyOnItsVariant) {
  EMU(kN8PA, emu_set_n8pa_variant)(GetParam().variant);
  OpenPage();
  const int32_t level = DeviceState_N8PA.currentDpi;
  ASSERT_GE(level, 1);
  ModalAnswers answers;
  answers.Add(u"ColorPicker", [](UiDriver& d, kit::CWindowWnd&) {
    d.Replace(u"r_edit", u"255");
    d.Replace(u"g_edit", u"0");
    d.Replace(u"b_edit", u"128");
    d.Click(u"okbtn");
  });
  ASSERT_TRUE(driver_->Click(base::CWideString::Format(u"result_DPI%d_color_N8PA", level)));
  EXPECT_THAT(SentRequests(), ElementsAre(Pair(2, level)));
  EXPECT_EQ(DpiColourNotices(), GetParam().notices);
  Settle();
  const auto [red, green, blue, value] = MouseDpiLevel(static_cast<size_t>(level - 1));
  EXPECT_EQ(std::tuple(red, green, blue), std::tuple(255, 0, 128));
}

INSTANTIATE_TEST_SUITE_P(Variants, DpiColourTest,
                         ::testing::Values(DpiColourCase{{"WithoutStrip"}, 0, 0}, DpiColourCase{{"LedStrip"}, 1, 1}),
                         testsupport::CaseName());

// --- LED -------------------------------------------------------------------------------

TEST_F(N8PAPageTest, AnEffectOptionBrightnessAndSpeedReachTheMouse) {
  OpenPage();
  ShowTab(u"led_Settings");
  const bool rainbowShown = DeviceState_N8PA.ledMode == 2;
  ASSERT_TRUE(driver_->Click(rainbowShown ? u"result_LED_mode_waltz_N8PA" : u"result_LED_mode_rainbow_N8PA"));
  EXPECT_EQ(DeviceState_N8PA.ledMode, rainbowShown ? 4 : 2);
  EXPECT_THAT(SentOps(), Contains(8));
  Settle();
  EXPECT_EQ(MouseLedMode(), rainbowShown ? 4 : 2);

  ASSERT_TRUE(driver_->Click(DeviceState_N8PA.ledBrightness != 0 ? u"result_LED_light_half_N8PA"
                                                                 : u"result_LED_light_all_N8PA"));
  EXPECT_THAT(SentOps(), Contains(8));
  Settle();
}

// A refresh shows what the mouse holds and never writes it back, whether it
// moves an option or not.
TEST_F(N8PAPageTest, ARefreshNeverWritesBackWhatItShows) {
  OpenPage();
  N8Px().RefreshPage();
  EXPECT_THAT(SentOps(), IsEmpty());
  DeviceState_N8PA.ledMode = DeviceState_N8PA.ledMode == 3 ? 5 : 3;
  N8Px().RefreshPage();
  EXPECT_THAT(SentOps(), IsEmpty());
  EXPECT_TRUE(driver_->Checked(DeviceState_N8PA.ledMode == 3 ? u"result_LED_mode_flow_light_N8PA"
                                                             : u"result_LED_mode_4_seasons_N8PA"));
}

// A read that finds the mouse as the page shows it changes no control's
// look, so the frame after it has nothing to draw.
TEST_F(N8PAPageTest, ASecondReadOfAnUnchangedMouseRedrawsNothing) {
  OpenPage();
  kit::CPaintManagerUI& pm = *N8Px().GetManager();
  kit::render::RenderWindow(pm);
  ASSERT_FALSE(pm.GetSurface().IsDirty());
  ClearCalls();
  N8Px().ReadDeviceSettings();  // the read a worker runs, and the refresh after it
  driver_->Pump();
  ASSERT_GT(Calls("Devcie_Get_Key_Mode_N8PA"), 0);
  EXPECT_FALSE(pm.GetSurface().IsDirty());
  EXPECT_TRUE(kit::render::RenderWindow(pm).IsEmpty()) << pm.GetSurface().LastAreas().size() << " areas redrawn";
}

// In an option group the option losing the selection writes nothing: one
// change of the user's, one write.
struct OneWriteCase : testsupport::NamedCase {
  const char16_t* tab;  // the tab label that shows the option; none: the page's first tab
  // The option to click, given what the mouse holds now.
  std::function<base::CWideString()> option;
  int op;
};

class OneWriteTest : public N8PAPageTest, public ::testing::WithParamInterface<OneWriteCase> {};

TEST_P(OneWriteTest, OneChangeOfTheUserSendsOneWrite) {
  OpenPage();
  if (GetParam().tab != nullptr) ShowTab(GetParam().tab);
  SentOps();
  ASSERT_TRUE(driver_->Click(GetParam().option()));
  EXPECT_THAT(SentOps(), ElementsAre(GetParam().op));
  Settle();
}

INSTANTIATE_TEST_SUITE_P(
    Groups, OneWriteTest,
    ::testing::Values(
        OneWriteCase{{"ReportRate"},
                     u"advanced_Settings",
                     [] {
                       return base::CWideString::Format(u"result_report_rate%d_N8PA",
                                                        DeviceState_N8PA.reportRate == 1 ? 1 : 2);
                     },
                     7},
        OneWriteCase{{"DpiLevel"},
                     nullptr,
                     [] {
                       return base::CWideString::Format(u"result_DPI%d_check_N8PA",
                                                        DeviceState_N8PA.currentDpi == 1 ? 2 : 1);
                     },
                     2},
        OneWriteCase{{"LedEffect"},
                     u"led_Settings",
                     [] {
                       return base::CWideString(DeviceState_N8PA.ledMode == 2 ? u"result_LED_mode_waltz_N8PA"
                                                                              : u"result_LED_mode_rainbow_N8PA");
                     },
                     8},
        OneWriteCase{{"LedBrightness"},
                     u"led_Settings",
                     [] {
                       return base::CWideString(DeviceState_N8PA.ledBrightness != 0 ? u"result_LED_light_half_N8PA"
                                                                                    : u"result_LED_light_all_N8PA");
                     },
                     8}),
    testsupport::CaseName());

// A write the mouse refuses: the page reads the setting back, shows what the
// mouse holds and warns; it stays on its tab and sends nothing more.
struct RefusedWriteCase : testsupport::NamedCase {
  const char16_t* tab;
  const char* refusedCall;
  int op;
  // The setting as the page holds it.
  std::function<int32_t()> value;
  // The option the user clicks to change the value given, and the one that shows it.
  std::function<base::CWideString(int32_t)> changer;
  std::function<base::CWideString(int32_t)> shownBy;
};

class RefusedWriteTest : public N8PAPageTest, public ::testing::WithParamInterface<RefusedWriteCase> {};

TEST_P(RefusedWriteTest, TheMousesValueIsReadBackShownAndWarned) {
  const RefusedWriteCase& c = GetParam();
  OpenPage();
  ShowTab(c.tab);
  const int tab = CurrentTab();
  const int32_t held = c.value();
  SentOps();
  EMU(kN8PA, emu_fail_call)(c.refusedCall, 1);

  ASSERT_TRUE(driver_->Click(c.changer(held)));
  ASSERT_NE(c.value(), held);
  Settle();

  EXPECT_EQ(c.value(), held);
  EXPECT_TRUE(driver_->Checked(c.shownBy(held)));
  EXPECT_FALSE(driver_->Checked(c.changer(held)));
  EXPECT_THAT(warnings_, ElementsAre(base::CWideString(u"*216")));
  EXPECT_EQ(CurrentTab(), tab);
  EXPECT_TRUE(Panel()->IsEnabled());
  EXPECT_THAT(SentOps(), ElementsAre(c.op));
}

base::CWideString LedOptionOf(int32_t mode) {
  for (const pages::N8PxLedOption& option : pages::kN8PALedOptions) {
    if (option.mode == mode) return pages::FamilyControlName(kN8PA, option.name);
  }
  return {};
}

INSTANTIATE_TEST_SUITE_P(
    Writes, RefusedWriteTest,
    ::testing::Values(
        RefusedWriteCase{{"LedEffect"},
                         u"led_Settings",
                         "Device_Set_LED_Breath_Mode_N8PA",
                         8,
                         [] { return DeviceState_N8PA.ledMode; },
                         [](int32_t mode) { return LedOptionOf(mode == 2 ? 4 : 2); },
                         &LedOptionOf},
        RefusedWriteCase{{"ReportRate"},
                         u"advanced_Settings",
                         "Devcie_Set_Report_Rate_N8PA",
                         7,
                         [] { return DeviceState_N8PA.reportRate; },
                         [](int32_t rate) {
                           return base::CWideString::Format(u"result_report_rate%d_N8PA", rate == 0 ? 2 : 1);
                         },
                         [](int32_t rate) { return base::CWideString::Format(u"result_report_rate%d_N8PA", rate + 1); }}),
    testsupport::CaseName());

struct LedTabCase : testsupport::NamedCase {
  int32_t variant;
  int tab;
};

class LedTabTest : public N8PAPageTest, public ::testing::WithParamInterface<LedTabCase> {};

TEST_P(LedTabTest, TheLedLabelOpensTheTabThatFitsTheMouse) {
  EMU(kN8PA, emu_set_n8pa_variant)(GetParam().variant);
  OpenPage();
  auto* led = driver_->Get<kit::CButtonUI>(u"led_Settings_N8PA");
  const kit::Color colour = led->GetTextColor();
  ShowTab(u"led_Settings");
  EXPECT_EQ(CurrentTab(), GetParam().tab);
  EXPECT_EQ(led->GetNormalImage(), led->GetPushedImage());
  EXPECT_EQ(led->GetFont(), 4);
  EXPECT_EQ(led->GetTextColor(), colour);
  EXPECT_EQ(driver_->Get<kit::CButtonUI>(u"profile1_N8PA")->GetFont(), 3);
  if (GetParam().variant != 0) {
    // The strip shows the mouse's power state.
    EXPECT_EQ(driver_->Checked(u"uart_LED_power_on_off_N8PA"), DeviceState_N8PA.ledPower != 0);
  }
  EXPECT_THAT(SentOps(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Variants, LedTabTest,
                         ::testing::Values(LedTabCase{{"WithoutStripOpensTheLedTab"}, 0, 4},
                                           LedTabCase{{"LedStripOpensTheStrip"}, 1, 3}),
                         testsupport::CaseName());

// --- Rapid fire ----------------------------------------------------------------------------

TEST_F(N8PAPageTest, TheFireTabShowsTheFirstSlotOfTheRecordsJustRead) {
  OpenPage();
  auto* fire = dynamic_cast<editors::N8PxFirePanel*>(Page(kN8PA)->Panel(pages::PanelKind::Fire));
  ASSERT_NE(fire, nullptr);
  EXPECT_EQ(fire->ShownSlot(), -1);
  ShowTab(u"fire_macro_Settings");
  EXPECT_EQ(CurrentTab(), 5);
  EXPECT_EQ(fire->ShownSlot(), 0);
}

struct FireEditCase : testsupport::NamedCase {
  std::u16string_view edit;  // "count" or "time"
  std::u16string_view typed;
  std::u16string_view shownWhileTyping;
};

class FireEditLimitTest : public N8PAPageTest, public ::testing::WithParamInterface<FireEditCase> {};

TEST_P(FireEditLimitTest, TypingPastTheLimitShowsTheLimit) {
  OpenPage();
  ShowTab(u"advanced_Settings");
  const base::CWideString edit = u"result_fire_" + base::CWideString(GetParam().edit) + u"2_N8PA";
  ASSERT_TRUE(driver_->Replace(edit, base::CWideString(GetParam().typed), false));
  EXPECT_EQ(driver_->Text(edit), base::CWideString(GetParam().shownWhileTyping));
  EXPECT_THAT(SentOps(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Limits, FireEditLimitTest,
                         ::testing::Values(FireEditCase{{"Count20Shows15"}, u"count", u"20", u"15"},
                                           FireEditCase{{"Count15Stays"}, u"count", u"15", u"15"},
                                           FireEditCase{{"Count1StaysWhileTyping"}, u"count", u"1", u"1"},
                                           FireEditCase{{"Time5000Shows4096"}, u"time", u"5000", u"4096"},
                                           FireEditCase{{"Time4096Stays"}, u"time", u"4096", u"4096"}),
                         testsupport::CaseName());

struct FireCountCase : testsupport::NamedCase {
  std::u16string_view left;   // the text the user leaves
  std::u16string_view shown;  // the text afterwards
  int32_t mouseCount;         // the count the mouse holds (shots - 1)
};

class FireCountLeaveTest : public N8PAPageTest, public ::testing::WithParamInterface<FireCountCase> {};

// The mouse never holds fewer than two shots: leaving the edit with fewer
// shows "2" and sends it, so the page and the mouse agree.
TEST_P(FireCountLeaveTest, LeavingTheCountSendsWhatThePageShows) {
  OpenPage();
  ShowTab(u"advanced_Settings");
  ASSERT_TRUE(driver_->Replace(u"result_fire_count1_N8PA", base::CWideString(GetParam().left)));
  EXPECT_EQ(driver_->Text(u"result_fire_count1_N8PA"), base::CWideString(GetParam().shown));
  EXPECT_THAT(SentOps(), Contains(4));
  Settle();
  EXPECT_EQ(MouseFireKey(0).count, GetParam().mouseCount);
  EXPECT_EQ(DeviceState_N8PA.fireKeys[0].count, GetParam().mouseCount);
}

INSTANTIATE_TEST_SUITE_P(Counts, FireCountLeaveTest,
                         ::testing::Values(FireCountCase{{"Five"}, u"5", u"5", 4},
                                           FireCountCase{{"One"}, u"1", u"2", 1},
                                           FireCountCase{{"Zero"}, u"0", u"2", 1},
                                           FireCountCase{{"Empty"}, u"", u"2", 1}),
                         testsupport::CaseName());

TEST_F(N8PAPageTest, LeavingATimeOrTickingContinueWritesTheFireKey) {
  OpenPage();
  ShowTab(u"advanced_Settings");
  ASSERT_TRUE(driver_->Replace(u"result_fire_time3_N8PA", u"300"));
  EXPECT_THAT(SentOps(), Contains(6));
  Settle();
  EXPECT_EQ(MouseFireKey(2).time, 300);
  const bool ticked = driver_->Checked(u"result_fire_continue2_N8PA");
  ASSERT_TRUE(driver_->Click(u"result_fire_continue2_N8PA"));
  EXPECT_EQ(DeviceState_N8PA.fireContinue[1], ticked ? 0 : 1);
  EXPECT_THAT(SentOps(), Contains(5));
  Settle();
}

// --- Presets, image, and names the page leaves alone ----------------------------------------

struct PresetButtonCase : testsupport::NamedCase {
  std::u16string_view button;
  int op;
};

class PresetButtonTest : public N8PAPageTest, public ::testing::WithParamInterface<PresetButtonCase> {};

TEST_P(PresetButtonTest, SendsItsPresetsOperation) {
  OpenPage();
  ShowTab(u"advanced_Settings");
  ASSERT_TRUE(driver_->Click(base::CWideString(GetParam().button)));
  EXPECT_THAT(SentOps(), ElementsAre(GetParam().op));
  SettleAfterReset();
}

INSTANTIATE_TEST_SUITE_P(Presets, PresetButtonTest,
                         ::testing::Values(PresetButtonCase{{"First"}, u"reset_data_N8PA_1", 9},
                                           PresetButtonCase{{"Second"}, u"reset_data_N8PA_2", 15},
                                           PresetButtonCase{{"Third"}, u"reset_data_N8PA_3", 16}),
                         testsupport::CaseName());

// Save writes the mouse's image to the chosen file; the same file brought
// back with import makes the mouse as it was.
TEST_F(N8PAPageTest, SaveAndImportGoThroughTheirDialogsToTheMouse) {
  OpenPage();
  const std::vector<uint8_t> saved = DeviceImage();
  const std::filesystem::path file = folder_ / "saved.bin";
  platform::ScriptedFileDialogs dialogs;
  dialogs.Answer(base::CWideString::FromUtf8(file.string()));
  ASSERT_TRUE(driver_->Click(u"save_data_N8PA"));
  EXPECT_THAT(SentOps(), ElementsAre(10));
  Settle();
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(std::filesystem::file_size(file), 2048u);

  ASSERT_TRUE(driver_->Click(u"reset_data_N8PA_3"));
  SettleAfterReset();
  ASSERT_NE(DeviceImage(), saved);
  // The preset, then the read once the mouse reported its reset. That read
  // runs on the worker: its refresh writes nothing back.
  EXPECT_THAT(SentOps(), ElementsAre(16, pages::kReadDeviceOp));

  dialogs.Answer(base::CWideString::FromUtf8(file.string()));
  ASSERT_TRUE(driver_->Click(u"import_data_N8PA"));
  EXPECT_THAT(SentOps(), ElementsAre(11));
  SettleAfterReset();
  EXPECT_EQ(DeviceImage(), saved);
  EXPECT_EQ(dialogs.Requests().size(), 2u);
}

// A cancelled dialog asks for nothing.
TEST_F(N8PAPageTest, ACancelledSaveOrImportDialogSendsNothing) {
  OpenPage();
  platform::ScriptedFileDialogs dialogs;
  dialogs.Cancel();
  dialogs.Cancel();
  ASSERT_TRUE(driver_->Click(u"save_data_N8PA"));
  ASSERT_TRUE(driver_->Click(u"import_data_N8PA"));
  EXPECT_THAT(SentOps(), IsEmpty());
  EXPECT_EQ(dialogs.Requests().size(), 2u);
}

// The unsuffixed switch boxes belong to the T2W page's buffers.
TEST_F(N8PAPageTest, TheUnsuffixedSwitchBoxesTouchNoBuffer) {
  OpenPage();
  DeviceState_T2W.gunKeyPressType = 7;
  kit::CCheckBoxUI box;
  for (const char16_t* name :
       {u"result_gun_key_switch_pro2", u"result_middle_key_switch_pro1", u"result_cpi_key_switch_pro2"}) {
    box.SetName(name);
    box.SetChecked(true, false);
    kit::TNotifyUI msg{};
    msg.type = kit::notify::kSelectChanged;
    msg.sender = &box;
    N8Px().OnNotify(msg);
  }
  EXPECT_EQ(DeviceState_T2W.gunKeyPressType, 7);
  EXPECT_THAT(SentOps(), IsEmpty());
}

}  // namespace
}  // namespace pagetest
