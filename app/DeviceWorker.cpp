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

namespace {

// The order every pass over the pages follows.
std::array<DevicePage*, 6> PagesInOrder(const WorkerBlock& block) {
  return {block.keyboardPage, block.t2wPage,  block.t2wDriverPage,
          block.n8paPage,     block.n8pcPage, block.n8rbPage};
}

}  // namespace

void MainFrame::StartDeviceWorker(int mode, WorkerProcedure procedure, int32_t operationCode) {
  auto block = std::make_unique<WorkerBlock>();
  block->window = GetWindowHandle();
  block->operationCode = operationCode;
  const bool all = mode == kModeReadAll;
  if (all || mode == kModeKeyboard) block->keyboardPage = Page(DeviceFamily::R4K);
  if (all || mode == kModeT2W) block->t2wPage = Page(DeviceFamily::T2W);
  if (all || mode == kModeT2W_Driver) block->t2wDriverPage = Page(DeviceFamily::T2W_Driver);
  if (all || mode == kModeN8PA) block->n8paPage = Page(DeviceFamily::N8PA);
  if (all || mode == kModeN8PC) block->n8pcPage = Page(DeviceFamily::N8PC);
  if (all || mode == kModeN8RB) block->n8rbPage = Page(DeviceFamily::N8RB);
  block->workerId = ++lastWorkerId_;

  if (progressPopup == nullptr) {
    auto* popup = new ReadProgress(this);
    progressPopupHandle_ =
        popup->Create(GetWindowHandle(), u"", kit::WS_POPUP | kit::WS_VISIBLE, kit::WS_EX_TOPMOST, 0, 0, 544, 394);
    popup->CenterWindow();
    progressPopup = popup;
  }
  runningWorkerId_ = block->workerId;

  if (!StartThread([procedure, owned = std::shared_ptr<WorkerBlock>(std::move(block))] { procedure(owned.get()); })) {
    // Nothing will end this worker: undo the busy state and tell the pages.
    kit::CWindowWnd::PostMessage(progressPopupHandle_, WM_WORKER_FINISHED, runningWorkerId_, kFinishedParam);
    progressPopup = nullptr;
    progressPopupHandle_ = 0;
    runningWorkerId_ = 0;
    SendProgramNotification(u"Update_Profile");
  }
}

uint32_t ReadAllDevicesThread(WorkerBlock* block) {
  kit::CWindowWnd::PostMessage(block->window, WM_WORKER_STARTED, block->workerId, kStartedParam);
  ReadPointerSettings();
  for (DevicePage* page : PagesInOrder(*block)) {
    if (page != nullptr) page->ReadDeviceSettings();
  }
  kit::CWindowWnd::PostMessage(block->window, WM_WORKER_FINISHED, block->workerId, kFinishedParam);
  return 0;
}

uint32_t WriteDeviceThread(WorkerBlock* block) {
  kit::CWindowWnd::PostMessage(block->window, WM_WORKER_STARTED, block->workerId, kStartedParam);
  for (DevicePage* page : PagesInOrder(*block)) {
    if (page == nullptr) continue;
    page->ApplyDeviceOperation(page == block->keyboardPage ? 0 : block->operationCode);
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
  auto connected = [this](DeviceFamily family) {
    const DevicePage* page = Page(family);
    return page != nullptr && page->connected == 1;
  };
  if (connected(DeviceFamily::R4K) &&
      dll.Call_InitMCUDevice(kKeyboardDeviceId.vendorId, kKeyboardDeviceId.productId) != 0) {
    PostMessage(WM_CONNECT_ERROR_R4K, 0, kConnectErrorParam_R4K);
  }
  if (connected(DeviceFamily::T2W) && dll.Call_InitMCUDevice_T2W(kT2WDeviceId.vendorId, kT2WDeviceId.productId) != 0) {
    PostMessage(WM_CONNECT_ERROR_T2W, 0, kConnectErrorParam);
  }
  if (connected(DeviceFamily::T2W_Driver)) {
    const DriverTempData& temp = DeviceState_T2W_Driver.tempData;
    if (dll.Call_InitMCUDevice_T2W_Driver(kT2WDeviceId.vendorId, kT2WDeviceId.productId, temp.activeDpiLevel,
                                          temp.ledModeBits, temp.ledByte2, temp.ledByte3) != 0) {
      PostMessage(WM_CONNECT_ERROR_T2W_DRIVER, 0, kConnectErrorParam);
    }
  }
  // The N8PA probe also runs while a reset is pending: its removal ends the reset.
  if (connected(DeviceFamily::N8PA) || DeviceState_N8PA.resetting != 0) {
    const DeviceId id = N8PxDeviceIds[0];
    if (dll.Call_InitMCUDevice_N8PA(id.vendorId, id.productId, DeviceState_N8PA.fireTabVisible) != 0) {
      DeviceState_N8PA.resetting = 0;
      resettingSince_.reset();
      KillTimer(kResetTimer);
      if (connected(DeviceFamily::N8PA)) {
        platform::SleepMs(100);
        PostMessage(WM_CONNECT_ERROR_N8PA, 0, kConnectErrorParam);
      }
    }
  }
  if (connected(DeviceFamily::N8PC)) {
    const DeviceId id = N8PxDeviceIds[1];
    if (dll.Call_InitMCUDevice_N8PC(id.vendorId, id.productId, DeviceState_N8PC.fireTabVisible) != 0) {
      PostMessage(WM_CONNECT_ERROR_N8PC, 0, kConnectErrorParam_N8PC);
    }
  }
  if (connected(DeviceFamily::N8RB)) {
    const DeviceId id = N8PxDeviceIds[2];
    if (dll.Call_InitMCUDevice_N8RB(id.vendorId, id.productId, DeviceState_N8RB.fireTabVisible) != 0) {
      PostMessage(WM_CONNECT_ERROR_N8RB, 0, kConnectErrorParam);
    }
  }
  PostMessage(WM_WORKER_FINISHED, 0, kFinishedParam);
}

}  // namespace app
