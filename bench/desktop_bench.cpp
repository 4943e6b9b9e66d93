// The program's figures on an X display (bench/run_desktop_bench.sh starts a
// private Xvfb for it):
//   - process start to the first frame on the screen (median of many starts),
//     from outside and as the program's own start mark, and against Piper's
//     start where Piper is installed;
//   - resident memory and threads with the main window up;
//   - wake-ups a second of the idle program, every thread of it counted (the
//     emulated devices' included);
//   - from the main window's close (as a window manager asks for it) to the
//     process's end, idle and in the middle of the start-up read;
//   - a hover seen from outside: an X client moves the pointer (XTest) on
//     and off a button of the program's main window and waits for the
//     window's damage (the Damage extension), against a bare Xlib client
//     that puts a small image on every pointer move;
//   - a hover redraw on the screen of each device page, a whole frame on
//     the screen of every tab of each device page (and how much of it is
//     the drawing), and a row change in an open list of the page.
// Every figure is printed beside its target. --quick runs each part briefly
// (a smoke run); --pages measures only the pages, --page FILE only that
// page (e.g. KeyboardPage.xml); --check makes a missed target the exit
// status.

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit/Combo.h"
#include "kit/Controls.h"
#include "kit/TextResources.h"
#include "kit/UiLoop.h"
#include "kit/desktop/Desktop.h"
#include "kit/render/Painter.h"
#include "tests/support/SkinPageHost.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v.size() % 2 == 1 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

bool gAllMet = true;

void Report(const char* what, double value, const char* unit, double target) {
  const bool met = value < target;
  gAllMet = gAllMet && met;
  std::printf("%-44s %10.3f %-5s (target < %g %s) %s\n", what, value, unit, target, unit, met ? "met" : "MISSED");
  std::fflush(stdout);
}

// ---- the program as a separate process --------------------------------------

// A started program whose standard output we read.
struct Child {
  pid_t pid = -1;
  int out = -1;
};

Child Start(const char* firstFrame) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    // Ends with the benchmark, even one killed by a timeout.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    dup2(pipeFds[1], STDOUT_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    const int devNull = open("/dev/null", O_RDWR);
    dup2(devNull, STDIN_FILENO);
    dup2(devNull, STDERR_FILENO);
    setenv("KELVORIN_FIRST_FRAME", firstFrame, 1);
    // The program's own start mark counts from here.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    setenv("KELVORIN_EXEC_NS", std::to_string(static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec).c_str(), 1);
    execl(KELVORIN_PROGRAM, KELVORIN_PROGRAM, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeFds[1]);
  return {pid, pipeFds[0]};
}

// Reads the child's output until the whole first-frame line; false when it
// ended first. The program's own start mark comes with the line.
bool AwaitFirstFrame(const Child& child, double* ownMark = nullptr) {
  std::string seen;
  char buffer[256];
  for (;;) {
    const size_t at = seen.find("first-frame");
    if (at != std::string::npos && seen.find('\n', at) != std::string::npos) {
      if (ownMark != nullptr) *ownMark = std::atof(seen.c_str() + at + std::strlen("first-frame"));
      return true;
    }
    const ssize_t n = read(child.out, buffer, sizeof buffer);
    if (n <= 0) return false;
    seen.append(buffer, static_cast<size_t>(n));
  }
}

void End(Child& child, bool kill) {
  if (kill) ::kill(child.pid, SIGTERM);
  int status = 0;
  waitpid(child.pid, &status, 0);
  close(child.out);
  child = {};
}

// Waits for the started program's first frame; one that shows none is ended and counted as a miss.
bool ShowedAFrame(Child& child, double* ownMark = nullptr) {
  if (child.pid >= 0 && AwaitFirstFrame(child, ownMark)) return true;
  std::printf("the program showed no frame\n");
  gAllMet = false;
  if (child.pid >= 0) End(child, true);
  return false;
}

// A number from /proc/<pid>/status ("VmRSS:", "Threads:").
long StatusField(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
  }
  return -1;
}

// Times any thread of the process was switched in after giving up the processor or being preempted.
long ContextSwitches(pid_t pid) {
  long total = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
    std::ifstream in(task.path() / "status");
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
        total += std::stol(line.substr(line.find(':') + 1));
      }
    }
  }
  return total;
}

// The child's top-level window, found by its _NET_WM_PID; 0 when none.
Window WindowOf(Display* display, Window window, pid_t pid) {
  const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
          Success &&
      data != nullptr) {
    const long owner = count == 1 ? *reinterpret_cast<long*>(data) : 0;
    XFree(data);
    if (owner == pid) return window;
  }
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int n = 0;
  if (XQueryTree(display, window, &root, &parent, &children, &n) == 0) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < n && found == 0; ++i) found = WindowOf(display, children[i], pid);
  if (children != nullptr) XFree(children);
  return found;
}

constexpr int kCloseLimitSeconds = 10;

// Asks the child's window to close (WM_DELETE_WINDOW, as a window manager
// does) and returns the milliseconds until the process has ended; -1 when
// there was no window or it did not end in time (it is killed then).
double CloseAndTimeTheEnd(Child& child) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    End(child, true);
    return -1;
  }
  const Window window = WindowOf(display, DefaultRootWindow(display), child.pid);
  if (window == 0) {
    XCloseDisplay(display);
    End(child, true);
    return -1;
  }
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const auto t0 = Clock::now();
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
  XCloseDisplay(display);
  for (;;) {
    int status = 0;
    if (waitpid(child.pid, &status, WNOHANG) == child.pid) break;
    if (Clock::now() - t0 > std::chrono::seconds(kCloseLimitSeconds)) {
      End(child, true);
      return -1;
    }
    usleep(200);
  }
  const double ms = Ms(Clock::now() - t0);
  close(child.out);
  child = {};
  return ms;
}

// ---- a hover seen from outside ----------------------------------------------

// An X client of its own that moves the pointer and hears a window's damage.
class Outside {
 public:
  Outside() {
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) return;
    int error = 0;
    int major = 0;
    int minor = 0;
    int testEvent = 0;
    if (!XTestQueryExtension(display_, &testEvent, &error, &major, &minor) ||
        !XDamageQueryExtension(display_, &damageEvent_, &error)) {
      XCloseDisplay(display_);
      display_ = nullptr;
    }
  }
  ~Outside() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  Outside(const Outside&) = delete;
  Outside& operator=(const Outside&) = delete;

  bool Usable() const { return display_ != nullptr; }

  // The largest mapped top-level window of a process (by _NET_WM_PID), or 0.
  Window WindowOf(pid_t pid) {
    const Atom pidAtom = XInternAtom(display_, "_NET_WM_PID", False);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window best = 0;
    long bestArea = 0;
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) == 0) return 0;
    for (unsigned i = 0; i < count; ++i) {
      Atom type = None;
      int format = 0;
      unsigned long items = 0;
      unsigned long after = 0;
      unsigned char* data = nullptr;
      const bool ours = XGetWindowProperty(display_, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                                           &items, &after, &data) == Success &&
                        data != nullptr && items == 1 && *reinterpret_cast<long*>(data) == pid;
      if (data != nullptr) XFree(data);
      XWindowAttributes a;
      if (!ours || !XGetWindowAttributes(display_, children[i], &a) || a.map_state != IsViewable) continue;
      if (static_cast<long>(a.width) * a.height > bestArea) {
        bestArea = static_cast<long>(a.width) * a.height;
        best = children[i];
      }
    }
    if (children != nullptr) XFree(children);
    return best;
  }

  // Damage of `window` is heard from now on; returns its place on the screen and size.
  bool Watch(Window window, XRectangle& onScreen) {
    Unwatch();
    XWindowAttributes a;
    Window child = 0;
    int x = 0;
    int y = 0;
    if (!XGetWindowAttributes(display_, window, &a) ||
        !XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child)) {
      return false;
    }
    onScreen = {static_cast<short>(x), static_cast<short>(y), static_cast<unsigned short>(a.width),
                static_cast<unsigned short>(a.height)};
    damage_ = XDamageCreate(display_, window, XDamageReportRawRectangles);
    XSync(display_, False);
    Drain();
    return true;
  }

  void MovePointer(int x, int y) {
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XFlush(display_);
  }

  // Waits for the next damage of the watched window; false when none came in time.
  bool AwaitDamage(int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      while (XPending(display_) > 0) {
        XEvent e;
        XNextEvent(display_, &e);
        if (e.type == damageEvent_ + XDamageNotify) return true;
      }
      const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
      if (left <= 0) return false;
      pollfd fd{ConnectionNumber(display_), POLLIN, 0};
      poll(&fd, 1, left);
    }
  }

  // Lets what the last change drew arrive, then forgets it.
  void Settle(int ms) {
    usleep(static_cast<useconds_t>(ms) * 1000);
    Drain();
  }

  // Median time from a pointer move to the window's damage, moving between
  // `a` and `b` (each move changes the window's look); 0 when the window
  // stopped answering.
  double MedianHover(XPoint a, XPoint b, int rounds) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
      const XPoint to = i % 2 == 0 ? b : a;
      const auto t0 = Clock::now();
      MovePointer(to.x, to.y);
      if (!AwaitDamage(500)) return 0;
      times.push_back(Ms(Clock::now() - t0));
      Settle(15);
    }
    return Median(times);
  }

  // Before the watched window goes (its damage goes with it).
  void Unwatch() {
    if (damage_ != 0) XDamageDestroy(display_, damage_);
    damage_ = 0;
    XSync(display_, False);
  }

 private:
  void Drain() {
    XSync(display_, False);
    while (XPending(display_) > 0) {
      XEvent e;
      XNextEvent(display_, &e);
    }
  }
  Display* display_ = nullptr;
  int damageEvent_ = 0;
  Damage damage_ = 0;
};

// A bare Xlib client: one window that puts a 32-pixel square under the
// pointer on every move (no toolkit, the least a client can do). Returns
// its process; its window id comes through `windowOut`.
pid_t StartBareClient(Window& windowOut) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeFds[0]);
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) _exit(1);
    const int screen = DefaultScreen(d);
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 40, 40, 400, 300, 0, BlackPixel(d, screen),
                                         BlackPixel(d, screen));
    XSelectInput(d, w, PointerMotionMask | ExposureMask);
    XMapWindow(d, w);
    GC gc = XCreateGC(d, w, 0, nullptr);
    constexpr int kSide = 32;
    std::vector<uint32_t> pixels(kSide * kSide, 0x00FFFFFFu);
    XImage* image = XCreateImage(d, DefaultVisual(d, screen), static_cast<unsigned>(DefaultDepth(d, screen)), ZPixmap,
                                 0, reinterpret_cast<char*>(pixels.data()), kSide, kSide, 32, kSide * 4);
    XSync(d, False);
    if (write(pipeFds[1], &w, sizeof w) != static_cast<ssize_t>(sizeof w)) _exit(1);
    close(pipeFds[1]);
    for (uint32_t shade = 0;; ++shade) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type != MotionNotify) continue;
      std::fill(pixels.begin(), pixels.end(), (shade & 1) != 0 ? 0x00FFFFFFu : 0x00808080u);
      XPutImage(d, w, gc, image, 0, 0, e.xmotion.x, e.xmotion.y, kSide, kSide);
      XFlush(d);
    }
  }
  close(pipeFds[1]);
  Window w = 0;
  const bool got = read(pipeFds[0], &w, sizeof w) == static_cast<ssize_t>(sizeof w);
  close(pipeFds[0]);
  if (!got) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return -1;
  }
  windowOut = w;
  return pid;
}

// A point of the window's caption row whose hover look shows: a move there
// from `rest` damages the window, and so does the move back. Probed from
// the right edge, where the caption's buttons are.
bool FindHoverPoint(Outside& x, const XRectangle& win, XPoint rest, XPoint& found) {
  const int y = win.y + 24;
  for (int dx = 20; dx < win.width / 2; dx += 12) {
    const XPoint p{static_cast<short>(win.x + win.width - dx), static_cast<short>(y)};
    x.MovePointer(rest.x, rest.y);
    x.Settle(40);
    x.MovePointer(p.x, p.y);
    if (!x.AwaitDamage(60)) continue;
    x.Settle(40);
    x.MovePointer(rest.x, rest.y);
    if (!x.AwaitDamage(60)) continue;
    x.Settle(40);
    found = p;
    return true;
  }
  return false;
}

void MeasureHoverFromOutside(const Child& program, bool quick) {
  Outside x;
  if (!x.Usable()) {
    std::printf("the display has no XTest or Damage extension: the hover from outside was not measured\n");
    gAllMet = false;
    return;
  }
  const int rounds = quick ? 20 : 400;
  XRectangle win{};
  const Window main = x.WindowOf(program.pid);
  if (main == 0 || !x.Watch(main, win)) {
    std::printf("the program's main window was not found\n");
    gAllMet = false;
    return;
  }
  const XPoint rest{static_cast<short>(win.x + win.width / 3), static_cast<short>(win.y + 24)};
  XPoint on{};
  if (!FindHoverPoint(x, win, rest, on)) {
    std::printf("no point of the main window's caption changes its look under the pointer\n");
    gAllMet = false;
    return;
  }
  const double programMs = x.MedianHover(rest, on, rounds);
  Window bare = 0;
  const pid_t barePid = StartBareClient(bare);
  double bareMs = 0;
  if (barePid > 0 && x.Watch(bare, win)) {
    x.Settle(50);
    bareMs = x.MedianHover({static_cast<short>(win.x + 100), static_cast<short>(win.y + 100)},
                           {static_cast<short>(win.x + 200), static_cast<short>(win.y + 150)}, rounds);
  }
  x.Unwatch();
  if (barePid > 0) {
    kill(barePid, SIGTERM);
    waitpid(barePid, nullptr, 0);
  }
  if (programMs <= 0) {
    std::printf("the program stopped redrawing its hover\n");
    gAllMet = false;
    return;
  }
  Report("hover, pointer move to damage, median", programMs, "ms", 0.5);
  std::printf("%-44s %10.3f ms\n", "  the same for a bare Xlib client", bareMs);
}

// An executable on the PATH, or empty.
std::string OnPath(const char* name) {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "";
  for (size_t from = 0; from <= folders.size();) {
    const size_t to = std::min(folders.find(':', from), folders.size());
    const std::string candidate = folders.substr(from, to - from) + "/" + name;
    if (to > from && access(candidate.c_str(), X_OK) == 0) return candidate;
    from = to + 1;
  }
  return {};
}

// Piper, the desktop's mouse settings program, started the same way: from
// its start to its first window on the screen; ours from outside is aimed
// at a tenth of it. Not measured where it is not installed.
void MeasurePiper(double ourMs, bool quick) {
  const std::string piper = OnPath("piper");
  if (piper.empty()) {
    std::printf("Piper is not installed (no \"piper\" on the PATH): our start against Piper's was not measured\n");
    return;
  }
  Outside x;
  if (!x.Usable()) return;
  const int starts = quick ? 2 : 7;
  std::vector<double> times;
  for (int i = 0; i < starts; ++i) {
    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      const int devNull = open("/dev/null", O_RDWR);
      dup2(devNull, STDIN_FILENO);
      dup2(devNull, STDOUT_FILENO);
      dup2(devNull, STDERR_FILENO);
      execl(piper.c_str(), piper.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    bool shown = false;
    while (!shown && Clock::now() - t0 < std::chrono::seconds(20)) {
      shown = x.WindowOf(pid) != 0;
      if (!shown) usleep(500);
    }
    const double ms = Ms(Clock::now() - t0);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    if (!shown) {
      std::printf("Piper showed no window within 20 s: our start against Piper's was not measured\n");
      return;
    }
    if (i > 0 || starts == 1) times.push_back(ms);
  }
  std::printf("%-44s %10.3f ms\n", "  Piper's start to its first window, median", Median(times));
  Report("our start over Piper's, from outside", ourMs / Median(times), "", 0.10);
}

void MeasureProgram(bool quick) {
  std::printf("program: %s\n", KELVORIN_PROGRAM);
  // Start-up: the first run warms the file cache and is not counted.
  const int starts = quick ? 2 : 21;
  std::vector<double> startup;
  std::vector<double> marks;
  for (int i = 0; i < starts; ++i) {
    const auto t0 = Clock::now();
    Child child = Start("exit");
    double mark = 0;
    if (!ShowedAFrame(child, &mark)) return;
    const double ms = Ms(Clock::now() - t0);
    End(child, false);
    if (i > 0) {
      startup.push_back(ms);
      marks.push_back(mark);
    }
  }
  Report("start mark (exec to first frame), the program's", Median(marks), "ms", 30);
  Report("start to first frame on screen, median", Median(startup), "ms", 40);
  MeasurePiper(Median(startup), quick);

  Child child = Start("print");
  if (!ShowedAFrame(child)) return;
  // Let the start-up work (device reads, the progress popup) finish.
  usleep(quick ? 500000 : 2000000);
  Report("resident memory, main window up", static_cast<double>(StatusField(child.pid, "VmRSS:")) / 1024.0, "MB", 40);
  std::printf("%-44s %10ld\n", "threads, main window up", StatusField(child.pid, "Threads:"));
  const double seconds = quick ? 1.0 : 10.0;
  const long before = ContextSwitches(child.pid);
  usleep(static_cast<useconds_t>(seconds * 1e6));
  const long after = ContextSwitches(child.pid);
  Report("idle wake-ups a second, all threads", static_cast<double>(after - before) / seconds, "/s", 1);
  MeasureHoverFromOutside(child, quick);
  End(child, true);

  // Closed as the window manager closes it, idle and in the middle of the
  // start-up read: from the close to the process's end.
  const int closes = quick ? 1 : 7;
  for (const bool idle : {true, false}) {
    std::vector<double> ends;
    for (int i = 0; i < closes; ++i) {
      Child closing = Start("print");
      if (!ShowedAFrame(closing)) return;
      if (idle) usleep(quick ? 500000 : 1000000);
      const double ms = CloseAndTimeTheEnd(closing);
      if (ms < 0) {
        std::printf("the program did not end within %d s of its window's close\n", kCloseLimitSeconds);
        gAllMet = false;
        return;
      }
      ends.push_back(ms);
    }
    Report(idle ? "window closed to process end, idle, median" : "closed during the start read to end, median",
           Median(ends), "ms", 100);
  }
}

// ---- the pages on the screen, in this process -------------------------------

const char* const kPages[] = {"MousePage_N8PA.xml", "MousePage_N8PC.xml", "MousePage_N8RB.xml",
                              "MousePage_T2W.xml", "MousePage_T2W_Driver.xml", "KeyboardPage.xml"};

void PumpFor(std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    kit::UiLoop::Instance().PumpUntilIdle();
    kit::desktop::PumpPresenter();
    SDL_Delay(1);
  }
}

// A button of the page with a hover look, in the middle of the page if there is a choice.
kit::CButtonUI* HoverButton(kit::CPaintManagerUI& pm) {
  const auto buttons = pm.FindControls([](kit::CControlUI* c) {
    auto* b = dynamic_cast<kit::CButtonUI*>(c);
    return b != nullptr && b->IsUserReachable() && b->IsMouseEnabled() && !b->GetPos().IsEmpty() &&
           (!b->GetHotImage().IsEmpty() || b->GetHotTextColor() != 0);
  });
  return buttons.empty() ? nullptr : static_cast<kit::CButtonUI*>(buttons[buttons.size() / 2]);
}

void MoveMouse(uint32_t window, kit::Point at) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = window;
  e.motion.x = at.x;
  e.motion.y = at.y;
  SDL_PushEvent(&e);
}

// Until the display has drawn what the window sent (a frame is flushed, not waited for).
void AwaitDisplay(uint32_t window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(SDL_GetWindowFromID(window), &info) && info.subsystem == SDL_SYSWM_X11) {
    XSync(info.info.x11.display, False);
  }
}

// `only`: one page's file, or null for all of them.
// The page's first visible combo opened: another row marked, on the screen
// of the list's own window. The list puts only the rows that changed.
void MeasureOpenList(kit::CPaintManagerUI& pm, bool quick) {
  const auto combos = pm.FindControls([](kit::CControlUI* c) {
    auto* combo = dynamic_cast<kit::CComboUI*>(c);
    return combo != nullptr && combo->IsVisible() && combo->GetCount() > 1 && !combo->GetPos().IsEmpty();
  });
  if (combos.empty()) return;
  auto* combo = static_cast<kit::CComboUI*>(combos.front());
  combo->SetDropDownOpen(true);
  uint32_t list = 0;
  const auto end = Clock::now() + std::chrono::seconds(5);
  while (list == 0 && Clock::now() < end) {
    PumpFor(std::chrono::milliseconds(5));
    list = kit::desktop::DropDownWindowId(*combo);
  }
  if (list == 0) return;
  PumpFor(std::chrono::milliseconds(50));
  std::vector<double> marked;
  for (int i = 0; i < (quick ? 20 : 200); ++i) {
    const auto t0 = Clock::now();
    combo->SetHighlight(i % 2);
    kit::UiLoop::Instance().PumpUntilIdle();
    AwaitDisplay(list);
    marked.push_back(Ms(Clock::now() - t0));
  }
  std::printf("%-44s %10.3f ms\n", "  open list, another row marked, on screen", Median(marked));
  combo->SetDropDownOpen(false);
  PumpFor(std::chrono::milliseconds(20));
}

void MeasurePages(bool quick, const char* only) {
  if (kit::desktop::StartPresenter() != kit::desktop::PresenterKind::Sdl) {
    std::printf("no display: the pages were not measured\n");
    gAllMet = false;
    return;
  }
  kit::CPaintManagerUI::SetResourcePath(base::CWideString::FromUtf8(KELVORIN_SKIN_DIR));
  kit::LoadTextTable(u"Languages\\English.xml");
  const int rounds = quick ? 20 : 400;
  double worstHover = 0;
  double worstFrame = 0;
  for (const char* page : kPages) {
    if (only != nullptr && std::strcmp(only, page) != 0) continue;
    testsupport::SkinPageHost host(page, KELVORIN_SKIN_DIR);
    host.Create(0, u"Kelvorin page", kit::WS_POPUP, 0);
    host.CenterWindow();
    host.Show(true, true);
    PumpFor(std::chrono::milliseconds(150));
    kit::CPaintManagerUI& pm = host.GetPaintManager();
    const uint32_t id = kit::desktop::NativeWindowId(host.GetWindowHandle());
    kit::CButtonUI* button = HoverButton(pm);
    if (id == 0 || button == nullptr) {
      std::printf("%s: no window or no button with a hover look\n", page);
      continue;
    }
    const kit::Point on = button->GetPos().Center();
    const kit::Point off{1, pm.GetClientSize().cy - 2};
    // Pointer moved: the event handled, the button's look changed, the rectangle on the screen.
    std::vector<double> hover;
    for (int i = 0; i < rounds; ++i) {
      const int framesBefore = pm.GetSurface().FrameCount();
      const auto t0 = Clock::now();
      MoveMouse(id, i % 2 == 0 ? on : off);
      kit::desktop::PumpPresenter();
      kit::UiLoop::Instance().PumpUntilIdle();
      AwaitDisplay(id);
      const auto t1 = Clock::now();
      if (pm.GetSurface().FrameCount() != framesBefore) hover.push_back(Ms(t1 - t0));
    }
    const double h = Median(hover);
    std::printf("%-26s hover redraw %7.3f ms (%zu frames)\n", page, h, hover.size());
    worstHover = std::max(worstHover, h);
    // The whole frame of every tab of the page, each shown in turn.
    const auto tabs = pm.FindControls([](kit::CControlUI* c) { return dynamic_cast<kit::CTabLayoutUI*>(c) != nullptr; });
    auto* tabLayout = tabs.empty() ? nullptr : static_cast<kit::CTabLayoutUI*>(tabs.front());
    const int tabCount = tabLayout != nullptr ? tabLayout->GetCount() : 1;
    for (int tab = 0; tab < tabCount; ++tab) {
      if (tabLayout != nullptr) tabLayout->SelectTab(tab);
      PumpFor(std::chrono::milliseconds(30));
      std::vector<double> frame;
      std::vector<double> drawn;
      for (int i = 0; i < rounds / 4; ++i) {
        pm.Invalidate();
        const auto t0 = Clock::now();
        kit::UiLoop::Instance().PumpUntilIdle();
        AwaitDisplay(id);
        frame.push_back(Ms(Clock::now() - t0));
        // The same frame drawn only, not put on the screen: what the rest costs is the put.
        pm.GetSurface().InvalidateAll();
        const auto t1 = Clock::now();
        kit::render::RenderWindow(pm);
        drawn.push_back(Ms(Clock::now() - t1));
      }
      const double f = Median(frame);
      const std::string what = "  " + std::string(page) + " tab " + std::to_string(tab + 1) + ", whole frame";
      Report(what.c_str(), f, "ms", 2);
      std::printf("%-44s %10.3f ms\n", "    of which drawn", Median(drawn));
      worstFrame = std::max(worstFrame, f);
    }
    MeasureOpenList(pm, quick);
    host.Close(0);
    PumpFor(std::chrono::milliseconds(20));
  }
  Report("hover redraw on screen, median, worst page", worstHover, "ms", 0.5);
  Report("whole frame on screen, median, worst page", worstFrame, "ms", 2);
  kit::desktop::StopPresenter();
}

}  // namespace

int main(int argc, char** argv) {
  bool quick = false;
  bool check = false;
  bool pagesOnly = false;
  const char* onePage = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quick") == 0) quick = true;
    if (std::strcmp(argv[i], "--check") == 0) check = true;
    if (std::strcmp(argv[i], "--pages") == 0) pagesOnly = true;
    if (std::strcmp(argv[i], "--page") == 0 && i + 1 < argc) {
      pagesOnly = true;
      onePage = argv[++i];
    }
  }
  if (std::getenv("DISPLAY") == nullptr) {
    std::printf("no DISPLAY: run through bench/run_desktop_bench.sh\n");
    return check ? 1 : 0;
  }
  // The program keeps its files in a folder of its own for the run.
  std::string home = (std::filesystem::temp_directory_path() / "kelvorin-bench-XXXXXX").string();
  if (mkdtemp(home.data()) == nullptr) return 1;
  for (const char* v : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
    setenv(v, home.c_str(), 1);
  }
  unsetenv("KELVORIN_HEADLESS");
  kit::UiLoop::Instance();
  if (!pagesOnly) MeasureProgram(quick);
  MeasurePages(quick, onePage);
  std::filesystem::remove_all(home);
  return check && !gAllMet ? 1 : 0;
}
