#pragma once
// The one entry for the device libraries' callbacks: a device reports a new
// profile or DPI level (the change callback of the T2W, N8PA, N8PC and N8RB
// libraries), and the N8PA device is back after a reset (the reset callback).
//
// The libraries call the entry on their own threads. It copies what the
// library handed over and posts it to the UI thread; it never touches a
// settings buffer or a control there, nor calls into a library (the library
// guard's checks report a guard taken inside it). On the UI thread the
// dispatcher the main window installs decides when the handler runs: at once
// while no device worker runs, otherwise after the worker's end message, as
// device arrivals are handled.

#include <cstdint>
#include <functional>

#include "device/Records.h"

namespace device_callbacks {

struct ChangeReport {
  DeviceFamily family;
  int32_t keyMode;   // 0-based
  int32_t dpiLevel;  // T2W: 0-based active level; N8Px: 1-based gear
};

struct ResetReport {
  int32_t status;  // 0: the device is back
};

using ChangeHandler = std::function<void(const ChangeReport&)>;
using ResetHandler = std::function<void(const ResetReport&)>;
// Runs the handler's work now or keeps it for later (UI thread). Reports of
// one kind from one family share a key, so one kept for later stands for
// those that follow it.
using Dispatcher = std::function<void(uint32_t key, std::function<void()> work)>;

// The page of the family handles its change reports, the N8PA page the reset
// reports; an empty handler drops them. Set on the UI thread.
void SetChangeHandler(DeviceFamily family, ChangeHandler handler);
void SetResetHandler(ResetHandler handler);
// Without a dispatcher a report is handled as soon as the UI thread gets it.
void SetDispatcher(Dispatcher dispatcher);

// Hands the entry to the family's library (Device_SetCallBack_<code>, or
// Device_SetResetCallBack_N8PA). False when the family has no such callback,
// the library lacks it, or it refuses.
bool RegisterChangeCallback(DeviceFamily family);
bool RegisterResetCallback();

// The context the change entry gets back from the family's library.
void* ChangeContextOf(DeviceFamily family);

// What the libraries call, on their threads.
void ChangeEntry(const int32_t* keyMode, const int32_t* dpiLevel, void* context);
void ResetEntry(const int32_t* status, void* context);

}  // namespace device_callbacks
