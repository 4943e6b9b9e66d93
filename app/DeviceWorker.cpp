// What the device worker runs (the reads, the removal check, the write
// requests) and what the UI thread asks of it when a device arrives or goes.
#include <memory>

#include "app/MainFrame.h"
#include "app/ReadProgress.h"
#include "device/DLLFunctionManager.h"
#include "device/SettingsBuffers.h"
#include "input/PointerSettings.h"
#include "platform/Clock.h"

namespace app {

uint32_t ReadAllDevicesThread(WorkerBlock* block) {
  kit::CWindowWnd::PostMessage(block->window, WM_WORKER_STARTED, block->workerId, kStartedParam);
  if (block->readPointerSettings) ReadPointerSettings();
  for (DevicePage* page : block->pages) {
    if (block->closing || pages::WorkerClosing()) break;
    if (page != nullptr) page->ReadDeviceSettings();
  }
  kit::CWindowWnd::PostMessage(block->window, WM_WORKER_FINISHED, block->workerId, kFinishedParam);
  return 0;
}

uint32_t WriteDeviceThread(WorkerBlock* block) {
  kit::CWindowWnd::PostMessage(block->window, WM_WORKER_STARTED, block->workerId, kStartedParam);
  const pages::WriteRequest& request = block->request;
  if (DevicePage* page = block->pages[static_cast<size_t>(request.family)]) {
    page->RunRequest(request);
  } else if (request.work != nullptr && request.work->run) {
    // A panel's work needs no page.
    request.work->run();
  }
  kit::CWindowWnd::PostMessage(block->window, WM_WORKER_FINISHED, block->workerId, kFinishedParam);
  return 0;
}

uint32_t ProbeRemovedDevicesThread(WorkerBlock* block) {
  kit::CWindowWnd::PostMessage(block->window, WM_WORKER_STARTED, block->workerId, kStartedParam);
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  for (const FamilyInfo& info : kFamilies) {
    if (block->closing) break;
    DevicePage* page = block->pages[static_cast<size_t>(info.family)];
    const bool connected = page != nullptr && page->connected == 1;
    // A page that waits for a reset report is checked too: the device's
    // removal ends the wait, as no report will come.
    const bool resetting = page != nullptr && page->Awaits().kind == DevicePage::Wait::ResetReport;
    if (!connected && !resetting) continue;
    if (dll.OpenDevice(info.family)) continue;
    if (resetting) page->GiveUpWait();
    if (!connected) continue;
    if (info.goneReportDelayMs != 0) (void)pages::WaitUnlessClosing(info.goneReportDelayMs);
    kit::CWindowWnd::PostMessage(block->window, info.connectErrorMessage, 0,
                                 static_cast<kit::LPARAM>(info.connectErrorParam));
  }
  kit::CWindowWnd::PostMessage(block->window, WM_WORKER_FINISHED, block->workerId, kFinishedParam);
  return 0;
}

void MainFrame::OnDeviceArrival() {
  // The pages whose device is not connected read theirs, on the worker, and
  // so do those waiting for their device to come back from a restart.
  std::array<bool, kFamilyCount> families{};
  bool any = false;
  for (const FamilyInfo& info : kFamilies) {
    const DevicePage* page = Page(info.family);
    families[static_cast<size_t>(info.family)] = page != nullptr && (page->connected != 1 || page->AwaitsDevice());
    any = any || families[static_cast<size_t>(info.family)];
  }
  if (any) {
    QueueJob(Job{.mode = kWorkerModeReadAll,
                 .procedure = &ReadAllDevicesThread,
                 .families = families,
                 .showsProgress = false});
  }
}

void MainFrame::OnDeviceRemoval(bool underDialog) {
  if (!underDialog) {
    QueueJob(Job{.mode = kWorkerModeReadAll, .procedure = &ProbeRemovedDevicesThread, .showsProgress = false});
    return;
  }
  std::array<bool, kFamilyCount> families{};
  for (const FamilyInfo& info : kFamilies) {
    const DevicePage* page = Page(info.family);
    families[static_cast<size_t>(info.family)] = page != nullptr && !page->KeepsUnsavedChanges();
  }
  const Job check{.mode = kWorkerModeReadAll,
                  .procedure = &ProbeRemovedDevicesThread,
                  .families = families,
                  .showsProgress = false};
  for (const Job& job : jobs_) {
    if (job.procedure == check.procedure && job.families == check.families) return;
  }
  QueueJob(check);
}

}  // namespace app
