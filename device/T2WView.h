#pragma once
// One view of whichever T2W family's settings buffers (T2W, T2W_Driver): the
// fields the two share, by reference, and the ones only one of them has as
// pointers that are null on the other. The T2W page, its button assignment
// dialog and its rapid-fire panel work through it, so none of them picks a
// family's buffers by hand.
//
// Threads: the buffers' own rules (the worker fills them while the UI thread
// waits; the UI thread edits them otherwise).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "device/MouseView.h"
#include "device/Records.h"
#include "device/SettingsBuffers.h"

namespace device {

struct T2WView {
  DeviceFamily family;
  int32_t& profile;  // key mode: the binding table the buttons use (0 or 1)
  int32_t& dpiCount;
  int32_t& buttonCount;
  int32_t& usesMacroFolders;
  int32_t& fireCount;
  int32_t& fireTime;
  int32_t& middleKeyPressType;
  int32_t& cpiKeyPressType;
  int32_t& gunKeyPressType;
  std::span<ButtonTable> buttonTables;  // two profiles
  std::vector<DpiLevelPtr_T2W>& dpiTable;
  DeviceMacroMap& deviceMacroSlots;  // device address -> macro
  MacroList& macroList;
  MacroFolderMap& macroFolderMap;
  // T2W only (null on the driver).
  int32_t* currentDpi;
  std::vector<FireRecordPtr_T2W>* fireRecords;
  int32_t* ledOnOff;
  int32_t* mcuLedControl;
  int32_t* mcuLedMode;
  int32_t* mcuLedStep;
  std::array<int32_t, 4>* ledSpecialKeys;
  // T2W_Driver only (null on T2W): the driver's four state bytes.
  DriverTempData* tempData;

  // The binding table of a profile; none past the family's tables.
  ButtonTable* Table(size_t profileIndex) const {
    return profileIndex < buttonTables.size() ? &buttonTables[profileIndex] : nullptr;
  }
  // The same buffers as every mouse page sees them (the active DPI level,
  // the DPI levels' fields).
  MouseView Mouse() const { return MouseViewOf(family); }
};

// Whether the family is one of the T2W group.
constexpr bool IsT2WFamily(DeviceFamily family) {
  return family == DeviceFamily::T2W || family == DeviceFamily::T2W_Driver;
}

// The view of a T2W family's buffers; any other family is a programming
// error and aborts.
T2WView T2WViewOf(DeviceFamily family);

}  // namespace device
