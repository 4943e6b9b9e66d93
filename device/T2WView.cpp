#include "device/T2WView.h"

#include <cstdio>
#include <cstdlib>
#include <type_traits>

namespace device {

namespace {

[[noreturn]] void NotAT2WFamily(DeviceFamily family) {
  std::fprintf(stderr, "T2WViewOf: family %d has no T2W buffers\n", static_cast<int>(family));
  std::abort();
}

template <class Buffers>
constexpr bool kIsT2WBuffers =
    std::is_same_v<Buffers, SettingsBuffers_T2W> || std::is_same_v<Buffers, SettingsBuffers_T2W_Driver>;

template <DeviceFamily F>
T2WView ViewOf() {
  auto& buffers = BuffersOf<F>();
  auto& state = buffers.deviceState;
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
  return VisitBuffers(family, [family]<class Buffers>(Buffers&) -> T2WView {
    if constexpr (std::is_same_v<Buffers, SettingsBuffers_T2W>) {
      return ViewOf<DeviceFamily::T2W>();
    } else if constexpr (std::is_same_v<Buffers, SettingsBuffers_T2W_Driver>) {
      return ViewOf<DeviceFamily::T2W_Driver>();
    } else {
      static_assert(!kIsT2WBuffers<Buffers>);
      NotAT2WFamily(family);
    }
  });
}

}  // namespace device
