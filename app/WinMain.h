#pragma once
// The program's entry: start-up in a fixed order, the message loop, shut-down.

#include <cstdint>

namespace app {

// Returns 0 on every path. The command line and show command are not used.
int WinMain(void* instance, void* previousInstance, const char* commandLine, int showCommand);

// Bit 0 installs the crash dump writer (the platform's handler, which leaves
// "Quindalix_N8PA.dmp" in the temp folder). Other bits mean nothing.
void InstallCrashHandler(uint32_t flags);
uint32_t CrashHandlerFlags();

}  // namespace app
