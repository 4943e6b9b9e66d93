#pragma once
// The keyboard's default key tables and the driver variant's state bytes are
// loaded by DataFileManager (DataFileManager.h); this header names the
// limits they keep to.

#include <cstddef>

#include "device/Records.h"

// Keys read from a profile's record, whatever the skin lays out: more would
// read the combination and FN codes as keys.
inline constexpr size_t kMaxDefaultKeyCount = KeyProfileRecord_R4K::kKeyCount;
