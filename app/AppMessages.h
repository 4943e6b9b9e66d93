#pragma once
// The program's own window messages and the window-system constants the main
// window reacts to.

#include <cstdint>

#include "kit/Types.h"

namespace app {

// Posted by the device worker and the device-change handling. The message
// that reports a family's device gone, and its lParam, are the family's
// (FamilyInfo::connectErrorMessage, connectErrorParam).
inline constexpr uint32_t WM_WORKER_STARTED = 1001;
inline constexpr uint32_t WM_WORKER_FINISHED = 1002;
// Posted to itself by the main window once a modal window over it ended, so
// that what the dialog's caller asks for right after it comes first.
inline constexpr uint32_t WM_RUN_WAITED = 1003;

// The lParam each message carries; nobody reads them.
inline constexpr kit::LPARAM kStartedParam = 20;
inline constexpr kit::LPARAM kFinishedParam = 100;

// Caption double-click and the minimise command.
inline constexpr uint32_t WM_NCLBUTTONDBLCLK = 0x00A3;
inline constexpr uint32_t WM_SYSCOMMAND = 0x0112;
inline constexpr kit::WPARAM SC_MINIMIZE = 0xF020;

}  // namespace app
