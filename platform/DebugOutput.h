#pragma once
// The debugger channel. Lines are kept in memory for tests and written to the
// standard error when KELVORIN_DEBUG_OUTPUT=1.

#include <cstddef>
#include <vector>

#include "base/WideString.h"

namespace platform {

inline constexpr size_t kDebugOutputCapacity = 2000;

void OutputDebugString(const base::CWideString& text);

// The most recent lines, oldest first (at most kDebugOutputCapacity).
std::vector<base::CWideString> DebugOutputEntries();
void ClearDebugOutput();

}  // namespace platform
