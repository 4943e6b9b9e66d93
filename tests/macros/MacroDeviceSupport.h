// The macro list panels against the emulated mice: a list's macro put on the
// mouse as the assignment dialog puts it, what the mouse then holds for it,
// and the panel's device jobs counted.
#pragma once

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "device/DLLFunctionManager.h"
#include "device/N8PxMacroSync.h"
#include "device/N8PxView.h"
#include "device/T2WView.h"
#include "pages/DevicePage.h"
#include "tests/macros/MacroOperationsSupport.h"

namespace macropaneltest {

class MacroDeviceTest : public MacroOperationsTest {
 protected:
  using MacroOperationsTest::MacroOperationsTest;

  bool N8Px() const { return macros::TraitsOf(F()).group == macros::MacroGroup::N8Px; }
  kit::CPaintManagerUI* Manager() const { return &frame_->GetPaintManager(); }

  // "press A, release A" counted `count` times, in the family's byte code.
  Bytes Steps(int count = 1) const {
    const std::vector<macros::MacroRow> rows = {{macros::kKeyPressCode, 4}, {macros::kKeyReleaseCode, 4}};
    return macros::EncodeMacroBytes(macros::TraitsOf(F()), rows, {.loopMode = 0, .loopContinue = 1, .count = count});
  }

  // The list's macro put on the mouse as the assignment dialog puts it, and
  // the call log emptied.
  void PutOnMouse(size_t index) {
    const MacroEntryPtr macro = MacroListOf(F()).at(index);
    pages::RunDeviceWorkAndWait(Manager(), F(), [this, macro] {
      if (N8Px()) {
        ASSERT_EQ(device::N8PxMacroSync(F(), {}).Append(macro), device::MacroSyncResult::Done);
      } else {
        int32_t address = 0;
        ASSERT_EQ(AllocateDeviceMacro(F(), macro, address), device::MacroSyncResult::Done);
      }
    });
    driver_->Pump();
    EMU(F(), emu_clear_call_log)();
  }

  // What the mouse holds for the macro, read with the library's own entry
  // points; none when the program finds it on the mouse no more.
  std::optional<Bytes> OnMouse(const MacroEntryPtr& macro) {
    std::optional<Bytes> held;
    const std::string code = base::CWideString(Family(F()).code).ToUtf8();
    pages::RunDeviceWorkAndWait(Manager(), F(), [&] {
      const platform::LibraryHandle library = DLLFunctionManager::GetInstance().Module(F());
      if (N8Px()) {
        const MacroList& mirror = device::N8PxViewOf(F()).deviceMacroSlots;
        const auto at = std::find(mirror.begin(), mirror.end(), macro);
        if (at == mirror.end()) return;
        const auto get = reinterpret_cast<PFN_Device_Get_Macro_Data_N8PA>(
            platform::GetProcAddress(library, ("Device_Get_Macro_Data_" + code).c_str()));
        std::array<uint8_t, 20> name{};
        Bytes data(N8RB_MACRO_DATA_FIELD_SIZE);
        int32_t address = 0;
        int32_t length = 0;
        if (get(static_cast<int32_t>(at - mirror.begin()), name.data(), data.data(), &address, &length) != 0) return;
        data.resize(static_cast<size_t>(std::clamp<int32_t>(length, 0, N8RB_MACRO_DATA_FIELD_SIZE)));
        held = data;
      } else {
        const DeviceMacroMap& map = device::T2WViewOf(F()).deviceMacroSlots;
        const auto slot = std::find_if(map.begin(), map.end(), [&](const auto& entry) { return entry.second == macro; });
        if (slot == map.end()) return;
        const auto get = reinterpret_cast<PFN_Device_Get_Macro_Buffer_T2W>(
            platform::GetProcAddress(library, ("Device_Get_Macro_Buffer_" + code).c_str()));
        std::array<uint8_t, 34> name{};
        Bytes data(T2W_DRIVER_MACRO_DATA_SIZE);
        if (get(slot->first, name.data(), data.data()) != 0) return;
        held = data;
      }
    });
    return held;
  }
  macros::DecodedMacro DecodedOnMouse(const MacroEntryPtr& macro) {
    const std::optional<Bytes> held = OnMouse(macro);
    EXPECT_TRUE(held.has_value()) << "the macro is on the mouse";
    return macros::DecodeMacroBytes(macros::TraitsOf(F()), held.value_or(Bytes{}));
  }

  // The panel's device jobs asked for since the recorder started.
  static size_t Jobs(const kit::testing::NotificationRecorder& recorder) {
    return recorder.Lines(base::CWideString(pages::kDeviceWorkNotification)).size();
  }
};

}  // namespace macropaneltest
