#pragma once
// What the window manager learns about a native window beyond what SDL2
// tells it: the role of the window (a modal dialog, a transient box that
// leaves the focus where it is), its owner, its group, its class, a title in
// the string types X clients read, and icons at several sizes. Each call does
// nothing off X11 (Wayland, or a window without an X window). The forms that
// take a display connection and a window serve a window SDL did not make.
// UI thread only.

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kit::desktop::x11 {

// Set before the window is first shown, so that the window manager maps it
// with its role.
struct Role {
  SDL_Window* owner = nullptr;  // WM_TRANSIENT_FOR; none for a top-level window
  bool dialog = false;          // _NET_WM_WINDOW_TYPE_DIALOG
  bool modal = false;           // _NET_WM_STATE_MODAL
  bool skipTaskbar = false;     // _NET_WM_STATE_SKIP_TASKBAR and _SKIP_PAGER
  bool noFocusOnMap = false;    // _NET_WM_USER_TIME 0: shown without taking the focus
};
void SetRole(SDL_Window* window, const Role& role);

// A drop-down list of `owner`: _NET_WM_WINDOW_TYPE_DROPDOWN_MENU, transient for it.
void SetDropDownMenu(SDL_Window* window, SDL_Window* owner);

// WM_CLASS: instance and class name.
void SetClass(SDL_Window* window, const std::string& instance, const std::string& className);
void SetClass(void* display, unsigned long window, const std::string& instance, const std::string& className);
// WM_HINTS window_group: the window that leads the program's windows.
void SetGroup(SDL_Window* window, SDL_Window* leader);
// WM_NAME as STRING (COMPOUND_TEXT when the title holds characters beyond
// Latin-1) and _NET_WM_NAME as UTF8_STRING. Call after SDL_SetWindowTitle,
// which writes WM_NAME in a type older clients cannot read.
void SetTitle(SDL_Window* window, const std::string& utf8);
void SetTitle(void* display, unsigned long window, const std::string& utf8);
// _NET_WM_ICON: width, height and ARGB pixels of each size, one after another.
void SetIcons(SDL_Window* window, const std::vector<long>& icons);
void SetIcons(void* display, unsigned long window, const std::vector<long>& icons);

// Gives the window the keyboard focus and brings it forward (the window
// manager is asked first; the server is told directly once it is viewable).
void Activate(SDL_Window* window);

}  // namespace kit::desktop::x11
