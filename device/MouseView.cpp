/*
 * Builds one view type over the differently typed buffers of the mouse families. MouseViewOf turns
 * the runtime family into a template argument, and ViewOf fills the view with functions that fetch
 * that family's buffers anew on each call.
 */
#include "device/MouseView.h"


namespace device {

namespace {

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
        // An index past the end and a position without a level both give an empty result.
        if (index >= table.size() || !table[index]) return std::nullopt;
        auto& level = *table[index];
        return DpiLevelFields{level.red, level.green, level.blue, level.value};
      },
  };
  // Decided at compile time by whether the family's state has a currentDpi field.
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
      // With the byte at 0x53, level 2 gives 0x52. Only the level's low four bits are stored.
      byte = static_cast<uint8_t>((byte & 0xF0) | (level & 0x0F));
    };
  }
  return view;
}

}  // namespace

MouseView MouseViewOf(DeviceFamily family) {
  return VisitFamily(family, [family]<DeviceFamily F>() -> MouseView {
    // Keeps ViewOf from being instantiated for families whose buffers lack the mouse fields.
    if constexpr (IsMouseFamily(F)) return ViewOf<F>();
    AbortOnFamilyOutsideView("MouseViewOf", "mouse", family);
  });
}

}  // namespace device
