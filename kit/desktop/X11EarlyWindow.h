#pragma once
// The program's first window on an X display, made on a connection of the
// kit's own while SDL's video still comes up (its library, its input method,
// its keyboard tables: tens of milliseconds), so that the first frame is on
// the screen without waiting for them. Once SDL is up it takes the window
// over (SDL_CreateWindowFrom) and hears its events; the window stays the
// kit connection's, which therefore still reads what the window manager
// sends a window's maker alone: the request to close it. UI thread only,
// apart from the helper that makes the window.

#include <SDL.h>

#include <future>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kit/Types.h"
#include "kit/desktop/X11Frame.h"
#include "kit/render/Canvas.h"

namespace kit::desktop {

// The desktop as SDL reports its first display: that monitor's bounds (the
// primary one, else the first; the whole screen without RandR) and the part
// of them the window manager's work area leaves. False when the display
// tells neither.
bool X11FirstDisplay(void* display, Rect& bounds, Rect& workArea);

class X11EarlyWindow {
 public:
  // What the window manager learns before the window is mapped.
  struct Look {
    Rect rect;               // on the screen, frame included (the skin draws its own)
    std::string title;       // UTF-8
    std::string instance;    // WM_CLASS
    std::string className;
    Size minimum;            // for a sizable window; none when empty
    bool sizable = false;
  };

  // Starts making the window, unmapped, with its shared image (known to
  // the server, its pages touched on both sides) on a helper thread and on
  // `display`, a connection the kit holds for it (the client library
  // serialises the UI thread's calls made on it meanwhile). Called as soon
  // as the window's size is known, while its controls are still being
  // built. None for an empty size or no connection.
  static std::shared_ptr<X11EarlyWindow> Prepare(std::shared_ptr<void> display, Size client);
  ~X11EarlyWindow();
  X11EarlyWindow(const X11EarlyWindow&) = delete;
  X11EarlyWindow& operator=(const X11EarlyWindow&) = delete;

  // Waits until the window is made (its image may still be made ready);
  // false when it could not be.
  bool Made();
  // Waits for the helper; false when the window could not be made.
  bool Ready();
  unsigned long Id() const { return window_; }
  // Tells the window manager what the window is, places it and maps it.
  bool Map(const Look& look);
  // _NET_WM_ICON, once the first frame is out.
  void SetIcons(const std::vector<long>& icons);
  // Puts the whole canvas once the window can show it (the window manager
  // has mapped it, or `timeoutMs` passed) and waits until it is on the
  // screen. False when the window never became viewable.
  bool ShowFirstFrame(const render::Canvas& canvas, int timeoutMs);

  // SDL has wrapped the window: SDL's connection selects the events SDL
  // selects for its own windows, and this one's frame goes (the window's
  // pixels come through SDL's connection from now on).
  void HandOver(SDL_Window* wrapped);
  // The connection's descriptor, for the loop's sleep.
  int Fd() const;
  // Reads what the connection received; true when the window manager asked
  // the window to close.
  bool TakeCloseRequest();

 private:
  X11EarlyWindow() = default;
  bool Make(Size client);
  bool MakeWindow(Size client);
  // Takes what arrived on the connection: the first exposure, a close request.
  void ReadEvents();

  enum Atoms { kProtocols, kDelete, kMotif, kType, kNormal, kPid, kAtomCount };
  std::shared_ptr<void> display_;
  std::future<bool> prepared_;  // the helper making the window
  std::promise<bool> windowMade_;  // from the helper: whether the window and its image are made
  std::shared_future<bool> madeSignal_;
  bool made_ = false;
  unsigned long window_ = 0;
  unsigned long atoms_[kAtomCount] = {};
  std::unique_ptr<X11Frame> frame_;  // its pixels until SDL takes the window over
  bool mapped_ = false;
  bool shared_ = false;  // its image is in memory shared with the server
  bool exposed_ = false;
  bool closeAsked_ = false;
};

}  // namespace kit::desktop
