#pragma once
// The screen as a user meets it, through the X server: the work area the
// window manager leaves, where a window lies, and a real click of the
// pointer (XTest). Apart from the tests, whose names clash with Xlib's macros.

#include "kit/Types.h"

namespace xtest {

// The window manager's work area (_NET_WORKAREA of the first desktop); empty without one.
kit::Rect WorkArea();
// Where the X window lies on the screen, its size included.
kit::Rect WindowOnScreen(unsigned long window);
// Whether the X window is mapped with all its ancestors (the window manager's frame included).
bool WindowViewable(unsigned long window);
// Moves the pointer to the screen point and clicks the left button there.
bool ClickAt(kit::Point at);
// Whether a click at the screen point would reach the X window: the top-level
// window there (the window manager's frame) holds it.
bool WindowOnTopAt(unsigned long window, kit::Point at);
// The pointer alone: moved to a screen point, the left button pressed or released there.
bool MovePointer(kit::Point to);
bool PressLeftButton(bool down);
// Where the pointer is on the screen.
kit::Point PointerOnScreen();
// Asks the window manager to maximise the window, as its maximise button does.
bool AskToMaximise(unsigned long window);

}  // namespace xtest
