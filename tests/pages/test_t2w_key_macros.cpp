// The T2W assignment dialog's macros as a user reaches them: the page opens
// the dialog on a copy of the button's binding, and what the dialog does to
// the mouse's macros follows from that button, wherever the copy lives.

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "device/T2WMacroSync.h"
#include "tests/pages/FamilyPageSupport.h"

namespace pagetest {
namespace {

using ::testing::IsEmpty;

// Profile 0: button 3 plays "first", button 4 plays "second"; the mouse
// holds both, and the page read them at its start.
class T2WKeyMacrosTest : public T2WPagesTest {
 protected:
  static constexpr int32_t kButtons = 5;

  void SetUp() override {
    T2WPagesTest::SetUp();
    const device::T2WView view = device::T2WViewOf(F());
    DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
    ASSERT_TRUE(dll.OpenDevice(F()));
    view.buttonCount = kButtons;
    ASSERT_TRUE(dll.ReadButtonBindings(F(), 0, kButtons));
    ASSERT_TRUE(dll.ReadButtonBindings(F(), 1, kButtons));
    const MacroEntryPtr first = Macro(10, u"first");
    const MacroEntryPtr second = Macro(12, u"second");
    int32_t address = 0;
    ASSERT_EQ(AllocateDeviceMacro(F(), first, address), device::MacroSyncResult::Done);
    ASSERT_EQ(AllocateDeviceMacro(F(), second, address), device::MacroSyncResult::Done);
    firstAt_ = first->deviceIndex;
    secondAt_ = second->deviceIndex;
    PlayOn(0, 2, firstAt_);
    PlayOn(0, 3, secondAt_);
    ASSERT_TRUE(dll.WriteButtonBindings(F(), kButtons));
  }

  // A macro of size bytes whose length field the emulated mouse understands.
  MacroEntryPtr Macro(size_t size, std::u16string_view name) const {
    auto macro = std::make_shared<MacroEntry>();
    macro->name = name;
    macro->data.assign(size, 0x22);
    if (F() == DeviceFamily::T2W_Driver) {  // a 16-bit length field
      macro->data[1] = static_cast<uint8_t>((size - 3) >> 8);
      macro->data[2] = static_cast<uint8_t>(size - 3);
    } else {
      macro->data[1] = static_cast<uint8_t>(size - 2);
    }
    return macro;
  }
  void PlayOn(size_t profile, size_t button, int32_t address) {
    ButtonBinding& binding = *device::T2WViewOf(F()).buttonTables[profile][button];
    binding.type = kT2WMacroBindingType;
    SetBindingMacroAddress(binding, address);
  }

  // Opens the dialog from button n's caption and runs the script in it.
  void EditButton(int32_t n, const std::function<void(kit::testing::UiDriver&)>& script) {
    const base::CWideString code(Info().code);
    kit::testing::ModalAnswers answers;
    answers.Add(u"KeyEdit_" + code, [&](kit::testing::UiDriver& d, kit::CWindowWnd&) { script(d); });
    ASSERT_TRUE(driver_->Click(T2W().MouseControls()->KeyCaptionName(n)));
    Settle();
    EXPECT_EQ(answers.Pending(), 0u);
  }
  void GiveAKey(int32_t n) {
    EditButton(n, [this](kit::testing::UiDriver& d) {
      ASSERT_TRUE(d.Click(Name(u"standard_mouse_keys_setting")));
      ASSERT_TRUE(d.SelectItem(Name(u"result_standard_mouse_keys_value"), 1));
      d.Click(Name(u"btn_ok"));
    });
  }

  std::array<int, 3> MouseBinding(int32_t profile, int32_t button) {
    return ReadBack([&](DLLFunctionManager& dll) {
      uint8_t t = 0, b1 = 0, b2 = 0;
      EXPECT_EQ(F() == DeviceFamily::T2W ? dll.Call_Device_Get_Pro_File_Data_T2W(profile, button, &t, &b1, &b2)
                                         : dll.Call_Device_Get_Pro_File_Data_T2W_Driver(profile, button, &t, &b1, &b2),
                0);
      return std::array<int, 3>{t, b1, b2};
    });
  }
  std::array<int, 3> Shown(size_t profile, size_t button) {
    const ButtonBinding& b = *T2WBuffers().buttonTables[profile][button];
    return {b.type, b.b1, b.b2};
  }
  bool Mapped(int32_t address) { return T2WBuffers().deviceMacroSlots.contains(address); }
  // The addresses the macro writes went to.
  std::vector<std::string> MacroWrites() {
    std::vector<std::string> writes;
    std::string log(1 << 20, '\0');
    const int32_t length = EMU(F(), emu_call_log)(log.data(), static_cast<int32_t>(log.size()));
    log.resize(static_cast<size_t>(std::min<int32_t>(length, static_cast<int32_t>(log.size()) - 1)));
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind(Entry("Device_Set_Macro_Buffer") + " ", 0) != 0) continue;
      const size_t arg = line.find("arg=");
      writes.push_back(line.substr(arg, line.find(' ', arg) - arg));
    }
    return writes;
  }

  int32_t firstAt_ = -1;
  int32_t secondAt_ = -1;
};

INSTANTIATE_TEST_SUITE_P(Families, T2WKeyMacrosTest, kT2WFamilies, testsupport::CaseName());

// The page hands the dialog a copy: the button's own binding in the table
// still plays the macro, yet it is the edited button, not another user.
TEST_P(T2WKeyMacrosTest, AMacroOnlyTheEditedButtonPlayedLeavesTheMouseWhenTheButtonGetsAKey) {
  OpenPage();
  ASSERT_TRUE(Mapped(firstAt_));
  ClearCalls();
  GiveAKey(3);
  EXPECT_FALSE(Mapped(firstAt_)) << "the macro left the mouse's map";
  EXPECT_TRUE(Mapped(secondAt_));
  EXPECT_EQ(MacroWrites(), std::vector<std::string>{"arg=" + std::to_string(secondAt_)})
      << "the other macro written once where it is";
  EXPECT_NE(Shown(0, 2)[0], kT2WMacroBindingType);
  EXPECT_EQ(MouseBinding(0, 2), Shown(0, 2));
  EXPECT_EQ(MouseBinding(0, 3), (std::array<int, 3>{kT2WMacroBindingType, secondAt_ >> 8, secondAt_ & 0xFF}));
  EXPECT_THAT(warnings_, IsEmpty());
}

TEST_P(T2WKeyMacrosTest, AMacroAButtonOfTheOtherProfileAlsoPlaysStaysOnTheMouse) {
  PlayOn(1, 4, firstAt_);
  ASSERT_TRUE(DLLFunctionManager::GetInstance().WriteButtonBindings(F(), kButtons));
  OpenPage();
  ClearCalls();
  GiveAKey(3);
  EXPECT_TRUE(Mapped(firstAt_));
  EXPECT_THAT(MacroWrites(), IsEmpty());
  EXPECT_EQ(MouseBinding(1, 4), (std::array<int, 3>{kT2WMacroBindingType, firstAt_ >> 8, firstAt_ & 0xFF}));
}

// Another macro for the button: it is placed, the button's old macro leaves,
// and no macro is written twice in the one job.
TEST_P(T2WKeyMacrosTest, AnotherMacroForTheButtonReplacesItsOldOneWritingEachMacroOnce) {
  OpenPage();
  const MacroEntryPtr fresh = Macro(14, u"fresh");
  T2WBuffers().usesMacroFolders = 0;
  T2WBuffers().macroList = {fresh};
  const MacroEntryPtr old = T2WBuffers().deviceMacroSlots.at(firstAt_);
  ClearCalls();
  EditButton(3, [this](kit::testing::UiDriver& d) {
    ASSERT_TRUE(d.Click(Name(u"base_macro_setting")));
    ASSERT_TRUE(d.SelectItem(Name(u"result_macro_file_value"), 0));
    d.Click(Name(u"btn_ok"));
  });
  ASSERT_TRUE(device::DeviceAddressOf(F(), fresh).has_value());
  EXPECT_FALSE(device::DeviceAddressOf(F(), old).has_value());
  const int32_t freshAt = fresh->deviceIndex;
  EXPECT_EQ(MouseBinding(0, 2), (std::array<int, 3>{kT2WMacroBindingType, freshAt >> 8, freshAt & 0xFF}));
  std::vector<std::string> writes = MacroWrites();
  std::sort(writes.begin(), writes.end());
  EXPECT_EQ(std::adjacent_find(writes.begin(), writes.end()), writes.end());
  EXPECT_THAT(warnings_, IsEmpty());
}

}  // namespace
}  // namespace pagetest
