/*
 * Builds the macro tree or macro list and later maps the selected node or row back to its macro.
 * FillFolders records which file name each top node stands for, and ChosenInFolders needs that
 * record, so it finds nothing before the tree is filled. The list path keeps no record and relies
 * on row order matching list_.
 */
#include "editors/MacroSourceTree.h"

#include <algorithm>

#include "kit/Combo.h"
#include "kit/List.h"
#include "kit/TreeView.h"
#include "storage/MacroFiles.h"

namespace editors {

using base::CWideString;

void MacroSourceTree::FillFolders(kit::CTreeViewUI& tree, const MacroNodeLook& look) {
  tree.RemoveAll();
  // These entries point to nodes the tree has just dropped, and ChosenInFolders compares by
  // address.
  fileNodes_.clear();
  auto makeNode = [&look](const CWideString& style, const CWideString& text) {
    return kit::MakeTreeNode(text, style, look.text, look.hotText, look.selectedText);
  };
  for (const auto& [fileName, macros] : folders_) {
    kit::CTreeNodeUI* fileNode = makeNode(look.fileStyle, WithoutFinalHex(fileName));
    tree.AddNode(fileNode);
    fileNodes_.emplace_back(fileNode, fileName);
    for (const MacroEntryPtr& macro : macros) {
      fileNode->AddChildNode(makeNode(look.macroStyle, macro != nullptr ? macro->name : CWideString()));
    }
  }
  tree.ExpandNode(false);
}

void MacroSourceTree::FillList(kit::CListUI& list) const {
  for (const MacroEntryPtr& macro : list_) {
    auto* row = new kit::CListLabelElementUI();
    // A null macro still takes a row, so later rows keep their index.
    row->SetText(macro != nullptr ? macro->name : CWideString());
    list.Add(row);
  }
}

MacroEntryPtr MacroSourceTree::ChosenInFolders(const kit::CTreeViewUI& tree) const {
  if (tree.GetCurrentSelection() < 0) return nullptr;
  const auto* node = dynamic_cast<kit::CTreeNodeUI*>(tree.GetItemAt(tree.GetCurrentSelection()));
  if (node == nullptr || node->GetTreeLevel() != 1 || node->GetParentNode() == nullptr) return nullptr;
  const kit::CTreeNodeUI* fileNode = node->GetParentNode();
  // Counts the macros between the file node and the chosen one: with the file at index 5 and the
  // node at 7, 7 - 5 - 1 = 1, the file's second macro.
  const int position = node->GetIndexInTree() - fileNode->GetIndexInTree() - 1;
  const auto file =
      std::find_if(fileNodes_.begin(), fileNodes_.end(), [&](const auto& entry) { return entry.first == fileNode; });
  if (file == fileNodes_.end()) return nullptr;
  const auto macros = folders_.find(file->second);
  if (macros == folders_.end() || position < 0 || static_cast<size_t>(position) >= macros->second.size()) {
    return nullptr;
  }
  return macros->second[static_cast<size_t>(position)];
}

MacroEntryPtr MacroSourceTree::ChosenInList(const kit::CListUI& list) const {
  const int sel = list.GetCurrentSelection();
  if (sel < 0 || static_cast<size_t>(sel) >= list_.size()) return nullptr;
  return list_[static_cast<size_t>(sel)];
}

}  // namespace editors
