// What only the N8RB page does, against its emulated mouse: the switch-mode
// boxes (operation 12), the random time (operation 13), the codes that write
// nothing, the page container keeping its UI events, and the boxes as a
// person sees them after a read.

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <string>
#include <tuple>
#include <vector>

#include "app/PanelRegistration.h"
#include "kit/render/Painter.h"
#include "pages/N8RBPage.h"
#include "tests/pages/FamilyPageSupport.h"
#include "tests/pages/N8RBMouseSupport.h"
#include "tests/support/Screenshots.h"

namespace pagetest {
namespace {

using Record = std::array<uint8_t, 4>;

constexpr DeviceFamily kN8RB = DeviceFamily::N8RB;
constexpr Record kOff = {0x00, 0x00, 0x00, 0x00};
constexpr Record kLedSwitch = {0x0E, 0x00, 0x00, 0x00};
constexpr Record kSwitchMode = {0x07, 0xD1, 0xF0, 0x18};

// The mouse's factory bindings, the same in both profiles.
constexpr size_t kMiddleButton = 2;
constexpr size_t kBackButton = 3;
constexpr size_t kForwardButton = 4;

constexpr std::u16string_view kLedBox = u"result_back_key_switch_led";
constexpr std::u16string_view kMiddleBox = u"result_middle_key_switch_mode";
constexpr std::u16string_view kBackBox = u"result_back_key_switch_mode";
constexpr std::u16string_view kForwardBox = u"result_forward_key_switch_mode";

class N8RBPageTest : public FamilyPageTest {
 protected:
  N8RBPageTest() : FamilyPageTest(kN8RB, "n8px-images") {}

  pages::CDialogMouseN8RBSetting& N8RB() { return dynamic_cast<pages::CDialogMouseN8RBSetting&>(N8Px()); }
  kit::CCheckBoxUI& Box(std::u16string_view name) {
    auto* box = driver_->Get<kit::CCheckBoxUI>(Name(name));
    EXPECT_NE(box, nullptr) << base::CWideString(name).ToUtf8();
    return *box;
  }
  // The user clicks the box; its operation has run when this returns.
  void ClickBox(std::u16string_view name) {
    ASSERT_TRUE(driver_->Click(Name(name)));
    driver_->Pump();
    ASSERT_TRUE(WaitForWorkers());
    driver_->Pump();
  }

  // The mouse's switch records (A, B).
  static std::array<Record, 2> MouseRecords() {
    return ThroughN8RBLibrary(DeviceState_N8RB.comboKeys, {}, &DLLFunctionManager::ReadComboKeys);
  }
  // b3 of the binding the mouse holds.
  int MouseB3(int32_t profile, size_t index) { return MouseBinding(profile, index).b3; }

  // Gives the mouse records and a binding, before or after the page read it.
  static void SetUpMouse(const std::array<Record, 2>& records, int32_t profile, size_t index,
                         const ButtonBinding& binding) {
    ThroughN8RBLibrary(DeviceState_N8RB.comboKeys, records, &DLLFunctionManager::WriteComboKeys);
    ASSERT_TRUE(
        DLLFunctionManager::GetInstance().WriteButtonBinding(kN8RB, profile, static_cast<int32_t>(index), binding));
  }
  // Every library call of the family since the last clear.
  int AllCalls() {
    std::string log(1 << 20, '\0');
    const int32_t length = EMU(kN8RB, emu_call_log)(log.data(), static_cast<int32_t>(log.size()));
    log.resize(static_cast<size_t>(std::min<int32_t>(length, static_cast<int32_t>(log.size()) - 1)));
    return static_cast<int>(std::count(log.begin(), log.end(), '\n'));
  }
  // The calls that change something on the mouse.
  int SetCalls() {
    return Calls("Devcie_Set_Combo_Key_N8RB") + Calls("Devcie_Set_Macro_Key_N8RB") +
           Calls("Device_Set_Increased_Random_Time");
  }
};

// --- Operation 12 --------------------------------------------------------------

TEST_F(N8RBPageTest, OneClickWritesBothRecordsAndEveryBindingItChanged) {
  OpenPage();
  ASSERT_EQ(MouseB3(0, kMiddleButton), 0);
  ClearCalls();

  ClickBox(kMiddleBox);
  EXPECT_EQ(MouseRecords(), (std::array<Record, 2>{kOff, kSwitchMode}));
  EXPECT_EQ(MouseB3(0, kMiddleButton), 8);
  EXPECT_EQ(MouseB3(1, kMiddleButton), 8);
  EXPECT_EQ(Calls("Devcie_Set_Combo_Key_N8RB"), 2);
  EXPECT_EQ(Calls("Devcie_Set_Macro_Key_N8RB"), 2) << "the middle button of each profile";

  // The back group wins over the middle: the middle bindings keep their mark
  // and are not written again.
  ClearCalls();
  ClickBox(kBackBox);
  EXPECT_EQ(MouseRecords(), (std::array<Record, 2>{kSwitchMode, kOff}));
  EXPECT_EQ(MouseB3(0, kBackButton), 2);
  EXPECT_EQ(MouseB3(1, kBackButton), 2);
  EXPECT_EQ(MouseB3(1, kMiddleButton), 8);
  EXPECT_EQ(MouseB3(1, kForwardButton), 0);
  EXPECT_EQ(Calls("Devcie_Set_Combo_Key_N8RB"), 2);
  EXPECT_EQ(Calls("Devcie_Set_Macro_Key_N8RB"), 2) << "the back button of each profile";
  EXPECT_TRUE(Panel()->IsEnabled());
}

struct ExcludeCase : testsupport::NamedCase {
  std::u16string_view first, second;  // ticked in this order
  Record recordA;                     // what the mouse holds then
};

class N8RBExcludeTest : public N8RBPageTest, public ::testing::WithParamInterface<ExcludeCase> {};

TEST_P(N8RBExcludeTest, TheBoxJustTickedWinsWithOneWritePerClick) {
  const ExcludeCase& c = GetParam();
  OpenPage();
  ClickBox(c.first);
  ClearCalls();
  ClickBox(c.second);
  EXPECT_TRUE(Box(c.second).IsChecked());
  EXPECT_FALSE(Box(c.first).IsChecked());
  EXPECT_EQ(Calls("Devcie_Set_Combo_Key_N8RB"), 2) << "one operation 12";
  EXPECT_EQ(MouseRecords()[0], c.recordA);
  // The back button's mark is the LED switch's or its switch mode's: set either way.
  EXPECT_EQ(MouseB3(0, kBackButton), c.second == kForwardBox ? 0 : 2);
}

INSTANTIATE_TEST_SUITE_P(Boxes, N8RBExcludeTest,
                         ::testing::Values(ExcludeCase{{"LedSwitchThenBack"}, kLedBox, kBackBox, kSwitchMode},
                                           ExcludeCase{{"LedSwitchThenForward"}, kLedBox, kForwardBox, kSwitchMode},
                                           ExcludeCase{{"BackThenLedSwitch"}, kBackBox, kLedBox, kLedSwitch},
                                           ExcludeCase{{"ForwardThenLedSwitch"}, kForwardBox, kLedBox, kLedSwitch}),
                         testsupport::CaseName());

// --- The refresh ---------------------------------------------------------------

TEST_F(N8RBPageTest, AReadTicksAndUnticksTheBoxesAndWritesNothingBack) {
  // The layout alone: no panel class answers the skin's panel tags.
  pages::ClearPanelRegistrations();
  OpenPage();
  Box(kMiddleBox).SetChecked(true, false);  // left from before
  SetUpMouse({kSwitchMode, kOff}, 1, kForwardButton, ButtonBinding{1, 16, 0, 2, 4});
  SetMouseRandomTime(50);
  ClearCalls();

  Send(pages::kReadDeviceOp);
  EXPECT_TRUE(Box(kForwardBox).IsChecked()) << "profile 2's forward button in switch mode";
  EXPECT_FALSE(Box(kMiddleBox).IsChecked());
  EXPECT_FALSE(Box(kBackBox).IsChecked());
  EXPECT_FALSE(Box(kLedBox).IsChecked());
  EXPECT_EQ(DeviceState_N8RB.randomTime, 50);
  EXPECT_EQ(SetCalls(), 0);

  // The layout has no random-time controls (they come with the macro folder
  // panel): the refresh shows the boxes and leaves the random time alone.
  ASSERT_EQ(driver_->Find(Name(u"random_time_edit")), nullptr);
  DeviceState_N8RB.randomTime = 30;
  Box(kMiddleBox).SetChecked(true, false);
  N8RB().RefreshPage();
  driver_->Pump();
  ASSERT_TRUE(WaitForWorkers());
  EXPECT_FALSE(Box(kMiddleBox).IsChecked());
  EXPECT_EQ(DeviceState_N8RB.randomTime, 30);
  EXPECT_EQ(SetCalls(), 0);
}

// --- Operation 13 and the codes without a write --------------------------------

// Each request writes the value it carries, whatever the buffer held.
TEST_F(N8RBPageTest, OperationThirteenWritesTheRandomTimeItCarries) {
  OpenPage();
  ClearCalls();
  DeviceState_N8RB.randomTime = 7;
  Send(static_cast<int32_t>(pages::N8PxOp::N8RB_RandomTime), 40);
  EXPECT_EQ(Calls("Device_Set_Increased_Random_Time"), 1);
  EXPECT_EQ(MouseRandomTime(), 40);
  Send(static_cast<int32_t>(pages::N8PxOp::N8RB_RandomTime), 0);
  EXPECT_EQ(Calls("Device_Set_Increased_Random_Time"), 2);
  EXPECT_EQ(MouseRandomTime(), 0);
  EXPECT_TRUE(Panel()->IsEnabled());
}

// --- Refused writes ------------------------------------------------------------

// The mouse refuses the switch-mode records: the boxes and the records show
// what the mouse holds again, and the user is warned once.
TEST_F(N8RBPageTest, ARefusedSwitchModeWriteIsReadBackAndWarned) {
  OpenPage();
  ASSERT_FALSE(Box(kMiddleBox).IsChecked());
  EMU(kN8RB, emu_fail_call)("Devcie_Set_Combo_Key_N8RB", 1);
  ClickBox(kMiddleBox);
  EXPECT_THAT(warnings_, ::testing::ElementsAre(base::CWideString(pages::kWriteRefusedText)));
  EXPECT_FALSE(Box(kMiddleBox).IsChecked());
  EXPECT_EQ(DeviceState_N8RB.comboKeys, MouseRecords());
  EXPECT_TRUE(Panel()->IsEnabled());
}

// The mouse refuses the random time: the page holds the mouse's value again
// and warns once.
TEST_F(N8RBPageTest, ARefusedRandomTimeIsReadBackAndWarned) {
  SetMouseRandomTime(30);
  OpenPage();
  EMU(kN8RB, emu_fail_call)("Device_Set_Increased_Random_Time", 1);
  Send(static_cast<int32_t>(pages::N8PxOp::N8RB_RandomTime), 40);
  EXPECT_THAT(warnings_, ::testing::ElementsAre(base::CWideString(pages::kWriteRefusedText)));
  EXPECT_EQ(DeviceState_N8RB.randomTime, 30);
  EXPECT_TRUE(Panel()->IsEnabled());
}

// The mouse keeps a speed and brightness for each effect set; the page's
// LED slider names the RGB set. After a refused LED write the read-back takes
// that set, as every other LED read does, so the page shows what the set
// holds and the user's next click writes it back where it came from.
TEST_F(N8RBPageTest, ARefusedLedWriteReadsBackThePagesOwnEffectSet) {
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  ASSERT_TRUE(dll.OpenDevice(kN8RB));
  auto& state = DeviceState_N8RB;
  for (const auto& [set, speed, brightness] : {std::tuple{u"RGB", 1, 0}, std::tuple{u"", 4, 1}}) {
    state.ledSpeed = speed;
    state.ledBrightness = brightness;
    ASSERT_TRUE(dll.WriteLedBreath(kN8RB, set));
  }
  OpenPage();
  ASSERT_EQ(state.ledSpeed, 1) << "the start read takes the RGB set";
  ASSERT_TRUE(driver_->Click(Name(u"led_Settings")));
  driver_->Pump();
  const int32_t mode = state.ledMode == 2 ? 4 : 2;
  EMU(kN8RB, emu_fail_call)("Device_Set_LED_Breath_Mode_N8RB", 1);
  ASSERT_TRUE(driver_->Click(Name(u"result_LED_mode_%d", mode)));
  driver_->Pump();
  ASSERT_TRUE(WaitForWorkers());
  driver_->Pump();

  EXPECT_THAT(warnings_, ::testing::ElementsAre(base::CWideString(pages::kWriteRefusedText)));
  EXPECT_EQ(state.ledSpeed, 1);
  EXPECT_EQ(state.ledBrightness, 0);
  EXPECT_EQ(driver_->Value(Name(u"result_mode_speed")), 1);
  EXPECT_TRUE(driver_->Checked(Name(u"result_LED_light_half")));
}

struct IdleCodeCase : testsupport::NamedCase {
  int32_t code;
};

class N8RBIdleCodeTest : public N8RBPageTest, public ::testing::WithParamInterface<IdleCodeCase> {};

TEST_P(N8RBIdleCodeTest, OnlyDisablesAndEnablesThePanel) {
  OpenPage();
  const std::vector<uint8_t> before = DeviceImage();
  ClearCalls();
  Send(GetParam().code);
  EXPECT_EQ(AllCalls(), 0) << "no call of the library";
  EXPECT_EQ(DeviceImage(), before);
  EXPECT_TRUE(Panel()->IsEnabled());
}

INSTANTIATE_TEST_SUITE_P(Codes, N8RBIdleCodeTest,
                         ::testing::Values(IdleCodeCase{{"Zero"}, 0}, IdleCodeCase{{"Sixteen"}, 16},
                                           IdleCodeCase{{"FarAbove"}, 1000}),
                         testsupport::CaseName());

// --- UI events -----------------------------------------------------------------

// A container that records the UI events its children pass up.
class RecordingContainer final : public kit::CContainerUI {
 public:
  std::vector<kit::UiEvent> passedUp;

 protected:
  void OnControlEvent(kit::TEventUI& event) override { passedUp.push_back(event.type); }
};

TEST_F(N8RBPageTest, AnEventPassedUpFromAChildEndsAtThePage) {
  RecordingContainer parent;
  auto* page = new pages::CDialogMouseN8RBSetting(nullptr, pages::PageServices{});
  parent.Add(page);
  auto* child = new kit::CLabelUI;
  page->Add(child);
  for (kit::UiEvent type : {kit::UiEvent::ButtonDown, kit::UiEvent::MouseMove, kit::UiEvent::ScrollWheel}) {
    kit::TEventUI event;
    event.type = type;
    child->Event(event);
    page->Event(event);
  }
  EXPECT_THAT(parent.passedUp, ::testing::IsEmpty());
}

// --- The picture after a read ----------------------------------------------------

TEST_F(N8RBPageTest, ThePictureAfterAReadShowsTheBackButtonsSwitchModeTicked) {
  SetUpMouse({kSwitchMode, kOff}, 0, kBackButton, ButtonBinding{1, 8, 0, 2, 3});
  OpenPage();
  kit::CPaintManagerUI& pm = frame_->GetPaintManager();
  const kit::render::Canvas picture = kit::render::Snapshot(pm);
  testsupport::KeepIfAsked(pm, "n8rb_page.png");

  // The box image at the left of each check box (the skin's dest 0,5,18,23).
  const auto boxImage = [&](std::u16string_view name) {
    const kit::Rect rc = driver_->Find(Name(name))->GetPos();
    std::vector<kit::Color> pixels;
    for (int y = rc.top + 5; y < rc.top + 23; ++y) {
      for (int x = rc.left; x < rc.left + 18; ++x) pixels.push_back(picture.At(x, y));
    }
    return pixels;
  };
  const std::vector<kit::Color> unticked = boxImage(kForwardBox);
  EXPECT_EQ(boxImage(kMiddleBox), unticked);
  EXPECT_EQ(boxImage(kLedBox), unticked);
  EXPECT_NE(boxImage(kBackBox), unticked) << "the back button's box is drawn ticked";
}

}  // namespace
}  // namespace pagetest
