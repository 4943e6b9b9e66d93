#pragma once
// Text the X input method composes (dead keys, the compose key, an input
// method server), with the input method opened when an edit first takes the
// keyboard instead of at the program's start. UI thread only.
//
// SDL opens its own input method as its video starts, and reading the
// desktop's compose table there costs tens of milliseconds of the start.
// So SDL's video starts with an input method whose compose table is one
// sequence no key types and which talks to no server
// (StartVideoWithoutComposing); SDL's text for plain
// keys is unchanged by that, non-ASCII keys included. Once the user is to
// type, this unit opens the input method SDL would have opened and gives each
// window a context of its own; what that context composes comes back from
// SDL as a text event for the window.

#include <SDL.h>

#include <cstdint>
#include <map>
#include <string>

namespace kit::desktop::x11 {

// SDL_InitSubSystem(SDL_INIT_VIDEO) with SDL's input method reading none of the
// desktop's compose table and using no input method server; the environment is as
// before once the call returns. Only when SDL is to use X11 alone. Call it
// before any other thread of the program reads or changes the environment.
bool StartVideoWithoutComposing();
// What StartVideoWithoutComposing changes in the environment, for an X11
// video start on another thread: Apply before any other thread of the
// program starts, Restore once the video start has ended.
class ComposeOffForVideoStart {
 public:
  void Apply();
  void Restore();

 private:
  bool applied_ = false;
  int table_ = -1;  // the compose table SDL reads, in memory
  bool setModifiers_ = false;
  bool hadModifiers_ = false;
  bool hadComposeFile_ = false;
  std::string modifiers_;
  std::string composeFile_;
};

class InputMethod {
 public:
  InputMethod() = default;
  InputMethod(const InputMethod&) = delete;
  InputMethod& operator=(const InputMethod&) = delete;
  ~InputMethod() { Close(); }

  // Opens the input method on the window's display if it is not yet open
  // and gives the window its input context; nothing off X11, when SDL talks
  // to an input method over D-Bus itself (IBus, Fcitx), or when no input
  // method opens.
  void Attach(SDL_Window* window);
  bool Attached(SDL_Window* window) const;
  // Before the window goes.
  void Detach(SDL_Window* window);
  // Before SDL's video ends.
  void Close();

 private:
  static int OnEvent(void* self, SDL_Event* event);
  struct Context {
    void* ic = nullptr;  // XIC
    uint32_t windowId = 0;
  };
  void* display_ = nullptr;  // Display*
  void* im_ = nullptr;       // XIM
  bool tried_ = false;       // an open was tried (and is not tried again)
  std::map<unsigned long, Context> contexts_;  // by X window
};

}  // namespace kit::desktop::x11
