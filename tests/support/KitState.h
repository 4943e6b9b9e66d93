#pragma once
// The kit's process-wide state put back to how a fresh program starts it, so
// no test sees another's leftovers. For tests that build controls and windows
// without a display.

#include <chrono>
#include <functional>
#include <thread>

#include "base/WideString.h"
#include "kit/PaintManager.h"
#include "kit/TextResources.h"
#include "kit/UiLoop.h"

namespace testsupport {

// The window-less screen: the UI loop bound to this thread with nothing
// queued, scale 100, the kit's default screen, and the given resource folder
// (none by default).
inline void ResetKitScreen(const base::CWideString& resourcePath = {}) {
  kit::UiLoop::Instance().Rebind();
  kit::CPaintManagerUI::SetScaleForAll(100);
  kit::CPaintManagerUI::SetScreenMetrics({});
  kit::CPaintManagerUI::SetResourcePath(resourcePath);
}

// The language: no texts at all, every id shows itself.
inline void ResetLanguage() { kit::CTextResources::Clear(); }

// No texts but those of the given language file, read from below the resource
// folder. False when the file cannot be read.
[[nodiscard]] inline bool ResetLanguage(const char16_t* languageFile) {
  ResetLanguage();
  return kit::LoadTextTable(languageFile);
}

// Runs the UI loop until `done` holds. The limit only ends a wait that went
// wrong: under the sanitizers on a loaded machine a start read of every
// emulated device can take several seconds, so it is generous.
inline bool PumpUntil(const std::function<bool()>& done,
                      std::chrono::steady_clock::duration limit = std::chrono::seconds(30)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    kit::UiLoop::Instance().PumpUntilIdle();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

}  // namespace testsupport
