#include "device/DeviceCallbacks.h"

#include <map>
#include <mutex>

#include "device/DLLFunctionManager.h"
#include "device/LibraryGuard.h"
#include "platform/UiBridge.h"

namespace device_callbacks {

namespace {

// The handlers run on the UI thread; the lock only keeps a setter on another
// thread from racing with them.
struct Handlers {
  std::mutex mutex;
  std::map<DeviceFamily, ChangeHandler> change;
  ResetHandler reset;
  Dispatcher dispatcher;
};

// Never freed: a library may call back while the process ends.
Handlers& H() {
  static Handlers* const handlers = new Handlers;
  return *handlers;
}

// The change callback's context: which family's library calls.
constexpr DeviceFamily kContexts[] = {DeviceFamily::R4K,  DeviceFamily::T2W,  DeviceFamily::T2W_Driver,
                                      DeviceFamily::N8PA, DeviceFamily::N8PC, DeviceFamily::N8RB};

}  // namespace

void* ChangeContextOf(DeviceFamily family) {
  return const_cast<DeviceFamily*>(&kContexts[static_cast<size_t>(family)]);
}

namespace {

// Dispatcher keys: one per family's change reports, one for the reset reports.
constexpr uint32_t kChangeKey = 0x100;
constexpr uint32_t kResetKey = 0x200;

// On the UI thread: through the dispatcher when there is one.
void Dispatch(uint32_t key, std::function<void()> work) {
  Dispatcher dispatcher;
  {
    std::lock_guard lock(H().mutex);
    dispatcher = H().dispatcher;
  }
  if (dispatcher) {
    dispatcher(key, std::move(work));
  } else {
    work();
  }
}

void PostToUiThread(uint32_t key, std::function<void()> work) {
  const platform::UiBridge bridge = platform::GetUiBridge();
  if (bridge.postTask) bridge.postTask([key, work = std::move(work)]() mutable { Dispatch(key, std::move(work)); });
}

void HandleChange(const ChangeReport& report) {
  ChangeHandler handler;
  {
    std::lock_guard lock(H().mutex);
    const auto it = H().change.find(report.family);
    if (it != H().change.end()) handler = it->second;
  }
  if (handler) handler(report);
}

void HandleReset(const ResetReport& report) {
  ResetHandler handler;
  {
    std::lock_guard lock(H().mutex);
    handler = H().reset;
  }
  if (handler) handler(report);
}

}  // namespace

void SetChangeHandler(DeviceFamily family, ChangeHandler handler) {
  std::lock_guard lock(H().mutex);
  H().change[family] = std::move(handler);
}

void SetResetHandler(ResetHandler handler) {
  std::lock_guard lock(H().mutex);
  H().reset = std::move(handler);
}

void SetDispatcher(Dispatcher dispatcher) {
  std::lock_guard lock(H().mutex);
  H().dispatcher = std::move(dispatcher);
}

bool RegisterChangeCallback(DeviceFamily family) {
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  void* context = ChangeContextOf(family);
  switch (family) {
    case DeviceFamily::T2W: return dll.Call_Device_SetCallBack_T2W(&ChangeEntry, context) == 0;
    case DeviceFamily::N8PA: return dll.Call_Device_SetCallBack_N8PA(&ChangeEntry, context) == 0;
    case DeviceFamily::N8PC: return dll.Call_Device_SetCallBack_N8PC(&ChangeEntry, context) == 0;
    case DeviceFamily::N8RB: return dll.Call_Device_SetCallBack_N8RB(&ChangeEntry, context) == 0;
    case DeviceFamily::R4K:
    case DeviceFamily::T2W_Driver: break;
  }
  return false;
}

bool RegisterResetCallback() {
  return DLLFunctionManager::GetInstance().Call_Device_SetResetCallBack_N8PA(&ResetEntry, nullptr) == 0;
}

void ChangeEntry(const int32_t* keyMode, const int32_t* dpiLevel, void* context) {
  const device::LibraryCallbackScope callback;
  if (context == nullptr) return;
  // The pointers are good only during the call: copy the values.
  const ChangeReport report{*static_cast<const DeviceFamily*>(context), keyMode != nullptr ? *keyMode : 0,
                            dpiLevel != nullptr ? *dpiLevel : 0};
  PostToUiThread(kChangeKey + static_cast<uint32_t>(report.family), [report] { HandleChange(report); });
}

void ResetEntry(const int32_t* status, void*) {
  const device::LibraryCallbackScope callback;
  const ResetReport report{status != nullptr ? *status : -1};
  PostToUiThread(kResetKey, [report] { HandleReset(report); });
}

}  // namespace device_callbacks
