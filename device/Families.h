#pragma once
// What the program knows about each device family, in one place: the names
// the family goes by in the skin, in notifications, on disk and in its
// library, and the numbers that stand for it in window messages and worker
// requests. Everything that needs such a fact takes it from here; nothing
// spells a family's names by hand.
//
// The table is in family order (R4K, T2W, T2W_Driver, N8PA, N8PC, N8RB),
// which is also the order the libraries load in and the order every pass
// over the families follows.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/WideString.h"
#include "device/FamilyRow.h"
#include "device/Records.h"
#include "vendor/VendorApi.h"

// A vendor and product id pair, as the open calls take it.
struct DeviceId {
  int32_t vendorId = 0;
  int32_t productId = 0;
  friend constexpr bool operator==(const DeviceId&, const DeviceId&) = default;
};

struct FamilyInfo {
  DeviceFamily family;
  // The suffix of control, class and entry-point names ("T2W_Driver").
  std::u16string_view code;
  // The main window's skin tag for the family's page, and the page's own layout.
  std::u16string_view pageTag;
  std::u16string_view pageLayout;
  // The container the page disables while the device is away or busy.
  std::u16string_view devicePanel;
  // Notifications: a page asks for a write; the main window reports the device gone.
  std::u16string_view writeNotification;
  std::u16string_view connectErrorNotification;
  // The worker request that writes this family (0 reads every family).
  int workerMode;
  // The window message that reports the device gone, and the lParam it carries.
  uint32_t connectErrorMessage;
  intptr_t connectErrorParam;
  // Macro storage: the list file, and the folder of named files (empty: none).
  std::u16string_view macroListFile;
  std::u16string_view macroFolder;
  // Bytes of the name field and the data field of one record in those files.
  size_t macroNameSize;
  size_t macroDataSize;
  // Preset images "<stem>_Cfg1.bin".."<stem>_Cfg3.bin" beside the program
  // (empty: the family has none).
  std::u16string_view presetStem;
  // Bytes of an exported or imported device image.
  size_t imageSize;
  // The library's bare file name.
  std::u16string_view libraryName;
  // The ids the open call uses until the skin names others.
  DeviceId builtInId;
  // The skin's hidden "vid_<code>" and "pid_<code>" controls may name other ids.
  bool idsFromSkin;
  // The removal check waits this long before it reports the device gone.
  uint32_t goneReportDelayMs = 0;
};

inline constexpr size_t kFamilyCount = 6;
inline constexpr int kPresetCount = 3;

inline constexpr std::array<FamilyInfo, kFamilyCount> kFamilies = {{
    {.family = DeviceFamily::R4K,
     .code = u"R4K",
     .pageTag = u"KeyboardPage",
     .pageLayout = u"XML\\KeyboardPage.xml",
     .devicePanel = u"device_keyboard_page",
     .writeNotification = u"WRITE_R4KDATA",
     .connectErrorNotification = u"R4K_Connet_Error",
     .workerMode = 1,
     .connectErrorMessage = 2000,
     .connectErrorParam = 50,
     .macroListFile = u"MacroKeyBoardData_T2w.hex",
     .macroFolder = u"",
     .macroNameSize = 32,
     .macroDataSize = 144,
     .presetStem = u"",
     .imageSize = VENDOR_IMAGE_SIZE,
     .libraryName = u"Quindalix_R4K.dll",
     .builtInId = {0x3A5C, 0x4B01},
     .idsFromSkin = false},
    {.family = DeviceFamily::T2W,
     .code = u"T2W",
     .pageTag = u"MousePageT2W",
     .pageLayout = u"XML\\MousePage_T2W.xml",
     .devicePanel = u"device_Mouse_T2w_page",
     .writeNotification = u"WRITE_T2WDATA",
     .connectErrorNotification = u"T2W_Connet_Error",
     .workerMode = 2,
     .connectErrorMessage = 2001,
     .connectErrorParam = 90,
     .macroListFile = u"MacroMouseT2wData.hex",
     .macroFolder = u"MacroMouseT2WData",
     .macroNameSize = 32,
     .macroDataSize = 224,
     .presetStem = u"VMQTT2wData",
     .imageSize = VENDOR_IMAGE_SIZE,
     .libraryName = u"Quindalix_T2w.dll",
     .builtInId = {0x3A5C, 0x7201},
     .idsFromSkin = false},
    {.family = DeviceFamily::T2W_Driver,
     .code = u"T2W_Driver",
     .pageTag = u"MousePageT2WDriver",
     .pageLayout = u"XML\\MousePage_T2W_Driver.xml",
     .devicePanel = u"device_Mouse_T2W_Driver_page",
     .writeNotification = u"WRITE_T2W_DRIVER_DATA",
     .connectErrorNotification = u"T2W_DRIVER_Connet_Error",
     .workerMode = 3,
     .connectErrorMessage = 2005,
     .connectErrorParam = 90,
     .macroListFile = u"MacroMouseT2wDriverData.hex",
     .macroFolder = u"MacroMouseT2WDriverData",
     .macroNameSize = 32,
     .macroDataSize = 2016,
     .presetStem = u"Driver_VMQTT2wData",
     .imageSize = VENDOR_DRIVER_IMAGE_SIZE,
     .libraryName = u"Quindalix_T2w_Driver.dll",
     .builtInId = {0x3A5C, 0x7201},
     .idsFromSkin = false},
    {.family = DeviceFamily::N8PA,
     .code = u"N8PA",
     .pageTag = u"MousePageN8PA",
     .pageLayout = u"XML\\MousePage_N8PA.xml",
     .devicePanel = u"device_Mouse_N8PA_page",
     .writeNotification = u"WRITE_N8PADATA",
     .connectErrorNotification = u"N8PA_Connet_Error",
     .workerMode = 4,
     .connectErrorMessage = 2002,
     .connectErrorParam = 90,
     .macroListFile = u"MacroMouseN8PAData.hex",
     .macroFolder = u"MacroMouseN8PAData",
     .macroNameSize = 16,
     .macroDataSize = 224,
     .presetStem = u"VMQTN8PABData",
     .imageSize = VENDOR_IMAGE_SIZE,
     .libraryName = u"Quindalix_N8PA.dll",
     .builtInId = {0x3A5C, 0x8A01},
     .idsFromSkin = true,
     .goneReportDelayMs = 100},
    {.family = DeviceFamily::N8PC,
     .code = u"N8PC",
     .pageTag = u"MousePageN8PC",
     .pageLayout = u"XML\\MousePage_N8PC.xml",
     .devicePanel = u"device_Mouse_N8PC_page",
     .writeNotification = u"WRITE_N8PCDATA",
     .connectErrorNotification = u"N8PC_Connet_Error",
     .workerMode = 5,
     .connectErrorMessage = 2003,
     .connectErrorParam = 95,
     .macroListFile = u"MacroMouseN8PCData.hex",
     .macroFolder = u"MacroMouseN8PCData",
     .macroNameSize = 16,
     .macroDataSize = 224,
     .presetStem = u"VMQTN8PCBData",
     .imageSize = VENDOR_IMAGE_SIZE,
     .libraryName = u"Quindalix_N8PC.dll",
     .builtInId = {0x3A5C, 0x8C01},
     .idsFromSkin = true},
    {.family = DeviceFamily::N8RB,
     .code = u"N8RB",
     .pageTag = u"MousePageN8RB",
     .pageLayout = u"XML\\MousePage_N8RB.xml",
     .devicePanel = u"device_Mouse_N8RB_page",
     .writeNotification = u"WRITE_N8RBDATA",
     .connectErrorNotification = u"N8RB_Connet_Error",
     .workerMode = 6,
     .connectErrorMessage = 2004,
     .connectErrorParam = 90,
     .macroListFile = u"MacroMouseN8RBData.hex",
     .macroFolder = u"MacroMouseN8RBData",
     .macroNameSize = 16,
     .macroDataSize = 488,
     .presetStem = u"VMQTN8Px005AData",
     .imageSize = VENDOR_IMAGE_SIZE,
     .libraryName = u"Quindalix_N8RB.dll",
     .builtInId = {0x3A5C, 0x8B01},
     .idsFromSkin = true},
}};

// Each record sits at its family's position.
consteval bool FamiliesInOrder() {
  for (size_t i = 0; i < kFamilies.size(); ++i) {
    if (static_cast<size_t>(kFamilies[i].family) != i) return false;
  }
  return true;
}
static_assert(FamiliesInOrder(), "kFamilies must follow the order of DeviceFamily");

// Every family, in family order.
inline constexpr std::array<DeviceFamily, kFamilyCount> kEveryFamily = [] {
  std::array<DeviceFamily, kFamilyCount> families{};
  for (size_t i = 0; i < kFamilyCount; ++i) families[i] = kFamilies[i].family;
  return families;
}();

// The family's facts; a value outside DeviceFamily is a programming error and aborts.
constexpr const FamilyInfo& Family(DeviceFamily family, device::CallSite where = device::CallSite::Here()) {
  const auto index = static_cast<size_t>(family);
  if (index >= kFamilies.size()) device::AbortOnImpossibleFamily(family, where);
  return kFamilies[index];
}

// The worker mode that reads every family.
inline constexpr int kWorkerModeReadAll = 0;

// Calls fn(info) for every family in family order.
template <class Fn>
constexpr void ForEachFamily(Fn&& fn) {
  for (const FamilyInfo& info : kFamilies) fn(info);
}

// "\<folder>\": the sub-folder argument of the macro file writers; "\" for a
// family without a macro folder (its files sit in the user macro folder).
base::CWideString MacroSubFolder(DeviceFamily family);
// "<stem>_Cfg<n>.bin" for n 1..kPresetCount; empty when the family has no
// presets or n is outside that range.
base::CWideString PresetFileName(DeviceFamily family, int n);

// The driver variant's four state bytes, kept in the user macro folder.
inline constexpr std::u16string_view kDriverTempDataFile = u"DriverTempCPIAndLedData.bin";
// The keyboard's default device image, beside the program.
inline constexpr std::u16string_view kDefaultImageFile_R4K = u"DefaultData_1.bin";
