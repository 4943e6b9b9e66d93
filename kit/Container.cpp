/*
 * Owns child controls and places them: plain containers lay each child in the same inner box,
 * vertical and horizontal layouts stack them with scrolling, and tab layouts show one page.
 * Setting a container's position lays out its children, whose own SetPos carries the layout down
 * the tree. Changes to children, insets or scroll position only request a layout. Visibility,
 * manager and initialization are passed down to the children as well.
 */
#include "kit/Container.h"

#include <algorithm>

#include "kit/AttributeList.h"
#include "kit/PaintManager.h"

namespace kit {

CContainerUI::CContainerUI() = default;

CContainerUI::~CContainerUI() {
  // Children go first, while this container is still whole.
  items_.clear();
}

CControlUI* CContainerUI::GetItemAt(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return items_[static_cast<size_t>(index)].get();
}

int CContainerUI::GetItemIndex(CControlUI* control) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].get() == control) return static_cast<int>(i);
  }
  return -1;
}

bool CContainerUI::Add(CControlUI* control) { return AddAt(control, GetCount()); }

// On success the container owns the control; on false the caller still does. The control is in the
// list before SetManager runs, and it is initialized at once only if this container already has
// been.
bool CContainerUI::AddAt(CControlUI* control, int index) {
  if (control == nullptr || index < 0 || index > GetCount()) return false;
  items_.insert(items_.begin() + index, std::unique_ptr<CControlUI>(control));
  control->SetInternalVisible(IsVisible());
  control->SetManager(manager_, this, manager_ != nullptr && initialized_);
  RequestLayout();
  return true;
}

// With a manager the child is not destroyed here but handed over for later, so code still running
// in that child can finish. ReapObjects comes first, as the move empties `child`. Without a
// manager the child dies when this function returns.
void CContainerUI::Release(std::unique_ptr<CControlUI> child) {
  child->parent_ = nullptr;
  if (manager_) {
    manager_->ReapObjects(child.get());
    manager_->ReleaseLater(std::move(child));
  }
  RequestLayout();
}

bool CContainerUI::Remove(CControlUI* control) {
  const int index = GetItemIndex(control);
  return index >= 0 && RemoveAt(index);
}

bool CContainerUI::RemoveAt(int index) {
  if (index < 0 || index >= GetCount()) return false;
  // Taken out of the list before Release, so the container no longer counts a child that is on its
  // way out.
  auto child = std::move(items_[static_cast<size_t>(index)]);
  items_.erase(items_.begin() + index);
  Release(std::move(child));
  return true;
}

void CContainerUI::RemoveAll() {
  // The whole list is moved aside first, so anything that looks at the container during the
  // releases finds it empty.
  auto children = std::move(items_);
  items_.clear();
  for (auto& child : children) Release(std::move(child));
  scrollPos_ = {};
  scrollRange_ = {};
}

void CContainerUI::SetVisible(bool visible) {
  CControlUI::SetVisible(visible);
  // Children receive the container's resulting visibility, not the argument, since a container
  // shown by itself may still be hidden by its parent.
  for (auto& item : items_) item->SetInternalVisible(IsVisible());
}

void CContainerUI::SetInternalVisible(bool visible) {
  CControlUI::SetInternalVisible(visible);
  for (auto& item : items_) item->SetInternalVisible(IsVisible());
}

Rect CContainerUI::GetInset() const {
  return {Scale(inset_.left), Scale(inset_.top), Scale(inset_.right), Scale(inset_.bottom)};
}

// Insets and child padding are stored unscaled and scaled when read, so setters must not be given
// scaled values.
void CContainerUI::SetInset(const Rect& rc) {
  inset_ = rc;
  RequestLayout();
}

int CContainerUI::GetChildPadding() const { return Scale(childPadding_); }

void CContainerUI::SetChildPadding(int padding) {
  childPadding_ = padding;
  RequestLayout();
}

// Layouts pass content minus view, which is negative when all fits: −30 becomes a range of 0 and
// pulls the position back to 0.
void CContainerUI::SetScrollRange(Size range) {
  scrollRange_ = {std::max(0, range.cx), std::max(0, range.cy)};
  scrollPos_.cx = std::clamp(scrollPos_.cx, 0, scrollRange_.cx);
  scrollPos_.cy = std::clamp(scrollPos_.cy, 0, scrollRange_.cy);
}

void CContainerUI::SetScrollPosition(Size pos, bool notify) {
  const Size clamped{std::clamp(pos.cx, 0, scrollRange_.cx), std::clamp(pos.cy, 0, scrollRange_.cy)};
  // An unchanged position ends here, with neither layout nor notification, so a handler that sets
  // the same position again causes no loop.
  if (clamped == scrollPos_) return;
  scrollPos_ = clamped;
  RequestLayout();
  if (notify) Notify(notify::kScroll);
}

void CContainerUI::SetPos(const Rect& rc) {
  CControlUI::SetPos(rc);
  const Rect in = GetInset();
  const Rect inner{rc.left + in.left, rc.top + in.top, rc.right - in.right, rc.bottom - in.bottom};
  LayoutChildren(inner);
}

// A float is placed from the container's outer corner, ignoring the inset, and its stored numbers
// are scaled here.
void CContainerUI::LayoutFloat(CControlUI* child, const Rect&) {
  const Rect fp = child->GetFloatPos();
  const Rect& p = GetPos();
  auto s = [this](int v) { return Scale(v); };
  child->SetPos({p.left + s(fp.left), p.top + s(fp.top), p.left + s(fp.right), p.top + s(fp.bottom)});
}

void CContainerUI::LayoutChildren(const Rect& inner) {
  for (auto& item : items_) {
    if (!item->IsOwnVisible()) continue;
    if (item->IsFloat()) {
      LayoutFloat(item.get(), inner);
      continue;
    }
    const Rect pad = item->GetPadding();
    const Size want = item->EstimateSize({inner.Width(), inner.Height()});
    Rect rc{inner.left + pad.left, inner.top + pad.top, inner.right - pad.right, inner.bottom - pad.bottom};
    // A size of 0 from the estimate means no wish, and the child keeps the full inner extent less
    // its padding.
    if (want.cx > 0) rc.right = rc.left + want.cx;
    if (want.cy > 0) rc.bottom = rc.top + want.cy;
    item->SetPos(rc);
  }
}

void CContainerUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
  CControlUI::SetManager(manager, parent, init);
  // By index: a control's init may add children of its own.
  for (size_t i = 0; i < items_.size(); ++i) items_[i]->SetManager(manager, this, init);
}

// Depth first, with the container before its children and children in order; the first control the
// predicate accepts ends the search.
CControlUI* CContainerUI::FindControl(const std::function<bool(CControlUI*)>& visit) {
  if (visit(this)) return this;
  for (size_t i = 0; i < items_.size(); ++i) {
    if (CControlUI* found = items_[i]->FindControl(visit)) return found;
  }
  return nullptr;
}

void CContainerUI::ApplyAttribute(const CWideString& n, const CWideString& value) {
  if (n == u"inset") {
    SetInset(ParseRect(value));
  } else if (n == u"childpadding") {
    SetChildPadding(ParseSkinNumber(value));
  } else {
    CControlUI::ApplyAttribute(n, value);
  }
}

namespace {

// Shared by the vertical and horizontal layouts: `along` picks the axis the
// children are stacked on.
template <bool Vertical>
void StackChildren(std::vector<std::unique_ptr<CControlUI>>& items, const Rect& inner, int childPadding,
                   Size scrollPos, Size& contentSize, const std::function<void(CControlUI*)>& layoutFloat) {
  const int length = Vertical ? inner.Height() : inner.Width();
  const int breadth = Vertical ? inner.Width() : inner.Height();
  int fixedTotal = 0;
  int autoCount = 0;
  int shown = 0;
  std::vector<Size> wants(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    CControlUI* item = items[i].get();
    if (!item->IsOwnVisible() || item->IsFloat()) continue;
    ++shown;
    wants[i] = item->EstimateSize({inner.Width(), inner.Height()});
    const Rect pad = item->GetPadding();
    const int want = Vertical ? wants[i].cy : wants[i].cx;
    fixedTotal += Vertical ? pad.top + pad.bottom : pad.left + pad.right;
    if (want > 0) {
      fixedTotal += want;
    } else {
      ++autoCount;
    }
  }
  if (shown > 1) fixedTotal += childPadding * (shown - 1);
  // Children without a wished size split what is left evenly. In 300 pixels with one child of 50,
  // two such children and a gap of 10, 300 − 70 leaves 230, so each gets 115. When nothing is
  // left, the share is 0.
  const int share = autoCount > 0 ? std::max(0, length - fixedTotal) / autoCount : 0;

  // Scrolling shifts the starting point only, so `used` measures the content independently of the
  // scroll position.
  int cursor = Vertical ? inner.top - scrollPos.cy : inner.left - scrollPos.cx;
  int used = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    CControlUI* item = items[i].get();
    if (!item->IsOwnVisible()) continue;
    if (item->IsFloat()) {
      layoutFloat(item);
      continue;
    }
    const Rect pad = item->GetPadding();
    int along = Vertical ? wants[i].cy : wants[i].cx;
    if (along <= 0) along = share;
    // Limits apply after the share is worked out, so what one child gives up or takes beyond it is
    // not spread over the others.
    along = Vertical ? std::clamp(along, item->GetMinHeight(), item->GetMaxHeight())
                     : std::clamp(along, item->GetMinWidth(), item->GetMaxWidth());
    int across = Vertical ? wants[i].cx : wants[i].cy;
    const int padAcross = Vertical ? pad.left + pad.right : pad.top + pad.bottom;
    if (across <= 0) across = std::max(0, breadth - padAcross);
    Rect rc;
    if (Vertical) {
      cursor += pad.top;
      rc = {inner.left + pad.left, cursor, inner.left + pad.left + across, cursor + along};
      cursor += along + pad.bottom + childPadding;
      used += pad.top + along + pad.bottom + childPadding;
    } else {
      cursor += pad.left;
      rc = {cursor, inner.top + pad.top, cursor + along, inner.top + pad.top + across};
      cursor += along + pad.right + childPadding;
      used += pad.left + along + pad.right + childPadding;
    }
    item->SetPos(rc);
  }
  // Each child added a gap behind itself, and the last one does not count: three children of 100
  // with gaps of 10 use 320, which in a view of 300 leaves 20 to scroll.
  if (shown > 0) used -= childPadding;
  contentSize = Vertical ? Size{0, used} : Size{used, 0};
}

}  // namespace

void CVerticalLayoutUI::LayoutChildren(const Rect& inner) {
  Size content;
  StackChildren<true>(items_, inner, GetChildPadding(), GetScrollPosition(), content,
                      [this, &inner](CControlUI* c) { LayoutFloat(c, inner); });
  SetScrollRange({0, content.cy - inner.Height()});
}

void CHorizontalLayoutUI::LayoutChildren(const Rect& inner) {
  Size content;
  StackChildren<false>(items_, inner, GetChildPadding(), GetScrollPosition(), content,
                       [this, &inner](CControlUI* c) { LayoutFloat(c, inner); });
  SetScrollRange({content.cx - inner.Width(), 0});
}

bool CTabLayoutUI::Add(CControlUI* control) { return AddAt(control, GetCount()); }

bool CTabLayoutUI::AddAt(CControlUI* control, int index) {
  if (!CContainerUI::AddAt(control, index)) return false;
  // An insertion at or before the current page moves its index along, so the same page stays
  // current. This precedes the test for the initial page, which applies only while no page is
  // current.
  if (current_ >= index) ++current_;
  if (current_ < 0 && index == initialSelection_) current_ = index;
  control->SetVisible(index == current_);
  return true;
}

bool CTabLayoutUI::RemoveAt(int index) {
  if (!CContainerUI::RemoveAt(index)) return false;
  if (index == current_) {
    // Cleared first because the next page has slid into the same index, and SelectTab would
    // otherwise take it as already shown. Removing page 1 of three shows the former page 2;
    // removing the last shows the one before it.
    current_ = -1;
    if (GetCount() > 0) SelectTab(std::min(index, GetCount() - 1));
  } else if (index < current_) {
    --current_;
  }
  return true;
}

void CTabLayoutUI::RemoveAll() {
  current_ = -1;
  CContainerUI::RemoveAll();
}

bool CTabLayoutUI::SelectTab(int index) {
  if (index < 0 || index >= GetCount()) return false;
  if (index == current_) return true;
  current_ = index;
  for (int i = 0; i < GetCount(); ++i) GetItemAt(i)->SetVisible(i == index);
  RequestLayout();
  return true;
}

void CTabLayoutUI::ApplyAttribute(const CWideString& n, const CWideString& value) {
  if (n == u"selectedid") {
    // Remembered for pages still to come, as the attribute may be applied before the children are
    // added; AddAt then picks the page up.
    initialSelection_ = ParseSkinNumber(value);
    if (GetCount() > initialSelection_) SelectTab(initialSelection_);
  } else {
    CContainerUI::ApplyAttribute(n, value);
  }
}

// Only the current page is placed, filling the inner box less its padding whatever size it would
// wish. The others wait for SelectTab, which requests a layout.
void CTabLayoutUI::LayoutChildren(const Rect& inner) {
  CControlUI* shown = GetItemAt(current_);
  if (!shown) return;
  const Rect pad = shown->GetPadding();
  shown->SetPos({inner.left + pad.left, inner.top + pad.top, inner.right - pad.right, inner.bottom - pad.bottom});
}

}  // namespace kit
