#pragma once
// One view of any mouse family's settings buffers (N8PA, N8PC, N8RB, T2W,
// T2W_Driver) for what every mouse page does alike: the binding tables, the
// DPI count, the active DPI level and the DPI levels' colours and values.
// The groups keep these in different places and orders (the driver variant
// its active level in state byte 0, the T2W records blue first); the view
// hides that, so the shared page code never picks a family's buffers.
//
// Threads: the buffers' own rules (the worker fills them while the UI thread
// waits; the UI thread edits them otherwise).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "device/Families.h"
#include "device/SettingsBuffers.h"

namespace device {

// One DPI level's colour channels (0..255) and value, whichever record holds them.
struct DpiLevelFields {
  int32_t& red;
  int32_t& green;
  int32_t& blue;
  int32_t& value;
};

struct MouseView {
  DeviceFamily family;
  int32_t& profile;  // key mode: the binding table the buttons use
  int32_t& dpiCount;
  std::span<ButtonTable> buttonTables;

  // The binding table of a key mode; none past the family's tables.
  ButtonTable* Table(size_t keyMode) const { return keyMode < buttonTables.size() ? &buttonTables[keyMode] : nullptr; }
  // The active DPI level as the family counts it (`currentDpi`; on the
  // driver variant bits 0..3 of state byte 0).
  int32_t ActiveLevel() const { return activeLevel_(); }
  // Sets it; the driver variant keeps bits 4..7 of state byte 0.
  void SetActiveLevel(int32_t level) const { setActiveLevel_(level); }
  // The entries of the DPI table.
  size_t DpiLevelCount() const { return dpiLevelCount_(); }
  // DPI level `index` (0-based); none past the table or for an empty entry.
  std::optional<DpiLevelFields> DpiLevel(size_t index) const { return dpiLevelAt_(index); }

  int32_t (*activeLevel_)();
  void (*setActiveLevel_)(int32_t level);
  size_t (*dpiLevelCount_)();
  std::optional<DpiLevelFields> (*dpiLevelAt_)(size_t index);
};

// Whether the family is a mouse.
constexpr bool IsMouseFamily(DeviceFamily family) { return family != DeviceFamily::R4K; }

// The view of a mouse family's buffers; the keyboard is a programming error
// and aborts.
MouseView MouseViewOf(DeviceFamily family);

}  // namespace device
