// The T2W mouse and its driver variant: settings moved between the device
// libraries and the buffers, and the layout of the device's macro buffer.
// Both forms share one implementation; a Form names what differs.
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "device/DLLFunctionManager.h"
#include "device/OperationsCommon.h"
#include "device/T2WView.h"
#include "platform/Clock.h"

using deviceops::CallEntry;

namespace {

// What both forms call: the entry points they share (same parameters), each
// still bound to its own form's guard.
struct T2WCalls {
  using Bytes = uint8_t*;
  // An entry has taken a call when CallEntry gives 0, and the functions below test for exactly
  // that.
  deviceops::Entry<> commit;
  deviceops::Entry<int32_t*> getKeyMode;
  deviceops::Entry<int32_t> setKeyMode;
  deviceops::Entry<int32_t*> getFireCount;
  deviceops::Entry<int32_t> setFireCount;
  deviceops::Entry<int32_t*> getFireTime;
  deviceops::Entry<int32_t> setFireTime;
  // Profile and button go in; the binding's type, b1 and b2 come out, in the order setBinding
  // takes them as plain values.
  deviceops::Entry<int32_t, int32_t, Bytes, Bytes, Bytes> getBinding;
  deviceops::Entry<int32_t, int32_t, int32_t, int32_t, int32_t> setBinding;
  deviceops::Entry<int32_t*> getCpiStep;
  deviceops::Entry<int32_t> setCpiStep;
  deviceops::Entry<int32_t*> getCurrentCpi;
  deviceops::Entry<int32_t> setCurrentCpi;
  // The level is the last parameter and counts from 0 here, while the two colour entries below
  // count it from 1.
  deviceops::Entry<int32_t*, int32_t> getCpiValue;
  deviceops::Entry<int32_t, int32_t> setCpiValue;
  deviceops::Entry<int32_t*, int32_t*, int32_t*, int32_t> getCpiRgb;
  deviceops::Entry<int32_t, int32_t, int32_t, int32_t> setCpiRgb;
  // The address goes in; the name and the data come out into buffers the caller must have sized,
  // since no length is passed.
  deviceops::Entry<int32_t, Bytes, Bytes> getMacro;
  deviceops::Entry<int32_t, const uint8_t*, const uint8_t*> setMacro;
};

// The form's macro buffer.
struct T2WSizes {
  size_t macroFetchBuffer;  // data buffer a fetch hands over
  size_t macroDataField;    // data field a write sends
  int32_t firstAddress;     // where the first macro starts
  int32_t capacity;         // size + next - 224 may not exceed this
};

// One form: what it calls and its sizes. Its buffers come beside it
// (WithForm), as for the N8Px families.
struct Form {
  // Kept in the form so that code holding a Form can call back into DLLFunctionManager
  // (WriteMacroSlot) or branch on the family.
  DeviceFamily family;
  T2WCalls call;
  T2WSizes size;
};

// Pastes the suffix S onto each entry point's name, so both forms fill the same fields from
// matching entries. Designated initializers must stand in the order the fields are declared: a
// field added to T2WCalls has to go in at the same place here.
#define T2W_FORM_CALLS(dll, S)                                                                         \
  T2WCalls {                                                                                           \
    .commit = dll.WriteMCUDevice##S, .getKeyMode = dll.Device_Get_Key_Mode##S,                         \
    .setKeyMode = dll.Device_Set_Key_Mode##S, .getFireCount = dll.Device_Get_Fire_Count##S,            \
    .setFireCount = dll.Device_Set_Fire_Count##S, .getFireTime = dll.Device_Get_Fire_Time##S,          \
    .setFireTime = dll.Device_Set_Fire_Time##S, .getBinding = dll.Device_Get_Pro_File_Data##S,         \
    .setBinding = dll.Device_Set_Pro_File_Data##S, .getCpiStep = dll.Device_Get_CPI_Step##S,           \
    .setCpiStep = dll.Device_Set_CPI_Step##S, .getCurrentCpi = dll.Device_Get_Current_CPI##S,          \
    .setCurrentCpi = dll.Device_Set_Current_CPI##S, .getCpiValue = dll.Device_Get_CPI_Value##S,        \
    .setCpiValue = dll.Device_Set_CPI_Value##S, .getCpiRgb = dll.Device_Get_CPI_RGB##S,                \
    .setCpiRgb = dll.Device_Set_CPI_RGB##S, .getMacro = dll.Device_Get_Macro_Buffer##S,                \
    .setMacro = dll.Device_Set_Macro_Buffer##S,                                                        \
  }

// The form is chosen at compile time and built anew for each operation from the entry points the
// manager holds.
template <DeviceFamily F>
Form FormOf(const DLLFunctionManager& dll) {
  if constexpr (F == DeviceFamily::T2W) {
    // A T2W fetch and a T2W write use different data sizes; the driver below uses one size for
    // both.
    return {.family = F,
            .call = T2W_FORM_CALLS(dll, _T2W),
            .size = {.macroFetchBuffer = T2W_MACRO_DATA_BUFFER_SIZE,
                     .macroDataField = T2W_MACRO_DATA_FIELD_SIZE,
                     .firstAddress = T2W_MACRO_FIRST_ADDRESS,
                     .capacity = T2W_MACRO_CAPACITY}};
  } else {
    // A further family would stop the build here instead of silently running with the driver's
    // sizes.
    static_assert(F == DeviceFamily::T2W_Driver);
    return {.family = F,
            .call = T2W_FORM_CALLS(dll, _T2W_Driver),
            .size = {.macroFetchBuffer = T2W_DRIVER_MACRO_DATA_SIZE,
                     .macroDataField = T2W_DRIVER_MACRO_DATA_SIZE,
                     .firstAddress = T2W_DRIVER_MACRO_FIRST_ADDRESS,
                     .capacity = T2W_DRIVER_MACRO_CAPACITY}};
  }
}
#undef T2W_FORM_CALLS

// Runs fn(buffers, form) for a T2W family and returns its result; `absent`
// for any other family.
template <class R, class Fn>
R WithForm(const DLLFunctionManager& dll, DeviceFamily family, R absent, Fn&& fn) {
  // fn is compiled once per form with that form's own buffer type. This is why the callers pass
  // generic lambdas and may test for a member with requires: the two device states do not have the
  // same fields.
  return deviceops::ForFamilyOf<DeviceFamily::T2W, DeviceFamily::T2W_Driver>(
      family, absent, [&]<DeviceFamily F>() { return fn(BuffersOf<F>(), FormOf<F>(dll)); });
}

// Sends one binding as it stands in memory.
bool SendBinding(const Form& form, int32_t profile, int32_t button, const ButtonBinding& binding) {
  // Just type, b1 and b2 travel. The position comes from the arguments, not from
  // binding.buttonIndex, so callers change the binding in memory first and then send it.
  return CallEntry(form.call.setBinding, profile, button, binding.type, binding.b1, binding.b2) == 0;
}

// A macro binding of one profile's table, with its position there.
struct BindingRef {
  // 0 or 1: the index into buttonTables and also the profile number the library gets.
  int32_t profile;
  int32_t button;
  // Shared with the table, so a change made through this reference is a change to the table's own
  // binding.
  ButtonBindingPtr binding;
};

// Every macro binding of both profiles, each table walked to its own end.
std::vector<BindingRef> MacroBindings(const auto& buffers) {
  // The references are gathered before anything is changed, so callers can clear or re-point
  // bindings without disturbing the walk.
  std::vector<BindingRef> found;
  for (int32_t p = 0; p < 2; ++p) {
    const ButtonTable& table = buffers.buttonTables[static_cast<size_t>(p)];
    for (size_t i = 0; i < table.size(); ++i) {
      // Empty entries and bindings of other types are passed over; i is the table position, which
      // the later send uses as the button number.
      if (table[i] && IsT2WMacroBinding(*table[i])) found.push_back({p, static_cast<int32_t>(i), table[i]});
    }
  }
  return found;
}

// Lays the map's macros out again back to back in their old address order;
// each takes its new address as deviceIndex. Returns the next free "next"
// (256 + the room the placed macros take).
int32_t Relayout(const Form& form, DeviceMacroMap& map) {
  // The macros are copied out first because the map is emptied and filled again under new keys.
  // The copies also keep them alive meanwhile.
  std::vector<MacroEntryPtr> macros;
  for (auto& [address, macro] : map) macros.push_back(macro);
  map.clear();
  int32_t used = 0;
  for (const MacroEntryPtr& macro : macros) {
    // With first address F and gap G, macros of 10 and 20 bytes land at F and F + 10 + G, and used
    // ends at 30 + 2G.
    const int32_t address = form.size.firstAddress + used;
    // An entry without a macro stays in the map and takes up just the gap.
    if (macro) macro->deviceIndex = address;
    map[address] = macro;
    used += static_cast<int32_t>(macro ? macro->data.size() : 0) + T2W_MACRO_GAP;
  }
  // The result counts from 256 whatever the form's first address is; AllocateDeviceMacro takes the
  // 256 off again to get a real address.
  return 256 + used;
}

// Writes each macro at the address the map now gives it, so the layout must be final before this
// runs. An entry without a macro makes the result false, because WriteMacroSlot has nothing to
// send for it.
bool SendAllMacros(DLLFunctionManager& dll, const Form& form, const DeviceMacroMap& map) {
  std::vector<int32_t> addresses;
  for (const auto& [address, macro] : map) addresses.push_back(address);
  bool ok = true;
  // The call stands left of && so that one refused macro does not keep the rest from being
  // written.
  for (int32_t address : addresses) ok = dll.WriteMacroSlot(form.family, address) && ok;
  return ok;
}

}  // namespace

// ---------------------------------------------------------------------------
// Scalars

bool DLLFunctionManager::CommitDeviceSettings(DeviceFamily family) {
  // Uses no buffer: what is committed is what earlier calls handed to the library, so settings
  // have to be written before this.
  return WithForm(*this, family, false, [](auto&, const Form& form) { return CallEntry(form.call.commit) == 0; });
}

// Reads into locals and stores each value on its own success: when the count fails and the time
// succeeds, the old count stays, the new time is kept and the result is false.
bool DLLFunctionManager::ReadFireCountTime(DeviceFamily family) {
  return WithForm(*this, family, false, [](auto& buffers, const Form& form) {
    int32_t count = 0;
    int32_t time = 0;
    const bool countRead = CallEntry(form.call.getFireCount, &count) == 0;
    if (countRead) buffers.deviceState.fireCount = count;
    const bool timeRead = CallEntry(form.call.getFireTime, &time) == 0;
    if (timeRead) buffers.deviceState.fireTime = time;
    return countRead && timeRead;
  });
}

// Both values are sent even when the first is refused; the result is true when both were taken.
bool DLLFunctionManager::WriteFireCountTime(DeviceFamily family) {
  return WithForm(*this, family, false, [](auto& buffers, const Form& form) {
    const bool countSent = CallEntry(form.call.setFireCount, buffers.deviceState.fireCount) == 0;
    const bool timeSent = CallEntry(form.call.setFireTime, buffers.deviceState.fireTime) == 0;
    return countSent && timeSent;
  });
}

// Works on the T2W state whatever family is shown, so the caller decides whether to call it;
// ReadT2WSettings does so by the view's ledOnOff. The entries write straight into the state
// fields, and a failed one does not stop the next.
bool DLLFunctionManager::ReadLedState() {
  auto& s = DeviceState_T2W;
  bool ok = CallEntry(Device_Get_Led_On_Off_T2W, &s.ledOnOff) == 0;
  ok = CallEntry(Device_Get_MCULED_Control_T2W, &s.mcuLedControl) == 0 && ok;
  ok = CallEntry(Device_Get_MCULED_Current_Mode_T2W, &s.mcuLedMode) == 0 && ok;
  ok = CallEntry(Device_Get_MCULED_Current_Step_T2W, &s.mcuLedStep) == 0 && ok;
  // The four special keys are read in a single call, so they count as one success or failure.
  ok = CallEntry(Device_Get_LedSpecialKeys_T2W, &s.ledSpecialKeys[0], &s.ledSpecialKeys[1], &s.ledSpecialKeys[2],
                 &s.ledSpecialKeys[3]) == 0 &&
       ok;
  return ok;
}

// Sends the same five groups ReadLedState reads, in the same order, and goes on after a refusal.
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
  // False marks a family that is neither form, unlike the driver's true, which means there was
  // nothing to do.
  if (family != DeviceFamily::T2W) return false;
  auto& s = DeviceState_T2W;
  bool ok = CallEntry(Device_Get_MiddleKey_Press_Type_T2W, &s.middleKeyPressType) == 0;
  ok = CallEntry(Device_Get_CPIKey_Press_Type_T2W, &s.cpiKeyPressType) == 0 && ok;
  ok = CallEntry(Device_Get_GunKey_Press_Type_T2W, &s.gunKeyPressType) == 0 && ok;
  return ok;
}

// Answers by family as ReadPressTypes does, so a caller can run it for either form without
// treating the driver's lack of press types as a failure.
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
  // The driver's state bytes are passed as four separate values in ToBytes order. They come from
  // memory alone, so tempData must be up to date before the call; CommitT2WSettings sends them
  // ahead of its commit.
  const auto bytes = DeviceState_T2W_Driver.tempData.ToBytes();
  return CallEntry(Device_WriteLedCPIData_T2W_Driver, bytes[0], bytes[1], bytes[2], bytes[3]) == 0;
}

// ---------------------------------------------------------------------------
// Button bindings

namespace t2wops {

// Replaces one profile's table. Reading stops at the first failure, so position and button number
// stay equal: if button 3 fails, the table holds buttons 0 to 2 and the result is false. Writers
// must therefore check the table's size.
bool ReadBindings(DLLFunctionManager& dll, DeviceFamily family, int32_t profile, int32_t count) {
  return WithForm(dll, family, false, [&](auto& buffers, const Form& form) {
    // Any profile but 0 fills the second table, while the library gets the number as it was
    // passed.
    ButtonTable& table = buffers.buttonTables[profile == 0 ? 0 : 1];
    table.clear();
    for (int32_t i = 0; i < count; ++i) {
      // A new object for each button: a pointer someone kept from the old table no longer belongs
      // to the table after a read.
      auto binding = std::make_shared<ButtonBinding>();
      if (CallEntry(form.call.getBinding, profile, i, &binding->type, &binding->b1, &binding->b2) != 0) return false;
      // The library reports no position, so it is filled in here; code that clears a binding
      // carries this number over.
      binding->buttonIndex = i;
      table.push_back(std::move(binding));
    }
    return true;
  });
}

bool ReadKeyMode(DLLFunctionManager& dll, DeviceFamily family) {
  return WithForm(dll, family, false, [](auto& buffers, const Form& form) {
    // The key mode is kept as the state's profile, and the entry writes directly into that field.
    return CallEntry(form.call.getKeyMode, &buffers.deviceState.profile) == 0;
  });
}

bool WriteKeyMode(DLLFunctionManager& dll, DeviceFamily family) {
  return WithForm(dll, family, false, [](auto& buffers, const Form& form) {
    return CallEntry(form.call.setKeyMode, buffers.deviceState.profile) == 0;
  });
}

bool ReadCpi(DLLFunctionManager& dll, DeviceFamily family) {
  return WithForm(dll, family, false, [](auto& buffers, const Form& form) {
    // The driver's active level lives in its four state bytes; its report is dropped.
    int32_t discarded = 0;
    int32_t* level = &discarded;
    // Decided at compile time: a state with a currentDpi field receives the level, and the
    // driver's state, which has none, leaves the pointer on the local.
    if constexpr (requires { buffers.deviceState.currentDpi; }) level = &buffers.deviceState.currentDpi;
    // A failure of the step count or the active level is remembered but does not stop the levels
    // from being read.
    bool ok = CallEntry(form.call.getCpiStep, &buffers.deviceState.dpiCount) == 0;
    ok = CallEntry(form.call.getCurrentCpi, level) == 0 && ok;
    // Emptied before the levels are read, so a failure at level 2 leaves levels 0 and 1 in the
    // table.
    buffers.dpiTable.clear();
    for (int32_t i = 0; i < static_cast<int32_t>(kDpiLevelCount); ++i) {
      auto dpi = std::make_shared<DpiLevel_T2W>();
      if (CallEntry(form.call.getCpiValue, &dpi->value, i) != 0) return false;
      // The colour entry counts levels from 1: level 0 has its value read with 0 and its colour
      // with 1. A level enters the table after both reads succeed, so no half-read level is kept.
      if (CallEntry(form.call.getCpiRgb, &dpi->red, &dpi->green, &dpi->blue, i + 1) != 0) return false;
      buffers.dpiTable.push_back(std::move(dpi));
    }
    return ok;
  });
}

}  // namespace t2wops

// Goes button by button, profile 0 and then profile 1 for each. Missing entries and refused sends
// make the result false, but the remaining buttons are still sent.
bool DLLFunctionManager::WriteButtonBindings(DeviceFamily family, int32_t count) {
  return WithForm(*this, family, false, [&](auto& buffers, const Form& form) {
    bool ok = true;
    for (int32_t i = 0; i < count; ++i) {
      for (int32_t p = 0; p < 2; ++p) {
        const ButtonTable& table = buffers.buttonTables[static_cast<size_t>(p)];
        // A table a failed read left short has nothing to send for this button.
        if (static_cast<size_t>(i) >= table.size() || !table[static_cast<size_t>(i)]) {
          ok = false;
          continue;
        }
        ok = SendBinding(form, p, i, *table[static_cast<size_t>(i)]) && ok;
      }
    }
    return ok;
  });
}

bool DLLFunctionManager::WriteProfileBinding(DeviceFamily family, int32_t profile, int32_t button) {
  return WithForm(*this, family, false, [&](auto& buffers, const Form& form) {
    if (profile < 0 || static_cast<size_t>(profile) >= buffers.buttonTables.size()) return false;
    const ButtonTable& table = buffers.buttonTables[static_cast<size_t>(profile)];
    // A position past a shortened table or an empty entry ends here with nothing sent, as the
    // declaration of WriteT2WBinding promises.
    if (button < 0 || static_cast<size_t>(button) >= table.size() || !table[static_cast<size_t>(button)]) return false;
    return SendBinding(form, profile, button, *table[static_cast<size_t>(button)]);
  });
}

// ---------------------------------------------------------------------------
// Fire records (T2W only)

bool DLLFunctionManager::ReadFireRecord(int32_t slot) {
  if (slot < 0 || slot >= T2W_FIRE_SLOT_COUNT) return false;
  // Starts from a fresh record, so a part that fails to read does not show the slot's former
  // values.
  auto record = std::make_shared<FireRecord_T2W>();
  bool ok = CallEntry(Device_Get_Fire_Macro_Data_T2W, slot, &record->fireMacro[0], &record->fireMacro[1],
                      &record->fireMacro[2]) == 0;
  // The colour entry takes the slot last, whereas the other three take it first.
  ok = CallEntry(Device_Get_Fire_RGB_T2W, &record->red, &record->green, &record->blue, slot) == 0 && ok;
  ok = CallEntry(Device_Get_Fire_YAxis_T2W, slot, &record->yAxis) == 0 && ok;
  ok = CallEntry(Device_Get_Fire_Buffer_T2W, slot, record->fireBuffer.data(),
                 static_cast<int32_t>(record->fireBuffer.size())) == 0 &&
       ok;
  // The record is placed even when one of the four reads failed; the result is what tells the
  // caller it may be incomplete.
  deviceops::PlaceAt(FireRecords_T2W, slot, std::move(record));
  return ok;
}

bool DLLFunctionManager::WriteFireRecord(int32_t slot) {
  // A slot without a record counts as success because there is nothing to send. The overload
  // below, which is given a record, answers false for a slot out of range.
  if (slot < 0 || static_cast<size_t>(slot) >= FireRecords_T2W.size() || !FireRecords_T2W[slot]) return true;
  return WriteFireRecord(slot, *FireRecords_T2W[static_cast<size_t>(slot)]);
}

// Sends the colours and the fire buffer; the record's fireMacro and yAxis values are not part of
// the write. Both calls are made even when the first is refused.
bool DLLFunctionManager::WriteFireRecord(int32_t slot, const FireRecord_T2W& record) {
  if (slot < 0 || slot >= T2W_FIRE_SLOT_COUNT) return false;
  const bool colours = CallEntry(Device_Set_Fire_RGB_T2W, record.red, record.green, record.blue, slot) == 0;
  const bool buffer = CallEntry(Device_Set_Fire_Buffer_T2W, slot, record.fireBuffer.data(),
                                static_cast<int32_t>(record.fireBuffer.size())) == 0;
  return colours && buffer;
}

// Carries no record data itself: the slots are handed over beforehand with WriteFireRecord.
bool DLLFunctionManager::CommitFireRecords() { return CallEntry(WriteFireData_T2W) == 0; }

// ---------------------------------------------------------------------------
// DPI

bool DLLFunctionManager::WriteCpiSettings(DeviceFamily family) {
  return WithForm(*this, family, false, [](auto& buffers, const Form& form) {
    const auto& state = buffers.deviceState;
    int32_t active = 0;
    // The active level comes from the field where each form keeps it: currentDpi, or for the
    // driver the state bytes in tempData.
    if constexpr (requires { state.currentDpi; }) {
      active = state.currentDpi;
    } else {
      active = state.tempData.activeDpiLevel;
    }
    bool ok = CallEntry(form.call.setCpiStep, state.dpiCount) == 0;
    ok = CallEntry(form.call.setCurrentCpi, active) == 0 && ok;
    for (int32_t i = 0; i < static_cast<int32_t>(kDpiLevelCount); ++i) {
      // A table a failed read left short stops here.
      if (static_cast<size_t>(i) >= buffers.dpiTable.size() || !buffers.dpiTable[static_cast<size_t>(i)]) {
        // The step count, the active level and any earlier table levels have already been sent by
        // now; false does not mean that nothing changed.
        return false;
      }
      const DpiLevel_T2W& dpi = *buffers.dpiTable[static_cast<size_t>(i)];
      if (CallEntry(form.call.setCpiValue, dpi.value, i) != 0) return false;
      // The same shift as in ReadCpi: the colour of level i goes out under i + 1.
      if (CallEntry(form.call.setCpiRgb, dpi.red, dpi.green, dpi.blue, i + 1) != 0) return false;
    }
    return ok;
  });
}

// ---------------------------------------------------------------------------
// Macro buffer

bool DLLFunctionManager::FetchMacroSlot(DeviceFamily family, int32_t address) {
  return WithForm(*this, family, false, [&](auto& buffers, const Form& form) {
    DeviceMacroMap& map = buffers.deviceMacroSlots;
    // An address already in the map is not read again, so several buttons can share one entry. To
    // see the device's present content the map has to be emptied first, as ReadT2WSettings and
    // ReadBackT2WDeviceMacros do.
    if (map.contains(address)) return true;
    std::array<uint8_t, T2W_MACRO_NAME_BUFFER_SIZE> name{};
    std::vector<uint8_t> data(form.size.macroFetchBuffer, 0);
    if (CallEntry(form.call.getMacro, address, name.data(), data.data()) != 0) return false;
    // The name arrives with the two bytes of each character swapped: 00 41 becomes 41 00, which
    // the little-endian decoding below reads as A.
    SwapBytePairs(name.data(), static_cast<int64_t>(name.size()));
    auto macro = std::make_shared<MacroEntry>();
    macro->name = deviceops::NameFromLittleEndian(name.data(), name.size());
    if (form.family == DeviceFamily::T2W) {
      // On the T2W the second byte counts the bytes that follow the first two: 10 there keeps 12
      // bytes. The buffer size caps it. The driver's data keeps its full buffer length, padding
      // included, and Relayout reserves that much room for it.
      data.resize(std::min(data.size(), static_cast<size_t>(data[1]) + 2));
    }
    macro->data = std::move(data);
    macro->deviceIndex = address;
    // Reached after a successful read, so a failed fetch leaves no entry behind.
    map[address] = std::move(macro);
    return true;
  });
}

// Needs both binding tables read beforehand, since they supply the addresses. An address used by
// two buttons is listed twice, but once the first fetch succeeds the second finds it in the map.
bool DLLFunctionManager::FetchBoundMacros(DeviceFamily family) {
  std::vector<int32_t> addresses;
  const bool known = WithForm(*this, family, false, [&](auto& buffers, const Form&) {
    for (const BindingRef& ref : MacroBindings(buffers)) {
      // Addresses below the macro buffer are the "no macro" values.
      if (const int32_t address = BindingMacroAddress(*ref.binding); address >= 256) addresses.push_back(address);
    }
    return true;
  });
  bool ok = known;
  // A macro that cannot be fetched makes the result false, and the remaining addresses are still
  // tried.
  for (const int32_t address : addresses) ok = FetchMacroSlot(family, address) && ok;
  return ok;
}

bool DLLFunctionManager::WriteMacroSlot(DeviceFamily family, int32_t address) {
  return WithForm(*this, family, false, [&](auto& buffers, const Form& form) {
    const auto found = buffers.deviceMacroSlots.find(address);
    // Without a macro at this exact address nothing is sent, so the map must be updated before the
    // write.
    if (found == buffers.deviceMacroSlots.end() || !found->second) return false;
    const MacroEntry& macro = *found->second;
    const std::vector<uint8_t> name = deviceops::SwappedNameField(macro.name, T2W_MACRO_NAME_FIELD_SIZE);
    // The entry gets no length, so the whole field is sent with zeros behind the macro's bytes.
    std::vector<uint8_t> data(form.size.macroDataField, 0);
    // Empty data may have a null pointer, which memcpy must not be given even for 0 bytes. Data
    // longer than the field is cut to the field's size.
    if (!macro.data.empty()) std::memcpy(data.data(), macro.data.data(), std::min(macro.data.size(), data.size()));
    return CallEntry(form.call.setMacro, address, name.data(), data.data()) == 0;
  });
}

// Expects the removed macro to be out of the map already while its buttons still hold
// removedAddress. Closes the gap it left, clears those buttons and re-points the others. With
// first address F and gap G, removing the first of macros of 10, 20 and 30 bytes moves the others
// to F and F + 20 + G.
device::MacroSyncResult CompactDeviceMacros(DeviceFamily family, int32_t removedAddress) {
  using device::MacroSyncResult;
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  return WithForm(dll, family, MacroSyncResult::NotOnDevice, [&](auto& buffers, const Form& form) {
    DeviceMacroMap& map = buffers.deviceMacroSlots;
    // Which macro each binding plays, before the addresses change.
    std::vector<std::pair<BindingRef, MacroEntryPtr>> remembered;
    // Buttons that play the removed macro. A binding whose address is neither in the map nor the
    // removed one lands in neither list and stays as it is.
    std::vector<BindingRef> orphans;
    for (BindingRef& ref : MacroBindings(buffers)) {
      const auto found = map.find(BindingMacroAddress(*ref.binding));
      if (found != map.end()) {
        // The macro itself is remembered because after the new layout the old address may belong
        // to another macro.
        remembered.emplace_back(ref, found->second);
      } else if (BindingMacroAddress(*ref.binding) == removedAddress) {
        orphans.push_back(ref);
      }
    }
    // The next free place is not needed, as nothing is added here.
    Relayout(form, map);
    bool taken = true;
    for (BindingRef& ref : orphans) {
      *ref.binding = ButtonBinding{0, 0, 0, 0, ref.binding->buttonIndex};
      taken = SendBinding(form, ref.profile, ref.button, *ref.binding) && taken;
    }
    // The moved macros' buttons follow them on the device as well.
    for (auto& [ref, macro] : remembered) {
      // Relayout has just set deviceIndex, so it is the macro's new address.
      SetBindingMacroAddress(*ref.binding, macro->deviceIndex);
      taken = SendBinding(form, ref.profile, ref.button, *ref.binding) && taken;
    }
    // Every entry of the map is written again, including macros whose address did not change.
    taken = SendAllMacros(dll, form, map) && taken;
    return taken ? MacroSyncResult::Done : MacroSyncResult::Refused;
  });
}

// Lays the map out anew, adds the macro behind the others if the map does not hold it, then sends
// the bindings and every macro in the map. The out parameter is set when the macro has a place and
// is otherwise left alone, so callers should rely on it only after Done.
device::MacroSyncResult AllocateDeviceMacro(DeviceFamily family, const MacroEntryPtr& macro, int32_t& address) {
  using device::MacroSyncResult;
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  if (!macro) return MacroSyncResult::NotOnDevice;
  return WithForm(dll, family, MacroSyncResult::NotOnDevice, [&](auto& buffers, const Form& form) {
    DeviceMacroMap& map = buffers.deviceMacroSlots;
    std::vector<std::pair<BindingRef, MacroEntryPtr>> remembered;
    for (BindingRef& ref : MacroBindings(buffers)) {
      const int32_t bound = BindingMacroAddress(*ref.binding);
      // The map is asked first: if another macro now sits at the address this one remembers, the
      // button stays with the macro the map names.
      if (const auto found = map.find(bound); found != map.end()) {
        remembered.emplace_back(ref, found->second);
      } else if (bound == macro->deviceIndex) {
        // Picks up the buttons of a macro just taken out of the map: ResendDeviceMacros leaves the
        // old address in deviceIndex for this. An index of -1 claims no button.
        remembered.emplace_back(ref, macro);
      }
    }
    const int32_t next = Relayout(form, map);
    bool placed = false;
    // A macro the map already holds was moved along by Relayout and needs no second place, only
    // its new address.
    for (const auto& [at, held] : map) {
      if (held == macro) {
        address = at;
        placed = true;
      }
    }
    if (!placed) {
      const auto size = static_cast<int32_t>(macro->data.size());
      // The end of the new macro is measured on the 256-based count: with next at 356 and 40 bytes
      // of data, 40 + 356 - 224 gives 172, which must not exceed the form's capacity.
      if (size + next - T2W_MACRO_DATA_FIELD_SIZE <= form.size.capacity) {
        // Turns the 256-based count into an address: next at 300 means 44 bytes are in use, so the
        // macro goes to the first address plus 44.
        const int32_t at = next + (form.size.firstAddress - 256);
        map[at] = macro;
        macro->deviceIndex = at;
        address = at;
        placed = true;
      } else {
        macro->deviceIndex = -1;  // no stale address for later writes to hit
      }
    }
    // Every re-pointed binding is sent, wherever it sits in its table.
    bool taken = true;
    for (auto& [ref, target] : remembered) {
      // Macros from the map got an address in Relayout, so a negative index here belongs to the
      // new macro that found no room.
      if (target->deviceIndex >= 0) {
        SetBindingMacroAddress(*ref.binding, target->deviceIndex);
      } else {
        // Its macro did not fit: the button plays nothing rather than another macro.
        *ref.binding = ButtonBinding{0, 0, 0, 0, ref.binding->buttonIndex};
      }
      taken = SendBinding(form, ref.profile, ref.button, *ref.binding) && taken;
    }
    // Runs even when the new macro did not fit, because the others may have moved and their
    // buttons already point to the new addresses.
    taken = SendAllMacros(dll, form, map) && taken;
    // A refusal comes first: the device then holds neither what the program
    // holds nor the layout before, and only a read tells what it has.
    if (!taken) return MacroSyncResult::Refused;
    return placed ? MacroSyncResult::Done : MacroSyncResult::DoesNotFit;
  });
}
