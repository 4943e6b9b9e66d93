/*
 * Appends each line to one mutex-guarded in-memory queue that drops its oldest entry once full,
 * and echoes it to standard error when the environment asks for it; readers get a copy taken under
 * the same lock.
 */
#include "platform/DebugOutput.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

namespace platform {

namespace {

struct Ring {
  std::mutex mutex;
  std::deque<base::CWideString> lines;
};

Ring& R() {
  static Ring r;
  return r;
}

bool EchoToStderr() {
  const char* value = std::getenv("KELVORIN_DEBUG_OUTPUT");
  return value != nullptr && std::strcmp(value, "1") == 0;
}

}  // namespace

void OutputDebugString(const base::CWideString& text) {
  const bool echo = EchoToStderr();
  std::lock_guard lock(R().mutex);
  R().lines.push_back(text);
  // Each call adds one line, so removing one is enough: the 2001st push drops the first and leaves
  // 2000.
  if (R().lines.size() > kDebugOutputCapacity) R().lines.pop_front();
  // Under the lock so lines from different threads do not interleave.
  if (echo) {
    const std::string utf8 = text.ToUtf8();
    const bool hasNewline = !utf8.empty() && utf8.back() == '\n';
    std::fprintf(stderr, "%s%s", utf8.c_str(), hasNewline ? "" : "\n");
  }
}

std::vector<base::CWideString> DebugOutputEntries() {
  std::lock_guard lock(R().mutex);
  return {R().lines.begin(), R().lines.end()};
}

void ClearDebugOutput() {
  std::lock_guard lock(R().mutex);
  R().lines.clear();
}

}  // namespace platform
