/*
 * Runs the combo box and its text rows: choosing a row, opening and closing the list, and placing,
 * scrolling and colouring it. The rows are the combo's child controls, and their stored indexes
 * must match their places, because a clicked row reports itself to its owner by index. Mouse,
 * wheel and keyboard choices go through SelectItem, which closes the list and notifies;
 * SelectItemAt changes the choice silently. Opening sets the state first, then lays out the rows,
 * then scrolls to the chosen one, as each step reads what the one before it set.
 */
#include "kit/Combo.h"

#include <algorithm>
#include <utility>

#include "kit/AttributeList.h"
#include "kit/PaintManager.h"
#include "kit/Popup.h"

namespace kit {

Size CListLabelElementUI::EstimateSize(Size available) {
  Size s = CLabelUI::EstimateSize(available);
  // A row whose label estimates no height would collapse in the list, so it gets a scaled default.
  if (s.cy == 0) s.cy = Scale(22);
  return s;
}

// Entering a row moves the combo's highlight, so pointer and keyboard share one mark; the event
// still reaches the label. The choice is made on release, and the press is swallowed here.
void CListLabelElementUI::OnControlEvent(TEventUI& event) {
  if (event.type == UiEvent::MouseEnter) {
    if (auto* combo = dynamic_cast<CComboUI*>(owner_)) combo->SetHighlight(index_);
  }
  if (event.type == UiEvent::ButtonUp && owner_ != nullptr) {
    owner_->SelectItem(index_, true);
    return;
  }
  if (event.type == UiEvent::ButtonDown) return;
  CLabelUI::OnControlEvent(event);
}

CWideString CComboUI::GetText() const {
  if (const CControlUI* row = GetItemAt(current_)) return row->GetText();
  return CContainerUI::GetText();
}

// Index −1 needs no case of its own: GetItemAt gives null for it and the cast of null stays null,
// so only the old mark is cleared. A child that is no IListItemUI can still become current, just
// without a mark.
bool MoveRowSelection(const CContainerUI& rows, int& current, int index) {
  if (index < -1 || index >= rows.GetCount()) return false;
  if (auto* old = dynamic_cast<IListItemUI*>(rows.GetItemAt(current))) old->SetSelectedState(false);
  current = index;
  if (auto* row = dynamic_cast<IListItemUI*>(rows.GetItemAt(current))) row->SetSelectedState(true);
  return true;
}

void RenumberRows(const CContainerUI& rows, int from) {
  for (int i = std::max(0, from); i < rows.GetCount(); ++i) {
    if (auto* row = dynamic_cast<IListItemUI*>(rows.GetItemAt(i))) row->SetIndex(i);
  }
}

bool CComboUI::SelectItemAt(int index) {
  // Choosing the current row again succeeds without a redraw. The range test lets −1 through,
  // which is the state of having no choice.
  if (index == current_ && index >= -1 && index < GetCount()) return true;
  if (!MoveRowSelection(*this, current_, index)) return false;
  Invalidate();
  return true;
}

bool CComboUI::SelectItem(int index, bool takeFocus) {
  // Picking the row that is already chosen only closes the list; no notification goes out, as
  // nothing changed.
  if (index == current_) {
    SetDropDownOpen(false);
    return true;
  }
  if (!SelectItemAt(index)) return false;
  if (takeFocus) SetFocus();
  // The list is closed before the notification, so a handler sees the combo in its final state.
  SetDropDownOpen(false);
  Notify(notify::kItemSelect, static_cast<WPARAM>(current_));
  return true;
}

// The container has taken the control and shown it like any child when this goes on, so the row is
// afterwards hidden again unless the list is open. An insertion at or before the chosen row shifts
// the choice along: with row 2 chosen, inserting at 1 makes it 3.
bool CComboUI::AddAt(CControlUI* control, int index) {
  if (!CContainerUI::AddAt(control, index)) return false;
  if (auto* row = dynamic_cast<IListItemUI*>(control)) row->SetOwner(this);
  control->SetKeyboardEnabled(false);  // a click on a row leaves the focus with the combo
  if (current_ >= index) ++current_;
  // The rows before it keep their numbers: filling a list row by row stays linear.
  RenumberRows(*this, index);
  control->SetInternalVisible(IsVisible() && open_);
  // A "selectedid" that arrived before its row takes effect here, once a row is added at that
  // index and nothing else is chosen.
  if (current_ < 0 && initialSelection_ == index) SelectItemAt(index);
  return true;
}

bool CComboUI::RemoveAt(int index) {
  if (!CContainerUI::RemoveAt(index)) return false;
  // Removing the chosen row leaves no choice rather than passing it to a neighbour, and sends no
  // notification. Removing an earlier row moves the index down so that it still names the same
  // row.
  if (index == current_) {
    current_ = -1;
  } else if (index < current_) {
    --current_;
  }
  RenumberRows(*this, index);
  return true;
}

void CComboUI::RemoveAll() {
  current_ = -1;
  CContainerUI::RemoveAll();
}

void CComboUI::ShowRows() {
  const bool shown = IsVisible() && open_;
  for (int i = 0; i < GetCount(); ++i) GetItemAt(i)->SetInternalVisible(shown);
}

// The manager must drop its pointer to this combo before the combo is gone.
CComboUI::~CComboUI() {
  if (manager_ != nullptr) manager_->DropDownOpened(this, false);
}

void CComboUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
  // An open drop-down moves to the new window's list of open ones.
  if (manager_ != nullptr && manager_ != manager) manager_->DropDownOpened(this, false);
  CContainerUI::SetManager(manager, parent, init);
  if (manager_ != nullptr && open_) manager_->DropDownOpened(this, true);
}

// Each opening starts afresh, with the highlight on the chosen row and the scroll at 0. `open_`
// has to change before ShowRows and LayoutChildren, which both read it.
void CComboUI::SetDropDownOpen(bool open) {
  if (open_ == open) return;
  Invalidate();  // the list's area, while the rows still show
  open_ = open;
  draggingThumb_ = false;
  if (manager_ != nullptr) manager_->DropDownOpened(this, open);
  highlight_ = open ? current_ : -1;
  dropScroll_ = 0;
  ShowRows();
  // The rows learn where they drop now (below, or above near the screen's
  // bottom), scrolled to the chosen one.
  if (open_) {
    LayoutChildren(GetPos());
    ScrollRowIntoView(current_);
  }
  Invalidate();
}

// Does nothing when the clamped position is unchanged. Otherwise the rows are laid out again,
// because scrolling moves the row controls themselves.
void CComboUI::SetDropScroll(int pixels) {
  const int clamped = std::clamp(pixels, 0, GetDropScrollRange());
  if (clamped == dropScroll_) return;
  dropScroll_ = clamped;
  if (!open_) return;
  LayoutChildren(GetPos());
  Invalidate();
}

// Works from the rows' laid-out positions. With the box at 100..200 and a row ending at 230, the
// list scrolls 30 further. The top is tested first, so a row that sticks out at both ends is
// aligned by its top.
void CComboUI::ScrollRowIntoView(int index) {
  const CControlUI* row = GetItemAt(index);
  if (!open_ || row == nullptr || !row->IsOwnVisible()) return;
  const Rect& rc = row->GetPos();
  if (rc.top < dropBox_.top) {
    SetDropScroll(dropScroll_ - (dropBox_.top - rc.top));
  } else if (rc.bottom > dropBox_.bottom) {
    SetDropScroll(dropScroll_ + (rc.bottom - dropBox_.bottom));
  }
}

Rect CComboUI::GetDropScrollBar() const {
  if (!open_ || GetDropScrollRange() <= 0) return {};
  return {dropBox_.right - Scale(kDropScrollBarWidth), dropBox_.top, dropBox_.right, dropBox_.bottom};
}

// The thumb takes the share of the bar that the box shows of the content, but at least 16 scaled
// pixels unless the bar is shorter. With a box of 200 and content of 800 it is 50 high; scrolled
// to 300 of 600 it sits 150 * 300 / 600 = 75 below the top. A bar exists only when the range is
// above 0, so the division has a divisor.
Rect CComboUI::GetDropScrollThumb() const {
  const Rect bar = GetDropScrollBar();
  if (bar.IsEmpty()) return {};
  const int view = bar.Height();
  const int thumb = std::min(view, std::max(Scale(16), view * view / std::max(1, dropContent_)));
  const int top = bar.top + (view - thumb) * dropScroll_ / GetDropScrollRange();
  return {bar.left, top, bar.right, top + thumb};
}

// The inverse of the thumb's placement: in a bar of 200 with a thumb of 50, a pointer 100 below
// the top gives offset 75, and 75 * 600 / 150 scrolls to 300. The product is taken in long long
// because offset times range can pass an int.
void CComboUI::ScrollThumbTo(int y) {
  const Rect bar = GetDropScrollBar();
  const Rect thumb = GetDropScrollThumb();
  const int travel = bar.Height() - thumb.Height();
  if (travel <= 0) return;
  const int offset = std::clamp(y - bar.top - thumb.Height() / 2, 0, travel);
  SetDropScroll(static_cast<int>(static_cast<long long>(offset) * GetDropScrollRange() / travel));
}

void CComboUI::SetHighlight(int index) {
  if (index < -1 || index >= GetCount() || index == highlight_) return;
  if (CControlUI* old = GetItemAt(highlight_)) old->Invalidate();
  highlight_ = index;
  if (CControlUI* row = GetItemAt(highlight_)) row->Invalidate();
}

// True means the key was used up; on false the event goes on to the container. Moving the
// highlight changes no selection until Return.
bool CComboUI::OnKeyDown(char16_t key) {
  if (!open_) {
    if (key != vk::kReturn && key != vk::kSpace) return false;
    SetDropDownOpen(true);
    return true;
  }
  // Rows the program hid are passed over.
  auto shown = [this](int i) { return GetItemAt(i) != nullptr && GetItemAt(i)->IsOwnVisible(); };
  // Searches from beside `from` for the next row that is shown. With none left it answers the
  // present highlight, so the mark stops at the ends instead of wrapping.
  auto step = [&](int from, int direction) {
    for (int i = from + direction; i >= 0 && i < GetCount(); i += direction) {
      if (shown(i)) return i;
    }
    return highlight_;
  };
  // A row the keyboard marks scrolls into view.
  auto mark = [this](int index) {
    SetHighlight(index);
    ScrollRowIntoView(highlight_);
  };
  switch (key) {
    case vk::kUp:
      // With nothing marked, Up starts from behind the last row and so marks the last shown one.
      // Down needs no such case, since a step from −1 reaches row 0.
      mark(highlight_ < 0 ? step(GetCount(), -1) : step(highlight_, -1));
      return true;
    case vk::kDown:
      mark(step(highlight_, 1));
      return true;
    case vk::kHome:
      mark(step(-1, 1));
      return true;
    case vk::kEnd:
      mark(step(GetCount(), -1));
      return true;
    case vk::kReturn:
      if (highlight_ >= 0) {
        SelectItem(highlight_);
      } else {
        SetDropDownOpen(false);
      }
      return true;
    case vk::kEscape:
      SetDropDownOpen(false);
      return true;
    default:
      return false;
  }
}

// Skips CContainerUI's version on purpose: that one would show the rows whenever the combo is
// visible, while here they must also wait for the list to be open.
void CComboUI::SetVisible(bool visible) {
  CControlUI::SetVisible(visible);
  CloseUnseen();
}

void CComboUI::SetInternalVisible(bool visible) {
  CControlUI::SetInternalVisible(visible);
  CloseUnseen();
}

// Sets the state directly, since SetDropDownOpen would also invalidate. ShowRows runs in either
// case, because a combo that comes back into sight has to settle its rows too.
void CComboUI::CloseUnseen() {
  if (!IsVisible() && open_) {
    open_ = false;
    if (manager_ != nullptr) manager_->DropDownOpened(this, false);
  }
  ShowRows();
}

void CComboUI::OnControlEvent(TEventUI& event) {
  // The open list's own area (its scroll bar) is no click on the combo.
  const bool inList = open_ && GetDropBox().Contains(event.mouse);
  // A press on the combo itself does nothing yet, as the release toggles the list. A press on the
  // bar starts a drag, and beside the thumb it first brings the thumb to the pointer.
  if (event.type == UiEvent::ButtonDown || event.type == UiEvent::DoubleClick) {
    if (inList && GetDropScrollBar().Contains(event.mouse)) {
      draggingThumb_ = true;
      if (!GetDropScrollThumb().Contains(event.mouse)) ScrollThumbTo(event.mouse.y);
    }
    return;
  }
  if (event.type == UiEvent::MouseMove && draggingThumb_) {
    ScrollThumbTo(event.mouse.y);
    return;
  }
  if (event.type == UiEvent::CaptureLost) {
    draggingThumb_ = false;
    return;
  }
  if (event.type == UiEvent::ButtonUp) {
    // The release that ends a drag must not toggle the list, even when the pointer has left the
    // list by then.
    const bool dragged = std::exchange(draggingThumb_, false);
    if (!dragged && !inList) SetDropDownOpen(!open_);
    return;
  }
  if (event.type == UiEvent::KillFocus) {
    // Focus moving onto one of the rows keeps the drop-down open.
    if (event.sender == nullptr || event.sender->GetParent() != this) SetDropDownOpen(false);
    return;
  }
  if (event.type == UiEvent::KeyDown && OnKeyDown(event.key)) return;
  if (event.type == UiEvent::ScrollWheel) {
    const bool down = (event.wParam & 0xFFFF) != 0;
    if (open_) {
      // An open list scrolls by three rows a notch; the choice stays as it is.
      const CControlUI* first = GetItemAt(0);
      const int row = first != nullptr ? first->GetHeight() : Scale(22);
      SetDropScroll(dropScroll_ + (down ? 3 : -3) * std::max(1, row));
      return;
    }
    // On a closed combo the wheel changes the choice itself, with the notification, and stops at
    // the first and last row.
    const int next = current_ + (down ? 1 : -1);
    if (next >= 0 && next < GetCount()) SelectItem(next);
    return;
  }
  CContainerUI::OnControlEvent(event);
}

void CComboUI::LayoutChildren(const Rect& inner) {
  // The rows drop down below the combo's own box, or above it when the list
  // would pass the bottom of the work area and there is more room above;
  // either way never over the combo and never past the work area: the rest
  // scrolls.
  const Rect& pos = GetPos();
  // Hidden rows add no height. The content must be known before the side is chosen, and the scroll
  // range follows from content and box together.
  dropContent_ = 0;
  for (int i = 0; i < GetCount(); ++i) {
    if (GetItemAt(i)->IsOwnVisible()) dropContent_ += GetItemAt(i)->EstimateSize({inner.Width(), 0}).cy;
  }
  int top = pos.bottom;
  int view = dropContent_;
  const CWindowWnd* window = GetManager() != nullptr ? GetManager()->GetWindow() : nullptr;
  if (open_ && window != nullptr) {
    // The work area is in screen coordinates and the combo's box in the window's, hence the
    // origin. With the window at 300, the combo at 600..622 and a work area of 0..1040, below is
    // 118 and above is 900; 200 of content therefore drops upward, from 400 to 600.
    const Rect work = MonitorFromWindow(window->GetWindowHandle()).workArea;
    const int origin = window->GetWindowRect().top;
    const int below = std::max(0, work.bottom - (origin + pos.bottom));
    const int above = std::max(0, origin + pos.top - work.top);
    if (dropContent_ > below && above > below) {
      view = std::min(dropContent_, above);
      top = pos.top - view;
    } else {
      view = std::min(dropContent_, below);
    }
  }
  dropBox_ = {pos.left, top, pos.right, top + view};
  // Content or room may have shrunk since the last layout, so the old scroll is brought back into
  // the new range before the rows are placed by it.
  dropScroll_ = std::clamp(dropScroll_, 0, GetDropScrollRange());
  // Rows leave the scroll bar its strip.
  const int right = GetDropScrollRange() > 0 ? pos.right - Scale(kDropScrollBarWidth) : pos.right;
  int y = top - dropScroll_;
  for (int i = 0; i < GetCount(); ++i) {
    CControlUI* row = GetItemAt(i);
    const int h = row->EstimateSize({inner.Width(), 0}).cy;
    row->SetPos({pos.left, y, right, y + h});
    // A hidden row gets a position as well but takes no space, so the next row lands on the same
    // y.
    if (row->IsOwnVisible()) y += h;
  }
}

CComboUI::DropLooks CComboUI::GetDropLooks() const {
  // A combo without list colours of its own takes its window's list look (the skin's Default List).
  std::vector<std::pair<CWideString, CWideString>> listLook;
  if (GetManager() != nullptr) listLook = ParseAttributeList(GetManager()->GetDefaultAttributeList(u"List"));
  auto fromList = [&listLook](const char16_t* name) {
    for (const auto& [n, v] : listLook) {
      if (n.EqualsNoCase(name)) return ParseColor(v);
    }
    return Color{0};
  };
  // Colour 0 means not given. The combo's own attribute wins; otherwise the list look is asked,
  // under its own names for the background and border and the same name for the "item" colours.
  // Any other name, such as "textcolor", has no fallback here.
  auto given = [this, &fromList](const char16_t* name) {
    const Color own = ParseColor(GetCustomAttribute(name));
    if (own != 0) return own;
    const std::u16string_view n(name);
    if (n == u"dropbkcolor") return fromList(u"bkcolor");
    if (n == u"dropbordercolor") return fromList(u"bordercolor");
    if (n.starts_with(u"item")) return fromList(name);
    return Color{0};
  };
  // Moves each channel of `a` towards `b` by a percentage, with an opaque result: 0xFF202020 mixed
  // 20 percent with white gives 32 + 44 = 76 per channel, 0xFF4C4C4C.
  auto mix = [](Color a, Color b, int percentOfB) {
    auto channel = [&](int shift) {
      const int x = static_cast<int>((a >> shift) & 0xFF);
      const int y = static_cast<int>((b >> shift) & 0xFF);
      return static_cast<Color>((x + (y - x) * percentOfB / 100) & 0xFF) << shift;
    };
    return 0xFF000000u | channel(16) | channel(8) | channel(0);
  };
  DropLooks looks;
  const Color field = GetBkColor();
  const Color back = given(u"dropbkcolor") != 0 ? given(u"dropbkcolor") : field;
  // Brightness as a weighted mean of red, green and blue (3, 6, 1). Below 128 the defaults for a
  // dark list apply; without any background the list is white and counts as light.
  const int luma = static_cast<int>((((back >> 16) & 0xFF) * 3 + ((back >> 8) & 0xFF) * 6 + (back & 0xFF)) / 10);
  const bool dark = back != 0 && luma < 128;
  looks.back = back != 0 ? back : 0xFFFFFFFF;
  looks.border = given(u"dropbordercolor") != 0 ? given(u"dropbordercolor")
                 : GetBorderColor() != 0       ? GetBorderColor()
                 : dark                        ? mix(looks.back, 0xFFFFFFFF, 20)
                                               : 0xFF9A9A9A;
  looks.text = given(u"itemtextcolor") != 0 ? given(u"itemtextcolor")
               : given(u"textcolor") != 0   ? given(u"textcolor")
               : dark                       ? 0xFFE6E9EF
                                            : 0xFF000000;
  looks.hot = given(u"itemhotbkcolor") != 0 ? given(u"itemhotbkcolor")
              : dark                        ? mix(looks.back, 0xFFFFFFFF, 10)
                                            : 0xFFE5F1FB;
  looks.selected = given(u"itemselectedbkcolor") != 0 ? given(u"itemselectedbkcolor")
                   : dark                             ? 0xFF3D6FD9
                                                      : 0xFFCCE4F7;
  looks.selectedText = given(u"itemselectedtextcolor") != 0 ? given(u"itemselectedtextcolor")
                       : dark                               ? 0xFFFFFFFF
                                                            : looks.text;
  return looks;
}

void CComboUI::ApplyAttribute(const CWideString& n, const CWideString& value) {
  if (n == u"selectedid") {
    // Kept even when the row is not there yet, so that AddAt can choose it later.
    initialSelection_ = ParseSkinNumber(value);
    if (initialSelection_ < GetCount()) SelectItemAt(initialSelection_);
  } else if (n == u"itemfont" || n == u"itemalign" || n == u"textpadding") {
    // Looks of the drop-down; rows draw themselves.
  } else {
    CContainerUI::ApplyAttribute(n, value);
  }
}

}  // namespace kit
