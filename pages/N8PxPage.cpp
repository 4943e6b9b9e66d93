#include "pages/N8PxPage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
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
#include "platform/Clock.h"
#include "platform/Files.h"
#include "storage/MacroFiles.h"

namespace pages {

namespace {

// A binding that fires like a fire key (its b1 holds the key's count).
constexpr uint8_t kFireKeyBindingType = 6;
// The mouse takes this long to settle after an image save or a level change.
constexpr uint32_t kSettleMs = 100;

// Limits of the fire key edits while the user types.
constexpr long kMostShots = 15;
constexpr long kLongestFireTime = 4096;
// A fire key shoots at least twice, at least a time unit apart.
constexpr long kFewestShots = 2;
constexpr long kShortestFireTime = 1;

constexpr std::array<TabLabel, 3> kProfileLabels = {TabLabel::Profile1, TabLabel::Profile2, TabLabel::Profile3};
constexpr int kButtonsTab = 0;
constexpr int kLedStripTab = 3;
constexpr int kLedTab = 4;

// A read plan step that runs while the page reads the rate again after its
// reset report, outside the device's own codes.
constexpr int32_t kReadReportRateOp = -2;

// The effect number an option's user data names: a decimal number, else 0.
int32_t DecimalOrZero(const base::CWideString& text) {
  const std::u16string_view digits = text.Str();
  if (digits.empty() || digits.size() > 9) return 0;
  int32_t value = 0;
  for (const char16_t c : digits) {
    if (c < u'0' || c > u'9') return 0;
    value = value * 10 + (c - u'0');
  }
  return value;
}

}  // namespace

const N8PxTraits& N8PxTraitsOf(DeviceFamily family) {
  for (const N8PxTraits& traits : kN8PxTraits) {
    if (traits.family == family) return traits;
  }
  std::fprintf(stderr, "N8PxTraitsOf: family %d is no N8Px family\n", static_cast<int>(family));
  std::abort();
}

int32_t N8PxPage::FireKeyArg(int32_t shots, int32_t time, bool continuous) {
  return (shots & 0xFF) | (time & 0xFFFF) << 8 | (continuous ? 1 : 0) << 24;
}

template <typename T>
T* N8PxPage::Get(const base::CWideString& name) const {
  const kit::CPaintManagerUI* manager = GetManager();
  return manager != nullptr ? dynamic_cast<T*>(manager->FindControlByName(name)) : nullptr;
}

N8PxPage::N8PxPage(const N8PxTraits& traits, kit::CWindowWnd* owner, PageServices services)
    : MousePage(traits.family, owner, PageShape::Mouse(true, traits.ledStrip, traits.traceSeparator), std::move(services)),
      traits_(traits),
      view_(device::N8PxViewOf(traits.family)) {}

N8PxPage::~N8PxPage() {
  device_callbacks::SetChangeHandler(GetFamily(), {});
  if (traits_.resetReport) device_callbacks::SetResetHandler({});
}

void N8PxPage::BindControls() {
  MousePage::BindControls();
  // The library opens the mouse with or without its rapid-fire keys as the
  // layout shows the rapid-fire tab.
  if (const auto* fire = Get(Name(u"fire_macro_Settings")); fire != nullptr && fire->IsOwnVisible()) {
    view_.fireTabVisible = 1;
    if (view_.sevenFireSlots != nullptr) *view_.sevenFireSlots = fire->GetUserData() == u"7" ? 1 : 0;
  } else {
    view_.fireTabVisible = 0;
  }
  BindLedOptions();
  RouteControls();
  device_callbacks::SetChangeHandler(GetFamily(), [this](const device_callbacks::ChangeReport& report) {
    DeviceChangedCallback(report.keyMode, report.dpiLevel);
  });
  if (traits_.resetReport) {
    device_callbacks::SetResetHandler(
        [this](const device_callbacks::ResetReport& report) { DeviceResetCallback(report.status); });
  }
}

int32_t N8PxPage::KeyModeCount() const {
  const N8PxReadPlan& plan = traits_.readPlan;
  const bool strip = view_.LedStripVariant() && plan.stripBindingTables != 0;
  return strip ? plan.stripBindingTables : plan.bindingTables;
}

int32_t N8PxPage::ButtonCount() const { return MouseControls() != nullptr ? MouseControls()->ButtonCount() : 0; }

void N8PxPage::OnNotify(kit::TNotifyUI& msg) {
  // A mouse that went away will not report the end of its reset.
  if (msg.sender == nullptr && traits_.resetReport && msg.type.EqualsNoCase(Info().connectErrorNotification)) {
    EndDeviceReset(GetFamily());
  }
  PageBase::OnNotify(msg);
}

DevicePage::DeviceWait N8PxPage::Awaits() const {
  if (traits_.resetReport && DeviceResetting(GetFamily())) {
    return {.kind = Wait::ResetReport, .serial = DeviceResetSerial(GetFamily())};
  }
  if (awaitingRestart_) return {.kind = Wait::Restart, .serial = restartSerial_.Load()};
  return {};
}

void N8PxPage::GiveUpWait() {
  if (traits_.resetReport) EndDeviceReset(GetFamily());
}

void N8PxPage::ReadDeviceSettings() { ReadDevice(); }

void N8PxPage::BindLedOptions() {
  ledOptions_.clear();
  for (const N8PxLedOption& option : traits_.ledOptions) {
    const base::CWideString name = Name(option.name);
    auto* control = Get<kit::COptionUI>(name);
    int32_t mode = option.mode;
    if (mode == kLedModeFromUserData) mode = control != nullptr ? DecimalOrZero(control->GetUserData()) : 0;
    ledOptions_.push_back({name, mode, control});
  }
  if (!traits_.ledEffectNameControl.empty()) {
    if (const kit::CControlUI* control = Get(Name(traits_.ledEffectNameControl))) {
      ledEffectName_ = control->GetUserData();
    }
  }
}

bool N8PxPage::ReadDevice() {
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  const DeviceFamily family = GetFamily();
  const N8PxReadPlan& plan = traits_.readPlan;
  bool result = true;
  // Whatever it finds, the mouse restarted by a write has been looked for.
  awaitingRestart_ = false;
  // Also when the mouse is absent: the open itself comes after the wait. A
  // closing window cuts it short, and nobody will see the read.
  if (plan.settleBeforeReadMs != 0 && !WaitUnlessClosing(plan.settleBeforeReadMs)) return false;
  if (!dll.OpenDevice(family)) {
    connected = 0;
    result = false;
  } else {
    // The macro mirror is not emptied here: the macro read keeps the
    // entries of the macros the mouse still holds.
    view_.ClearFireRecords();
    if (view_.uartLedTable != nullptr) view_.uartLedTable->clear();
    if (dll.ReadDeviceData(family) == E_UNEXPECTED) {
      // The mouse holds no valid settings. Until a read succeeds the page
      // keeps its values but shows that no mouse answers; so where an import
      // needs a connected page, what is offered now is not written. Otherwise
      // the mouse gets the image, resets and arrives again, and is read then.
      // A mouse that still has none afterwards is not written again and again.
      connected = 0;
      if (!presetForInvalidMouse_) {
        presetForInvalidMouse_ = true;
        OfferImageForInvalidMouse();
      }
      RunOnUiThread([this] { RefreshPage(); });
      return false;
    }
    presetForInvalidMouse_ = false;
    const int32_t buttons = ButtonCount();
    const bool strip = view_.LedStripVariant() && plan.stripBindingTables != 0;
    const int32_t tables = strip ? plan.stripBindingTables : plan.bindingTables;
    const int32_t fireRecords = strip ? plan.stripFireRecords : plan.fireRecords;
    // A failed read leaves the buffer as the operation left it.
    (void)dll.ReadKeyMode(family);
    dll.ReadDeviceMacros(family);
    (void)dll.ReadFireKeyData(family);
    for (int32_t table = 0; table < tables; ++table) (void)dll.ReadButtonBindings(family, table, buttons);
    for (int32_t slot = 0; slot < fireRecords; ++slot) (void)dll.ReadFireMacro(family, slot);
    if (strip) (void)dll.ReadVoiceControl();
    (void)dll.ReadCpiSettings(family);
    (void)dll.ReadReportRate(family);
    if (plan.led == N8PxLedRead::LedSettings) {
      (void)dll.ReadLedSettings();
      (void)dll.ReadLedSwitches();
    } else {
      (void)dll.ReadLedBreath(family, ledEffectName_.Str());
    }
    if (plan.comboKeys) (void)dll.ReadComboKeys();
    if (plan.randomTime) (void)dll.ReadRandomTime();
    connected = 1;
    device_callbacks::RegisterChangeCallback(family);
    // The panels show what was just read when their tabs open next.
    RunOnUiThread([this] { TellPanelsDeviceRead(); });
  }
  RunOnUiThread([this] { RefreshPage(); });
  return result;
}

void N8PxPage::ApplyDeviceOperation(const WriteRequest& request) {
  // A rate change whose reset was never reported does not decide what the
  // report of this operation's reset reads.
  if (request.op != kReadReportRateOp) reportRatePending_ = false;
  bool resets = false;
  const bool ok = ApplyOperation(request, resets);
  // The panel waits for the reset report; arrivals wait meanwhile.
  if (resets && ok && traits_.resetReport) BeginDeviceReset(GetFamily());
  // A mouse that restarts unreported is waited for until it arrives again.
  if (ok && std::ranges::find(traits_.restartOperations, static_cast<N8PxOp>(request.op)) !=
                traits_.restartOperations.end()) {
    restartSerial_.Increment();
    awaitingRestart_ = true;
    RunOnUiThread([this] { ShowDeviceLine(); });
  }
  if (!ok && IsSettingWrite(request)) ReportRefusedWrite(request);
}

bool N8PxPage::IsSettingWrite(const WriteRequest& request) const {
  switch (static_cast<N8PxOp>(request.op)) {
    case N8PxOp::KeyMode:
    case N8PxOp::DpiLevel:
    case N8PxOp::ButtonBinding:
    case N8PxOp::FireKey1:
    case N8PxOp::FireKey2:
    case N8PxOp::FireKey3:
    case N8PxOp::ReportRate:
    case N8PxOp::LedBreath:
      return true;
    default:
      return IsFamilySettingWrite(request);
  }
}

bool N8PxPage::IsImageWrite(const WriteRequest& request) const {
  if (request.op == static_cast<int32_t>(N8PxOp::Import)) return true;
  return std::ranges::any_of(traits_.presetOperations, [&request](N8PxOp preset) {
    return preset != N8PxOp::None && request.op == static_cast<int32_t>(preset);
  });
}

bool N8PxPage::ImageWritten(const WriteRequest& request, ImageWrite result) {
  if (result == ImageWrite::Refused) ReportRefusedWrite(request);
  return result == ImageWrite::Written;
}

void N8PxPage::ReadBackRefusedWrite(const WriteRequest& request) {
  // An image touches every setting: the whole device is read again.
  if (IsImageWrite(request)) {
    ReadDevice();
    return;
  }
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  const DeviceFamily family = GetFamily();
  // A read that fails too leaves the buffer as the write left it.
  switch (static_cast<N8PxOp>(request.op)) {
    case N8PxOp::KeyMode:
      (void)dll.ReadKeyMode(family);
      RunOnUiThread([this] {
        ResetTabImages();
        ShowProfileKeys();
      });
      return;
    case N8PxOp::ButtonBinding: {
      const int32_t keyMode = request.arg >> 16;
      if (keyMode >= 0 && keyMode < KeyModeCount()) (void)dll.ReadButtonBindings(family, keyMode, ButtonCount());
      // The captions only: the user stays where the write was asked for.
      RunOnUiThread([this] { ShowKeyModeCaptions(); });
      return;
    }
    case N8PxOp::FireKey1:
    case N8PxOp::FireKey2:
    case N8PxOp::FireKey3:
      // The key's write also rewrote the bindings that follow it.
      (void)dll.ReadFireKeyData(family);
      for (int32_t table = 0; table < KeyModeCount(); ++table) {
        (void)dll.ReadButtonBindings(family, table, ButtonCount());
      }
      RunOnUiThread([this] { ShowFireSettings(); });
      return;
    case N8PxOp::DpiLevel:
    case N8PxOp::ReportRate:
      // The rate shows among the DPI levels.
      (void)dll.ReadCpiSettings(family);
      (void)dll.ReadReportRate(family);
      RunOnUiThread([this] { ShowDpiLevels(); });
      return;
    default:
      break;
  }
  // The LED writes, the page's own and the family's.
  if (traits_.readPlan.led == N8PxLedRead::LedSettings) {
    (void)dll.ReadLedSettings();
    (void)dll.ReadLedSwitches();
  } else {
    (void)dll.ReadLedBreath(family, ledEffectName_.Str());
  }
  if (view_.LedStripVariant() && traits_.readPlan.stripBindingTables != 0) (void)dll.ReadVoiceControl();
  RunOnUiThread([this] {
    ShowLedSettings();
    // The LED-strip sub-page shows the zones just read; the other panels keep their state.
    if (SkinPanel* strip = Panel(PanelKind::LedStrip)) strip->OnDeviceRead();
  });
}

bool N8PxPage::ApplyOperation(const WriteRequest& request, bool& resets) {
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  const DeviceFamily family = GetFamily();
  const int32_t code = request.op;
  if (const int preset = PresetIndexOf(request); preset >= 0) {
    resets = true;
    if (traits_.resetReport) device_callbacks::RegisterResetCallback();
    return ImageWritten(request, LoadPresetConfig(preset));
  }
  if (code == kReadReportRateOp) {
    // Only the rate changed: the page stays on the tab and key mode it
    // shows (the mouse keeps its key mode across the reset, and reports
    // another through its change report).
    const bool read = dll.ReadReportRate(family);
    RunOnUiThread([this] { ShowReportRate(); });
    return read;
  }
  switch (static_cast<N8PxOp>(code)) {
    case N8PxOp::KeyMode:
      return dll.WriteKeyMode(family);
    case N8PxOp::DpiLevel:
      return dll.WriteCpiLevel(family, request.arg);
    case N8PxOp::ButtonBinding:
      return dll.WriteButtonBinding(family, request.arg >> 16, request.arg & 0xFFFF);
    case N8PxOp::FireKey1:
    case N8PxOp::FireKey2:
    case N8PxOp::FireKey3:
      return WriteFireKey(code - static_cast<int32_t>(N8PxOp::FireKey1), request.arg);
    case N8PxOp::ReportRate:
      resets = true;
      // Armed before the write, so a quick report is not missed.
      if (traits_.resetReport) device_callbacks::RegisterResetCallback();
      if (!dll.WriteReportRate(family)) return false;
      reportRatePending_ = true;
      return true;
    case N8PxOp::LedBreath:
      // Rate and effect; a brightness the family's library does not take stays on the page.
      return dll.WriteLedBreath(family, ledEffectName_.Str());
    case N8PxOp::Export:
      return ExportDeviceImage(request.path);
    case N8PxOp::Import:
      resets = true;
      if (traits_.resetReport) device_callbacks::RegisterResetCallback();
      return ImageWritten(request, ImportDeviceImage(request.path, 0));
    default:
      break;
  }
  return ApplyFamilyOperation(request);
}

void N8PxPage::DeviceResetCallback(int32_t status) {
  if (status != 0) return;
  EndDeviceReset(GetFamily());
  if (reportRatePending_) {
    reportRatePending_ = false;
    PageBase::SendWrite(kReadReportRateOp);
    return;
  }
  PageBase::SendWrite(kReadDeviceOp);
}

int N8PxPage::PresetIndexOf(const WriteRequest& request) const {
  const auto isPreset = [&](int index) {
    const N8PxOp preset = traits_.presetOperations[static_cast<size_t>(index)];
    return preset != N8PxOp::None && request.op == static_cast<int32_t>(preset);
  };
  if (request.arg >= 0 && request.arg < kPresetCount && isPreset(request.arg)) return request.arg;
  for (int index = 0; index < kPresetCount; ++index) {
    if (isPreset(index)) return index;
  }
  return -1;
}

N8PxPage::ImageWrite N8PxPage::LoadPresetConfig(int index) {
  const auto path = PresetPath(GetFamily(), index);
  const base::CWideString file = path ? *path : base::CWideString();
  // A preset file beside the program that is missing or damaged: named, so
  // the user knows what to restore; the mouse keeps what it holds. (A file
  // the user chose is another matter: ImportDeviceImage.)
  std::vector<uint8_t> image;
  if (ReadImageFile(file, image, {}) != ImageFile::Read) {
    ShowWarning(kDamagedPresetText, file);
    return ImageWrite::NotAnImage;
  }
  return ImportDeviceImage(file, 1);
}

void N8PxPage::OfferImageForInvalidMouse() {
  switch (traits_.invalidMouse) {
    case N8PxInvalidMouse::Preset1:
      LoadPresetConfig(0);
      return;
    case N8PxInvalidMouse::LastFileChosen:
      ImportDeviceImage(LastFileChosen(), 1);
      return;
  }
}

void N8PxPage::ChooseFile(const base::CWideString& path) {
  if (path.IsEmpty()) return;
  const std::lock_guard lock(lastFileMutex_);
  lastFile_ = path;
}

base::CWideString N8PxPage::LastFileChosen() const {
  const std::lock_guard lock(lastFileMutex_);
  return lastFile_;
}

bool N8PxPage::ExportDeviceImage(const base::CWideString& path) {
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  if (!dll.OpenDevice(GetFamily())) return false;
  std::vector<uint8_t> image(Info().imageSize, 0);
  const bool saved = dll.SaveDeviceImage(GetFamily(), image);
  platform::SleepMs(kSettleMs);
  return saved && WriteImageFile(path, image);
}

N8PxPage::ImageWrite N8PxPage::ImportDeviceImage(const base::CWideString& path, int32_t presetFlag) {
  std::vector<uint8_t> image;
  switch (ReadImageFile(path, image)) {
    case ImageFile::Read: break;
    case ImageFile::Unreadable: return ImageWrite::Unreadable;
    case ImageFile::NotAnImage: return ImageWrite::NotAnImage;
  }
  if (traits_.importNeedsConnected && connected != 1) {
    ShowWarning(u"*081");
    return ImageWrite::NotConnected;
  }
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  if (!dll.OpenDevice(GetFamily()) || !dll.WriteDeviceImage(GetFamily(), image, presetFlag)) {
    return ImageWrite::Refused;
  }
  // The pointer settings go back with a preset only when the mouse took it.
  if (presetFlag == 1) ResetPointerSettings();
  return ImageWrite::Written;
}

bool N8PxPage::WriteFireKey(int k, int32_t arg) {
  if (k < 0 || k >= 3) return false;
  const int32_t shots = arg & 0xFF;
  const int32_t time = (arg >> 8) & 0xFFFF;
  const bool continuous = ((arg >> 24) & 1) != 0;
  // A fire key shoots at least twice: a lower count is neither stored nor
  // sent (the mouse would take it as count -1).
  if (shots < kFewestShots || time < kShortestFireTime) return false;
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  const DeviceFamily family = GetFamily();
  FireKeySetting& key = view_.fireKeys[static_cast<size_t>(k)];
  const int32_t count = shots - 1;
  bool ok = true;
  // The LED-strip variant of the N8PA has no third key mode.
  const bool strip = view_.LedStripVariant() && traits_.readPlan.stripBindingTables != 0;
  const size_t profiles =
      std::min(view_.buttonTables.size(),
               static_cast<size_t>(strip ? traits_.readPlan.stripBindingTables : traits_.readPlan.bindingTables));
  const size_t buttons = view_.buttonTables.empty() ? 0 : view_.buttonTables[0].size();
  for (size_t p = 0; p < profiles; ++p) {
    ButtonTable& table = view_.buttonTables[p];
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
  key.time = time;
  return dll.WriteFireKeyData(family, k) && ok;
}

// --- The controls ------------------------------------------------------------

void N8PxPage::RouteControls() {
  using namespace kit::notify;
  MousePageControls* mouse = MouseControls();
  if (mouse == nullptr) return;

  Route(kClick, Name(u"led_Settings"), [this](kit::TNotifyUI&) { OpenLedTab(); });

  for (int index = 0; index < kPresetCount; ++index) {
    const auto code = static_cast<int32_t>(traits_.presetOperations[static_cast<size_t>(index)]);
    if (code == static_cast<int32_t>(N8PxOp::None)) continue;
    Route(kClick, PresetButtonName(index), [this, code, index](kit::TNotifyUI&) {
      if (const auto path = PresetPath(GetFamily(), index)) ChooseFile(*path);
      PageBase::SendWrite(code, index);
    });
  }
  Route(kClick, Name(u"save_data"), [this](kit::TNotifyUI&) {
    base::CWideString path;
    MouseControls()->AskExportPath(path);
    ChooseFile(path);
  });
  Route(kClick, Name(u"import_data"), [this](kit::TNotifyUI&) {
    base::CWideString path;
    MouseControls()->AskImportPath(path);
    ChooseFile(path);
  });

  for (int32_t rate = 1; rate <= 4; ++rate) {
    Route(kClick, Name(u"result_report_icon_rate%d", rate),
          [this, rate](kit::TNotifyUI&) { ClickReportRateIcon(rate); });
    Route(kSelectChanged, Name(u"result_report_rate%d", rate), [this, rate](kit::TNotifyUI& msg) {
      if (!GainedSelection(msg)) return;
      view_.reportRate = rate - 1;
      // A mouse that restarts is away a while: the icons follow the option
      // meanwhile, so both rows show the one rate. (One that reports its
      // reset is read back at once.)
      if (!traits_.resetReport) ShowReportRate();
      SendWrite(N8PxOp::ReportRate);
    });
  }

  for (const LedOption& option : ledOptions_) {
    Route(kSelectChanged, option.name, [this, mode = option.mode](kit::TNotifyUI& msg) {
      if (!GainedSelection(msg)) return;
      view_.ledMode = mode;
      SendWrite(N8PxOp::LedBreath);
    });
  }
  Route(kSelectChanged, Name(u"result_LED_light_all"), [this](kit::TNotifyUI& msg) {
    if (!GainedSelection(msg)) return;
    view_.ledBrightness = 1;
    SendWrite(N8PxOp::LedBreath);
  });
  Route(kSelectChanged, Name(u"result_LED_light_half"), [this](kit::TNotifyUI& msg) {
    if (!GainedSelection(msg)) return;
    view_.ledBrightness = 0;
    SendWrite(N8PxOp::LedBreath);
  });
  Route(kValueChanged, Name(u"result_mode_speed"), [this](kit::TNotifyUI& msg) {
    if (const auto* slider = dynamic_cast<const kit::CProgressUI*>(msg.sender)) view_.ledSpeed = slider->GetValue();
    SendWrite(N8PxOp::LedBreath);
  });

  for (int32_t key = 0; key < 3; ++key) {
    Route(kSelectChanged, Name(u"result_fire_continue%d", key + 1), [this, key](kit::TNotifyUI& msg) {
      const auto* box = dynamic_cast<const kit::COptionUI*>(msg.sender);
      view_.fireContinue[static_cast<size_t>(key)] = box != nullptr && box->IsSelected() ? 1 : 0;
      SendFireKey(key);
    });
    Route(kTextChanged, Name(u"result_fire_count%d", key + 1),
          [](kit::TNotifyUI& msg) { LimitFireEdit(msg, kMostShots); });
    Route(kTextChanged, Name(u"result_fire_time%d", key + 1),
          [](kit::TNotifyUI& msg) { LimitFireEdit(msg, kLongestFireTime); });
    Route(kKillFocus, Name(u"result_fire_count%d", key + 1),
          [this, key](kit::TNotifyUI& msg) { LeaveFireCount(key, msg); });
    Route(kKillFocus, Name(u"result_fire_time%d", key + 1), [this, key](kit::TNotifyUI& msg) {
      // A time of 0 would cut the key's bindings loose from it for good.
      if (msg.sender->GetText().ToLong() < kShortestFireTime) {
        msg.sender->SetText(base::CWideString::Format(u"%ld", kShortestFireTime));
      }
      SendFireKey(key);
    });
  }
}

void N8PxPage::ShowSettings() {
  // The tab labels get their looks once, from ShowProfileKeys: resetting them
  // first would redraw the selected one on every refresh. A read of the key
  // mode the page shows keeps the user's tab.
  if (KeyModeShown()) {
    ShowKeyModeCaptions();
  } else {
    ShowProfileKeys();
  }
  ShowFireSettings();
  ShowDpiLevels();
  ShowPointerSettings();
  ShowLedSettings();
  ShowFamilySettings();
}

void N8PxPage::ShowKeyModeCaptions() {
  MousePageControls* mouse = MouseControls();
  if (mouse == nullptr) return;
  ShowKeyCaptions();
  // Only the key modes the mouse has are offered: as profile tabs, or in a
  // layout with the single profile label as its options instead.
  const int32_t keyModes = KeyModeCount();
  const bool single = mouse->SingleProfileMode();
  for (int32_t p = 0; p < static_cast<int32_t>(kProfileLabels.size()); ++p) {
    if (kit::CControlUI* tab = Get(Name(u"profile%d", p + 1))) tab->SetVisible(!single && p < keyModes);
    if (kit::CControlUI* option = Get(Name(u"option_profile%d", p + 1))) option->SetVisible(single && p < keyModes);
  }
}

void N8PxPage::ShowProfileKeys() {
  MousePageControls* mouse = MouseControls();
  if (mouse == nullptr) return;
  ShowKeyModeCaptions();
  const int32_t profile = view_.profile;
  MarkKeyModeShown();
  if (mouse->SingleProfileMode()) {
    mouse->ShowOnlySelected(TabLabel::SingleProfile);
    if (auto* option = Get<kit::COptionUI>(Name(u"option_profile%d", profile + 1))) option->SetSelected(true, false);
  } else if (profile >= 0 && profile < static_cast<int32_t>(kProfileLabels.size())) {
    mouse->ShowOnlySelected(kProfileLabels[static_cast<size_t>(profile)]);
  } else {
    mouse->ResetTabImages();
  }
  if (SettingsSwitch() != nullptr) SettingsSwitch()->SelectTab(kButtonsTab);
}

void N8PxPage::ShowFireSettings() {
  for (size_t k = 0; k < view_.fireKeys.size(); ++k) {
    const FireKeySetting& key = view_.fireKeys[k];
    const auto number = static_cast<int32_t>(k + 1);
    if (auto* box = Get<kit::CCheckBoxUI>(Name(u"result_fire_continue%d", number))) {
      box->SetChecked(key.continueFlag != 0, false);
    }
    view_.fireContinue[k] = key.continueFlag;
    if (auto* count = Get(Name(u"result_fire_count%d", number)))
      count->SetText(base::CWideString::Format(u"%d", key.count + 1));
    if (auto* time = Get(Name(u"result_fire_time%d", number)))
      time->SetText(base::CWideString::Format(u"%d", key.time));
  }
}

void N8PxPage::ShowDpiLevels() {
  MousePage::ShowDpiLevels();
  ShowReportRate();
}

void N8PxPage::ShowReportRate() {
  if (auto* option = Get<kit::COptionUI>(Name(u"result_report_rate%d", view_.reportRate + 1));
      option != nullptr && option->IsEnabled()) {
    option->SetSelected(true, false);
  }
  // Every other icon in its own look, so a rate read anew never leaves the
  // icon of the rate before it looking selected too.
  const int32_t shown = view_.reportRate + 1;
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
          Name(view_.ledBrightness != 0 ? u"result_LED_light_all" : u"result_LED_light_half"))) {
    option->SetSelected(true, false);
  }
  for (const LedOption& option : ledOptions_) {
    if (option.mode != view_.ledMode) continue;
    if (option.control != nullptr) option.control->SetSelected(true, false);
    break;
  }
  if (auto* slider = Get<kit::CProgressUI>(Name(u"result_mode_speed"))) slider->SetValue(view_.ledSpeed);
}

void N8PxPage::ClickReportRateIcon(int32_t rate) {
  if (view_.reportRate == rate - 1) return;
  const int32_t shown = view_.reportRate + 1;
  view_.reportRate = rate - 1;
  // As for the options: where the mouse restarts, both rows follow.
  if (traits_.resetReport) {
    ShowReportRateIcon(rate, shown, GetFamily(), GetManager());
  } else {
    ShowReportRate();
  }
  SendWrite(N8PxOp::ReportRate);
}

void N8PxPage::SendDpiColourNotice() {
  if (GetManager() != nullptr && !traits_.dpiColourNotice.empty()) {
    GetManager()->SendNotification(nullptr, base::CWideString(traits_.dpiColourNotice), 0, 2, true);
  }
}

base::CWideString N8PxPage::PresetButtonName(int index) const {
  std::u16string name(traits_.presetButton);
  const auto put = [&name](std::u16string_view field, std::u16string_view value) {
    if (const size_t at = name.find(field); at != std::u16string::npos) name.replace(at, field.size(), value);
  };
  put(u"{code}", Info().code);
  put(u"{n}", base::CWideString::Format(u"%d", index + 1).Str());
  return base::CWideString(std::move(name));
}

void N8PxPage::SendFireKey(int32_t key) {
  const auto* count = Get(Name(u"result_fire_count%d", key + 1));
  const auto* time = Get(Name(u"result_fire_time%d", key + 1));
  if (count == nullptr || time == nullptr) return;
  // What the user set, read now: the worker reads no control.
  if (const auto* box = Get<kit::CCheckBoxUI>(Name(u"result_fire_continue%d", key + 1))) {
    view_.fireContinue[static_cast<size_t>(key)] = box->IsChecked() ? 1 : 0;
  }
  const bool continuous = view_.fireContinue[static_cast<size_t>(key)] != 0;
  SendWrite(static_cast<N8PxOp>(static_cast<int32_t>(N8PxOp::FireKey1) + key),
            FireKeyArg(static_cast<int32_t>(std::clamp(count->GetText().ToLong(), 0L, kMostShots)),
                       static_cast<int32_t>(std::clamp(time->GetText().ToLong(), kShortestFireTime, kLongestFireTime)),
                       continuous));
}

void N8PxPage::SelectDpiLevel(int32_t level) {
  if (Get(Name(u"result_DPI%d_check", level)) == nullptr || MouseControls() == nullptr) return;
  view_.currentDpi = MouseControls()->CurrentDpiOfLevel(level);
  SendDpiColourNotice();
  SendWrite(N8PxOp::DpiLevel, -1);
}

base::CWideString N8PxPage::AssignmentText(const ButtonBinding& binding) const {
  return traits_.assignmentText(binding.type, binding.b1, binding.b2, binding.b3);
}

void N8PxPage::WriteBinding(int32_t keyMode, int32_t index) { SendWrite(N8PxOp::ButtonBinding, ButtonArg(keyMode, index)); }

void N8PxPage::WriteDpi(DpiChange change, int32_t level) {
  switch (change) {
    case DpiChange::Count:
      SendWrite(N8PxOp::DpiLevel, -1);
      SendDpiColourNotice();
      return;
    case DpiChange::Value:
      SendWrite(N8PxOp::DpiLevel, level);
      return;
    case DpiChange::Colour:
      SendWrite(N8PxOp::DpiLevel, level);
      // The LED-strip variant shows the active level's colour in its strip too.
      if (MouseControls()->IsActiveDpiLevel(level, view_.currentDpi) && view_.uartLedVariant != nullptr &&
          *view_.uartLedVariant == 1) {
        SendDpiColourNotice();
      }
      return;
  }
}

void N8PxPage::OpenLedTab() {
  MousePageControls* mouse = MouseControls();
  if (mouse == nullptr) return;
  mouse->ResetTabImages();
  mouse->ShowPushedImage(TabLabel::Led, true);
  const bool strip = traits_.ledStrip && view_.LedStripVariant();
  if (SettingsSwitch() != nullptr) SettingsSwitch()->SelectTab(strip ? kLedStripTab : kLedTab);
  if (strip) TellPanelTabShown(PanelKind::LedStrip);
}

void N8PxPage::OnTabShown(TabLabel label) {
  if (label == TabLabel::Fire) TellPanelTabShown(PanelKind::Fire);
}

void N8PxPage::LeaveFireCount(int32_t key, kit::TNotifyUI& msg) {
  // The mouse holds no count below two: the edit never shows one.
  if (msg.sender->GetText().ToLong() < kFewestShots) {
    msg.sender->SetText(base::CWideString::Format(u"%ld", kFewestShots));
  }
  SendFireKey(key);
}

}  // namespace pages
