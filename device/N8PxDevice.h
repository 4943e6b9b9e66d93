#pragma once
// What the N8Px mice's pages (N8PA, N8PC, N8RB) ask of the device, as
// sequences of library calls: the read of every setting by the family's
// read plan, the LED read on its own, and the save and write of the device
// image. The page decides when (the waits for resets and restarts, the
// read-backs, the refresh); what to call in which order lives here.
//
// Threads: the device worker (the family's library guard is taken per call).

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "device/Families.h"

namespace device {

// How a family's LED settings are read.
enum class N8PxLedRead {
  LedSettings,  // breath rate, mode and (strip variant) zones and power, then the LED switches
  LedBreath,    // the breath call alone
};

// How a family reads its mouse, where the families differ.
struct N8PxReadPlan {
  // The mouse needs this long before it answers a read; the caller waits it
  // out (and may cut it short), ReadN8PxSettings does not.
  uint32_t settleBeforeReadMs = 0;
  // Binding tables (key modes) and fire records read.
  int32_t bindingTables = 3;
  int32_t fireRecords = 10;
  // On the LED-strip variant (N8PA only): fewer of both, and its voice control.
  int32_t stripBindingTables = 0;
  int32_t stripFireRecords = 0;
  N8PxLedRead led = N8PxLedRead::LedBreath;
  bool comboKeys = false;
  bool randomTime = false;
};

enum class N8PxRead {
  Read,            // the mouse answered and its settings were read
  NotOpened,       // no mouse answered the open
  NoValidSettings  // the mouse holds no valid settings: nothing more was read
};

// The key modes (binding tables) the mouse has: fewer on the LED-strip variant.
int32_t N8PxKeyModes(DeviceFamily family, const N8PxReadPlan& plan);

// Waits the plan's settle time (also when no mouse answers: the open comes
// after it), opens the mouse, empties its fire records and LED-strip table
// and runs the library's read. On valid settings reads, by the plan, the key
// mode, the device macros, the fire keys, the binding tables (buttonCount
// buttons each), the fire records, the voice control (strip variant), the
// CPI settings, the report rate, the LED settings (ReadN8PxLed), the combo
// keys and the random time. A value that fails to read keeps its value.
N8PxRead ReadN8PxSettings(DeviceFamily family, const N8PxReadPlan& plan, int32_t buttonCount,
                          std::u16string_view ledEffectName);

// The LED settings alone, as the read takes them; on the strip variant also
// its voice control. `ledEffectName` names the effect set the calls address
// (empty: the calls take no name).
void ReadN8PxLed(DeviceFamily family, const N8PxReadPlan& plan, std::u16string_view ledEffectName);

// Export: opens the mouse and saves its image (Family(family).imageSize
// bytes) into `image`, which is resized to that; waits 100 ms after the
// library's call. True when `image` holds the image.
bool SaveN8PxImage(DeviceFamily family, std::vector<uint8_t>& image);

// Import or preset: opens the mouse and hands it the image with the preset
// flag (1 for a preset). True when the mouse took it.
bool WriteN8PxImage(DeviceFamily family, std::span<const uint8_t> image, int32_t presetFlag);

}  // namespace device
