#include "kit/desktop/X11Frame.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <future>

#include "kit/desktop/SdlApi.h"

// For XESetError: a connection's own hook for an extension's errors. It
// defines min and max as macros, which nothing here uses.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace kit::desktop {

namespace {

constexpr int kHostByteOrder = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? LSBFirst : MSBFirst;

bool X11Of(SDL_Window* window, Display*& display, Window& handle) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  display = info.info.x11.display;
  handle = info.info.x11.window;
  return display != nullptr && handle != 0;
}

// Shared memory reaches only a server on this machine.
bool LocalDisplayName(const char* name) {
  return name != nullptr && (name[0] == ':' || std::strncmp(name, "unix:", 5) == 0);
}
bool LocalServer(Display* display) { return LocalDisplayName(DisplayString(display)); }

// A private segment mapped here, not yet known to the server.
struct Segment {
  int id = -1;
  char* address = nullptr;
  size_t bytes = 0;
};

Segment MakeSegment(size_t bytes) {
  Segment s;
  s.id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (s.id < 0) return {};
  void* address = shmat(s.id, nullptr, 0);
  if (address == reinterpret_cast<void*>(-1)) {
    shmctl(s.id, IPC_RMID, nullptr);
    return {};
  }
  s.address = static_cast<char*>(address);
  s.bytes = bytes;
  return s;
}

void DropSegment(const Segment& s) {
  if (s.id < 0) return;
  shmctl(s.id, IPC_RMID, nullptr);
  shmdt(s.address);
}

// An error the server sent for a shared-memory request on this thread's
// connection (the server could not reach the segment, or the root is
// smaller than an image read from it): noted, never the program's end.
// Per connection, not through the global handler, which other threads
// (SDL's start among them) set and reset meanwhile.
thread_local bool tShmFailed = false;
int NoteShmError(Display*, xError* error, XExtCodes* codes, int*) {
  if (error->majorCode != codes->major_opcode) return 0;  // another request's: not ours to take
  tShmFailed = true;
  return 1;
}

// Hooks NoteShmError into the connection, once (a mark on the connection
// says it is).
void HookShmErrors(Display* display) {
  constexpr int kHookedMark = -0x4B4C5648;
  XEDataObject object;
  object.display = display;
  XExtData** list = XEHeadOfExtensionList(object);
  if (XFindOnExtensionList(list, kHookedMark) != nullptr) return;
  XExtCodes* codes = XInitExtension(display, "MIT-SHM");
  if (codes == nullptr) return;
  XESetError(display, codes->extension, NoteShmError);
  auto* mark = static_cast<XExtData*>(calloc(1, sizeof(XExtData)));  // the connection frees it as it closes
  if (mark == nullptr) return;
  mark->number = kHookedMark;
  XAddToExtensionList(list, mark);
}

// Our mapping of a shared segment, dropped with its last holder (the frame
// or a canvas drawing into it).
struct Mapping {
  char* address = nullptr;
  explicit Mapping(char* a) : address(a) {}
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;
  ~Mapping() { shmdt(address); }
};

}  // namespace

// Our pages of a fresh segment, made present now: the first touch of each
// costs a fault otherwise.
void Populate(char* address, size_t bytes) {
  if (madvise(address, bytes, MADV_POPULATE_WRITE) != 0) {
    // Kernels before 5.14: one write per page does the same.
    const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    for (size_t at = 0; at < bytes; at += page) address[at] = 0;
  }
}

class X11Frame::Ahead {
 public:
  explicit Ahead(size_t bytes)
      : made_(std::async(std::launch::async, [bytes] {
          Segment s = MakeSegment(bytes);
          if (s.id >= 0) Populate(s.address, bytes);
          return s;
        })) {}
  Ahead(const Ahead&) = delete;
  Ahead& operator=(const Ahead&) = delete;
  ~Ahead() {
    if (made_.valid()) DropSegment(made_.get());
  }

  // The segment when it has that size (once); none otherwise.
  Segment Take(size_t bytes) {
    if (!made_.valid()) return {};
    const Segment s = made_.get();
    if (s.bytes == bytes) return s;
    DropSegment(s);
    return {};
  }

 private:
  std::future<Segment> made_;
};

std::shared_ptr<X11Frame::Ahead> X11Frame::MemoryAhead(int width, int height) {
  if (width <= 0 || height <= 0 || !LocalDisplayName(std::getenv("DISPLAY"))) return nullptr;
  return std::make_shared<Ahead>(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
}

struct X11Frame::Impl {
  Display* display = nullptr;
  Window window = 0;
  Visual* visual = nullptr;
  unsigned depth = 0;
  GC gc = nullptr;
  // Shared memory: the image over the segment, the size it has, and the
  // last request that reads it.
  XImage* image = nullptr;
  XShmSegmentInfo segment{};
  std::shared_ptr<Mapping> mapping;
  int width = 0;
  int height = 0;
  unsigned long pendingPut = 0;
};

std::unique_ptr<X11Frame> X11Frame::For(SDL_Window* window, std::shared_ptr<Ahead> ahead) {
  Display* display = nullptr;
  Window handle = 0;
  if (!X11Of(window, display, handle)) return nullptr;
  return OnWindow(display, handle, std::move(ahead));
}

std::unique_ptr<X11Frame> X11Frame::OnWindow(void* display, unsigned long window, std::shared_ptr<Ahead> ahead) {
  if (display == nullptr || window == 0) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->display = static_cast<Display*>(display);
  impl->window = window;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(impl->display, impl->window, &attributes) == 0) return nullptr;
  const Visual* v = attributes.visual;
  // The canvas's pixels as they are: 32 bits, 0x00RRGGBB (a direct-colour
  // visual, as Xvfb's, has the identity ramp by default).
  if (v == nullptr || (v->c_class != TrueColor && v->c_class != DirectColor) || v->red_mask != 0xFF0000 || v->green_mask != 0xFF00 ||
      v->blue_mask != 0xFF || (attributes.depth != 24 && attributes.depth != 32)) {
    return nullptr;
  }
  impl->visual = attributes.visual;
  impl->depth = static_cast<unsigned>(attributes.depth);
  XGCValues values{};
  values.graphics_exposures = False;
  impl->gc = XCreateGC(impl->display, impl->window, GCGraphicsExposures, &values);
  if (impl->gc == nullptr) return nullptr;
  auto frame = std::unique_ptr<X11Frame>(new X11Frame(std::move(impl)));
  frame->shm_ = LocalServer(frame->impl_->display) && XShmQueryExtension(frame->impl_->display) == True;
  if (frame->shm_) frame->ahead_ = std::move(ahead);
  return frame;
}

X11Frame::X11Frame(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

X11Frame::~X11Frame() {
  Release();
  if (impl_->gc != nullptr) XFreeGC(impl_->display, impl_->gc);
  XFlush(impl_->display);
}

void X11Frame::Release() {
  Impl& x = *impl_;
  if (x.image == nullptr) return;
  // The server may still read the segment: it lets go of it first.
  AwaitPut();
  XShmDetach(x.display, &x.segment);
  XSync(x.display, False);
  x.mapping.reset();
  x.image->data = nullptr;
  XDestroyImage(x.image);
  x.image = nullptr;
  x.width = x.height = 0;
}

// A shared image of that size, made when the size changed. False when the
// server cannot share memory with us (it is then never tried again).
bool X11Frame::Prepare(int width, int height) {
  Impl& x = *impl_;
  if (x.image != nullptr && x.width == width && x.height == height) return true;
  Release();
  // Only the first image may find its memory made ahead (dropped when unused).
  const std::shared_ptr<Ahead> ahead = std::move(ahead_);
  XImage* image = XShmCreateImage(x.display, x.visual, x.depth, ZPixmap, nullptr, &x.segment,
                                  static_cast<unsigned>(width), static_cast<unsigned>(height));
  if (image == nullptr) {
    shm_ = false;
    return false;
  }
  if (image->bits_per_pixel != 32 || image->byte_order != kHostByteOrder) {
    XDestroyImage(image);
    shm_ = false;
    return false;
  }
  const size_t bytes = static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(height);
  Segment made = ahead ? ahead->Take(bytes) : Segment{};
  if (made.id < 0) made = MakeSegment(bytes);
  if (made.id < 0) {
    XDestroyImage(image);
    shm_ = false;
    return false;
  }
  x.segment.shmid = made.id;
  x.segment.shmaddr = made.address;
  x.segment.readOnly = False;
  // Once per size: a server that cannot reach the segment answers with an error.
  HookShmErrors(x.display);
  tShmFailed = false;
  XShmAttach(x.display, &x.segment);
  XSync(x.display, False);
  const bool attached = !tShmFailed;
  if (!attached) shmdt(x.segment.shmaddr);
  // Gone with the last detach, whatever ends the process.
  shmctl(x.segment.shmid, IPC_RMID, nullptr);
  if (!attached) {
    XDestroyImage(image);
    shm_ = false;
    return false;
  }
  x.mapping = std::make_shared<Mapping>(x.segment.shmaddr);
  image->data = x.segment.shmaddr;
  x.image = image;
  x.width = width;
  x.height = height;
  return true;
}

// Until the server has read the shared image the last put sent. It usually
// has: every event since carries the number of the last request it handled.
void X11Frame::AwaitPut() {
  Impl& x = *impl_;
  if (x.pendingPut == 0) return;
  if (LastKnownRequestProcessed(x.display) < x.pendingPut) {
    XEventsQueued(x.display, QueuedAfterReading);  // what has arrived, without waiting
  }
  if (LastKnownRequestProcessed(x.display) < x.pendingPut) XSync(x.display, False);
  x.pendingPut = 0;
}

render::PixelMemory X11Frame::Memory(int width, int height) {
  if (!shm_ || width <= 0 || height <= 0 || !Prepare(width, height)) return {};
  Impl& x = *impl_;
  // The canvas's rows have no padding.
  if (x.image->bytes_per_line != width * 4) return {};
  return {reinterpret_cast<uint32_t*>(x.image->data), x.mapping};
}

bool X11Frame::Put(const render::Canvas& canvas, std::vector<Rect> rects) {
  Impl& x = *impl_;
  const int width = canvas.Width();
  const int height = canvas.Height();
  if (width == 0 || height == 0) return false;
  const Rect whole{0, 0, width, height};
  if (shm_ && (x.width != width || x.height != height)) rects = {whole};
  if (shm_ && !Prepare(width, height)) rects = {whole};
  bool sent = false;
  if (shm_) {
    AwaitPut();
    const bool inPlace = reinterpret_cast<const char*>(canvas.Pixels()) == x.image->data;
    for (const Rect& rc : rects) {
      const Rect r = render::Intersect(rc, whole);
      if (r.IsEmpty()) continue;
      for (int y = r.top; !inPlace && y < r.bottom; ++y) {
        std::memcpy(x.image->data + static_cast<ptrdiff_t>(y) * x.image->bytes_per_line + static_cast<ptrdiff_t>(r.left) * 4,
                    canvas.Pixels() + static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(r.left),
                    static_cast<size_t>(r.Width()) * 4);
      }
      // The completion event wakes the loop, which reads it, and with it the
      // news that the image is free again.
      XShmPutImage(x.display, x.window, x.gc, x.image, r.left, r.top, r.left, r.top, static_cast<unsigned>(r.Width()),
                   static_cast<unsigned>(r.Height()), True);
      sent = true;
    }
    if (sent) x.pendingPut = NextRequest(x.display) - 1;
  } else {
    // The canvas itself as the image: the client library copies the
    // rectangle into its requests before it returns.
    XImage* image = XCreateImage(x.display, x.visual, x.depth, ZPixmap, 0,
                                 reinterpret_cast<char*>(const_cast<uint32_t*>(canvas.Pixels())),
                                 static_cast<unsigned>(width), static_cast<unsigned>(height), 32, width * 4);
    if (image == nullptr) return false;
    image->byte_order = kHostByteOrder;
    for (const Rect& rc : rects) {
      const Rect r = render::Intersect(rc, whole);
      if (r.IsEmpty()) continue;
      XPutImage(x.display, x.window, x.gc, image, r.left, r.top, r.left, r.top, static_cast<unsigned>(r.Width()),
                static_cast<unsigned>(r.Height()));
      sent = true;
    }
    image->data = nullptr;
    XDestroyImage(image);
  }
  if (sent) XFlush(x.display);
  return sent;
}

void X11Frame::Finish() { XSync(impl_->display, False); }

void X11Frame::Warm() {
  Impl& x = *impl_;
  if (x.image == nullptr) return;
  AwaitPut();
  const size_t bytes = static_cast<size_t>(x.image->bytes_per_line) * static_cast<size_t>(x.height);
  auto ours = std::async(std::launch::async, [address = x.image->data, bytes] { Populate(address, bytes); });
  const int screen = DefaultScreen(x.display);
  if (DisplayWidth(x.display, screen) >= x.width && DisplayHeight(x.display, screen) >= x.height) {
    HookShmErrors(x.display);
    tShmFailed = false;
    XShmGetImage(x.display, RootWindow(x.display, screen), x.image, 0, 0, AllPlanes);
  }
  ours.wait();
}

std::optional<X11Connection> X11Connection::Of(SDL_Window* window) {
  Display* display = nullptr;
  Window handle = 0;
  if (!X11Of(window, display, handle)) return std::nullopt;
  return X11Connection(display);
}

std::shared_ptr<void> X11Connection::Hold() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return nullptr;
  return std::shared_ptr<void>(display, [](void* d) { XCloseDisplay(static_cast<Display*>(d)); });
}

int X11Connection::Fd() const { return ConnectionNumber(static_cast<Display*>(display_)); }

bool X11Connection::EventsQueued() const { return XEventsQueued(static_cast<Display*>(display_), QueuedAlready) > 0; }

void X11Connection::Flush() const { XFlush(static_cast<Display*>(display_)); }

}  // namespace kit::desktop
