// The device half of the N8Px pages: reading the mouse, the operation codes,
// the read-back of a refused write, presets, export, import and the fire
// keys. Runs on the device worker (the reset report: the UI thread); the
// controls are reached only through RunOnUiThread. The library sequences
// themselves are device/N8PxDevice's and DLLFunctionManager's.

#include <algorithm>
#include <vector>

#include "device/DLLFunctionManager.h"
#include "device/DeviceCallbacks.h"
#include "device/N8PxDevice.h"
#include "input/PointerSettings.h"
#include "pages/N8PxPage.h"

namespace pages {

namespace {

// A binding that fires like a fire key (its b1 holds the key's count).
constexpr uint8_t kFireKeyBindingType = 6;

// A read plan step that runs while the page reads the rate again after its
// reset report, outside the device's own codes.
constexpr int32_t kReadReportRateOp = -2;

}  // namespace

void N8PxPage::ReadDeviceSettings() { ReadDevice(); }

bool N8PxPage::ReadDevice() {
  const DeviceFamily family = GetFamily();
  // Whatever it finds, the mouse restarted by a write has been looked for.
  awaitingRestart_ = false;
  // Also when the mouse is absent: the open itself comes after the wait. A
  // closing window cuts it short, and nobody will see the read.
  const uint32_t settle = traits_.readPlan.settleBeforeReadMs;
  if (settle != 0 && !WaitUnlessClosing(settle)) return false;
  switch (device::ReadN8PxSettings(family, traits_.readPlan, ButtonCount(), ledEffectName_.Str())) {
    case device::N8PxRead::Read:
      presetForInvalidMouse_ = false;
      connected = 1;
      device_callbacks::RegisterChangeCallback(family);
      // The panels show what was just read when their tabs open next.
      RunOnUiThread([this] { TellPanelsDeviceRead(); });
      RunOnUiThread([this] { RefreshPage(); });
      return true;
    case device::N8PxRead::NotOpened:
      connected = 0;
      RunOnUiThread([this] { RefreshPage(); });
      return false;
    case device::N8PxRead::NoValidSettings:
      break;
  }
  // The mouse holds no valid settings. Until a read succeeds the page keeps
  // its values but shows that no mouse answers; so where an import needs a
  // connected page, what is offered now is not written. Otherwise the mouse
  // gets the image, resets and arrives again, and is read then. A mouse that
  // still has none afterwards is not written again and again.
  connected = 0;
  if (!presetForInvalidMouse_) {
    presetForInvalidMouse_ = true;
    OfferImageForInvalidMouse();
  }
  RunOnUiThread([this] { RefreshPage(); });
  return false;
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
  device::ReadN8PxLed(family, traits_.readPlan, ledEffectName_.Str());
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
  std::vector<uint8_t> image;
  return device::SaveN8PxImage(GetFamily(), image) && WriteImageFile(path, image);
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
  if (!device::WriteN8PxImage(GetFamily(), image, presetFlag)) return ImageWrite::Refused;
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
  if (shots < kFewestFireShots || time < kShortestFireTime) return false;
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  const DeviceFamily family = GetFamily();
  FireKeySetting& key = view_.fireKeys[static_cast<size_t>(k)];
  const int32_t count = shots - 1;
  bool ok = true;
  // The LED-strip variant of the N8PA has no third key mode.
  const size_t profiles = std::min(view_.buttonTables.size(), static_cast<size_t>(KeyModeCount()));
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

}  // namespace pages
