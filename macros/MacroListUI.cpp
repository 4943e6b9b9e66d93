#include "macros/MacroListUI.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "kit/Markup.h"
#include "kit/PaintManager.h"

namespace {

constexpr std::u16string_view kRowClass = u"ListLabelElementUI";

bool IsMouseEvent(kit::UiEvent type) {
  switch (type) {
    case kit::UiEvent::MouseMove:
    case kit::UiEvent::MouseEnter:
    case kit::UiEvent::MouseLeave:
    case kit::UiEvent::ButtonDown:
    case kit::UiEvent::ButtonUp:
    case kit::UiEvent::DoubleClick:
    case kit::UiEvent::RightButtonDown:
    case kit::UiEvent::RightButtonUp:
    case kit::UiEvent::ScrollWheel:
      return true;
    default:
      return false;
  }
}

base::CWideString IndentedText(int level, const base::CWideString& text) {
  base::CWideString row(u"<x 6>");
  for (int i = 0; i < level; ++i) row += u"<x 24>";
  return row + text;
}

}  // namespace

base::CWideString ContentRowText(std::u16string_view iconStrip, int icon, const base::CWideString& caption) {
  return base::CWideString::Format(u"{x 4}{i %s 18 %d}{x 4}", iconStrip, icon) + kit::EscapeMarkup(caption);
}

// ---- smooth scroll arithmetic ----

int MacroListScroll::CurrentStep() const {
  if (stepsTotal == 0) return 0;
  const double share = static_cast<double>(stepsLeft) / static_cast<double>(stepsTotal);
  return static_cast<int>(std::trunc(speed * share * share));
}

void MacroListScroll::Notch(unsigned direction) {
  const int remaining = CurrentStep();
  if (direction == 0) {
    speed = remaining + (speed >= 0 ? kNotch : kReversingNotch);
  } else if (direction == 1) {
    speed = remaining - (speed <= 0 ? kNotch : kReversingNotch);
  }
  if (speed > kMaxSpeed) speed = kMaxSpeed;
  if (speed < -kMaxSpeed) speed = -kMaxSpeed;
  stepsTotal = stepsLeft = 5u * static_cast<unsigned>(std::sqrt(static_cast<double>(std::abs(speed))));
}

int MacroListScroll::Tick() {
  if (stepsLeft == 0) return 0;
  --stepsLeft;
  return CurrentStep();
}

// ---- the list ----

MacroListUI::MacroListUI() : root_(std::make_unique<MacroNode>(-1)) { EnableItemMarkup(true); }

// The nodes go first; the kit list then frees the rows.
MacroListUI::~MacroListUI() { root_.reset(); }

bool MacroListUI::Add(kit::CControlUI* control) { return AddAt(control, GetCount()); }

bool MacroListUI::AddAt(kit::CControlUI* control, int index) {
  if (control == nullptr || control->GetClassName().Str() != kRowClass) return false;
  // A row shows by its own flags alone, even when it comes while the list is
  // hidden: the list never passes its visibility down to its rows.
  const bool shown = !control->IsOwnVisible() || control->IsVisible();
  if (!kit::CListUI::AddAt(control, index)) return false;
  control->SetInternalVisible(shown);
  return true;
}

void MacroListUI::SetVisible(bool visible) {
  if (visible != IsOwnVisible()) kit::CControlUI::SetVisible(visible);
}

void MacroListUI::SetInternalVisible(bool visible) { kit::CControlUI::SetInternalVisible(visible); }

MacroNode* MacroListUI::AddNode(const base::CWideString& text, MacroNode* parent) {
  if (parent == nullptr) parent = root_.get();
  int rowIndex = 0;
  if (!parent->children.empty()) {
    MacroNode* last = parent->LastDescendant();
    const int lastIndex = last->row != nullptr ? GetItemIndex(last->row) : -1;
    if (lastIndex < 0) return nullptr;
    rowIndex = lastIndex + 1;
  } else if (parent != root_.get()) {
    const int parentIndex = parent->row != nullptr ? GetItemIndex(parent->row) : -1;
    if (parentIndex < 0) return nullptr;
    rowIndex = parentIndex + 1;
  }
  return PlaceNode(text, parent, rowIndex, parent->children.size());
}

MacroNode* MacroListUI::InsertNode(const base::CWideString& text, int index, MacroNode* parent) {
  if (parent == nullptr) parent = root_.get();
  if (index < 0) return nullptr;
  if (parent != root_.get() && (parent->row == nullptr || GetItemIndex(parent->row) < 0)) return nullptr;
  const size_t childIndex = std::min(static_cast<size_t>(index), parent->children.size());
  return PlaceNode(text, parent, index, childIndex);
}

MacroNode* MacroListUI::PlaceNode(const base::CWideString& text, MacroNode* parent, int rowIndex,
                                  size_t childIndex) {
  auto node = std::make_unique<MacroNode>(parent->level + 1);
  auto* row = new kit::CListLabelElementUI;
  node->text = text;
  node->row = row;
  if (parent != root_.get() && (!parent->expanded || !parent->row->IsVisible())) row->SetInternalVisible(false);
  row->SetText(IndentedText(node->level, text));
  row->SetTag(reinterpret_cast<uintptr_t>(node.get()));
  if (!AddAt(row, rowIndex)) {
    delete row;
    return nullptr;
  }
  node->parent = parent;
  parent->children.insert(parent->children.begin() + static_cast<std::ptrdiff_t>(childIndex), node.get());
  return node.release();
}

bool MacroListUI::RemoveRow(int index) {
  kit::CControlUI* item = GetItemAt(index);
  if (item == nullptr || item->GetClassName().Str() != kRowClass) return false;
  if (item->GetTag() == 0) return kit::CListUI::RemoveAt(index);
  return RemoveNode(reinterpret_cast<MacroNode*>(item->GetTag()));
}

bool MacroListUI::RemoveNode(MacroNode* node) {
  if (node == nullptr || node == root_.get() || node->parent == nullptr) return false;
  if (node->row == nullptr || GetItemIndex(node->row) < 0) return false;
  while (!node->children.empty()) {
    MacroNode* child = node->children.front();
    // A child whose row is not in this list still goes with its parent.
    if (!RemoveNode(child)) {
      node->RemoveChild(child);
      delete child;
    }
  }
  node->row->SetTag(0);
  kit::CListUI::Remove(node->row);
  node->parent->RemoveChild(node);
  delete node;
  return true;
}

void MacroListUI::ClearNodes() {
  kit::CListUI::RemoveAll();
  root_ = std::make_unique<MacroNode>(-1);
}

// ---- smooth wheel scrolling ----

void MacroListUI::OnControlEvent(kit::TEventUI& event) {
  if (!IsMouseEnabled() && IsMouseEvent(event.type)) {
    // The plain control's handling hands it to the parent, when there is one.
    kit::CVerticalLayoutUI::OnControlEvent(event);
    return;
  }
  if (event.type == kit::UiEvent::Timer && event.wParam == SmoothScrollTimer) {
    OnSmoothScrollTick();
    return;
  }
  if (event.type == kit::UiEvent::ScrollWheel) {
    scroll_.Notch(static_cast<unsigned>(event.wParam & 0xFFFF));
    if (manager_ != nullptr) manager_->StartTimer(this, SmoothScrollTimer, kSmoothScrollPeriodMs);
    return;
  }
  kit::CListUI::OnControlEvent(event);
}

void MacroListUI::OnSmoothScrollTick() {
  const int step = scroll_.Tick();
  kit::Size pos = GetScrollPosition();
  if ((step > 0 && pos.cy != 0) || (step < 0 && pos.cy != GetScrollRange().cy)) {
    pos.cy -= step;
    SetScrollPosition(pos, false);
    return;
  }
  StopSmoothScroll();
}

void MacroListUI::StopSmoothScroll() {
  scroll_.Stop();
  if (manager_ != nullptr) manager_->StopTimer(this, SmoothScrollTimer);
}
