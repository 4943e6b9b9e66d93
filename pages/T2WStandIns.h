/*
 * Reads a T2W mouse, saves or writes its image and commits its settings through one set of
 * functions for both families, branching where the library calls or the buffers differ. T2WViewOf
 * binds a view to the family's global buffers, and the reading and image functions reach the macro
 * slots, fire records and state bytes through it. Each function opens the mouse first, except that
 * the driver variant's save and commit go straight to the library.
 */
#pragma once
// Temporary: the T2W view and device calls as the device layer is to offer
// them, until that layer lands. Removed then.

#include <cstdint>
#include <span>
#include <vector>

#include "device/DLLFunctionManager.h"
#include "device/Families.h"
#include "device/SettingsBuffers.h"
#include "platform/Clock.h"

namespace device {

constexpr bool IsT2WFamily(DeviceFamily family) {
  return family == DeviceFamily::T2W || family == DeviceFamily::T2W_Driver;
}

// Holds references and pointers into the family's buffers, so a copy of the view still reaches the
// same live values. The pointer members are null where the family has no such buffer and need a
// test before use.
struct T2WView {
  DeviceFamily family;
  int32_t& profile;
  int32_t& dpiCount;
  int32_t& buttonCount;
  int32_t& usesMacroFolders;
  int32_t& fireCount;
  int32_t& fireTime;
  int32_t& middleKeyPressType;
  int32_t& cpiKeyPressType;
  int32_t& gunKeyPressType;
  std::span<ButtonTable> buttonTables;
  std::vector<DpiLevelPtr_T2W>& dpiTable;
  DeviceMacroMap& deviceMacroSlots;
  MacroList& macroList;
  MacroFolderMap& macroFolderMap;
  int32_t* currentDpi;
  std::vector<FireRecordPtr_T2W>* fireRecords;
  int32_t* ledOnOff;
  int32_t* mcuLedControl;
  int32_t* mcuLedMode;
  int32_t* mcuLedStep;
  std::array<int32_t, 4>* ledSpecialKeys;
  DriverTempData* tempData;
  // A negative profile converted to size_t becomes huge, so -1 gives nullptr just as an index past
  // the end does.
  ButtonTable* Table(size_t p) const { return p < buttonTables.size() ? &buttonTables[p] : nullptr; }
};

// The initialisers are positional and many neighbours share the type int32_t&, so two swapped
// entries would still compile; keep them in the order of the struct.
inline T2WView T2WViewOf(DeviceFamily family) {
  if (family == DeviceFamily::T2W) {
    auto& b = Buffers_T2W;
    auto& s = b.deviceState;
    return T2WView{family, s.profile, s.dpiCount, s.buttonCount, s.usesMacroFolders, s.fireCount, s.fireTime,
                   s.middleKeyPressType, s.cpiKeyPressType, s.gunKeyPressType, b.buttonTables, b.dpiTable,
                   b.deviceMacroSlots, b.macroList, b.macroFolderMap, &s.currentDpi, &b.fireRecords, &s.ledOnOff,
                   &s.mcuLedControl, &s.mcuLedMode, &s.mcuLedStep, &s.ledSpecialKeys, nullptr};
  }
  auto& b = Buffers_T2W_Driver;
  auto& s = b.deviceState;
  return T2WView{family, s.profile, s.dpiCount, s.buttonCount, s.usesMacroFolders, s.fireCount, s.fireTime,
                 s.middleKeyPressType, s.cpiKeyPressType, s.gunKeyPressType, b.buttonTables, b.dpiTable,
                 b.deviceMacroSlots, b.macroList, b.macroFolderMap, nullptr, nullptr, nullptr, nullptr, nullptr,
                 nullptr, nullptr, &s.tempData};
}

enum class T2WRead { Read, NotOpened, NoValidSettings };
enum class T2WImageWrite { Written, NotOpened, Refused };

// Read means that the mouse opened and the first call did not return E_UNEXPECTED; the results of
// the later reads are dropped, so a part that failed goes unreported. NotOpened leaves the macro
// slots as they were, NoValidSettings leaves them cleared.
inline T2WRead ReadT2WSettings(DeviceFamily family, int32_t buttonCount) {
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  if (!dll.OpenDevice(family)) return T2WRead::NotOpened;
  const T2WView view = T2WViewOf(family);
  view.deviceMacroSlots.clear();
  const int32_t result =
      family == DeviceFamily::T2W ? dll.Call_ReadMCUDevice_T2W() : dll.Call_ReadMCUDevice_T2W_Driver();
  if (result == E_UNEXPECTED) return T2WRead::NoValidSettings;
  (void)dll.ReadButtonBindings(family, 0, buttonCount);
  (void)dll.ReadButtonBindings(family, 1, buttonCount);
  // Null for the driver variant, which skips slots 0 to 9.
  if (view.fireRecords != nullptr) {
    view.fireRecords->clear();
    for (int32_t slot = 0; slot < 10; ++slot) (void)dll.ReadFireRecord(slot);
  }
  (void)dll.ReadFireCountTime(family);
  (void)dll.ReadCpiSettings(family);
  if (family == DeviceFamily::T2W) (void)dll.ReadLedState();
  (void)dll.ReadPressTypes(family);
  (void)dll.ReadKeyMode(family);
  (void)dll.FetchBoundMacros(family);
  return T2WRead::Read;
}

inline bool SaveT2WImage(DeviceFamily family, std::vector<uint8_t>& image) {
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  if (family == DeviceFamily::T2W && !dll.OpenDevice(family)) return false;
  image.assign(Family(family).imageSize, 0);
  const int32_t size = static_cast<int32_t>(image.size());
  const bool got = (family == DeviceFamily::T2W ? dll.Call_Device_Get_Device_Data_T2W(image.data(), size)
                                                : dll.Call_Device_Get_Device_Data_T2W_Driver(image.data(), size)) == 0;
  platform::SleepMs(100);
  if (!got) return false;
  // The driver variant's state bytes are kept in the program, so they are laid over the image the
  // library returned.
  if (const T2WView view = T2WViewOf(family); view.tempData != nullptr) {
    const auto bytes = view.tempData->ToBytes();
    std::copy(bytes.begin(), bytes.end(), image.begin() + DriverTempData::kImageOffset);
  }
  return true;
}

inline T2WImageWrite WriteT2WImage(DeviceFamily family, std::span<const uint8_t> image, int32_t presetFlag) {
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  const T2WView view = T2WViewOf(family);
  DriverTempData previous;
  if (view.tempData != nullptr) {
    previous = *view.tempData;
    // The image's state bytes go in before the open, because opening hands the current ones to the
    // mouse. Both failure paths put the previous bytes back, so a later open does not send those
    // of an image that was not taken.
    if (auto fromImage = DriverTempData::FromDeviceImage(image)) *view.tempData = *fromImage;
  }
  if (!dll.OpenDevice(family)) {
    if (view.tempData != nullptr) *view.tempData = previous;
    return T2WImageWrite::NotOpened;
  }
  const int32_t size = static_cast<int32_t>(image.size());
  const int32_t result = family == DeviceFamily::T2W
                             ? dll.Call_Device_Set_Device_Data_T2W(image.data(), size, presetFlag)
                             : dll.Call_Device_Set_Device_Data_T2W_Driver(image.data(), size, presetFlag);
  if (result != 0) {
    if (view.tempData != nullptr) *view.tempData = previous;
    return T2WImageWrite::Refused;
  }
  return T2WImageWrite::Written;
}

inline bool CommitT2WSettings(DeviceFamily family) {
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  if (family == DeviceFamily::T2W) return dll.OpenDevice(family) && dll.CommitDeviceSettings(family);
  const bool sent = dll.WriteLedCpiData();
  // The commit stands first in the condition so that it runs even when WriteLedCpiData failed; the
  // result is true only if both succeeded.
  return dll.CommitDeviceSettings(family) && sent;
}

}  // namespace device
