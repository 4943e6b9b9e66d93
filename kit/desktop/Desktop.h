#pragma once
// The desktop presenter: every visible kit window on its own SDL2 window,
// frames from the renderer, mouse and keyboard turned into kit events (and
// into the platform's hook chain). Chosen at start: SDL2 when there is a
// display, headless otherwise; KELVORIN_HEADLESS=1 forces headless.

#include <cstdint>
#include <functional>
#include <string>

#include "kit/Window.h"

namespace kit {
class CComboUI;
}  // namespace kit

namespace kit::desktop {

// NoDisplay: a display was asked for (DISPLAY or WAYLAND_DISPLAY set) but
// none answers; PresenterError() says why. The program must not go on
// headless then, as if nobody were there to see its window.
enum class PresenterKind { Headless, Sdl, NoDisplay };

// The choice for an environment (values of DISPLAY, WAYLAND_DISPLAY and
// KELVORIN_HEADLESS; null when unset).
PresenterKind ChoosePresenter(const char* display, const char* waylandDisplay, const char* headless);
// Picks from the process environment and installs it. Returns the kind in
// use, NoDisplay (and headless in effect) when SDL2 cannot open the display.
// In the background (on X, with no window yet) the call returns once the
// display has answered, and SDL's start goes on beside the caller's until
// something needs the display.
enum class StartMode { Now, Background };
PresenterKind StartPresenter(StartMode mode = StartMode::Now);
std::string PresenterError();
void StopPresenter();
PresenterKind CurrentPresenter();

// Makes the C library's character type UTF-8 (the user's locale, or C.UTF-8
// when that is not UTF-8; numbers keep their C spelling), so that window titles and clipboard text
// reach the display unchanged. The program calls it first thing.
void UseUtf8Locale();
// The icon of the program's windows: a skin image file, below the resource
// path. Windows that get their native window later get it too.
void SetWindowIconImage(const CWideString& skinFile);

// Native-window facts and actions (false / empty when headless or not shown).
bool HasNativeWindow(HWND window);
std::string NativeWindowTitle(HWND window);
uint32_t NativeWindowId(HWND window);
// The window as other programs name it ("x11:<hex id>"), for a dialog they
// show over it; empty when it has no X11 window.
std::string NativeWindowExportHandle(HWND window);
bool MinimizeWindow(HWND window);
bool IsNativeMinimized(HWND window);
bool IsNativeTopmost(HWND window);
// The native window showing an open combo's list (0 when none shows it).
uint32_t DropDownWindowId(const CComboUI& combo);
// Runs one round of the presenter's work now: windows, events, frames.
void PumpPresenter();
// Called once, on the UI thread, when the first frame of any window is on
// the screen (for start-up measurements). Set before StartPresenter.
void OnFirstFrame(std::function<void()> handler);

}  // namespace kit::desktop
