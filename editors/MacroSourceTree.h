#pragma once
// The macro source of the N8Px button assignment dialog: which macros the
// user may pick, filled from the family's macro folders (a tree: a node per
// folder file, shown without its final ".hex", with its macros below it) or
// from its macro list (a list of names), and the macro behind the user's
// choice. The tree's file nodes are keyed to the folder map's file names,
// since a node shows a shortened name.
//
// UI thread only.

#include <utility>
#include <vector>

#include "base/WideString.h"
#include "device/SettingsBuffers.h"
#include "kit/TreeView.h"

namespace editors {

// How the tree's nodes look: the skin's folder styles of file and macro
// nodes, and the text colours of the dialog's sample node.
using MacroNodeLook = kit::MacroTreeLook;

class MacroSourceTree {
 public:
  // The family's macro list and folder map; both stay the caller's.
  MacroSourceTree(const MacroList& list, const MacroFolderMap& folders) : list_(list), folders_(folders) {}

  // Fills the tree anew from the folder map, in the map's order, collapsed.
  void FillFolders(kit::CTreeViewUI& tree, const MacroNodeLook& look);
  // Adds a row per macro of the list, in the list's order.
  void FillList(kit::CListUI& list) const;

  // The macro of the chosen macro node; none for a file node, no choice, or
  // a node this object did not add.
  MacroEntryPtr ChosenInFolders(const kit::CTreeViewUI& tree) const;
  // The macro of the chosen row; none without a choice.
  MacroEntryPtr ChosenInList(const kit::CListUI& list) const;

 private:
  const MacroList& list_;
  const MacroFolderMap& folders_;
  // File node -> the folder map's file name it shows.
  std::vector<std::pair<const kit::CTreeNodeUI*, base::CWideString>> fileNodes_;
};

}  // namespace editors
