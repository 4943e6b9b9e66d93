#include "kit/desktop/X11InputMethod.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/mman.h>
#include <unistd.h>
#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kit::desktop::x11 {

namespace {

// SDL talks to these input methods over D-Bus and gives Xlib "@im=none" then.
bool SdlUsesDbusInputMethod() {
  const char* modifiers = std::getenv("XMODIFIERS");
  return modifiers != nullptr && (std::strstr(modifiers, "@im=ibus") != nullptr || std::strstr(modifiers, "@im=fcitx") != nullptr);
}

Display* DisplayOf(SDL_Window* window, Window& handle) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return nullptr;
  }
  handle = info.info.x11.window;
  return info.info.x11.display;
}

}  // namespace

// The variables are new at the end of the environment, or changed in place:
// a getenv on another thread meanwhile still finds every other variable.
void ComposeOffForVideoStart::Apply() {
  if (applied_) return;
  // A compose table of one sequence no key types: an empty one would leave
  // Xlib without a table, and it reads the composed text of another
  // context's key press (keycode 0) out of a table it does not have.
  constexpr char kTable[] = "<U10FFFF> <U10FFFF> : \"x\"\n";
  // Xlib keeps what it read of a compose table by the file's name after the
  // input method closed, and a later one of that name reads it back: each
  // video start names its table with a descriptor number of its own.
  static int nextNumber = 100;
  const int created = memfd_create("kelvorin-compose", MFD_CLOEXEC);
  table_ = created < 0 ? -1 : fcntl(created, F_DUPFD_CLOEXEC, nextNumber++);
  if (created >= 0) close(created);
  if (table_ < 0) return;
  if (write(table_, kTable, sizeof kTable - 1) != static_cast<ssize_t>(sizeof kTable - 1)) {
    close(table_);
    table_ = -1;
    return;
  }
  applied_ = true;
  const char* composeFile = std::getenv("XCOMPOSEFILE");
  hadComposeFile_ = composeFile != nullptr;
  if (hadComposeFile_) composeFile_ = composeFile;
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", table_);
  setenv("XCOMPOSEFILE", path, 1);
  // SDL picks its D-Bus input method by XMODIFIERS: that one stays as it is.
  if (!SdlUsesDbusInputMethod()) {
    setModifiers_ = true;
    const char* modifiers = std::getenv("XMODIFIERS");
    hadModifiers_ = modifiers != nullptr;
    if (hadModifiers_) modifiers_ = modifiers;
    setenv("XMODIFIERS", "@im=none", 1);
  }
}

// Unset in the reverse order of setting: the last variable goes first, so
// nothing before it moves.
void ComposeOffForVideoStart::Restore() {
  if (!applied_) return;
  applied_ = false;
  if (setModifiers_ && hadModifiers_) {
    setenv("XMODIFIERS", modifiers_.c_str(), 1);
  } else if (setModifiers_) {
    unsetenv("XMODIFIERS");
  }
  if (hadComposeFile_) {
    setenv("XCOMPOSEFILE", composeFile_.c_str(), 1);
  } else {
    unsetenv("XCOMPOSEFILE");
  }
  close(table_);
  table_ = -1;
  setModifiers_ = false;
  hadModifiers_ = false;
  hadComposeFile_ = false;
}

bool StartVideoWithoutComposing() {
  // Only X: on Wayland SDL composes itself (xkbcommon), from the same variable.
  const char* driver = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  ComposeOffForVideoStart off;
  if (driver != nullptr && std::strcmp(driver, "x11") == 0) off.Apply();
  const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  off.Restore();
  return started;
}

void InputMethod::Attach(SDL_Window* window) {
  Window handle = 0;
  Display* display = DisplayOf(window, handle);
  if (display == nullptr || contexts_.count(handle) != 0) return;
  if (!tried_) {
    tried_ = true;
    if (SdlUsesDbusInputMethod()) return;
    // The modifiers the user's environment names, as SDL would have used them.
    XSetLocaleModifiers("");
    XIM im = XOpenIM(display, nullptr, const_cast<char*>("kelvorin"), const_cast<char*>("Kelvorin"));
    if (im == nullptr) return;
    display_ = display;
    im_ = im;
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    SDL_AddEventWatch(&InputMethod::OnEvent, this);
  }
  if (im_ == nullptr || display != display_) return;
  XIC ic = XCreateIC(static_cast<XIM>(im_), XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, handle,
                     XNFocusWindow, handle, nullptr);
  if (ic == nullptr) return;
  XSetICFocus(ic);
  contexts_[handle] = {ic, SDL_GetWindowID(window)};
}

bool InputMethod::Attached(SDL_Window* window) const {
  Window handle = 0;
  return DisplayOf(window, handle) != nullptr && contexts_.count(handle) != 0;
}

void InputMethod::Detach(SDL_Window* window) {
  Window handle = 0;
  if (DisplayOf(window, handle) == nullptr) return;
  const auto it = contexts_.find(handle);
  if (it == contexts_.end()) return;
  XDestroyIC(static_cast<XIC>(it->second.ic));
  contexts_.erase(it);
}

void InputMethod::Close() {
  for (auto& [handle, context] : contexts_) XDestroyIC(static_cast<XIC>(context.ic));
  contexts_.clear();
  if (im_ != nullptr) {
    SDL_DelEventWatch(&InputMethod::OnEvent, this);
    SDL_EventState(SDL_SYSWMEVENT, SDL_IGNORE);
    XCloseIM(static_cast<XIM>(im_));
  }
  im_ = nullptr;
  display_ = nullptr;
  tried_ = false;
}

// A composed text comes as a key press without a key (keycode 0), which
// SDL's own context reads as nothing. Read here, while SDL takes the press
// off the connection: a later press could already compose the next text.
int InputMethod::OnEvent(void* self, SDL_Event* event) {
  if (event->type != SDL_SYSWMEVENT || event->syswm.msg == nullptr || event->syswm.msg->subsystem != SDL_SYSWM_X11) {
    return 1;
  }
  XEvent& x = event->syswm.msg->msg.x11.event;
  if (x.type != KeyPress || x.xkey.keycode != 0) return 1;
  auto* method = static_cast<InputMethod*>(self);
  const auto it = method->contexts_.find(x.xkey.window);
  if (it == method->contexts_.end()) return 1;
  char text[SDL_TEXTINPUTEVENT_TEXT_SIZE];
  KeySym symbol = NoSymbol;
  Status status = 0;
  const int length = Xutf8LookupString(static_cast<XIC>(it->second.ic), &x.xkey, text, sizeof text - 1, &symbol, &status);
  if ((status != XLookupChars && status != XLookupBoth) || length <= 0) return 1;
  text[length] = '\0';
  SDL_Event typed{};
  typed.type = SDL_TEXTINPUT;
  typed.text.windowID = it->second.windowId;
  SDL_strlcpy(typed.text.text, text, sizeof typed.text.text);
  SDL_PushEvent(&typed);
  return 1;
}

}  // namespace kit::desktop::x11
