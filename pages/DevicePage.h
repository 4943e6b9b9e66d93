#pragma once
// What the main window and the device worker need from a device settings
// page. Each family's page derives from this (through PageBase); the main
// window creates them for the skin's page tags.
//
// Threads. Controls and the kit belong to the UI thread (the kit asserts it).
// The device worker runs the device calls and fills the settings buffers; a
// page's control work (refresh, enable and disable, warning boxes, reading an
// edit or a box) runs on the UI thread through RunOnUiThread while the worker
// waits. While a worker runs the main window takes no input for the pages, and
// device arrivals, removals and library callbacks (device/DeviceCallbacks)
// wait for the worker's end message, so the UI thread never edits a buffer the
// worker uses. Library callbacks never touch a buffer or a control on the
// library's thread.

#include <cstdint>
#include <functional>

#include <string_view>

#include "device/Families.h"
#include "device/SharedValue.h"
#include "kit/Container.h"
#include "kit/UiLoop.h"

namespace pages {

class DevicePage : public kit::CContainerUI {
 public:
  // Opens the family's device and reads everything into its settings buffers
  // and controls; sets `connected`. Runs on the device worker, and on the UI
  // thread for an arrival.
  virtual void ReadDeviceSettings() = 0;
  // Applies one operation to the device, on the device worker. The keyboard
  // page has a single operation and ignores the code.
  virtual void ApplyDeviceOperation(int32_t operationCode) = 0;

  // 1 while the device was read and is taken to be present. The worker sets
  // it, the UI thread reads it.
  SharedValue<int32_t> connected = 0;

  // Whether the UI thread is running control work that a worker handed over
  // with RunOnUiThread right now. Requests raised then (by a page or a panel)
  // are the worker's own doing, such as a refresh selecting with
  // notification, not the user's.
  static bool InWorkerControlWork() { return kit::UiLoop::Instance().InWaitedTask(); }

 protected:
  // The one way for the read and apply routines to reach the controls: runs
  // `work` on the UI thread and waits for it (at once on the UI thread).
  static void RunOnUiThread(const std::function<void()>& work) { kit::UiLoop::Instance().RunSync(work); }
};

// "<pattern formatted>_<code>": FamilyControlName(N8PA, u"result_DPI%d_check", 2)
// gives "result_DPI2_check_N8PA".
template <typename... Args>
base::CWideString FamilyControlName(DeviceFamily family, std::u16string_view pattern, const Args&... args) {
  return base::CWideString::Format(pattern, args...) + u"_" + base::CWideString(Family(family).code);
}

// Asks the main window to run operation `code` of the family on the write
// worker: "WRITE_<code>DATA", queued, no sender, wParam 0. A request raised
// while the UI thread runs a worker's control work is dropped: only what the
// user asks for is written. Pages and their panels send through this alone.
void SendWriteRequest(kit::CPaintManagerUI* manager, DeviceFamily family, int32_t code);

}  // namespace pages
