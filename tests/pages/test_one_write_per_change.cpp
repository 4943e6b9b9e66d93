// One change by the user, one write: for every control of the mouse pages
// that changes a setting, the calls that reach the emulated mouse for one
// change are exactly the calls of that setting's write, each as often as
// the write makes it, and no others. The pointer panel writes to the
// desktop, never to the mouse.

#include <gmock/gmock.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/PanelRegistration.h"
#include "device/MouseView.h"
#include "kit/testing/UiDriver.h"
#include "pages/MousePage.h"
#include "platform/Hooks.h"
#include "tests/pages/PageTestSupport.h"
#include "tests/support/NamedCases.h"
#include "vendor/EmuControl.h"

namespace pagetest {
namespace {

// How the user makes the change.
enum class Act {
  Click,       // clicks the control
  Select,      // chooses item `value` of the combo
  Replace,     // types `text` into the edit and leaves it
  Type,        // types `text` key by key into the edit, presses Return, then Tab to the next field and leaves it
  Drag,        // drags the slider to `value`
  KeyDialog,   // assigns key A to button `value` through the assignment dialog
  PickColour,  // picks a colour for the DPI level of the control through the colour picker
};

// A call stem ("<stem><code>" is the entry point) and how often one change makes it.
using Calls = std::map<std::string, int>;

struct ChangeCase : testsupport::NamedCase {
  DeviceFamily family;
  const char16_t* tab;      // the tab label to open first; empty: the buttons' tab
  Act act;
  const char16_t* control;  // before the family code
  int value = 0;
  const char16_t* text = u"";
  Calls calls;
  const char16_t* before = u"";  // clicked first, so that the change is one
};

constexpr DeviceFamily kT2W = DeviceFamily::T2W;
constexpr DeviceFamily kDriver = DeviceFamily::T2W_Driver;
constexpr DeviceFamily kN8PA = DeviceFamily::N8PA;
constexpr DeviceFamily kN8PC = DeviceFamily::N8PC;
constexpr DeviceFamily kN8RB = DeviceFamily::N8RB;

// The T2W library takes the DPI settings whole: the count, the active level, each level's value and colour.
const Calls kT2WDpi = {{"Device_Set_CPI_Step_", 1}, {"Device_Set_Current_CPI_", 1}, {"Device_Set_CPI_Value_", 7},
                       {"Device_Set_CPI_RGB_", 7}};
const Calls kT2WLed = {{"Device_Set_Led_On_Off_", 1},
                       {"Device_Set_MCULED_Control_", 1},
                       {"Device_Set_MCULED_Current_Mode_", 1},
                       {"Device_Set_MCULED_Current_Step_", 1},
                       {"Device_Set_LedSpecialKeys_", 1}};
const Calls kT2WPressTypes = {{"Device_Set_MiddleKey_Press_Type_", 1},
                              {"Device_Set_CPIKey_Press_Type_", 1},
                              {"Device_Set_GunKey_Press_Type_", 1}};
const Calls kT2WFire = {{"Device_Set_Fire_Count_", 1}, {"Device_Set_Fire_Time_", 1}};
// An N8Px level change: the active level and the count; a level's own
// change also that level's value and colour.
const Calls kN8PxActiveLevel = {{"Device_Set_Current_CPI_Gear_", 1}, {"Device_Set_Number_CPI_", 1}};
const Calls kN8PxLevel = {{"Device_Set_Current_CPI_Gear_", 1},
                          {"Device_Set_Number_CPI_", 1},
                          {"Device_Set_CPI_Value_", 1},
                          {"Device_Set_CPI_Color_", 1}};
const Calls kN8PxFireKey = {{"Device_Set_Fire_Key_Data_", 1}};
const Calls kN8PxFireRecord = {{"Device_Set_Fire_Macro_Data_", 1}};

std::vector<ChangeCase> Cases() {
  std::vector<ChangeCase> cases = {
      // T2W.
      {{"T2W_ProfileTab"}, kT2W, u"", Act::Click, u"profile2", 0, u"", {{"Device_Set_Key_Mode_", 1}}},
      {{"T2W_ButtonAssignment"}, kT2W, u"", Act::KeyDialog, u"", 4, u"", {{"Device_Set_Pro_File_Data_", 1}}},
      {{"T2W_DpiLevelCheck"}, kT2W, u"", Act::Click, u"result_DPI2_check", 0, u"", kT2WDpi},
      {{"T2W_DpiCount"}, kT2W, u"", Act::Select, u"result_DPI_count_setting", 1, u"", kT2WDpi},
      {{"T2W_DpiSlider"}, kT2W, u"", Act::Drag, u"result_DPI1_slider", 7, u"", kT2WDpi},
      {{"T2W_DpiColour"}, kT2W, u"", Act::PickColour, u"result_DPI1_color", 0, u"", kT2WDpi},
      {{"T2W_PressType"}, kT2W, u"", Act::Click, u"result_middle_key_switch_pro", 0, u"", kT2WPressTypes},
      {{"T2W_FireCount"}, kT2W, u"advanced_Settings", Act::Replace, u"result_fire_count", 0, u"7", kT2WFire},
      {{"T2W_FireTime"}, kT2W, u"advanced_Settings", Act::Replace, u"result_fire_time", 0, u"77", kT2WFire},
      {{"T2W_FireContinuous"}, kT2W, u"advanced_Settings", Act::Click, u"result_fire_continue", 0, u"", kT2WFire},
      {{"T2W_PointerSpeed"}, kT2W, u"advanced_Settings", Act::Drag, u"mouse_system_speed", 3, u"", {}},
      {{"T2W_LedOff"}, kT2W, u"led_Settings", Act::Click, u"result_LED_status_off", 0, u"", kT2WLed,
       u"result_LED_status_on"},
      {{"T2W_LedOn"}, kT2W, u"led_Settings", Act::Click, u"result_LED_status_on", 0, u"", kT2WLed,
       u"result_LED_status_off"},
      {{"T2W_LedMode"}, kT2W, u"led_Settings", Act::Click, u"result_LED_mode_random_sport", 0, u"", kT2WLed},
      {{"T2W_LedLightHalf"}, kT2W, u"led_Settings", Act::Click, u"result_LED_light_half", 0, u"", kT2WLed,
       u"result_LED_light_all"},
      {{"T2W_LedLightAll"}, kT2W, u"led_Settings", Act::Click, u"result_LED_light_all", 0, u"", kT2WLed,
       u"result_LED_light_half"},
      {{"T2W_LedSpeed"}, kT2W, u"led_Settings", Act::Drag, u"result_mode_speed", 2, u"", kT2WLed},
      {{"T2W_LedSpecialKey"}, kT2W, u"led_Settings", Act::Click, u"result_B4CPI_On_Off", 0, u"", kT2WLed},
      // The driver variant: its LED and press types stay on the page until the commit.
      {{"T2W_Driver_ProfileTab"}, kDriver, u"", Act::Click, u"profile2", 0, u"", {{"Device_Set_Key_Mode_", 1}}},
      {{"T2W_Driver_ButtonAssignment"}, kDriver, u"", Act::KeyDialog, u"", 4, u"",
       {{"Device_Set_Pro_File_Data_", 1}}},
      {{"T2W_Driver_DpiLevelCheck"}, kDriver, u"", Act::Click, u"result_DPI2_check", 0, u"", kT2WDpi},
      {{"T2W_Driver_DpiCount"}, kDriver, u"", Act::Select, u"result_DPI_count_setting", 1, u"", kT2WDpi},
      {{"T2W_Driver_DpiSlider"}, kDriver, u"", Act::Drag, u"result_DPI1_slider", 7, u"", kT2WDpi},
      {{"T2W_Driver_DpiColour"}, kDriver, u"", Act::PickColour, u"result_DPI1_color", 0, u"", kT2WDpi},
      {{"T2W_Driver_PressType"}, kDriver, u"", Act::Click, u"result_middle_key_switch_pro1", 0, u"", {}},
      {{"T2W_Driver_FireCount"}, kDriver, u"advanced_Settings", Act::Replace, u"result_fire_count", 0, u"7",
       kT2WFire},
      {{"T2W_Driver_FireTime"}, kDriver, u"advanced_Settings", Act::Replace, u"result_fire_time", 0, u"77",
       kT2WFire},
      {{"T2W_Driver_LedOff"}, kDriver, u"led_Settings", Act::Click, u"result_LED_status_off", 0, u"", {}},
      {{"T2W_Driver_LedMode"}, kDriver, u"led_Settings", Act::Click, u"result_LED_mode_random_sport", 0, u"", {}},
  };
  // What the three N8Px pages share.
  // Each N8Px family with an LED effect option of its own: the effect goes with the breath rate.
  struct N8PxFamily {
    DeviceFamily family;
    const char* code;
    const char16_t* ledOption;
    const char16_t* otherLedOption;
  };
  for (const auto& [family, code, ledOption, otherLedOption] :
       {N8PxFamily{kN8PA, "N8PA", u"result_LED_mode_rainbow", u"result_LED_mode_waltz"},
        N8PxFamily{kN8PC, "N8PC", u"result_LED_mode_Random", u"result_LED_mode_Fixed_Color"},
        N8PxFamily{kN8RB, "N8RB", u"result_LED_mode_1", u"result_LED_mode_3"}}) {
    const auto add = [&](const char* name, const char16_t* tab, Act act, const char16_t* control, int value,
                         const char16_t* text, Calls calls, const char16_t* before = u"") {
      // The cases live for the whole run, and so do their names.
      static std::deque<std::string> names;
      names.push_back(std::string(code) + "_" + name);
      cases.push_back({{names.back().c_str()}, family, tab, act, control, value, text, std::move(calls), before});
    };
    add("ProfileTab", u"", Act::Click, u"profile2", 0, u"", {{"Devcie_Set_Key_Mode_", 1}});
    add("ButtonAssignment", u"", Act::KeyDialog, u"", 4, u"", {{"Devcie_Set_Macro_Key_", 1}});
    add("DpiLevelCheck", u"", Act::Click, u"result_DPI2_check", 0, u"", kN8PxActiveLevel);
    add("DpiCount", u"", Act::Select, u"result_DPI_count_setting", 2, u"", kN8PxActiveLevel);
    add("DpiSlider", u"", Act::Drag, u"result_DPI1_slider", 7, u"", kN8PxLevel);
    add("DpiColour", u"", Act::PickColour, u"result_DPI1_color", 0, u"", kN8PxLevel);
    add("FireCount", u"advanced_Settings", Act::Replace, u"result_fire_count1", 0, u"7", kN8PxFireKey);
    add("FireTime", u"advanced_Settings", Act::Replace, u"result_fire_time2", 0, u"77", kN8PxFireKey);
    add("FireContinuous", u"advanced_Settings", Act::Click, u"result_fire_continue3", 0, u"", kN8PxFireKey);
    add("FireCountTypedThenTabbedPastTheTime", u"advanced_Settings", Act::Type, u"result_fire_count1", 0, u"7", kN8PxFireKey);
    add("FireTimeTypedThenTabbedOn", u"advanced_Settings", Act::Type, u"result_fire_time1", 0, u"77", kN8PxFireKey);
    if (family != kN8RB) {
      add("FirePanelField", u"fire_macro_Settings", Act::Replace, u"result_fire_X_Value1", 0, u"5", kN8PxFireRecord);
      add("FirePanelFieldPastItsLimit", u"fire_macro_Settings", Act::Replace, u"result_fire_X_Value1", 0, u"300",
          kN8PxFireRecord);
    }
    add("PointerSpeed", u"advanced_Settings", Act::Drag, u"mouse_system_speed", 3, u"", {});
    const Calls led = {{"Device_Set_LED_Breath_Rate_", 1}, {"Device_Set_LED_Breath_Mode_", 1}};
    add("LedEffect", u"led_Settings", Act::Click, ledOption, 0, u"", led, otherLedOption);
    add("LedSpeed", u"led_Settings", Act::Drag, u"result_mode_speed", 2, u"", led, u"");
  }
  return cases;
}

class OneWritePerChangeTest : public PageTest, public ::testing::WithParamInterface<ChangeCase> {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    app::RegisterPanels();
  }
  void TearDown() override {
    if (frame_ != nullptr) frame_->recordWarning = nullptr;
    PageTest::TearDown();
  }

  DeviceFamily F() const { return GetParam().family; }
  base::CWideString Name(std::u16string_view base) const { return pages::FamilyControlName(F(), base); }
  std::string Code() const { return base::CWideString(Family(F()).code).ToUtf8(); }
  pages::MousePage& MousePage() { return *dynamic_cast<pages::MousePage*>(Page(F())); }

  void Settle() {
    driver_->Pump();
    ASSERT_TRUE(WaitForWorkers());
    driver_->Pump();
  }

  // The calls that change the mouse, counted by entry point.
  Calls SetCalls() {
    Calls calls;
    for (const std::string& name : EmuCallNames(F())) {
      if (name.find("Set_") != std::string::npos || name.find("Write") != std::string::npos) ++calls[name];
    }
    return calls;
  }
  Calls Expected() const {
    Calls calls;
    for (const auto& [stem, count] : GetParam().calls) calls[stem + Code()] = count;
    return calls;
  }

  void Change() {
    const ChangeCase& c = GetParam();
    const base::CWideString control = Name(c.control);
    switch (c.act) {
      case Act::Click:
        ASSERT_TRUE(driver_->Click(control));
        break;
      case Act::Select:
        ASSERT_TRUE(driver_->Select(control, c.value));
        break;
      case Act::Replace:
        ASSERT_TRUE(driver_->Replace(control, base::CWideString(c.text)));
        break;
      case Act::Type:
        ASSERT_TRUE(driver_->Type(control, base::CWideString(c.text), false));
        driver_->PressKey(kit::vk::kReturn);
        driver_->PressKey(kit::vk::kTab);
        driver_->Blur();
        break;
      case Act::Drag:
        ASSERT_TRUE(driver_->DragSlider(control, c.value));
        break;
      case Act::KeyDialog: {
        const base::CWideString code(Family(F()).code);
        kit::testing::ModalAnswers answers;
        answers.Add(u"KeyEdit_" + code, [&code](kit::testing::UiDriver& d, kit::CWindowWnd&) {
          d.Click(u"user_defined_setting_" + code);
          platform::DispatchKeyboardEvent(platform::WM_KEYDOWN, 'A');
          d.Click(u"btn_ok_" + code);
        });
        ASSERT_TRUE(driver_->Click(MousePage().MouseControls()->KeyCaptionName(c.value)));
        ASSERT_EQ(answers.Pending(), 0u);
        break;
      }
      case Act::PickColour: {
        kit::testing::ModalAnswers answers;
        answers.Add(u"ColorPicker", [](kit::testing::UiDriver& d, kit::CWindowWnd&) {
          d.Replace(u"r_edit", u"12");
          d.Replace(u"g_edit", u"34");
          d.Replace(u"b_edit", u"56");
          d.Click(u"okbtn");
        });
        ASSERT_TRUE(driver_->Click(control));
        ASSERT_EQ(answers.Pending(), 0u);
        break;
      }
    }
  }
};

TEST_P(OneWritePerChangeTest, OneChangeSendsItsWriteOnce) {
  const ChangeCase& c = GetParam();
  OpenFrame(false);
  ASSERT_TRUE(driver_->Select(u"device_combo", static_cast<int>(F())));
  driver_->Pump();
  std::vector<base::CWideString> warnings;
  frame_->recordWarning = [&warnings](const base::CWideString& textId) { warnings.push_back(textId); };
  // A level that is not active yet, so that choosing it is a change.
  if (c.act == Act::Click && std::u16string_view(c.control) == u"result_DPI2_check") {
    ASSERT_TRUE(driver_->Select(Name(u"result_DPI_count_setting"), 5));
    Settle();
  }
  if (c.tab[0] != u'\0') {
    ASSERT_TRUE(driver_->Click(Name(c.tab)));
    Settle();
  }
  if (c.before[0] != u'\0') {
    ASSERT_TRUE(driver_->Click(Name(c.before)));
    Settle();
  }
  EMU(F(), emu_clear_call_log)();
  Change();
  Settle();
  EXPECT_EQ(SetCalls(), Expected());
  EXPECT_THAT(warnings, ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(MouseControls, OneWritePerChangeTest, ::testing::ValuesIn(Cases()), testsupport::CaseName());

}  // namespace
}  // namespace pagetest
