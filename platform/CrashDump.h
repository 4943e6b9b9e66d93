#pragma once
// On a crash, a short text report is left in TempPath() + "Quindalix_N8PA.dmp"
// (signal, faulting address, thread, backtrace) before the process ends with
// the same signal.

#include "base/WideString.h"

namespace platform {

// Handles SIGSEGV, SIGABRT, SIGFPE, SIGILL and SIGBUS, and std::terminate
// (which aborts). The dump path is fixed here: without a temp folder, or when
// the path is longer than 260 characters, crashes leave no dump. An existing
// symbolic link at the path is never followed.
void InstallCrashDumpWriter();

// Loads what writing a dump needs (the unwinder's library) now; the install
// does it too. A program whose other threads load libraries at start calls
// it before starting them: loading takes a process-wide lock.
void PrepareCrashDumpWriter();

// The path fixed by the last install; empty when no dump would be written.
base::CWideString CrashDumpPath();

}  // namespace platform
