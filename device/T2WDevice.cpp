// The T2W pages' sequences of library calls (device/T2WDevice.h) over the
// operations of DLLFunctionManager.

#include "device/T2WDevice.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "device/DLLFunctionManager.h"
#include "device/T2WView.h"
#include "platform/Clock.h"

namespace device {

namespace {

// The wait after the image get, before its bytes are used.
constexpr uint32_t kImageSettleMs = 100;

}  // namespace

bool WriteT2WBinding(DeviceFamily family, int32_t profile, int32_t button) {
  return DLLFunctionManager::GetInstance().WriteProfileBinding(family, profile, button);
}

T2WRead ReadT2WSettings(DeviceFamily family, int32_t buttonCount) {
  if (!IsT2WFamily(family)) return T2WRead::NotOpened;
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  const T2WView view = T2WViewOf(family);
  if (!dll.OpenDevice(family)) return T2WRead::NotOpened;
  // The macros the mouse holds are fetched again for the captions below.
  view.deviceMacroSlots.clear();
  if (dll.ReadDeviceData(family) == E_UNEXPECTED) return T2WRead::NoValidSettings;
  // A value that fails to read keeps its value: the results are not needed.
  (void)dll.ReadButtonBindings(family, 0, buttonCount);
  (void)dll.ReadButtonBindings(family, 1, buttonCount);
  if (view.fireRecords != nullptr) {
    view.fireRecords->clear();
    for (int32_t slot = 0; slot < T2W_FIRE_SLOT_COUNT; ++slot) (void)dll.ReadFireRecord(slot);
  }
  (void)dll.ReadFireCountTime(family);
  (void)dll.ReadCpiSettings(family);
  if (view.ledOnOff != nullptr) (void)dll.ReadLedState();
  (void)dll.ReadPressTypes(family);
  (void)dll.ReadKeyMode(family);
  (void)dll.FetchBoundMacros(family);
  return T2WRead::Read;
}

bool SaveT2WImage(DeviceFamily family, std::vector<uint8_t>& image) {
  if (!IsT2WFamily(family)) return false;
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  const T2WView view = T2WViewOf(family);
  // The driver exports from the mouse as it is open: an open would hand it
  // the state bytes again.
  if (view.tempData == nullptr && !dll.OpenDevice(family)) return false;
  image.assign(Family(family).imageSize, 0);
  const bool saved = dll.SaveDeviceImage(family, image);
  platform::SleepMs(kImageSettleMs);
  if (!saved) return false;
  if (view.tempData != nullptr) {
    const auto bytes = view.tempData->ToBytes();
    std::copy(bytes.begin(), bytes.end(), image.begin() + DriverTempData::kImageOffset);
  }
  return true;
}

T2WImageWrite WriteT2WImage(DeviceFamily family, std::span<const uint8_t> image, int32_t presetFlag) {
  if (!IsT2WFamily(family) || image.size() != Family(family).imageSize) return T2WImageWrite::Refused;
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  const T2WView view = T2WViewOf(family);
  // The driver opens with the state bytes the image carries.
  std::optional<DriverTempData> imageState;
  if (view.tempData != nullptr) imageState = DriverTempData::FromDeviceImage(image);
  const bool opened = imageState ? dll.OpenDevice(family, *imageState) : dll.OpenDevice(family);
  if (!opened) return T2WImageWrite::NotOpened;
  if (!dll.WriteDeviceImage(family, image, presetFlag)) return T2WImageWrite::Refused;
  if (imageState) *view.tempData = *imageState;
  return T2WImageWrite::Written;
}

bool CommitT2WSettings(DeviceFamily family) {
  if (!IsT2WFamily(family)) return false;
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  if (T2WViewOf(family).tempData != nullptr) {
    // The driver keeps the LED and active-level bytes apart: they go first.
    const bool stateSent = dll.WriteLedCpiData();
    const bool committed = dll.CommitDeviceSettings(family);
    return stateSent && committed;
  }
  return dll.OpenDevice(family) && dll.CommitDeviceSettings(family);
}

}  // namespace device
