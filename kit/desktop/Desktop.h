#pragma once
// The desktop presenter: every visible kit window on its own SDL2 window,
// frames from the renderer, mouse and keyboard turned into kit events (and
// into the platform's hook chain). Chosen at start: SDL2 when there is a
// display, headless otherwise; KELVORIN_HEADLESS=1 forces headless.

#include <cstdint>
#include <string>

#include "kit/Window.h"

namespace kit::desktop {

enum class PresenterKind { Headless, Sdl };

// The choice for an environment (values of DISPLAY, WAYLAND_DISPLAY and
// KELVORIN_HEADLESS; null when unset).
PresenterKind ChoosePresenter(const char* display, const char* waylandDisplay, const char* headless);
// Picks from the process environment and installs it. Headless when SDL2
// cannot open the display. Returns the kind in use.
PresenterKind StartPresenter();
void StopPresenter();
PresenterKind CurrentPresenter();

// Native-window facts and actions (false / empty when headless or not shown).
bool HasNativeWindow(HWND window);
std::string NativeWindowTitle(HWND window);
uint32_t NativeWindowId(HWND window);
bool MinimizeWindow(HWND window);
bool IsNativeMinimized(HWND window);
bool IsNativeTopmost(HWND window);
// Runs one round of the presenter's work now: windows, events, frames.
void PumpPresenter();

}  // namespace kit::desktop
