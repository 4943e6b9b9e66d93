#pragma once
// One running copy per user: the first process to ask for a window class
// keeps a lock named after it until it exits.

#include "base/WideString.h"

namespace platform {

// True when this process holds (or already held) the lock for the class,
// false when another process holds it. The lock is a file
// "<CLASS IN UPPER CASE>.lock" in $XDG_RUNTIME_DIR, or in TempPath() without
// it, and is released only when the process ends. When no lock file can be
// made at all, the answer is true: better two copies than none.
bool AcquireSingleInstance(const base::CWideString& windowClass);

}  // namespace platform
