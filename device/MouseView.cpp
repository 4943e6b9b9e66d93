#include "device/MouseView.h"

#include <cstdio>
#include <cstdlib>
#include <type_traits>

namespace device {

namespace {

[[noreturn]] void NotAMouseFamily(DeviceFamily family) {
  std::fprintf(stderr, "MouseViewOf: family %d is no mouse\n", static_cast<int>(family));
  std::abort();
}

template <DeviceFamily F>
MouseView ViewOf() {
  auto& buffers = BuffersOf<F>();
  auto& state = buffers.deviceState;
  MouseView view{
      .family = F,
      .profile = state.profile,
      .dpiCount = state.dpiCount,
      .buttonTables = buffers.buttonTables,
      .activeLevel_ = nullptr,
      .setActiveLevel_ = nullptr,
      .dpiLevelCount_ = [] { return BuffersOf<F>().dpiTable.size(); },
      .dpiLevelAt_ = [](size_t index) -> std::optional<DpiLevelFields> {
        auto& table = BuffersOf<F>().dpiTable;
        if (index >= table.size() || !table[index]) return std::nullopt;
        auto& level = *table[index];
        return DpiLevelFields{level.red, level.green, level.blue, level.value};
      },
  };
  if constexpr (requires { state.currentDpi; }) {
    view.activeLevel_ = [] { return BuffersOf<F>().deviceState.currentDpi; };
    view.setActiveLevel_ = [](int32_t level) { BuffersOf<F>().deviceState.currentDpi = level; };
  } else {
    // The driver variant keeps the level in the low half of its first state
    // byte; the high half belongs to the library and is handed on as it is.
    static_assert(requires { state.tempData.activeDpiLevel; });
    view.activeLevel_ = [] { return static_cast<int32_t>(BuffersOf<F>().deviceState.tempData.activeDpiLevel & 0x0F); };
    view.setActiveLevel_ = [](int32_t level) {
      uint8_t& byte = BuffersOf<F>().deviceState.tempData.activeDpiLevel;
      byte = static_cast<uint8_t>((byte & 0xF0) | (level & 0x0F));
    };
  }
  return view;
}

}  // namespace

MouseView MouseViewOf(DeviceFamily family) {
  return VisitBuffers(family, [family]<class Buffers>(Buffers&) -> MouseView {
    if constexpr (std::is_same_v<Buffers, SettingsBuffers_T2W>) {
      return ViewOf<DeviceFamily::T2W>();
    } else if constexpr (std::is_same_v<Buffers, SettingsBuffers_T2W_Driver>) {
      return ViewOf<DeviceFamily::T2W_Driver>();
    } else if constexpr (std::is_same_v<Buffers, SettingsBuffers_N8PA>) {
      return ViewOf<DeviceFamily::N8PA>();
    } else if constexpr (std::is_same_v<Buffers, SettingsBuffers_N8PC>) {
      return ViewOf<DeviceFamily::N8PC>();
    } else if constexpr (std::is_same_v<Buffers, SettingsBuffers_N8RB>) {
      return ViewOf<DeviceFamily::N8RB>();
    } else {
      static_assert(std::is_same_v<Buffers, SettingsBuffers_R4K>);
      NotAMouseFamily(family);
    }
  });
}

}  // namespace device
