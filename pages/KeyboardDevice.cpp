// The keyboard page's device side, on the device worker: the read, the
// write-all and the image transfers. The controls are reached only through
// RunOnUiThread (the refresh, the busy animation), warnings through
// ShowWarning.
#include <vector>

#include "device/DLLFunctionManager.h"
#include "device/SettingsBuffers.h"
#include "pages/KeyboardPage.h"
#include "platform/Clock.h"

namespace pages {

namespace {

// The keyboard takes this long to settle after an image transfer.
constexpr uint32_t kSettleMs = 100;
constexpr DeviceFamily kKeyboard = DeviceFamily::R4K;

}  // namespace

void CDialogKeySetting::ReadDeviceSettings() {
  if (!DLLFunctionManager::GetInstance().OpenDevice(kKeyboard)) {
    connected = 0;
  } else {
    failedReads_ = Read(kKeysUnread | kLed0Unread | kLed1Unread | kProfileUnread);
    // The keyboard opened, whatever the reads gave.
    connected = 1;
  }
  RunOnUiThread([this] { RefreshPage(); });
}

uint32_t CDialogKeySetting::Read(uint32_t reads) {
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  uint32_t failed = 0;
  // Both profiles, then the combination table rebuilt from both.
  if ((reads & kKeysUnread) != 0 && !dll.ReadKeyboardProfiles()) failed |= kKeysUnread;
  if ((reads & kLed0Unread) != 0 && !dll.ReadKeyboardLed(0)) failed |= kLed0Unread;
  if ((reads & kLed1Unread) != 0 && !dll.ReadKeyboardLed(1)) failed |= kLed1Unread;
  if ((reads & kProfileUnread) != 0) {
    int32_t profile = 0;
    if (dll.Call_Device_GetProFileIndex(&profile) == 0) {
      DeviceState_R4K.profile = profile == 0 ? 0 : 1;
    } else {
      failed |= kProfileUnread;
    }
  }
  return failed;
}

void CDialogKeySetting::ApplyDeviceOperation(const WriteRequest& request) {
  switch (static_cast<KeyboardOp>(request.op)) {
    case KeyboardOp::WriteAll:
      WriteAll(request);
      return;
    case KeyboardOp::Export:
      (void)ExportDeviceImage(request.path);
      return;
    case KeyboardOp::Import:
      (void)ImportDeviceImage(request.path, false);
      return;
    case KeyboardOp::Reset:
      (void)ImportDeviceImage(request.path, true);
      return;
  }
}

void CDialogKeySetting::WriteAll(const WriteRequest& request) {
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  if (!dll.OpenDevice(kKeyboard)) {
    // The keyboard is gone: the page says so and nothing is written.
    connected = 0;
    RunOnUiThread([this] { RefreshPage(); });
    ShowWarning(base::CWideString(kKeyboardNotOpenedText));
    return;
  }
  // What the last read could not get would go back as whatever the buffers
  // held: it is read again first, and without it nothing is written.
  if (const uint32_t unread = failedReads_; unread != 0) {
    failedReads_ = Read(unread);
    RunOnUiThread([this] { RefreshPage(); });
    if (failedReads_ != 0) {
      ShowWarning(base::CWideString(kTransferFailedText));
      return;
    }
  }
  // Every call runs whatever the ones before it gave.
  bool ok = dll.WriteKeyboardProfile(0);
  ok = dll.WriteKeyboardProfile(1) && ok;
  ok = dll.Call_Device_WriteProFileIndex(DeviceState_R4K.profile == 0 ? 0 : 1) == 0 && ok;
  ok = dll.WriteKeyboardMacros() && ok;
  ok = dll.WriteKeyboardLed(0) && ok;
  ok = dll.WriteKeyboardLed(1) && ok;
  ok = dll.Call_Device_ReloadDevice() == 0 && ok;
  // The keyboard is read again and shown as it is now.
  if (!ok) ReportRefusedWrite(request);
}

bool CDialogKeySetting::ExportDeviceImage(const base::CWideString& path) {
  if (path.IsEmpty()) return false;
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  if (!dll.OpenDevice(kKeyboard)) {
    ShowWarning(base::CWideString(kKeyboardNotOpenedText));
    return false;
  }
  ShowBusy(true);
  std::vector<uint8_t> image(Info().imageSize, 0);
  const bool saved = dll.SaveDeviceImage(kKeyboard, image);
  platform::SleepMs(kSettleMs);
  bool written = false;
  if (!saved) {
    ShowWarning(base::CWideString(kTransferFailedText));
  } else {
    written = WriteImageFile(path, image);
  }
  ShowBusy(false);
  return written;
}

bool CDialogKeySetting::ImportDeviceImage(const base::CWideString& path, bool defaultImage) {
  std::vector<uint8_t> image;
  switch (ReadImageFile(path, image, kTransferFailedText)) {
    case ImageFile::Read:
      break;
    case ImageFile::Unreadable:
      // A file the user chose that cannot be read says nothing; the default
      // image beside the program missing is a transfer that cannot be made.
      if (defaultImage) ShowWarning(base::CWideString(kTransferFailedText));
      return false;
    case ImageFile::NotAnImage:
      return false;
  }
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  if (!dll.OpenDevice(kKeyboard)) {
    ShowWarning(base::CWideString(kKeyboardNotOpenedText));
    return false;
  }
  ShowBusy(true);
  // The write is followed by the keyboard's reload, whatever it gave.
  const bool written = dll.WriteDeviceImage(kKeyboard, image, 0);
  platform::SleepMs(kSettleMs);
  if (written) {
    ReadDeviceSettings();
  } else {
    ShowWarning(base::CWideString(kTransferFailedText));
  }
  ShowBusy(false);
  return written;
}

}  // namespace pages
