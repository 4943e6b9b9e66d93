// What every mouse page does alike with its buttons and DPI panel, run over
// the five mouse families in the real main window against the emulated
// mice: captions past a shorter table, the assignment dialog, the DPI
// slider, count and colour. The N8Px pages write a change through one write
// request that the device worker carries out; the T2W pages call the
// library at once. Either way a change is one write and reaches the mouse.

#include <gmock/gmock.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/PanelRegistration.h"
#include "device/DLLFunctionManager.h"
#include "device/MouseView.h"
#include "input/AssignmentText.h"
#include "kit/testing/UiDriver.h"
#include "pages/MousePage.h"
#include "pages/N8PxPage.h"
#include "pages/T2WPage.h"
#include "platform/Hooks.h"
#include "tests/pages/PageTestSupport.h"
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
  // "<stem><code>" is called once by every write of the DPI settings.
  const char* dpiWriteStem;
  // "<stem><code>" writes a binding, once per changed button.
  const char* bindingWriteStem;
  // The fewest DPI levels the count combo offers (its first item).
  int32_t fewestDpiLevels;
  base::CWideString (*caption)(DeviceFamily family, const ButtonBinding& binding);
};

const std::vector<MouseCase> kMouseFamilyCases = {
    {{"N8PA"}, DeviceFamily::N8PA, true, "Device_Set_Current_CPI_Gear_", "Devcie_Set_Macro_Key_", 1, &N8PxCaption},
    {{"N8PC"}, DeviceFamily::N8PC, true, "Device_Set_Current_CPI_Gear_", "Devcie_Set_Macro_Key_", 1, &N8PxCaption},
    {{"N8RB"}, DeviceFamily::N8RB, true, "Device_Set_Current_CPI_Gear_", "Devcie_Set_Macro_Key_", 1, &N8PxCaption},
    {{"T2W"}, DeviceFamily::T2W, false, "Device_Set_CPI_Step_", "Device_Set_Pro_File_Data_", 2, &T2WCaption},
    {{"T2W_Driver"}, DeviceFamily::T2W_Driver, false, "Device_Set_CPI_Step_", "Device_Set_Pro_File_Data_", 2,
     &T2WCaption},
};

class MousePageTest : public PageTest, public ::testing::WithParamInterface<MouseCase> {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    app::RegisterPanels();
  }
  void TearDown() override {
    recorder_.reset();
    if (frame_ != nullptr) frame_->recordWarning = nullptr;
    PageTest::TearDown();
  }

  DeviceFamily F() const { return GetParam().family; }
  template <typename... Args>
  base::CWideString Name(std::u16string_view pattern, const Args&... args) const {
    return pages::FamilyControlName(F(), pattern, args...);
  }
  std::string Entry(const char* stem) const { return stem + std::string(base::CWideString(Family(F()).code).ToUtf8()); }

  // The page read from its mouse and shown, its requests and the library's
  // calls recorded from now on; its warnings go to warnings_.
  void Open() {
    OpenFrame(false);
    ASSERT_TRUE(driver_->Select(u"device_combo", static_cast<int>(F())));
    driver_->Pump();
    frame_->recordWarning = [this](const base::CWideString& textId) { warnings_.push_back(textId); };
    recorder_ = std::make_unique<kit::testing::NotificationRecorder>(*Page(F())->GetManager());
    ClearCalls();
  }
  pages::MousePage& MousePage() { return *dynamic_cast<pages::MousePage*>(Page(F())); }
  pages::MousePageControls& Controls() { return *MousePage().MouseControls(); }
  device::MouseView Mouse() const { return device::MouseViewOf(F()); }
  int32_t ButtonCount() { return Controls().ButtonCount(); }
  base::CWideString Caption(int32_t n) { return driver_->Text(Controls().KeyCaptionName(n)); }
  base::CWideString TextOf(const ButtonBinding& b) const { return GetParam().caption(F(), b); }
  static std::vector<int> Bytes(const ButtonBinding& b) { return {b.type, b.b1, b.b2, b.b3}; }

  // The write requests the page asked for since the last call: (operation, argument).
  std::vector<std::pair<int, int>> SentRequests() {
    driver_->Pump();
    return WriteRequestsSince(*recorder_, F(), taken_);
  }
  // Lets the requests run on the mouse.
  void Settle() {
    driver_->Pump();
    ASSERT_TRUE(WaitForWorkers());
    driver_->Pump();
  }

  int Calls(const char* stem) {
    const std::vector<std::string> names = EmuCallNames(F());
    return static_cast<int>(std::count(names.begin(), names.end(), Entry(stem)));
  }
  // The calls that change the mouse.
  std::vector<std::string> SetCalls() {
    std::vector<std::string> sets;
    for (const std::string& name : EmuCallNames(F())) {
      if (name.find("_Set_") != std::string::npos || name.find("Write") != std::string::npos) sets.push_back(name);
    }
    return sets;
  }
  void ClearCalls() { EMU(F(), emu_clear_call_log)(); }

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
    EXPECT_EQ(Calls(stem), calls) << what;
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
    EXPECT_THAT(SetCalls(), IsEmpty()) << what;
  }

  // What the mouse holds, read back through the library; the page's buffers stay.
  ButtonBinding MouseBinding(int32_t keyMode, size_t index) {
    DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
    ButtonTable& table = Mouse().buttonTables[static_cast<size_t>(keyMode)];
    const ButtonTable shown = table;
    EXPECT_TRUE(dll.OpenDevice(F()));
    EXPECT_TRUE(dll.ReadButtonBindings(F(), keyMode, ButtonCount()));
    const ButtonBinding binding = *table.at(index);
    table = shown;
    return binding;
  }
  template <typename Fn>
  auto ReadBackDpi(Fn read) {
    const device::MouseView mouse = Mouse();
    std::vector<std::tuple<int32_t, int32_t, int32_t, int32_t>> shown;
    for (size_t i = 0; i < mouse.DpiLevelCount(); ++i) shown.push_back(Values(*mouse.DpiLevel(i)));
    const auto counts = std::pair(mouse.dpiCount, mouse.ActiveLevel());
    EXPECT_TRUE(DLLFunctionManager::GetInstance().OpenDevice(F()));
    EXPECT_TRUE(DLLFunctionManager::GetInstance().ReadCpiSettings(F()));
    const auto held = read(mouse);
    for (size_t i = 0; i < shown.size(); ++i) {
      const device::DpiLevelFields level = *mouse.DpiLevel(i);
      std::tie(level.red, level.green, level.blue, level.value) = shown[i];
    }
    mouse.dpiCount = counts.first;
    mouse.SetActiveLevel(counts.second);
    return held;
  }
  std::tuple<int32_t, int32_t, int32_t, int32_t> MouseDpiLevel(size_t index) {
    return ReadBackDpi([index](const device::MouseView& mouse) { return Values(*mouse.DpiLevel(index)); });
  }
  int32_t MouseDpiCount() {
    return ReadBackDpi([](const device::MouseView& mouse) { return mouse.dpiCount; });
  }
  static std::tuple<int32_t, int32_t, int32_t, int32_t> Values(const device::DpiLevelFields& level) {
    return {level.red, level.green, level.blue, level.value};
  }

  std::vector<base::CWideString> warnings_;

 private:
  std::unique_ptr<kit::testing::NotificationRecorder> recorder_;
  size_t taken_ = 0;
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
        {{"OkOnCaption"}, true, false}, {{"OkOnIcon"}, true, true}, {{"CancelOnCaption"}, false, false}};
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
    ASSERT_TRUE(driver_->Click(c.clickIcon ? Controls().KeyIconName(kButton) : Controls().KeyCaptionName(kButton)));
    EXPECT_EQ(answers.Pending(), 0u) << c.name;
    const ButtonBinding& shown = *Mouse().buttonTables[0][kButton - 1];
    EXPECT_EQ(Caption(kButton), TextOf(shown)) << c.name;
    if (c.confirm) {
      ExpectOneBindingWrite(0, kButton - 1, c.name);
      EXPECT_EQ(Bytes(MouseBinding(0, kButton - 1)), Bytes(shown)) << c.name;
      EXPECT_NE(std::string(TextOf(shown).ToUtf8()).find('A'), std::string::npos) << c.name;
    } else {
      ExpectNothingWritten(c.name);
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

INSTANTIATE_TEST_SUITE_P(Families, MousePageTest, ::testing::ValuesIn(kMouseFamilyCases), testsupport::CaseName());
INSTANTIATE_TEST_SUITE_P(Families, KeyDialogTest, ::testing::ValuesIn(kMouseFamilyCases), testsupport::CaseName());
INSTANTIATE_TEST_SUITE_P(Families, DpiCountTest, ::testing::ValuesIn(kMouseFamilyCases), testsupport::CaseName());

}  // namespace
}  // namespace pagetest
