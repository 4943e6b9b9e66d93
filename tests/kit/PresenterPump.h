#pragma once
// Runs the kit's loop and the desktop presenter together, as the program's
// own loop does, for the tests of real windows (Xvfb). UI thread only.

#include <SDL.h>

#include <chrono>
#include <functional>

#include "kit/UiLoop.h"
#include "kit/desktop/Desktop.h"

namespace presentertest {

// Pumps until `done` or the time is up; the last answer of `done`.
inline bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    kit::UiLoop::Instance().PumpUntilIdle();
    kit::desktop::PumpPresenter();
    if (done()) return true;
    SDL_Delay(2);
  }
  return done();
}

}  // namespace presentertest
