#pragma once
// Which thread entered an emulated device library: the call log names each
// caller "thread=N", numbered by the library. Tests compare a call's number
// with the one the library gives the UI thread to show that no library call
// ran there. Call from the thread to be named (the UI thread).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "device/DLLFunctionManager.h"
#include "platform/Library.h"
#include "vendor/EmuControl.h"

namespace testsupport {

// The "thread=N" of a call log line; empty for a line without one.
inline std::string ThreadOfCallLine(const std::string& line) {
  const size_t at = line.find("thread=");
  if (at == std::string::npos) return {};
  return line.substr(at, line.find(' ', at) - at);
}

// How the family's emulated library names the calling thread: "thread=N".
// Opens the family's device once to be named, then clears the library's
// call log (it held that one call).
inline std::string ThisThreadInCallLog(DeviceFamily family) {
  DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
  const platform::LibraryHandle library = dll.Module(family);
  const auto callLog = reinterpret_cast<PFN_emu_call_log>(platform::GetProcAddress(library, "emu_call_log"));
  const auto clearLog = reinterpret_cast<PFN_emu_clear_call_log>(platform::GetProcAddress(library, "emu_clear_call_log"));
  if (callLog == nullptr || clearLog == nullptr) {
    ADD_FAILURE() << "the family's library is no emulated device";
    return {};
  }
  clearLog();
  EXPECT_TRUE(dll.OpenDevice(family));
  std::string log(1 << 16, '\0');
  const int32_t length = callLog(log.data(), static_cast<int32_t>(log.size()));
  log.resize(static_cast<size_t>(std::clamp<int32_t>(length, 0, static_cast<int32_t>(log.size()) - 1)));
  clearLog();
  // The open is the last call logged.
  const size_t end = log.find_last_not_of('\n');
  if (end == std::string::npos) return {};
  const size_t newline = log.rfind('\n', end);
  const size_t begin = newline == std::string::npos ? 0 : newline + 1;
  return ThreadOfCallLine(log.substr(begin, end + 1 - begin));
}

}  // namespace testsupport
