#include "device/T2WMacroSync.h"

#include <algorithm>
#include <span>
#include <vector>

#include "device/DLLFunctionManager.h"
#include "device/T2WDevice.h"
#include "device/T2WView.h"

namespace device {

namespace {

// A macro whose byte code starts with 1 is bound with the other macro type.
constexpr uint8_t kMacroFormatMarker = 1;

// The byte code without the zeros a device buffer pads it with.
std::span<const uint8_t> Unpadded(const std::vector<uint8_t>& data) {
  size_t size = data.size();
  while (size > 0 && data[size - 1] == 0) --size;
  return std::span<const uint8_t>(data.data(), size);
}

// The same macro: its name and its byte code (a device copy comes padded).
bool SameMacro(const MacroEntry& a, const MacroEntry& b) {
  const auto da = Unpadded(a.data);
  const auto db = Unpadded(b.data);
  return a.name == b.name && std::equal(da.begin(), da.end(), db.begin(), db.end());
}

std::optional<int32_t> AddressIn(const DeviceMacroMap& map, const MacroEntryPtr& macro) {
  if (macro == nullptr) return std::nullopt;
  for (const auto& [address, held] : map) {
    if (held == macro) return address;
  }
  return std::nullopt;
}

bool IsEdited(const EditedButton* edited, size_t profile, size_t button) {
  return edited != nullptr && static_cast<size_t>(edited->keyMode) == profile &&
         static_cast<size_t>(edited->buttonIndex) == button;
}

// Whether a button of either profile other than the edited one plays the address.
bool PlayedElsewhere(const T2WView& view, int32_t address, const EditedButton* edited) {
  for (size_t p = 0; p < view.buttonTables.size(); ++p) {
    const ButtonTable& table = view.buttonTables[p];
    for (size_t i = 0; i < table.size(); ++i) {
      if (IsEdited(edited, p, i) || table[i] == nullptr) continue;
      if (IsT2WMacroBinding(*table[i]) && BindingMacroAddress(*table[i]) == address) return true;
    }
  }
  return false;
}

// Every macro of the map written where it is, each once.
bool WriteEveryMacro(const T2WView& view) {
  std::vector<int32_t> addresses;
  for (const auto& [address, held] : view.deviceMacroSlots) addresses.push_back(address);
  bool taken = true;
  for (const int32_t address : addresses) {
    taken = DLLFunctionManager::GetInstance().WriteMacroSlot(view.family, address) && taken;
  }
  return taken;
}

// The macros at the addresses leave the map; the buttons that play one of
// them, but the edited one, are cleared and written; the other macros keep
// their addresses and are written there unless the job just wrote them.
bool ReleaseAddresses(const T2WView& view, const std::vector<int32_t>& addresses, const EditedButton* edited,
                      bool writeOthers) {
  for (const int32_t address : addresses) {
    const auto held = view.deviceMacroSlots.find(address);
    if (held == view.deviceMacroSlots.end()) continue;
    if (held->second != nullptr) held->second->deviceIndex = -1;
    view.deviceMacroSlots.erase(held);
  }
  const auto released = [&addresses](int32_t address) {
    return std::find(addresses.begin(), addresses.end(), address) != addresses.end();
  };
  bool taken = true;
  for (size_t p = 0; p < view.buttonTables.size(); ++p) {
    ButtonTable& table = view.buttonTables[p];
    for (size_t i = 0; i < table.size(); ++i) {
      if (IsEdited(edited, p, i) || table[i] == nullptr) continue;
      ButtonBinding& binding = *table[i];
      if (!IsT2WMacroBinding(binding) || !released(BindingMacroAddress(binding))) continue;
      binding = ButtonBinding{0, 0, 0, 0, binding.buttonIndex};
      taken = WriteT2WBinding(view.family, static_cast<int32_t>(p), static_cast<int32_t>(i)) && taken;
    }
  }
  if (writeOthers) taken = WriteEveryMacro(view) && taken;
  return taken;
}

// The one release of a macro; a macro another button still plays stays
// when a button is being edited.
MacroSyncResult Release(const T2WView& view, const MacroEntryPtr& macro, const EditedButton* edited,
                        bool writeOthers) {
  const std::optional<int32_t> address = AddressIn(view.deviceMacroSlots, macro);
  if (!address) return MacroSyncResult::NotOnDevice;
  if (edited != nullptr && PlayedElsewhere(view, *address, edited)) return MacroSyncResult::StillUsed;
  return ReleaseAddresses(view, {*address}, edited, writeOthers) ? MacroSyncResult::Done : MacroSyncResult::Refused;
}

// The entry to place for a chosen macro: the map's own, else the mouse's copy
// of the same macro, else the chosen one, which then holds no place yet.
MacroEntryPtr EntryToPlace(const T2WView& view, const MacroEntryPtr& chosen) {
  if (AddressIn(view.deviceMacroSlots, chosen)) return chosen;
  // Not the map's own, the chosen entry holds no place on the mouse.
  chosen->deviceIndex = -1;
  for (const auto& [address, held] : view.deviceMacroSlots) {
    if (held != nullptr && SameMacro(*held, *chosen)) return held;
  }
  return chosen;
}

ButtonBinding MacroBinding(const MacroEntry& macro, int32_t address, int32_t buttonIndex) {
  const bool marked = !macro.data.empty() && macro.data[0] == kMacroFormatMarker;
  return ButtonBinding{marked ? kT2WMacroBindingTypeAlt : kT2WMacroBindingType,
                       static_cast<uint8_t>((address >> 8) & 0xFF), static_cast<uint8_t>(address & 0xFF), 0,
                       buttonIndex};
}

}  // namespace

std::optional<int32_t> DeviceAddressOf(DeviceFamily family, const MacroEntryPtr& macro) {
  return AddressIn(T2WViewOf(family).deviceMacroSlots, macro);
}

MacroEntryPtr DeviceMacroPlayedBy(DeviceFamily family, const ButtonBinding& binding) {
  if (!IsT2WMacroBinding(binding)) return nullptr;
  const DeviceMacroMap& map = T2WViewOf(family).deviceMacroSlots;
  const auto found = map.find(BindingMacroAddress(binding));
  return found != map.end() ? found->second : nullptr;
}

MacroSyncResult SendMacroToDevice(DeviceFamily family, const MacroEntryPtr& macro) {
  const std::optional<int32_t> address = DeviceAddressOf(family, macro);
  if (!address) return MacroSyncResult::NotOnDevice;
  return DLLFunctionManager::GetInstance().WriteMacroSlot(family, *address) ? MacroSyncResult::Done
                                                                             : MacroSyncResult::Refused;
}

MacroSyncResult ReleaseDeviceSlot(DeviceFamily family, const MacroEntryPtr& macro) {
  return Release(T2WViewOf(family), macro, nullptr, true);
}

MacroSyncResult ReleaseDeviceSlots(DeviceFamily family, std::span<const MacroEntryPtr> macros) {
  const T2WView view = T2WViewOf(family);
  std::vector<int32_t> addresses;
  for (const MacroEntryPtr& macro : macros) {
    if (const std::optional<int32_t> address = AddressIn(view.deviceMacroSlots, macro)) addresses.push_back(*address);
  }
  if (addresses.empty()) return MacroSyncResult::NotOnDevice;
  return ReleaseAddresses(view, addresses, nullptr, true) ? MacroSyncResult::Done : MacroSyncResult::Refused;
}

MacroSyncResult ResendDeviceMacros(DeviceFamily family, const MacroEntryPtr& macro) {
  const T2WView view = T2WViewOf(family);
  const std::optional<int32_t> address = AddressIn(view.deviceMacroSlots, macro);
  if (!address) return MacroSyncResult::NotOnDevice;
  // Out of the map, it is placed behind the others; the buttons on its old
  // address follow it there.
  view.deviceMacroSlots.erase(*address);
  macro->deviceIndex = *address;
  int32_t placedAt = -1;
  return AllocateDeviceMacro(family, macro, placedAt);
}

ButtonMacroChange ChangeButtonMacro(DeviceFamily family, EditedButton edited, const ButtonBinding& old,
                                    const ButtonBinding& next, const MacroEntryPtr& chosen) {
  const T2WView view = T2WViewOf(family);
  ButtonMacroChange change{.binding = next};
  const MacroEntryPtr oldMacro = DeviceMacroPlayedBy(family, old);
  MacroEntryPtr played = chosen != nullptr ? EntryToPlace(view, chosen) : DeviceMacroPlayedBy(family, next);
  bool macrosWritten = false;
  if (chosen != nullptr) {
    int32_t address = -1;
    change.placed = AllocateDeviceMacro(family, played, address);
    if (change.placed != MacroSyncResult::Done) return change;
    change.binding = MacroBinding(*played, address, next.buttonIndex);
    // The placement has just written every macro where it now sits.
    macrosWritten = true;
  }
  if (oldMacro != nullptr && oldMacro != played) change.released = Release(view, oldMacro, &edited, !macrosWritten);
  return change;
}

void ReadBackT2WDeviceMacros(DeviceFamily family) {
  const T2WView view = T2WViewOf(family);
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  view.deviceMacroSlots.clear();
  // A binding that fails to read ends its table there, as a page read does.
  (void)dll.ReadButtonBindings(family, 0, view.buttonCount);
  (void)dll.ReadButtonBindings(family, 1, view.buttonCount);
  (void)dll.FetchBoundMacros(family);
}

}  // namespace device
