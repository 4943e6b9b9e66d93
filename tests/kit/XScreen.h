#pragma once
// The screen as a user meets it, through the X server: the work area the
// window manager leaves, where a window lies, and a real click of the
// pointer (XTest). Apart from the tests, whose names clash with Xlib's macros.

#include <vector>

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
// Asks the window to close as a window manager's close command does:
// WM_DELETE_WINDOW sent with no event mask, so only the window's maker hears it.
bool SendCloseRequest(unsigned long window);
// Sets the root window's _NET_WORKAREA to one area (x, y, width, height), or
// takes the property away when `area` is empty.
bool SetWorkArea(const std::vector<long>& area);

// A window of another program (a client of its own on the display), where
// the user works a moment: a click into it takes the keyboard focus from
// the program. Shown at `at` while the object lives.
class OtherProgram {
 public:
  explicit OtherProgram(kit::Rect at);
  ~OtherProgram();
  OtherProgram(const OtherProgram&) = delete;
  OtherProgram& operator=(const OtherProgram&) = delete;
  // Whether the window manager shows it (mapped, with its frame).
  bool Shown() const;
  // Whether it holds the keyboard focus, as the server has it.
  bool Focused() const;

 private:
  void* display_ = nullptr;
  unsigned long window_ = 0;
};

}  // namespace xtest
