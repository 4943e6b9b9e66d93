/*
 * Keeps desktop-like state for raw windows in one process-wide PopupState behind a mutex: bound
 * paint managers, focus, regions, layered bitmaps, z values and monitors. Map entries are keyed by
 * window handle, and the functions that add them first prune those of closed windows. The mutex is
 * not recursive, so code that sends messages, moves or resizes a window releases it first, because
 * handlers may call back in here. Positions and sizes themselves live in CWindowWnd, not in this
 * state.
 */
#include "kit/Popup.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace kit {

namespace {

// Guarded by `mutex`. A handle missing from `managers`, `regions` or `layered` means nothing was
// set for that window; an empty `monitors` makes GetMonitors fall back to the screen metrics.
struct PopupState {
  std::mutex mutex;
  std::map<HWND, CPaintManagerUI*> managers;
  std::map<HWND, WindowRegion> regions;
  std::map<HWND, LayeredState> layered;
  std::map<HWND, double> z;  // windows without an entry sit at their handle's value
  HWND focus = 0;
  std::vector<MonitorInfo> monitors;
};

// Built on first use, and only once even when several threads arrive together. Reaching the
// members still takes the mutex.
PopupState& S() {
  static PopupState s;
  return s;
}

bool Alive(HWND window) { return window != 0 && CWindowWnd::FromHandle(window) != nullptr; }

// Forgets what belonged to windows that are gone (handles are never reused).
void Prune(PopupState& s) {
  // A generic lambda, because the four maps differ in their value types. The caller already holds
  // the mutex.
  auto prune = [](auto& map) { std::erase_if(map, [](const auto& entry) { return !Alive(entry.first); }); };
  prune(s.managers);
  prune(s.regions);
  prune(s.layered);
  prune(s.z);
  if (!Alive(s.focus)) s.focus = 0;
}

// Higher values lie nearer the top. As they are doubles, a window can be slipped between two
// others without renumbering them.
double ZOf(const PopupState& s, HWND window) {
  const auto it = s.z.find(window);
  return it == s.z.end() ? static_cast<double>(window) : it->second;
}

}  // namespace

// ---- paint manager ----

void BindPaintManager(CPaintManagerUI& manager, CWindowWnd& window) {
  manager.Init(&window);
  std::lock_guard lock(S().mutex);
  Prune(S());
  // A window that has no handle yet gets the Init but no entry, so it has to be bound again once
  // the handle exists to be found by PaintManagerOf.
  if (window.GetWindowHandle() != 0) S().managers[window.GetWindowHandle()] = &manager;
}

CPaintManagerUI* PaintManagerOf(HWND window) {
  CWindowWnd* w = CWindowWnd::FromHandle(window);
  if (w == nullptr) return nullptr;
  if (auto* skin = dynamic_cast<WindowImplBase*>(w)) return &skin->GetPaintManager();
  std::lock_guard lock(S().mutex);
  const auto it = S().managers.find(window);
  // The entry counts only while the manager still points back at this window; a manager that was
  // bound to another window since then gives null here.
  return it != S().managers.end() && it->second->GetWindow() == w ? it->second : nullptr;
}

bool HandleManagerMessage(CPaintManagerUI& manager, uint32_t msg, WPARAM wParam, LPARAM, LRESULT& result) {
  result = 0;
  CWindowWnd* window = manager.GetWindow();
  switch (msg) {
    case WM_SIZE:
      manager.NeedUpdate();
      if (window != nullptr && wParam != SIZE_MINIMIZED && manager.GetRoundCorner() != Size{}) {
        // Round the region the window set, or the whole window when it set none.
        const Size client = window->GetClientSize();
        WindowRegion region{{0, 0, client.cx, client.cy}, {}};
        if (auto current = GetWindowRegion(window->GetWindowHandle())) region = *current;
        region.corner = manager.GetRoundCorner();
        SetWindowRegion(window->GetWindowHandle(), region);
      }
      return false;
    case WM_SHOWWINDOW:
      manager.NeedUpdate();
      return false;
    case WM_PAINT:
      manager.Paint();
      return true;
    case WM_DESTROY:
      manager.StopAllTimers();
      return false;
    case WM_KEYDOWN: {
      // Without a focused control a key is left to the window's default procedure, except Tab,
      // which is delivered regardless.
      if (manager.GetFocus() == nullptr && wParam != vk::kTab) return false;
      TEventUI ev;
      ev.type = UiEvent::KeyDown;
      ev.key = static_cast<char16_t>(wParam);
      manager.DeliverKey(ev);
      return true;
    }
    case WM_MOUSEWHEEL: {
      CControlUI* hot = manager.GetHot();
      if (hot == nullptr) return false;
      TEventUI ev;
      ev.type = UiEvent::ScrollWheel;
      // The high word is a signed wheel distance, and only its sign is passed on: 0xFF88 becomes
      // -120 and gives 1, 0x0078 is 120 and gives 0. Without the 16-bit cast no value would be
      // negative.
      ev.wParam = static_cast<int16_t>((wParam >> 16) & 0xFFFF) < 0 ? 1 : 0;
      manager.DeliverUserEvent(hot, ev);
      return true;
    }
    default:
      return false;
  }
}

// ---- focus ----

HWND GetFocusWindow() {
  std::lock_guard lock(S().mutex);
  if (!Alive(S().focus)) S().focus = 0;
  return S().focus;
}

// Zero clears the focus. The handle of a closed window, or of the window that already has the
// focus, changes nothing and sends nothing.
void SetFocusWindow(HWND window) {
  if (window != 0 && !Alive(window)) return;
  const HWND old = GetFocusWindow();
  if (old == window) return;
  {
    // Stored before WM_KILLFOCUS goes out, so a handler that asks GetFocusWindow already sees the
    // new holder. The inner scope ends the lock first, as that same call would otherwise deadlock.
    std::lock_guard lock(S().mutex);
    S().focus = window;
  }
  if (CWindowWnd* loser = CWindowWnd::FromHandle(old)) loser->SendMessage(WM_KILLFOCUS, window, 0);
  // The loser may have moved the focus again (a menu taking it back).
  if (GetFocusWindow() != window) return;
  if (CWindowWnd* gainer = CWindowWnd::FromHandle(window)) gainer->SendMessage(WM_SETFOCUS, old, 0);
}

// Climbs until a window has no living owner. A window that names itself as its owner ends the
// climb too, and an unknown handle gives 0.
HWND GetRootOwner(HWND window) {
  CWindowWnd* w = CWindowWnd::FromHandle(window);
  if (w == nullptr) return 0;
  while (CWindowWnd* owner = CWindowWnd::FromHandle(w->GetOwner())) {
    if (owner == w) break;
    w = owner;
  }
  return w->GetWindowHandle();
}

// ---- placement, z-order, regions ----

bool SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, uint32_t flags) {
  CWindowWnd* w = CWindowWnd::FromHandle(window);
  if (w == nullptr) return false;
  if ((flags & SWP_NOZORDER) == 0) {
    std::lock_guard lock(S().mutex);
    PopupState& s = S();
    Prune(s);
    // Has to be tested first: HWND_BOTTOM is no living window, so the next branch would take it
    // for a request to go on top.
    if (insertAfter == HWND_BOTTOM) {
      // Starting from 0, with positive handles the first window sent down gets -1 and the next one
      // -2.
      double low = 0;
      for (CWindowWnd* other : CWindowWnd::AllWindows()) low = std::min(low, ZOf(s, other->GetWindowHandle()));
      s.z[window] = low - 1;
    } else if (insertAfter == HWND_TOP || !Alive(insertAfter)) {
      double high = 0;
      for (CWindowWnd* other : CWindowWnd::AllWindows()) high = std::max(high, ZOf(s, other->GetWindowHandle()));
      s.z[window] = high + 1;
    } else if (insertAfter != window) {
      // Just below `insertAfter`: halfway to the next window down.
      const double above = ZOf(s, insertAfter);
      // With `above` at 5 and no window between 3 and 5, `below` stays 3 and the result is 4. With
      // another window at 4 the result is 4.5, still between the two.
      double below = above - 2;
      for (CWindowWnd* other : CWindowWnd::AllWindows()) {
        const double z = ZOf(s, other->GetWindowHandle());
        if (other != w && z < above && z > below) below = z;
      }
      s.z[window] = (above + below) / 2;
    }
  }
  const Rect rc = w->GetWindowRect();
  if ((flags & SWP_NOMOVE) == 0 && (rc.left != x || rc.top != y)) {
    w->MoveWindow(x, y);
    w->SendMessage(WM_MOVE, 0, MakePointParam(x, y));
  }
  // The WM_MOVE handler may have closed the window, so the handle is looked up again before `w` is
  // touched.
  if ((flags & SWP_NOSIZE) == 0 && CWindowWnd::FromHandle(window) == w && w->GetClientSize() != Size{cx, cy}) {
    w->ResizeClient({cx, cy});
  }
  if ((flags & SWP_NOACTIVATE) == 0) SetFocusWindow(window);
  return true;
}

std::vector<HWND> GetZOrder() {
  std::vector<HWND> order;
  for (CWindowWnd* w : CWindowWnd::AllWindows()) order.push_back(w->GetWindowHandle());
  std::lock_guard lock(S().mutex);
  const PopupState& s = S();
  // Topmost first, hence the greater-than. Windows with equal values keep their AllWindows order.
  std::stable_sort(order.begin(), order.end(), [&s](HWND a, HWND b) { return ZOf(s, a) > ZOf(s, b); });
  return order;
}

bool IsAbove(HWND upper, HWND lower) {
  std::lock_guard lock(S().mutex);
  return ZOf(S(), upper) > ZOf(S(), lower);
}

bool SetWindowRegion(HWND window, std::optional<WindowRegion> region) {
  if (!Alive(window)) return false;
  std::lock_guard lock(S().mutex);
  Prune(S());
  if (region) {
    S().regions[window] = *region;
  } else {
    S().regions.erase(window);
  }
  return true;
}

std::optional<WindowRegion> GetWindowRegion(HWND window) {
  std::lock_guard lock(S().mutex);
  const auto it = S().regions.find(window);
  // Alive is asked as well, because the entry of a closed window stays in the map until the next
  // prune.
  if (it == S().regions.end() || !Alive(window)) return std::nullopt;
  return it->second;
}

void SetMonitors(std::vector<MonitorInfo> monitors) {
  std::lock_guard lock(S().mutex);
  S().monitors = std::move(monitors);
}

std::vector<MonitorInfo> GetMonitors() {
  {
    std::lock_guard lock(S().mutex);
    if (!S().monitors.empty()) return S().monitors;
  }
  const ScreenMetrics screen = CPaintManagerUI::GetScreenMetrics();
  const Rect work = screen.workArea;
  // Bounds are stretched wherever the work area reaches past the screen: a work area starting at
  // -100 gives a left bound of -100. The result holds at least one monitor in either case, which
  // the callers' front() relies on.
  const Rect bounds{std::min(0, work.left), std::min(0, work.top), std::max(screen.fullScreenClientWidth, work.right),
                    std::max(screen.fullScreenClientHeight, work.bottom)};
  return {{bounds, work}};
}

namespace {

long long Overlap(const Rect& a, const Rect& b) {
  const long long w = std::min(a.right, b.right) - std::max(a.left, b.left);
  const long long h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  // Both sides are tested, since two negative ones would multiply to a positive area. Rectangles
  // that merely touch count as 0.
  return w > 0 && h > 0 ? w * h : 0;
}

}  // namespace

MonitorInfo MonitorFromWindow(HWND window) {
  const auto monitors = GetMonitors();
  CWindowWnd* w = CWindowWnd::FromHandle(window);
  if (w == nullptr) return monitors.front();
  Rect rc = w->GetWindowRect();
  if (rc.IsEmpty()) rc = {rc.left, rc.top, rc.left + 1, rc.top + 1};  // a window without size sits at its corner
  const MonitorInfo* best = &monitors.front();
  long long bestArea = 0;
  for (const auto& m : monitors) {
    const long long area = Overlap(rc, m.bounds);
    // Strictly greater, so on a tie the earlier monitor wins, and without any overlap the primary
    // one stays. A window from 1800 to 2100 across monitors meeting at 1920 overlaps them by 120
    // and 180 and belongs to the second.
    if (area > bestArea) {
      bestArea = area;
      best = &m;
    }
  }
  return *best;
}

MonitorInfo MonitorFromPoint(Point pt) {
  const auto monitors = GetMonitors();
  for (const auto& m : monitors) {
    if (m.bounds.Contains(pt)) return m;
  }
  return monitors.front();
}

Rect FitIntoWorkArea(const Rect& wanted, const Rect& work) {
  const int w = wanted.Width();
  const int h = wanted.Height();
  Rect rc = wanted;
  if (rc.bottom > work.bottom) {
    if (h < work.Height()) {
      // For example, a rectangle from 900 to 1100 in an area ending at 1040 becomes 840 to 1040.
      rc.bottom = work.bottom;
      rc.top = rc.bottom - h;
    } else {
      rc.top = 0;
      rc.bottom = h;
    }
  }
  if (rc.right > work.right) {
    if (w < work.Width()) {
      rc.right = work.right;
      rc.left = rc.right - w;
    } else {
      rc.left = 0;
      rc.right = w;
    }
  }
  return rc;
}

Rect PlaceInsideWorkArea(const Rect& wanted, const Rect& work) {
  auto start = [](int at, int size, int low, int high) {
    // Also keeps std::clamp valid, which needs its lower limit not to exceed the upper. A window
    // 300 wide at 1900 in an area from 0 to 1920 is clamped to 1620.
    if (size >= high - low) return low;
    return std::clamp(at, low, high - size);
  };
  const int left = start(wanted.left, wanted.Width(), work.left, work.right);
  const int top = start(wanted.top, wanted.Height(), work.top, work.bottom);
  return {left, top, left + wanted.Width(), top + wanted.Height()};
}

// ---- layered windows ----

LayeredBitmap LayeredBitmap::Cleared(int width, int height) {
  LayeredBitmap b;
  b.width = std::max(0, width);
  b.height = std::max(0, height);
  b.pixels.assign(static_cast<size_t>(b.width) * static_cast<size_t>(b.height), 0u);
  return b;
}

bool UpdateLayeredWindow(HWND window, Point dest, Size size, const LayeredBitmap& bitmap, Point source,
                         std::optional<Color> colorKey, BlendFunction blend) {
  CWindowWnd* w = CWindowWnd::FromHandle(window);
  if (w == nullptr || (w->GetExStyle() & WS_EX_LAYERED) == 0) return false;
  // The source rectangle may end exactly at the bitmap's edge: in a bitmap 10 wide, a source at 4
  // allows a width of 6 but not 7.
  if (size.cx < 0 || size.cy < 0 || source.x < 0 || source.y < 0 || source.x + size.cx > bitmap.width ||
      source.y + size.cy > bitmap.height) {
    return false;
  }
  LayeredState state;
  state.dest = dest;
  state.size = size;
  state.source = source;
  state.colorKey = colorKey;
  state.blend = blend;
  // Just the shown part is copied, so the stored bitmap starts at 0, 0 while `source` still
  // records where it was taken from.
  state.bitmap = LayeredBitmap::Cleared(size.cx, size.cy);
  for (int y = 0; y < size.cy; ++y) {
    for (int x = 0; x < size.cx; ++x) {
      state.bitmap.pixels[static_cast<size_t>(y) * static_cast<size_t>(size.cx) + x] =
          bitmap.At(source.x + x, source.y + y);
    }
  }
  {
    std::lock_guard lock(S().mutex);
    Prune(S());
    const auto it = S().layered.find(window);
    // The whole state is replaced below, so the count has to be carried over from the old one.
    state.updates = it == S().layered.end() ? 1 : it->second.updates + 1;
    S().layered[window] = std::move(state);
  }
  // Moved and resized after the state is stored and the lock released, so handlers that run now
  // can read the new bitmap through GetLayeredState.
  const Rect rc = w->GetWindowRect();
  if (rc.left != dest.x || rc.top != dest.y) w->MoveWindow(dest.x, dest.y);
  if (w->GetClientSize() != size) w->ResizeClient(size);
  return true;
}

std::optional<LayeredState> GetLayeredState(HWND window) {
  std::lock_guard lock(S().mutex);
  const auto it = S().layered.find(window);
  if (it == S().layered.end() || !Alive(window)) return std::nullopt;
  return it->second;
}

}  // namespace kit
