#include "pages/N8PxPage.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "device/ColourWord.h"
#include "device/DLLFunctionManager.h"
#include "device/DeviceCallbacks.h"
#include "device/SettingsBuffers.h"
#include "input/PointerSettings.h"
#include "kit/Combo.h"
#include "kit/Controls.h"
#include "kit/PaintManager.h"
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
  FirePanelOpenHook firePanelOpen;
  KeyAssignDialog keyAssignDialog;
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

template <class Hook>
void StoreHook(Hook AppHooks::*member, Hook hook) {
  std::lock_guard lock(Hooks().mutex);
  Hooks().*member = std::move(hook);
}

// Limits of the fire key edits while the user types.
constexpr long kMostShots = 15;
constexpr long kLongestFireTime = 4096;
// A fire key shoots at least twice.
constexpr long kFewestShots = 2;

// The LED effect options, in `ledMode` order.
constexpr std::array<std::u16string_view, 7> kLedModeOptions = {
    u"result_LED_mode_DPI_color_breath",
    u"result_LED_mode_Colorful_light",
    u"result_LED_mode_rainbow",
    u"result_LED_mode_flow_light",
    u"result_LED_mode_waltz",
    u"result_LED_mode_4_seasons",
    u"result_LED_mode_off",
};
constexpr std::array<TabLabel, 3> kProfileLabels = {TabLabel::Profile1, TabLabel::Profile2, TabLabel::Profile3};
constexpr int kButtonsTab = 0;
constexpr int kLedStripTab = 3;
constexpr int kLedTab = 4;

template <DeviceFamily F>
N8PxSettings SettingsOf() {
  auto& buffers = BuffersOf<F>();
  auto& state = buffers.deviceState;
  int32_t* sevenFireSlots = nullptr;
  if constexpr (requires { state.sevenFireSlots; }) sevenFireSlots = &state.sevenFireSlots;
  return N8PxSettings{.profile = state.profile,
                      .dpiCount = state.dpiCount,
                      .currentDpi = state.currentDpi,
                      .reportRate = state.reportRate,
                      .ledMode = state.ledMode,
                      .ledSpeed = state.ledSpeed,
                      .ledBrightness = state.ledBrightness,
                      .fireKeys = state.fireKeys,
                      .fireContinue = state.fireContinue,
                      .fireTabVisible = state.fireTabVisible,
                      .sevenFireSlots = sevenFireSlots,
                      .buttonTables = buffers.buttonTables,
                      .dpiTable = buffers.dpiTable};
}

}  // namespace

N8PxSettings N8PxSettingsOf(DeviceFamily family) {
  switch (family) {
    case DeviceFamily::N8PC:
      return SettingsOf<DeviceFamily::N8PC>();
    case DeviceFamily::N8RB:
      return SettingsOf<DeviceFamily::N8RB>();
    default:
      return SettingsOf<DeviceFamily::N8PA>();
  }
}

template <typename T>
T* N8PxPage::Get(const base::CWideString& name) const {
  const kit::CPaintManagerUI* manager = GetManager();
  return manager != nullptr ? dynamic_cast<T*>(manager->FindControlByName(name)) : nullptr;
}

N8PxPage::N8PxPage(const N8PxTraits& traits, kit::CWindowWnd* owner)
    : PageBase(traits.family, owner, PageShape::Mouse(true, traits.ledStrip, traits.traceSeparator)),
      traits_(traits),
      settings_(N8PxSettingsOf(traits.family)) {}

N8PxPage::~N8PxPage() {
  if (!traits_.deviceRoutines) return;
  device_callbacks::SetChangeHandler(GetFamily(), {});
  if (GetFamily() == DeviceFamily::N8PA) device_callbacks::SetResetHandler({});
}

void N8PxPage::SetWarningBox(WarningBox box) { StoreHook(&AppHooks::warningBox, std::move(box)); }
void N8PxPage::SetFirePanelReadHook(FirePanelReadHook hook) { StoreHook(&AppHooks::firePanelRead, std::move(hook)); }
void N8PxPage::SetFirePanelOpenHook(FirePanelOpenHook hook) { StoreHook(&AppHooks::firePanelOpen, std::move(hook)); }
void N8PxPage::SetKeyAssignDialog(KeyAssignDialog dialog) { StoreHook(&AppHooks::keyAssignDialog, std::move(dialog)); }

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
  // The library opens the mouse with or without its rapid-fire keys as the
  // layout shows the rapid-fire tab.
  if (const auto* fire = Get(Name(u"fire_macro_Settings")); fire != nullptr && fire->IsOwnVisible()) {
    settings_.fireTabVisible = 1;
    if (settings_.sevenFireSlots != nullptr) *settings_.sevenFireSlots = fire->GetUserData() == u"7" ? 1 : 0;
  } else {
    settings_.fireTabVisible = 0;
  }
  RouteControls();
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
  if (profile != settings_.profile) {
    settings_.profile = profile;
    ResetTabImages();
    ShowProfileKeys();
  }
  if (dpiLevel != settings_.currentDpi) {
    settings_.currentDpi = dpiLevel;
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
    if (auto* edit = Get(Name(u"result_fire_count%d", k + 1))) shots = edit->GetText().ToLong();
    if (auto* edit = Get(Name(u"result_fire_time%d", k + 1))) time = edit->GetText().ToLong();
    if (auto* box = Get<kit::CCheckBoxUI>(Name(u"result_fire_continue%d", k + 1))) continuous = box->IsChecked();
  });
  // A fire key shoots at least twice: a lower count is neither stored nor
  // sent (the mouse would take it as count -1).
  if (shots < 2) return false;
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  const DeviceFamily family = GetFamily();
  FireKeySetting& key = settings_.fireKeys[static_cast<size_t>(k)];
  const auto count = static_cast<int32_t>(shots - 1);
  bool ok = true;
  // The LED-strip variant of the N8PA has no third key mode.
  const bool noThirdKeyMode = traits_.ledStrip && DeviceState_N8PA.uartLedVariant != 0;
  const size_t profiles = settings_.buttonTables.size() - (noThirdKeyMode ? 1 : 0);
  const size_t buttons = settings_.buttonTables.empty() ? 0 : settings_.buttonTables[0].size();
  for (size_t p = 0; p < profiles; ++p) {
    ButtonTable& table = settings_.buttonTables[p];
    for (size_t i = 0; i < buttons && i < table.size(); ++i) {
      ButtonBinding* binding = table[i].get();
      if (binding == nullptr || binding->type != kFireKeyBindingType) continue;
      if ((binding->b1 & 0x0F) != key.count || (binding->b2 << 8 | binding->b3) == 0) continue;
      binding->b1 = static_cast<uint8_t>((count & 0x0F) | 0x10 | (continuous ? 0x80 : 0));
      binding->b2 = static_cast<uint8_t>(time >> 8);
      binding->b3 = static_cast<uint8_t>(time & 0xFF);
      ok = dll.WriteButtonBinding(family, static_cast<int32_t>(p), static_cast<int32_t>(i)) && ok;
    }
  }
  key.count = count;
  key.time = static_cast<int32_t>(time);
  return dll.WriteFireKeyData(family, k) && ok;
}

// --- The controls ------------------------------------------------------------

void N8PxPage::RouteControls() {
  using namespace kit::notify;
  MousePageControls* mouse = MouseControls();
  if (mouse == nullptr) return;

  for (int32_t p = 0; p < 3; ++p) {
    Route(kClick, Name(u"profile%d", p + 1), [this, p](kit::TNotifyUI&) {
      ShowProfile(p);
      ResetTabImages();
      MouseControls()->ShowSelected(kProfileLabels[static_cast<size_t>(p)]);
      SendWrite(N8PxOp::KeyMode);
    });
    Route(kSelectChanged, Name(u"option_profile%d", p + 1), [this, p](kit::TNotifyUI&) {
      settings_.profile = p;
      ShowProfileKeys();
      SendWrite(N8PxOp::KeyMode);
    });
  }
  Route(kClick, Name(u"profile"), [this](kit::TNotifyUI&) {
    if (SettingsSwitch() != nullptr) SettingsSwitch()->SelectTab(kButtonsTab);
    ShowProfileKeys();
    ResetTabImages();
    MouseControls()->ShowPushedImage(TabLabel::SingleProfile, false);
  });
  Route(kClick, Name(u"led_Settings"), [this](kit::TNotifyUI&) { OpenLedTab(); });

  for (int index = 0; index < kPresetCount; ++index) {
    const int32_t code = traits_.presetOperations[static_cast<size_t>(index)];
    if (code == 0) continue;
    Route(kClick, Name(u"reset_data") + base::CWideString::Format(u"_%d", index + 1),
          [this, code](kit::TNotifyUI&) { SendWriteCode(code); });
  }
  Route(kClick, Name(u"save_data"), [this](kit::TNotifyUI&) { MouseControls()->AskExportPath(filePath); });
  Route(kClick, Name(u"import_data"), [this](kit::TNotifyUI&) { MouseControls()->AskImportPath(filePath); });

  for (int32_t rate = 1; rate <= 4; ++rate) {
    Route(kClick, Name(u"result_report_icon_rate%d", rate),
          [this, rate](kit::TNotifyUI&) { ClickReportRateIcon(rate); });
    Route(kSelectChanged, Name(u"result_report_rate%d", rate), [this, rate](kit::TNotifyUI&) {
      settings_.reportRate = rate - 1;
      SendWrite(N8PxOp::ReportRate);
    });
  }

  for (int32_t n = 1; n <= mouse->ButtonCount(); ++n) {
    const auto index = static_cast<size_t>(n - 1);
    Route(kClick, mouse->KeyCaptionName(n), [this, n, index](kit::TNotifyUI&) {
      ButtonBinding* binding = BindingAt(index);
      if (binding == nullptr) return;
      MouseControls()->SwapKeyIcon(false, n);
      OpenKeyAssignDialog(*binding, MouseControls()->KeyCaptionName(n));
    });
    Route(kClick, mouse->KeyIconName(n), [this, n, index](kit::TNotifyUI&) {
      if (ButtonBinding* binding = BindingAt(index)) OpenKeyAssignDialog(*binding, MouseControls()->KeyCaptionName(n));
    });
  }

  for (int32_t level = 1; level <= static_cast<int32_t>(kDpiLevelCount); ++level) {
    Route(kSelectChanged, Name(u"result_DPI%d_check", level),
          [this, level](kit::TNotifyUI&) { SelectDpiLevel(level); });
    Route(kValueChanged, Name(u"result_DPI%d_slider", level),
          [this, level](kit::TNotifyUI&) { ApplyDpiSlider(level); });
    Route(kClick, Name(u"result_DPI%d_color", level), [this, level](kit::TNotifyUI&) { PickDpiColour(level); });
  }
  Route(kItemSelect, Name(u"result_DPI_count_setting"), [this](kit::TNotifyUI& msg) {
    if (const auto* combo = dynamic_cast<const kit::CComboUI*>(msg.sender))
      ChangeDpiCount(combo->GetCurrentSelection());
  });

  for (int32_t mode = 0; mode < static_cast<int32_t>(kLedModeOptions.size()); ++mode) {
    Route(kSelectChanged, Name(kLedModeOptions[static_cast<size_t>(mode)]), [this, mode](kit::TNotifyUI&) {
      settings_.ledMode = mode;
      SendWrite(N8PxOp::LedBreath);
    });
  }
  Route(kSelectChanged, Name(u"result_LED_light_all"), [this](kit::TNotifyUI&) {
    settings_.ledBrightness = 1;
    SendWrite(N8PxOp::LedBreath);
  });
  Route(kSelectChanged, Name(u"result_LED_light_half"), [this](kit::TNotifyUI&) {
    settings_.ledBrightness = 0;
    SendWrite(N8PxOp::LedBreath);
  });
  Route(kValueChanged, Name(u"result_mode_speed"), [this](kit::TNotifyUI& msg) {
    if (const auto* slider = dynamic_cast<const kit::CProgressUI*>(msg.sender)) settings_.ledSpeed = slider->GetValue();
    SendWrite(N8PxOp::LedBreath);
  });

  for (int32_t key = 0; key < 3; ++key) {
    const auto op = static_cast<N8PxOp>(static_cast<int32_t>(N8PxOp::FireKey1) + key);
    Route(kSelectChanged, Name(u"result_fire_continue%d", key + 1), [this, key, op](kit::TNotifyUI& msg) {
      const auto* box = dynamic_cast<const kit::COptionUI*>(msg.sender);
      settings_.fireContinue[static_cast<size_t>(key)] = box != nullptr && box->IsSelected() ? 1 : 0;
      SendWrite(op);
    });
    Route(kTextChanged, Name(u"result_fire_count%d", key + 1),
          [this](kit::TNotifyUI& msg) { LimitFireEdit(msg, kMostShots); });
    Route(kTextChanged, Name(u"result_fire_time%d", key + 1),
          [this](kit::TNotifyUI& msg) { LimitFireEdit(msg, kLongestFireTime); });
    Route(kKillFocus, Name(u"result_fire_count%d", key + 1),
          [this, key](kit::TNotifyUI& msg) { LeaveFireCount(key, msg); });
    Route(kKillFocus, Name(u"result_fire_time%d", key + 1), [this, op](kit::TNotifyUI&) { SendWrite(op); });
  }
}

ButtonBinding* N8PxPage::BindingAt(size_t index) const {
  const std::span<ButtonTable> tables = settings_.buttonTables;
  if (tables.empty() || index >= tables[0].size()) return nullptr;
  if (settings_.profile < 0 || static_cast<size_t>(settings_.profile) >= tables.size()) return nullptr;
  const ButtonTable& table = tables[static_cast<size_t>(settings_.profile)];
  return index < table.size() ? table[index].get() : nullptr;
}

void N8PxPage::ShowSettings() {
  ResetTabImages();
  ShowProfileKeys();
  ShowFireSettings();
  ShowDpiLevels();
  ShowPointerSettings();
  ShowLedSettings();
}

void N8PxPage::ShowProfile(int32_t profile) {
  if (SettingsSwitch() != nullptr) SettingsSwitch()->SelectTab(kButtonsTab);
  settings_.profile = profile;
  ShowProfileKeys();
}

void N8PxPage::ShowProfileKeys() {
  MousePageControls* mouse = MouseControls();
  if (mouse == nullptr) return;
  const size_t buttons = settings_.buttonTables.empty() ? 0 : settings_.buttonTables[0].size();
  for (size_t i = 0; i < buttons; ++i) {
    kit::CControlUI* caption = Get(mouse->KeyCaptionName(static_cast<int32_t>(i + 1)));
    const ButtonBinding* binding = BindingAt(i);
    if (caption != nullptr && binding != nullptr) {
      caption->SetText(traits_.assignmentText(binding->type, binding->b1, binding->b2, binding->b3));
    }
  }
  const int32_t profile = settings_.profile;
  if (mouse->SingleProfileMode()) {
    mouse->ShowSelected(TabLabel::SingleProfile);
    if (auto* option = Get<kit::COptionUI>(Name(u"option_profile%d", profile + 1))) option->SetSelected(true, false);
  } else if (profile >= 0 && profile < static_cast<int32_t>(kProfileLabels.size())) {
    mouse->ShowSelected(kProfileLabels[static_cast<size_t>(profile)]);
  }
  if (SettingsSwitch() != nullptr) SettingsSwitch()->SelectTab(kButtonsTab);
}

void N8PxPage::ShowFireSettings() {
  for (size_t k = 0; k < settings_.fireKeys.size(); ++k) {
    const FireKeySetting& key = settings_.fireKeys[k];
    const auto number = static_cast<int32_t>(k + 1);
    if (auto* box = Get<kit::CCheckBoxUI>(Name(u"result_fire_continue%d", number))) {
      box->SetChecked(key.continueFlag != 0, false);
    }
    settings_.fireContinue[k] = key.continueFlag;
    if (auto* count = Get(Name(u"result_fire_count%d", number)))
      count->SetText(base::CWideString::Format(u"%d", key.count + 1));
    if (auto* time = Get(Name(u"result_fire_time%d", number)))
      time->SetText(base::CWideString::Format(u"%d", key.time));
  }
}

void N8PxPage::ShowDpiLevelsInUse() {
  const int32_t levels = static_cast<int32_t>(std::min(settings_.dpiTable.size(), kDpiLevelCount));
  for (int32_t level = 1; level <= levels; ++level) {
    const bool inUse = level <= settings_.dpiCount;
    for (std::u16string_view pattern : {u"result_DPI%d_check", u"result_DPI%d_slider", u"result_DPI%d_color"}) {
      if (kit::CControlUI* control = Get(Name(pattern, level))) control->SetEnabled(inUse);
    }
    auto* check = Get<kit::COptionUI>(Name(u"result_DPI%d_check", level));
    if (check != nullptr && MouseControls()->IsActiveDpiLevel(level, settings_.currentDpi)) {
      check->SetSelected(true, false);
    }
  }
}

void N8PxPage::ShowDpiLevels() {
  MousePageControls* mouse = MouseControls();
  if (mouse == nullptr) return;
  ShowDpiLevelsInUse();
  const std::vector<DpiLevelPtr_N8Px>& table = settings_.dpiTable;
  const int32_t levels = static_cast<int32_t>(std::min(table.size(), kDpiLevelCount));
  for (int32_t level = 1; level <= levels; ++level) {
    auto* slider = Get<kit::CProgressUI>(Name(u"result_DPI%d_slider", level));
    const DpiLevel_N8Px* entry = table[static_cast<size_t>(level - 1)].get();
    if (entry == nullptr) continue;
    if (slider != nullptr) slider->SetValue(entry->value);
    mouse->ShowDpiValueText(level, entry->value);
    mouse->ShowDpiColour(level, PackColourWord(static_cast<uint8_t>(entry->red), static_cast<uint8_t>(entry->green),
                                               static_cast<uint8_t>(entry->blue)));
  }
  if (auto* combo = Get<kit::CComboUI>(Name(u"result_DPI_count_setting"))) {
    combo->SetInternalVisible(true);
    combo->SelectItemAt(mouse->ItemOfDpiCount(settings_.dpiCount));
  }
  if (auto* option = Get<kit::COptionUI>(Name(u"result_report_rate%d", settings_.reportRate + 1));
      option != nullptr && option->IsEnabled()) {
    option->SetSelected(true, false);
  }
  // Every other icon in its own look, so a rate read anew never leaves the
  // icon of the rate before it looking selected too.
  const int32_t shown = settings_.reportRate + 1;
  for (int32_t rate = 1; rate <= 4; ++rate) {
    if (rate != shown) ShowReportRateIcon(0, rate, GetFamily(), GetManager());
  }
  ShowReportRateIcon(shown, -1, GetFamily(), GetManager());
}

void N8PxPage::ShowPointerSettings() {
  if (MouseControls() != nullptr) MouseControls()->ShowPointerSettings();
}

void N8PxPage::ShowLedSettings() {
  if (auto* option = Get<kit::COptionUI>(
          Name(settings_.ledBrightness != 0 ? u"result_LED_light_all" : u"result_LED_light_half"))) {
    option->SetSelected(true, true);
  }
  if (settings_.ledMode >= 0 && settings_.ledMode < static_cast<int32_t>(kLedModeOptions.size())) {
    if (auto* option = Get<kit::COptionUI>(Name(kLedModeOptions[static_cast<size_t>(settings_.ledMode)]))) {
      option->SetSelected(true, true);
    }
  }
  if (auto* slider = Get<kit::CProgressUI>(Name(u"result_mode_speed"))) slider->SetValue(settings_.ledSpeed);
}

void N8PxPage::OpenKeyAssignDialog(ButtonBinding& binding, const base::CWideString& captionName) {
  const KeyAssignDialog dialog = CopyHook(&AppHooks::keyAssignDialog);
  if (!dialog || !dialog(GetOwner(), GetFamily(), binding)) return;
  if (kit::CControlUI* caption = Get(captionName)) {
    caption->SetText(traits_.assignmentText(binding.type, binding.b1, binding.b2, binding.b3));
  }
  selectedButton = binding.buttonIndex;
  SendWrite(N8PxOp::ButtonBinding);
}

void N8PxPage::ClickReportRateIcon(int32_t rate) {
  if (settings_.reportRate == rate - 1) return;
  ShowReportRateIcon(rate, settings_.reportRate + 1, GetFamily(), GetManager());
  settings_.reportRate = rate - 1;
  SendWrite(N8PxOp::ReportRate);
}

void N8PxPage::SendDpiColourNotice() {
  if (GetManager() != nullptr) {
    GetManager()->SendNotification(nullptr, base::CWideString(kNotifyChangeDpiColor_N8PA), 0, 2, true);
  }
}

void N8PxPage::SelectDpiLevel(int32_t level) {
  if (Get(Name(u"result_DPI%d_check", level)) == nullptr || MouseControls() == nullptr) return;
  settings_.currentDpi = MouseControls()->CurrentDpiOfLevel(level);
  selectedDpiLevel = -1;
  if (traits_.ledStrip) SendDpiColourNotice();
  SendWrite(N8PxOp::DpiLevel);
}

void N8PxPage::ChangeDpiCount(int32_t item) {
  MousePageControls* mouse = MouseControls();
  if (mouse == nullptr || item < 0) return;
  settings_.dpiCount = mouse->DpiCountOfItem(item);
  settings_.currentDpi = settings_.dpiCount;
  ShowDpiLevelsInUse();
  selectedDpiLevel = -1;
  SendWrite(N8PxOp::DpiLevel);
  if (traits_.ledStrip) SendDpiColourNotice();
}

void N8PxPage::ApplyDpiSlider(int32_t level) {
  const auto* slider = Get<kit::CProgressUI>(Name(u"result_DPI%d_slider", level));
  if (slider == nullptr || level < 1 || static_cast<size_t>(level) > settings_.dpiTable.size()) return;
  DpiLevel_N8Px* entry = settings_.dpiTable[static_cast<size_t>(level - 1)].get();
  if (entry == nullptr) return;
  entry->value = slider->GetValue();
  MouseControls()->ShowDpiValueText(level, entry->value);
  selectedDpiLevel = level;
  SendWrite(N8PxOp::DpiLevel);
}

void N8PxPage::PickDpiColour(int32_t level) {
  if (MouseControls() == nullptr || !MouseControls()->PickDpiColour(level)) return;
  selectedDpiLevel = level;
  SendWrite(N8PxOp::DpiLevel);
  if (traits_.ledStrip && MouseControls()->IsActiveDpiLevel(level, settings_.currentDpi) &&
      DeviceState_N8PA.uartLedVariant == 1) {
    SendDpiColourNotice();
  }
}

void N8PxPage::OpenLedTab() {
  MousePageControls* mouse = MouseControls();
  if (mouse == nullptr) return;
  mouse->ResetTabImages();
  mouse->ShowPushedImage(TabLabel::Led, true);
  const bool strip = traits_.ledStrip && DeviceState_N8PA.uartLedVariant != 0;
  if (SettingsSwitch() != nullptr) SettingsSwitch()->SelectTab(strip ? kLedStripTab : kLedTab);
  if (strip) {
    if (UartLedEdit_N8PA* panel = UartLedEdit_N8PA::Instance()) panel->ShowDeviceState();
  }
}

void N8PxPage::OnTabShown(TabLabel label) {
  if (label != TabLabel::Fire || firePanel_ == nullptr) return;
  if (const FirePanelOpenHook hook = CopyHook(&AppHooks::firePanelOpen)) hook(firePanel_);
}

void N8PxPage::LimitFireEdit(kit::TNotifyUI& msg, long limit) {
  const base::CWideString text = msg.sender->GetText();
  if (text.IsEmpty()) return;
  const long value = text.ToLong();
  if (value > limit || value < 0) msg.sender->SetText(base::CWideString::Format(u"%ld", limit));
}

void N8PxPage::LeaveFireCount(int32_t key, kit::TNotifyUI& msg) {
  // The mouse holds no count below two: the edit never shows one.
  if (msg.sender->GetText().ToLong() < kFewestShots) {
    msg.sender->SetText(base::CWideString::Format(u"%ld", kFewestShots));
  }
  SendWrite(static_cast<N8PxOp>(static_cast<int32_t>(N8PxOp::FireKey1) + key));
}

}  // namespace pages
