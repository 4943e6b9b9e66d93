/*
 * Carries the pointer settings between the shared PointerSettings record and the system. Reading
 * takes acceleration and speed from the running system, and double-click time and wheel lines from
 * the registry. Writing stores the values in the registry first and then applies them to the
 * running system. The record holds speed and double-click time as levels, converted to and from
 * system units on the way. A reset fills in defaults and writes them at once.
 */
#include "input/PointerSettings.h"

#include <cstdint>

#include "platform/PointerStore.h"

namespace {

// The value buffer the registry reads use; a longer text does not fit and
// reads as missing.
constexpr size_t kRegistryReadBufferBytes = 512;

// Leaves value untouched when it answers false, so callers keep the default they set beforehand.
bool ReadRegistryNumber(std::u16string_view key, std::u16string_view name, long& value) {
  base::CWideString text;
  if (!platform::RegistryReadString(base::CWideString(key), base::CWideString(name), text)) return false;
  // The terminator counts too: at two bytes a character, 255 characters fit and 256 do not.
  if ((text.GetLength() + 1) * sizeof(char16_t) > kRegistryReadBufferBytes) return false;
  value = text.ToLong();
  return true;
}

base::CWideString Decimal(int32_t value) { return base::CWideString::Format(u"%d", value); }

void WriteRegistry(std::u16string_view key, std::u16string_view name, const base::CWideString& text) {
  // As with the system calls, a value that cannot be stored is not reported.
  (void)platform::RegistryWriteString(base::CWideString(key), base::CWideString(name), text);
}

}  // namespace

void ReadPointerSettings() {
  PointerSettingsRecord& settings = PointerSettings;

  int mouse[3] = {0, 0, 0};
  if (platform::SystemParametersInfo(platform::SPI_GETMOUSE, 0, mouse, 0)) {
    // One non-zero number among the two thresholds and the acceleration is enough to count as on.
    settings.accelerationOn = (mouse[0] != 0 || mouse[1] != 0 || mouse[2] != 0) ? 1 : 0;
  }

  int speed = 0;
  // When the call fails or the speed is above 20, the record keeps the level it had, which the
  // clamp below then brings into range.
  if (platform::SystemParametersInfo(platform::SPI_GETMOUSESPEED, 0, &speed, 0) && speed <= 20) {
    settings.pointerSpeedLevel = PointerLevelForSpeed(speed);
  }
  // A speed the table does not know (or no speed at all) must still leave a
  // level the slider and the write can use.
  settings.pointerSpeedLevel = ClampPointerLevel(settings.pointerSpeedLevel);

  // Set before the registry is read, so a missing key or value leaves these defaults standing.
  settings.doubleClickLevel = kDefaultPointerLevel;
  settings.wheelScrollLines = kDefaultWheelScrollLines;

  if (platform::RegistryKeyExists(base::CWideString(kMouseRegistryKey))) {
    long ms = 0;
    if (ReadRegistryNumber(kMouseRegistryKey, u"DoubleClickSpeed", ms)) {
      // Unsigned on purpose: a negative text counts as a very long time.
      settings.doubleClickLevel = DoubleClickLevelForMs(static_cast<uint32_t>(ms));
    }
  }

  if (!platform::RegistryKeyExists(base::CWideString(kDesktopRegistryKey))) return;
  long lines = 0;
  if (ReadRegistryNumber(kDesktopRegistryKey, u"WheelScrollLines", lines)) {
    // A stored 0 is taken as 3 lines, while -1 is kept, as it stands for scrolling a page at a
    // time.
    settings.wheelScrollLines = lines == 0 ? 3 : static_cast<int32_t>(lines);
  }
  settings.wheelScrollsPage = settings.wheelScrollLines == -1 ? 1 : 0;
}

void WritePointerSettings() {
  PointerSettingsRecord& settings = PointerSettings;
  // The clamped levels go back into the record, so it matches what is written out.
  settings.pointerSpeedLevel = ClampPointerLevel(settings.pointerSpeedLevel);
  settings.doubleClickLevel = ClampPointerLevel(settings.doubleClickLevel);

  const bool accelerationOn = settings.accelerationOn != 0;
  // SPI_SETMOUSE expects the order threshold 1, threshold 2, acceleration. These numbers must
  // agree with the three registry texts below.
  int mouse[3] = {accelerationOn ? 6 : 0, accelerationOn ? 10 : 0, accelerationOn ? 1 : 0};
  const int32_t speed = PointerSpeedForLevel(settings.pointerSpeedLevel);
  const int32_t doubleClickMs = DoubleClickMsForLevel(settings.doubleClickLevel);
  // The page flag outranks the line count; the record's own count is not changed.
  const int32_t wheel = settings.wheelScrollsPage == 1 ? -1 : settings.wheelScrollLines;

  WriteRegistry(kMouseRegistryKey, u"MouseSpeed", accelerationOn ? u"1" : u"0");
  WriteRegistry(kMouseRegistryKey, u"MouseThreshold1", accelerationOn ? u"6" : u"0");
  WriteRegistry(kMouseRegistryKey, u"MouseThreshold2", accelerationOn ? u"10" : u"0");
  WriteRegistry(kMouseRegistryKey, u"DoubleClickSpeed", Decimal(doubleClickMs));
  WriteRegistry(kMouseRegistryKey, u"MouseSensitivity", Decimal(speed));
  WriteRegistry(kDesktopRegistryKey, u"WheelScrollLines", Decimal(wheel));

  // The running system follows the record whatever the registry accepted.
  platform::SystemParametersInfo(platform::SPI_SETMOUSESPEED, 0,
                                 reinterpret_cast<void*>(static_cast<intptr_t>(speed)), platform::SPIF_SENDCHANGE);
  // The system reads the three numbers through this pointer, whereas the speed above travels as
  // the pointer value itself.
  platform::SystemParametersInfo(platform::SPI_SETMOUSE, 0, mouse, platform::SPIF_SENDCHANGE);
  platform::SystemParametersInfo(platform::SPI_SETDOUBLECLICKTIME, static_cast<uint32_t>(doubleClickMs), nullptr,
                                 platform::SPIF_SENDCHANGE);
  // As an unsigned number, -1 becomes 0xFFFFFFFF, the system's value for page scrolling.
  platform::SystemParametersInfo(platform::SPI_SETWHEELSCROLLLINES, static_cast<uint32_t>(wheel), nullptr,
                                 platform::SPIF_UPDATEINIFILE);
}

void ResetPointerSettings() {
  PointerSettingsRecord& settings = PointerSettings;
  settings.accelerationOn = 0;
  // Has to be cleared along with the rest, since a flag of 1 would make the write send -1 in place
  // of the default line count.
  settings.wheelScrollsPage = 0;
  settings.doubleClickLevel = kDefaultPointerLevel;
  settings.pointerSpeedLevel = kDefaultPointerLevel;
  settings.wheelScrollLines = kDefaultWheelScrollLines;
  WritePointerSettings();
}
