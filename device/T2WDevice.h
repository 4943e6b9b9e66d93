#pragma once
// What the T2W mouse's pages ask of the device, whichever of the two families
// (T2W, T2W_Driver) they show: the read of every setting, the image export
// and import, and the commit. The page only sequences these calls (the waits
// and re-reads after an import, the refresh, the state file); what to call
// for which family, and the driver's four state bytes, live here.
//
// Threads: the device worker (the library guard of the family is taken per
// call); the UI thread waits meanwhile.

#include <cstdint>
#include <span>
#include <vector>

#include "device/Families.h"

namespace device {

enum class T2WRead {
  Read,            // the mouse answered and its settings were read
  NotOpened,       // no mouse answered the open
  NoValidSettings  // the mouse holds no valid settings: nothing more was read
};

// Opens the mouse (the driver with its four state bytes), empties the
// family's device macro map and runs the library's read. On valid settings
// reads both binding tables (buttonCount buttons each), the fire records 0
// to 9 (T2W), the fire count and time, the CPI settings, the LED state and
// press types (T2W) and the key mode, then brings in the macros the bindings
// play so the captions can name them. A single value that fails to read
// keeps its value. Nothing is written to the mouse.
T2WRead ReadT2WSettings(DeviceFamily family, int32_t buttonCount);

// Export: the device image (Family(family).imageSize bytes) into `image`,
// which is resized to that. The T2W is opened first; the driver uses the
// mouse as it is open. The driver's image carries its four state bytes at
// 160 to 163, whatever the library delivered there. Waits 100 ms after the
// library's call. True when `image` holds the image.
bool SaveT2WImage(DeviceFamily family, std::vector<uint8_t>& image);

enum class T2WImageWrite {
  Written,    // the mouse took the image
  NotOpened,  // no mouse answered the open; nothing was written
  Refused     // the mouse refused the image, or it was not the family's image size
};

// Import or preset: `image` must be exactly Family(family).imageSize bytes
// (anything else is refused without a call). Opens the mouse (the driver
// with the image's bytes 160 to 163 as its state bytes) and hands the image
// over with the preset flag (1 for a preset). When the mouse took it, the
// driver keeps bytes 160 to 163 as its state bytes.
T2WImageWrite WriteT2WImage(DeviceFamily family, std::span<const uint8_t> image, int32_t presetFlag);

// Sends the binding at that position of the profile's table (0 or 1) as it
// stands; false, and nothing sent, when the table has none there.
[[nodiscard]] bool WriteT2WBinding(DeviceFamily family, int32_t profile, int32_t button);

// Stores what the library holds into the mouse: the T2W opens and commits;
// the driver first sends its four state bytes, then commits. True when every
// call was taken.
bool CommitT2WSettings(DeviceFamily family);

}  // namespace device
