// The device worker, its progress popup, and the UI thread's handling of
// device arrival and removal.
#include <memory>

#include "app/MainFrame.h"
#include "app/ReadProgress.h"
#include "device/DLLFunctionManager.h"
#include "device/SettingsBuffers.h"
#include "input/PointerSettings.h"
#include "platform/Clock.h"

namespace app {

void MainFrame::StartDeviceWorker(int mode, WorkerProcedure procedure, int32_t operationCode) {
  auto block = std::make_unique<WorkerBlock>();
  block->window = GetWindowHandle();
  block->operationCode = operationCode;
  for (const FamilyInfo& info : kFamilies) {
    if (mode == kWorkerModeReadAll || mode == info.workerMode) block->pages[static_cast<size_t>(info.family)] = Page(info.family);
  }
  block->workerId = ++lastWorkerId_;

  if (progressPopup == nullptr) {
    auto* popup = new ReadProgress(this);
    progressPopupHandle_ =
        popup->Create(GetWindowHandle(), u"", kit::WS_POPUP | kit::WS_VISIBLE, kit::WS_EX_TOPMOST, 0, 0, 544, 394);
    popup->CenterWindow();
    progressPopup = popup;
  }
  runningWorkerId_ = block->workerId;
  // Like the owner of a modal window: no input for the pages until the end.
  EnableWindow(false);

  const kit::WPARAM workerId = block->workerId;
  if (!StartThread([procedure, owned = std::shared_ptr<WorkerBlock>(std::move(block))] { procedure(owned.get()); })) {
    // Nothing else will end this worker: its end message comes from here, so
    // what waits for it (device changes, queued writes, a close) still runs.
    PostMessage(WM_WORKER_FINISHED, workerId, kFinishedParam);
  }
}

uint32_t ReadAllDevicesThread(WorkerBlock* block) {
  kit::CWindowWnd::PostMessage(block->window, WM_WORKER_STARTED, block->workerId, kStartedParam);
  ReadPointerSettings();
  for (DevicePage* page : block->pages) {
    if (page != nullptr) page->ReadDeviceSettings();
  }
  kit::CWindowWnd::PostMessage(block->window, WM_WORKER_FINISHED, block->workerId, kFinishedParam);
  return 0;
}

uint32_t WriteDeviceThread(WorkerBlock* block) {
  kit::CWindowWnd::PostMessage(block->window, WM_WORKER_STARTED, block->workerId, kStartedParam);
  for (const FamilyInfo& info : kFamilies) {
    DevicePage* page = block->pages[static_cast<size_t>(info.family)];
    if (page == nullptr) continue;
    // The keyboard page has a single operation.
    page->ApplyDeviceOperation(info.family == DeviceFamily::R4K ? 0 : block->operationCode);
  }
  kit::CWindowWnd::PostMessage(block->window, WM_WORKER_FINISHED, block->workerId, kFinishedParam);
  return 0;
}

void MainFrame::OnDeviceArrival() {
  for (DevicePage* page : pages_) {
    if (page != nullptr && page->connected != 1) page->ReadDeviceSettings();
  }
  PostMessage(WM_WORKER_FINISHED, 0, kFinishedParam);
}

void MainFrame::OnDeviceRemoval() {
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  for (const FamilyInfo& info : kFamilies) {
    const DevicePage* page = Page(info.family);
    const bool connected = page != nullptr && page->connected == 1;
    // The N8PA probe also runs while a reset is pending: its removal ends the reset.
    const bool resetting = info.family == DeviceFamily::N8PA && DeviceState_N8PA.resetting != 0;
    if (!connected && !resetting) continue;
    if (dll.OpenDevice(info.family)) continue;
    if (resetting) {
      EndReset_N8PA();
      resetHold_.reset();
      KillTimer(kResetTimer);
    }
    if (!connected) continue;
    if (info.family == DeviceFamily::N8PA) platform::SleepMs(100);
    PostMessage(info.connectErrorMessage, 0, static_cast<kit::LPARAM>(info.connectErrorParam));
  }
  PostMessage(WM_WORKER_FINISHED, 0, kFinishedParam);
}

}  // namespace app
