#pragma once
// The user's pointer settings as the program reads and writes them: the
// system parameters for speed, acceleration, double-click time and wheel
// lines, and the HKEY_CURRENT_USER values that keep them. On an X desktop
// speed and acceleration are the X server's pointer control; the rest lives
// in one per-user file, ConfigFolder() + "pointer-settings.ini". Any thread.

#include <cstdint>
#include <string>
#include <vector>

#include "base/WideString.h"

namespace platform {

// System parameter actions and flags, with their Windows numbers.
constexpr uint32_t SPI_GETMOUSE = 0x0003;
constexpr uint32_t SPI_SETMOUSE = 0x0004;
constexpr uint32_t SPI_SETDOUBLECLICKTIME = 0x0020;
constexpr uint32_t SPI_GETWHEELSCROLLLINES = 0x0068;
constexpr uint32_t SPI_SETWHEELSCROLLLINES = 0x0069;
constexpr uint32_t SPI_GETMOUSESPEED = 0x0070;
constexpr uint32_t SPI_SETMOUSESPEED = 0x0071;
constexpr uint32_t SPIF_UPDATEINIFILE = 1;
constexpr uint32_t SPIF_SENDCHANGE = 2;
constexpr uint32_t WHEEL_PAGESCROLL = 0xFFFFFFFFu;  // wheel lines: one page per notch

// GETMOUSE fills int[3] {threshold1, threshold2, acceleration} (default
// 6, 10, 1); SETMOUSE reads the same from pvParam. GETMOUSESPEED fills an
// int (1..20, default 10); SETMOUSESPEED takes (intptr_t)pvParam.
// SETDOUBLECLICKTIME takes milliseconds in uiParam (default 500).
// SETWHEELSCROLLLINES takes lines in uiParam (WHEEL_PAGESCROLL = a page,
// default 3); GETWHEELSCROLLLINES fills a uint32_t. Unknown actions, null
// buffers and speeds outside 1..20 give false. Settings persist across runs;
// with SPIF_UPDATEINIFILE the matching registry values are written too
// (Control Panel\Mouse: MouseSpeed, MouseThreshold1, MouseThreshold2,
// MouseSensitivity, DoubleClickSpeed; Control Panel\Desktop: WheelScrollLines).
bool SystemParametersInfo(uint32_t action, uint32_t uiParam, void* pvParam, uint32_t winIni);

// Whether speed and acceleration live in the X server's pointer control:
// when on (the default), DISPLAY names a server that opens and no Wayland
// desktop is set, GET/SETMOUSESPEED and GET/SETMOUSE read and set it, and
// the file keeps neither. Speed s maps to the factor s/10, acceleration on
// doubles it past threshold 1 (threshold 0 is off): speed 10 accelerated is
// 2/1 past 6 pixels, and the X default 2/1 past 4 reads as speed 10, on.
// Off, or without such a server, all four stay in the file. A headless
// program turns it off.
void EnableDisplayPointerControl(bool enabled);

// REG_SZ values under HKEY_CURRENT_USER. Key paths and value names compare
// without case; a missing key or value reads as false.
bool RegistryReadString(const base::CWideString& key, const base::CWideString& valueName, base::CWideString& out);
bool RegistryWriteString(const base::CWideString& key, const base::CWideString& valueName,
                         const base::CWideString& text);
bool RegistryKeyExists(const base::CWideString& key);

// Test backend: keeps everything in memory, starting empty (all defaults).
// Switching either way drops the current state.
void UsePointerStoreInMemory(bool inMemory);
// Makes opening a key for reading (reads, existence checks) or for writing
// fail, separately.
void InjectRegistryOpenFailure(bool forRead, bool forWrite);
// Drops the state as a new process would and reads the file again on next use.
void ReloadPointerStoreForTesting();
// One entry per SystemParametersInfo call, e.g. "SETMOUSESPEED 12 flags=2",
// "SETMOUSE 6,10,1 flags=3", "GETMOUSESPEED flags=0", "UNKNOWN 0x0042 flags=0".
std::vector<std::string> SystemParameterCallLog();
void ClearSystemParameterCallLog();

}  // namespace platform
