#pragma once
// The tree view: a list whose rows are tree nodes. Every node, at every
// level, is one row of the tree's item list; a node's children follow it
// (after its earlier descendants). Each node row holds a folder button
// (a check box: checked = collapsed) and the item that shows its text.

#include <vector>

#include "kit/List.h"

namespace kit {

namespace notify {
// Sent by a tree view after a folder button expanded or collapsed a node.
inline constexpr char16_t kUpdateMacroName[] = u"Update_Macro_Name";
}  // namespace notify

class CTreeViewUI;
class CTreeNodeUI;

// The folder button of a node. A real change made with notification sends
// "selectchanged", then the tree's folder handler runs for the node.
class CTreeFolderButtonUI : public CCheckBoxUI {
 public:
  explicit CTreeFolderButtonUI(CTreeNodeUI* node) : node_(node) {}
  CWideString GetClassName() const override { return u"TreeFolderButtonUI"; }
  // A tree of many macros would make Tab walk every fold first.
  bool IsTabStop() const override { return false; }
  void SetSelected(bool selected, bool notify) override;
  CTreeNodeUI* GetNode() const { return node_; }

 private:
  CTreeNodeUI* node_;
};

class CTreeNodeUI : public CHorizontalLayoutUI, public IListItemUI {
 public:
  // A node without parent.
  CTreeNodeUI();
  ~CTreeNodeUI() override;

  CWideString GetClassName() const override { return u"TreeNodeUI"; }

  // The node's text is its item's text.
  CWideString GetText() const override { return GetItemText(); }
  void SetText(const CWideString& text) override { SetItemText(text); }
  CWideString GetItemText() const;
  void SetItemText(const CWideString& text);

  Color GetItemTextColor() const { return itemTextColor_; }
  void SetItemTextColor(Color c);
  Color GetSelectedItemTextColor() const { return selectedItemTextColor_; }
  void SetSelectedItemTextColor(Color c);
  Color GetItemHotTextColor() const { return hotItemTextColor_; }
  void SetItemHotTextColor(Color c);
  // The colour the item's text shows now (selected, under the mouse, or plain).
  Color GetCurrentItemTextColor() const;

  // Places `child` in the tree's item list right after this node's last
  // descendant (or keeps it with this node until this node joins a tree).
  bool AddChildNode(CTreeNodeUI* child);
  // Takes the child and its descendants out of the tree (freed after the
  // current message).
  bool RemoveChildNode(CTreeNodeUI* child);
  int GetCountChild() const { return static_cast<int>(children_.size()); }
  CTreeNodeUI* GetChildNode(int index) const;
  bool HasChildren() const { return !children_.empty(); }
  CTreeNodeUI* GetParentNode() const { return parentNode_; }
  // 0 for a node without parent, one more per level below.
  int GetTreeLevel() const;
  // Index among all items of the tree view, shown or hidden; −1 outside a tree.
  int GetIndexInTree() const { return tree_ != nullptr ? index_ : -1; }
  CTreeViewUI* GetTreeView() const { return tree_; }
  // This node's last descendant, or the node itself.
  CTreeNodeUI* GetLastDescendant();

  CTreeFolderButtonUI* GetFolderButton() const { return folder_; }
  CLabelUI* GetItemLabel() const { return item_; }
  // Collapsed = folder button checked.
  bool IsExpanded() const { return !folder_->IsChecked(); }

  // IListItemUI.
  int GetIndex() const override { return index_; }
  void SetIndex(int index) override { index_ = index; }
  IListOwnerUI* GetOwner() const override { return owner_; }
  void SetOwner(IListOwnerUI* owner) override { owner_ = owner; }
  bool IsSelected() const override { return selected_; }
  void SetSelectedState(bool selected) override;
  bool IsHot() const { return hot_; }

  // A child tree node goes under this node; other controls join the row.
  bool Add(CControlUI* control) override;
  bool AddAt(CControlUI* control, int index) override;

  Size EstimateSize(Size available) override;
  // "folderattr" and "itemattr" apply attribute lists to the folder button
  // and the item (a value may be delimited by &quot;).

 protected:
  void ApplyAttribute(const CWideString& lowerName, const CWideString& value) override;
  void OnControlEvent(TEventUI& event) override;

 private:
  friend class CTreeViewUI;
  void CollectSubtree(std::vector<CTreeNodeUI*>& out);

  CTreeFolderButtonUI* folder_ = nullptr;
  CLabelUI* item_ = nullptr;
  CTreeNodeUI* parentNode_ = nullptr;
  std::vector<CTreeNodeUI*> children_;  // rows owned by the tree view
  std::vector<CTreeNodeUI*> pending_;   // children added before this node joined a tree
  CTreeViewUI* tree_ = nullptr;
  IListOwnerUI* owner_ = nullptr;
  int index_ = -1;
  bool selected_ = false;
  bool hot_ = false;
  Color itemTextColor_ = 0;
  Color selectedItemTextColor_ = 0;
  Color hotItemTextColor_ = 0;
};

class CTreeViewUI : public CListUI {
 public:
  CTreeViewUI();
  ~CTreeViewUI() override;

  CWideString GetClassName() const override { return u"TreeViewUI"; }

  // Appends a top-level node (and what it already holds) at the end.
  bool AddNode(CTreeNodeUI* node);
  // Takes the node and its descendants out.
  bool RemoveNode(CTreeNodeUI* node);
  // A tree node given to the container interface goes in as a node.
  bool Add(CControlUI* control) override;
  bool AddAt(CControlUI* control, int index) override;
  bool RemoveAt(int index) override;
  void RemoveAll() override;

  // With a node that has children: shows or hides them (recursing into
  // children whose folder button is unchecked), then sets the node's folder
  // button checked (collapse) or unchecked (expand) with notification; a node
  // without children is left as it is. Without a node: every item's folder
  // button is set with notification, and items with children whose button is
  // then unchecked get the call for themselves.
  void ExpandNode(bool expand, CTreeNodeUI* node = nullptr);

  void SetFolderButtonsVisible(bool visible);
  bool AreFolderButtonsVisible() const { return folderButtonsVisible_; }


 protected:
  void ApplyAttribute(const CWideString& lowerName, const CWideString& value) override;
  // The tree's handler of its nodes' folder buttons: expands or collapses the
  // node as its button now says, then sends "Update_Macro_Name" (sender the
  // tree, wParam the node's index) synchronously.
  virtual void OnFolderChanged(CTreeNodeUI* node);
  void AdoptRow(CControlUI* row) override;

 private:
  friend class CTreeFolderButtonUI;
  friend class CTreeNodeUI;
  bool InsertSubtree(CTreeNodeUI* node, int index);
  void Detach(CTreeNodeUI* node);

  bool folderButtonsVisible_ = true;
};

// How the nodes of a macro tree look: the folder-button attribute lists of
// its file nodes and of the macro nodes below them, and the text colours
// both take (a sample node's).
struct MacroTreeLook {
  CWideString fileStyle;
  CWideString macroStyle;
  Color text = 0;
  Color selectedText = 0;
  Color hotText = 0;
};

// A new node without parent, as both macro trees make them: its text, the
// folder button's attribute list ("folderattr") and its three text colours.
// The caller owns it until a tree or a parent node takes it.
CTreeNodeUI* MakeTreeNode(const CWideString& text, const CWideString& folderAttr, Color textColor,
                          Color hotTextColor, Color selectedTextColor);

}  // namespace kit
