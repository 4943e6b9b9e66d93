#pragma once
// The one lookup of a family's row in a per-family table (traits, faces,
// fixed values): every table that names its family in a `family` member is
// searched by it. A family the table has no row for is a programming error:
// the lookup says where it was asked and aborts. Any thread.

#include <source_location>

enum class DeviceFamily;

namespace device {

// Says where a family without an entry was asked for (a table's row, a
// factory's case) and aborts.
[[noreturn]] void AbortOnImpossibleFamily(DeviceFamily family,
                                          std::source_location where = std::source_location::current());

template <class Table>
constexpr const auto& RowOf(const Table& table, DeviceFamily family,
                            std::source_location where = std::source_location::current()) {
  for (const auto& row : table) {
    if (row.family == family) return row;
  }
  AbortOnImpossibleFamily(family, where);
}

}  // namespace device
