#pragma once
// One view of whichever N8Px family's settings buffers (N8PA, N8PC, N8RB):
// the fields the three families share, by reference, and the ones only some
// of them have as pointers that are null elsewhere. The page, the button
// assignment dialog and the rapid-fire panel all work through it, so none of
// them picks a family's buffers by hand.
//
// Threads: the buffers' own rules (the worker fills them while the UI thread
// waits; the UI thread edits them otherwise).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "device/MouseView.h"
#include "device/Records.h"
#include "device/SettingsBuffers.h"

namespace device {

// One fire record's fields, whichever family's record type holds them.
struct N8PxFireRecordView {
  int8_t* xAdjust;
  int8_t* yAdjust;
  int32_t* red;
  int32_t* green;
  int32_t* blue;
  std::span<uint8_t> buffer;

  // The record's values as they are now.
  FireRecordValues_N8Px Values() const {
    return {*xAdjust, *yAdjust, *red, *green, *blue, std::vector<uint8_t>(buffer.begin(), buffer.end())};
  }
};

struct N8PxView {
  DeviceFamily family;
  int32_t& profile;  // key mode: the binding table the buttons use
  int32_t& dpiCount;
  int32_t& currentDpi;  // 1..7
  int32_t& reportRate;  // 0..3
  int32_t& ledMode;
  int32_t& ledSpeed;
  int32_t& ledBrightness;
  std::array<FireKeySetting, 3>& fireKeys;
  std::array<uint8_t, 3>& fireContinue;
  int32_t& lastFireValue;
  uint8_t& fireTabVisible;
  int32_t& usesMacroFolders;
  // The rapid-fire panel's keep-left box of this family.
  uint8_t& fireKeepLeft;
  std::span<ButtonTable> buttonTables;
  std::vector<DpiLevelPtr_N8Px>& dpiTable;
  MacroList& deviceMacroSlots;  // device order
  // The bytes of macro data one append sends (the field is zero-padded);
  // the family's macro files keep as many.
  size_t macroDataField;
  MacroList& macroList;
  MacroFolderMap& macroFolderMap;
  // Null on a family without them.
  int32_t* sevenFireSlots;                // N8PA, N8PC
  int32_t* uartLedVariant;                // N8PA
  std::array<uint8_t, 8>* ledSwitches;    // N8PA
  std::array<uint8_t, 3>* voiceControl;   // N8PA
  uint8_t* ledPower;                      // N8PA
  std::vector<UartLedEntryPtr>* uartLedTable;  // N8PA

  // The fire record at index, or none when the list has no record there.
  std::optional<N8PxFireRecordView> FireRecord(size_t index) const { return fireRecordAt_(index); }
  size_t FireRecordCount() const { return fireRecordCount_(); }
  // The fire record list emptied, as before a read.
  void ClearFireRecords() const { clearFireRecords_(); }

  // What every mouse page shares of the same buffers.
  MouseView Mouse() const { return MouseViewOf(family); }
  // The binding table of a key mode; none past the family's tables.
  ButtonTable* Table(size_t keyMode) const { return keyMode < buttonTables.size() ? &buttonTables[keyMode] : nullptr; }
  // The N8PA variant with an LED strip (no third key mode, seven fire records).
  bool LedStripVariant() const { return uartLedVariant != nullptr && *uartLedVariant != 0; }
  bool SevenFireSlots() const { return sevenFireSlots != nullptr && *sevenFireSlots == 1; }

  std::optional<N8PxFireRecordView> (*fireRecordAt_)(size_t index);
  size_t (*fireRecordCount_)();
  void (*clearFireRecords_)();
};

// Whether the family is one of the N8Px group.
constexpr bool IsN8PxFamily(DeviceFamily family) {
  return family == DeviceFamily::N8PA || family == DeviceFamily::N8PC || family == DeviceFamily::N8RB;
}

// The view of an N8Px family's buffers; any other family is a programming
// error and aborts.
N8PxView N8PxViewOf(DeviceFamily family);

}  // namespace device
