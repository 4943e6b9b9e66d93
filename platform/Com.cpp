/*
 * Records each COM and OLE start-up or shut-down call in a mutex-guarded log and reports success,
 * except for one CoInitialize call that can be chosen to fail.
 */
#include "platform/Com.h"

#include <mutex>

namespace platform {
namespace {

struct ComState {
  std::mutex mutex;
  std::vector<std::string> log;
  int coInitializeCalls = 0;
  int failingCall = 0;
};

ComState& State() {
  static ComState state;
  return state;
}

void Record(const char* name) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.log.emplace_back(name);
}

}  // namespace

int32_t CoInitialize() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  // Appended here, not through Record, which would lock the same non-recursive mutex again.
  s.log.emplace_back("CoInitialize");
  ++s.coInitializeCalls;
  // With failingCall at 2, the first call succeeds, the second fails and the third succeeds again.
  return s.failingCall != 0 && s.coInitializeCalls == s.failingCall ? kComFail : kComOk;
}

int32_t OleInitialize() {
  Record("OleInitialize");
  return kComOk;
}

int32_t ComModuleInit() {
  Record("ComModuleInit");
  return kComOk;
}

void ComModuleTerm() { Record("ComModuleTerm"); }
void OleUninitialize() { Record("OleUninitialize"); }
void CoUninitialize() { Record("CoUninitialize"); }

std::vector<std::string> ComCallLog() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  return s.log;
}

void ClearComCallLog() {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.log.clear();
  // failingCall stays set, so a chosen failure applies to the new count.
  s.coInitializeCalls = 0;
}

void InjectCoInitializeFailure(int callNumber) {
  auto& s = State();
  std::lock_guard lock(s.mutex);
  s.failingCall = callNumber > 0 ? callNumber : 0;
}

}  // namespace platform
