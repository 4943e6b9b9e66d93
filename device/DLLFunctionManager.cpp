/*
 * Fills the table of library entry points and answers whether a family's device can be opened
 * through it. GetInstance() reaches a single slot, whose first Get() builds the manager and runs
 * LoadAll(). For each family in table order, that stores the library handle, installs the event
 * hook and binds the fields. IsFamilyPresent() and OpenDevice() then work from those handles and
 * fields, so before LoadAll() every family counts as absent.
 */
#include "device/DLLFunctionManager.h"

#include "platform/DeviceEvents.h"
#include "vendor/EmuControl.h"

namespace {

// Emulated devices report plug and unplug through this hook; real device
// libraries do not export the hook, and the system reports them instead.
void ForwardDeviceEvent(uint32_t eventCode, uint32_t deviceType, void*) {
  platform::EmitDeviceEvent(eventCode, deviceType);
}

}  // namespace

DLLFunctionManager::InstanceSlot::InstanceSlot(Loader loader) : loader_(std::move(loader)) {}

DLLFunctionManager& DLLFunctionManager::InstanceSlot::Get() {
  // Threads racing here wait until loading has finished, so none sees a half-bound table. If
  // loading throws, the flag stays unset and the next Get() starts over with a new manager.
  std::call_once(once_, [this] {
    instance_ = std::make_unique<DLLFunctionManager>(loader_);
    instance_->LoadAll();
  });
  return *instance_;
}

DLLFunctionManager& DLLFunctionManager::GetInstance() {
  // Leaked on purpose: the table outlives every thread that may still call
  // through it while the process ends.
  static InstanceSlot* const slot = [] {
    return new InstanceSlot(PlatformLoader());
  }();
  return slot->Get();
}

DLLFunctionManager::Loader DLLFunctionManager::PlatformLoader() {
  return Loader{
      [](const base::CWideString& bareName) { return platform::LoadLibrary(bareName); },
      [](platform::LibraryHandle library, const char* exportedName) {
        return platform::GetProcAddress(library, exportedName);
      }};
}

DLLFunctionManager::DLLFunctionManager(Loader loader) : loader_(std::move(loader)) {}

void DLLFunctionManager::LoadAll() {
  // A library that failed is not tried again.
  std::call_once(loaded_, [this] {
    for (const FamilyInfo& info : kFamilies) {
      const DeviceFamily family = info.family;
      platform::LibraryHandle library = loader_.load ? loader_.load(LibraryName(family)) : nullptr;
      // Must be stored before BindEntryPoints(), which takes the handle from this array through
      // Module().
      modules_[static_cast<size_t>(family)] = library;
      if (library) InstallDeviceEventHook(family, library);
      BindEntryPoints(family);
    }
  });
}

void DLLFunctionManager::BindEntryPoints(DeviceFamily family) {
  const platform::LibraryHandle library = Module(family);
  auto lookup = [&](const char* name) -> void* {
    // A missing library or an empty resolver gives null for every name, so the fields are still
    // assigned, just empty.
    return library && loader_.resolve ? loader_.resolve(library, name) : nullptr;
  };
// One name serves as field, PFN_ type and export string: InitMCUDevice_T2W is assigned the address
// looked up as "InitMCUDevice_T2W", cast to PFN_InitMCUDevice_T2W.
#define DLL_FUNCTION_MANAGER_BIND(name, params) name = reinterpret_cast<PFN_##name>(lookup(#name));
#define DLL_FUNCTION_MANAGER_BIND_FAMILY(fam, list) \
  case DeviceFamily::fam:                                 \
    list(DLL_FUNCTION_MANAGER_BIND) break;
  switch (family) { DLL_FUNCTION_MANAGER_LIBRARIES(DLL_FUNCTION_MANAGER_BIND_FAMILY) }
#undef DLL_FUNCTION_MANAGER_BIND_FAMILY
#undef DLL_FUNCTION_MANAGER_BIND
}

bool DLLFunctionManager::IsFamilyPresent(DeviceFamily family) const {
  if (!Module(family)) return false;
  switch (family) {
    case DeviceFamily::R4K: return InitMCUDevice != nullptr;
    case DeviceFamily::T2W: return InitMCUDevice_T2W != nullptr;
    case DeviceFamily::T2W_Driver: return InitMCUDevice_T2W_Driver != nullptr;
    case DeviceFamily::N8PA: return InitMCUDevice_N8PA != nullptr;
    case DeviceFamily::N8PC: return InitMCUDevice_N8PC != nullptr;
    case DeviceFamily::N8RB: return InitMCUDevice_N8RB != nullptr;
  }
  return false;
}

platform::LibraryHandle DLLFunctionManager::Module(DeviceFamily family) const {
  return modules_[static_cast<size_t>(family)];
}

base::CWideString DLLFunctionManager::LibraryName(DeviceFamily family) {
  return base::CWideString(Family(family).libraryName);
}

bool DLLFunctionManager::OpenDevice(DeviceFamily family) const {
  // The driver state is passed for every family, but only the T2W_Driver case reads it.
  return OpenDevice(family, DeviceState_T2W_Driver.tempData);
}

bool DLLFunctionManager::OpenDevice(DeviceFamily family, const DriverTempData& driverState) const {
  const DeviceId id = DeviceIdOf(family);
  switch (family) {
    // An empty entry point yields -1 here, which is not 0, so an absent family reports false
    // without a check of its own.
    case DeviceFamily::R4K: return Call_InitMCUDevice(id.vendorId, id.productId) == 0;
    case DeviceFamily::T2W: return Call_InitMCUDevice_T2W(id.vendorId, id.productId) == 0;
    case DeviceFamily::T2W_Driver:
      return Call_InitMCUDevice_T2W_Driver(id.vendorId, id.productId, driverState.activeDpiLevel,
                                           driverState.ledModeBits, driverState.ledByte2,
                                           driverState.ledByte3) == 0;
    case DeviceFamily::N8PA:
      return Call_InitMCUDevice_N8PA(id.vendorId, id.productId, DeviceState_N8PA.fireTabVisible) == 0;
    case DeviceFamily::N8PC:
      return Call_InitMCUDevice_N8PC(id.vendorId, id.productId, DeviceState_N8PC.fireTabVisible) == 0;
    case DeviceFamily::N8RB:
      return Call_InitMCUDevice_N8RB(id.vendorId, id.productId, DeviceState_N8RB.fireTabVisible) == 0;
  }
  return false;
}

void DLLFunctionManager::InstallDeviceEventHook(DeviceFamily family, platform::LibraryHandle library) {
  if (!loader_.resolve) return;
  auto setHook = reinterpret_cast<PFN_emu_set_device_event_hook>(
      loader_.resolve(library, "emu_set_device_event_hook"));
  if (!setHook) return;
  // The hook setter is a plain pointer rather than a guarded field, so the family's guard is taken
  // by hand for this call.
  const device::LibraryGuard guard(family);
  setHook(&ForwardDeviceEvent, nullptr);
}
