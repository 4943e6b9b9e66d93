#pragma once
// What the main window and the device worker need from a device settings
// page. Each family's page derives from this (through PageBase); the main
// window creates them for the skin's page tags.
//
// Threads. Controls and the kit belong to the UI thread (the kit asserts it).
// Every device call runs on the device worker, one job at a time: reads (at
// start, on an arrival, after a reset), the removal check, the page's write
// requests and the panels' own device work. A page's control work (refresh)
// runs on the UI thread through RunOnUiThread while the worker waits; its
// warning boxes are queued for the UI thread and the worker does not wait. While a worker runs the main window takes no input for the pages, and
// device changes and library reports (device/DeviceCallbacks) wait for its end
// message, and for any dialog of the program to close, so the UI thread never
// edits a buffer the worker uses nor one a dialog shows. While a macro
// recording runs (SendMacroRecording), device changes, library reports and
// queued device jobs wait for its stop. Library callbacks
// never touch a buffer or a control on the library's thread.

#include <cstdint>
#include <functional>
#include <memory>

#include <string_view>

#include "device/Families.h"
#include "device/SharedValue.h"
#include "kit/Container.h"
#include "kit/UiLoop.h"

namespace pages {

// Work for the device worker that is none of a page's operation codes: a
// panel's or a dialog's own library calls. `run` runs on the worker, after
// whatever was queued before it; `done`, when given, runs on the UI thread
// once the worker ended.
struct DeviceWork {
  std::function<void()> run;
  std::function<void()> done;
};

// How long a page's wait for its device lasts before the main window gives
// it up (DevicePage::Awaits).
inline constexpr uint64_t kDeviceWaitMs = 10000;

// The operation code of a request that reads the page's device anew (after
// a reset, a restart or an arrival); the device's own codes are positive.
inline constexpr int32_t kReadDeviceOp = -1;

// One write the user asked for: the family, its operation code and what the
// operation writes, as it was when the user asked (a DPI level, a button, a
// preset, an LED-strip entry; the file of an export or import).
struct WriteRequest {
  DeviceFamily family = DeviceFamily::N8PA;
  int32_t op = 0;
  int32_t arg = 0;
  base::CWideString path{};
  // Set instead of an operation code for a panel's or dialog's own work.
  std::shared_ptr<const DeviceWork> work{};
  friend bool operator==(const WriteRequest&, const WriteRequest&) = default;
};

class DevicePage : public kit::CContainerUI {
 public:
  // Opens the family's device and reads everything into its settings buffers
  // and controls; sets `connected`. Runs on the device worker, and on the UI
  // thread for an arrival.
  virtual void ReadDeviceSettings() = 0;
  // Applies one write request of the page's family to the device, on the
  // device worker.
  virtual void ApplyDeviceOperation(const WriteRequest& request) = 0;
  // What the worker runs for a request: a read for kReadDeviceOp, the work a
  // panel handed in, or the page's operation.
  void RunRequest(const WriteRequest& request) {
    if (request.work != nullptr) {
      if (request.work->run) request.work->run();
    } else if (request.op == kReadDeviceOp) {
      ReadDeviceSettings();
    } else {
      ApplyDeviceOperation(request);
    }
  }
  // What the page waits for after a write its device took, with a serial
  // that tells a wait begun anew from one still under way. While it waits
  // its device panel stays disabled. A reset report holds every arrival off
  // until it comes; a device that restarts unreported is read at its next
  // arrival, even while the page still counts as connected. The main window
  // gives up on either wait after kDeviceWaitMs and reads the page.
  enum class Wait { Nothing, ResetReport, Restart };
  struct DeviceWait {
    Wait kind = Wait::Nothing;
    uint32_t serial = 0;
  };
  virtual DeviceWait Awaits() const { return {}; }
  // The wait is given up: the time ran out, or the device went away (any thread).
  virtual void GiveUpWait() {}
  bool AwaitsDevice() const { return Awaits().kind != Wait::Nothing; }
  bool AwaitsRestart() const { return Awaits().kind == Wait::Restart; }
  // Whether the page holds changes the device has not been given yet, which
  // a read would drop (the keyboard's keys wait for its write-all): a device
  // unplugged and plugged back under a dialog is then not read again.
  virtual bool KeepsUnsavedChanges() const { return false; }
  // Enables or disables the page's device panel (UI thread); the main
  // window disables it while a write of the page runs.
  virtual void SetDevicePanelEnabled(bool) {}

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


// Asks the main window to run the request on the write worker:
// "WRITE_<code>DATA", queued, no sender, lParam the operation, wParam its
// argument, the request itself as the notification's data. A request raised
// while the UI thread runs a worker's control work is dropped: only what the
// user asks for is written. Pages and their panels send through this alone.
void SendWriteRequest(kit::CPaintManagerUI* manager, const WriteRequest& request);

// The request a "WRITE_<code>DATA" notification of the family carries; one
// sent without data (by hand) is the operation in lParam with the argument
// in wParam.
WriteRequest WriteRequestOf(DeviceFamily family, const kit::TNotifyUI& msg);

// The program notification that carries a panel's or dialog's DeviceWork
// (as a WriteRequest in its data) to the main window.
inline constexpr std::u16string_view kDeviceWorkNotification = u"DeviceWork";

// Queues the work on the device worker for the family's library. When it
// cannot be queued (no window, or raised by the worker's own control work,
// when the worker waits for the UI thread and is inside no library) it runs
// here at once. UI thread.
void SendDeviceWork(kit::CPaintManagerUI* manager, DeviceFamily family, DeviceWork work);
// Runs the work on the device worker and keeps the UI running (a nested
// loop) until it ended. For a dialog that needs the device's answer before
// it can go on. UI thread.
void RunDeviceWorkAndWait(kit::CPaintManagerUI* manager, DeviceFamily family, std::function<void()> run);

// The program notification that tells the main window a macro recording
// started (wParam 1) or stopped (wParam 0).
inline constexpr std::u16string_view kMacroRecordingNotification = u"MacroRecording";

// The main window is closing: what the device worker still waits for is
// of no use to anybody. Waits end at once and reads stop where they are; a
// write under way completes. Any thread.
void SetWorkerClosing(bool closing);
bool WorkerClosing();
// Waits `ms` milliseconds unless the window closes meanwhile; false when
// the wait was cut short (or the window was closing already).
bool WaitUnlessClosing(uint32_t ms);

// Tells the main window, at once, that a recording started (once its hooks
// are installed) or stopped (once they are removed, before the recording's
// own device job is queued; also when a panel goes while it records). While
// any recording runs, device changes and library reports wait and no queued
// device job starts (one waited for with RunDeviceWorkAndWait waits too):
// nothing reads or writes a device under the user's recorded clicks. After
// the last stop each waiting change is handled once and the jobs run in the
// order they were asked for. A stop of no running recording counts nothing.
// UI thread.
void SendMacroRecording(kit::CPaintManagerUI* manager, bool recording);

}  // namespace pages
