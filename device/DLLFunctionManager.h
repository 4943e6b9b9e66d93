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
// Each field is a guarded entry point (device/LibraryGuard.h): however it is
// called, the call holds its family's library guard, so two threads are never
// inside one library at once.
//
// After creation the table is only read, so the UI thread and the worker
// use it without a lock.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "device/Families.h"
#include "device/LibraryGuard.h"
#include "device/MacroSyncResult.h"
#include "device/Records.h"
#include "device/SettingsBuffers.h"
#include "base/WideString.h"
#include "platform/Library.h"
#include "vendor/VendorApi.h"

// Each library's entry points: L(family, entry-point list). The libraries'
// file names and load order are those of the family table (Families.h).
#define DLL_FUNCTION_MANAGER_LIBRARIES(L)            \
  L(R4K, VENDOR_R4K_ENTRY_POINTS)                    \
  L(T2W, VENDOR_T2W_ENTRY_POINTS)                    \
  L(T2W_Driver, VENDOR_T2W_DRIVER_ENTRY_POINTS)      \
  L(N8PA, VENDOR_N8PA_ENTRY_POINTS)                  \
  L(N8PC, VENDOR_N8PC_ENTRY_POINTS)                  \
  L(N8RB, VENDOR_N8RB_ENTRY_POINTS)

// How the keyboard read names a key code: the input layer's key names, which
// the program installs once at start-up, before any worker runs. Without
// them a read still takes every code but names nothing.
struct KeyCodeNames {
  base::CWideString (*keyName)(uint32_t code) = nullptr;
  base::CWideString (*combinationText)(int32_t code, const KeyProfileRecord_R4K& record) = nullptr;
  base::CWideString (*mediaKeyName)(int32_t code) = nullptr;
};
void SetKeyCodeNames(const KeyCodeNames& names);

// The most macros an N8Px device macro read takes in.
inline constexpr int32_t kMaxDeviceMacros = 256;

class DLLFunctionManager {
 public:
  // How libraries are found; tests hand in their own to leave a library or
  // an export out.
  struct Loader {
    // Bare name ("Quindalix_N8PA.dll") -> handle, or null.
    std::function<platform::LibraryHandle(const base::CWideString& bareName)> load;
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
  static base::CWideString LibraryName(DeviceFamily family);

  // Opens the family's device through its library's open call, with the
  // family's ids (DeviceIdOf) and the state the call takes from the buffers
  // (the driver variant's state bytes, the N8Px fire tab flag). This is also
  // the presence test: true when the device answered. Page reads, removal
  // handling and tests all open a device through here.
  [[nodiscard]] bool OpenDevice(DeviceFamily family) const;
  // The same, with the driver variant's state bytes given instead of the
  // buffers' (an image's bytes 160 to 163 before it is written); any other
  // family opens as above.
  [[nodiscard]] bool OpenDevice(DeviceFamily family, const DriverTempData& driverState) const;

  // One field per entry point, named as the export and bound to its family:
  // device::GuardedEntryPoint<PFN_<name>> <name>.
#define DLL_FUNCTION_MANAGER_FIELD(family, name) device::GuardedEntryPoint<PFN_##name> name{DeviceFamily::family};
#define DLL_FUNCTION_MANAGER_FIELD_R4K(name, params) DLL_FUNCTION_MANAGER_FIELD(R4K, name)
#define DLL_FUNCTION_MANAGER_FIELD_T2W(name, params) DLL_FUNCTION_MANAGER_FIELD(T2W, name)
#define DLL_FUNCTION_MANAGER_FIELD_T2W_Driver(name, params) DLL_FUNCTION_MANAGER_FIELD(T2W_Driver, name)
#define DLL_FUNCTION_MANAGER_FIELD_N8PA(name, params) DLL_FUNCTION_MANAGER_FIELD(N8PA, name)
#define DLL_FUNCTION_MANAGER_FIELD_N8PC(name, params) DLL_FUNCTION_MANAGER_FIELD(N8PC, name)
#define DLL_FUNCTION_MANAGER_FIELD_N8RB(name, params) DLL_FUNCTION_MANAGER_FIELD(N8RB, name)
#define DLL_FUNCTION_MANAGER_FIELDS(family, list) list(DLL_FUNCTION_MANAGER_FIELD_##family)
  DLL_FUNCTION_MANAGER_LIBRARIES(DLL_FUNCTION_MANAGER_FIELDS)
#undef DLL_FUNCTION_MANAGER_FIELDS
#undef DLL_FUNCTION_MANAGER_FIELD_R4K
#undef DLL_FUNCTION_MANAGER_FIELD_T2W
#undef DLL_FUNCTION_MANAGER_FIELD_T2W_Driver
#undef DLL_FUNCTION_MANAGER_FIELD_N8PA
#undef DLL_FUNCTION_MANAGER_FIELD_N8PC
#undef DLL_FUNCTION_MANAGER_FIELD_N8RB
#undef DLL_FUNCTION_MANAGER_FIELD

  // Call_<name>(args...): calls the entry point with the export's own
  // parameters, or yields VENDOR_CALL_FAILED without a call when it is empty.
#define DLL_FUNCTION_MANAGER_CALL(name, params)                \
  template <class... Args>                                     \
  int32_t Call_##name(Args&&... args) const {                  \
    return Invoke(name, std::forward<Args>(args)...);          \
  }
#define DLL_FUNCTION_MANAGER_CALLS(family, list) list(DLL_FUNCTION_MANAGER_CALL)
  DLL_FUNCTION_MANAGER_LIBRARIES(DLL_FUNCTION_MANAGER_CALLS)
#undef DLL_FUNCTION_MANAGER_CALLS
#undef DLL_FUNCTION_MANAGER_CALL

  // ---- Operations between the devices and the settings buffers ----
  // Operations shared by several families take the family first; a family
  // the operation does not exist for gives false without a call. Results
  // are true when every library call made returned 0, unless noted; a
  // caller must look at them (a result that is always true is not marked).

  // Keyboard (profile 0, anything else = 1).
  [[nodiscard]] bool ReadKeyboardLed(int32_t profile);
  [[nodiscard]] bool WriteKeyboardLed(int32_t profile);
  // One profile's record into its key and FN maps; the record's combination
  // codes are kept (readComboCodes) until the table is rebuilt, the whole
  // record (profileRecords) for the profile's next write.
  [[nodiscard]] bool ReadKeyboardProfile(int32_t profile);
  void DecodeKeyboardProfile(int32_t profile, const KeyProfileRecord_R4K& record);
  // The page's read of the keys: both profiles (the second also when the
  // first failed), then the shared combination table rebuilt from the keys of
  // both (device::RebuildCombinationTable), so a write-all puts back every
  // combination it read. True when both records were read.
  [[nodiscard]] bool ReadKeyboardProfiles();
  // The profile's record built over the one the keyboard last held, so keys
  // the maps lack keep the keyboard's codes.
  [[nodiscard]] bool WriteKeyboardProfile(int32_t profile);
  // Position n of DeviceMacroSlots_R4K goes to slot n; empty positions are
  // skipped. Only a result of -1 is a failure.
  [[nodiscard]] bool WriteKeyboardMacros();

  // T2W and T2W_Driver.
  [[nodiscard]] bool CommitDeviceSettings(DeviceFamily family);
  [[nodiscard]] bool ReadFireCountTime(DeviceFamily family);
  [[nodiscard]] bool WriteFireCountTime(DeviceFamily family);
  [[nodiscard]] bool ReadPressTypes(DeviceFamily family);   // driver: nothing to read, true
  [[nodiscard]] bool WritePressTypes(DeviceFamily family);  // driver: nothing to send, true
  [[nodiscard]] bool WriteButtonBindings(DeviceFamily family, int32_t count);
  // The binding at that position of the profile's table (0 or 1) as it
  // stands; false, and nothing sent, when the table has none there.
  [[nodiscard]] bool WriteProfileBinding(DeviceFamily family, int32_t profile, int32_t button);
  [[nodiscard]] bool WriteCpiSettings(DeviceFamily family);
  // Brings the macro at the address into the family's map; true when it is there.
  [[nodiscard]] bool FetchMacroSlot(DeviceFamily family, int32_t address);
  // Brings in every macro a binding of either profile plays that the map
  // lacks, so the captions painted next can name them (they never ask the
  // device themselves). Runs where the page's refresh runs; true when the
  // map then holds them all.
  [[nodiscard]] bool FetchBoundMacros(DeviceFamily family);
  // Sends the map's macro at the address; the library's result (false also
  // when the map holds nothing there).
  [[nodiscard]] bool WriteMacroSlot(DeviceFamily family, int32_t address);
  [[nodiscard]] bool ReadLedState();   // T2W only
  [[nodiscard]] bool WriteLedState();  // T2W only
  [[nodiscard]] bool WriteLedCpiData();  // driver only
  // T2W only: FireRecords_T2W[slot] (0..9), kept even when part of the read failed.
  [[nodiscard]] bool ReadFireRecord(int32_t slot);
  [[nodiscard]] bool WriteFireRecord(int32_t slot);  // T2W only
  // T2W only: the record given for that slot, whatever the list holds now.
  [[nodiscard]] bool WriteFireRecord(int32_t slot, const FireRecord_T2W& record);
  // T2W only: the library's commit of the fire records sent before it.
  [[nodiscard]] bool CommitFireRecords();

  // T2W families and N8Px families.
  [[nodiscard]] bool ReadKeyMode(DeviceFamily family);
  [[nodiscard]] bool WriteKeyMode(DeviceFamily family);
  // T2W: profile 0 or 1; N8Px: key mode (N8RB: 0 first table, else second).
  [[nodiscard]] bool ReadButtonBindings(DeviceFamily family, int32_t profile, int32_t count);
  [[nodiscard]] bool ReadCpiSettings(DeviceFamily family);

  // N8PA, N8PC, N8RB.
  [[nodiscard]] bool ReadReportRate(DeviceFamily family);
  [[nodiscard]] bool WriteReportRate(DeviceFamily family);
  [[nodiscard]] bool ReadFireKeyData(DeviceFamily family);
  [[nodiscard]] bool WriteFireKeyData(DeviceFamily family, int32_t key);
  [[nodiscard]] bool WriteButtonBinding(DeviceFamily family, int32_t keyMode, int32_t index);
  // The binding given for that button, whatever the table holds now.
  [[nodiscard]] bool WriteButtonBinding(DeviceFamily family, int32_t keyMode, int32_t index,
                                        const ButtonBinding& binding);
  // Always true: the list ends at the first position the device refuses, or
  // after kMaxDeviceMacros. An entry of the list before whose name and data
  // the device still holds stays in the list (the first such for each
  // device macro) with its new address; the entries left out get -1.
  bool ReadDeviceMacros(DeviceFamily family);
  // index -1 appends; (index, null, null, 0) deletes. The 16-byte name is
  // sent swapped; the caller's buffer is left as it is.
  [[nodiscard]] bool SetMacroData(DeviceFamily family, int32_t index, const uint8_t* name, const uint8_t* data, int32_t length);
  // Whether the macro at the position of the device's list may take `length`
  // bytes instead of its own; true when it fits.
  [[nodiscard]] bool CheckMacroLength(DeviceFamily family, int32_t position, int32_t length);
  // Renames the macro at the device address; the 16-byte name (units low
  // byte first) is sent swapped, as SetMacroData sends it.
  [[nodiscard]] bool SetMacroName(DeviceFamily family, int32_t address, const uint8_t* name);
  // The family's fire record at position slot (0..9); a refused read leaves it.
  [[nodiscard]] bool ReadFireMacro(DeviceFamily family, int32_t slot);
  [[nodiscard]] bool WriteFireMacro(DeviceFamily family, int32_t slot);
  // The values given for that slot, whatever the records hold now; a buffer
  // shorter than the family's is sent padded with zeros, a longer one cut.
  [[nodiscard]] bool WriteFireMacro(DeviceFamily family, int32_t slot, const FireRecordValues_N8Px& values);
  // level 1..7 sends that level as well; -1 only the active level and the count.
  [[nodiscard]] bool WriteCpiLevel(DeviceFamily family, int32_t level);
  // N8PC and N8RB; the effect name matters to N8RB only ("RGB", any case).
  [[nodiscard]] bool ReadLedBreath(DeviceFamily family, std::u16string_view effectName = {});
  // N8PA, N8PC and N8RB.
  [[nodiscard]] bool WriteLedBreath(DeviceFamily family, std::u16string_view effectName = {});
  // N8PA only; a failed read keeps the old values. The LED-strip variant's
  // zone table is read anew (32 entries).
  [[nodiscard]] bool ReadLedSettings();
  [[nodiscard]] bool WriteUartLedZone(int32_t zone);  // N8PA only
  // The entry given for that zone, whatever the table holds now (N8PA only).
  [[nodiscard]] bool WriteUartLedZone(int32_t zone, const UartLedEntry& entry);
  // The N8Px and T2W families.
  // The start of a read: the library's own read of the mouse. The library's
  // result (E_UNEXPECTED: the mouse holds no valid settings). The N8PA also
  // learns its variant (uartLedVariant: 1 for the LED strip, which the
  // library reports as exactly 1, else 0), unless the library refused.
  [[nodiscard]] int32_t ReadDeviceData(DeviceFamily family);
  // The device image into `image` (Family(family).imageSize bytes); true when
  // the library gave it.
  [[nodiscard]] bool SaveDeviceImage(DeviceFamily family, std::span<uint8_t> image);
  // The image into the device (presetFlag 1 for a preset); true when taken.
  // The keyboard has no presets; its write is followed by its reload, made
  // whatever the write gave, and both must be taken.
  [[nodiscard]] bool WriteDeviceImage(DeviceFamily family, std::span<const uint8_t> image, int32_t presetFlag);
  // The device address of the macro at a position of the device's list;
  // false, and `address` left alone, when the device has no macro there.
  [[nodiscard]] bool ReadMacroAddress(DeviceFamily family, int32_t position, int32_t& address);
  // N8PA: the LED switch bytes, the voice control of the LED-strip variant,
  // and its LED power (kept inverted by the mouse).
  [[nodiscard]] bool ReadLedSwitches();
  [[nodiscard]] bool ReadVoiceControl();
  [[nodiscard]] bool WriteVoiceControl();
  [[nodiscard]] bool WriteLedPower();
  [[nodiscard]] bool ReadComboKeys();   // N8RB only
  [[nodiscard]] bool WriteComboKeys();  // N8RB only
  // N8RB only: the mouse's random time (randomTime; 0 = off).
  [[nodiscard]] bool ReadRandomTime();
  [[nodiscard]] bool WriteRandomTime();

 private:
  // The arguments convert to the prototype's own parameter types.
  template <class... Params>
  static int32_t Invoke(const device::GuardedEntryPoint<int32_t (*)(Params...)>& entryPoint,
                        std::type_identity_t<Params>... args) {
    return entryPoint ? entryPoint(args...) : VENDOR_CALL_FAILED;
  }

  void InstallDeviceEventHook(DeviceFamily family, platform::LibraryHandle library);

  Loader loader_;
  std::once_flag loaded_;
  // The libraries' handles in family order; null where one did not load.
  std::array<platform::LibraryHandle, kFamilyCount> modules_{};
};

// ---- Free operations of the device macro bookkeeping ----

// Keyboard: the name of device macro code 0xC0-0xC5 read from the device,
// empty for other codes or a refused read. Position n of DeviceMacroSlots_R4K
// mirrors slot n: an entry of the same name there is reused, otherwise the
// device's macro takes that position. The key's `macro` points at it.
base::CWideString KeyboardMacroName(int32_t code, KeyAssignment& entry);

// T2W families: after the macro at removedAddress left the map, lays the
// others out again (each takes its new address as deviceIndex), clears the
// bindings that used the removed address, re-points the others, and sends
// the changed bindings and every macro. Done, or Refused when the device
// refused any of those writes (every write is made all the same).
[[nodiscard]] device::MacroSyncResult CompactDeviceMacros(DeviceFamily family, int32_t removedAddress);
// Lays the map out again and places the macro behind the others when it
// fits (its address then in `address`); re-points and sends every binding of
// a moved macro and sends every macro of the map, each once. A macro that
// does not fit gets deviceIndex -1 and the bindings that used it are cleared
// and sent. Done when placed and every write was taken; DoesNotFit when it
// did not fit; Refused, before either, when the device refused a write.
[[nodiscard]] device::MacroSyncResult AllocateDeviceMacro(DeviceFamily family, const MacroEntryPtr& macro,
                                                          int32_t& address);

// N8Px families: writes a binding back to the device (key mode, button
// index); true when the device took it.
using ButtonBindingWriter = bool (*)(int32_t keyMode, int32_t buttonIndex);
// Writes binding index of the family's table for the key mode; false (and
// nothing written) when absent.
[[nodiscard]] bool PushButtonBinding(DeviceFamily family, int32_t keyMode, int32_t buttonIndex);
// The family's PushButtonBinding as a writer; null for other families.
ButtonBindingWriter PushButtonBindingWriter(DeviceFamily family);
// What a device macro list held before a change: each entry itself, and the
// name and address it had then. A binding follows the entry that sat at its
// address (the mirror keeps its entries across appends, deletes and
// re-reads), so two macros of one name each keep their own buttons.
struct MacroSnapshotEntry {
  MacroEntryPtr entry;  // null: known by name only
  base::CWideString name;
  int32_t deviceIndex = -1;
};
using MacroSnapshot = std::vector<MacroSnapshotEntry>;
MacroSnapshot SnapshotMacros(const MacroList& list);

// Points a macro binding of the family (type 16, not its key-mode-1 special
// binding) at the macro that sat at its slot before: the first snapshot
// entry with that address gives it; while that entry is still in the new
// list the binding takes its address, otherwise the first new-list macro
// with an address whose name equals the old one exactly. Then the binding
// (b3 0) is written. A slot no old macro had, a macro that has no address
// now, or a binding that plays no macro is left alone.
// These functions are false when a write was refused (the binding is changed
// in memory all the same); true when every write was taken or none was needed.
[[nodiscard]] bool RebindMacroButton(DeviceFamily family, const MacroSnapshot& before, const MacroList& newList,
                                     ButtonBinding& binding, ButtonBindingWriter writer, int32_t keyMode);
// RebindMacroButton for every macro binding of the given tables (key modes
// 0, 1, 2; null tables are skipped) except the edited one.
[[nodiscard]] bool RebindMacroButtons(DeviceFamily family, const ButtonBinding* edited, const MacroSnapshot& before,
                                      const MacroList& newList, ButtonBindingWriter writer, ButtonTable* first,
                                      ButtonTable* second, ButtonTable* third);
// Resets and writes the macro bindings at the deleted slot (key mode 0:
// 00 00 00 00, modes 1 and 2: 00 01 01 00) and rebinds the other macro
// bindings; the family's special bindings and the edited one stay as they are.
[[nodiscard]] bool UnbindDeletedMacro(DeviceFamily family, const ButtonBinding* edited, int32_t slot,
                                      const MacroSnapshot& before, const MacroList& newList,
                                      ButtonBindingWriter writer, ButtonTable* first, ButtonTable* second,
                                      ButtonTable* third);
// The same for several deleted slots at once (a folder file's macros), each
// binding written once.
[[nodiscard]] bool UnbindDeletedMacros(DeviceFamily family, const ButtonBinding* edited,
                                       std::span<const int32_t> slots, const MacroSnapshot& before,
                                       const MacroList& newList, ButtonBindingWriter writer, ButtonTable* first,
                                       ButtonTable* second, ButtonTable* third);
// The same with an old list of names and addresses only (CopyMacroNames):
// every binding follows its macro's name.
[[nodiscard]] bool RebindMacroButton(DeviceFamily family, const MacroList& oldList, const MacroList& newList,
                                     ButtonBinding& binding, ButtonBindingWriter writer, int32_t keyMode);
[[nodiscard]] bool RebindMacroButtons(DeviceFamily family, const ButtonBinding* edited, const MacroList& oldList,
                                      const MacroList& newList, ButtonBindingWriter writer, ButtonTable* first,
                                      ButtonTable* second, ButtonTable* third);
[[nodiscard]] bool UnbindDeletedMacro(DeviceFamily family, int32_t slot, const MacroList& oldList,
                                      const MacroList& newList, ButtonBindingWriter writer, ButtonTable* first,
                                      ButtonTable* second, ButtonTable* third);
// Destination = new entries holding only the source's names and deviceIndex.
void CopyMacroNames(MacroList* destination, const MacroList* source);
