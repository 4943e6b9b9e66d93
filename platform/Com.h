#pragma once
// COM and OLE start-up and shut-down. Nothing here needs COM on this system,
// but the program's entry keeps its order of steps and its failure paths, so
// each call is recorded and the first one can be made to fail in tests.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

constexpr int32_t kComOk = 0;
constexpr int32_t kComFail = static_cast<int32_t>(0x80004005u);  // E_FAIL

int32_t CoInitialize();
int32_t OleInitialize();
int32_t ComModuleInit();
void ComModuleTerm();
void OleUninitialize();
void CoUninitialize();

// Names of the calls above in the order they were made.
std::vector<std::string> ComCallLog();
// Empties the log and restarts the CoInitialize count.
void ClearComCallLog();
// The `callNumber`-th CoInitialize (1-based, counted since the last clear)
// returns kComFail; 0 turns the injection off.
void InjectCoInitializeFailure(int callNumber);

}  // namespace platform
