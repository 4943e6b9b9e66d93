#pragma once
// Runs the kit's loop and the desktop presenter together, as the program's
// own loop does, and feeds SDL pointer events, for the tests of real windows
// (Xvfb). UI thread only.

#include <SDL.h>

#include <chrono>
#include <functional>

#include "kit/Types.h"
#include "kit/UiLoop.h"
#include "kit/desktop/Desktop.h"

namespace presentertest {

// Pumps until `done` or the time is up (a limit for waits gone wrong only,
// generous for loaded machines); the last answer of `done`.
inline bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    kit::UiLoop::Instance().PumpUntilIdle();
    kit::desktop::PumpPresenter();
    if (done()) return true;
    SDL_Delay(2);
  }
  return done();
}

// The buttons SDL holds down as the pushed events tell it; its moves carry them.
inline uint32_t& HeldButtons() {
  static uint32_t held = 0;
  return held;
}

// SDL no longer holds any button down (as after a release it heard
// elsewhere, or one that never came): the next moves carry none.
inline void ForgetHeldButtons() { HeldButtons() = 0; }

// Puts a pointer event for the window in SDL's queue, as the display would:
// a move (SDL_MOUSEMOTION, with the buttons held down) or a press or release of `button`.
inline void PushMouse(uint32_t windowId, uint32_t type, kit::Point at, uint8_t clicks = 1,
                      uint8_t button = SDL_BUTTON_LEFT) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.windowID = windowId;
    e.motion.state = HeldButtons();
    e.motion.x = at.x;
    e.motion.y = at.y;
  } else {
    e.button.windowID = windowId;
    e.button.button = button;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = clicks;
    e.button.x = at.x;
    e.button.y = at.y;
    if (type == SDL_MOUSEBUTTONDOWN) {
      HeldButtons() |= SDL_BUTTON(button);
    } else {
      HeldButtons() &= ~SDL_BUTTON(button);
    }
  }
  SDL_PushEvent(&e);
}

}  // namespace presentertest
