#pragma once
// The user's Windows pointer settings (speed, acceleration, double-click
// speed, wheel lines) as levels for the pages' sliders, moved between the
// system and the program-wide record `PointerSettings`.

#include <array>
#include <cstdint>
#include <string_view>

#include "device/SettingsBuffers.h"

// Fills PointerSettings from the system parameters and the user's registry
// values. Levels come out in 1..11.
void ReadPointerSettings();
// Writes PointerSettings to the registry and applies it to the running
// system. Levels outside 1..11 are taken as the nearest end (and stored so).
void WritePointerSettings();
// Acceleration off, no page scrolling, double-click and speed level 6, six
// lines; then writes.
void ResetPointerSettings();

constexpr int32_t kPointerLevelMin = 1;
constexpr int32_t kPointerLevelMax = 11;
constexpr int32_t kDefaultPointerLevel = 6;
constexpr int32_t kDefaultWheelScrollLines = 6;

// Level n (1..11) at index n - 1.
inline constexpr std::array<int32_t, 11> kPointerSpeedForLevel = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20};
inline constexpr std::array<int32_t, 11> kDoubleClickMsForLevel = {900, 830, 760, 690, 620, 550,
                                                                   480, 410, 340, 270, 200};

inline constexpr std::u16string_view kMouseRegistryKey = u"Control Panel\\Mouse";
inline constexpr std::u16string_view kDesktopRegistryKey = u"Control Panel\\Desktop";

constexpr int32_t ClampPointerLevel(int32_t level) {
  return level < kPointerLevelMin ? kPointerLevelMin : level > kPointerLevelMax ? kPointerLevelMax : level;
}
// Windows speed 0..20 -> level s / 2 + 1.
constexpr int32_t PointerLevelForSpeed(int32_t speed) { return ClampPointerLevel(speed / 2 + 1); }
constexpr int32_t PointerSpeedForLevel(int32_t level) { return kPointerSpeedForLevel[ClampPointerLevel(level) - 1]; }
// The first level whose time is at most `ms`; below 270 ms gives 11.
constexpr int32_t DoubleClickLevelForMs(uint32_t ms) {
  for (int32_t n = kPointerLevelMin; n < kPointerLevelMax; ++n) {
    if (ms >= static_cast<uint32_t>(kDoubleClickMsForLevel[n - 1])) return n;
  }
  return kPointerLevelMax;
}
constexpr int32_t DoubleClickMsForLevel(int32_t level) { return kDoubleClickMsForLevel[ClampPointerLevel(level) - 1]; }
