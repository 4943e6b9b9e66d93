#pragma once
// The order in which the device worker's jobs run and device changes are
// handled: one job at a time, in the order asked for; device changes and
// library reports held back while a worker runs, a job waits, a modal window
// is open or a macro recording runs. Knows no window. UI thread only.

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <utility>

#include "app/AppMessages.h"
#include "device/Families.h"
#include "kit/Window.h"
#include "pages/DevicePage.h"

namespace app {

struct WorkerBlock;
using WorkerProcedure = uint32_t (*)(WorkerBlock* block);

// Carries out the block's request on its family's page (a user's write, a
// panel's work or a page's own read).
uint32_t WriteDeviceThread(WorkerBlock* block);

class DeviceQueue {
 public:
  // One job for the worker.
  struct Job {
    int mode = kWorkerModeReadAll;
    WorkerProcedure procedure = nullptr;
    pages::WriteRequest request{};
    // Only these families' pages (none: those of the mode).
    std::optional<std::array<bool, kFamilyCount>> families{};
    bool readPointerSettings = false;
    // Shows the progress popup while it runs (not for the device-change handling).
    bool showsProgress = true;
    // The start-up read: at its end the window shows the first connected device's page.
    bool choosesStartPage = false;
    // A write the user asked for (not a read the program started).
    bool UserWrite() const;
  };

  // Starts `job` on a worker that will report its end under `workerId`.
  using Starter = std::function<void(const Job& job, kit::WPARAM workerId)>;

  // `modalOpen` tells whether a modal window is open over the window the
  // queue serves: device changes wait for it to end.
  DeviceQueue(Starter start, std::function<bool()> modalOpen);

  // Queues the job and starts it when nothing holds it.
  void Push(Job job);
  // Whether a waiting (not running) job matches.
  bool Waits(const std::function<bool(const Job&)>& match) const;
  // Starts the first waiting job unless a worker runs or a recording holds
  // jobs. While a close waits, only the user's writes are kept.
  void StartNext();
  // The worker `workerId` ended. False when it is not the running one (a
  // stale or foreign end message): nothing changed.
  bool Finish(kit::WPARAM workerId);
  bool WorkerRunning() const { return runningWorkerId_ != 0; }
  // No worker runs and none waits to run.
  bool Idle() const { return runningWorkerId_ == 0 && jobs_.empty(); }

  // Runs `work` now, or once nothing holds device changes back. Work under
  // the same key as the last one waiting replaces it (key 0: never), so a
  // burst of reports is handled once.
  void RunOrDefer(uint32_t key, std::function<void()> work);
  bool MustDefer() const;
  // Runs the deferred work, in order, as long as nothing holds it back (a
  // work may open a modal loop or start a job: the rest waits again).
  void RunDeferred();
  // Forgets the deferred work (a closing window handles no device change).
  void DropDeferred() { deferred_.clear(); }

  // A macro recording started or stopped. Stop returns true when it ended
  // the last one: what waited may run now. A stop of no recording counts
  // for nothing.
  void RecordingStarted() { ++macroRecordings_; }
  bool RecordingStopped();
  int Recordings() const { return macroRecordings_; }

  // The window is to close once the running worker and any modal window are
  // over: reads and device checks nobody will see are dropped.
  void SetClosing(bool closing) { closing_ = closing; }
  bool Closing() const { return closing_; }

 private:
  Starter start_;
  std::function<bool()> modalOpen_;
  // Jobs waiting for the running worker, in the order they were asked for.
  std::deque<Job> jobs_;
  // Device changes and library reports waiting, in order, with their keys.
  std::deque<std::pair<uint32_t, std::function<void()>>> deferred_;
  kit::WPARAM runningWorkerId_ = 0;
  kit::WPARAM lastWorkerId_ = 0;
  int macroRecordings_ = 0;
  bool closing_ = false;
};

}  // namespace app
