#pragma once
// The one lookup of a family's row in a per-family table (traits, faces,
// fixed values): every table that names its family in a `family` member is
// searched by it. A family the table has no row for is a programming error:
// the lookup says where it was asked and aborts. Any thread.

#include <cstdint>

enum class DeviceFamily;

namespace device {

// Where a lookup was asked for: the caller's file, line and function, taken
// as a default argument. (The compiler builtins rather than std::source_location,
// which the clang of the fuzz build lacks.)
struct CallSite {
  const char* file;
  uint32_t line;
  const char* function;

  static constexpr CallSite Here(const char* file = __builtin_FILE(), uint32_t line = __builtin_LINE(),
                                 const char* function = __builtin_FUNCTION()) {
    return {file, line, function};
  }
};

// Says where a family without an entry was asked for (a table's row, a
// factory's case) and aborts.
[[noreturn]] void AbortOnImpossibleFamily(DeviceFamily family, CallSite where = CallSite::Here());

template <class Table>
constexpr const auto& RowOf(const Table& table, DeviceFamily family, CallSite where = CallSite::Here()) {
  for (const auto& row : table) {
    if (row.family == family) return row;
  }
  AbortOnImpossibleFamily(family, where);
}

}  // namespace device
