#pragma once
// The operation codes of the T2W pages' write requests, apart from the page
// class: the shared mouse controls ask for an export or an import by them.
// Constants only; any thread.

#include <cstdint>

namespace pages {

// Operation codes of "WRITE_T2WDATA" and "WRITE_T2W_DRIVER_DATA".
enum class T2WOp : int32_t {
  Commit = 0,
  Preset1 = 1,
  Export = 2,
  Import = 3,
  Preset2 = 4,
  Preset3 = 5,
};

}  // namespace pages
