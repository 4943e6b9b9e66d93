#pragma once
// The one table through which the program reaches the six device libraries.
//
// The libraries are loaded by bare name from the program's folder at the
// first GetInstance() and stay loaded for the whole run. Every entry point
// the program calls has a typed field named exactly as the export; the
// fields come from the entry-point lists of vendor/VendorApi.h, so a change
// of a prototype there reaches this table without edits here.
//
// A family whose library did not load, or which lacks its open entry point,
// counts as absent. A call through an empty field is never made: the
// Call_<export>() helpers yield VENDOR_CALL_FAILED (-1) instead, and a caller
// that has no use for the result simply ignores it, so the call is skipped.
//
// After creation the table is only read, so the UI thread and the worker
// use it without a lock.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

#include "device/Records.h"
#include "kit/WideString.h"
#include "platform/Library.h"
#include "vendor/VendorApi.h"

// Each library in load order: L(family, bare file name, entry-point list).
#define DLL_FUNCTION_MANAGER_LIBRARIES(L)                                    \
  L(R4K, u"Quindalix_R4K.dll", VENDOR_R4K_ENTRY_POINTS)                      \
  L(T2W, u"Quindalix_T2w.dll", VENDOR_T2W_ENTRY_POINTS)                      \
  L(T2W_Driver, u"Quindalix_T2w_Driver.dll", VENDOR_T2W_DRIVER_ENTRY_POINTS) \
  L(N8PA, u"Quindalix_N8PA.dll", VENDOR_N8PA_ENTRY_POINTS)                   \
  L(N8PC, u"Quindalix_N8PC.dll", VENDOR_N8PC_ENTRY_POINTS)                   \
  L(N8RB, u"Quindalix_N8RB.dll", VENDOR_N8RB_ENTRY_POINTS)

class DLLFunctionManager {
 public:
  // How libraries are found; tests hand in their own to leave a library or
  // an export out.
  struct Loader {
    // Bare name ("Quindalix_N8PA.dll") -> handle, or null.
    std::function<platform::LibraryHandle(const kit::CWideString& bareName)> load;
    // Export name -> address, or null.
    std::function<void*(platform::LibraryHandle library, const char* exportedName)> resolve;
  };

  // Creates one manager at the first Get(), loaded once, and keeps it. Any
  // number of threads may race on that first call.
  class InstanceSlot {
   public:
    explicit InstanceSlot(Loader loader);
    DLLFunctionManager& Get();

   private:
    Loader loader_;
    std::once_flag once_;
    std::unique_ptr<DLLFunctionManager> instance_;
  };

  // The process-wide instance, loaded through the platform layer; never released.
  static DLLFunctionManager& GetInstance();

  // Loads only beside the program (platform::LoadLibrary / GetProcAddress).
  static Loader PlatformLoader();

  // Nothing is loaded until LoadAll().
  explicit DLLFunctionManager(Loader loader);
  DLLFunctionManager(const DLLFunctionManager&) = delete;
  DLLFunctionManager& operator=(const DLLFunctionManager&) = delete;
  // The libraries stay loaded: their threads may still be running.
  ~DLLFunctionManager() = default;

  // Loads and binds the six libraries in load order. Reports nothing; only
  // the first call on an object does anything.
  void LoadAll();
  // Looks up every entry point of the family's library; a name the library
  // does not export, or a library that did not load, leaves the field empty.
  void BindEntryPoints(DeviceFamily family);

  // Library loaded and its open entry point bound.
  bool IsFamilyPresent(DeviceFamily family) const;
  // Null when the library did not load.
  platform::LibraryHandle Module(DeviceFamily family) const;
  // The bare name the family's library is loaded by.
  static kit::CWideString LibraryName(DeviceFamily family);

  // Module handles, in the order the program has always kept them.
  platform::LibraryHandle module_R4K = nullptr;
  platform::LibraryHandle module_T2W = nullptr;
  platform::LibraryHandle module_N8PA = nullptr;
  platform::LibraryHandle module_N8PC = nullptr;
  platform::LibraryHandle module_N8RB = nullptr;
  platform::LibraryHandle module_T2W_Driver = nullptr;

  // One field per entry point, named as the export: PFN_<name> <name>.
#define DLL_FUNCTION_MANAGER_FIELD(name, params) PFN_##name name = nullptr;
#define DLL_FUNCTION_MANAGER_FIELDS(family, file, list) list(DLL_FUNCTION_MANAGER_FIELD)
  DLL_FUNCTION_MANAGER_LIBRARIES(DLL_FUNCTION_MANAGER_FIELDS)
#undef DLL_FUNCTION_MANAGER_FIELDS
#undef DLL_FUNCTION_MANAGER_FIELD

  // Call_<name>(args...): calls the entry point with the export's own
  // parameters, or yields VENDOR_CALL_FAILED without a call when it is empty.
#define DLL_FUNCTION_MANAGER_CALL(name, params)                \
  template <class... Args>                                     \
  int32_t Call_##name(Args&&... args) const {                  \
    return Invoke(name, std::forward<Args>(args)...);          \
  }
#define DLL_FUNCTION_MANAGER_CALLS(family, file, list) list(DLL_FUNCTION_MANAGER_CALL)
  DLL_FUNCTION_MANAGER_LIBRARIES(DLL_FUNCTION_MANAGER_CALLS)
#undef DLL_FUNCTION_MANAGER_CALLS
#undef DLL_FUNCTION_MANAGER_CALL

 private:
  // The arguments convert to the prototype's own parameter types.
  template <class... Params>
  static int32_t Invoke(int32_t (*entryPoint)(Params...), std::type_identity_t<Params>... args) {
    return entryPoint ? entryPoint(args...) : VENDOR_CALL_FAILED;
  }

  template <class Self>
  static auto& ModuleSlot(Self& self, DeviceFamily family) {
    switch (family) {
      case DeviceFamily::R4K: return self.module_R4K;
      case DeviceFamily::T2W: return self.module_T2W;
      case DeviceFamily::T2W_Driver: return self.module_T2W_Driver;
      case DeviceFamily::N8PA: return self.module_N8PA;
      case DeviceFamily::N8PC: return self.module_N8PC;
      case DeviceFamily::N8RB: break;
    }
    return self.module_N8RB;
  }
  void InstallDeviceEventHook(platform::LibraryHandle library);

  Loader loader_;
  std::once_flag loaded_;
};
