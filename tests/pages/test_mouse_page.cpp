// What every mouse page does alike with its buttons and DPI panel, run over
// the mouse families whose pages read their mouse, in the real main window
// against the emulated mice: captions past a shorter table, the assignment
// dialog, the DPI slider, count and colour.

#include <gmock/gmock.h>

#include <cstdint>
#include <tuple>
#include <vector>

#include "device/DLLFunctionManager.h"
#include "device/MouseView.h"
#include "input/AssignmentText.h"
#include "kit/testing/UiDriver.h"
#include "pages/MousePage.h"
#include "platform/Hooks.h"
#include "tests/pages/N8PxPageSupport.h"
#include "tests/support/NamedCases.h"

namespace pagetest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

struct MouseCase : testsupport::NamedCase {
  DeviceFamily family;
};

const std::vector<MouseCase> kMouseCases = {
    {{"N8PA"}, DeviceFamily::N8PA}, {{"N8PC"}, DeviceFamily::N8PC}, {{"N8RB"}, DeviceFamily::N8RB}};

class MousePageTest : public N8PxControlTest, public ::testing::WithParamInterface<MouseCase> {
 protected:
  MousePageTest() : N8PxControlTest(GetParam().family) {}

  device::MouseView Mouse() const { return device::MouseViewOf(F()); }
  pages::MousePageControls& Controls() { return *MousePage().MouseControls(); }
  base::CWideString Caption(int32_t n) { return driver_->Text(Controls().KeyCaptionName(n)); }
  base::CWideString TextOf(const ButtonBinding& b) const {
    return pages::N8PxTraitsOf(F()).assignmentText(b.type, b.b1, b.b2, b.b3);
  }
  // The DPI level the mouse holds, read back through the library; the page's buffers stay.
  std::tuple<int32_t, int32_t, int32_t, int32_t> MouseDpiLevel(size_t index) {
    std::vector<DpiLevelPtr_N8Px>& table = View().dpiTable;
    const std::vector<DpiLevelPtr_N8Px> shown = table;
    const auto counts = std::tuple(View().dpiCount, View().currentDpi);
    EXPECT_TRUE(DLLFunctionManager::GetInstance().OpenDevice(F()));
    EXPECT_TRUE(DLLFunctionManager::GetInstance().ReadCpiSettings(F()));
    const DpiLevel_N8Px level = *table.at(index);
    table = shown;
    std::tie(View().dpiCount, View().currentDpi) = counts;
    return {level.red, level.green, level.blue, level.value};
  }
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
  }
  EXPECT_THAT(SentRequests(), IsEmpty());
}

struct KeyDialogCase : testsupport::NamedCase {
  bool confirm;
  bool clickIcon;  // the icon instead of the caption
};

class KeyDialogTest : public MousePageTest {
 protected:
  static const std::vector<KeyDialogCase>& Cases() {
    static const std::vector<KeyDialogCase> cases = {
        {{"OkOnCaption"}, true, false}, {{"OkOnIcon"}, true, true}, {{"CancelOnCaption"}, false, false}};
    return cases;
  }
};

// The dialog edits a copy: OK puts it into the table, shows it and writes the
// one button; Cancel leaves the table, the caption and the mouse as they were.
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
    ASSERT_TRUE(driver_->Click(c.clickIcon ? Controls().KeyIconName(kButton) : Controls().KeyCaptionName(kButton)));
    EXPECT_EQ(answers.Pending(), 0u) << c.name;
    const ButtonBinding& shown = *Mouse().buttonTables[0][kButton - 1];
    EXPECT_EQ(Caption(kButton), TextOf(shown)) << c.name;
    if (c.confirm) {
      EXPECT_THAT(SentRequests(), ElementsAre(Pair(3, pages::N8PxPage::ButtonArg(0, kButton - 1)))) << c.name;
      Settle();
      EXPECT_EQ(Bytes(MouseBinding(0, kButton - 1)), Bytes(shown)) << c.name;
      EXPECT_NE(std::string(TextOf(shown).ToUtf8()).find('A'), std::string::npos) << c.name;
    } else {
      EXPECT_THAT(SentRequests(), IsEmpty()) << c.name;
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
  EXPECT_THAT(SentRequests(), ElementsAre(Pair(2, 2)));
  Settle();
  EXPECT_EQ(std::get<3>(MouseDpiLevel(1)), value);
}

struct DpiCountCase : testsupport::NamedCase {
  int32_t item;
  int32_t levels;
};

class DpiCountTest : public MousePageTest {
 protected:
  static const std::vector<DpiCountCase>& Cases() {
    static const std::vector<DpiCountCase> cases = {
        {{"FirstItem"}, 0, 1}, {{"ThirdItem"}, 2, 3}, {{"LastItem"}, 6, 7}, {{"ThirdAgain"}, 2, 3}};
    return cases;
  }
};

// The count's levels are in use, the last of them active, with one write.
TEST_P(DpiCountTest, TheLevelsInUseFollowTheCountAndTheLastIsActive) {
  Open();
  for (const DpiCountCase& c : Cases()) {
    ClearCalls();
    ASSERT_TRUE(driver_->Select(Name(u"result_DPI_count_setting"), c.item)) << c.name;
    EXPECT_EQ(Mouse().dpiCount, c.levels) << c.name;
    EXPECT_EQ(Mouse().ActiveLevel(), Controls().CurrentDpiOfLevel(c.levels)) << c.name;
    for (int32_t level = 1; level <= 7; ++level) {
      for (std::u16string_view part : {u"result_DPI%d_check", u"result_DPI%d_slider", u"result_DPI%d_color"}) {
        EXPECT_EQ(driver_->Find(Name(part, level))->IsEnabled(), level <= c.levels) << c.name << " level " << level;
      }
      EXPECT_EQ(driver_->Checked(Name(u"result_DPI%d_check", level)), level == c.levels) << c.name << " " << level;
    }
    EXPECT_THAT(SentOps(), ElementsAre(2)) << c.name;
    Settle();
    EXPECT_EQ(Calls(Entry("Device_Set_Current_CPI_Gear_")), 1) << c.name;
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

  pick(u"cancelbtn");
  EXPECT_THAT(SentRequests(), IsEmpty());
  EXPECT_EQ(Mouse().DpiLevel(0)->red, std::get<0>(held));

  pick(u"okbtn");
  EXPECT_EQ(std::tuple(Mouse().DpiLevel(0)->red, Mouse().DpiLevel(0)->green, Mouse().DpiLevel(0)->blue),
            std::tuple(255, 0, 128));
  EXPECT_EQ(driver_->Find(Name(u"result_DPI1_color"))->GetBkColor() & 0xFFFFFFu, 0xFF0080u);
  EXPECT_THAT(SentRequests(), ElementsAre(Pair(2, 1)));
  Settle();
  EXPECT_EQ(MouseDpiLevel(0), std::tuple(255, 0, 128, std::get<3>(held)));
}

INSTANTIATE_TEST_SUITE_P(Families, MousePageTest, ::testing::ValuesIn(kMouseCases), testsupport::CaseName());
INSTANTIATE_TEST_SUITE_P(Families, KeyDialogTest, ::testing::ValuesIn(kMouseCases), testsupport::CaseName());
INSTANTIATE_TEST_SUITE_P(Families, DpiCountTest, ::testing::ValuesIn(kMouseCases), testsupport::CaseName());

}  // namespace
}  // namespace pagetest
