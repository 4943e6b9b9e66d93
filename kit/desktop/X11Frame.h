#pragma once
// A native window's pixels on an X display, put there by the kit itself:
// through shared memory when the server is local (XShm), otherwise as plain
// image requests. With shared memory the window's canvas draws straight into
// the shared image, so a frame is not copied on our side. A frame is
// flushed, never waited for: the server works on it while the program goes
// back to its events. Only the shared image is waited for, and only when a
// new frame would write into it before the server has read the last one.
// UI thread only.

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "kit/Types.h"
#include "kit/render/Canvas.h"

namespace kit::desktop {

class X11Frame {
 public:
  // Shared memory for an image of a given size, made on a helper thread:
  // the first touch of a fresh segment's pages costs milliseconds, which the
  // helper takes while the UI thread makes the window.
  class Ahead;
  // Started before the window is made; none when the display named in the
  // environment is not on this machine (no memory is shared with it).
  static std::shared_ptr<Ahead> MemoryAhead(int width, int height);

  // None when the window is not on an X display or its visual is not the
  // canvas's 0x00RRGGBB layout; SDL's window surface serves then. The first
  // shared image takes the memory made ahead when it has that size.
  static std::unique_ptr<X11Frame> For(SDL_Window* window, std::shared_ptr<Ahead> ahead = nullptr);
  // The same for a window on a display connection of the kit's own.
  static std::unique_ptr<X11Frame> OnWindow(void* display, unsigned long window, std::shared_ptr<Ahead> ahead = nullptr);
  ~X11Frame();
  X11Frame(const X11Frame&) = delete;
  X11Frame& operator=(const X11Frame&) = delete;

  // The shared image of that size as memory for the window's canvas (none
  // without shared memory). The memory outlives this frame while held. Its
  // first call for a size makes the image known to the server.
  render::PixelMemory Memory(int width, int height);
  // Before the canvas draws into the shared image: the server has read it.
  void BeforeDrawing() { AwaitPut(); }
  // Puts those rectangles of the canvas on the window (all of it after the
  // window or the canvas changed size); a canvas that is not the shared
  // image is copied into it. False when nothing was put.
  bool Put(const render::Canvas& canvas, std::vector<Rect> rects);
  // Waits until the server has drawn everything sent so far.
  void Finish();
  // Makes every page of the shared image present on both sides: ours on a
  // helper thread while the server writes the image once (the root window's
  // pixels there), so that neither the first frame drawn into it nor the
  // server reading it costs page faults. For a window not yet shown, before
  // its first frame is drawn; may run on a helper thread before the frame is
  // handed to the UI thread.
  void Warm();
  bool UsesSharedMemory() const { return shm_; }

 private:
  struct Impl;
  explicit X11Frame(std::unique_ptr<Impl> impl);
  bool Prepare(int width, int height);
  void AwaitPut();
  void Release();

  std::unique_ptr<Impl> impl_;
  std::shared_ptr<Ahead> ahead_;
  bool shm_ = false;
};

// The X display connection SDL's windows share, for the loop's sleep: the
// loop sleeps on its descriptor and reads events only when it has some.
class X11Connection {
 public:
  // None when the window is not on an X display.
  static std::optional<X11Connection> Of(SDL_Window* window);
  // A connection of the kit's own to the display the environment names,
  // none when it does not answer: the program's first window is made there
  // (X11EarlyWindow), and while it is held a server whose last client
  // leaves cannot reset under SDL's start.
  static std::shared_ptr<void> Hold();
  int Fd() const;
  // Events the client library already read from the connection and holds.
  bool EventsQueued() const;
  // Sends what the client library holds back.
  void Flush() const;

 private:
  explicit X11Connection(void* display) : display_(display) {}
  void* display_;
};

}  // namespace kit::desktop
