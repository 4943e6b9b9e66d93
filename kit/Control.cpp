/*
 * Implements what controls share: state, geometry, skin attributes, tree links and event delivery.
 * Setters store a value and then ask the window for a repaint through Invalidate or for a new
 * layout through RequestLayout, which marks the whole parent chain. Skin attributes come in by
 * SetAttribute, singly or from a list, and end in the virtual ApplyAttribute, where a derived kind
 * takes its own names first. Events pass the delegates before OnControlEvent, which hands mouse
 * and wheel input up to the parent. manager_ is null until SetManager attaches the control, so
 * calls to the window are guarded and values can be set beforehand.
 */
#include "kit/Control.h"

#include <algorithm>
#include <utility>

#include "kit/AttributeList.h"
#include "kit/PaintManager.h"
#include "kit/TextResources.h"
#include "kit/ThreadCheck.h"

namespace kit {

CControlUI::CControlUI() = default;

CControlUI::~CControlUI() {
  // The derived parts are already destroyed here, so a virtual call on this object made from
  // ReapObjects would reach the CControlUI version.
  if (manager_) manager_->ReapObjects(this);
}

void CControlUI::SetName(const CWideString& name) {
  KIT_ASSERT_UI_THREAD();
  if (name_ == name) return;
  // The control already answers to the new name when the window hears of the change, so the old
  // one has to be passed along.
  const CWideString old = std::exchange(name_, name);
  if (manager_) manager_->ControlRenamed(this, old);
}

void CControlUI::SetText(const CWideString& text) {
  KIT_ASSERT_UI_THREAD();
  if (text_ == text) return;
  text_ = text;
  Invalidate();
}

// Goes through the virtual GetText, so a kind that supplies its own text has it resolved too. With
// the resource flag set, the text serves as the key for the lookup.
CWideString CControlUI::GetDisplayText() const {
  const CWideString text = GetText();
  return resourceText_ ? CTextResources::LookupText(text) : text;
}

void CControlUI::SetResourceText(bool on) { SetLook(resourceText_, on); }

void CControlUI::SetVisible(bool visible) {
  KIT_ASSERT_UI_THREAD();
  if (visible_ == visible) return;
  // IsVisible needs both flags, so it is read before and after the change. If the container has
  // already hidden the control, wasVisible is false and clearing the own flag reports nothing to
  // the window a second time.
  const bool wasVisible = IsVisible();
  visible_ = visible;
  if (manager_ && wasVisible && !IsVisible()) manager_->ControlHidden(this);
  RequestLayout();
}

void CControlUI::SetInternalVisible(bool visible) { internVisible_ = visible; }

void CControlUI::SetEnabled(bool enabled) {
  KIT_ASSERT_UI_THREAD();
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Nothing inside keeps a hover look. The focus stays: keys no longer reach
  // it, and a field that lost it would commit its text as the user left it.
  if (manager_ != nullptr && !enabled) {
    // Climbs from the hot control towards the root. Meeting this control on the way means the hot
    // one is this control or lies inside it; a hover anywhere else is left alone.
    for (const CControlUI* c = manager_->GetHot(); c != nullptr; c = c->parent_) {
      if (c != this) continue;
      manager_->SetHot(nullptr);
      break;
    }
  }
  Invalidate();
}

bool CControlUI::IsEnabledInTree() const {
  for (const CControlUI* c = this; c != nullptr; c = c->parent_) {
    if (!c->enabled_) return false;
  }
  return true;
}

// Tests the two own visibility flags at each level, so a container hidden by its parent makes
// everything inside it unreachable. CButtonUI::Activate relies on this to refuse clicks.
bool CControlUI::IsUserReachable() const {
  for (const CControlUI* c = this; c != nullptr; c = c->parent_) {
    if (!c->IsVisible() || !c->IsEnabled()) return false;
  }
  return true;
}

void CControlUI::SetFocus() {
  // The window holds the focus. Without a window the request is dropped, not remembered for later.
  if (manager_) manager_->SetFocus(this);
}

// The setters in this group go through SetLook: an unchanged value draws nothing, and a changed
// one repaints without asking for a layout.
void CControlUI::SetBkColor(Color c) { SetLook(bkColor_, c); }
void CControlUI::SetBkColor2(Color c) { SetLook(bkColor2_, c); }
void CControlUI::SetBkColor3(Color c) { SetLook(bkColor3_, c); }
void CControlUI::SetBorderColor(Color c) { SetLook(borderColor_, c); }
void CControlUI::SetBorderSize(int size) { SetLook(borderSize_, size); }
void CControlUI::SetBorderRound(Size s) { SetLook(borderRound_, s); }
void CControlUI::SetBkImage(const CWideString& image) { SetLook(bkImage_, image); }

void CControlUI::SetPos(const Rect& rc) {
  KIT_ASSERT_UI_THREAD();
  pos_ = rc;
  // Ends the request made by RequestLayout for this control only; each ancestor clears its own
  // flag when it is placed.
  layoutNeeded_ = false;
}

// Returns the raw value while the control has no window, so the size getters below may answer
// differently before and after attaching.
int CControlUI::Scale(int value) const { return manager_ ? manager_->Scale(value) : value; }
int CControlUI::GetFixedWidth() const { return Scale(fixed_.cx); }
int CControlUI::GetFixedHeight() const { return Scale(fixed_.cy); }
int CControlUI::GetMinWidth() const { return Scale(minSize_.cx); }
// 9999 means no limit and must not be scaled, or it would turn into a real one. Larger values are
// reported as 9999 too.
int CControlUI::GetMaxWidth() const { return maxSize_.cx >= 9999 ? 9999 : Scale(maxSize_.cx); }
int CControlUI::GetMinHeight() const { return Scale(minSize_.cy); }
int CControlUI::GetMaxHeight() const { return maxSize_.cy >= 9999 ? 9999 : Scale(maxSize_.cy); }

void CControlUI::SetFixedWidth(int cx) {
  fixed_.cx = std::max(0, cx);
  RequestLayout();
}
void CControlUI::SetFixedHeight(int cy) {
  fixed_.cy = std::max(0, cy);
  RequestLayout();
}

Rect CControlUI::GetPadding() const {
  return {Scale(padding_.left), Scale(padding_.top), Scale(padding_.right), Scale(padding_.bottom)};
}
void CControlUI::SetPadding(const Rect& rc) {
  padding_ = rc;
  RequestLayout();
}
void CControlUI::SetFloat(bool on) {
  float_ = on;
  RequestLayout();
}
void CControlUI::SetFloatPos(const Rect& rc) {
  floatPos_ = rc;
  RequestLayout();
}
// Keeps the size and moves the corner: a float rect of 10,10,60,30 moved to 100,40 becomes
// 100,40,150,60. The position on screen is set at once, without waiting for a layout. Width and
// height are scaled apart from the offset, so rounding cannot change the size as the control
// moves.
void CControlUI::SetFloatOffset(Point pt) {
  const int w = floatPos_.Width();
  const int h = floatPos_.Height();
  floatPos_ = {pt.x, pt.y, pt.x + w, pt.y + h};
  if (parent_) {
    const Rect& p = parent_->GetPos();
    const int sw = Scale(w);
    const int sh = Scale(h);
    pos_ = {p.left + Scale(pt.x), p.top + Scale(pt.y), p.left + Scale(pt.x) + sw, p.top + Scale(pt.y) + sh};
  }
  if (manager_) manager_->Invalidate();  // the old place and the new one
}

Size CControlUI::EstimateSize(Size) { return {GetFixedWidth(), GetFixedHeight()}; }

void CControlUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
  KIT_ASSERT_UI_THREAD();
  // The old window is told while manager_ and parent_ still hold the old links; the new one is
  // told only after both are replaced. Passing a null manager therefore just detaches.
  if (manager_ != nullptr && manager_ != manager) manager_->ControlDetached(this);
  manager_ = manager;
  parent_ = parent;
  if (manager_) manager_->ControlAttached(this);
  if (init && manager_ && !initialized_) {
    // Set before the call, so a SetManager made from inside OnControlInit cannot start it again.
    // Moving to another window later does not repeat it either.
    initialized_ = true;
    OnControlInit();
  }
}

CControlUI* CControlUI::FindControl(const std::function<bool(CControlUI*)>& visit) {
  return visit(this) ? this : nullptr;
}

void CControlUI::RequestLayout() {
  KIT_ASSERT_UI_THREAD();
  layoutNeeded_ = true;
  // A change in one control can shift its neighbours at each level above, so all ancestors are
  // marked, even while there is no window to notify.
  for (CControlUI* p = parent_; p != nullptr; p = p->parent_) p->layoutNeeded_ = true;
  if (manager_) manager_->NeedUpdate();
}

void CControlUI::Invalidate() {
  KIT_ASSERT_UI_THREAD();
  if (manager_) manager_->InvalidateControl(this);
}

// Anything but "true" in any case or "1" counts as false, the empty string included.
bool CControlUI::ParseBool(const CWideString& value) { return value.EqualsNoCase(u"true") || value == u"1"; }

Color CControlUI::ParseColor(const CWideString& value) { return ParseColorValue(value); }

Rect CControlUI::ParseRect(const CWideString& value) {
  return ParseSkinRect(value);
}

Size CControlUI::ParseSize(const CWideString& value) {
  // Reuses the rect parser: left becomes the width and top the height.
  const Rect r = ParseRect(value);
  return {r.left, r.top};
}

void CControlUI::SetAttribute(const CWideString& name, const CWideString& value) {
  CWideString lowered;
  // The comparisons in the ApplyAttribute chain are case-sensitive, so the name is lower-cased
  // here once for every kind.
  ApplyAttribute(LowercaseName(name, lowered), value);
}

void CControlUI::ApplyAttribute(const CWideString& n, const CWideString& value) {
  if (n == u"name") {
    SetName(value);
  } else if (n == u"text") {
    SetText(value);
  } else if (n == u"tooltip") {
    SetToolTip(value);
  } else if (n == u"userdata") {
    SetUserData(value);
  } else if (n == u"resourcetext") {
    SetResourceText(ParseBool(value));
  } else if (n == u"visible") {
    SetVisible(ParseBool(value));
  } else if (n == u"enabled") {
    SetEnabled(ParseBool(value));
  } else if (n == u"mouse") {
    SetMouseEnabled(ParseBool(value));
  } else if (n == u"keyboard") {
    SetKeyboardEnabled(ParseBool(value));
  } else if (n == u"float") {
    SetFloat(ParseBool(value));
  } else if (n == u"pos") {
    // One attribute feeds both the floating position and the fixed size: left 10, top 20, right
    // 110, bottom 50 gives a fixed size of 100 by 30. Reversed edges give 0, not a negative size.
    // It does not make the control float.
    const Rect r = ParseRect(value);
    floatPos_ = r;
    fixed_.cx = std::max(0, r.Width());
    fixed_.cy = std::max(0, r.Height());
    RequestLayout();
  } else if (n == u"padding") {
    SetPadding(ParseRect(value));
  } else if (n == u"width") {
    SetFixedWidth(ParseSkinNumber(value));
  } else if (n == u"height") {
    SetFixedHeight(ParseSkinNumber(value));
  } else if (n == u"minwidth") {
    SetMinWidth(ParseSkinNumber(value));
  } else if (n == u"maxwidth") {
    SetMaxWidth(ParseSkinNumber(value));
  } else if (n == u"minheight") {
    SetMinHeight(ParseSkinNumber(value));
  } else if (n == u"maxheight") {
    SetMaxHeight(ParseSkinNumber(value));
  } else if (n == u"bkcolor" || n == u"bkcolor1") {
    SetBkColor(ParseColor(value));
  } else if (n == u"bkcolor2") {
    SetBkColor2(ParseColor(value));
  } else if (n == u"bkcolor3") {
    SetBkColor3(ParseColor(value));
  } else if (n == u"bordercolor") {
    SetBorderColor(ParseColor(value));
  } else if (n == u"bordersize") {
    SetBorderSize(ParseSkinNumber(value));
  } else if (n == u"borderround") {
    SetBorderRound(ParseSize(value));
  } else if (n == u"bkimage") {
    SetBkImage(value);
  } else if (n == u"style") {
    // Styles come from the window, so this name takes effect only on an attached control.
    if (manager_) manager_->ApplyStyle(this, value);
  } else {
    customAttributes_[n] = value;
  }
}

CWideString CControlUI::GetCustomAttribute(const CWideString& name) const {
  // Keys were stored in lower case, so the name asked for is lowered too. An unknown name adds no
  // entry.
  const auto it = customAttributes_.find(name.Lower());
  return it == customAttributes_.end() ? CWideString() : it->second;
}

void CControlUI::ApplyAttributeList(const CWideString& list) {
  for (const auto& [name, value] : ParseAttributeList(list)) SetAttribute(name, value);
}

int CControlUI::AddEventDelegate(EventDelegate delegate) {
  // Ids count up and are not handed out again, so removing by an old id cannot hit a newer
  // delegate.
  const int id = nextDelegate_++;
  delegates_.emplace_back(id, std::move(delegate));
  return id;
}

void CControlUI::RemoveEventDelegate(int id) {
  std::erase_if(delegates_, [id](const auto& d) { return d.first == id; });
}

void CControlUI::Event(TEventUI& event) {
  // Working on the copy also means that a delegate removed during this event may still be called
  // for it, and one added waits for the next event.
  const auto delegates = delegates_;  // a delegate may remove itself
  for (const auto& [id, delegate] : delegates) {
    // A false here ends the event: later delegates and the control's own handling are both
    // skipped.
    if (!delegate(event)) return;
  }
  OnControlEvent(event);
}

void CControlUI::OnControlEvent(TEventUI& event) {
  switch (event.type) {
    case UiEvent::MouseMove:
    case UiEvent::ButtonDown:
    case UiEvent::ButtonUp:
    case UiEvent::CaptureLost:
    case UiEvent::DoubleClick:
    case UiEvent::RightButtonDown:
    case UiEvent::RightButtonUp:
    case UiEvent::ScrollWheel:
      // Calls the parent's handler directly, so the parent's delegates do not see events passed up
      // this way. Other kinds of event, such as keys and timers, stop here.
      if (parent_) parent_->OnControlEvent(event);
      break;
    default:
      break;
  }
}

void CControlUI::Notify(const CWideString& type, WPARAM wParam, LPARAM lParam) {
  if (manager_) manager_->SendNotification(this, type, wParam, lParam, false);
}

}  // namespace kit
