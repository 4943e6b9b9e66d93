#pragma once
// SDL2 as the desktop presenter calls it: SDL's headers give the types and
// constants, while the library itself (and the fifty libraries it needs) is
// loaded at run time by LoadSdl, on the thread that starts SDL's video, not
// before `main`. Included instead of <SDL.h> where SDL is called: within
// kit::desktop the calls keep SDL's names and go to the loaded functions.
// LoadSdl may run on any thread; the functions are SDL's own, with SDL's rules.

#include <SDL.h>
#include <SDL_shape.h>
#include <SDL_syswm.h>

#include <string>
#include <utility>

// Every SDL function the presenter calls (without the SDL_ prefix). A call
// to one missing here binds to SDL's own symbol, which the program does not
// link: its build fails at the link.
#define KIT_SDL_FUNCTIONS(X)                                                                                       \
  X(CaptureMouse) X(ConvertPixels) X(CreateRGBSurfaceWithFormatFrom) X(CreateShapedWindow) X(CreateWindow)         \
  X(CreateWindowFrom) X(DestroyWindow) X(FreeSurface) X(GetClipboardText) X(GetCurrentVideoDriver)                 \
  X(GetDisplayBounds) X(GetDisplayUsableBounds) X(GetError) X(GetGlobalMouseState) X(GetKeyboardFocus)             \
  X(GetModState) X(GetMouseFocus) X(GetMouseState) X(GetWindowFlags) X(GetWindowID) X(GetWindowPosition)           \
  X(GetWindowSize) X(GetWindowSurface) X(GetWindowTitle) X(GetWindowWMInfo) X(HasEvents) X(HideWindow)             \
  X(InitSubSystem) X(MinimizeWindow) X(PeepEvents) X(PumpEvents) X(PushEvent) X(QuitSubSystem) X(RaiseWindow)      \
  X(RegisterEvents) X(SetClipboardText) X(SetHint) X(SetWindowHitTest) X(SetWindowMinimumSize)                     \
  X(SetWindowModalFor) X(SetWindowPosition) X(SetWindowResizable) X(SetWindowShape) X(SetWindowSize)               \
  X(SetWindowTitle) X(ShowMessageBox) X(ShowWindow) X(StartTextInput) X(TLSCleanup) X(UpdateWindowSurface)         \
  X(UpdateWindowSurfaceRects) X(UpperBlit) X(WaitEventTimeout) X(WarpMouseGlobal) X(free)

namespace kit::desktop {

// The library's file name; the environment variable KELVORIN_TEST_SDL_LIBRARY
// names another in its place (for the tests of a library that is missing).
inline constexpr const char* kSdlLibrary = "libSDL2-2.0.so.0";

struct SdlFunctions {
#define KIT_SDL_MEMBER(name) decltype(&::SDL_##name) name = nullptr;
  KIT_SDL_FUNCTIONS(KIT_SDL_MEMBER)
#undef KIT_SDL_MEMBER
};

// Loads the library and finds every function above in it. True once that
// has succeeded (at once on later calls); otherwise `error` says which file
// or function is missing, nothing is in use, and a later call tries again.
bool LoadSdl(std::string& error);
// Whether LoadSdl has succeeded in this process.
bool SdlLoaded();
// The loaded functions. Only after LoadSdl has succeeded (as seen by the
// calling thread); a call before is the caller's fault and aborts.
const SdlFunctions& Sdl();

// A call by SDL's name, to the loaded function. An object rather than a
// function: unqualified calls find it and not SDL's own declaration (no
// argument-dependent lookup is made for an object).
template <auto Member>
struct SdlCall {
  template <typename... Args>
  decltype(auto) operator()(Args&&... args) const {
    return (Sdl().*Member)(std::forward<Args>(args)...);
  }
};

#define KIT_SDL_CALL(name) inline constexpr SdlCall<&SdlFunctions::name> SDL_##name{};
KIT_SDL_FUNCTIONS(KIT_SDL_CALL)
#undef KIT_SDL_CALL

}  // namespace kit::desktop
