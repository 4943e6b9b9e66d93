/*
 * Operates a window's controls by name or point as a user would, and reads their state back.
 * Actions find the control, bring the layout up to date where its position counts, and send events
 * through the paint manager; once the pointer is captured, moves and releases go straight to the
 * control. They return false when the control is not found or refuses the event. ModalAnswers runs
 * prepared scripts on modal windows as they open, using a driver for each, and
 * NotificationRecorder keeps the notifications a manager sends.
 */
#include "kit/testing/UiDriver.h"

namespace kit::testing {

namespace {

// Only windows built on WindowImplBase give access to their paint manager here; another kind
// throws, so a driver is never left without one.
CPaintManagerUI& ManagerOf(CWindowWnd& window) {
  auto* skin = dynamic_cast<WindowImplBase*>(&window);
  if (skin == nullptr) throw std::runtime_error("not a skin window");
  return skin->GetPaintManager();
}

TEventUI MakeEvent(UiEvent type, Point at) {
  TEventUI ev;
  ev.type = type;
  ev.mouse = at;
  return ev;
}

}  // namespace

// The driver keeps a plain pointer to the window's manager and so must not be used after the
// window is gone.
UiDriver::UiDriver(CWindowWnd& window) : manager_(&ManagerOf(window)) {}

// The shared path for clicks: focus, layout, move, press, release. A null control gives false,
// which lets callers pass on a failed search unchecked.
bool UiDriver::Press(CControlUI* control, UiEvent down, UiEvent up) {
  if (control == nullptr) return false;
  // A click in a window gives that window the focus (a popup loses it).
  if (CWindowWnd* w = manager_->GetWindow(); w != nullptr && w->IsWindow()) SetFocusWindow(w->GetWindowHandle());
  // Layout runs before GetPos, or the centre could come from an outdated position.
  manager_->LayoutIfNeeded();
  const Point at = control->GetPos().Center();
  if (!manager_->DeliverUserEvent(control, MakeEvent(UiEvent::MouseMove, at))) return false;
  if (!manager_->DeliverUserEvent(control, MakeEvent(down, at))) return false;
  // The press may have hidden or disabled it; the release still goes to it, as
  // the pointer is captured.
  if (control->GetManager() == manager_) {
    TEventUI release = MakeEvent(up, at);
    // Event is called directly instead of through DeliverUserEvent, so the sender is filled in by
    // hand.
    release.sender = control;
    control->Event(release);
  }
  // Cleared only if this control still has the capture, so one that a handler gave to another
  // control is kept.
  if (manager_->GetCapture() == control) manager_->SetCapture(nullptr);
  return true;
}

bool UiDriver::Click(const CWideString& name) { return Press(Find(name), UiEvent::ButtonDown, UiEvent::ButtonUp); }

bool UiDriver::RightClick(const CWideString& name) {
  return Press(Find(name), UiEvent::RightButtonDown, UiEvent::RightButtonUp);
}

bool UiDriver::Hover(const CWideString& name) {
  CControlUI* c = Find(name);
  if (c == nullptr) return false;
  manager_->LayoutIfNeeded();
  return manager_->DeliverUserEvent(c, MakeEvent(UiEvent::MouseMove, c->GetPos().Center()));
}

bool UiDriver::Leave(const CWideString& name) {
  CControlUI* c = Find(name);
  // Only the control under the pointer can be left, so a Hover on it usually comes first.
  if (c == nullptr || manager_->GetHot() != c) return false;
  manager_->SetHot(nullptr);
  return true;
}

bool UiDriver::Wheel(const CWideString& name, bool down) {
  CControlUI* c = Find(name);
  if (c == nullptr) return false;
  TEventUI ev = MakeEvent(UiEvent::ScrollWheel, c->GetPos().Center());
  // wParam carries the direction: 1 for down, 0 for up.
  ev.wParam = down ? 1 : 0;
  return manager_->DeliverUserEvent(c, ev);
}

bool UiDriver::Focus(const CWideString& name) {
  CControlUI* c = Find(name);
  if (!Press(c, UiEvent::ButtonDown, UiEvent::ButtonUp)) return false;
  // A click can be accepted without the focus moving, so the result is checked against the
  // manager.
  return manager_->GetFocus() == c;
}

bool UiDriver::Type(const CWideString& name, const CWideString& text, bool leave) {
  auto* edit = dynamic_cast<CEditUI*>(Find(name));
  // The End key puts the caret behind the existing text, so the new text is appended; Replace is
  // the way to overwrite it.
  if (edit == nullptr || !Focus(name) || !PressKey(vk::kEnd)) return false;
  // When a character is refused, the edit keeps the focus even if `leave` is set.
  if (!TypeChars(text)) return false;
  if (leave) Blur();
  return true;
}

// The key's release is sent whether or not the press was taken, but only the press decides the
// result.
bool UiDriver::PressKey(char16_t key, uint32_t keyState) {
  TEventUI ev = MakeEvent(UiEvent::KeyDown, {});
  ev.key = key;
  ev.keyState = keyState;
  const bool taken = manager_->DeliverKey(ev);
  ev.type = UiEvent::KeyUp;
  manager_->DeliverKey(ev);
  return taken;
}

bool UiDriver::TypeChars(const CWideString& text) {
  for (size_t i = 0; i < text.GetLength(); ++i) {
    TEventUI ev = MakeEvent(UiEvent::Char, {});
    ev.key = text[i];
    // Stops at the first refused character; those before it stay typed.
    if (!manager_->DeliverKey(ev)) return false;
  }
  return true;
}

// A drag that does not move: press, move and release all happen at `at`, which goes into the
// events as it is and is not relative to the control.
bool UiDriver::ClickAt(const CWideString& name, Point at, uint32_t keyState) { return Drag(name, at, at, keyState); }

bool UiDriver::Drag(const CWideString& name, Point from, Point to) { return Drag(name, from, to, 0); }

bool UiDriver::Drag(const CWideString& name, Point from, Point to, uint32_t keyState) {
  CControlUI* control = Find(name);
  if (control == nullptr) return false;
  if (CWindowWnd* w = manager_->GetWindow(); w != nullptr && w->IsWindow()) SetFocusWindow(w->GetWindowHandle());
  manager_->LayoutIfNeeded();
  TEventUI ev = MakeEvent(UiEvent::ButtonDown, from);
  ev.keyState = keyState;
  if (!manager_->DeliverUserEvent(control, ev)) return false;
  // The pointer is captured: the move and the release go to the control.
  for (UiEvent type : {UiEvent::MouseMove, UiEvent::ButtonUp}) {
    // Checked before each event, since the handler of the move may remove the control before the
    // release.
    if (control->GetManager() != manager_) break;
    ev = MakeEvent(type, to);
    ev.keyState = keyState;
    ev.sender = control;
    control->Event(ev);
  }
  if (manager_->GetCapture() == control) manager_->SetCapture(nullptr);
  return true;
}

// Unlike Drag, this picks the control from the point, so the layout must be current before the
// search. `from` alone decides the control; `to` may lie outside it.
bool UiDriver::DragPoint(Point from, Point to) {
  manager_->LayoutIfNeeded();
  CControlUI* control = manager_->FindControlAt(from);
  if (control == nullptr) return false;
  if (CWindowWnd* w = manager_->GetWindow(); w != nullptr && w->IsWindow()) SetFocusWindow(w->GetWindowHandle());
  if (!manager_->DeliverUserEvent(control, MakeEvent(UiEvent::MouseMove, from))) return false;
  if (!manager_->DeliverUserEvent(control, MakeEvent(UiEvent::ButtonDown, from))) return false;
  // The pointer is captured: the move and the release go to the control.
  for (UiEvent type : {UiEvent::MouseMove, UiEvent::ButtonUp}) {
    if (control->GetManager() != manager_) break;
    TEventUI ev = MakeEvent(type, to);
    ev.sender = control;
    control->Event(ev);
  }
  if (manager_->GetCapture() == control) manager_->SetCapture(nullptr);
  return true;
}

bool UiDriver::WheelPoint(Point at, bool down) {
  manager_->LayoutIfNeeded();
  CControlUI* control = manager_->FindControlAt(at);
  if (control == nullptr) return false;
  TEventUI ev = MakeEvent(UiEvent::ScrollWheel, at);
  ev.wParam = down ? 1 : 0;
  return manager_->DeliverUserEvent(control, ev);
}

// An empty result means either that nothing has the focus or that the focused control has no name.
CWideString UiDriver::FocusName() const {
  CControlUI* focus = manager_->GetFocus();
  return focus != nullptr ? focus->GetName() : CWideString();
}

bool UiDriver::Replace(const CWideString& name, const CWideString& text, bool leave) {
  auto* edit = dynamic_cast<CEditUI*>(Find(name));
  if (edit == nullptr || !Focus(name)) return false;
  // The text is replaced in one call with no key events. With `leave`, the focus is given up even
  // if the replacement was refused, unlike in Type.
  const bool done = edit->UserReplaceText(text);
  if (leave) Blur();
  return done;
}

bool UiDriver::Backspace(const CWideString& name) {
  auto* edit = dynamic_cast<CEditUI*>(Find(name));
  // The edit must have the focus already; it is not clicked here, so the caret stays where earlier
  // steps put it.
  if (edit == nullptr || manager_->GetFocus() != edit) return false;
  return PressKey(vk::kBack);
}

bool UiDriver::Select(const CWideString& comboName, int index) {
  auto* combo = dynamic_cast<CComboUI*>(Find(comboName));
  if (combo == nullptr) return false;
  // An open list is not clicked again, so the call also works after the combo was opened by other
  // means.
  if (!combo->IsDropDownOpen() && !Press(combo, UiEvent::ButtonDown, UiEvent::ButtonUp)) return false;
  CControlUI* row = combo->GetItemAt(index);
  if (row == nullptr || !Press(row, UiEvent::ButtonDown, UiEvent::ButtonUp)) {
    // The list is closed again on failure, so that it does not stay open over the steps that
    // follow.
    combo->SetDropDownOpen(false);
    return false;
  }
  // The click may be accepted without changing the selection, so the outcome is compared with the
  // index.
  return combo->GetCurrentSelection() == index;
}

// Moves the slider by values carried in the events instead of by pointer positions: every event
// has the same point, and hasValue marks `value` as set.
bool UiDriver::DragSlider(const CWideString& name, int value, int steps) {
  auto* slider = dynamic_cast<CSliderUI*>(Find(name));
  if (slider == nullptr) return false;
  manager_->LayoutIfNeeded();
  const Point at = slider->GetPos().Center();
  const int from = slider->GetValue();
  TEventUI down = MakeEvent(UiEvent::ButtonDown, at);
  down.hasValue = true;
  down.value = from;
  if (!manager_->DeliverUserEvent(slider, down)) return false;
  // At least one step, which also keeps the division below from dividing by zero.
  steps = std::max(1, steps);
  for (int i = 1; i <= steps; ++i) {
    TEventUI move = MakeEvent(UiEvent::MouseMove, at);
    move.hasValue = true;
    // Multiplying before dividing spreads the rounding: from 10 to 20 in 4 steps gives 12, 15, 17
    // and 20, so the last move hits the target exactly.
    move.value = from + (value - from) * i / steps;
    slider->Event(move);  // captured: the moves go to the slider
  }
  TEventUI up = MakeEvent(UiEvent::ButtonUp, at);
  up.hasValue = true;
  up.value = value;
  slider->Event(up);
  manager_->SetCapture(nullptr);
  return true;
}

namespace {

// Gives null when the name is not that of a list, which Press and the callers' own checks turn
// into false.
CControlUI* RowOf(const UiDriver& d, const CWideString& listName, int index) {
  auto* list = dynamic_cast<CListUI*>(d.Find(listName));
  return list != nullptr ? list->GetItemAt(index) : nullptr;
}

}  // namespace

bool UiDriver::SelectItem(const CWideString& listName, int index) {
  return Press(RowOf(*this, listName, index), UiEvent::ButtonDown, UiEvent::ButtonUp);
}

bool UiDriver::RightClickItem(const CWideString& listName, int index) {
  return Press(RowOf(*this, listName, index), UiEvent::RightButtonDown, UiEvent::RightButtonUp);
}

bool UiDriver::WheelItem(const CWideString& listName, int index, bool down) {
  CControlUI* row = RowOf(*this, listName, index);
  if (row == nullptr) return false;
  manager_->LayoutIfNeeded();
  TEventUI ev = MakeEvent(UiEvent::ScrollWheel, row->GetPos().Center());
  ev.wParam = down ? 1 : 0;
  return manager_->DeliverUserEvent(row, ev);
}

bool UiDriver::ExpandItem(const CWideString& treeName, int index, bool expand) {
  auto* node = dynamic_cast<CTreeNodeUI*>(RowOf(*this, treeName, index));
  // The folder button is clicked to switch the state, so a node already in the wanted state is
  // left alone; false then means that nothing was clicked.
  if (node == nullptr || node->IsExpanded() == expand) return false;
  return Press(node->GetFolderButton(), UiEvent::ButtonDown, UiEvent::ButtonUp);
}

// A menu is a window with its own paint manager, so a second driver is made for it. The first
// visible window of the class decides the result; later ones are not tried.
bool UiDriver::PickMenuEntry(const CWideString& windowClass, const CWideString& item) {
  for (HWND handle : GetZOrder()) {
    CWindowWnd* w = CWindowWnd::FromHandle(handle);
    if (w == nullptr || !w->IsWindowVisible() || !w->GetWindowClassName().EqualsNoCase(windowClass)) continue;
    CPaintManagerUI* manager = PaintManagerOf(handle);
    if (manager == nullptr) return false;
    UiDriver driver(*manager);
    return driver.Click(item);
  }
  return false;
}

// These readers use what Get returns without a null check and so rely on it to deliver a control.
CWideString UiDriver::Text(const CWideString& name) const { return Get(name)->GetText(); }
bool UiDriver::Visible(const CWideString& name) const { return Get(name)->IsVisible(); }
bool UiDriver::Enabled(const CWideString& name) const { return Get(name)->IsEnabled(); }
bool UiDriver::Reachable(const CWideString& name) const { return Get(name)->IsUserReachable(); }
bool UiDriver::Checked(const CWideString& name) const { return Get<COptionUI>(name)->IsSelected(); }
Color UiDriver::BkColor(const CWideString& name) const { return Get(name)->GetBkColor(); }
int UiDriver::Value(const CWideString& name) const { return Get<CProgressUI>(name)->GetValue(); }
CWideString UiDriver::UserData(const CWideString& name) const { return Get(name)->GetUserData(); }

CWideString UiDriver::Image(const CWideString& name) const {
  CControlUI* c = Get(name);
  // A button answers with its normal-state image, even when that is empty; other controls answer
  // with their background image.
  if (auto* b = dynamic_cast<CButtonUI*>(c)) return b->GetNormalImage();
  return c->GetBkImage();
}

int UiDriver::Selection(const CWideString& name) const {
  auto* owner = dynamic_cast<IListOwnerUI*>(Get(name));
  // Throws instead of returning a number, so that a wrong control cannot be mistaken for a
  // selection.
  if (owner == nullptr) throw std::runtime_error("not a list or combo: " + name.ToUtf8());
  return owner->GetCurrentSelection();
}

// ---- ModalAnswers ----

ModalAnswers::ModalAnswers() {
  // The observer holds `this`, so the object must stay at its address while it is installed; the
  // destructor takes it out.
  CWindowWnd::SetModalObserver([this](CWindowWnd& w) { Answer(w); });
}

ModalAnswers::~ModalAnswers() { CWindowWnd::SetModalObserver(nullptr); }

void ModalAnswers::Add(const CWideString& className, Script script) {
  // Each script serves one window. Several for the same class are used in the order they were
  // added.
  scripts_.emplace_back(className, std::move(script));
}

void ModalAnswers::ClickIn(const CWideString& className, const CWideString& button) {
  // The button's name is captured by value, because the script runs later, when the window opens.
  Add(className, [button](UiDriver& d, CWindowWnd&) { d.Click(button); });
}

size_t ModalAnswers::Pending() const { return scripts_.size(); }

void ModalAnswers::Answer(CWindowWnd& window) {
  const CWideString cls = window.GetWindowClassName();
  // Recorded before anything is decided, so windows that are let run and unanswered ones are
  // listed too.
  seen_.push_back(cls);
  for (const CWideString& running : letRun_) {
    if (running.EqualsNoCase(cls)) return;
  }
  auto* skin = dynamic_cast<WindowImplBase*>(&window);
  for (auto it = scripts_.begin(); skin != nullptr && it != scripts_.end(); ++it) {
    if (!it->first.EqualsNoCase(cls)) continue;
    // The script is moved out and erased before it runs: it may open another modal window, which
    // enters Answer again and changes `scripts_`, making `it` invalid.
    Script script = std::move(it->second);
    scripts_.erase(it);
    UiDriver driver(skin->GetPaintManager());
    script(driver, window);
    return;
  }
  // A window with no script, or one that is not a skin window, is noted and closed, so its modal
  // loop does not wait for input that will never come.
  unanswered_.push_back(cls);
  window.Close(2);
}

// ---- NotificationRecorder ----

NotificationRecorder::NotificationRecorder(CPaintManagerUI& manager)
    : manager_(&manager), window_(manager.GetWindow() != nullptr ? manager.GetWindow()->GetWindowHandle() : 0) {
  manager_->AddNotifyListener(this);
}

NotificationRecorder::~NotificationRecorder() {
  // The manager goes with its window, so it is touched only while the handle still leads to one. A
  // manager without a window has to outlive the recorder.
  if (window_ == 0 || CWindowWnd::FromHandle(window_) != nullptr) manager_->RemoveNotifyListener(this);
}

void NotificationRecorder::OnNotify(TNotifyUI& msg) {
  // The sender's name is stored instead of its pointer, as the control may be gone by the time the
  // entries are read. No sender gives an empty name.
  entries_.push_back({msg.type, msg.sender ? msg.sender->GetName() : CWideString(), msg.wParam, msg.lParam});
}

std::vector<std::string> NotificationRecorder::Lines() const {
  std::vector<std::string> lines;
  // A notification "click" from "ok" reads "click:ok"; the two parameters are kept in the entry
  // but not shown.
  for (const auto& e : entries_) lines.push_back(e.type.ToUtf8() + ":" + e.sender.ToUtf8());
  return lines;
}

std::vector<std::string> NotificationRecorder::Lines(const CWideString& type) const {
  std::vector<std::string> lines;
  for (const auto& e : entries_) {
    if (e.type == type) lines.push_back(e.type.ToUtf8() + ":" + e.sender.ToUtf8());
  }
  return lines;
}

}  // namespace kit::testing
