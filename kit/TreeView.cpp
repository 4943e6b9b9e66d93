/*
 * Shows a tree as a flat list of rows, with parent and child links kept beside the list order.
 * Nodes enter a tree through InsertSubtree, which adds one row per node and lets AdoptRow tie each
 * to the tree; RemoveNode and Detach undo this. A node owns children added before it joins a tree,
 * and afterwards the tree's list holds them as rows. A change of a folder button runs
 * OnFolderChanged, then ExpandNode, which sets the button again; that second call changes nothing
 * and so ends the loop.
 */
#include "kit/TreeView.h"

#include <algorithm>

#include "kit/AttributeList.h"
#include "kit/PaintManager.h"

namespace kit {

// ---- CTreeFolderButtonUI ----

void CTreeFolderButtonUI::SetSelected(bool selected, bool notify) {
  // Compared before the base call, which changes the state. Without this test ExpandNode, which
  // sets the button it was called for, would come back here endlessly.
  const bool changed = selected != IsSelected();
  CCheckBoxUI::SetSelected(selected, notify);
  if (!changed || !notify || node_ == nullptr) return;
  if (CTreeViewUI* tree = node_->GetTreeView()) tree->OnFolderChanged(node_);
}

// ---- CTreeNodeUI ----

CTreeNodeUI::CTreeNodeUI() {
  folder_ = new CTreeFolderButtonUI(this);
  folder_->SetFixedWidth(16);
  item_ = new CLabelUI;
  CHorizontalLayoutUI::AddAt(folder_, 0);
  CHorizontalLayoutUI::AddAt(item_, 1);
}

CTreeNodeUI::~CTreeNodeUI() {
  // Children that never joined a tree belong to this node.
  for (CTreeNodeUI* child : pending_) delete child;
}

CWideString CTreeNodeUI::GetItemText() const { return item_->GetText(); }

void CTreeNodeUI::SetItemText(const CWideString& text) { item_->SetText(text); }

void CTreeNodeUI::SetItemTextColor(Color c) {
  itemTextColor_ = c;
  item_->SetTextColor(GetCurrentItemTextColor());
}

void CTreeNodeUI::SetSelectedItemTextColor(Color c) {
  selectedItemTextColor_ = c;
  item_->SetTextColor(GetCurrentItemTextColor());
}

void CTreeNodeUI::SetItemHotTextColor(Color c) {
  hotItemTextColor_ = c;
  item_->SetTextColor(GetCurrentItemTextColor());
}

// Selected wins over hot, and a colour of 0 counts as not set. A selected node under the mouse
// with selected colour 0 and hot colour 0xFF0000FF shows the hot colour.
Color CTreeNodeUI::GetCurrentItemTextColor() const {
  if (selected_ && selectedItemTextColor_ != 0) return selectedItemTextColor_;
  if (hot_ && hotItemTextColor_ != 0) return hotItemTextColor_;
  return itemTextColor_;
}

void CTreeNodeUI::SetSelectedState(bool selected) {
  selected_ = selected;
  item_->SetTextColor(GetCurrentItemTextColor());
  Invalidate();
}

CTreeNodeUI* CTreeNodeUI::GetChildNode(int index) const {
  if (index < 0 || index >= GetCountChild()) return nullptr;
  return children_[static_cast<size_t>(index)];
}

int CTreeNodeUI::GetTreeLevel() const {
  int level = 0;
  for (const CTreeNodeUI* p = parentNode_; p != nullptr; p = p->parentNode_) ++level;
  return level;
}

CTreeNodeUI* CTreeNodeUI::GetLastDescendant() {
  CTreeNodeUI* last = this;
  while (!last->children_.empty()) last = last->children_.back();
  return last;
}

void CTreeNodeUI::CollectSubtree(std::vector<CTreeNodeUI*>& out) {
  out.push_back(this);
  for (CTreeNodeUI* child : children_) child->CollectSubtree(out);
}

// A child must be free of parent and tree. Such a child can still be the root above this node,
// which the walk up the parents catches.
bool CTreeNodeUI::AddChildNode(CTreeNodeUI* child) {
  if (child == nullptr || child == this || child->parentNode_ != nullptr || child->tree_ != nullptr) return false;
  for (const CTreeNodeUI* p = this; p != nullptr; p = p->parentNode_) {
    if (p == child) return false;  // no cycles
  }
  // Outside a tree the child goes into both lists: children_ gives the structure, pending_ marks
  // it for deletion with this node.
  if (tree_ == nullptr) {
    child->parentNode_ = this;
    children_.push_back(child);
    pending_.push_back(child);
    return true;
  }
  // Taken before the child is linked, or the last descendant would be the child itself, whose
  // index of -1 would give row 0. With this node at row 3 and its last descendant at row 6, the
  // child goes to row 7.
  const int at = GetLastDescendant()->GetIndex() + 1;
  child->parentNode_ = this;
  children_.push_back(child);
  if (!tree_->InsertSubtree(child, at)) {
    children_.pop_back();
    child->parentNode_ = nullptr;
    return false;
  }
  return true;
}

bool CTreeNodeUI::RemoveChildNode(CTreeNodeUI* child) {
  if (child == nullptr || child->parentNode_ != this) return false;
  if (tree_ != nullptr && child->tree_ == tree_) return tree_->RemoveNode(child);
  std::erase(children_, child);
  // A pending child is owned here and deleted. One that is not pending came out of a tree together
  // with this node, so it is only unlinked.
  if (std::find(pending_.begin(), pending_.end(), child) != pending_.end()) {
    std::erase(pending_, child);
    delete child;
  } else {
    child->parentNode_ = nullptr;
  }
  return true;
}

bool CTreeNodeUI::Add(CControlUI* control) { return AddAt(control, GetCount()); }

// The index counts only for ordinary controls; a tree node always becomes the last child.
bool CTreeNodeUI::AddAt(CControlUI* control, int index) {
  if (auto* node = dynamic_cast<CTreeNodeUI*>(control)) return AddChildNode(node);
  return CHorizontalLayoutUI::AddAt(control, index);
}

Size CTreeNodeUI::EstimateSize(Size available) {
  Size s = CHorizontalLayoutUI::EstimateSize(available);
  if (s.cy == 0) s.cy = Scale(22);
  return s;
}

void CTreeNodeUI::ApplyAttribute(const CWideString& n, const CWideString& value) {
  if (n == u"folderattr") {
    folder_->ApplyAttributeList(value);
  } else if (n == u"itemattr") {
    item_->ApplyAttributeList(value);
  } else if (n == u"itemtext") {
    SetItemText(value);
  } else if (n == u"itemtextcolor") {
    SetItemTextColor(ParseColor(value));
  } else if (n == u"itemhottextcolor") {
    SetItemHotTextColor(ParseColor(value));
  } else if (n == u"selitemtextcolor") {
    SetSelectedItemTextColor(ParseColor(value));
  } else {
    CHorizontalLayoutUI::ApplyAttribute(n, value);
  }
}

void CTreeNodeUI::OnControlEvent(TEventUI& event) {
  switch (event.type) {
    case UiEvent::ButtonDown:
      return;
    case UiEvent::ButtonUp:
      // The click is announced before the selection moves. owner_ is read afterwards because a
      // handler may take the node out of the tree, and Detach clears it.
      if (manager_ != nullptr && tree_ != nullptr) manager_->SendNotification(this, notify::kItemClick);
      if (owner_ != nullptr) owner_->SelectItem(index_, true);
      return;
    case UiEvent::DoubleClick:
      folder_->SetChecked(!folder_->IsChecked(), true);
      return;
    case UiEvent::MouseEnter:
    case UiEvent::MouseLeave:
      hot_ = event.type == UiEvent::MouseEnter;
      item_->SetTextColor(GetCurrentItemTextColor());
      return;
    default:
      CHorizontalLayoutUI::OnControlEvent(event);
      return;
  }
}

// ---- CTreeViewUI ----

CTreeViewUI::CTreeViewUI() = default;

CTreeViewUI::~CTreeViewUI() = default;

void CTreeViewUI::AdoptRow(CControlUI* row) {
  auto* node = dynamic_cast<CTreeNodeUI*>(row);
  if (node == nullptr) {
    CListUI::AdoptRow(row);
    return;
  }
  // Nodes send "itemclick" themselves: a click on the node's item reaches
  // the node's handler, not its delegates.
  node->tree_ = this;
  node->SetOwner(this);
  node->SetSelectedState(GetItemIndex(node) == GetCurrentSelection());
  node->SetKeyboardEnabled(false);
  // Only hides, so a button that its own attributes made invisible stays so while the tree shows
  // folder buttons.
  if (!folderButtonsVisible_) node->folder_->SetVisible(false);
}

// CollectSubtree lists a parent before its children, so a node with two leaf children inserted at
// 5 takes rows 5, 6 and 7. An index equal to the count appends.
bool CTreeViewUI::InsertSubtree(CTreeNodeUI* node, int index) {
  if (index < 0 || index > GetCount()) return false;
  std::vector<CTreeNodeUI*> subtree;
  node->CollectSubtree(subtree);
  for (size_t i = 0; i < subtree.size(); ++i) {
    if (!CListUI::AddAt(subtree[i], index + static_cast<int>(i))) return false;
    // Without this the node's destructor would delete children that are now rows of the tree.
    subtree[i]->pending_.clear();  // the tree owns them now
  }
  return true;
}

bool CTreeViewUI::AddNode(CTreeNodeUI* node) {
  if (node == nullptr || node->parentNode_ != nullptr || node->tree_ != nullptr) return false;
  return InsertSubtree(node, GetCount());
}

bool CTreeViewUI::Add(CControlUI* control) { return AddAt(control, GetCount()); }

// The row position does not make a parent: a node inserted between another node's descendants is
// still top-level.
bool CTreeViewUI::AddAt(CControlUI* control, int index) {
  if (auto* node = dynamic_cast<CTreeNodeUI*>(control)) {
    if (node->parentNode_ != nullptr || node->tree_ != nullptr) return false;
    return InsertSubtree(node, index);
  }
  return CListUI::AddAt(control, index);
}

// Parent and child links stay, so a removed subtree keeps its shape. The old index_ stays too, but
// GetIndexInTree gives -1 once tree_ is null.
void CTreeViewUI::Detach(CTreeNodeUI* node) {
  node->tree_ = nullptr;
  node->owner_ = nullptr;
  node->SetSelectedState(false);
}

bool CTreeViewUI::RemoveNode(CTreeNodeUI* node) {
  if (node == nullptr || node->tree_ != this) return false;
  std::vector<CTreeNodeUI*> subtree;
  node->CollectSubtree(subtree);
  const int oldSelection = GetCurrentSelection();
  CControlUI* selected = GetItemAt(oldSelection);
  bool selectedRemoved = false;
  int first = GetCount();
  for (CTreeNodeUI* n : subtree) {
    if (n == selected) selectedRemoved = true;
    first = std::min(first, GetItemIndex(n));
  }
  if (CTreeNodeUI* parent = node->parentNode_) {
    std::erase(parent->children_, node);
    node->parentNode_ = nullptr;
  }
  // Silently first, then the selection moves once for the whole subtree.
  if (selectedRemoved) SelectItemAt(-1);
  // Goes from the last descendant up, looking up each row afresh as the rows shift. The
  // container's RemoveAt is named outright because this class's own would lead back to RemoveNode,
  // which refuses a node already detached.
  for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
    Detach(*it);
    CContainerUI::RemoveAt(GetItemIndex(*it));
  }
  Renumber(first);
  if (selectedRemoved) {
    // The row that moved up into the gap is selected, or else the last one. With 10 rows, removing
    // 3 to 5 selects row 3; removing 7 to 9 leaves 7 rows and selects row 6. An emptied list gives
    // -1.
    const int next = first < GetCount() ? first : GetCount() - 1;
    SelectItemAt(next);
    Notify(notify::kItemSelect, static_cast<WPARAM>(next), static_cast<LPARAM>(oldSelection));
  } else if (selected != nullptr) {
    // The selected row survived but may have moved: with row 8 selected, removing rows 3 to 5
    // makes it row 5. No notification is sent here, as the selected item is the same.
    SelectItemAt(GetItemIndex(selected));
  }
  return true;
}

// A node takes its descendants along, so the count can drop by more than one; a loop over indexes
// must read it again.
bool CTreeViewUI::RemoveAt(int index) {
  if (auto* node = dynamic_cast<CTreeNodeUI*>(GetItemAt(index))) return RemoveNode(node);
  return CListUI::RemoveAt(index);
}

void CTreeViewUI::RemoveAll() {
  for (int i = 0; i < GetCount(); ++i) {
    if (auto* node = dynamic_cast<CTreeNodeUI*>(GetItemAt(i))) Detach(node);
  }
  CListUI::RemoveAll();
}

void CTreeViewUI::ExpandNode(bool expand, CTreeNodeUI* node) {
  if (node != nullptr) {
    if (node->tree_ != this || !node->HasChildren()) return;
    const auto children = node->children_;  // a handler may rebuild the tree
    for (CTreeNodeUI* child : children) {
      if (child->tree_ != this) continue;
      child->SetVisible(expand);
      // A collapsed child keeps its own children hidden when the parent expands. Collapsing also
      // checks the buttons of expanded children: with A over B over C, collapsing A collapses B,
      // so expanding A again shows B but not C.
      if (child->HasChildren() && !child->folder_->IsChecked()) ExpandNode(expand, child);
    }
    if (node->tree_ == this) node->folder_->SetChecked(!expand, true);
    return;
  }
  std::vector<CTreeNodeUI*> nodes;
  for (int i = 0; i < GetCount(); ++i) {
    if (auto* n = dynamic_cast<CTreeNodeUI*>(GetItemAt(i))) nodes.push_back(n);
  }
  // Works on a copy of the rows, since each button change runs handlers that may add or remove
  // some.
  for (CTreeNodeUI* n : nodes) {
    if (n->tree_ != this) continue;  // taken out by a handler meanwhile
    n->folder_->SetChecked(!expand, true);
    // Needed on expanding when the button was already unchecked: setting it again changes nothing,
    // so no handler would show the children.
    if (n->tree_ == this && n->HasChildren() && !n->folder_->IsChecked()) ExpandNode(expand, n);
  }
}

void CTreeViewUI::OnFolderChanged(CTreeNodeUI* node) {
  if (node == nullptr || node->tree_ != this) return;
  // The button already holds its new state here, so checked means collapse.
  ExpandNode(!node->folder_->IsChecked(), node);
  if (manager_ != nullptr) {
    manager_->SendNotification(this, notify::kUpdateMacroName, static_cast<WPARAM>(node->GetIndex()), 0, false);
  }
}

// Sets the buttons of present rows, even ones hidden by their own attributes; the stored flag lets
// AdoptRow hide those of later rows.
void CTreeViewUI::SetFolderButtonsVisible(bool visible) {
  folderButtonsVisible_ = visible;
  for (int i = 0; i < GetCount(); ++i) {
    if (auto* node = dynamic_cast<CTreeNodeUI*>(GetItemAt(i))) node->folder_->SetVisible(visible);
  }
}

void CTreeViewUI::ApplyAttribute(const CWideString& n, const CWideString& value) {
  if (n == u"visiblefolderbtn") {
    SetFolderButtonsVisible(ParseBool(value));
  } else {
    CListUI::ApplyAttribute(n, value);
  }
}

// A hot or selected colour of 0 makes the node fall back to its next colour in that state.
CTreeNodeUI* MakeTreeNode(const CWideString& text, const CWideString& folderAttr, Color textColor,
                          Color hotTextColor, Color selectedTextColor) {
  auto* node = new CTreeNodeUI;
  node->SetAttribute(u"folderattr", folderAttr);
  node->SetItemTextColor(textColor);
  node->SetItemHotTextColor(hotTextColor);
  node->SetSelectedItemTextColor(selectedTextColor);
  node->SetItemText(text);
  return node;
}

}  // namespace kit
