#pragma once
// Helpers the device operation files share: calls through possibly empty
// entry points and the macro name fields the libraries exchange.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/WideString.h"
#include "device/LibraryGuard.h"
#include "device/Records.h"
#include "vendor/VendorApi.h"

namespace deviceops {

// Calls the entry point (under its family's guard), or yields
// VENDOR_CALL_FAILED when it is not bound.
template <class... Params, class... Args>
int32_t CallEntry(const device::GuardedEntryPoint<int32_t (*)(Params...)>& entryPoint, Args... args) {
  return entryPoint ? entryPoint(static_cast<Params>(args)...) : VENDOR_CALL_FAILED;
}

// An entry point of the given parameters, as the operation forms hold them.
template <class... Params>
using Entry = device::GuardedEntryPoint<int32_t (*)(Params...)>;

// A name field of fieldBytes bytes: the name's units (as many as fit),
// zero-padded, each unit's two bytes swapped (high byte first).
inline std::vector<uint8_t> SwappedNameField(const base::CWideString& name, size_t fieldBytes) {
  std::vector<uint8_t> field(fieldBytes, 0);
  const size_t units = std::min(name.GetLength(), fieldBytes / 2);
  for (size_t i = 0; i < units; ++i) {
    const char16_t unit = name.Str()[i];
    field[2 * i] = static_cast<uint8_t>(unit >> 8);
    field[2 * i + 1] = static_cast<uint8_t>(unit & 0xFF);
  }
  return field;
}

// The text of a buffer of little-endian units, up to the first zero unit
// and never past the buffer's end.
inline base::CWideString NameFromLittleEndian(const uint8_t* buffer, size_t bytes) {
  std::u16string text;
  for (size_t i = 0; i + 1 < bytes; i += 2) {
    const auto unit = static_cast<char16_t>(buffer[i] | (buffer[i + 1] << 8));
    if (unit == 0) break;
    text.push_back(unit);
  }
  return base::CWideString(std::move(text));
}

// Runs fn.template operator()<F>() for the one of the families Fs that
// `family` is, and returns its result; `absent` when it is none of them.
// The operation files reach a form and its buffers through it.
template <DeviceFamily... Fs, class R, class Fn>
R ForFamilyOf(DeviceFamily family, R absent, Fn&& fn) {
  R result = absent;
  (void)((family == Fs && (result = fn.template operator()<Fs>(), true)) || ...);
  return result;
}

// Puts the record at position slot of a table kept in slot order: a read of
// one slot replaces that slot's record, so reading again never grows the
// table; slots below it that were never read get empty records.
template <class Record>
void PlaceAt(std::vector<std::shared_ptr<Record>>& table, int32_t slot, std::shared_ptr<Record> record) {
  const auto at = static_cast<size_t>(slot);
  while (table.size() <= at) table.push_back(std::make_shared<Record>());
  table[at] = std::move(record);
}

}  // namespace deviceops

class DLLFunctionManager;

// The T2W-family halves of the operations the N8Px families share.
namespace t2wops {
bool ReadBindings(DLLFunctionManager& dll, DeviceFamily family, int32_t profile, int32_t count);
bool ReadKeyMode(DLLFunctionManager& dll, DeviceFamily family);
bool WriteKeyMode(DLLFunctionManager& dll, DeviceFamily family);
bool ReadCpi(DLLFunctionManager& dll, DeviceFamily family);
}  // namespace t2wops
