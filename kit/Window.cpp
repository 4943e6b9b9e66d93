/*
 * Keeps windows in a registry from handle to object, and lets posted messages and timer ticks
 * carry the handle, so work for a destroyed window finds nothing and is dropped. Create registers
 * the window and sends WM_CREATE, from which a skin window builds its controls. Close posts
 * WM_CLOSE, whose default handling calls DestroyWindow; that unregisters the window, hands the
 * result to a waiting RunModal and calls OnWindowDestroyed last. Since the object may be deleted
 * there, code that runs handlers keeps handles or shared state, not the object.
 */
#include "kit/Window.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "kit/Controls.h"
#include "kit/Popup.h"
#include "kit/SkinBuilder.h"
#include "kit/ThreadCheck.h"

namespace kit {

namespace {

// The registry does not own its windows; an entry lasts from Create until DestroyWindow or the
// destructor. The two callbacks are copied out under the mutex and called without it, as they may
// use windows themselves.
struct Registry {
  std::mutex mutex;
  std::map<HWND, CWindowWnd*> windows;  // handles grow, so this is creation order
  HWND next = 1;
  std::function<void(CWindowWnd&)> modalObserver;
  std::function<void(const CWideString&, const CWideString&)> messageSink;
};

// Never freed: worker threads post to windows by handle while the process ends.
Registry& R() {
  static Registry* const r = new Registry;
  return *r;
}

}  // namespace

void ShowKitMessage(const CWideString& title, const CWideString& text) {
  std::function<void(const CWideString&, const CWideString&)> sink;
  {
    std::lock_guard lock(R().mutex);
    sink = R().messageSink;
  }
  if (sink) {
    sink(title, text);
  } else {
    std::fprintf(stderr, "%s: %s\n", title.ToUtf8().c_str(), text.ToUtf8().c_str());
  }
}

void SetKitMessageSink(std::function<void(const CWideString&, const CWideString&)> sink) {
  std::lock_guard lock(R().mutex);
  R().messageSink = std::move(sink);
}

CWindowWnd::CWindowWnd() = default;

// Covers a window deleted without DestroyWindow: no WM_DESTROY is sent, and a modal loop still
// waiting on it ends with result 0.
CWindowWnd::~CWindowWnd() {
  if (handle_ != 0) {
    for (auto& [id, timer] : timers_) UiLoop::Instance().RemoveTimer(timer);
    std::lock_guard lock(R().mutex);
    R().windows.erase(handle_);
  }
  if (modalState_) modalState_->done = true;
}

HWND CWindowWnd::Create(HWND parent, const CWideString& text, uint32_t style, uint32_t exStyle, int x, int y,
                        int cx, int cy) {
  if (handle_ != 0) return handle_;
  {
    // Registered before WM_CREATE, so a handler can already post to the window or set its timers.
    std::lock_guard lock(R().mutex);
    handle_ = R().next++;
    R().windows[handle_] = this;
  }
  owner_ = parent;
  text_ = text;
  style_ = style;
  exStyle_ = exStyle;
  const int left = x == CW_USEDEFAULT ? 0 : x;
  const int top = y == CW_USEDEFAULT ? 0 : y;
  rect_ = {left, top, left + (cx == CW_USEDEFAULT ? 0 : cx), top + (cy == CW_USEDEFAULT ? 0 : cy)};
  OnWindowMessage(WM_CREATE, 0, 0);
  // A WM_CREATE handler may have destroyed the window, which leaves the handle 0, or may have
  // shown it already.
  if (handle_ != 0 && (style & WS_VISIBLE) != 0 && !visible_) Show(true, false);
  return handle_;
}

// Queued and not done at once, so a method can close its own window and still finish. The result
// travels in wParam.
void CWindowWnd::Close(int result) { PostMessage(WM_CLOSE, static_cast<WPARAM>(result), 0); }

int CWindowWnd::RunModal() {
  KIT_ASSERT_UI_THREAD();
  if (handle_ == 0) return -1;
  const HWND self = handle_;
  const HWND ownerHandle = owner_;
  const HWND rootOwner = GetRootOwner(self);
  // Every other window of the program takes no input while this one is up,
  // not only the owner. Each gets back the state it had: one already
  // disabled (by another modal window, or while a device worker runs) stays so.
  std::vector<HWND> disabled;
  for (CWindowWnd* window : AllWindows()) {
    if (window == this || !window->IsWindowEnabled()) continue;
    // If window A opens B and B opens C, the call for C finds A disabled already and notes only B.
    // When C ends, B is enabled again and A waits for the end of B.
    window->EnableWindow(false);
    disabled.push_back(window->GetWindowHandle());
  }
  // Shared with the window, so the loop can still read the outcome after the object is deleted.
  auto state = std::make_shared<ModalState>();
  modalState_ = state;
  modal_ = true;
  Show(true, true);
  std::function<void(CWindowWnd&)> observer;
  {
    std::lock_guard lock(R().mutex);
    observer = R().modalObserver;
  }
  if (observer) {
    // Queued before the loop starts, so it runs inside it. The handle is looked up then, because
    // the window may have closed first.
    UiLoop::Instance().Post([self, observer] {
      if (CWindowWnd* w = FromHandle(self)) observer(*w);
    });
  }
  UiLoop::Instance().RunUntil([&state] { return state->done; });
  // The window may be gone (and this object with it) by now: touch only what we kept.
  for (const HWND handle : disabled) {
    if (CWindowWnd* window = FromHandle(handle)) window->EnableWindow(true);
  }
  // The owner, and the window at the top of its chain, may have held work
  // back while the window was up.
  if (ownerHandle != 0) PostMessage(ownerHandle, WM_MODAL_ENDED, static_cast<WPARAM>(self), 0);
  if (rootOwner != 0 && rootOwner != ownerHandle && rootOwner != self) {
    PostMessage(rootOwner, WM_MODAL_ENDED, static_cast<WPARAM>(self), 0);
  }
  // Here -1 means that Quit ended the loop while the window was still there.
  return state->done ? state->result : -1;
}

void CWindowWnd::Show(bool show, bool takeFocus) {
  KIT_ASSERT_UI_THREAD();
  if (handle_ == 0) return;
  if (visible_ != show) {
    visible_ = show;
    OnWindowMessage(WM_SHOWWINDOW, show ? 1 : 0, 0);
  }
  if (show && takeFocus && handle_ != 0) SetFocusWindow(handle_);
}

void CWindowWnd::EnableWindow(bool enable) {
  KIT_ASSERT_UI_THREAD();
  enabled_ = enable;
}

void CWindowWnd::CenterWindow() {
  // On the owner when there is one, and never past the edges of its monitor's work area.
  CWindowWnd* owner = FromHandle(owner_);
  const Rect work = owner != nullptr ? MonitorFromWindow(owner_).workArea : GetMonitors().front().workArea;
  const Rect area = owner != nullptr ? owner->GetWindowRect() : work;
  const Size size = GetClientSize();
  // An owner at left 100 and 800 wide with a window 300 wide gives 100 + 500 / 2 = 350.
  const int left = area.left + (area.Width() - size.cx) / 2;
  const int top = area.top + (area.Height() - size.cy) / 2;
  const Rect placed = PlaceInsideWorkArea({left, top, left + size.cx, top + size.cy}, work);
  MoveWindow(placed.left, placed.top);
}

void CWindowWnd::MoveWindow(int x, int y) {
  const Size size = GetClientSize();
  rect_ = {x, y, x + size.cx, y + size.cy};
}

void CWindowWnd::ResizeClient(Size size) {
  rect_.right = rect_.left + size.cx;
  rect_.bottom = rect_.top + size.cy;
  // The width goes in the low 16 bits and the height above them: 640 by 480 gives 480 * 65536 +
  // 640 = 31457920.
  if (handle_ != 0) OnWindowMessage(WM_SIZE, 0, static_cast<LPARAM>((size.cy << 16) | (size.cx & 0xFFFF)));
}

// A window that is gone gives 0, the same as a handler that returns 0. The locals can be captured
// by reference because RunSync returns only after the function has run.
LRESULT CWindowWnd::SendMessage(uint32_t msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  const HWND self = handle_;
  UiLoop::Instance().RunSync([&] {
    if (CWindowWnd* w = FromHandle(self)) result = w->OnWindowMessage(msg, wParam, lParam);
  });
  return result;
}

void CWindowWnd::PostMessage(uint32_t msg, WPARAM wParam, LPARAM lParam) {
  PostMessage(handle_, msg, wParam, lParam);
}

// True means queued, not delivered: the handle is looked up again when the task runs, and the
// message is dropped if the window is gone by then.
bool CWindowWnd::PostMessage(HWND window, uint32_t msg, WPARAM wParam, LPARAM lParam) {
  {
    std::lock_guard lock(R().mutex);
    if (!R().windows.contains(window)) return false;
  }
  UiLoop::Instance().Post([window, msg, wParam, lParam] {
    if (CWindowWnd* w = FromHandle(window)) w->OnWindowMessage(msg, wParam, lParam);
  });
  return true;
}

bool CWindowWnd::SetTimer(uint32_t id, uint32_t elapseMs) {
  KIT_ASSERT_UI_THREAD();
  if (handle_ == 0) return false;
  // Assigning over a live entry would lose its loop id and leave the old timer ticking with
  // nothing to stop it.
  KillTimer(id);
  const HWND self = handle_;
  timers_[id] = UiLoop::Instance().AddTimer(elapseMs, [self, id] {
    if (CWindowWnd* w = FromHandle(self)) w->OnWindowMessage(WM_TIMER, id, 0);
  });
  return true;
}

bool CWindowWnd::KillTimer(uint32_t id) {
  const auto it = timers_.find(id);
  if (it == timers_.end()) return false;
  UiLoop::Instance().RemoveTimer(it->second);
  timers_.erase(it);
  return true;
}

CWindowWnd* CWindowWnd::FromHandle(HWND window) {
  std::lock_guard lock(R().mutex);
  const auto it = R().windows.find(window);
  return it == R().windows.end() ? nullptr : it->second;
}

HWND CWindowWnd::FindWindowByClass(const CWideString& className) {
  std::vector<CWindowWnd*> windows = AllWindows();
  for (CWindowWnd* w : windows) {
    if (w->GetWindowClassName().EqualsNoCase(className)) return w->handle_;
  }
  return 0;
}

// Returns a copy, so callers can walk it without holding the lock, which the window methods they
// call may take.
std::vector<CWindowWnd*> CWindowWnd::AllWindows() {
  std::lock_guard lock(R().mutex);
  std::vector<CWindowWnd*> all;
  for (const auto& [handle, w] : R().windows) all.push_back(w);
  return all;
}

void CWindowWnd::SetModalObserver(std::function<void(CWindowWnd&)> observer) {
  std::lock_guard lock(R().mutex);
  R().modalObserver = std::move(observer);
}

bool CWindowWnd::OnDialogKey(char16_t) { return false; }

LRESULT CWindowWnd::OnWindowMessage(uint32_t msg, WPARAM wParam, LPARAM lParam) {
  return DefaultWindowProc(msg, wParam, lParam);
}

// A subclass that handles WM_CLOSE without passing it on keeps its window open.
LRESULT CWindowWnd::DefaultWindowProc(uint32_t msg, WPARAM wParam, LPARAM) {
  if (msg == WM_CLOSE) {
    closeResult_ = static_cast<int>(wParam);
    DestroyWindow();
  }
  return 0;
}

void CWindowWnd::DestroyWindow() {
  if (handle_ == 0) return;
  // Sent while the handle is still registered. The timers are removed after it, so those the
  // handler sets go too.
  OnWindowMessage(WM_DESTROY, 0, 0);
  for (auto& [id, timer] : timers_) UiLoop::Instance().RemoveTimer(timer);
  timers_.clear();
  {
    std::lock_guard lock(R().mutex);
    R().windows.erase(handle_);
  }
  handle_ = 0;
  visible_ = false;
  modal_ = false;
  // Moving the state out leaves the destructor nothing to end a second time.
  if (auto state = std::move(modalState_)) {
    state->result = closeResult_;
    state->done = true;
  }
  OnWindowDestroyed();  // may delete this: nothing after it
}

// ---- WindowImplBase ----

void WindowImplBase::OnNotify(TNotifyUI&) {}

CControlUI* WindowImplBase::CreateCustomControl(const CWideString&) { return nullptr; }

bool WindowImplBase::OnDialogKey(char16_t key) {
  CWideString name;
  if (key == vk::kEscape) name = GetCancelButtonName();
  if (key == vk::kReturn) name = GetDefaultButtonName();
  if (name.IsEmpty()) return false;
  auto* button = paintManager_.FindControlAs<CButtonUI>(name);
  return button != nullptr && button->Activate();
}

void WindowImplBase::BuildSkin() {
  paintManager_.Init(this);
  CSkinBuilder builder;
  CControlUI* root = builder.Create(GetSkinFileName(), u"", this, &paintManager_);
  if (root == nullptr) {
    const SkinError error = builder.HasError()
                                ? builder.GetLastError()
                                : SkinError{GetSkinFileName(), 0, u"the layout holds no control"};
    ShowKitMessage(u"Skin error", error.Describe());
    std::exit(1);
  }
  // The window hears its own notifications first, then pages and panels as they attach.
  paintManager_.AddNotifyListener(this);
  paintManager_.AttachDialog(root);
  // A default size arrives here as 0. One zero side is enough: 300 by 0 takes the whole size of
  // the skin, width included.
  if (GetClientSize().cx == 0 || GetClientSize().cy == 0) ResizeClient(paintManager_.GetInitialSize());
}

// A subclass that overrides this must pass WM_CREATE on, or no skin is built and OnWindowReady is
// not called. WM_CLOSE reaches the base through the default case.
LRESULT WindowImplBase::OnWindowMessage(uint32_t msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      BuildSkin();
      OnWindowReady();
      return 0;
    case WM_SHOWWINDOW:
    case WM_SIZE:
      paintManager_.NeedUpdate();
      return 0;
    case WM_DESTROY:
      paintManager_.RemoveNotifyListener(this);
      paintManager_.StopAllTimers();
      return 0;
    default:
      return CWindowWnd::OnWindowMessage(msg, wParam, lParam);
  }
}

}  // namespace kit
