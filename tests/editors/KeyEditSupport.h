#pragma once
// What the button assignment dialog tests share: the skin beside the test
// program, an owner window, the emulated mice reset before each test, the
// binding tables of a key mode, and a way to run one dialog with a script.

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

#include "device/DLLFunctionManager.h"
#include "device/SettingsBuffers.h"
#include "device/T2WView.h"
#include "editors/N8PxKeyEdit.h"
#include "editors/T2WKeyEdit.h"
#include "pages/DevicePage.h"
#include "pages/SkinPanel.h"
#include "kit/testing/UiDriver.h"
#include "platform/Clock.h"
#include "platform/Hooks.h"
#include "tests/device/DeviceOpsSupport.h"
#include "tests/support/KitState.h"
#include "tests/support/NamedCases.h"

namespace keyedittest {

using deviceopstest::CountCalls;
using deviceopstest::Dll;
using editors::AssignmentBytes;
using kit::testing::ModalAnswers;
using kit::testing::UiDriver;

class Owner : public kit::CWindowWnd {
 public:
  base::CWideString GetWindowClassName() const override { return u"KeyEditOwner"; }
  void Destroy() { DestroyWindow(); }
};

inline ButtonBindingPtr Binding(int32_t index, AssignmentBytes bytes) {
  auto b = std::make_shared<ButtonBinding>();
  b->type = bytes.type;
  b->b1 = bytes.b1;
  b->b2 = bytes.b2;
  b->b3 = bytes.b3;
  b->buttonIndex = index;
  return b;
}

inline AssignmentBytes BytesOf(const ButtonBinding& b) { return {b.type, b.b1, b.b2, b.b3}; }

inline std::string Show(const AssignmentBytes& b) {
  char text[32];
  std::snprintf(text, sizeof text, "%02X %02X %02X %02X", b.type, b.b1, b.b2, b.b3);
  return text;
}

// A key pressed as the hook chain hears it.
inline void KeyDown(uint32_t vk) { platform::DispatchKeyboardEvent(platform::WM_KEYDOWN, vk); }

// A key as the desktop delivers it: the hook chain (the capture) hears it
// first, then the window.
inline void PressAsTheKeyboard(UiDriver& d, char16_t key) {
  platform::DispatchKeyboardEvent(platform::WM_KEYDOWN, key);
  d.PressKey(key);
  platform::DispatchKeyboardEvent(platform::WM_KEYUP, key);
}

// The name of a case of (family case, behaviour case): "<family>_<case>".
using testsupport::PairedCaseName;

inline constexpr AssignmentBytes kLeftClick{1, 1, 0, 0};
inline constexpr AssignmentBytes kRightClick{1, 2, 0, 0};

// The page a dialog reports the device's refusals to: counts them and reads
// back at once.
class RecordingHost : public pages::PanelHost {
 public:
  void ReportRefusedWrite(const pages::WriteRequest&) override { ++refusals; }
  void ReportRefusedWrite(const std::function<void()>& readBack, const std::function<void()>& show) override {
    ++refusals;
    if (readBack) readBack();
    if (show) show();
  }
  int refusals = 0;
};

class KeyEditTest : public deviceopstest::DeviceOpsTest {
 protected:
  void SetUp() override {
    DeviceOpsTest::SetUp();
    testsupport::ResetKitScreen(base::CWideString::FromUtf8(KELVORIN_SKIN_DIR));
    testsupport::ResetLanguage();
    platform::UseVirtualClock(true);
    owner_.Create(0, u"owner", kit::WS_POPUP, 0, 100, 50, 1310, 749);
  }
  void TearDown() override {
    if (owner_.IsWindow()) owner_.Destroy();
    platform::UseVirtualClock(false);
    testsupport::ResetKitScreen();
    DeviceOpsTest::TearDown();
  }

  // Table `mode` of the family holds these bindings, button i at position i.
  template <class Tables>
  static void SetTable(Tables&& tables, size_t mode, std::initializer_list<AssignmentBytes> bytes) {
    tables[mode].clear();
    int32_t i = 0;
    for (const AssignmentBytes& b : bytes) tables[mode].push_back(Binding(i++, b));
  }

  // Opens the family's dialog on the binding over the owner (the test's
  // plain window by default), runs the script inside it and returns
  // EditAssignment's answer.
  // EditAssignment's answer. Refusals of the device go to `page`.
  bool Edit(DeviceFamily family, ButtonBinding& binding, std::function<void(UiDriver&, kit::CWindowWnd&)> script,
            kit::CWindowWnd* owner = nullptr, pages::PanelHost* page = nullptr) {
    if (owner == nullptr) owner = &owner_;
    ModalAnswers answers;
    answers.Add(u"KeyEdit_" + base::CWideString(Family(family).code), std::move(script));
    editors::AssignmentWarning warning = [this, owner](kit::CWindowWnd* warnedOver, const base::CWideString& text) {
      warnings.push_back(text.ToUtf8());
      EXPECT_EQ(warnedOver, owner);
    };
    editors::MouseKeyEdit* dialog = nullptr;
    if (device::IsT2WFamily(family)) {
      dialog = new editors::T2WKeyEdit(editors::T2WKeyEditTraitsOf(family), owner, &binding, std::move(warning), page);
    } else {
      dialog = new editors::N8PxKeyEdit(editors::KeyEditTraitsOf(family), owner, &binding, std::move(warning), page);
    }
    const bool ok = dialog->EditAssignment();
    EXPECT_EQ(answers.Pending(), 0u) << "the dialog never ran";
    return ok;
  }

  // Puts a macro on the emulated device behind the others.
  static void PutOnDevice(DeviceFamily family, std::u16string_view name, std::vector<uint8_t> data) {
    std::array<uint8_t, 16> field{};
    for (size_t i = 0; i < name.size() && i < 8; ++i) field[2 * i] = static_cast<uint8_t>(name[i]);
    ASSERT_TRUE(Dll().SetMacroData(family, -1, field.data(), data.data(), static_cast<int32_t>(data.size())));
  }

  static MacroEntryPtr Macro(std::u16string_view name, std::vector<uint8_t> data = {0x81, 0x04, 0x01, 0x04}) {
    auto m = std::make_shared<MacroEntry>();
    m->name = base::CWideString(name);
    m->data = std::move(data);
    return m;
  }

  Owner owner_;
  std::vector<std::string> warnings;
};

}  // namespace keyedittest
