#pragma once
// The program's own window messages and the window-system constants the main
// window reacts to.

#include <cstdint>

#include "kit/Types.h"

namespace app {

// Posted by the device worker and the device-change handling.
inline constexpr uint32_t WM_WORKER_STARTED = 1001;
inline constexpr uint32_t WM_WORKER_FINISHED = 1002;
inline constexpr uint32_t WM_CONNECT_ERROR_R4K = 2000;
inline constexpr uint32_t WM_CONNECT_ERROR_T2W = 2001;
inline constexpr uint32_t WM_CONNECT_ERROR_N8PA = 2002;
inline constexpr uint32_t WM_CONNECT_ERROR_N8PC = 2003;
inline constexpr uint32_t WM_CONNECT_ERROR_N8RB = 2004;
inline constexpr uint32_t WM_CONNECT_ERROR_T2W_DRIVER = 2005;

// The lParam each message carries; nobody reads them.
inline constexpr kit::LPARAM kStartedParam = 20;
inline constexpr kit::LPARAM kFinishedParam = 100;
inline constexpr kit::LPARAM kConnectErrorParam_R4K = 50;
inline constexpr kit::LPARAM kConnectErrorParam = 90;
inline constexpr kit::LPARAM kConnectErrorParam_N8PC = 95;

// Caption double-click and the minimise command.
inline constexpr uint32_t WM_NCLBUTTONDBLCLK = 0x00A3;
inline constexpr uint32_t WM_SYSCOMMAND = 0x0112;
inline constexpr kit::WPARAM SC_MINIMIZE = 0xF020;

}  // namespace app
