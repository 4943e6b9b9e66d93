#include "device/N8PxMacroSync.h"

#include <algorithm>
#include <array>
#include <vector>

#include "device/DLLFunctionManager.h"
#include "vendor/VendorApi.h"

namespace device {

namespace {

// The data field an append sends: the size the family's macro files keep too.
size_t MacroDataField(DeviceFamily family) {
  return family == DeviceFamily::N8RB ? N8RB_MACRO_DATA_FIELD_SIZE : N8PX_MACRO_DATA_FIELD_SIZE;
}

// The name field as SetMacroData takes it: each unit low byte first (it
// swaps them for the device), as many units as fit.
std::array<uint8_t, N8PX_MACRO_NAME_FIELD_SIZE> NameField(const base::CWideString& name) {
  std::array<uint8_t, N8PX_MACRO_NAME_FIELD_SIZE> field{};
  for (size_t i = 0; i < name.GetLength() && 2 * i + 1 < field.size(); ++i) {
    const char16_t unit = name.Str()[i];
    field[2 * i] = static_cast<uint8_t>(unit & 0xFF);
    field[2 * i + 1] = static_cast<uint8_t>(unit >> 8);
  }
  return field;
}

}  // namespace

N8PxMacroSync::N8PxMacroSync(DeviceFamily family, const ButtonBinding* edited)
    : view_(N8PxViewOf(family)), edited_(edited) {
  CopyMacroNames(&before_, &view_.deviceMacroSlots);
}

bool N8PxMacroSync::OnDevice(const MacroEntry& macro) const {
  // The entry itself, not its address: an address is only as new as the
  // read that gave it, and another macro may sit there since.
  const MacroList& mirror = view_.deviceMacroSlots;
  return macro.deviceIndex >= 0 &&
         std::any_of(mirror.begin(), mirror.end(), [&](const MacroEntryPtr& e) { return e.get() == &macro; });
}

std::optional<int32_t> N8PxMacroSync::Append(const MacroEntryPtr& macro) {
  const size_t field = MacroDataField(view_.family);
  const std::array<uint8_t, N8PX_MACRO_NAME_FIELD_SIZE> name = NameField(macro->name);
  std::vector<uint8_t> data(field, 0);
  const size_t length = std::min(field, macro->data.size());
  std::copy_n(macro->data.begin(), length, data.begin());
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  if (!dll.SetMacroData(view_.family, -1, name.data(), data.data(), static_cast<int32_t>(length))) return std::nullopt;
  MacroList& mirror = view_.deviceMacroSlots;
  mirror.push_back(macro);
  int32_t address = -1;
  if (!dll.ReadMacroAddress(view_.family, static_cast<int32_t>(mirror.size()) - 1, address)) return std::nullopt;
  macro->deviceIndex = address;
  RebindOthers();
  return address;
}

bool N8PxMacroSync::Release(int32_t address) {
  MacroList& mirror = view_.deviceMacroSlots;
  const auto entry = std::find_if(mirror.begin(), mirror.end(),
                                  [&](const MacroEntryPtr& e) { return e != nullptr && e->deviceIndex == address; });
  if (entry == mirror.end()) return false;
  // Only the other buttons' uses keep the macro.
  for (const ButtonTable& table : view_.buttonTables) {
    for (const ButtonBindingPtr& b : table) {
      if (b == nullptr || b.get() == edited_) continue;
      if (IsN8PxMacroBinding(view_.family, *b) && BindingMacroAddress(*b) == address) return false;
    }
  }
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  const auto position = static_cast<int32_t>(entry - mirror.begin());
  if (!dll.SetMacroData(view_.family, position, nullptr, nullptr, 0)) return false;
  (*entry)->deviceIndex = -1;
  mirror.erase(entry);
  for (size_t k = 0; k < mirror.size(); ++k) {
    int32_t read = -1;
    if (mirror[k] != nullptr && dll.ReadMacroAddress(view_.family, static_cast<int32_t>(k), read)) {
      mirror[k]->deviceIndex = read;
    }
  }
  RebindOthers();
  return true;
}

void N8PxMacroSync::RebindOthers() {
  (void)RebindMacroButtons(view_.family, edited_, before_, view_.deviceMacroSlots,
                           PushButtonBindingWriter(view_.family), view_.Table(0), view_.Table(1), view_.Table(2));
  CopyMacroNames(&before_, &view_.deviceMacroSlots);
}

}  // namespace device
