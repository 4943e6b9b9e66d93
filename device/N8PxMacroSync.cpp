#include "device/N8PxMacroSync.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "device/DLLFunctionManager.h"
#include "vendor/VendorApi.h"

namespace device {

namespace {

using NameField = std::array<uint8_t, N8PX_MACRO_NAME_FIELD_SIZE>;

// The name field as SetMacroData and SetMacroName take it: each unit low
// byte first (they swap them for the device), as many units as fit.
NameField NameFieldOf(const base::CWideString& name) {
  NameField field{};
  for (size_t i = 0; i < name.GetLength() && 2 * i + 1 < field.size(); ++i) {
    const char16_t unit = name.Str()[i];
    field[2 * i] = static_cast<uint8_t>(unit & 0xFF);
    field[2 * i + 1] = static_cast<uint8_t>(unit >> 8);
  }
  return field;
}

// The bytes of the macro an append sends: no more than the family's field.
size_t SentLength(const N8PxView& view, const MacroEntry& macro) {
  return std::min(view.macroDataField, macro.data.size());
}

// Where the mirror holds this very entry.
std::optional<size_t> PositionOf(const N8PxView& view, const MacroEntry& macro) {
  const MacroList& mirror = view.deviceMacroSlots;
  if (macro.deviceIndex < 0) return std::nullopt;
  const auto found =
      std::find_if(mirror.begin(), mirror.end(), [&](const MacroEntryPtr& e) { return e.get() == &macro; });
  if (found == mirror.end()) return std::nullopt;
  return static_cast<size_t>(found - mirror.begin());
}

// Appends the macro behind the device's others; the mirror takes it when the
// device did. Its address is read back with the others.
bool AppendToDevice(const N8PxView& view, const MacroEntryPtr& macro) {
  const NameField name = NameFieldOf(macro->name);
  std::vector<uint8_t> data(view.macroDataField, 0);
  const size_t length = SentLength(view, *macro);
  std::copy_n(macro->data.begin(), length, data.begin());
  if (!DLLFunctionManager::GetInstance().SetMacroData(view.family, -1, name.data(), data.data(),
                                                      static_cast<int32_t>(length))) {
    return false;
  }
  view.deviceMacroSlots.push_back(macro);
  return true;
}

// Deletes the macro at the mirror position from the device; the entry then
// leaves the mirror and has no address. Its old address; none when the
// device refused, and then nothing changed.
std::optional<int32_t> DeleteFromDevice(const N8PxView& view, size_t position) {
  if (!DLLFunctionManager::GetInstance().SetMacroData(view.family, static_cast<int32_t>(position), nullptr, nullptr,
                                                      0)) {
    return std::nullopt;
  }
  MacroList& mirror = view.deviceMacroSlots;
  const MacroEntryPtr gone = mirror[position];
  mirror.erase(mirror.begin() + static_cast<std::ptrdiff_t>(position));
  const int32_t address = gone->deviceIndex;
  gone->deviceIndex = -1;
  return address;
}

// Every mirror position's address, read back; a position the device refuses
// keeps the address its entry had. False when one was refused.
bool ReadBackAddresses(const N8PxView& view) {
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  const MacroList& mirror = view.deviceMacroSlots;
  bool allRead = true;
  for (size_t k = 0; k < mirror.size(); ++k) {
    int32_t address = -1;
    if (mirror[k] != nullptr && dll.ReadMacroAddress(view.family, static_cast<int32_t>(k), address)) {
      mirror[k]->deviceIndex = address;
    } else {
      allRead = false;
    }
  }
  return allRead;
}

// After the device's list changed: the addresses read back, the bindings of
// the deleted slot (-1: none) reset, the other macro bindings but the edited
// one re-pointed to their macros, each written.
MacroSyncResult FollowChange(const N8PxView& view, const ButtonBinding* edited, const MacroSnapshot& before,
                             int32_t deletedSlot) {
  const bool read = ReadBackAddresses(view);
  const ButtonBindingWriter writer = PushButtonBindingWriter(view.family);
  const bool written =
      deletedSlot < 0
          ? RebindMacroButtons(view.family, edited, before, view.deviceMacroSlots, writer, view.Table(0),
                               view.Table(1), view.Table(2))
          : UnbindDeletedMacro(view.family, edited, deletedSlot, before, view.deviceMacroSlots, writer, view.Table(0),
                               view.Table(1), view.Table(2));
  return read && written ? MacroSyncResult::Done : MacroSyncResult::Refused;
}

// The delete the panels and the dialog share: the macro at the position
// goes, its bindings but the edited one are reset, the others follow.
MacroSyncResult DeleteAndFollow(const N8PxView& view, const ButtonBinding* edited, size_t position) {
  const MacroSnapshot before = SnapshotMacros(view.deviceMacroSlots);
  const std::optional<int32_t> slot = DeleteFromDevice(view, position);
  if (!slot) return MacroSyncResult::Refused;
  return FollowChange(view, edited, before, *slot);
}

}  // namespace

bool IsOnDevice(const N8PxView& view, const MacroEntry& macro) { return PositionOf(view, macro).has_value(); }

MacroSyncResult UpdateDeviceMacro(DeviceFamily family, const MacroEntryPtr& macro) {
  const N8PxView view = N8PxViewOf(family);
  if (macro == nullptr) return MacroSyncResult::NotOnDevice;
  const std::optional<size_t> position = PositionOf(view, *macro);
  if (!position) return MacroSyncResult::NotOnDevice;
  const MacroSnapshot before = SnapshotMacros(view.deviceMacroSlots);
  if (!DLLFunctionManager::GetInstance().CheckMacroLength(family, static_cast<int32_t>(*position),
                                                          static_cast<int32_t>(SentLength(view, *macro)))) {
    return MacroSyncResult::Refused;
  }
  const std::optional<int32_t> slot = DeleteFromDevice(view, *position);
  if (!slot) return MacroSyncResult::Refused;
  // A macro the device would not take back is gone from it: its buttons are
  // reset as for a deletion rather than left at an address another macro
  // may hold now.
  const bool appended = AppendToDevice(view, macro);
  const MacroSyncResult followed = FollowChange(view, nullptr, before, appended ? -1 : *slot);
  return appended ? followed : MacroSyncResult::Refused;
}

MacroSyncResult RemoveDeviceMacro(DeviceFamily family, const MacroEntryPtr& macro) {
  const N8PxView view = N8PxViewOf(family);
  if (macro == nullptr) return MacroSyncResult::NotOnDevice;
  const std::optional<size_t> position = PositionOf(view, *macro);
  if (!position) return MacroSyncResult::NotOnDevice;
  return DeleteAndFollow(view, nullptr, *position);
}

MacroSyncResult RemoveDeviceMacros(DeviceFamily family, std::span<const MacroEntryPtr> macros) {
  const N8PxView view = N8PxViewOf(family);
  const MacroSnapshot before = SnapshotMacros(view.deviceMacroSlots);
  // Each delete shifts the positions behind it; the addresses the bindings
  // hold are those of the read before, which each entry keeps until the
  // read-back below.
  std::vector<int32_t> deletedSlots;
  bool refused = false;
  for (const MacroEntryPtr& macro : macros) {
    const std::optional<size_t> position = macro != nullptr ? PositionOf(view, *macro) : std::nullopt;
    if (!position) continue;
    if (const std::optional<int32_t> slot = DeleteFromDevice(view, *position)) {
      deletedSlots.push_back(*slot);
    } else {
      refused = true;
    }
  }
  if (deletedSlots.empty()) return refused ? MacroSyncResult::Refused : MacroSyncResult::NotOnDevice;
  const bool read = ReadBackAddresses(view);
  const bool written = UnbindDeletedMacros(family, nullptr, deletedSlots, before, view.deviceMacroSlots,
                                           PushButtonBindingWriter(family), view.Table(0), view.Table(1),
                                           view.Table(2));
  return read && written && !refused ? MacroSyncResult::Done : MacroSyncResult::Refused;
}

MacroSyncResult RenameDeviceMacro(DeviceFamily family, const MacroEntryPtr& macro) {
  const N8PxView view = N8PxViewOf(family);
  if (macro == nullptr || !IsOnDevice(view, *macro)) return MacroSyncResult::NotOnDevice;
  const NameField name = NameFieldOf(macro->name);
  if (!DLLFunctionManager::GetInstance().SetMacroName(family, macro->deviceIndex, name.data())) {
    return MacroSyncResult::Refused;
  }
  for (const MacroEntryPtr& entry : view.deviceMacroSlots) {
    if (entry != nullptr && entry->deviceIndex == macro->deviceIndex) entry->name = macro->name;
  }
  return MacroSyncResult::Done;
}

void TerminateMacroData(DeviceFamily family, const MacroEntryPtr& macro) {
  if (macro == nullptr) return;
  std::vector<uint8_t>& bytes = macro->data;
  if (!bytes.empty() && bytes.back() == 0) return;
  if (bytes.size() >= N8PxViewOf(family).macroDataField) return;
  bytes.push_back(0);
}

void ReadBackN8PxDeviceMacros(DeviceFamily family) {
  const N8PxView view = N8PxViewOf(family);
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  dll.ReadDeviceMacros(family);
  for (size_t k = 0; k < view.buttonTables.size(); ++k) {
    // A failed read leaves the table as the read left it; the page's next read mends it.
    (void)dll.ReadButtonBindings(family, static_cast<int32_t>(k), static_cast<int32_t>(view.buttonTables[k].size()));
  }
}

// ---------------------------------------------------------------------------
// The assignment dialog

N8PxMacroSync::N8PxMacroSync(DeviceFamily family, EditedButton edited)
    : view_(N8PxViewOf(family)), edited_(edited) {}

const ButtonBinding* N8PxMacroSync::EditedBinding() const {
  const ButtonTable* table = edited_.keyMode >= 0 ? view_.Table(static_cast<size_t>(edited_.keyMode)) : nullptr;
  if (table == nullptr) return nullptr;
  for (const ButtonBindingPtr& binding : *table) {
    if (binding != nullptr && binding->buttonIndex == edited_.buttonIndex) return binding.get();
  }
  return nullptr;
}

MacroSyncResult N8PxMacroSync::Append(const MacroEntryPtr& macro) {
  const MacroSnapshot before = SnapshotMacros(view_.deviceMacroSlots);
  // Whatever address the entry kept is no longer the device's.
  macro->deviceIndex = -1;
  if (!AppendToDevice(view_, macro)) return MacroSyncResult::Refused;
  return FollowChange(view_, EditedBinding(), before, -1);
}

MacroSyncResult N8PxMacroSync::Release(int32_t address) {
  const MacroList& mirror = view_.deviceMacroSlots;
  const auto entry = std::find_if(mirror.begin(), mirror.end(),
                                  [&](const MacroEntryPtr& e) { return e != nullptr && e->deviceIndex == address; });
  if (entry == mirror.end()) return MacroSyncResult::NotOnDevice;
  // Only the other buttons' uses keep the macro.
  const ButtonBinding* edited = EditedBinding();
  for (const ButtonTable& table : view_.buttonTables) {
    for (const ButtonBindingPtr& b : table) {
      if (b == nullptr || b.get() == edited) continue;
      if (IsN8PxMacroBinding(view_.family, *b) && BindingMacroAddress(*b) == address) return MacroSyncResult::StillUsed;
    }
  }
  return DeleteAndFollow(view_, edited, static_cast<size_t>(entry - mirror.begin()));
}

}  // namespace device
