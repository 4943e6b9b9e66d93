// The N8Px pages' assignment dialog as a user reaches it, over the family
// group against the emulated mice: a button that leaves the macro only it
// played takes that macro off the mouse, and the other macro buttons follow
// theirs; a delete the mouse refuses is reported once.

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "device/N8PxView.h"
#include "kit/testing/UiDriver.h"
#include "platform/Library.h"
#include "tests/pages/FamilyPageSupport.h"
#include "tests/support/NamedCases.h"

namespace pagetest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct FamilyCase : testsupport::NamedCase {
  DeviceFamily family;
};

class N8PxKeyDialogMacros : public FamilyPageTest, public ::testing::WithParamInterface<FamilyCase> {
 protected:
  N8PxKeyDialogMacros() : FamilyPageTest(GetParam().family, "n8px-images") {}

  static constexpr int32_t kSolo = 2;  // the button that alone plays "solo"
  static constexpr int32_t kKept = 3;  // the button that plays "kept"

  // Before the page reads it, the mouse holds "solo" and "kept", each on one
  // button of key mode 0.
  void SetUp() override {
    FamilyPageTest::SetUp();
    DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
    ASSERT_TRUE(dll.OpenDevice(F()));
    for (std::u16string_view name : {u"solo", u"kept"}) {
      std::array<uint8_t, 16> field{};
      for (size_t i = 0; i < name.size(); ++i) field[2 * i] = static_cast<uint8_t>(name[i]);
      const std::vector<uint8_t> data = {0x82, static_cast<uint8_t>(name[0]), 0x02, 0x04};
      ASSERT_TRUE(dll.SetMacroData(F(), -1, field.data(), data.data(), static_cast<int32_t>(data.size())));
    }
    const std::vector<std::string> macros = MouseMacroNames();
    ASSERT_EQ(macros, (std::vector<std::string>{"solo", "kept"}));
    ASSERT_TRUE(dll.WriteButtonBinding(F(), 0, kSolo - 1, MakeN8PxMacroBinding(MouseAddress(0), kSolo - 1)));
    ASSERT_TRUE(dll.WriteButtonBinding(F(), 0, kKept - 1, MakeN8PxMacroBinding(MouseAddress(1), kKept - 1)));
  }

  int32_t MouseAddress(int32_t position) {
    int32_t address = -1;
    EXPECT_TRUE(DLLFunctionManager::GetInstance().ReadMacroAddress(F(), position, address));
    return address;
  }
  // The names of the mouse's macros, asked of its library directly.
  std::vector<std::string> MouseMacroNames() {
    const std::string entry = Entry("Device_Get_Macro_Data");
    const auto get = reinterpret_cast<PFN_Device_Get_Macro_Data_N8PA>(
        platform::GetProcAddress(DLLFunctionManager::GetInstance().Module(F()), entry.c_str()));
    std::vector<std::string> names;
    for (int32_t position = 0; get != nullptr; ++position) {
      std::array<uint8_t, 32> name{};
      std::vector<uint8_t> data(512);
      int32_t address = 0, length = 0;
      if (get(position, name.data(), data.data(), &address, &length) != 0) break;
      std::string text;
      for (size_t i = 0; i + 1 < 16 && name[i + 1] != 0; i += 2) text += static_cast<char>(name[i + 1]);  // stored swapped
      names.push_back(text);
    }
    return names;
  }

  // The emulator's call log of the family since the last clear, a line per call.
  std::vector<std::string> CallLines() {
    std::string log(1 << 20, '\0');
    const int32_t length = EMU(F(), emu_call_log)(log.data(), static_cast<int32_t>(log.size()));
    log.resize(static_cast<size_t>(std::min<int32_t>(length, static_cast<int32_t>(log.size()) - 1)));
    std::istringstream text(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
  }
  // How the call log names this (the UI) thread: "thread=N".
  std::string ThisThreadInCallLog() {
    ClearCalls();
    EXPECT_TRUE(DLLFunctionManager::GetInstance().OpenDevice(F()));
    const std::vector<std::string> lines = CallLines();
    ClearCalls();
    if (lines.empty()) return {};
    const size_t at = lines.back().find("thread=");
    return at == std::string::npos ? std::string() : lines.back().substr(at, lines.back().find(' ', at) - at);
  }
  // The log lines of the macro and binding calls since the last clear.
  std::vector<std::string> MacroCallLines() {
    std::vector<std::string> lines;
    for (std::string& line : CallLines()) {
      if (line.find("_Macro_") != std::string::npos) lines.push_back(line + " ");
    }
    return lines;
  }

  // Opens the dialog from the button's caption on the page, chooses the
  // second standard assignment there and confirms it.
  void ChooseStandardFor(int32_t button) {
    const base::CWideString code(Family(F()).code);
    kit::testing::ModalAnswers answers;
    answers.Add(u"KeyEdit_" + code, [&code](kit::testing::UiDriver& d, kit::CWindowWnd&) {
      d.Click(u"standard_mouse_keys_setting_" + code);
      ASSERT_TRUE(d.SelectItem(u"result_standard_mouse_keys_value_" + code, 1));
      d.Click(u"btn_ok_" + code);
    });
    ASSERT_TRUE(driver_->Click(N8Px().MouseControls()->KeyCaptionName(button)));
    Settle();
    EXPECT_EQ(answers.Pending(), 0u);
  }
  const ButtonBinding& Shown(int32_t button) { return *N8PxBuffers().buttonTables[0].at(static_cast<size_t>(button - 1)); }
};

TEST_P(N8PxKeyDialogMacros, AMacroOnlyTheEditedButtonPlayedLeavesTheMouse) {
  OpenPage();
  ASSERT_EQ(N8PxBuffers().deviceMacroSlots.size(), 2u);
  const std::string uiThread = ThisThreadInCallLog();
  ASSERT_FALSE(uiThread.empty());
  EMU(F(), emu_clear_overlaps)();

  ChooseStandardFor(kSolo);

  // The dialog's macro calls ran on the device worker, never two at once.
  const std::vector<std::string> calls = MacroCallLines();
  EXPECT_FALSE(calls.empty());
  for (const std::string& line : calls) EXPECT_EQ(line.find(uiThread + " "), std::string::npos) << line;
  EXPECT_EQ(EMU(F(), emu_overlap_count)(), 0);

  EXPECT_EQ(MouseMacroNames(), (std::vector<std::string>{"kept"}));
  EXPECT_NE(Shown(kSolo).type, kN8PxMacroBindingType);
  EXPECT_EQ(Bytes(MouseBinding(0, kSolo - 1)), Bytes(Shown(kSolo)));
  // "kept" moved down in the mouse's list; its button follows it there.
  EXPECT_EQ(Bytes(MouseBinding(0, kKept - 1)), Bytes(MakeN8PxMacroBinding(MouseAddress(0), kKept - 1)));
  EXPECT_EQ(Bytes(Shown(kKept)), Bytes(MouseBinding(0, kKept - 1)));
  EXPECT_THAT(warnings_, IsEmpty());
}

// The same button of another key mode still plays "solo": it stays.
TEST_P(N8PxKeyDialogMacros, AMacroTheButtonOfAnotherKeyModePlaysStaysOnTheMouse) {
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  ASSERT_TRUE(dll.WriteButtonBinding(F(), 1, kSolo - 1, MakeN8PxMacroBinding(MouseAddress(0), kSolo - 1)));
  OpenPage();
  ClearCalls();

  ChooseStandardFor(kSolo);

  EXPECT_EQ(MouseMacroNames(), (std::vector<std::string>{"solo", "kept"}));
  EXPECT_EQ(Bytes(MouseBinding(1, kSolo - 1)), Bytes(MakeN8PxMacroBinding(MouseAddress(0), kSolo - 1)));
  EXPECT_EQ(Calls(Entry("Device_Set_Macro_Data")), 0);
  EXPECT_THAT(warnings_, IsEmpty());
}

// The mouse refuses the delete: the macro stays on it, the button takes its
// new assignment all the same, and the page warns once.
TEST_P(N8PxKeyDialogMacros, ARefusedDeleteIsReportedAndTheMacroStays) {
  OpenPage();
  EMU(F(), emu_fail_call)(Entry("Device_Set_Macro_Data").c_str(), 1);

  ChooseStandardFor(kSolo);
  EMU(F(), emu_fail_call)(Entry("Device_Set_Macro_Data").c_str(), 0);

  EXPECT_EQ(MouseMacroNames(), (std::vector<std::string>{"solo", "kept"}));
  EXPECT_EQ(N8PxBuffers().deviceMacroSlots.size(), 2u);
  EXPECT_NE(Shown(kSolo).type, kN8PxMacroBindingType);
  EXPECT_EQ(Bytes(MouseBinding(0, kSolo - 1)), Bytes(Shown(kSolo)));
  EXPECT_EQ(Bytes(MouseBinding(0, kKept - 1)), Bytes(MakeN8PxMacroBinding(MouseAddress(1), kKept - 1)));
  EXPECT_THAT(warnings_, ElementsAre(base::CWideString(pages::kWriteRefusedText)));
}

INSTANTIATE_TEST_SUITE_P(Mice, N8PxKeyDialogMacros,
                         ::testing::Values(FamilyCase{{"N8PA"}, DeviceFamily::N8PA},
                                           FamilyCase{{"N8PC"}, DeviceFamily::N8PC},
                                           FamilyCase{{"N8RB"}, DeviceFamily::N8RB}),
                         testsupport::CaseName());

}  // namespace
}  // namespace pagetest
