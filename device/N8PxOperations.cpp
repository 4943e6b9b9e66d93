// The N8PA, N8PC and N8RB mice: settings moved between the device libraries
// and the buffers, and the macro button bookkeeping. One implementation; a
// Form names the family's entry points and sizes.
#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "device/DLLFunctionManager.h"
#include "device/N8PxView.h"
#include "device/OperationsCommon.h"

using deviceops::CallEntry;

namespace {

// What the three families call: the entry points they share (same parameters),
// each still bound to its own family's guard.
struct N8PxCalls {
  using Bytes = uint8_t*;
  // The operations below take a result of 0 from any of these entries as success and everything
  // else as a refusal.
  deviceops::Entry<int32_t*> getKeyMode;
  deviceops::Entry<int32_t> setKeyMode;
  deviceops::Entry<int32_t*> getRate;
  deviceops::Entry<int32_t> setRate;
  deviceops::Entry<int32_t, int32_t*, int32_t*> getFireKey;
  deviceops::Entry<int32_t, int32_t, int32_t> setFireKey;
  // Key mode and button, both counted from 1 here although the buffers count from 0, then the
  // binding's type, b1, b2 and b3.
  deviceops::Entry<int32_t, int32_t, Bytes, Bytes, Bytes, Bytes> getBinding;
  deviceops::Entry<int32_t, int32_t, int32_t, int32_t, int32_t, int32_t> setBinding;
  // Position in the device's list, name bytes, data bytes, then two results: the macro's address
  // and its data length. The position shifts when an earlier macro is deleted; the address is what
  // bindings store.
  deviceops::Entry<int32_t, Bytes, Bytes, int32_t*, int32_t*> getMacro;
  // Position, name, data, length. Position -1 appends behind the last macro; a position with null
  // name and data deletes the macro there.
  deviceops::Entry<int32_t, const uint8_t*, const uint8_t*, int32_t> setMacro;
  deviceops::Entry<int32_t, int32_t> checkMacroLength;
  // Takes the macro's address, unlike setMacro and checkMacroLength, which take its position in
  // the list.
  deviceops::Entry<int32_t, const uint8_t*> setMacroName;
  deviceops::Entry<int32_t, Bytes, int8_t*, int8_t*, int32_t*, int32_t*, int32_t*> getFireMacro;
  deviceops::Entry<int32_t, const uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t> setFireMacro;
  deviceops::Entry<int32_t*> getGear;
  deviceops::Entry<int32_t> setGear;
  deviceops::Entry<int32_t*> getCount;
  deviceops::Entry<int32_t> setCount;
  // DPI levels count from 0 in this entry and in the three after it.
  deviceops::Entry<int32_t, int32_t*> getValue;
  deviceops::Entry<int32_t, int32_t> setValue;
  deviceops::Entry<int32_t, Bytes, Bytes, Bytes> getColor;
  deviceops::Entry<int32_t, int32_t, int32_t, int32_t> setColor;
  deviceops::Entry<int32_t*> getBreathMode;
  deviceops::Entry<int32_t> setBreathMode;
};

// The family's macro name and data buffers.
struct N8PxSizes {
  // May be longer than the name field an append sends, so the read swaps by this size and the
  // write by N8PX_MACRO_NAME_FIELD_SIZE.
  size_t nameSwapBytes;  // the part of the name buffer the library fills swapped
  size_t macroDataBuffer;
};

// One family: what it calls and its sizes; its buffers come beside it
// (WithForm), as for the T2W forms.
struct Form {
  DeviceFamily family;
  N8PxCalls call;
  N8PxSizes size;
};

// Larger than either nameSwapBytes value (18 and 16), so the bytes behind the swapped part stay
// zero unless the library writes there.
constexpr size_t kMacroNameBuffer = 32;

// Pastes the family suffix onto the manager's member names, so their spelling has to match the
// declarations exactly. Designated initializers must follow the order in which N8PxCalls declares
// its fields; a new entry needs a line in both places, at the same position, or it stays
// default-initialized or fails to compile.
#define N8PX_FORM_CALLS(dll, F) \
  N8PxCalls { \
    .getKeyMode = dll.Devcie_Get_Key_Mode_##F, \
    .setKeyMode = dll.Devcie_Set_Key_Mode_##F, \
    .getRate = dll.Devcie_Get_Report_Rate_##F, \
    .setRate = dll.Devcie_Set_Report_Rate_##F, \
    .getFireKey = dll.Device_Get_Fire_Key_Data_##F, \
    .setFireKey = dll.Device_Set_Fire_Key_Data_##F, \
    .getBinding = dll.Devcie_Get_Macro_Key_##F, \
    .setBinding = dll.Devcie_Set_Macro_Key_##F, \
    .getMacro = dll.Device_Get_Macro_Data_##F, \
    .setMacro = dll.Device_Set_Macro_Data_##F, \
    .checkMacroLength = dll.Device_Check_Change_Macro_Length_##F, \
    .setMacroName = dll.Device_Set_Macro_Name_##F, \
    .getFireMacro = dll.Device_Get_Fire_Macro_Data_##F, \
    .setFireMacro = dll.Device_Set_Fire_Macro_Data_##F, \
    .getGear = dll.Device_Get_Current_CPI_Gear_##F, \
    .setGear = dll.Device_Set_Current_CPI_Gear_##F, \
    .getCount = dll.Device_Get_Number_CPI_##F, \
    .setCount = dll.Device_Set_Number_CPI_##F, \
    .getValue = dll.Device_Get_CPI_Value_##F, \
    .setValue = dll.Device_Set_CPI_Value_##F, \
    .getColor = dll.Device_Get_CPI_Color_##F, \
    .setColor = dll.Device_Set_CPI_Color_##F, \
    .getBreathMode = dll.Device_Get_LED_Breath_Mode_##F, \
    .setBreathMode = dll.Device_Set_LED_Breath_Mode_##F, \
  }

// Builds the form at compile-time choice of family but at run time from the manager's current
// entries, once per operation through WithForm.
template <DeviceFamily F>
Form FormOf(const DLLFunctionManager& dll) {
  if constexpr (F == DeviceFamily::N8PA) {
    return {.family = F,
            .call = N8PX_FORM_CALLS(dll, N8PA),
            .size = {.nameSwapBytes = 18, .macroDataBuffer = N8PX_MACRO_DATA_BUFFER_SIZE}};
  } else if constexpr (F == DeviceFamily::N8PC) {
    return {.family = F,
            .call = N8PX_FORM_CALLS(dll, N8PC),
            .size = {.nameSwapBytes = 18, .macroDataBuffer = N8PX_MACRO_DATA_BUFFER_SIZE}};
  } else {
    // Keeps the last branch from silently giving another family the N8RB entries and sizes: such
    // an instantiation does not compile.
    static_assert(F == DeviceFamily::N8RB);
    return {.family = F,
            .call = N8PX_FORM_CALLS(dll, N8RB),
            .size = {.nameSwapBytes = 16, .macroDataBuffer = N8RB_MACRO_DATA_FIELD_SIZE}};
  }
}
#undef N8PX_FORM_CALLS

// Chooses between this implementation and the t2wops one in the operations both groups share. Any
// family that is not listed, the keyboard included, goes to t2wops.
bool IsN8Px(DeviceFamily family) {
  return family == DeviceFamily::N8PA || family == DeviceFamily::N8PC || family == DeviceFamily::N8RB;
}

// Whether `entry` is the macro the device reported: its name and data as an
// append sends them (the name cut to the device's field, the data to the
// family's) equal what the device holds.
bool HoldsAsSent(DeviceFamily family, const MacroEntry& entry, const base::CWideString& name,
                 const std::vector<uint8_t>& data) {
  // The entry in a list may be longer than what the device could take, so it is cut the same way
  // before comparing. With a name field of 16 bytes, a 12-unit name is compared by its first 8
  // units, and data longer than the family's field by that field's length.
  const size_t field = device::N8PxViewOf(family).macroDataField;
  const size_t sent = std::min(field, entry.data.size());
  // The length test comes before the byte comparison and guards it: once `sent` equals
  // data.size(), entry.data has at least that many bytes to compare.
  return entry.name.Left(N8PX_MACRO_NAME_FIELD_SIZE / 2) == name && sent == data.size() &&
         std::equal(data.begin(), data.end(), entry.data.begin());
}

// Runs fn(buffers, form) for an N8Px family and returns its result; `absent`
// for any other family.
template <class R, class Fn>
R WithForm(const DLLFunctionManager& dll, DeviceFamily family, R absent, Fn&& fn) {
  // The family known at run time picks one instantiation, so `fn` is compiled once per family with
  // that family's own buffer type. That is why the lambdas below take the buffers as `auto&`,
  // while the form has the same type for all three.
  return deviceops::ForFamilyOf<DeviceFamily::N8PA, DeviceFamily::N8PC, DeviceFamily::N8RB>(
      family, absent, [&]<DeviceFamily F>() { return fn(BuffersOf<F>(), FormOf<F>(dll)); });
}

// The key mode's table: three families of three key modes; with two tables
// key mode 0 is the first and any other the second.
template <size_t N>
ButtonTable* TableFor(std::array<ButtonTable, N>& tables, int32_t keyMode) {
  // With two tables no key mode gives null: 2 or -1 lands on the second table. With three, a key
  // mode outside 0..2 gives null, and the callers below turn that into a failed operation.
  if constexpr (N == 2) {
    return &tables[keyMode == 0 ? 0 : 1];
  } else {
    return keyMode >= 0 && static_cast<size_t>(keyMode) < N ? &tables[static_cast<size_t>(keyMode)] : nullptr;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Operations the T2W families share

bool DLLFunctionManager::ReadKeyMode(DeviceFamily family) {
  if (!IsN8Px(family)) return t2wops::ReadKeyMode(*this, family);
  return WithForm(*this, family, false, [](auto& buffers, const Form& form) {
    // Read into a local first, so a refused call leaves the stored profile as it was.
    int32_t mode = 0;
    if (CallEntry(form.call.getKeyMode, &mode) != 0) return false;
    buffers.deviceState.profile = mode;
    return true;
  });
}

bool DLLFunctionManager::WriteKeyMode(DeviceFamily family) {
  if (!IsN8Px(family)) return t2wops::WriteKeyMode(*this, family);
  return WithForm(*this, family, false, [](auto& buffers, const Form& form) {
    return CallEntry(form.call.setKeyMode, buffers.deviceState.profile) == 0;
  });
}

bool DLLFunctionManager::ReadButtonBindings(DeviceFamily family, int32_t profile, int32_t count) {
  if (!IsN8Px(family)) return t2wops::ReadBindings(*this, family, profile, count);
  return WithForm(*this, family, false, [&](auto& buffers, const Form& form) {
    ButtonTable* table = TableFor(buffers.buttonTables, profile);
    if (!table) return false;
    // The table is rebuilt from nothing, which drops the old binding objects. Pointers to them
    // taken before this read, such as an `edited` binding, no longer match an entry here.
    table->clear();
    for (int32_t i = 0; i < count; ++i) {
      auto binding = std::make_shared<ButtonBinding>();
      // The library counts key modes and buttons from 1. Key mode 0 and i = 0 ask for (1, 1); key
      // mode 2 and i = 4 ask for (3, 5). A refusal ends the read, and the table then holds just
      // the buttons before it.
      if (CallEntry(form.call.getBinding, profile + 1, i + 1, &binding->type, &binding->b1, &binding->b2, &binding->b3) !=
          0) {
        return false;
      }
      // Stays 0-based and equal to the entry's place in the table. The macro bookkeeping hands it
      // to a writer, which uses it as the table position and adds the 1 itself.
      binding->buttonIndex = i;
      table->push_back(std::move(binding));
    }
    return true;
  });
}

bool DLLFunctionManager::ReadCpiSettings(DeviceFamily family) {
  if (!IsN8Px(family)) return t2wops::ReadCpi(*this, family);
  return WithForm(*this, family, false, [](auto& buffers, const Form& form) {
    auto& state = buffers.deviceState;
    // The active level and the count go straight into the state, and a refusal of either does not
    // stop the levels from being read; it only turns the result false at the end.
    bool ok = CallEntry(form.call.getGear, &state.currentDpi) == 0;
    // The call stands left of `&& ok` so that it runs even after an earlier failure; turned round,
    // short-circuiting would skip it. The same pattern is used in the writes further down.
    ok = CallEntry(form.call.getCount, &state.dpiCount) == 0 && ok;
    buffers.dpiTable.clear();
    for (int32_t i = 0; i < static_cast<int32_t>(kDpiLevelCount); ++i) {
      auto dpi = std::make_shared<DpiLevel_N8Px>();
      // A refused value or colour ends the read at once. The level is added only when both
      // arrived, so a refusal at level 2 leaves a table of the two levels 0 and 1.
      if (CallEntry(form.call.getValue, i, &dpi->value) != 0) return false;
      // The library writes single bytes while the record's channels are wider, so they pass
      // through byte-sized locals.
      uint8_t red = 0, green = 0, blue = 0;
      if (CallEntry(form.call.getColor, i, &red, &green, &blue) != 0) return false;
      dpi->red = red;
      dpi->green = green;
      dpi->blue = blue;
      buffers.dpiTable.push_back(std::move(dpi));
    }
    return ok;
  });
}

// ---------------------------------------------------------------------------
// N8Px only

bool DLLFunctionManager::ReadReportRate(DeviceFamily family) {
  return WithForm(*this, family, false, [](auto& buffers, const Form& form) {
    return CallEntry(form.call.getRate, &buffers.deviceState.reportRate) == 0;
  });
}

bool DLLFunctionManager::WriteReportRate(DeviceFamily family) {
  return WithForm(*this, family, false, [](auto& buffers, const Form& form) {
    return CallEntry(form.call.setRate, buffers.deviceState.reportRate) == 0;
  });
}

bool DLLFunctionManager::ReadFireKeyData(DeviceFamily family) {
  return WithForm(*this, family, false, [](auto& buffers, const Form& form) {
    for (int32_t k = 0; k < N8PX_FIRE_KEY_COUNT; ++k) {
      // Count and time are stored together after the call succeeded. A refusal at key k leaves
      // that key and those behind it with their old values, while the keys before it are already
      // new.
      int32_t count = 0, time = 0;
      if (CallEntry(form.call.getFireKey, k, &count, &time) != 0) return false;
      buffers.deviceState.fireKeys[static_cast<size_t>(k)].count = count;
      buffers.deviceState.fireKeys[static_cast<size_t>(k)].time = time;
    }
    return true;
  });
}

bool DLLFunctionManager::WriteFireKeyData(DeviceFamily family, int32_t key) {
  return WithForm(*this, family, false, [&](auto& buffers, const Form& form) {
    // Checked before use because `key` indexes the fireKeys array.
    if (key < 0 || key >= N8PX_FIRE_KEY_COUNT) return false;
    const FireKeySetting& fire = buffers.deviceState.fireKeys[static_cast<size_t>(key)];
    return CallEntry(form.call.setFireKey, key, fire.count, fire.time) == 0;
  });
}

// Sends what the table holds now, so a binding has to be changed in place before it is written. A
// missing table, an index past its end or an empty entry fails without a library call.
bool DLLFunctionManager::WriteButtonBinding(DeviceFamily family, int32_t keyMode, int32_t index) {
  return WithForm(*this, family, false, [&](auto& buffers, const Form& form) {
    const ButtonTable* table = TableFor(buffers.buttonTables, keyMode);
    if (!table || index < 0 || static_cast<size_t>(index) >= table->size() || !(*table)[static_cast<size_t>(index)]) {
      return false;
    }
    const ButtonBinding& b = *(*table)[static_cast<size_t>(index)];
    return CallEntry(form.call.setBinding, keyMode + 1, index + 1, b.type, b.b1, b.b2, b.b3) == 0;
  });
}

// Sends the values given instead of a table entry; the family's buffers are neither read nor
// changed. Key mode and index are 0-based here too.
bool DLLFunctionManager::WriteButtonBinding(DeviceFamily family, int32_t keyMode, int32_t index,
                                            const ButtonBinding& b) {
  return WithForm(*this, family, false, [&](auto&, const Form& form) {
    return CallEntry(form.call.setBinding, keyMode + 1, index + 1, b.type, b.b1, b.b2, b.b3) == 0;
  });
}

bool DLLFunctionManager::ReadDeviceMacros(DeviceFamily family) {
  return WithForm(*this, family, false, [family](auto& buffers, const Form& form) {
    // The entries of the last read may sit in macro lists and folders too,
    // whose macros count as on the device by being in this list. A macro
    // the device still holds keeps its entry, with the address it has now;
    // the others lose theirs, so no list entry keeps an address that
    // another macro may hold by now.
    MacroList before = std::move(buffers.deviceMacroSlots);
    // A moved-from vector is valid but its content is not specified, so it is emptied explicitly
    // before the new entries are added.
    buffers.deviceMacroSlots.clear();
    // A library that never reports the end stops here rather than fill memory.
    for (int32_t i = 0; i < kMaxDeviceMacros; ++i) {
      // Fresh zeroed buffers for each macro, so a short name or short data cannot keep bytes of
      // the macro read before it.
      std::array<uint8_t, kMacroNameBuffer> name{};
      std::vector<uint8_t> data(form.size.macroDataBuffer, 0);
      int32_t slot = 0, length = 0;
      // Any refusal is taken as the end of the list. That is why the operation has no failure of
      // its own for an N8Px family: a refusal at position 0 simply gives an empty list.
      if (CallEntry(form.call.getMacro, i, name.data(), data.data(), &slot, &length) != 0) break;
      SwapBytePairs(name.data(), static_cast<int64_t>(form.size.nameSwapBytes));
      // A name that fills the buffer ends with it.
      base::CWideString text = deviceops::NameFromLittleEndian(name.data(), name.size());
      // The reported length is clamped to 0 up to the buffer's size. With a buffer of 512 bytes,
      // for example, a length of -1 gives 0 bytes, 40 gives 40 and 600 gives 512.
      data.resize(std::min(data.size(), static_cast<size_t>(std::max(length, 0))));
      // Matched by content and not by the old address, since a delete on the device can give a
      // macro's address to another one.
      const auto same = std::find_if(before.begin(), before.end(), [&](const MacroEntryPtr& e) {
        return e != nullptr && HoldsAsSent(family, *e, text, data);
      });
      MacroEntryPtr macro;
      if (same != before.end()) {
        macro = std::move(*same);
        // A matched entry leaves `before`, so it can be used once only. Two identical macros on
        // the device therefore pair with two separate entries, in order, and whatever is left
        // after the loop is what the device no longer holds.
        before.erase(same);
      } else {
        macro = std::make_shared<MacroEntry>();
        // Only a new entry takes the device's name and data. A matched one keeps its own, which
        // may be longer than the device's cut versions.
        macro->name = std::move(text);
        macro->data = std::move(data);
      }
      macro->deviceIndex = slot;
      // Entries are added in the order the device lists them, so the index in this list is the
      // position that SetMacroData, CheckMacroLength and ReadMacroAddress expect.
      buffers.deviceMacroSlots.push_back(std::move(macro));
    }
    for (const MacroEntryPtr& gone : before) {
      if (gone != nullptr) gone->deviceIndex = -1;
    }
    return true;
  });
}

namespace {

// The name field as the device takes it, from one whose units sit low byte
// first. A copy is swapped, so a caller may send the same buffer again.
std::array<uint8_t, N8PX_MACRO_NAME_FIELD_SIZE> SwappedNameField(const uint8_t* name) {
  // Reads exactly N8PX_MACRO_NAME_FIELD_SIZE bytes whatever the name's length, so `name` must
  // point to a full field, padded if need be. The letter A arrives as 0x41 0x00 and goes out as
  // 0x00 0x41.
  std::array<uint8_t, N8PX_MACRO_NAME_FIELD_SIZE> field{};
  std::memcpy(field.data(), name, field.size());
  SwapBytePairs(field.data(), static_cast<int64_t>(field.size()));
  return field;
}

}  // namespace

// One call for both changes of the device's list. Index -1 with a name and data appends; a
// position with null for both and length 0 deletes. The mirror is not touched here, so the caller
// has to bring it in step after a success.
bool DLLFunctionManager::SetMacroData(DeviceFamily family, int32_t index, const uint8_t* name, const uint8_t* data,
                                      int32_t length) {
  return WithForm(*this, family, false, [&](auto&, const Form& form) {
    // Declared outside the condition because the library call below still needs the storage. A
    // null name must reach the library as null, not as a field of zeros, since that is how a
    // deletion is sent.
    std::array<uint8_t, N8PX_MACRO_NAME_FIELD_SIZE> field{};
    if (name) field = SwappedNameField(name);
    return CallEntry(form.call.setMacro, index, name ? field.data() : nullptr, data, length) == 0;
  });
}

bool DLLFunctionManager::CheckMacroLength(DeviceFamily family, int32_t position, int32_t length) {
  return WithForm(*this, family, false,
                  [&](auto&, const Form& form) { return CallEntry(form.call.checkMacroLength, position, length) == 0; });
}

// The address must be current: after a delete, an append or a move on the device it has to be read
// back first, or another macro might be renamed.
bool DLLFunctionManager::SetMacroName(DeviceFamily family, int32_t address, const uint8_t* name) {
  if (name == nullptr) return false;
  return WithForm(*this, family, false, [&](auto&, const Form& form) {
    const std::array<uint8_t, N8PX_MACRO_NAME_FIELD_SIZE> field = SwappedNameField(name);
    return CallEntry(form.call.setMacroName, address, field.data()) == 0;
  });
}

bool DLLFunctionManager::ReadFireMacro(DeviceFamily family, int32_t slot) {
  return WithForm(*this, family, false, [&](auto& buffers, const Form& form) {
    using Record = typename std::decay_t<decltype(buffers.fireRecords)>::value_type::element_type;
    if (slot < 0 || slot >= N8PX_FIRE_SLOT_COUNT) return false;
    // Filled on its own and placed into the buffers only after the call succeeded, so a refused
    // read keeps the slot's earlier record.
    auto record = std::make_shared<Record>();
    if (CallEntry(form.call.getFireMacro, slot, record->fireBuffer.data(), &record->xAdjust, &record->yAdjust,
                  &record->red, &record->green, &record->blue) != 0) {
      return false;
    }
    deviceops::PlaceAt(buffers.fireRecords, slot, std::move(record));
    return true;
  });
}

bool DLLFunctionManager::WriteFireMacro(DeviceFamily family, int32_t slot) {
  return WithForm(*this, family, false, [&](auto& buffers, const Form& form) {
    // Tests the size of the record table and not the slot count, because slots that were not read
    // may be missing or empty.
    if (slot < 0 || static_cast<size_t>(slot) >= buffers.fireRecords.size() ||
        !buffers.fireRecords[static_cast<size_t>(slot)]) {
      return false;
    }
    const auto& r = *buffers.fireRecords[static_cast<size_t>(slot)];
    return CallEntry(form.call.setFireMacro, slot, r.fireBuffer.data(), r.xAdjust, r.yAdjust, r.red, r.green, r.blue) == 0;
  });
}

bool DLLFunctionManager::WriteFireMacro(DeviceFamily family, int32_t slot, const FireRecordValues_N8Px& values) {
  return WithForm(*this, family, false, [&](auto& buffers, const Form& form) {
    using Record = typename std::decay_t<decltype(buffers.fireRecords)>::value_type::element_type;
    if (slot < 0 || slot >= N8PX_FIRE_SLOT_COUNT) return false;
    // The values pass through the family's own record type, so the library gets a buffer of the
    // size that family uses. Values longer than it are cut, and no more than `values` holds is
    // copied.
    Record r;
    const size_t length = std::min(values.fireBuffer.size(), r.fireBuffer.size());
    std::copy_n(values.fireBuffer.begin(), length, r.fireBuffer.begin());
    return CallEntry(form.call.setFireMacro, slot, r.fireBuffer.data(), values.xAdjust, values.yAdjust, values.red,
                     values.green, values.blue) == 0;
  });
}

// Sends the active level and the level count each time, then one level's value and colour. `level`
// counts from 1, and -1 means that no level is sent. Level 3 takes dpiTable[2] and goes to the
// library as 2.
bool DLLFunctionManager::WriteCpiLevel(DeviceFamily family, int32_t level) {
  return WithForm(*this, family, false, [&](auto& buffers, const Form& form) {
    bool ok = CallEntry(form.call.setGear, buffers.deviceState.currentDpi) == 0;
    ok = CallEntry(form.call.setCount, buffers.deviceState.dpiCount) == 0 && ok;
    if (level == -1) return ok;
    // Reached after the level and count have gone out, so an invalid level returns false although
    // those two may have changed on the mouse.
    if (level < 1 || static_cast<size_t>(level) > buffers.dpiTable.size() || !buffers.dpiTable[level - 1]) {
      return false;
    }
    const DpiLevel_N8Px& dpi = *buffers.dpiTable[static_cast<size_t>(level - 1)];
    ok = CallEntry(form.call.setValue, level - 1, dpi.value) == 0 && ok;
    ok = CallEntry(form.call.setColor, level - 1, dpi.red, dpi.green, dpi.blue) == 0 && ok;
    return ok;
  });
}

// Reads and stores into the N8PA buffers only, which is why it takes no family. Each part is tried
// even after another failed, and the result is true only when all of them were read. The zones and
// the power are asked for only on the strip variant, so ReadDeviceData must have stored that
// before.
bool DLLFunctionManager::ReadLedSettings() {
  auto& state = DeviceState_N8PA;
  int32_t speed = 0, brightness = 0, mode = 0;
  // A failed read keeps what the page showed, so the next write cannot send zeros.
  bool ok = CallEntry(Device_Get_LED_Breath_Rate_N8PA, &speed, &brightness) == 0;
  if (ok) {
    state.ledSpeed = speed;
    state.ledBrightness = brightness;
  }
  if (CallEntry(Device_Get_LED_Breath_Mode_N8PA, &mode) == 0) {
    state.ledMode = mode;
  } else {
    ok = false;
  }
  if (state.uartLedVariant != 0) {
    // The table is read anew, one entry per zone; a zone that cannot be read
    // keeps the values it had, like the breath values above.
    const std::vector<UartLedEntryPtr> previous = UartLedTable_N8PA;
    // Built aside and moved in at the end, so the table ends up with one entry per zone even when
    // some zones were refused.
    std::vector<UartLedEntryPtr> zones;
    for (int32_t zone = 0; zone < N8PA_LED_ZONE_COUNT; ++zone) {
      auto entry = std::make_shared<UartLedEntry>();
      entry->present = 1;
      uint8_t d0 = 0, d1 = 0, d2 = 0;
      if (CallEntry(Devcie_Get_Uart_Led_Data_N8PA, zone, &d0, &d1, &d2) == 0) {
        entry->data0 = d0;
        entry->data1 = d1;
        entry->data2 = d2;
      } else {
        ok = false;
        // The earlier table may be shorter or empty, for instance when ReadN8PxSettings has just
        // cleared it. A refused zone then has nothing to take over and keeps the entry's initial
        // values.
        if (const auto at = static_cast<size_t>(zone); at < previous.size() && previous[at]) {
          entry->data0 = previous[at]->data0;
          entry->data1 = previous[at]->data1;
          entry->data2 = previous[at]->data2;
        }
      }
      zones.push_back(std::move(entry));
    }
    UartLedTable_N8PA = std::move(zones);
    int32_t power = 0;
    if (CallEntry(Devcie_Get_LED_Power_N8PA, &power) == 0) {
      // A device value of 0 is stored as 1 and any other value as 0. WriteLedPower turns it back,
      // so the two have to change together.
      state.ledPower = power == 0 ? 1 : 0;  // the device keeps it inverted
    } else {
      ok = false;
    }
  }
  return ok;
}

// Covers the N8PC and the N8RB; the N8PA has ReadLedSettings and gets false here, like the other
// families. The rate is stored before the mode is read, so a refused mode leaves the new rate
// beside the old mode.
bool DLLFunctionManager::ReadLedBreath(DeviceFamily family, std::u16string_view effectName) {
  int32_t speed = 0, brightness = 0, mode = 0;
  if (family == DeviceFamily::N8PC) {
    auto& state = DeviceState_N8PC;
    if (CallEntry(Device_Get_LED_Breath_Rate_N8PC, &speed) != 0) return false;
    state.ledSpeed = speed;
    if (CallEntry(Device_Get_LED_Breath_Mode_N8PC, &mode) != 0) return false;
    state.ledMode = mode;
    return true;
  }
  if (family == DeviceFamily::N8RB) {
    auto& state = DeviceState_N8RB;
    // The N8RB rate calls take a flag for the effect set: 0 for "RGB" in any letter case, 1 for
    // every other name. WriteLedBreath derives it the same way, and both must agree or a value
    // read from one set is written to the other.
    const int32_t flag = base::CWideString(effectName).EqualsNoCase(u"RGB") ? 0 : 1;
    if (CallEntry(Device_Get_LED_Breath_Rate_N8RB, &speed, &brightness, flag) != 0) return false;
    state.ledSpeed = speed;
    state.ledBrightness = brightness;
    if (CallEntry(Device_Get_LED_Breath_Mode_N8RB, &mode) != 0) return false;
    state.ledMode = mode;
    return true;
  }
  return false;
}

bool DLLFunctionManager::WriteLedBreath(DeviceFamily family, std::u16string_view effectName) {
  bool ok = true;
  switch (family) {
    case DeviceFamily::N8PA: {
      const auto& s = DeviceState_N8PA;
      // On the strip variant the rate call is left out and only the mode is sent; `ok` then stays
      // true and the mode alone decides the result.
      if (s.uartLedVariant == 0) ok = CallEntry(Device_Set_LED_Breath_Rate_N8PA, s.ledSpeed, s.ledBrightness) == 0;
      return CallEntry(Device_Set_LED_Breath_Mode_N8PA, s.ledMode) == 0 && ok;
    }
    case DeviceFamily::N8PC: {
      const auto& s = DeviceState_N8PC;
      ok = CallEntry(Device_Set_LED_Breath_Rate_N8PC, s.ledSpeed) == 0;
      return CallEntry(Device_Set_LED_Breath_Mode_N8PC, s.ledMode) == 0 && ok;
    }
    case DeviceFamily::N8RB: {
      const auto& s = DeviceState_N8RB;
      const int32_t flag = base::CWideString(effectName).EqualsNoCase(u"RGB") ? 0 : 1;
      ok = CallEntry(Device_Set_LED_Breath_Rate_N8RB, s.ledSpeed, s.ledBrightness, flag) == 0;
      return CallEntry(Device_Set_LED_Breath_Mode_N8RB, s.ledMode) == 0 && ok;
    }
    default:
      return false;
  }
}

bool DLLFunctionManager::WriteUartLedZone(int32_t zone) {
  if (zone < 0 || static_cast<size_t>(zone) >= UartLedTable_N8PA.size() || !UartLedTable_N8PA[zone]) return false;
  // Checked first because the table can be shorter than the zone count or empty before
  // ReadLedSettings has filled it.
  return WriteUartLedZone(zone, *UartLedTable_N8PA[static_cast<size_t>(zone)]);
}

// Sends the entry given without storing it, so values can be sent that the table does not hold.
bool DLLFunctionManager::WriteUartLedZone(int32_t zone, const UartLedEntry& entry) {
  return CallEntry(Devcie_Set_Uart_Led_Data_N8PA, zone, entry.data0, entry.data1, entry.data2) == 0;
}

bool DLLFunctionManager::ReadComboKeys() {
  bool ok = true;
  // The library addresses the two combos as 2 and 4, while the state keeps them at index 0 and 1.
  // WriteComboKeys holds the same pair, and the two lists have to stay equal.
  constexpr int32_t kGroups[2] = {2, 4};
  for (size_t i = 0; i < 2; ++i) {
    auto& keys = DeviceState_N8RB.comboKeys[i];
    ok = CallEntry(Devcie_Get_Combo_Key_N8RB, kGroups[i], &keys[0], &keys[1], &keys[2], &keys[3]) == 0 && ok;
  }
  return ok;
}

bool DLLFunctionManager::WriteComboKeys() {
  bool ok = true;
  constexpr int32_t kGroups[2] = {2, 4};
  for (size_t i = 0; i < 2; ++i) {
    const auto& keys = DeviceState_N8RB.comboKeys[i];
    ok = CallEntry(Devcie_Set_Combo_Key_N8RB, kGroups[i], keys[0], keys[1], keys[2], keys[3]) == 0 && ok;
  }
  return ok;
}

bool DLLFunctionManager::ReadRandomTime() {
  // A failed read leaves the value as it was.
  int32_t value = DeviceState_N8RB.randomTime;
  if (CallEntry(Device_Get_Increased_Random_Time, &value) != 0) return false;
  DeviceState_N8RB.randomTime = value;
  return true;
}

bool DLLFunctionManager::WriteRandomTime() {
  return CallEntry(Device_Set_Increased_Random_Time, DeviceState_N8RB.randomTime) == 0;
}

// ---------------------------------------------------------------------------
// Macro button bookkeeping

namespace {

// A writer receives only key mode and button, so the family is fixed as a template argument. Each
// instantiation is then an ordinary function whose address can be handed out.
template <DeviceFamily F>
bool PushButtonBindingOf(int32_t keyMode, int32_t buttonIndex) {
  return PushButtonBinding(F, keyMode, buttonIndex);
}

// Tables in key-mode order; null ones are skipped.
template <class Fn>
void ForEachMacroBinding(DeviceFamily family, ButtonTable* first, ButtonTable* second, ButtonTable* third, Fn&& fn) {
  // The place in this array is the key mode passed to `fn` and later to the writer, so the callers
  // must pass the tables in that order, with null in the place of a missing one. `fn` may change
  // the binding it gets but must not add or remove table entries during the loop.
  ButtonTable* tables[3] = {first, second, third};
  for (int32_t mode = 0; mode < 3; ++mode) {
    if (!tables[mode]) continue;
    for (const ButtonBindingPtr& binding : *tables[mode]) {
      if (binding && IsN8PxMacroBinding(family, *binding)) fn(*binding, mode);
    }
  }
}

}  // namespace

// Writes the binding as the family's own table holds it. The bookkeeping below must therefore work
// on those tables, not on copies, when it is given this writer.
bool PushButtonBinding(DeviceFamily family, int32_t keyMode, int32_t buttonIndex) {
  return DLLFunctionManager::GetInstance().WriteButtonBinding(family, keyMode, buttonIndex);
}

ButtonBindingWriter PushButtonBindingWriter(DeviceFamily family) {
  switch (family) {
    case DeviceFamily::N8PA: return &PushButtonBindingOf<DeviceFamily::N8PA>;
    case DeviceFamily::N8PC: return &PushButtonBindingOf<DeviceFamily::N8PC>;
    case DeviceFamily::N8RB: return &PushButtonBindingOf<DeviceFamily::N8RB>;
    // A null writer is accepted by the functions below: they then change the bindings in memory
    // and send nothing.
    default: return nullptr;
  }
}

// Must be taken before the device's list changes. The entries are shared, and a delete or
// read-back overwrites their deviceIndex, so the old address and name are copied beside the
// pointer. Bindings still hold those old addresses and are looked up by them. An empty entry keeps
// its place as an empty snapshot.
MacroSnapshot SnapshotMacros(const MacroList& list) {
  MacroSnapshot snapshot;
  snapshot.reserve(list.size());
  for (const MacroEntryPtr& entry : list) {
    if (entry) {
      snapshot.push_back({entry, entry->name, entry->deviceIndex});
    } else {
      snapshot.push_back({});
    }
  }
  return snapshot;
}

namespace {

MacroSnapshot NamesOnly(const MacroList& list) {
  MacroSnapshot snapshot = SnapshotMacros(list);
  // Without the pointer MacroNowAt can only match by name. That suits lists whose entries are
  // separate objects for the same macros, such as those CopyMacroNames makes.
  for (MacroSnapshotEntry& entry : snapshot) entry.entry = nullptr;
  return snapshot;
}

// The macro a binding at `slot` plays after the change; null to leave it alone.
const MacroEntry* MacroNowAt(const MacroSnapshot& before, const MacroList& newList, int32_t slot) {
  // Goes from the old address to the macro, then to that macro's new address. Say A, B and C had
  // addresses 10, 20 and 30, and after B's deletion C has 20: a binding at 30 finds C in the
  // snapshot and gets 20. The binding must not have been re-pointed yet, or its address would be
  // looked up in the wrong list.
  const auto previous = std::find_if(before.begin(), before.end(),
                                     [slot](const MacroSnapshotEntry& e) { return e.deviceIndex == slot; });
  // A slot no known macro had is not this bookkeeping's to change.
  if (previous == before.end()) return nullptr;
  // Identity comes before the name, so a macro that was renamed, or that shares its name with
  // another, is still followed. An entry that is in the new list but has no address ends the
  // search here instead of falling back to a macro of the same name.
  if (previous->entry != nullptr &&
      std::find(newList.begin(), newList.end(), previous->entry) != newList.end()) {
    return previous->entry->deviceIndex >= 0 ? previous->entry.get() : nullptr;
  }
  for (const MacroEntryPtr& entry : newList) {
    // Exact names: two macros whose names differ only in case are two macros.
    if (entry != nullptr && entry->deviceIndex >= 0 && entry->name == previous->name) return entry.get();
  }
  return nullptr;
}

}  // namespace

// True means that no write was refused, which includes the cases with nothing to do: a binding
// that plays no macro, or one whose macro cannot be found and which therefore stays as it is.
bool RebindMacroButton(DeviceFamily family, const MacroSnapshot& before, const MacroList& newList,
                       ButtonBinding& binding, ButtonBindingWriter writer, int32_t keyMode) {
  if (!IsN8PxMacroBinding(family, binding)) return true;
  const MacroEntry* macro = MacroNowAt(before, newList, BindingMacroAddress(binding));
  if (macro == nullptr) return true;
  SetBindingMacroAddress(binding, macro->deviceIndex);
  binding.b3 = 0;
  // The binding is already changed in memory when the write is tried, so after a refusal the table
  // and the device differ until one of them is read or written again.
  return writer == nullptr || writer(keyMode, binding.buttonIndex);
}

bool RebindMacroButtons(DeviceFamily family, const ButtonBinding* edited, const MacroSnapshot& before,
                        const MacroList& newList, ButtonBindingWriter writer, ButtonTable* first, ButtonTable* second,
                        ButtonTable* third) {
  bool allTaken = true;
  ForEachMacroBinding(family, first, second, third, [&](ButtonBinding& binding, int32_t mode) {
    // The edited binding is recognised by its object address, so `edited` must point into one of
    // these tables; null skips none. One refused write does not stop the others.
    if (&binding != edited) allTaken = RebindMacroButton(family, before, newList, binding, writer, mode) && allTaken;
  });
  return allTaken;
}

bool UnbindDeletedMacro(DeviceFamily family, const ButtonBinding* edited, int32_t slot, const MacroSnapshot& before,
                        const MacroList& newList, ButtonBindingWriter writer, ButtonTable* first, ButtonTable* second,
                        ButtonTable* third) {
  // The span covers the parameter itself, which lives until this call returns.
  return UnbindDeletedMacros(family, edited, std::span<const int32_t>(&slot, 1), before, newList, writer, first, second,
                             third);
}

// Handles all deletions in one pass, comparing every binding once with the old addresses. Passes
// per macro could go wrong: with A, B and C at 10, 20 and 30, deleting A and B may move C to 10. A
// binding re-pointed from 30 to 10 would then match the deleted A in a later pass and be reset.
bool UnbindDeletedMacros(DeviceFamily family, const ButtonBinding* edited, std::span<const int32_t> slots,
                         const MacroSnapshot& before, const MacroList& newList, ButtonBindingWriter writer,
                         ButtonTable* first, ButtonTable* second, ButtonTable* third) {
  bool allTaken = true;
  ForEachMacroBinding(family, first, second, third, [&](ButtonBinding& binding, int32_t mode) {
    if (&binding == edited) return;
    if (std::find(slots.begin(), slots.end(), BindingMacroAddress(binding)) == slots.end()) {
      allTaken = RebindMacroButton(family, before, newList, binding, writer, mode) && allTaken;
      return;
    }
    // The reset value depends on the key mode: type, b1, b2 and b3 become 0, 0, 0, 0 in key mode 0
    // and 0, 1, 1, 0 in the others.
    const uint8_t reset = mode == 0 ? 0 : 1;
    binding.type = 0;
    binding.b1 = reset;
    binding.b2 = reset;
    binding.b3 = 0;
    if (writer != nullptr) allTaken = writer(mode, binding.buttonIndex) && allTaken;
  });
  return allTaken;
}

bool RebindMacroButton(DeviceFamily family, const MacroList& oldList, const MacroList& newList, ButtonBinding& binding,
                       ButtonBindingWriter writer, int32_t keyMode) {
  return RebindMacroButton(family, NamesOnly(oldList), newList, binding, writer, keyMode);
}

bool RebindMacroButtons(DeviceFamily family, const ButtonBinding* edited, const MacroList& oldList,
                        const MacroList& newList, ButtonBindingWriter writer, ButtonTable* first, ButtonTable* second,
                        ButtonTable* third) {
  return RebindMacroButtons(family, edited, NamesOnly(oldList), newList, writer, first, second, third);
}

bool UnbindDeletedMacro(DeviceFamily family, int32_t slot, const MacroList& oldList, const MacroList& newList,
                        ButtonBindingWriter writer, ButtonTable* first, ButtonTable* second, ButtonTable* third) {
  return UnbindDeletedMacro(family, nullptr, slot, NamesOnly(oldList), newList, writer, first, second, third);
}

// Makes new entries with name and address only, without the macro data, so later changes to the
// source entries do not reach the copy. A null source entry becomes a blank one, which keeps the
// positions equal.
void CopyMacroNames(MacroList* destination, const MacroList* source) {
  if (!destination || !source) return;
  destination->clear();
  for (const MacroEntryPtr& entry : *source) {
    auto copy = std::make_shared<MacroEntry>();
    if (entry) {
      copy->name = entry->name;
      copy->deviceIndex = entry->deviceIndex;
    }
    destination->push_back(std::move(copy));
  }
}

// Returns the library's own result and not a bool, because ReadN8PxSettings has to tell
// E_UNEXPECTED, a mouse without valid settings, from the rest.
int32_t DLLFunctionManager::ReadDeviceData(DeviceFamily family) {
  switch (family) {
    case DeviceFamily::N8PA: {
      // Only a variant of exactly 1 has the LED strip. The library fills it
      // also when the mouse holds no valid settings; a read it refused keeps
      // the variant the mouse had.
      int32_t variant = 0;
      const int32_t result = CallEntry(ReadDeviceData_N8PA, &variant);
      if (result == 0 || result == E_UNEXPECTED) DeviceState_N8PA.uartLedVariant = variant == 1 ? 1 : 0;
      return result;
    }
    case DeviceFamily::N8PC: return CallEntry(ReadDeviceData_N8PC);
    case DeviceFamily::N8RB: return CallEntry(ReadDeviceData_N8RB);
    case DeviceFamily::T2W: return CallEntry(ReadMCUDevice_T2W);
    case DeviceFamily::T2W_Driver: return CallEntry(ReadMCUDevice_T2W_Driver);
    case DeviceFamily::R4K: break;
  }
  return VENDOR_CALL_FAILED;
}

bool DLLFunctionManager::SaveDeviceImage(DeviceFamily family, std::span<uint8_t> image) {
  // The size must match exactly because several of these calls get the pointer alone; the library
  // has no way to know where a shorter buffer ends.
  if (image.size() != Family(family).imageSize) return false;
  switch (family) {
    case DeviceFamily::N8PA: return CallEntry(EEPROM_Save_Configuration_N8PA, image.data()) == 0;
    case DeviceFamily::N8PC: return CallEntry(EEPROM_Save_Configuration_N8PC, image.data()) == 0;
    case DeviceFamily::N8RB:
      return CallEntry(Devcie_Get_Device_Data_N8RB, image.data(), static_cast<int32_t>(image.size())) == 0;
    case DeviceFamily::R4K: return CallEntry(Device_ReadEEPromData, image.data()) == 0;
    case DeviceFamily::T2W:
      return CallEntry(Device_Get_Device_Data_T2W, image.data(), static_cast<int32_t>(image.size())) == 0;
    case DeviceFamily::T2W_Driver:
      return CallEntry(Device_Get_Device_Data_T2W_Driver, image.data(), static_cast<int32_t>(image.size())) == 0;
  }
  return false;
}

bool DLLFunctionManager::WriteDeviceImage(DeviceFamily family, std::span<const uint8_t> image, int32_t presetFlag) {
  if (image.size() != Family(family).imageSize) return false;
  switch (family) {
    case DeviceFamily::N8PA: return CallEntry(EEPROM_Write_Configuration_N8PA, image.data(), presetFlag) == 0;
    case DeviceFamily::N8PC: return CallEntry(EEPROM_Write_Configuration_N8PC, image.data(), presetFlag) == 0;
    case DeviceFamily::N8RB: return CallEntry(EEPROM_Write_Configuration_N8RB, image.data(), presetFlag) == 0;
    case DeviceFamily::R4K: {
      // The keyboard takes the image in two calls and has no use for presetFlag. The reload is
      // tried even after a refused write, and only both together count as success.
      const bool written = CallEntry(Device_WriteEEpromData, image.data()) == 0;
      const bool reloaded = CallEntry(Device_ReloadDevice) == 0;
      return written && reloaded;
    }
    // The T2W libraries take the length: the bytes given, which is the image size.
    case DeviceFamily::T2W:
      return CallEntry(Device_Set_Device_Data_T2W, image.data(), static_cast<int32_t>(image.size()), presetFlag) == 0;
    case DeviceFamily::T2W_Driver:
      return CallEntry(Device_Set_Device_Data_T2W_Driver, image.data(), static_cast<int32_t>(image.size()),
                       presetFlag) == 0;
  }
  return false;
}

// Asks for the whole macro at the position and keeps just its address, since the entries above
// have none that returns the address alone. `address` is changed only on success, so the caller's
// preset value survives a refusal.
bool DLLFunctionManager::ReadMacroAddress(DeviceFamily family, int32_t position, int32_t& address) {
  return WithForm(*this, family, false, [&](auto&, const Form& form) {
    std::array<uint8_t, kMacroNameBuffer> name{};
    // At least 512 bytes, or the family's buffer size when that is larger; the content is dropped.
    std::vector<uint8_t> data(std::max<size_t>(form.size.macroDataBuffer, 512), 0);
    int32_t length = 0, read = 0;
    // What a refusing library left in its out-parameters is no address.
    if (CallEntry(form.call.getMacro, position, name.data(), data.data(), &read, &length) != 0) return false;
    address = read;
    return true;
  });
}

bool DLLFunctionManager::ReadLedSwitches() {
  // Written by the library directly into the state's array, with no local copy in between.
  return CallEntry(Devcie_Get_Led_Mode_Data_N8PA, DeviceState_N8PA.ledSwitches.data()) == 0;
}

bool DLLFunctionManager::ReadVoiceControl() {
  auto& voice = DeviceState_N8PA.voiceControl;
  return CallEntry(Device_Get_Uart_Led_Voice_Control_N8PA, &voice[0], &voice[1], &voice[2]) == 0;
}

bool DLLFunctionManager::WriteVoiceControl() {
  const auto& voice = DeviceState_N8PA.voiceControl;
  return CallEntry(Device_Set_Uart_Led_Voice_Control_N8PA, voice[0], voice[1], voice[2]) == 0;
}

bool DLLFunctionManager::WriteLedPower() {
  // The mouse keeps the power flag inverted (the read turns it round too).
  return CallEntry(Devcie_Set_LED_Power_N8PA, DeviceState_N8PA.ledPower != 0 ? 0 : 1) == 0;
}
