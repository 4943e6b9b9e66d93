/*
 * Turns a family value known only at run time into a view over that family's settings buffers.
 * N8PxViewOf dispatches to one ViewOf instantiation, which binds references and pointers straight
 * to the buffers, so writes through a view change the shared settings themselves. Fire records are
 * reached through per-family functions instead, and these look the list up again on every call.
 */
#include "device/N8PxView.h"

#include <array>

namespace device {

namespace {

// The macro data field of each N8Px family, in family order from the N8PA.
constexpr std::array<size_t, 3> kMacroDataField = {N8PX_MACRO_DATA_FIELD_SIZE, N8PX_MACRO_DATA_FIELD_SIZE,
                                                   N8RB_MACRO_DATA_FIELD_SIZE};

template <DeviceFamily F>
N8PxView ViewOf() {
  auto& buffers = BuffersOf<F>();
  auto& state = buffers.deviceState;
  // Indexes the per-family arrays, so the three enumerators must stay consecutive and in the
  // arrays' order: N8PA gives 0, the family two places after it gives 2.
  constexpr size_t groupIndex = static_cast<size_t>(F) - static_cast<size_t>(DeviceFamily::N8PA);
  N8PxView view{
      .family = F,
      .profile = state.profile,
      .dpiCount = state.dpiCount,
      .currentDpi = state.currentDpi,
      .reportRate = state.reportRate,
      .ledMode = state.ledMode,
      .ledSpeed = state.ledSpeed,
      .ledBrightness = state.ledBrightness,
      .fireKeys = state.fireKeys,
      .fireContinue = state.fireContinue,
      .lastFireValue = state.lastFireValue,
      .fireTabVisible = state.fireTabVisible,
      .usesMacroFolders = state.usesMacroFolders,
      .fireKeepLeft = FireKeepLeft[groupIndex],
      .buttonTables = buffers.buttonTables,
      .dpiTable = buffers.dpiTable,
      .deviceMacroSlots = buffers.deviceMacroSlots,
      .macroDataField = kMacroDataField[groupIndex],
      .macroList = buffers.macroList,
      .macroFolderMap = buffers.macroFolderMap,
      .sevenFireSlots = nullptr,
      .uartLedVariant = nullptr,
      .ledSwitches = nullptr,
      .voiceControl = nullptr,
      .ledPower = nullptr,
      .uartLedTable = nullptr,
      .fireRecordAt_ = [](size_t index) -> std::optional<N8PxFireRecordView> {
        auto& records = BuffersOf<F>().fireRecords;
        // A slot within the list can itself be empty, which gives the same result as an index past
        // the end.
        if (index >= records.size() || !records[index]) return std::nullopt;
        auto& r = *records[index];
        // These pointers do not own the record, so fetch them again after the list is cleared or
        // refilled.
        return N8PxFireRecordView{&r.xAdjust, &r.yAdjust, &r.red, &r.green, &r.blue, std::span<uint8_t>(r.fireBuffer)};
      },
      .fireRecordCount_ = [] { return BuffersOf<F>().fireRecords.size(); },
      .clearFireRecords_ = [] { BuffersOf<F>().fireRecords.clear(); },
  };
  // The test depends on F, so a family lacking the member skips the assignment at compile time and
  // keeps the null set above.
  if constexpr (requires { state.sevenFireSlots; }) view.sevenFireSlots = &state.sevenFireSlots;
  if constexpr (requires { state.uartLedVariant; }) view.uartLedVariant = &state.uartLedVariant;
  if constexpr (requires { state.ledSwitches; }) view.ledSwitches = &state.ledSwitches;
  if constexpr (requires { state.voiceControl; }) view.voiceControl = &state.voiceControl;
  if constexpr (requires { state.ledPower; }) view.ledPower = &state.ledPower;
  if constexpr (requires { buffers.uartLedTable; }) view.uartLedTable = &buffers.uartLedTable;
  return view;
}

}  // namespace

N8PxView N8PxViewOf(DeviceFamily family) {
  return VisitFamily(family, [family]<DeviceFamily F>() -> N8PxView {
    // ViewOf is instantiated only for N8Px families, since others need not have the fields it
    // names.
    if constexpr (IsN8PxFamily(F)) return ViewOf<F>();
    AbortOnFamilyOutsideView("N8PxViewOf", "N8Px", family);
  });
}

}  // namespace device
