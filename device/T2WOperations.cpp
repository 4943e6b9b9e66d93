// The T2W mouse and its driver variant: settings moved between the device
// libraries and the buffers, and the layout of the device's macro buffer.
// Both forms share one implementation; a Form names what differs.
#include <array>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "device/DLLFunctionManager.h"
#include "device/OperationsCommon.h"
#include "input/AssignmentText.h"
#include "input/KeyCodes.h"

using deviceops::CallEntry;

namespace {

// The entry points both forms have (same parameters), and the form's sizes.
struct Form {
  DeviceFamily family;
  int32_t (*commit)(void);
  int32_t (*getKeyMode)(int32_t*);
  int32_t (*setKeyMode)(int32_t);
  int32_t (*getFireCount)(int32_t*);
  int32_t (*setFireCount)(int32_t);
  int32_t (*getFireTime)(int32_t*);
  int32_t (*setFireTime)(int32_t);
  int32_t (*getBinding)(int32_t, int32_t, uint8_t*, uint8_t*, uint8_t*);
  int32_t (*setBinding)(int32_t, int32_t, int32_t, int32_t, int32_t);
  int32_t (*getCpiStep)(int32_t*);
  int32_t (*setCpiStep)(int32_t);
  int32_t (*getCurrentCpi)(int32_t*);
  int32_t (*setCurrentCpi)(int32_t);
  int32_t (*getCpiValue)(int32_t*, int32_t);
  int32_t (*setCpiValue)(int32_t, int32_t);
  int32_t (*getCpiRgb)(int32_t*, int32_t*, int32_t*, int32_t);
  int32_t (*setCpiRgb)(int32_t, int32_t, int32_t, int32_t);
  int32_t (*getMacro)(int32_t, uint8_t*, uint8_t*);
  int32_t (*setMacro)(int32_t, const uint8_t*, const uint8_t*);
  size_t macroFetchBuffer;  // data buffer a fetch hands over
  size_t macroDataField;    // data field a write sends
  int32_t firstAddress;     // where the first macro starts
  int32_t capacity;         // size + next - 224 may not exceed this
  // Buffers.
  std::array<ButtonTable, 2>* tables;
  std::vector<DpiLevelPtr_T2W>* dpiTable;
  DeviceMacroMap* map;
  int32_t* profile;
  int32_t* dpiCount;
  int32_t* fireCount;
  int32_t* fireTime;
  int32_t buttonCount;
};

#define T2W_FORM_ENTRY_POINTS(dll, S)                                                         \
  dll.WriteMCUDevice##S, dll.Device_Get_Key_Mode##S, dll.Device_Set_Key_Mode##S,             \
      dll.Device_Get_Fire_Count##S, dll.Device_Set_Fire_Count##S, dll.Device_Get_Fire_Time##S, \
      dll.Device_Set_Fire_Time##S, dll.Device_Get_Pro_File_Data##S,                           \
      dll.Device_Set_Pro_File_Data##S, dll.Device_Get_CPI_Step##S, dll.Device_Set_CPI_Step##S, \
      dll.Device_Get_Current_CPI##S, dll.Device_Set_Current_CPI##S,                           \
      dll.Device_Get_CPI_Value##S, dll.Device_Set_CPI_Value##S, dll.Device_Get_CPI_RGB##S,    \
      dll.Device_Set_CPI_RGB##S, dll.Device_Get_Macro_Buffer##S, dll.Device_Set_Macro_Buffer##S

std::optional<Form> FormOf(DLLFunctionManager& dll, DeviceFamily family) {
  if (family == DeviceFamily::T2W) {
    auto& state = DeviceState_T2W;
    return Form{family, T2W_FORM_ENTRY_POINTS(dll, _T2W), T2W_MACRO_DATA_BUFFER_SIZE,
                T2W_MACRO_DATA_FIELD_SIZE, T2W_MACRO_FIRST_ADDRESS, T2W_MACRO_CAPACITY,
                &ButtonTables_T2W, &DpiTable_T2W, &DeviceMacroSlots_T2W, &state.profile,
                &state.dpiCount, &state.fireCount, &state.fireTime, state.buttonCount};
  }
  if (family == DeviceFamily::T2W_Driver) {
    auto& state = DeviceState_T2W_Driver;
    return Form{family, T2W_FORM_ENTRY_POINTS(dll, _T2W_Driver), T2W_DRIVER_MACRO_DATA_SIZE,
                T2W_DRIVER_MACRO_DATA_SIZE, T2W_DRIVER_MACRO_FIRST_ADDRESS, T2W_DRIVER_MACRO_CAPACITY,
                &ButtonTables_T2W_Driver, &DpiTable_T2W_Driver, &DeviceMacroSlots_T2W_Driver,
                &state.profile, &state.dpiCount, &state.fireCount, &state.fireTime, state.buttonCount};
  }
  return std::nullopt;
}
#undef T2W_FORM_ENTRY_POINTS

// Sends one binding as it stands in memory.
bool SendBinding(const Form& form, int32_t profile, int32_t button, const ButtonBinding& binding) {
  return CallEntry(form.setBinding, profile, button, binding.type, binding.b1, binding.b2) == 0;
}

// A macro binding of one profile's table, with its position there.
struct BindingRef {
  int32_t profile;
  int32_t button;
  ButtonBindingPtr binding;
};

// Every macro binding of both profiles, each table walked to its own end.
std::vector<BindingRef> MacroBindings(const Form& form) {
  std::vector<BindingRef> found;
  for (int32_t p = 0; p < 2; ++p) {
    const ButtonTable& table = (*form.tables)[static_cast<size_t>(p)];
    for (size_t i = 0; i < table.size(); ++i) {
      if (table[i] && IsT2WMacroBinding(*table[i])) found.push_back({p, static_cast<int32_t>(i), table[i]});
    }
  }
  return found;
}

// Lays the map's macros out again back to back in their old address order;
// each takes its new address as deviceIndex. Returns the next free "next"
// (256 + the room the placed macros take).
int32_t Relayout(const Form& form) {
  std::vector<MacroEntryPtr> macros;
  for (auto& [address, macro] : *form.map) macros.push_back(macro);
  form.map->clear();
  int32_t used = 0;
  for (const MacroEntryPtr& macro : macros) {
    const int32_t address = form.firstAddress + used;
    if (macro) macro->deviceIndex = address;
    (*form.map)[address] = macro;
    used += static_cast<int32_t>(macro ? macro->data.size() : 0) + T2W_MACRO_GAP;
  }
  return 256 + used;
}

void SendAllMacros(DLLFunctionManager& dll, const Form& form) {
  std::vector<int32_t> addresses;
  for (const auto& [address, macro] : *form.map) addresses.push_back(address);
  for (int32_t address : addresses) dll.WriteMacroSlot(form.family, address);
}

}  // namespace

// ---------------------------------------------------------------------------
// Scalars

bool DLLFunctionManager::CommitDeviceSettings(DeviceFamily family) {
  const auto form = FormOf(*this, family);
  return form && CallEntry(form->commit) == 0;
}

bool DLLFunctionManager::ReadFireCountTime(DeviceFamily family) {
  const auto form = FormOf(*this, family);
  if (!form) return false;
  int32_t count = 0;
  int32_t time = 0;
  const bool countRead = CallEntry(form->getFireCount, &count) == 0;
  if (countRead) *form->fireCount = count;
  const bool timeRead = CallEntry(form->getFireTime, &time) == 0;
  if (timeRead) *form->fireTime = time;
  return countRead && timeRead;
}

bool DLLFunctionManager::WriteFireCountTime(DeviceFamily family) {
  const auto form = FormOf(*this, family);
  if (!form) return false;
  const bool countSent = CallEntry(form->setFireCount, *form->fireCount) == 0;
  const bool timeSent = CallEntry(form->setFireTime, *form->fireTime) == 0;
  return countSent && timeSent;
}

bool DLLFunctionManager::ReadLedState() {
  auto& s = DeviceState_T2W;
  bool ok = CallEntry(Device_Get_Led_On_Off_T2W, &s.ledOnOff) == 0;
  ok = CallEntry(Device_Get_MCULED_Control_T2W, &s.mcuLedControl) == 0 && ok;
  ok = CallEntry(Device_Get_MCULED_Current_Mode_T2W, &s.mcuLedMode) == 0 && ok;
  ok = CallEntry(Device_Get_MCULED_Current_Step_T2W, &s.mcuLedStep) == 0 && ok;
  ok = CallEntry(Device_Get_LedSpecialKeys_T2W, &s.ledSpecialKeys[0], &s.ledSpecialKeys[1], &s.ledSpecialKeys[2],
                 &s.ledSpecialKeys[3]) == 0 &&
       ok;
  return ok;
}

bool DLLFunctionManager::WriteLedState() {
  const auto& s = DeviceState_T2W;
  bool ok = CallEntry(Device_Set_Led_On_Off_T2W, s.ledOnOff) == 0;
  ok = CallEntry(Device_Set_MCULED_Control_T2W, s.mcuLedControl) == 0 && ok;
  ok = CallEntry(Device_Set_MCULED_Current_Mode_T2W, s.mcuLedMode) == 0 && ok;
  ok = CallEntry(Device_Set_MCULED_Current_Step_T2W, s.mcuLedStep) == 0 && ok;
  ok = CallEntry(Device_Set_LedSpecialKeys_T2W, s.ledSpecialKeys[0], s.ledSpecialKeys[1], s.ledSpecialKeys[2],
                 s.ledSpecialKeys[3]) == 0 &&
       ok;
  return ok;
}

bool DLLFunctionManager::ReadPressTypes(DeviceFamily family) {
  if (family == DeviceFamily::T2W_Driver) return true;  // the driver keeps none on the device
  if (family != DeviceFamily::T2W) return false;
  auto& s = DeviceState_T2W;
  bool ok = CallEntry(Device_Get_MiddleKey_Press_Type_T2W, &s.middleKeyPressType) == 0;
  ok = CallEntry(Device_Get_CPIKey_Press_Type_T2W, &s.cpiKeyPressType) == 0 && ok;
  ok = CallEntry(Device_Get_GunKey_Press_Type_T2W, &s.gunKeyPressType) == 0 && ok;
  return ok;
}

bool DLLFunctionManager::WritePressTypes(DeviceFamily family) {
  if (family == DeviceFamily::T2W_Driver) return true;
  if (family != DeviceFamily::T2W) return false;
  const auto& s = DeviceState_T2W;
  bool ok = CallEntry(Device_Set_MiddleKey_Press_Type_T2W, s.middleKeyPressType) == 0;
  ok = CallEntry(Device_Set_CPIKey_Press_Type_T2W, s.cpiKeyPressType) == 0 && ok;
  ok = CallEntry(Device_Set_GunKey_Press_Type_T2W, s.gunKeyPressType) == 0 && ok;
  return ok;
}

bool DLLFunctionManager::WriteLedCpiData() {
  const auto bytes = DeviceState_T2W_Driver.tempData.ToBytes();
  return CallEntry(Device_WriteLedCPIData_T2W_Driver, bytes[0], bytes[1], bytes[2], bytes[3]) == 0;
}

// ---------------------------------------------------------------------------
// Button bindings

namespace t2wops {

bool ReadBindings(DLLFunctionManager& dll, DeviceFamily family, int32_t profile, int32_t count) {
  const auto form = FormOf(dll, family);
  if (!form) return false;
  ButtonTable& table = (*form->tables)[profile == 0 ? 0 : 1];
  table.clear();
  for (int32_t i = 0; i < count; ++i) {
    auto binding = std::make_shared<ButtonBinding>();
    if (CallEntry(form->getBinding, profile, i, &binding->type, &binding->b1, &binding->b2) != 0) return false;
    binding->buttonIndex = i;
    table.push_back(std::move(binding));
  }
  return true;
}

bool ReadKeyMode(DLLFunctionManager& dll, DeviceFamily family) {
  const auto form = FormOf(dll, family);
  return form && CallEntry(form->getKeyMode, form->profile) == 0;
}

bool WriteKeyMode(DLLFunctionManager& dll, DeviceFamily family) {
  const auto form = FormOf(dll, family);
  return form && CallEntry(form->setKeyMode, *form->profile) == 0;
}

bool ReadCpi(DLLFunctionManager& dll, DeviceFamily family) {
  const auto form = FormOf(dll, family);
  if (!form) return false;
  // The driver's active level lives in its four state bytes; its report is dropped.
  int32_t discarded = 0;
  int32_t* level = family == DeviceFamily::T2W ? &DeviceState_T2W.currentDpi : &discarded;
  bool ok = CallEntry(form->getCpiStep, form->dpiCount) == 0;
  ok = CallEntry(form->getCurrentCpi, level) == 0 && ok;
  form->dpiTable->clear();
  for (int32_t i = 0; i < static_cast<int32_t>(kDpiLevelCount); ++i) {
    auto dpi = std::make_shared<DpiLevel_T2W>();
    if (CallEntry(form->getCpiValue, &dpi->value, i) != 0) return false;
    if (CallEntry(form->getCpiRgb, &dpi->red, &dpi->green, &dpi->blue, i + 1) != 0) return false;
    form->dpiTable->push_back(std::move(dpi));
  }
  return ok;
}

}  // namespace t2wops

bool DLLFunctionManager::WriteButtonBindings(DeviceFamily family, int32_t count) {
  const auto form = FormOf(*this, family);
  if (!form) return false;
  bool ok = true;
  for (int32_t i = 0; i < count; ++i) {
    for (int32_t p = 0; p < 2; ++p) {
      const ButtonTable& table = (*form->tables)[static_cast<size_t>(p)];
      // A table a failed read left short has nothing to send for this button.
      if (static_cast<size_t>(i) >= table.size() || !table[static_cast<size_t>(i)]) {
        ok = false;
        continue;
      }
      ok = SendBinding(*form, p, i, *table[static_cast<size_t>(i)]) && ok;
    }
  }
  return ok;
}

// ---------------------------------------------------------------------------
// Fire records (T2W only)

bool DLLFunctionManager::ReadFireRecord(int32_t slot) {
  auto record = std::make_shared<FireRecord_T2W>();
  bool ok = CallEntry(Device_Get_Fire_Macro_Data_T2W, slot, &record->fireMacro[0], &record->fireMacro[1],
                      &record->fireMacro[2]) == 0;
  ok = CallEntry(Device_Get_Fire_RGB_T2W, &record->red, &record->green, &record->blue, slot) == 0 && ok;
  ok = CallEntry(Device_Get_Fire_YAxis_T2W, slot, &record->yAxis) == 0 && ok;
  ok = CallEntry(Device_Get_Fire_Buffer_T2W, slot, record->fireBuffer.data(),
                 static_cast<int32_t>(record->fireBuffer.size())) == 0 &&
       ok;
  FireRecords_T2W.push_back(std::move(record));
  return ok;
}

bool DLLFunctionManager::WriteFireRecord(int32_t slot) {
  if (slot < 0 || static_cast<size_t>(slot) >= FireRecords_T2W.size() || !FireRecords_T2W[slot]) return true;
  const FireRecord_T2W& record = *FireRecords_T2W[static_cast<size_t>(slot)];
  const bool colours = CallEntry(Device_Set_Fire_RGB_T2W, record.red, record.green, record.blue, slot) == 0;
  const bool buffer = CallEntry(Device_Set_Fire_Buffer_T2W, slot, record.fireBuffer.data(),
                                static_cast<int32_t>(record.fireBuffer.size())) == 0;
  return colours && buffer;
}

// ---------------------------------------------------------------------------
// DPI

bool DLLFunctionManager::WriteCpiSettings(DeviceFamily family) {
  const auto form = FormOf(*this, family);
  if (!form) return false;
  const int32_t active = family == DeviceFamily::T2W ? DeviceState_T2W.currentDpi
                                                     : DeviceState_T2W_Driver.tempData.activeDpiLevel;
  bool ok = CallEntry(form->setCpiStep, *form->dpiCount) == 0;
  ok = CallEntry(form->setCurrentCpi, active) == 0 && ok;
  for (int32_t i = 0; i < static_cast<int32_t>(kDpiLevelCount); ++i) {
    // A table a failed read left short stops here.
    if (static_cast<size_t>(i) >= form->dpiTable->size() || !(*form->dpiTable)[static_cast<size_t>(i)]) {
      return false;
    }
    const DpiLevel_T2W& dpi = *(*form->dpiTable)[static_cast<size_t>(i)];
    if (CallEntry(form->setCpiValue, dpi.value, i) != 0) return false;
    if (CallEntry(form->setCpiRgb, dpi.red, dpi.green, dpi.blue, i + 1) != 0) return false;
  }
  return ok;
}

// ---------------------------------------------------------------------------
// Macro buffer

bool DLLFunctionManager::FetchMacroSlot(DeviceFamily family, int32_t address) {
  const auto form = FormOf(*this, family);
  if (!form) return false;
  if (form->map->contains(address)) return true;
  std::array<uint8_t, T2W_MACRO_NAME_BUFFER_SIZE> name{};
  std::vector<uint8_t> data(form->macroFetchBuffer, 0);
  if (CallEntry(form->getMacro, address, name.data(), data.data()) != 0) return false;
  SwapBytePairs(name.data(), static_cast<int64_t>(name.size()));
  auto macro = std::make_shared<MacroEntry>();
  macro->name = deviceops::NameFromLittleEndian(name.data(), name.size());
  if (family == DeviceFamily::T2W) {
    data.resize(std::min(data.size(), static_cast<size_t>(data[1]) + 2));
  }
  macro->data = std::move(data);
  macro->deviceIndex = address;
  (*form->map)[address] = std::move(macro);
  return true;
}

void DLLFunctionManager::WriteMacroSlot(DeviceFamily family, int32_t address) {
  const auto form = FormOf(*this, family);
  if (!form) return;
  const auto found = form->map->find(address);
  if (found == form->map->end() || !found->second) return;
  const MacroEntry& macro = *found->second;
  const std::vector<uint8_t> name = deviceops::SwappedNameField(macro.name, T2W_MACRO_NAME_FIELD_SIZE);
  std::vector<uint8_t> data(form->macroDataField, 0);
  std::memcpy(data.data(), macro.data.data(), std::min(macro.data.size(), data.size()));
  CallEntry(form->setMacro, address, name.data(), data.data());
}

void CompactDeviceMacros(DeviceFamily family, int32_t removedAddress) {
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  const auto form = FormOf(dll, family);
  if (!form) return;
  // Which macro each binding plays, before the addresses change.
  std::vector<std::pair<BindingRef, MacroEntryPtr>> remembered;
  std::vector<BindingRef> orphans;
  for (BindingRef& ref : MacroBindings(*form)) {
    const auto found = form->map->find(BindingMacroAddress(*ref.binding));
    if (found != form->map->end()) {
      remembered.emplace_back(ref, found->second);
    } else if (BindingMacroAddress(*ref.binding) == removedAddress) {
      orphans.push_back(ref);
    }
  }
  Relayout(*form);
  for (BindingRef& ref : orphans) {
    *ref.binding = ButtonBinding{0, 0, 0, 0, ref.binding->buttonIndex};
    SendBinding(*form, ref.profile, ref.button, *ref.binding);
  }
  // The moved macros' buttons follow them on the device as well.
  for (auto& [ref, macro] : remembered) {
    SetBindingMacroAddress(*ref.binding, macro->deviceIndex);
    SendBinding(*form, ref.profile, ref.button, *ref.binding);
  }
  SendAllMacros(dll, *form);
}

bool AllocateDeviceMacro(DeviceFamily family, const MacroEntryPtr& macro, int32_t& address) {
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  const auto form = FormOf(dll, family);
  if (!form || !macro) return false;
  std::vector<std::pair<BindingRef, MacroEntryPtr>> remembered;
  for (BindingRef& ref : MacroBindings(*form)) {
    const int32_t bound = BindingMacroAddress(*ref.binding);
    if (const auto found = form->map->find(bound); found != form->map->end()) {
      remembered.emplace_back(ref, found->second);
    } else if (bound == macro->deviceIndex) {
      remembered.emplace_back(ref, macro);
    }
  }
  const int32_t next = Relayout(*form);
  bool placed = false;
  for (const auto& [at, held] : *form->map) {
    if (held == macro) {
      address = at;
      placed = true;
    }
  }
  if (!placed) {
    const auto size = static_cast<int32_t>(macro->data.size());
    if (size + next - T2W_MACRO_DATA_FIELD_SIZE <= form->capacity) {
      const int32_t at = next + (form->firstAddress - 256);
      (*form->map)[at] = macro;
      macro->deviceIndex = at;
      address = at;
      placed = true;
    } else {
      macro->deviceIndex = -1;  // no stale address for later writes to hit
    }
  }
  for (auto& [ref, target] : remembered) {
    if (target->deviceIndex >= 0) {
      SetBindingMacroAddress(*ref.binding, target->deviceIndex);
    } else {
      // Its macro did not fit: the button plays nothing rather than another macro.
      *ref.binding = ButtonBinding{0, 0, 0, 0, ref.binding->buttonIndex};
    }
  }
  dll.WriteButtonBindings(family, form->buttonCount);
  SendAllMacros(dll, *form);
  return placed;
}
