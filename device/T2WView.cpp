/*
 * Turns a family known only at run time into a compile-time one and binds a T2WView straight to
 * that family's settings buffers. The shared numbers are not copied, so a write through the view
 * changes the buffers themselves, and the view must not outlive them.
 */
#include "device/T2WView.h"


namespace device {

namespace {

template <DeviceFamily F>
T2WView ViewOf() {
  auto& buffers = BuffersOf<F>();
  auto& state = buffers.deviceState;
  // Reference members can only be bound here, so this list names just the fields both families
  // have; the rest start null.
  T2WView view{
      .family = F,
      .profile = state.profile,
      .dpiCount = state.dpiCount,
      .buttonCount = state.buttonCount,
      .usesMacroFolders = state.usesMacroFolders,
      .fireCount = state.fireCount,
      .fireTime = state.fireTime,
      .middleKeyPressType = state.middleKeyPressType,
      .cpiKeyPressType = state.cpiKeyPressType,
      .gunKeyPressType = state.gunKeyPressType,
      .buttonTables = buffers.buttonTables,
      .dpiTable = buffers.dpiTable,
      .deviceMacroSlots = buffers.deviceMacroSlots,
      .macroList = buffers.macroList,
      .macroFolderMap = buffers.macroFolderMap,
      .currentDpi = nullptr,
      .fireRecords = nullptr,
      .ledOnOff = nullptr,
      .mcuLedControl = nullptr,
      .mcuLedMode = nullptr,
      .mcuLedStep = nullptr,
      .ledSpecialKeys = nullptr,
      .tempData = nullptr,
  };
  // Each test asks whether this F's buffers have the member. If not, the assignment is discarded
  // at compile time and the pointer stays null.
  if constexpr (requires { state.currentDpi; }) view.currentDpi = &state.currentDpi;
  if constexpr (requires { buffers.fireRecords; }) view.fireRecords = &buffers.fireRecords;
  if constexpr (requires { state.ledOnOff; }) view.ledOnOff = &state.ledOnOff;
  if constexpr (requires { state.mcuLedControl; }) view.mcuLedControl = &state.mcuLedControl;
  if constexpr (requires { state.mcuLedMode; }) view.mcuLedMode = &state.mcuLedMode;
  if constexpr (requires { state.mcuLedStep; }) view.mcuLedStep = &state.mcuLedStep;
  if constexpr (requires { state.ledSpecialKeys; }) view.ledSpecialKeys = &state.ledSpecialKeys;
  if constexpr (requires { state.tempData; }) view.tempData = &state.tempData;
  return view;
}

}  // namespace

T2WView T2WViewOf(DeviceFamily family) {
  return VisitFamily(family, [family]<DeviceFamily F>() -> T2WView {
    // The compile-time test keeps ViewOf from being instantiated for families that may lack the
    // shared fields.
    if constexpr (IsT2WFamily(F)) return ViewOf<F>();
    AbortOnFamilyOutsideView("T2WViewOf", "T2W", family);
  });
}

}  // namespace device
