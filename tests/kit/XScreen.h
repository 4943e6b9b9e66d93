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
// Moves the pointer to the screen point and clicks the left button there.
bool ClickAt(kit::Point at);
// Asks the window manager to maximise the window, as its maximise button does.
bool AskToMaximise(unsigned long window);

}  // namespace xtest
