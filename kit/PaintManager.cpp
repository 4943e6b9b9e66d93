/*
 * Runs the control tree of one window: it finds controls by name, routes keys, mouse, timers and
 * notifications, and lays out and paints. AttachDialog takes over the root, and NeedUpdate or
 * Invalidate then posts one Paint to the UI loop. The first Paint that finds the window visible
 * also sends "windowinit". Posted calls and timers hold a weak reference to self_ and do nothing
 * once the manager is gone. Controls given to ReleaseLater are freed only when no handler is
 * running, which dispatchDepth_ counts. Settings shared by all windows sit in Globals behind one
 * mutex.
 */
#include "kit/PaintManager.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <utility>

#include "kit/AttributeList.h"
#include "kit/Combo.h"
#include "kit/Container.h"
#include "kit/Controls.h"
#include "kit/TextResources.h"
#include "kit/ThreadCheck.h"
#include "kit/Window.h"
#include "kit/desktop/Presenter.h"
#include "kit/render/Painter.h"
#include "kit/render/Text.h"
#include "platform/Folders.h"

namespace kit {

void* CPaintManagerUI::instance_ = nullptr;

namespace {

// Shared by all managers and read or written under the mutex. The mutex is not recursive, so
// callbacks and calls into managers are made only after copying or moving them out and letting go
// of the lock.
struct Globals {
  std::mutex mutex;
  std::vector<CPaintManagerUI*> managers;
  int scaleAll = 100;
  CWideString resourcePath;
  ScreenMetrics screen;
  std::function<void()> screenPending;
  std::vector<std::function<void()>> whenScreenKnown;
};

Globals& G() {
  static Globals g;
  return g;
}

// The root counts as part of its own subtree, and a null node belongs to none.
bool InSubtree(const CControlUI* node, const CControlUI* root) {
  for (const CControlUI* c = node; c != nullptr; c = c->GetParent()) {
    if (c == root) return true;
  }
  return false;
}

}  // namespace

CPaintManagerUI::CPaintManagerUI() : self_(std::make_shared<CPaintManagerUI*>(this)) {
  defaultFont_.face = u"DejaVu Sans";
  defaultFont_.size = 12;
  // Registering and reading the scale happen under one lock. A concurrent SetScaleForAll therefore
  // either finds this manager in the list or has already stored the scale read here.
  std::lock_guard lock(G().mutex);
  G().managers.push_back(this);
  scale_ = G().scaleAll;
}

CPaintManagerUI::~CPaintManagerUI() {
  {
    std::lock_guard lock(G().mutex);
    std::erase(G().managers, this);
  }
  *self_ = nullptr;
  // The pointer inside is blanked before the reset, since a callback that has already locked its
  // weak reference would keep the box alive. With self_ empty, PostPaint posts nothing more, even
  // when HideToolTip calls it during the teardown below.
  self_.reset();
  StopAllTimers();
  if (toolTipTimer_ != 0) UiLoop::Instance().RemoveTimer(toolTipTimer_);
  listeners_.clear();
  // Cleared before the tree is destroyed, so nothing run by a control's destructor finds a pointer
  // to a control that is half gone.
  focus_ = hot_ = capture_ = nullptr;
  root_.reset();
  released_.clear();
}

void CPaintManagerUI::Init(CWindowWnd* window) { window_ = window; }

// Takes ownership of root and frees the tree it replaces. A null root is refused and leaves the
// present tree as it is. The name and group tables hold bare pointers into the old tree, so they
// are emptied before the new one is given its manager.
bool CPaintManagerUI::AttachDialog(CControlUI* root) {
  if (root == nullptr) return false;
  root_.reset(root);
  names_.clear();
  optionGroups_.clear();
  focus_ = hot_ = capture_ = nullptr;
  root_->SetManager(this, nullptr, true);
  NeedUpdate();
  return true;
}

// Climbs to the topmost parent and compares it with the root, so a branch that is still being
// built outside the tree does not count.
bool CPaintManagerUI::InTree(const CControlUI* control) const {
  if (control == nullptr || !root_) return false;
  const CControlUI* top = control;
  while (top->GetParent() != nullptr) top = top->GetParent();
  return top == root_.get();
}

// Several controls may share a name, but each is listed once however often it is attached.
// Nameless controls and those outside the tree are left out.
void CPaintManagerUI::ControlAttached(CControlUI* control) {
  if (control->GetName().IsEmpty() || !InTree(control)) return;
  std::vector<CControlUI*>& named = names_[control->GetName()];
  if (std::find(named.begin(), named.end(), control) == named.end()) named.push_back(control);
}

// Call it after the control has its new name: the old entry is found through oldName, the new one
// through GetName.
void CPaintManagerUI::ControlRenamed(CControlUI* control, const CWideString& oldName) {
  if (const auto it = names_.find(oldName); it != names_.end()) {
    std::erase(it->second, control);
    if (it->second.empty()) names_.erase(it);
  }
  ControlAttached(control);
}

void CPaintManagerUI::ControlDetached(CControlUI* control) {
  // A kept init belongs to its control and must not run once that control has left.
  std::erase_if(deferredInits_, [control](const auto& kept) { return kept.first == control; });
  if (!control->GetName().IsEmpty()) {
    if (const auto it = names_.find(control->GetName()); it != names_.end()) {
      std::erase(it->second, control);
      if (it->second.empty()) names_.erase(it);
    }
  }
  if (auto* option = dynamic_cast<COptionUI*>(control)) LeaveOptionGroup(option);
}

void CPaintManagerUI::JoinOptionGroup(COptionUI* option) {
  if (option->GetGroup().IsEmpty() || !InTree(option)) return;
  std::vector<COptionUI*>& members = optionGroups_[option->GetGroup()];
  if (std::find(members.begin(), members.end(), option) == members.end()) members.push_back(option);
}

// Looks under the group the option names now, so an option that changes its group has to leave
// before the name changes.
void CPaintManagerUI::LeaveOptionGroup(COptionUI* option) {
  const auto it = optionGroups_.find(option->GetGroup());
  if (it == optionGroups_.end()) return;
  std::erase(it->second, option);
  if (it->second.empty()) optionGroups_.erase(it);
}

const std::vector<COptionUI*>& CPaintManagerUI::GetOptionGroup(const CWideString& group) const {
  // The result is a reference, so an unknown group needs an empty vector that outlives the call.
  static const std::vector<COptionUI*> kNone;
  const auto it = optionGroups_.find(group);
  return it == optionGroups_.end() ? kNone : it->second;
}

namespace {

// Whether `a` comes before `b` in tree order (both in one tree).
bool BeforeInTree(CControlUI* a, CControlUI* b) {
  // Both paths run from the control up to the root and are compared from the root down until they
  // part. If root R holds A and B, a child of A and B itself part below R, and A's index 0 against
  // B's 1 puts the child first.
  std::vector<CControlUI*> pathA;
  std::vector<CControlUI*> pathB;
  for (CControlUI* c = a; c != nullptr; c = c->GetParent()) pathA.push_back(c);
  for (CControlUI* c = b; c != nullptr; c = c->GetParent()) pathB.push_back(c);
  auto ia = pathA.rbegin();
  auto ib = pathB.rbegin();
  while (ia + 1 != pathA.rend() && ib + 1 != pathB.rend() && *(ia + 1) == *(ib + 1)) {
    ++ia;
    ++ib;
  }
  // *ia == *ib is the deepest common ancestor; an ancestor comes before what it holds.
  if (ia + 1 == pathA.rend()) return true;
  if (ib + 1 == pathB.rend()) return false;
  const auto* box = dynamic_cast<const IContainerUI*>(*ia);
  return box != nullptr && box->GetItemIndex(*(ia + 1)) < box->GetItemIndex(*(ib + 1));
}

}  // namespace

CControlUI* CPaintManagerUI::FindControlByName(const CWideString& name) const {
  const auto it = names_.find(name);
  if (it == names_.end() || it->second.empty()) return nullptr;
  const std::vector<CControlUI*>& named = it->second;
  if (named.size() == 1) return named.front();
  // With a shared name the first control in tree order wins, whatever order they were attached in.
  // The tree is climbed only in this case.
  return *std::min_element(named.begin(), named.end(), BeforeInTree);
}

std::vector<CControlUI*> CPaintManagerUI::FindControls(const std::function<bool(CControlUI*)>& match) const {
  std::vector<CControlUI*> found;
  if (root_) {
    root_->FindControl([&](CControlUI* c) {
      if (match(c)) found.push_back(c);
      // Answering false keeps the walk going through the whole tree, and matches are gathered on
      // the way.
      return false;
    });
  }
  return found;
}

// A listener that is already registered keeps its first subtree, and a second call with another
// one changes nothing. Without a subtree it hears every sender.
void CPaintManagerUI::AddNotifyListener(INotifyUI* listener, CControlUI* subtree) {
  if (listener == nullptr) return;
  const bool known = std::any_of(listeners_.begin(), listeners_.end(),
                                 [listener](const Listener& l) { return l.listener == listener; });
  if (!known) listeners_.push_back({listener, subtree});
}

void CPaintManagerUI::RemoveNotifyListener(INotifyUI* listener) {
  if (listener == nullptr) return;
  if (deliveryDepth_ == 0) {
    std::erase_if(listeners_, [listener](const Listener& l) { return l.listener == listener; });
    return;
  }
  // A delivery walks the list by index: the entry stays, blanked, until it ends.
  for (Listener& l : listeners_) {
    if (l.listener == listener) {
      l.listener = nullptr;
      listenersRemoved_ = true;
    }
  }
}

void CPaintManagerUI::SendNotification(CControlUI* sender, const CWideString& type, WPARAM wParam, LPARAM lParam,
                                       bool async) {
  TNotifyUI msg;
  msg.type = type;
  msg.sender = sender;
  msg.wParam = wParam;
  msg.lParam = lParam;
  SendNotification(msg, async);
}

void CPaintManagerUI::SendNotification(TNotifyUI& msg, bool async) {
  // The queued path comes before the UI thread check and touches only the queue, under its own
  // mutex. One call is posted for each message, matching DeliverQueued, which takes one at a time.
  if (async) {
    {
      std::lock_guard lock(queueMutex_);
      queued_.push_back(msg);
    }
    std::weak_ptr<CPaintManagerUI*> weak = self_;
    UiLoop::Instance().Post([weak] {
      if (auto self = weak.lock(); self && *self) (*self)->DeliverQueued();
    });
    return;
  }
  KIT_ASSERT_UI_THREAD();
  // Two counters, because they protect different things: dispatchDepth_ holds back the freeing of
  // controls and is raised for user events too, while deliveryDepth_ only keeps listeners_ from
  // shrinking under the loop.
  ++dispatchDepth_;
  ++deliveryDepth_;
  // Routed by the sender as sent, whatever a handler does to the message.
  CControlUI* const sender = msg.sender;
  // Those added by a handler hear the next notification, not this one.
  const size_t count = listeners_.size();
  for (size_t i = 0; i < count; ++i) {
    // A copy: a handler that adds a listener may move the list.
    const Listener entry = listeners_[i];
    if (entry.listener == nullptr) continue;
    // A message without a sender passes this test for every listener, including those bound to a
    // subtree.
    if (entry.subtree != nullptr && sender != nullptr && !InSubtree(sender, entry.subtree)) continue;
    entry.listener->OnNotify(msg);
  }
  // Only the outermost delivery sweeps out the blanked entries, as an outer loop may still be
  // walking the list by index.
  if (--deliveryDepth_ == 0 && listenersRemoved_) {
    listenersRemoved_ = false;
    std::erase_if(listeners_, [](const Listener& l) { return l.listener == nullptr; });
  }
  EndDispatch();
}

void CPaintManagerUI::DeliverQueued() {
  TNotifyUI msg;
  {
    // The lock ends before delivery, since a handler may queue another message and would otherwise
    // wait for itself.
    std::lock_guard lock(queueMutex_);
    if (queued_.empty()) return;
    msg = std::move(queued_.front());
    queued_.pop_front();
  }
  SendNotification(msg, false);
}

// The old control loses the focus before the new one is checked. If the new one is null, hidden,
// disabled or in another manager, the focus ends up nowhere.
void CPaintManagerUI::SetFocus(CControlUI* control) {
  if (control == focus_) return;
  if (focus_ != nullptr) {
    CControlUI* old = focus_;
    focus_ = nullptr;
    old->focused_ = false;
    TEventUI ev;
    ev.type = UiEvent::KillFocus;
    // The sender of KillFocus is the control asked for next, which may be null, not the one losing
    // the focus.
    ev.sender = control;
    old->Event(ev);
    SendNotification(old, notify::kKillFocus);
  }
  if (control != nullptr && control->GetManager() == this && control->IsVisible() && control->IsEnabled()) {
    focus_ = control;
    control->focused_ = true;
    TEventUI ev;
    ev.type = UiEvent::SetFocus;
    ev.sender = control;
    control->Event(ev);
    SendNotification(control, notify::kSetFocus);
  }
}

std::vector<CControlUI*> CPaintManagerUI::GetTabStops() const {
  return FindControls([](CControlUI* c) { return c->IsTabStop() && c->IsKeyboardEnabled() && c->IsUserReachable(); });
}

bool CPaintManagerUI::MoveFocus(bool backward) {
  const auto stops = GetTabStops();
  if (stops.empty()) return false;
  const auto at = std::find(stops.begin(), stops.end(), focus_);
  size_t i = 0;
  if (at != stops.end()) {
    i = static_cast<size_t>(at - stops.begin());
    // Wraps at both ends: with 3 stops, backward from 0 gives (0 + 3 − 1) % 3 = 2 and forward from
    // 2 gives 0. The size is added before subtracting because the index is unsigned. With no stop
    // focused, forward starts at the first and backward at the last.
    i = backward ? (i + stops.size() - 1) % stops.size() : (i + 1) % stops.size();
  } else if (backward) {
    i = stops.size() - 1;
  }
  focusMarkShown_ = true;
  if (focus_ != nullptr) InvalidateControl(focus_);
  SetFocus(stops[i]);
  // Tabbing into an edit selects its text, ready to be typed over.
  if (auto* edit = dynamic_cast<CEditUI*>(focus_)) edit->SelectAll();
  if (focus_ != nullptr) InvalidateControl(focus_);
  // False when the focus did not land on the chosen stop, for example because a focus handler
  // moved it on.
  return focus_ == stops[i];
}

// Keys are tried in a fixed order: Tab moves the focus, Escape and Return may go to the window,
// and the rest reaches the focused control. Tab with Ctrl or Alt skips the first step. A disabled
// window takes no keys at all.
bool CPaintManagerUI::DeliverKey(TEventUI event) {
  if (window_ != nullptr && !window_->IsWindowEnabled()) return false;
  if (event.type == UiEvent::KeyDown && event.key == vk::kTab && (event.keyState & (kKeyControl | kKeyAlt)) == 0) {
    return MoveFocus((event.keyState & kKeyShift) != 0);
  }
  const bool dialogKey = event.type == UiEvent::KeyDown && (event.key == vk::kEscape || event.key == vk::kReturn) &&
                         (event.keyState & (kKeyControl | kKeyAlt)) == 0;
  // The focused control keeps the dialog keys it acts on (a pushed button, an open drop-down).
  if (dialogKey && (focus_ == nullptr || !focus_->KeepsDialogKey(event.key)) && window_ != nullptr &&
      window_->OnDialogKey(event.key)) {
    return true;
  }
  if (focus_ == nullptr) return false;
  // A key has no pointer position, so the middle of the control stands in for one.
  event.mouse = focus_->GetPos().Center();
  return DeliverUserEvent(focus_, event);
}

void CPaintManagerUI::HideToolTip() {
  if (toolTipTimer_ != 0) UiLoop::Instance().RemoveTimer(toolTipTimer_);
  toolTipTimer_ = 0;
  if (toolTip_.IsEmpty()) return;
  toolTip_.Empty();
  if (surface_) surface_->Invalidate(toolTipRect_);
  toolTipRect_ = {};
  PostPaint();
}

void CPaintManagerUI::ShowToolTip(CControlUI* control) {
  toolTipTimer_ = 0;
  // The timer kept a bare pointer, so it is compared with hot_ before it is used. ReapObjects
  // clears hot_ when the control goes.
  if (control != hot_ || control == nullptr || !control->IsUserReachable()) return;
  toolTip_ = CTextResources::LookupText(control->GetToolTip());
  if (toolTip_.IsEmpty()) return;
  // Below the pointer, moved inside the window when it would reach past an edge.
  const TFontInfo& font = GetFontInfo(-1);
  const int pixels = std::max(1, Scale(font.size));
  auto& text = render::TextRenderer::Instance();
  const int pad = Scale(4);
  const int width = text.Advance(render::ToCodePoints(toolTip_), font, pixels) + 2 * pad;
  const int height = text.LineHeight(font, pixels) + 2 * pad;
  const Size client = GetClientSize();
  int left = std::min(hoverPoint_.x, client.cx - width);
  int top = hoverPoint_.y + Scale(20);
  // In a client height of 300 with the pointer at 290, a tip 20 high would end at 330 at 100
  // percent, so it moves above the pointer to 290 − 4 − 20 = 266.
  if (top + height > client.cy) top = hoverPoint_.y - Scale(4) - height;
  // The left and top edges are settled last, so a tip larger than the window still shows its
  // beginning.
  left = std::max(0, left);
  top = std::max(0, top);
  toolTipRect_ = {left, top, left + width, top + height};
  if (surface_) surface_->Invalidate(toolTipRect_);
  PostPaint();
}

void CPaintManagerUI::SetHot(CControlUI* control) {
  if (control == hot_) return;
  HideToolTip();
  if (control != nullptr && !control->GetToolTip().IsEmpty() && self_) {
    std::weak_ptr<CPaintManagerUI*> weak = self_;
    toolTipTimer_ = UiLoop::Instance().AddTimer(kToolTipDelayMs, [weak, control] {
      auto self = weak.lock();
      if (!self || !*self) return;
      // Removed when it first fires, so one hover shows the tip once.
      UiLoop::Instance().RemoveTimer((*self)->toolTipTimer_);
      (*self)->ShowToolTip(control);
    });
  }
  if (hot_ != nullptr) {
    CControlUI* old = hot_;
    // hot_ is cleared before the event, so the handler already finds no hot control.
    hot_ = nullptr;
    TEventUI ev;
    ev.type = UiEvent::MouseLeave;
    ev.sender = old;
    old->Event(ev);
  }
  if (control != nullptr) {
    hot_ = control;
    TEventUI ev;
    ev.type = UiEvent::MouseEnter;
    ev.sender = control;
    control->Event(ev);
  }
}

void CPaintManagerUI::CancelCapture() {
  // Taken out before the event is sent, so the handler sees no capture and a second call does
  // nothing.
  CControlUI* held = std::exchange(capture_, nullptr);
  if (held == nullptr) return;
  TEventUI lost;
  lost.type = UiEvent::CaptureLost;
  lost.sender = held;
  lost.mouse = hoverPoint_;
  held->Event(lost);
}

// Returns false when the event was not delivered: the target belongs to another manager, the
// window is disabled, the user cannot reach the control, or it takes no mouse. Keys go only to the
// focused control.
bool CPaintManagerUI::DeliverUserEvent(CControlUI* target, TEventUI event) {
  if (target == nullptr || target->GetManager() != this) return false;
  if (window_ != nullptr && !window_->IsWindowEnabled()) return false;
  if (!target->IsUserReachable()) return false;
  const bool mouse = event.type != UiEvent::KeyDown && event.type != UiEvent::KeyUp && event.type != UiEvent::Char;
  if (mouse && !target->IsMouseEnabled()) return false;
  if (!mouse && focus_ != target) return false;
  event.sender = target;
  // Keeps controls that a handler passes to ReleaseLater alive until EndDispatch, so the target
  // can remove itself while handling the event.
  ++dispatchDepth_;
  if (mouse) hoverPoint_ = event.mouse;
  if (event.type != UiEvent::MouseMove && event.type != UiEvent::MouseLeave && event.type != UiEvent::ScrollWheel) {
    HideToolTip();
  }
  switch (event.type) {
    case UiEvent::ButtonDown:
    case UiEvent::RightButtonDown:
      // A press may arrive with no move before it, so the hot control is set here as well. The
      // focus moves before the control sees the press.
      SetHot(target);
      if (target->IsKeyboardEnabled()) {
        // A click moves the focus without a mark.
        if (focusMarkShown_ && focus_ != nullptr) InvalidateControl(focus_);
        focusMarkShown_ = false;
        SetFocus(target);
      }
      // Only the left button captures. Until it comes up, moves over other controls do not change
      // the hot one.
      if (event.type == UiEvent::ButtonDown) capture_ = target;
      target->Event(event);
      break;
    case UiEvent::ButtonUp:
      target->Event(event);
      // Released after the event, so the control still holds the capture while it handles the
      // button coming up.
      capture_ = nullptr;
      break;
    case UiEvent::MouseMove:
      if (capture_ == nullptr) SetHot(target);
      target->Event(event);
      break;
    case UiEvent::MouseLeave:
      if (hot_ == target) SetHot(nullptr);
      break;
    default:
      target->Event(event);
      break;
  }
  EndDispatch();
  return true;
}

bool CPaintManagerUI::StartTimer(CControlUI* control, uint32_t id, uint32_t elapseMs) {
  if (control == nullptr) return false;
  // A control has one timer per id, and starting it again replaces the old one.
  StopTimer(control, id);
  std::weak_ptr<CPaintManagerUI*> weak = self_;
  timers_[{control, id}] = UiLoop::Instance().AddTimer(elapseMs, [weak, control, id] {
    auto self = weak.lock();
    // Both pointers are checked before the control is touched: the entry disappears from timers_
    // when the timer is stopped or the control is reaped.
    if (!self || !*self || !(*self)->timers_.contains({control, id})) return;
    TEventUI ev;
    ev.type = UiEvent::Timer;
    ev.sender = control;
    ev.wParam = id;
    control->Event(ev);
  });
  return true;
}

bool CPaintManagerUI::StopTimer(CControlUI* control, uint32_t id) {
  const auto it = timers_.find({control, id});
  if (it == timers_.end()) return false;
  UiLoop::Instance().RemoveTimer(it->second);
  timers_.erase(it);
  return true;
}

void CPaintManagerUI::StopTimers(CControlUI* control) {
  for (auto it = timers_.begin(); it != timers_.end();) {
    if (it->first.control == control) {
      UiLoop::Instance().RemoveTimer(it->second);
      it = timers_.erase(it);
    } else {
      ++it;
    }
  }
}

int CPaintManagerUI::AddFont(const TFontInfo& font) {
  render::TextRenderer::Instance().PrepareFont(font, std::max(1, Scale(font.size)));
  fonts_.push_back(font);
  return static_cast<int>(fonts_.size()) - 1;
}

const TFontInfo& CPaintManagerUI::GetFontInfo(int index) const {
  // Any index outside the table, such as the −1 used for tool tips, gives the default font.
  if (index < 0 || index >= static_cast<int>(fonts_.size())) return defaultFont_;
  return fonts_[static_cast<size_t>(index)];
}

void CPaintManagerUI::SetDefaultFont(const CWideString& face, int size, bool bold, bool underline, bool italic) {
  defaultFont_ = {face, size, bold, underline, italic};
  render::TextRenderer::Instance().PrepareFont(defaultFont_, std::max(1, Scale(size)));
  Invalidate();
}

void CPaintManagerUI::ReplaceFont(int index, const CWideString& face, int size, bool bold, bool underline,
                                  bool italic) {
  if (index < 0 || index >= static_cast<int>(fonts_.size())) return;
  fonts_[static_cast<size_t>(index)] = {face, size, bold, underline, italic};
  // A new face or size changes how much room text takes, so a layout is needed and not just a
  // repaint.
  NeedUpdate();
}

void CPaintManagerUI::AddStyle(const CWideString& name, const CWideString& attributes) { styles_[name] = attributes; }

CWideString CPaintManagerUI::LookupStyle(const CWideString& name) const {
  const auto it = styles_.find(name);
  return it == styles_.end() ? CWideString() : it->second;
}

void CPaintManagerUI::ApplyStyle(CControlUI* control, const CWideString& name) {
  constexpr int kMaxStyleSteps = 256;
  if (control == nullptr) return;
  // A style may name other styles, which come back here through ApplyAttributeList. An empty chain
  // marks the outermost call and starts the count anew.
  if (activeStyles_.empty()) {
    styleSteps_ = 0;
  } else if (styleFault_) {
    return;  // the expansion under way is already broken: stop it
  }
  // If "a" uses "b" and "b" uses "a", the second "a" is caught here and the fault names the chain
  // "a" -> "b" -> "a".
  if (std::find(activeStyles_.begin(), activeStyles_.end(), name) != activeStyles_.end()) {
    CWideString chain;
    for (const CWideString& s : activeStyles_) chain += u"\"" + s + u"\" -> ";
    styleFault_ = u"style \"" + name + u"\" uses itself (" + chain + u"\"" + name + u"\")";
    return;
  }
  // Counts every style applied in one expansion, not just the depth. Nine styles that each name
  // the next one twice would take 511 steps without any cycle, and they stop here too.
  if (++styleSteps_ > kMaxStyleSteps) {
    styleFault_ = u"styles nest too deeply at style \"" + name + u"\"";
    return;
  }
  activeStyles_.push_back(name);
  control->ApplyAttributeList(LookupStyle(name));
  activeStyles_.pop_back();
}

std::optional<CWideString> CPaintManagerUI::TakeStyleFault() { return std::exchange(styleFault_, std::nullopt); }

void CPaintManagerUI::AddDefaultAttributeList(const CWideString& controlClass, const CWideString& attributes) {
  // Kept both as text and already parsed, so GetDefaultAttributes can hand out the pairs without
  // reading the list again. A class name is found whatever its case.
  defaultAttributes_[controlClass.Lower()] = {attributes, ParseAttributeList(attributes)};
}

CWideString CPaintManagerUI::GetDefaultAttributeList(const CWideString& controlClass) const {
  const auto it = defaultAttributes_.find(controlClass.Lower());
  return it == defaultAttributes_.end() ? CWideString() : it->second.list;
}

const std::vector<std::pair<CWideString, CWideString>>* CPaintManagerUI::GetDefaultAttributes(
    const CWideString& controlClass) const {
  if (defaultAttributes_.empty()) return nullptr;
  CWideString lowered;
  const auto it = defaultAttributes_.find(LowercaseName(controlClass, lowered));
  return it == defaultAttributes_.end() ? nullptr : &it->second.pairs;
}

Size CPaintManagerUI::GetClientSize() const {
  if (window_ != nullptr) return window_->GetClientSize();
  // Without a window, layout works from the initial size.
  return GetInitialSize();
}

void CPaintManagerUI::NeedUpdate() {
  KIT_ASSERT_UI_THREAD();
  updateNeeded_ = true;
  Invalidate();
}

void CPaintManagerUI::Invalidate() {
  KIT_ASSERT_UI_THREAD();
  if (surface_) surface_->InvalidateAll();
  PostPaint();
}

void CPaintManagerUI::InvalidateControl(CControlUI* control) {
  KIT_ASSERT_UI_THREAD();
  // A control out of sight shows nothing that could have changed.
  if (surface_ && control != nullptr && control->IsVisible()) surface_->Invalidate(render::PaintBounds(*control));
  PostPaint();
}

void CPaintManagerUI::SetInitialSize(Size size) {
  initialSize_ = size;
  if (window_ != nullptr && desktop::GetPresenter() != nullptr) {
    GetSurface().PrepareMemory(GetInitialSize());
    // Once the presenter has the window prepared ahead, DeferInit may hold back work until the
    // first frame.
    if (firstLayout_ && desktop::GetPresenter()->PrepareWindow(*this, GetInitialSize())) firstFrameAhead_ = true;
  }
}

render::WindowSurface& CPaintManagerUI::GetSurface() {
  if (!surface_) surface_ = std::make_unique<render::WindowSurface>();
  return *surface_;
}

CControlUI* CPaintManagerUI::FindControlAt(Point pt) const {
  if (!root_) return nullptr;
  // An open drop-down lies over everything else: its rows, and between and
  // beside them (its scroll bar) the combo itself. Rows scrolled out of its
  // box are not there.
  for (CComboUI* combo : GetOpenDropDowns()) {
    if (!combo->GetDropBox().Contains(pt)) continue;
    for (int i = 0; i < combo->GetCount(); ++i) {
      CControlUI* row = combo->GetItemAt(i);
      if (row->IsVisible() && row->IsMouseEnabled() && row->GetPos().Contains(pt)) return row;
    }
    return combo;
  }
  // Children are tried from last to first, and the deepest match wins. A control that takes no
  // mouse gives null, so the search goes on to siblings beneath it. A combo is not entered, since
  // its rows are reached only through the open drop-down above.
  std::function<CControlUI*(CControlUI*)> hit = [&](CControlUI* c) -> CControlUI* {
    if (!c->IsVisible()) return nullptr;
    auto* box = dynamic_cast<CContainerUI*>(c);
    if (box != nullptr && dynamic_cast<CComboUI*>(c) == nullptr) {
      for (int i = box->GetCount() - 1; i >= 0; --i) {
        CControlUI* child = box->GetItemAt(i);
        // Floating children may lie outside their parent; the others are clipped by it.
        if (!child->IsFloat() && !c->GetPos().Contains(pt)) continue;
        if (CControlUI* found = hit(child)) return found;
      }
    }
    return c->GetPos().Contains(pt) && c->IsMouseEnabled() ? c : nullptr;
  };
  return hit(root_.get());
}

void CPaintManagerUI::DropDownOpened(CComboUI* combo, bool open) {
  // Removed first in either case, so a combo is never listed twice and opening it again puts it
  // last.
  std::erase(openDropDowns_, combo);
  if (open) openDropDowns_.push_back(combo);
}

std::vector<CComboUI*> CPaintManagerUI::GetOpenDropDowns() const {
  std::vector<CComboUI*> open;
  for (CComboUI* combo : openDropDowns_) {
    if (combo->GetManager() == this && combo->IsDropDownOpen() && combo->IsVisible()) open.push_back(combo);
  }
  return open;
}

void CPaintManagerUI::PostPaint() {
  // Many changes in one turn of the loop share a single paint. Paint clears the flag at its start,
  // so a change made while painting posts another.
  if (repaintPosted_ || !self_) return;
  repaintPosted_ = true;
  std::weak_ptr<CPaintManagerUI*> weak = self_;
  UiLoop::Instance().Post([weak] {
    if (auto self = weak.lock(); self && *self) (*self)->Paint();
  });
}

void CPaintManagerUI::LayoutIfNeeded() {
  KIT_ASSERT_UI_THREAD();
  if (!root_ || !(updateNeeded_ || root_->IsLayoutNeeded())) return;
  // Cleared before the layout runs, so a request made during it is kept for the next one.
  updateNeeded_ = false;
  const Size client = GetClientSize();
  root_->SetPos({0, 0, client.cx, client.cy});
}

bool CPaintManagerUI::DeferInit(CControlUI* control, std::function<void()> init) {
  KIT_ASSERT_UI_THREAD();
  // True means the init was kept for the first frame. False means nothing was kept and the caller
  // still has its work to do, as after the first layout.
  if (!firstFrameAhead_ || !firstLayout_ || control == nullptr) return false;
  deferredInits_.emplace_back(control, std::move(init));
  return true;
}

void CPaintManagerUI::RunDeferredInits(bool shownOnly) {
  const auto shown = [](const CControlUI* c) {
    for (; c != nullptr; c = c->GetParent()) {
      if (!c->IsVisible()) return false;
    }
    return true;
  };
  // An init may build controls that keep inits of their own: those run in the same pass.
  for (size_t i = 0; i < deferredInits_.size();) {
    if (shownOnly && !shown(deferredInits_[i].first)) {
      ++i;
      continue;
    }
    // Moved out and erased before it runs, because an init may add entries and so move the
    // vector's storage. After the erase, i already points at the next entry.
    const std::function<void()> init = std::move(deferredInits_[i].second);
    deferredInits_.erase(deferredInits_.begin() + static_cast<std::ptrdiff_t>(i));
    init();
  }
}

void CPaintManagerUI::Paint() {
  repaintPosted_ = false;
  if (!root_) return;
  // The first-layout flag stays set, so "windowinit" waits until the window is visible.
  if (window_ != nullptr && !window_->IsWindowVisible()) return;  // painted when shown
  if (firstLayout_ && !deferredInits_.empty()) {
    // The parts in sight are built for the first frame; the others, and
    // "windowinit" (which starts what the window does), follow it.
    RunDeferredInits(true);
    LayoutIfNeeded();
    desktop::PresentWindow(*this);
    // Cleared before the remaining inits, so DeferInit accepts nothing more and controls they
    // build are not left waiting.
    firstLayout_ = false;
    ConfirmFaces();
    RunDeferredInits(false);
    SendNotification(root_.get(), notify::kWindowInit);
    return;
  }
  LayoutIfNeeded();
  const bool first = firstLayout_;
  if (firstLayout_) {
    // Cleared before the notification: a handler may open a modal dialog whose loop paints this
    // window again, and "windowinit" must not go out twice.
    firstLayout_ = false;
    SendNotification(root_.get(), notify::kWindowInit);
  }
  desktop::PresentWindow(*this);
  if (first) ConfirmFaces();
}

void CPaintManagerUI::ConfirmFaces() {
  // Drawn with a face the font configuration no longer gives: every window is laid out and drawn again.
  if (!render::TextRenderer::Instance().ConfirmCachedFaces()) return;
  std::vector<CPaintManagerUI*> managers;
  {
    std::lock_guard lock(G().mutex);
    managers = G().managers;
  }
  for (CPaintManagerUI* m : managers) m->NeedUpdate();
}

void CPaintManagerUI::SetScale(int percent) {
  if (percent <= 0 || percent == scale_) return;
  const int old = scale_;
  // Set before the resize, so a layout caused by it already uses the new scale. The size follows
  // the ratio of the two: 800 wide at 100 percent becomes 1200 at 150, and goes back to 800.
  scale_ = percent;
  if (window_ != nullptr) {
    const Size c = window_->GetClientSize();
    window_->ResizeClient({c.cx * percent / old, c.cy * percent / old});
  }
  NeedUpdate();
}

void CPaintManagerUI::SetScaleForAll(int percent) {
  std::vector<CPaintManagerUI*> managers;
  {
    std::lock_guard lock(G().mutex);
    // Stored for managers created later, while those alive now are rescaled from the copied list.
    G().scaleAll = percent;
    managers = G().managers;
  }
  for (CPaintManagerUI* m : managers) m->SetScale(percent);
}

int CPaintManagerUI::GetScaleForAll() {
  std::lock_guard lock(G().mutex);
  return G().scaleAll;
}

bool CPaintManagerUI::ScaleForWideScreen() {
  if (GetScreenMetrics().fullScreenClientWidth <= 2560) return false;
  SetScaleForAll(150);
  return true;
}

bool CPaintManagerUI::ScaleToScreen(Size designed) {
  if (ScaleForWideScreen()) return true;
  // Below half the skin's size text is no longer legible: the window then
  // stays larger than the work area and the window manager clips it.
  constexpr int kSmallestFit = 50;
  const Rect work = GetScreenMetrics().workArea;
  // Unknown sizes and windows that already fit return false and leave the scale alone.
  if (designed.cx <= 0 || designed.cy <= 0 || work.Width() <= 0 || work.Height() <= 0) return false;
  if (designed.cx <= work.Width() && designed.cy <= work.Height()) return false;
  // Rounded down, so the scaled size never passes the work area.
  const int percent = std::min(work.Width() * 100 / designed.cx, work.Height() * 100 / designed.cy);
  SetScaleForAll(std::max(kSmallestFit, percent));
  return true;
}

// Owns the control until a later turn of the loop, so code still running on it can return first.
void CPaintManagerUI::ReleaseLater(std::unique_ptr<CControlUI> control) {
  released_.push_back(std::move(control));
  std::weak_ptr<CPaintManagerUI*> weak = self_;
  UiLoop::Instance().Post([weak] {
    if (auto self = weak.lock(); self && *self) (*self)->FlushReleased();
  });
}

void CPaintManagerUI::EndDispatch() {
  // A flush that ran while a handler was still busy (a nested loop of a modal
  // dialog) left the controls alone: they go once the outermost handler is done.
  if (--dispatchDepth_ > 0 || released_.empty()) return;
  std::weak_ptr<CPaintManagerUI*> weak = self_;
  UiLoop::Instance().Post([weak] {
    if (auto self = weak.lock(); self && *self) (*self)->FlushReleased();
  });
}

void CPaintManagerUI::FlushReleased() {
  if (dispatchDepth_ > 0) return;  // still inside a handler: EndDispatch flushes later
  // Moved to a local before anything is destroyed, since a destructor may call ReleaseLater and
  // would change the vector being cleared.
  auto released = std::move(released_);
  released_.clear();
  released.clear();
}

// Drops what the manager still holds on a control that is going, and on what lies beneath it. It
// has to run while the parent links are intact, because InSubtree climbs them. Focus and hot are
// cleared without events here, unlike in ControlHidden.
void CPaintManagerUI::ReapObjects(CControlUI* control) {
  if (control == nullptr) return;
  std::erase_if(openDropDowns_, [control](CComboUI* combo) { return static_cast<CControlUI*>(combo) == control; });
  if (focus_ && InSubtree(focus_, control)) focus_ = nullptr;
  if (hot_ && InSubtree(hot_, control)) {
    hot_ = nullptr;
    HideToolTip();
  }
  if (capture_ && InSubtree(capture_, control)) capture_ = nullptr;
  for (auto it = timers_.begin(); it != timers_.end();) {
    if (InSubtree(it->first.control, control)) {
      UiLoop::Instance().RemoveTimer(it->second);
      it = timers_.erase(it);
    } else {
      ++it;
    }
  }
  {
    std::lock_guard lock(queueMutex_);
    for (auto& msg : queued_) {
      // The message stays in the queue without its sender, so the listeners still hear it but get
      // no dangling pointer.
      if (msg.sender && InSubtree(msg.sender, control)) msg.sender = nullptr;
    }
  }
  // A removed page or panel that still listens would be called after it is gone.
  control->FindControl([this](CControlUI* c) {
    if (auto* listener = dynamic_cast<INotifyUI*>(c)) RemoveNotifyListener(listener);
    ControlDetached(c);
    return false;
  });
}

void CPaintManagerUI::ControlHidden(CControlUI* control) {
  // The control lives on, so it goes through SetFocus and SetHot and is told that it lost the
  // focus or the pointer.
  if (focus_ && InSubtree(focus_, control)) SetFocus(nullptr);
  if (hot_ && InSubtree(hot_, control)) SetHot(nullptr);  // the pointer has left it
  if (capture_ && InSubtree(capture_, control)) capture_ = nullptr;
}

void CPaintManagerUI::StopAllTimers() {
  for (auto& [key, id] : timers_) UiLoop::Instance().RemoveTimer(id);
  timers_.clear();
  HideToolTip();
}

void CPaintManagerUI::SetResourcePath(const CWideString& path) {
  std::lock_guard lock(G().mutex);
  G().resourcePath = path;
}

CWideString CPaintManagerUI::GetResourcePath() {
  std::lock_guard lock(G().mutex);
  return G().resourcePath;
}

CWideString CPaintManagerUI::GetModuleFolder() { return platform::ModuleFolder(); }

void CPaintManagerUI::SetScreenMetrics(const ScreenMetrics& metrics) {
  std::lock_guard lock(G().mutex);
  G().screen = metrics;
}

void CPaintManagerUI::SetScreenMetricsPending(std::function<void()> await) {
  std::lock_guard lock(G().mutex);
  G().screenPending = std::move(await);
}

ScreenMetrics CPaintManagerUI::GetScreenMetrics() {
  std::function<void()> pending;
  if (IsUiThread()) {
    std::lock_guard lock(G().mutex);
    // Taken out under the lock and run outside it, once and only on the UI thread. It may then
    // call SetScreenMetrics, which locks the same mutex. Other threads get the metrics stored so
    // far.
    pending = std::exchange(G().screenPending, nullptr);
  }
  if (pending) pending();
  std::lock_guard lock(G().mutex);
  return G().screen;
}

void CPaintManagerUI::WhenScreenKnown(std::function<void()> then) {
  KIT_ASSERT_UI_THREAD();
  {
    std::lock_guard lock(G().mutex);
    // The test and the push share one lock, so ScreenKnown cannot empty the list between them and
    // leave this callback behind.
    if (G().screenPending) {
      G().whenScreenKnown.push_back(std::move(then));
      return;
    }
  }
  then();
}

void CPaintManagerUI::ScreenKnown() {
  std::vector<std::function<void()>> waiting;
  {
    std::lock_guard lock(G().mutex);
    // Cleared before the callbacks run, so one that calls WhenScreenKnown again is served at once.
    G().screenPending = nullptr;
    waiting.swap(G().whenScreenKnown);
  }
  for (auto& then : waiting) then();
}

int CPaintManagerUI::MessageLoop() { return UiLoop::Instance().Run(); }

namespace {
// Counts the quit requests of the whole process. It is atomic, so it can be read from any thread.
std::atomic<size_t> gQuitMessages{0};
}  // namespace

void CPaintManagerUI::PostQuitMessage(int code) {
  ++gQuitMessages;
  UiLoop::Instance().Quit(code);
}

size_t CPaintManagerUI::QuitMessageCount() { return gQuitMessages.load(); }

void CPaintManagerUI::Term() {
  CTextResources::Clear();
  std::lock_guard lock(G().mutex);
  // Only the texts and the common scale go back to their start. The resource path, the screen
  // metrics and the list of managers stay.
  G().scaleAll = 100;
}

}  // namespace kit
