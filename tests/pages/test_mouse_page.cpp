// What every mouse page does alike with its buttons and DPI panel, run over
// the five mouse families in the real main window against the emulated
// mice: captions past a shorter table, the assignment dialog, the DPI
// slider, count and colour. The N8Px pages write a change through one write
// request that the device worker carries out; the T2W pages call the
// library at once. Either way a change is one write and reaches the mouse.

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "device/DLLFunctionManager.h"
#include "device/MouseView.h"
#include "input/AssignmentText.h"
#include "kit/testing/UiDriver.h"
#include "pages/MousePage.h"
#include "pages/N8PxPage.h"
#include "pages/T2WPage.h"
#include "platform/Hooks.h"
#include "kit/Controls.h"
#include "tests/pages/FamilyPageSupport.h"
#include "tests/support/NamedCases.h"
#include "vendor/EmuControl.h"

namespace pagetest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

base::CWideString N8PxCaption(DeviceFamily family, const ButtonBinding& b) {
  return AssignmentText(family, b);
}
base::CWideString T2WCaption(DeviceFamily family, const ButtonBinding& b) {
  return AssignmentText(family, b);
}

// A mouse family and how its page's writes show in its library's call log.
struct MouseCase : testsupport::NamedCase {
  DeviceFamily family;
  // The page asks the device worker for each write by a request (N8Px);
  // otherwise it calls the library itself (T2W).
  bool writesByRequest;
  // "<stem>_<code>" is called once by every write of the DPI settings.
  const char* dpiWriteStem;
  // "<stem>_<code>" writes a binding, once per changed button.
  const char* bindingWriteStem;
  // "<stem>_<code>" writes the key mode.
  const char* keyModeWriteStem;
  // The fewest DPI levels the count combo offers (its first item).
  int32_t fewestDpiLevels;
  // The page follows the key mode and DPI level the user changes on the mouse itself.
  bool followsTheMouse;
  base::CWideString (*caption)(DeviceFamily family, const ButtonBinding& binding);
};

const std::vector<MouseCase> kMouseFamilyCases = {
    {{"N8PA"}, DeviceFamily::N8PA, true, "Device_Set_Current_CPI_Gear", "Devcie_Set_Macro_Key", "Devcie_Set_Key_Mode", 1,
     true, &N8PxCaption},
    {{"N8PC"}, DeviceFamily::N8PC, true, "Device_Set_Current_CPI_Gear", "Devcie_Set_Macro_Key", "Devcie_Set_Key_Mode", 1,
     true, &N8PxCaption},
    {{"N8RB"}, DeviceFamily::N8RB, true, "Device_Set_Current_CPI_Gear", "Devcie_Set_Macro_Key", "Devcie_Set_Key_Mode", 1,
     true, &N8PxCaption},
    {{"T2W"}, DeviceFamily::T2W, false, "Device_Set_CPI_Step", "Device_Set_Pro_File_Data", "Device_Set_Key_Mode", 2,
     true, &T2WCaption},
    {{"T2W_Driver"}, DeviceFamily::T2W_Driver, false, "Device_Set_CPI_Step", "Device_Set_Pro_File_Data",
     "Device_Set_Key_Mode", 2, false, &T2WCaption},
};

class MousePageTest : public FamilyPageTest, public ::testing::WithParamInterface<MouseCase> {
 protected:
  MousePageTest() : FamilyPageTest(GetParam().family, "mouse-images") {}

  // The page read from its mouse and shown, the library's calls recorded from now on.
  void Open() {
    OpenPage();
    ClearCalls();
  }
  pages::MousePageControls& Controls() { return *MousePage().MouseControls(); }
  // Button n's caption and icon (1-based).
  base::CWideString CaptionName(int32_t n) const {
    return base::CWideString::Format(u"profile_key_%s_%d", base::CWideString(Info().code), n);
  }
  base::CWideString IconName(int32_t n) const {
    return base::CWideString::Format(u"profile_key_icon_%s_%d", base::CWideString(Info().code), n);
  }
  base::CWideString Caption(int32_t n) { return driver_->Text(CaptionName(n)); }
  base::CWideString TextOf(const ButtonBinding& b) const { return GetParam().caption(F(), b); }
  int CurrentTab() { return driver_->Get<kit::CTabLayoutUI>(Name(u"Setting_switch"))->GetCurSel(); }
  // The label's font: 4 shows it selected, 3 not.
  int FontOf(std::u16string_view label) { return driver_->Get<kit::CButtonUI>(Name(label))->GetFont(); }
  // How often the page asked an LED strip to follow the active level's
  // colour since the last call; none where the family has no strip.
  size_t DpiColourNotices() {
    driver_->Pump();
    if (!GetParam().writesByRequest || pages::N8PxTraitsOf(F()).dpiColourNotice.empty()) return 0;
    const base::CWideString type(pages::N8PxTraitsOf(F()).dpiColourNotice);
    size_t found = 0;
    for (; noticesTaken_ < recorder_->Entries().size(); ++noticesTaken_) {
      const auto& entry = recorder_->Entries()[noticesTaken_];
      if (entry.type.EqualsNoCase(type) && entry.sender.IsEmpty()) ++found;
    }
    return found;
  }
  bool HasDpiColourNotice() const {
    return GetParam().writesByRequest && !pages::N8PxTraitsOf(F()).dpiColourNotice.empty();
  }

  // The change since the last clear was one write: the N8Px page's single
  // request (`op`, and `arg` unless none), or none from the T2W page; once
  // carried out, `calls` calls of the write's entry point.
  void ExpectOneWrite(int op, std::optional<int> arg, const char* stem, int calls, const std::string& what = {}) {
    const std::vector<std::pair<int, int>> requests = SentRequests();
    if (GetParam().writesByRequest) {
      ASSERT_EQ(requests.size(), 1u) << what;
      EXPECT_EQ(requests[0].first, op) << what;
      if (arg) {
        EXPECT_EQ(requests[0].second, *arg) << what;
      }
    } else {
      EXPECT_THAT(requests, IsEmpty()) << what;
    }
    Settle();
    EXPECT_EQ(Calls(Entry(stem)), calls) << what;
    EXPECT_THAT(warnings_, IsEmpty()) << what << ": the mouse took the write";
  }
  void ExpectOneDpiWrite(std::optional<int> level, const std::string& what = {}) {
    ExpectOneWrite(2, level, GetParam().dpiWriteStem, 1, what);
  }
  void ExpectOneBindingWrite(int32_t keyMode, int32_t index, const std::string& what) {
    ExpectOneWrite(3, pages::ButtonArg(keyMode, index), GetParam().bindingWriteStem, 1, what);
  }
  // Nothing asked of the worker, nothing sent to the mouse.
  void ExpectNothingWritten(const std::string& what = {}) {
    EXPECT_THAT(SentRequests(), IsEmpty()) << what;
    Settle();
    EXPECT_THAT(WriteCalls(), IsEmpty()) << what;
  }

 private:
  size_t noticesTaken_ = 0;
};

// A button the key mode's table lacks shows an empty caption, not the one the
// key mode shown before left there.
TEST_P(MousePageTest, CaptionsPastAShorterTableAreEmpty) {
  Open();
  ASSERT_GT(ButtonCount(), 3);
  for (int32_t n = 1; n <= ButtonCount(); ++n) ASSERT_FALSE(Caption(n).IsEmpty()) << "button " << n;
  Mouse().buttonTables[1].resize(2);
  Mouse().profile = 1;
  MousePage().RefreshPage();
  for (int32_t n = 1; n <= ButtonCount(); ++n) {
    EXPECT_EQ(Caption(n), n <= 2 ? TextOf(*Mouse().buttonTables[1][static_cast<size_t>(n - 1)]) : base::CWideString())
        << "button " << n;
    EXPECT_EQ(Caption(n).IsEmpty(), n > 2) << "button " << n;
  }
  ExpectNothingWritten();
}

struct KeyDialogCase : testsupport::NamedCase {
  bool confirm;
  bool clickIcon;  // the icon instead of the caption
};

class KeyDialogTest : public MousePageTest {
 protected:
  static const std::vector<KeyDialogCase>& Cases() {
    static const std::vector<KeyDialogCase> cases = {
        {{"OkOnCaption"}, true, false},
        {{"OkOnIcon"}, true, true},
        {{"CancelOnCaption"}, false, false},
        {{"CancelOnIcon"}, false, true}};
    return cases;
  }
};

// The dialog edits a copy: OK puts it into the table, shows it and writes the
// button; Cancel leaves the table, the caption and the mouse as they were.
TEST_P(KeyDialogTest, TheDialogsChoiceIsShownAndWrittenOnlyOnOk) {
  Open();
  constexpr int32_t kButton = 4;
  const base::CWideString code(Family(F()).code);
  for (const KeyDialogCase& c : Cases()) {
    const ButtonBinding before = *Mouse().buttonTables[0][kButton - 1];
    const ButtonBinding held = MouseBinding(0, kButton - 1);
    kit::testing::ModalAnswers answers;
    answers.Add(u"KeyEdit_" + code, [&code, confirm = c.confirm](kit::testing::UiDriver& d, kit::CWindowWnd&) {
      d.Click(u"user_defined_setting_" + code);
      platform::DispatchKeyboardEvent(platform::WM_KEYDOWN, 'A');
      d.Click((confirm ? u"btn_ok_" : u"btn_cancel_") + code);
    });
    ClearCalls();
    const base::CWideString captionBefore = Caption(kButton);
    ASSERT_TRUE(driver_->Click(c.clickIcon ? IconName(kButton) : CaptionName(kButton)));
    EXPECT_EQ(answers.Pending(), 0u) << c.name;
    const ButtonBinding& shown = *Mouse().buttonTables[0][kButton - 1];
    EXPECT_EQ(Caption(kButton), TextOf(shown)) << c.name;
    if (c.confirm) {
      ExpectOneBindingWrite(0, kButton - 1, c.name);
      EXPECT_EQ(Bytes(MouseBinding(0, kButton - 1)), Bytes(shown)) << c.name;
      EXPECT_NE(std::string(TextOf(shown).ToUtf8()).find('A'), std::string::npos) << c.name;
    } else {
      ExpectNothingWritten(c.name);
      EXPECT_EQ(Caption(kButton), captionBefore) << c.name;
      EXPECT_EQ(Bytes(shown), Bytes(before)) << c.name;
      EXPECT_EQ(Bytes(MouseBinding(0, kButton - 1)), Bytes(held)) << c.name;
    }
  }
}

TEST_P(MousePageTest, ASliderLetGoStoresTheLevelShowsItsTextAndWritesIt) {
  Open();
  const int32_t value = Mouse().DpiLevel(1)->value == 10 ? 12 : 10;
  ASSERT_TRUE(driver_->DragSlider(Name(u"result_DPI2_slider"), value));
  EXPECT_EQ(Mouse().DpiLevel(1)->value, value);
  EXPECT_EQ(driver_->Text(Name(u"result_DPI2_edit")), Controls().DpiValueTexts().at(static_cast<size_t>(value)));
  ExpectOneDpiWrite(2);
  EXPECT_EQ(std::get<3>(MouseDpiLevel(1)), value);
}

struct DpiCountCase : testsupport::NamedCase {
  int32_t levels;  // 0: the fewest the combo offers
};

class DpiCountTest : public MousePageTest {
 protected:
  static const std::vector<DpiCountCase>& Cases() {
    static const std::vector<DpiCountCase> cases = {
        {{"FewestLevels"}, 0}, {{"ThreeLevels"}, 3}, {{"SevenLevels"}, 7}, {{"ThreeAgain"}, 3}};
    return cases;
  }
};

// The count's levels are in use, the last of them active, with one write.
TEST_P(DpiCountTest, TheLevelsInUseFollowTheCountAndTheLastIsActive) {
  Open();
  const int32_t fewest = GetParam().fewestDpiLevels;
  for (const DpiCountCase& c : Cases()) {
    const int32_t levels = c.levels == 0 ? fewest : c.levels;
    ClearCalls();
    ASSERT_TRUE(driver_->Select(Name(u"result_DPI_count_setting"), levels - fewest)) << c.name;
    EXPECT_EQ(Mouse().dpiCount, levels) << c.name;
    EXPECT_EQ(Mouse().ActiveLevel(), Controls().CurrentDpiOfLevel(levels)) << c.name;
    for (int32_t level = 1; level <= 7; ++level) {
      for (std::u16string_view part : {u"result_DPI%d_check", u"result_DPI%d_slider", u"result_DPI%d_color"}) {
        EXPECT_EQ(driver_->Find(Name(part, level))->IsEnabled(), level <= levels) << c.name << " level " << level;
      }
      EXPECT_EQ(driver_->Checked(Name(u"result_DPI%d_check", level)), level == levels) << c.name << " " << level;
    }
    // An LED strip follows the colour of the level now active.
    EXPECT_EQ(DpiColourNotices(), HasDpiColourNotice() ? 1u : 0u) << c.name;
    ExpectOneDpiWrite(std::nullopt, c.name);
    EXPECT_EQ(MouseDpiCount(), levels) << c.name;
  }
}

TEST_P(MousePageTest, APickedColourIsStoredShownAndWrittenACancelledOneIsNot) {
  Open();
  const auto pick = [this](const char16_t* button) {
    kit::testing::ModalAnswers answers;
    answers.Add(u"ColorPicker", [button](kit::testing::UiDriver& d, kit::CWindowWnd&) {
      d.Replace(u"r_edit", u"255");
      d.Replace(u"g_edit", u"0");
      d.Replace(u"b_edit", u"128");
      d.Click(button);
    });
    ASSERT_TRUE(driver_->Click(Name(u"result_DPI1_color")));
    EXPECT_EQ(answers.Pending(), 0u);
  };
  const std::tuple<int32_t, int32_t, int32_t, int32_t> held = MouseDpiLevel(0);
  ASSERT_NE(std::tuple(std::get<0>(held), std::get<1>(held), std::get<2>(held)), std::tuple(255, 0, 128));

  ClearCalls();
  pick(u"cancelbtn");
  ExpectNothingWritten("cancelled");
  EXPECT_EQ(Mouse().DpiLevel(0)->red, std::get<0>(held));

  ClearCalls();
  pick(u"okbtn");
  EXPECT_EQ(std::tuple(Mouse().DpiLevel(0)->red, Mouse().DpiLevel(0)->green, Mouse().DpiLevel(0)->blue),
            std::tuple(255, 0, 128));
  EXPECT_EQ(driver_->Find(Name(u"result_DPI1_color"))->GetBkColor() & 0xFFFFFFu, 0xFF0080u);
  ExpectOneDpiWrite(1, "picked");
  EXPECT_EQ(MouseDpiLevel(0), std::tuple(255, 0, 128, std::get<3>(held)));
}

// A button the current key mode's table lacks has nothing to edit.
TEST_P(MousePageTest, AButtonPastTheCurrentTableOpensNoDialog) {
  Open();
  ASSERT_GT(ButtonCount(), 4);
  Mouse().buttonTables[static_cast<size_t>(Mouse().profile)].resize(3);
  kit::testing::ModalAnswers answers;
  ASSERT_TRUE(driver_->Click(CaptionName(5)));
  driver_->Pump();
  EXPECT_THAT(answers.Seen(), IsEmpty());
  ExpectNothingWritten();
}

// A profile label shows the buttons' tab with that key mode's captions, and
// the mouse takes the key mode.
TEST_P(MousePageTest, AProfileLabelShowsItsTableAndSetsTheMousesKeyMode) {
  Open();
  ASSERT_EQ(Mouse().profile, 0);
  ShowTab(u"advanced_Settings");
  ShowTab(u"profile2");
  EXPECT_EQ(CurrentTab(), 0);
  EXPECT_EQ(Mouse().profile, 1);
  EXPECT_EQ(Caption(2), TextOf(*Mouse().buttonTables[1][1]));
  EXPECT_EQ(FontOf(u"profile2"), 4);
  EXPECT_EQ(FontOf(u"advanced_Settings"), 3);
  ExpectOneWrite(1, std::nullopt, GetParam().keyModeWriteStem, 1);
  EXPECT_EQ(MouseKeyMode(), 1);
}

// A key mode the mouse refuses: the page shows the key mode the mouse keeps,
// with its table's captions, and warns.
TEST_P(MousePageTest, ARefusedKeyModeShowsTheMousesKeyModeAgainAndWarns) {
  Open();
  ASSERT_EQ(Mouse().profile, 0);
  Refuse(GetParam().keyModeWriteStem);
  // The worker reads the key mode back while it runs: the buffers are looked
  // at only once it is done.
  ShowTab(u"profile2");
  Settle();
  EXPECT_EQ(Mouse().profile, 0);
  EXPECT_EQ(Caption(2), TextOf(*Mouse().buttonTables[0][1]));
  EXPECT_EQ(FontOf(u"profile1"), 4);
  EXPECT_EQ(FontOf(u"profile2"), 3);
  EXPECT_THAT(warnings_, ElementsAre(base::CWideString(u"*216")));
  EXPECT_THAT(SentOps(), GetParam().writesByRequest ? std::vector<int>{1} : std::vector<int>{});
}

// With the single profile label the options take the tabs' place: a read
// selects the key mode's option without a write; the user's choice is written.
TEST_P(MousePageTest, InSingleProfileModeTheOptionOfTheProfileIsSelectedSilently) {
  Open();
  for (std::u16string_view name : {u"profile", u"option_profile1", u"option_profile2"}) {
    driver_->Find(Name(name))->SetVisible(true);
  }
  Controls().Bind();
  ASSERT_TRUE(Controls().SingleProfileMode());
  Mouse().profile = 1;
  MousePage().RefreshPage();
  EXPECT_TRUE(driver_->Checked(Name(u"option_profile2")));
  EXPECT_FALSE(driver_->Checked(Name(u"option_profile1")));
  EXPECT_EQ(FontOf(u"profile"), 4);
  ExpectNothingWritten("shown");

  ASSERT_TRUE(driver_->Click(Name(u"option_profile1")));
  EXPECT_EQ(Mouse().profile, 0);
  EXPECT_EQ(Caption(1), TextOf(*Mouse().buttonTables[0][0]));
  ExpectOneWrite(1, std::nullopt, GetParam().keyModeWriteStem, 1, "chosen");
  EXPECT_EQ(MouseKeyMode(), 0);
}

// Ticking a level's box makes it the active level, on the page and on the
// mouse, and an LED strip follows its colour.
TEST_P(MousePageTest, TickingALevelMakesItActive) {
  Open();
  // All seven levels in use, the seventh active.
  const int32_t fewest = GetParam().fewestDpiLevels;
  ASSERT_TRUE(driver_->Select(Name(u"result_DPI_count_setting"), (Mouse().dpiCount == 7 ? 6 : 7) - fewest));
  Settle();
  ASSERT_TRUE(driver_->Select(Name(u"result_DPI_count_setting"), 7 - fewest));
  Settle();
  ASSERT_TRUE(driver_->Checked(Name(u"result_DPI%d_check", 7)));
  const int32_t seventh = Mouse().ActiveLevel();
  SentRequests();
  DpiColourNotices();
  ClearCalls();

  ASSERT_TRUE(driver_->Click(Name(u"result_DPI%d_check", 3)));
  EXPECT_TRUE(driver_->Checked(Name(u"result_DPI%d_check", 3)));
  EXPECT_FALSE(driver_->Checked(Name(u"result_DPI%d_check", 7)));
  const int32_t third = Mouse().ActiveLevel();
  EXPECT_NE(third, seventh);
  EXPECT_EQ(DpiColourNotices() >= 1, HasDpiColourNotice());
  const std::vector<std::pair<int, int>> requests = SentRequests();
  if (GetParam().writesByRequest) {
    EXPECT_THAT(requests, ElementsAre(Pair(2, -1)));
  } else {
    EXPECT_THAT(requests, IsEmpty());
  }
  Settle();
  EXPECT_EQ(ReadBackDpi([](const device::MouseView& mouse) { return mouse.ActiveLevel(); }), third);
  EXPECT_THAT(warnings_, IsEmpty());
}

class FollowTheMouseTest : public MousePageTest {};

// The mouse's own key mode and DPI level, changed with its buttons, show on
// the page; nothing is written back.
TEST_P(FollowTheMouseTest, AProfileOrLevelChangedOnTheMouseShowsOnThePage) {
  Open();
  ASSERT_EQ(Mouse().profile, 0);
  EMU(F(), emu_device_change_profile)(1);
  ASSERT_TRUE(PumpUntil([&] { return Mouse().profile == 1; }));
  driver_->Pump();
  EXPECT_EQ(FontOf(u"profile2"), 4);
  EXPECT_EQ(Caption(1), TextOf(*Mouse().buttonTables[1][0]));

  const int32_t level = Mouse().ActiveLevel() == 2 ? 1 : 2;
  int32_t box = 0;
  for (int32_t n = 1; n <= 7; ++n) {
    if (Controls().CurrentDpiOfLevel(n) == level) box = n;
  }
  ASSERT_NE(box, 0);
  EMU(F(), emu_device_change_dpi)(level);
  ASSERT_TRUE(PumpUntil([&] { return Mouse().ActiveLevel() == level; }));
  // The level shows once the mouse has settled; the window answers meanwhile.
  EXPECT_TRUE(PumpUntil([&] { return driver_->Checked(Name(u"result_DPI%d_check", box)); }));
  ExpectNothingWritten();
}

std::vector<MouseCase> MiceThatFollowTheMouse() {
  std::vector<MouseCase> mice;
  std::copy_if(kMouseFamilyCases.begin(), kMouseFamilyCases.end(), std::back_inserter(mice),
               [](const MouseCase& c) { return c.followsTheMouse; });
  return mice;
}

INSTANTIATE_TEST_SUITE_P(Families, MousePageTest, ::testing::ValuesIn(kMouseFamilyCases), testsupport::CaseName());
INSTANTIATE_TEST_SUITE_P(Families, KeyDialogTest, ::testing::ValuesIn(kMouseFamilyCases), testsupport::CaseName());
INSTANTIATE_TEST_SUITE_P(Families, DpiCountTest, ::testing::ValuesIn(kMouseFamilyCases), testsupport::CaseName());
INSTANTIATE_TEST_SUITE_P(Families, FollowTheMouseTest, ::testing::ValuesIn(MiceThatFollowTheMouse()),
                         testsupport::CaseName());

}  // namespace
}  // namespace pagetest
