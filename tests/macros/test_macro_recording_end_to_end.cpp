// A recorded macro from the macros tab to a mouse button, as the user does
// it in the main window against the emulated mice: "Ctrl+A, click" recorded
// on the N8PA and T2W list panels, put on a button in the assignment
// dialog, and found in the mouse, macro bytes and binding; recorded again,
// the mouse follows; deleted, the button's binding is reset.

#include <gmock/gmock.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "device/DLLFunctionManager.h"
#include "platform/Clock.h"
#include "platform/Hooks.h"
#include "platform/Library.h"
#include "tests/macros/MacroOperationsSupport.h"

namespace macropaneltest {
namespace {

constexpr uint32_t kVkLeftCtrl = 0xA2;
constexpr uint32_t kVkA = 'A';
// The button the macro goes onto (1-based, as its caption is named).
constexpr int32_t kButton = 3;

template <typename Fn>
Fn Entry(DeviceFamily family, const std::string& stem) {
  const std::string name = stem + base::CWideString(Family(family).code).ToUtf8();
  return reinterpret_cast<Fn>(platform::GetProcAddress(DLLFunctionManager::GetInstance().Module(family), name.c_str()));
}

// What the mouse holds on a button of its current key mode or profile: the
// bytes of the macro it plays, none when it plays none.
struct MouseButton {
  uint8_t type = 0, b1 = 0, b2 = 0;
  bool macro = false;
  int32_t address = -1;
  Bytes data;
};

MouseButton N8PxButton(DeviceFamily family, int32_t button) {
  MouseButton held;
  int32_t mode = 0;
  Entry<PFN_Devcie_Get_Key_Mode_N8PA>(family, "Devcie_Get_Key_Mode_")(&mode);
  uint8_t type = 0, b1 = 0, b2 = 0, b3 = 0;
  Entry<PFN_Devcie_Get_Macro_Key_N8PA>(family, "Devcie_Get_Macro_Key_")(mode + 1, button, &type, &b1, &b2, &b3);
  held.type = type;
  held.b1 = b1;
  held.b2 = b2;
  held.macro = type == kN8PxMacroBindingType;
  held.address = b1 * 256 + b2;
  const auto get = Entry<PFN_Device_Get_Macro_Data_N8PA>(family, "Device_Get_Macro_Data_");
  for (int32_t position = 0; held.macro; ++position) {
    std::array<uint8_t, 32> name{};
    Bytes data(512);
    int32_t address = 0, length = 0;
    if (get(position, name.data(), data.data(), &address, &length) != 0) break;
    if (address != held.address) continue;
    data.resize(static_cast<size_t>(length));
    held.data = data;
  }
  return held;
}

MouseButton T2WButton(DeviceFamily family, int32_t button) {
  MouseButton held;
  uint8_t type = 0, b1 = 0, b2 = 0;
  Entry<PFN_Device_Get_Pro_File_Data_T2W>(family, "Device_Get_Pro_File_Data_")(0, button - 1, &type, &b1, &b2);
  held.type = type;
  held.b1 = b1;
  held.b2 = b2;
  held.macro = type == kT2WMacroBindingType || type == kT2WMacroBindingTypeAlt;
  held.address = b1 * 256 + b2;
  if (held.macro) {
    std::array<uint8_t, 34> name{};
    Bytes data(2048);
    Entry<PFN_Device_Get_Macro_Buffer_T2W>(family, "Device_Get_Macro_Buffer_")(held.address, name.data(), data.data());
    held.data = data;
  }
  return held;
}

struct EndToEndCase : testsupport::NamedCase {
  DeviceFamily family;
  MouseButton (*mouseButton)(DeviceFamily family, int32_t button);
};

class RecordedMacroOnAButton : public MacroOperationsTest, public ::testing::WithParamInterface<EndToEndCase> {
 protected:
  RecordedMacroOnAButton() : MacroOperationsTest(GetParam().family) {}
  void SetUp() override {
    MacroOperationsTest::SetUp();
    platform::UseVirtualClock(true);
  }
  void TearDown() override {
    MacroOperationsTest::TearDown();
    platform::UseVirtualClock(false);
  }

  MouseButton OnTheMouse() const { return GetParam().mouseButton(F(), kButton); }

  // Records "Ctrl+A, click" into the macro at `index` of the list; with
  // `twice`, the A is pressed and released twice.
  void RecordCtrlAClick(int index, bool twice = false) {
    ASSERT_TRUE(SelectMacro(index));
    ASSERT_TRUE(ClickOption(u"recordButton"));
    driver_->Leave(Name(u"recordButton"));
    const auto pause = [] { platform::AdvanceVirtualClock(50); };
    platform::DispatchKeyboardEvent(platform::WM_KEYDOWN, kVkLeftCtrl);
    pause();
    for (int i = 0; i < (twice ? 2 : 1); ++i) {
      platform::DispatchKeyboardEvent(platform::WM_KEYDOWN, kVkA);
      pause();
      platform::DispatchKeyboardEvent(platform::WM_KEYUP, kVkA);
      pause();
    }
    platform::DispatchKeyboardEvent(platform::WM_KEYUP, kVkLeftCtrl);
    pause();
    platform::DispatchMouseEvent(platform::WM_LBUTTONDOWN);
    pause();
    platform::DispatchMouseEvent(platform::WM_LBUTTONUP);
    ASSERT_TRUE(ClickOption(u"recordButton"));
    Settle();
  }

  // Opens the assignment dialog from the button's caption and chooses the
  // macro at `row` of its macro list.
  void AssignMacro(int row) {
    // The tab writes its key mode; the window takes clicks again once that ended.
    ASSERT_TRUE(ClickOption(u"profile1"));
    Settle();
    kit::testing::ModalAnswers answers;
    answers.Add(u"KeyEdit_" + CWideString(Info().code), [this, row](kit::testing::UiDriver& d, kit::CWindowWnd&) {
      ASSERT_TRUE(d.Click(Name(u"base_macro_setting")));
      ASSERT_TRUE(d.SelectItem(Name(u"result_macro_file_value"), row));
      d.Click(Name(u"btn_ok"));
    });
    ASSERT_TRUE(driver_->Click(Page(F())->MouseControls()->KeyCaptionName(kButton)));
    Settle();
    EXPECT_EQ(answers.Pending(), 0u);
  }
  static bool StartsWith(const Bytes& held, const Bytes& stored) {
    return held.size() >= stored.size() && std::equal(stored.begin(), stored.end(), held.begin());
  }
};

TEST_P(RecordedMacroOnAButton, TheRecordingReachesTheMouseFollowsItAndLeavesWithItsDeletion) {
  Open();
  RecordCtrlAClick(0);
  const Bytes recorded = Stored(0).data;
  ASSERT_EQ(macros::DecodeMacroBytes(macros::TraitsOf(F()), recorded).rows.size(), 11u);
  ASSERT_FALSE(OnTheMouse().macro);

  AssignMacro(0);

  const MouseButton held = OnTheMouse();
  EXPECT_TRUE(held.macro);
  EXPECT_TRUE(StartsWith(held.data, recorded)) << "the recorded bytes are in the mouse";
  EXPECT_THAT(warnings_, ::testing::IsEmpty());

  // Recorded again on the macros tab: the button plays the new recording.
  ASSERT_TRUE(ClickOption(u"macro_manager"));
  RecordCtrlAClick(0, true);
  const Bytes again = Stored(0).data;
  ASSERT_NE(again, recorded);
  const MouseButton follows = OnTheMouse();
  EXPECT_TRUE(follows.macro);
  EXPECT_TRUE(StartsWith(follows.data, again)) << "the mouse follows the recording";

  // Deleted: the button plays nothing any more.
  ASSERT_TRUE(SelectMacro(0));
  ModalAnswers answers;
  answers.Add(DialogClass(), Confirm(u""));
  ClickButton(u"DeleteMacroButton");
  EXPECT_EQ(answers.Pending(), 0u);
  const MouseButton reset = OnTheMouse();
  EXPECT_FALSE(reset.macro);
  EXPECT_EQ(reset.type, 0);
  EXPECT_EQ(reset.b1, 0);
  EXPECT_EQ(reset.b2, 0);
  EXPECT_THAT(warnings_, ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Panels, RecordedMacroOnAButton,
                         ::testing::Values(EndToEndCase{{"N8PA"}, DeviceFamily::N8PA, &N8PxButton},
                                           EndToEndCase{{"T2W"}, DeviceFamily::T2W, &T2WButton}),
                         testsupport::CaseName());

}  // namespace
}  // namespace macropaneltest
