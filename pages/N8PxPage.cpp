#include "pages/N8PxPage.h"

#include <mutex>
#include <utility>
#include <vector>

#include "device/DLLFunctionManager.h"
#include "device/DeviceCallbacks.h"
#include "device/SettingsBuffers.h"
#include "input/PointerSettings.h"
#include "kit/Controls.h"
#include "pages/UartLedEdit_N8PA.h"
#include "platform/Clock.h"
#include "storage/MacroFiles.h"

namespace pages {

namespace {

// A binding that fires like a fire key (its b1 holds the key's count).
constexpr uint8_t kFireKeyBindingType = 6;
// The mouse takes this long to settle after an image save or a level change.
constexpr uint32_t kSettleMs = 100;

// What the application hands every N8Px page.
struct AppHooks {
  std::mutex mutex;
  WarningBox warningBox;
  FirePanelReadHook firePanelRead;
};
AppHooks& Hooks() {
  static AppHooks hooks;
  return hooks;
}

template <class Hook>
Hook CopyHook(Hook AppHooks::*member) {
  std::lock_guard lock(Hooks().mutex);
  return Hooks().*member;
}

}  // namespace

N8PxPage::N8PxPage(const N8PxTraits& traits, kit::CWindowWnd* owner)
    : PageBase(traits.family, owner, PageShape::Mouse(true, traits.ledStrip, traits.traceSeparator)), traits_(traits) {}

N8PxPage::~N8PxPage() {
  if (!traits_.deviceRoutines) return;
  device_callbacks::SetChangeHandler(GetFamily(), {});
  if (GetFamily() == DeviceFamily::N8PA) device_callbacks::SetResetHandler({});
}

void N8PxPage::SetWarningBox(WarningBox box) {
  std::lock_guard lock(Hooks().mutex);
  Hooks().warningBox = std::move(box);
}

void N8PxPage::SetFirePanelReadHook(FirePanelReadHook hook) {
  std::lock_guard lock(Hooks().mutex);
  Hooks().firePanelRead = std::move(hook);
}

void N8PxPage::ShowWarning(const base::CWideString& textId) {
  const WarningBox box = CopyHook(&AppHooks::warningBox);
  if (box) RunOnUiThread([&] { box(GetOwner(), textId); });
}

kit::CControlUI* N8PxPage::CreateCustomControl(const base::CWideString& tag) {
  kit::CControlUI* control = PageBase::CreateCustomControl(tag);
  if (control != nullptr && tag.EqualsNoCase(u"FireMacroSettingPage_" + base::CWideString(Info().code))) {
    firePanel_ = control;
  }
  return control;
}

void N8PxPage::BindControls() {
  PageBase::BindControls();
  if (!traits_.deviceRoutines) return;
  device_callbacks::SetChangeHandler(GetFamily(), [this](const device_callbacks::ChangeReport& report) {
    DeviceChangedCallback(report.keyMode, report.dpiLevel);
  });
  if (GetFamily() == DeviceFamily::N8PA) {
    device_callbacks::SetResetHandler(
        [this](const device_callbacks::ResetReport& report) { DeviceResetCallback(report.status); });
  }
}

int32_t N8PxPage::ButtonCount() const { return MouseControls() != nullptr ? MouseControls()->ButtonCount() : 0; }

void N8PxPage::OnNotify(kit::TNotifyUI& msg) {
  // A mouse that went away will not report the end of its reset.
  if (msg.sender == nullptr && GetFamily() == DeviceFamily::N8PA &&
      msg.type.EqualsNoCase(Info().connectErrorNotification)) {
    EndReset_N8PA();
  }
  PageBase::OnNotify(msg);
}

void N8PxPage::ReadDeviceSettings() {
  if (!traits_.deviceRoutines) {
    PageBase::ReadDeviceSettings();
    return;
  }
  ReadDevice();
}

bool N8PxPage::ReadDevice() {
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  const DeviceFamily family = GetFamily();
  auto& state = DeviceState_N8PA;
  bool result = true;
  if (!dll.OpenDevice(family)) {
    connected = 0;
    result = false;
  } else {
    DeviceMacroSlots_N8PA.clear();
    FireRecords_N8PA.clear();
    UartLedTable_N8PA.clear();
    if (dll.Call_ReadDeviceData_N8PA(&state.uartLedVariant) == E_UNEXPECTED) {
      // The mouse holds no valid settings: it gets preset 1, resets and
      // arrives again; the page stays as it was until then. A mouse that
      // still has none after its preset is not written again and again.
      if (!presetForInvalidMouse_) {
        presetForInvalidMouse_ = true;
        LoadPresetConfig(0);
      }
      return false;
    }
    presetForInvalidMouse_ = false;
    const int32_t buttons = ButtonCount();
    // A failed read leaves the buffer as the operation left it.
    (void)dll.ReadKeyMode(family);
    dll.ReadDeviceMacros(family);
    (void)dll.ReadFireKeyData(family);
    (void)dll.ReadButtonBindings(family, 0, buttons);
    (void)dll.ReadButtonBindings(family, 1, buttons);
    if (state.uartLedVariant != 0) {
      for (int32_t slot = 0; slot < N8PA_STRIP_FIRE_SLOT_COUNT; ++slot) (void)dll.ReadFireMacro(family, slot);
      dll.Call_Device_Get_Uart_Led_Voice_Control_N8PA(&state.voiceControl[0], &state.voiceControl[1],
                                                      &state.voiceControl[2]);
    } else {
      (void)dll.ReadButtonBindings(family, 2, buttons);
      for (int32_t slot = 0; slot < N8PX_FIRE_SLOT_COUNT; ++slot) (void)dll.ReadFireMacro(family, slot);
    }
    (void)dll.ReadCpiSettings(family);
    (void)dll.ReadReportRate(family);
    (void)dll.ReadLedSettings();
    dll.Call_Devcie_Get_Led_Mode_Data_N8PA(state.ledSwitches.data());
    // The fire panel shows slot 0 of the new records when its tab opens next.
    if (const FirePanelReadHook hook = CopyHook(&AppHooks::firePanelRead); hook && firePanel_ != nullptr) {
      RunOnUiThread([&] { hook(firePanel_); });
    }
    connected = 1;
    device_callbacks::RegisterChangeCallback(family);
  }
  RunOnUiThread([this] { RefreshPage(); });
  return result;
}

void N8PxPage::ApplyDeviceOperation(int32_t operationCode) {
  if (!traits_.deviceRoutines) return;
  RunOnUiThread([this] { SetDevicePanelEnabled(false); });
  // A rate change whose reset was never reported does not decide what the
  // report of this operation's reset reads.
  reportRatePending_ = false;
  bool resets = false;
  const bool ok = ApplyOperation(operationCode, resets);
  if (resets && ok) {
    // The panel waits for the reset report; arrivals wait meanwhile.
    BeginReset_N8PA();
    return;
  }
  RunOnUiThread([this] { SetDevicePanelEnabled(true); });
}

bool N8PxPage::ApplyOperation(int32_t code, bool& resets) {
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  const DeviceFamily family = GetFamily();
  auto& state = DeviceState_N8PA;
  for (int index = 0; index < kPresetCount; ++index) {
    if (code == 0 || code != traits_.presetOperations[static_cast<size_t>(index)]) continue;
    resets = true;
    device_callbacks::RegisterResetCallback();
    return LoadPresetConfig(index);
  }
  switch (static_cast<N8PxOp>(code)) {
    case N8PxOp::KeyMode:
      return dll.WriteKeyMode(family);
    case N8PxOp::DpiLevel:
      return dll.WriteCpiLevel(family, selectedDpiLevel);
    case N8PxOp::ButtonBinding:
      return dll.WriteButtonBinding(family, state.profile, selectedButton);
    case N8PxOp::FireKey1:
    case N8PxOp::FireKey2:
    case N8PxOp::FireKey3:
      return WriteFireKey(code - static_cast<int32_t>(N8PxOp::FireKey1));
    case N8PxOp::ReportRate:
      resets = true;
      // Armed before the write, so a quick report is not missed.
      device_callbacks::RegisterResetCallback();
      if (!dll.WriteReportRate(family)) return false;
      reportRatePending_ = true;
      return true;
    case N8PxOp::LedBreath:
      return dll.WriteLedBreath(family);
    case N8PxOp::Export:
      return ExportDeviceImage();
    case N8PxOp::Import:
      resets = true;
      device_callbacks::RegisterResetCallback();
      return ImportDeviceImage(0);
    default:
      break;
  }
  if (!traits_.ledStrip) return false;
  switch (static_cast<N8PxOp>(code)) {
    case N8PxOp::N8PA_LedStripEntry: {
      // The entry the LED-strip panel shows.
      const UartLedEdit_N8PA* strip = UartLedEdit_N8PA::Instance();
      const int32_t entry = strip != nullptr ? static_cast<int32_t>(strip->currentEntry) : -1;
      if (entry < 0 || entry >= static_cast<int32_t>(UartLedTable_N8PA.size())) return false;
      return dll.WriteUartLedZone(entry);
    }
    case N8PxOp::N8PA_VoiceControl:
      return dll.Call_Device_Set_Uart_Led_Voice_Control_N8PA(state.voiceControl[0], state.voiceControl[1],
                                                             state.voiceControl[2]) == 0;
    case N8PxOp::N8PA_LedPower:
      // The mouse keeps the power flag inverted (the read turns it round too).
      return dll.Call_Devcie_Set_LED_Power_N8PA(state.ledPower != 0 ? 0 : 1) == 0;
    default:
      return false;
  }
}

void N8PxPage::DeviceChangedCallback(int32_t profile, int32_t dpiLevel) {
  auto& state = DeviceState_N8PA;
  if (profile != state.profile) {
    state.profile = profile;
    ResetTabImages();
    ShowProfileKeys();
  }
  if (dpiLevel != state.currentDpi) {
    state.currentDpi = dpiLevel;
    platform::SleepMs(kSettleMs);
    ShowDpiLevels();
  }
}

void N8PxPage::DeviceResetCallback(int32_t status) {
  if (status != 0) return;
  EndReset_N8PA();
  if (reportRatePending_) {
    reportRatePending_ = false;
    (void)DLLFunctionManager::GetInstance().ReadReportRate(GetFamily());
    RefreshPage();
    return;
  }
  ReadDeviceSettings();
}

bool N8PxPage::LoadPresetConfig(int index) {
  if (const auto path = PresetPath(GetFamily(), index)) filePath = *path;
  ResetPointerSettings();
  return ImportDeviceImage(1);
}

bool N8PxPage::ExportDeviceImage() {
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  if (!dll.OpenDevice(GetFamily())) return false;
  std::vector<uint8_t> image(Info().imageSize, 0);
  const int32_t saved = dll.Call_EEPROM_Save_Configuration_N8PA(image.data());
  platform::SleepMs(kSettleMs);
  if (saved != 0) return false;
  return WriteWholeFile(filePath, image.data(), image.size());
}

bool N8PxPage::ImportDeviceImage(int32_t presetFlag) {
  const auto image = ReadWholeFile(filePath);
  if (!image) return false;
  if (image->size() != Info().imageSize) {
    // Not one of the mouse's images: writing it would overwrite the mouse's
    // settings with whatever the file holds.
    ShowWarning(u"*083");
    return false;
  }
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  if (!dll.OpenDevice(GetFamily())) return false;
  return dll.Call_EEPROM_Write_Configuration_N8PA(image->data(), presetFlag) == 0;
}

bool N8PxPage::WriteFireKey(int k) {
  if (k < 0 || k >= 3) return false;
  long shots = 0;
  long time = 0;
  bool continuous = false;
  RunOnUiThread([&] {
    if (auto* edit = FindOwn<kit::CEditUI>(Name(u"result_fire_count%d", k + 1))) shots = edit->GetText().ToLong();
    if (auto* edit = FindOwn<kit::CEditUI>(Name(u"result_fire_time%d", k + 1))) time = edit->GetText().ToLong();
    if (auto* box = FindOwn<kit::CCheckBoxUI>(Name(u"result_fire_continue%d", k + 1))) continuous = box->IsChecked();
  });
  // A fire key shoots at least twice: a lower count is neither stored nor
  // sent (the mouse would take it as count -1).
  if (shots < 2) return false;
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  const DeviceFamily family = GetFamily();
  auto& state = DeviceState_N8PA;
  FireKeySetting& key = state.fireKeys[static_cast<size_t>(k)];
  const auto count = static_cast<int32_t>(shots - 1);
  bool ok = true;
  const int profiles = state.uartLedVariant != 0 ? 2 : 3;
  const size_t buttons = ButtonTables_N8PA[0].size();
  for (int p = 0; p < profiles; ++p) {
    ButtonTable& table = ButtonTables_N8PA[static_cast<size_t>(p)];
    for (size_t i = 0; i < buttons && i < table.size(); ++i) {
      ButtonBinding* binding = table[i].get();
      if (binding == nullptr || binding->type != kFireKeyBindingType) continue;
      if ((binding->b1 & 0x0F) != key.count || (binding->b2 << 8 | binding->b3) == 0) continue;
      binding->b1 = static_cast<uint8_t>((count & 0x0F) | 0x10 | (continuous ? 0x80 : 0));
      binding->b2 = static_cast<uint8_t>(time >> 8);
      binding->b3 = static_cast<uint8_t>(time & 0xFF);
      ok = dll.WriteButtonBinding(family, p, static_cast<int32_t>(i)) && ok;
    }
  }
  key.count = count;
  key.time = static_cast<int32_t>(time);
  return dll.WriteFireKeyData(family, k) && ok;
}

}  // namespace pages
