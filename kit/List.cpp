/*
 * Stacks rows from top to bottom and keeps at most one selected, with current_ holding its index
 * or −1. Once the base container has taken or dropped a row, the row numbers and current_ are
 * brought into line with the new order. SelectItem reports a change, while SelectItemAt makes it
 * silently and is also what a removal uses. LayoutChildren places the rows by the scroll position
 * and sets the scroll range, and the wheel and EnsureVisible then move within that range.
 */
#include "kit/List.h"

#include <algorithm>

#include "kit/AttributeList.h"
#include "kit/PaintManager.h"

namespace kit {

CListUI::CListUI() = default;

CListUI::~CListUI() = default;

bool CListUI::SelectItemAt(int index) {
  if (index == current_ && index >= -1 && index < GetCount()) return true;
  if (!MoveRowSelection(*this, current_, index)) return false;
  Invalidate();
  return true;
}

// The old index is saved first because SelectItemAt overwrites current_. The row is scrolled into
// view before the notification, so a listener finds the list in its final state. Choosing the row
// that is already selected returns early and does not take the focus, even with takeFocus set.
bool CListUI::SelectItem(int index, bool takeFocus) {
  if (index == current_) return true;
  const int old = current_;
  if (!SelectItemAt(index)) return false;
  if (takeFocus) SetFocus();
  EnsureVisible(index);
  Notify(notify::kItemSelect, static_cast<WPARAM>(current_), static_cast<LPARAM>(old));
  return true;
}

bool CListUI::Add(CControlUI* control) { return AddAt(control, GetCount()); }

bool CListUI::AddAt(CControlUI* control, int index) {
  if (control == nullptr) return false;
  // The container hands its own visibility down; a row hidden on purpose keeps that.
  const bool hiddenRow = control->IsOwnVisible() && !control->IsVisible();
  if (!CContainerUI::AddAt(control, index)) return false;
  if (hiddenRow) control->SetInternalVisible(false);
  // The selected row slides down with the rows behind it: with row 2 selected, an insert at 1
  // makes it row 3. Without this the selection would pass to a neighbour.
  if (current_ >= index) ++current_;
  // Numbered first: the row's own index answers GetItemIndex in AdoptRow.
  Renumber(index);
  AdoptRow(control);
  return true;
}

int CListUI::GetItemIndex(CControlUI* control) const {
  // A row knows its place; a long list is not searched row by row.
  if (const auto* item = dynamic_cast<const IListItemUI*>(control)) {
    // The stored index is trusted only if this list really holds the control there. A row of
    // another list, or one with a stale number, falls through to the search.
    const int index = item->GetIndex();
    if (GetItemAt(index) == control) return index;
  }
  return CContainerUI::GetItemIndex(control);
}

void CListUI::AdoptRow(CControlUI* row) {
  auto* item = dynamic_cast<IListItemUI*>(row);
  if (item == nullptr) return;
  item->SetOwner(this);
  item->SetSelectedState(GetItemIndex(row) == current_);
  row->SetKeyboardEnabled(false);  // a click on a row leaves the focus with the list
  CListUI* list = this;
  row->AddEventDelegate([list, row](TEventUI& event) {
    // The delegate stays on the row for good, so the parent is compared first: a row that has left
    // this list reports no more clicks. The list pointer is only compared, not followed.
    if (event.type == UiEvent::ButtonUp && row->GetParent() == list && row->GetManager() != nullptr) {
      row->GetManager()->SendNotification(row, notify::kItemClick);
    }
    return true;
  });
}

bool CListUI::RemoveAt(int index) {
  if (index < 0 || index >= GetCount()) return false;
  const bool selectedRemoved = index == current_;
  // The row is unhooked while it is still in the list, since after the base call it may no longer
  // exist.
  if (auto* item = dynamic_cast<IListItemUI*>(GetItemAt(index))) {
    item->SetOwner(nullptr);
    item->SetSelectedState(false);
  }
  if (!CContainerUI::RemoveAt(index)) return false;
  Renumber(index);
  SelectionAfterRemoval(index, 1, selectedRemoved);
  return true;
}

void CListUI::SelectionAfterRemoval(int first, int count, bool selectedRemoved) {
  if (!selectedRemoved) {
    // Rows behind the gap move up: with row 5 selected, taking out rows 1 and 2 makes it row 3. A
    // selection before the gap keeps its index.
    if (current_ >= first + count) current_ -= count;
    return;
  }
  const int old = current_;
  // The old index now names another row or none, so the selection is cleared before a new one is
  // made. Taking the last of 4 rows gives next = 2, and emptying the list gives −1.
  current_ = -1;
  int next = first < GetCount() ? first : GetCount() - 1;
  SelectItemAt(next);
  Notify(notify::kItemSelect, static_cast<WPARAM>(current_), static_cast<LPARAM>(old));
}

void CListUI::RemoveAll() {
  for (int i = 0; i < GetCount(); ++i) {
    if (auto* item = dynamic_cast<IListItemUI*>(GetItemAt(i))) item->SetOwner(nullptr);
  }
  current_ = -1;
  CContainerUI::RemoveAll();
}

void CListUI::Renumber(int from) { RenumberRows(*this, from); }

void CListUI::EnableItemMarkup(bool enable) { SetLook(markup_, enable); }

// An index without a row gives no runs. An empty row text gives one empty text run with markup
// off, but no runs with markup on.
std::vector<MarkupRun> CListUI::GetItemRuns(int index) const {
  const CControlUI* row = GetItemAt(index);
  if (row == nullptr) return {};
  const CWideString text = row->GetDisplayText();
  if (markup_) return ParseMarkup(text);
  MarkupRun run;
  run.text = text;
  return {run};
}

CWideString CListUI::GetItemPlainText(int index) const {
  CWideString plain;
  for (const auto& run : GetItemRuns(index)) {
    if (run.kind == MarkupRun::Kind::Text) plain += run.text.Str();
  }
  return plain;
}

void CListUI::EnsureVisible(int index) {
  const CControlUI* row = GetItemAt(index);
  // An empty rectangle means the row has no place to scroll to, as with a hidden row, which
  // LayoutChildren gives no height.
  if (row == nullptr || row->GetPos().IsEmpty()) return;
  const Rect in = GetInset();
  const int top = GetPos().top + in.top;
  const int bottom = GetPos().bottom - in.bottom;
  Size pos = GetScrollPosition();
  if (row->GetPos().top < top) {
    // Row positions already include the scrolling, so the distance past the edge is the amount to
    // scroll: a row ending at 130 in a view ending at 100 adds 30.
    pos.cy -= top - row->GetPos().top;
  } else if (row->GetPos().bottom > bottom) {
    pos.cy += row->GetPos().bottom - bottom;
  } else {
    return;
  }
  SetScrollPosition(pos, false);
}

void CListUI::OnControlEvent(TEventUI& event) {
  switch (event.type) {
    case UiEvent::ScrollWheel: {
      Size pos = GetScrollPosition();
      // A low word of 0 scrolls up and any other value scrolls down. The step follows the window's
      // scale: 22 becomes 33 at 150 percent.
      pos.cy += ((event.wParam & 0xFFFF) == 0 ? -1 : 1) * Scale(scrollLine_);
      SetScrollPosition(pos, true);
      return;
    }
    case UiEvent::RightButtonUp:
      if (menu_ && manager_ != nullptr) {
        TNotifyUI msg;
        msg.type = notify::kMenu;
        msg.sender = this;
        msg.mouse = event.mouse;
        manager_->SendNotification(msg);
      }
      return;
    case UiEvent::RightButtonDown:
    case UiEvent::ButtonDown:
    case UiEvent::ButtonUp:
      return;  // the list ends the bubbling of its rows' clicks
    default:
      CVerticalLayoutUI::OnControlEvent(event);
      return;
  }
}

void CListUI::LayoutChildren(const Rect& inner) {
  // Only rows that show take room: a hidden row (under a collapsed node) does not.
  int cursor = inner.top - GetScrollPosition().cy;
  int used = 0;
  for (int i = 0; i < GetCount(); ++i) {
    CControlUI* row = GetItemAt(i);
    if (row->IsFloat()) {
      LayoutFloat(row, inner);
      continue;
    }
    const int h = row->EstimateSize({inner.Width(), inner.Height()}).cy;
    // While the list itself is hidden its rows count as not visible too, so that test applies only
    // when the list shows. Otherwise every row would collapse.
    if (!row->IsOwnVisible() || (!row->IsVisible() && IsVisible())) {
      row->SetPos({inner.left, cursor, inner.right, cursor});
      continue;
    }
    const Rect pad = row->GetPadding();
    cursor += pad.top;
    row->SetPos({inner.left + pad.left, cursor, inner.right - pad.right, cursor + h});
    cursor += h + pad.bottom + GetChildPadding();
    used += pad.top + h + pad.bottom + GetChildPadding();
  }
  // No gap follows the last row: three rows of 20 with a gap of 2 add up to 66, less 2 is 64. In a
  // height of 50 that leaves a range of 14.
  if (used > 0) used -= GetChildPadding();
  SetScrollRange({0, used - inner.Height()});
}

void CListUI::ApplyAttribute(const CWideString& n, const CWideString& value) {
  if (n == u"menu") {
    SetContextMenuUsed(ParseBool(value));
  } else if (n == u"itemshowhtml" || n == u"itemmarkup") {
    EnableItemMarkup(ParseBool(value));
  } else if (n == u"itemtextcolor") {
    itemTextColor_ = ParseColor(value);
  } else if (n == u"itemselectedtextcolor") {
    selectedItemTextColor_ = ParseColor(value);
  } else if (n == u"itemhottextcolor") {
    hotItemTextColor_ = ParseColor(value);
  } else if (n == u"itemselectedbkcolor") {
    selectedItemBkColor_ = ParseColor(value);
  } else if (n == u"itemhotbkcolor") {
    hotItemBkColor_ = ParseColor(value);
  } else if (n == u"itemfont") {
    itemFont_ = ParseSkinNumber(value);
  } else if (n == u"scrollline") {
    scrollLine_ = std::max(1, ParseSkinNumber(value));
  } else {
    CVerticalLayoutUI::ApplyAttribute(n, value);
  }
}

}  // namespace kit
