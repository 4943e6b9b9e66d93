#pragma once
// The folder panels' name source: the family's folder files as a two-level
// tree, a file node per file in key order (UTF-16 code units: "B.hex"
// before "a.hex") with its macros below it. A file node shows its key
// without the final ".hex" and keeps the key itself as its user data, so
// every locator is built from the real key, whatever the node shows.
// UI thread only.

#include "base/WideString.h"
#include "kit/TreeView.h"
#include "macros/MacroSource.h"
#include "macros/MacroStore.h"

namespace macros {

class MacroFolderSource final : public MacroSource {
 public:
  // `showFolderButtons`: the tree shows its nodes' folder buttons after
  // each fill (the N8RB panel); otherwise the skin's setting stays.
  MacroFolderSource(const MacroStore& store, bool showFolderButtons)
      : store_(store), showFolderButtons_(showFolderButtons) {}

  // The look of the nodes made from now on: the skin's styles
  // "filename_folder_style" and "macroname_folder_style" and the panel's
  // sample node colours (a panel that looks the styles up at each use sets
  // it before each fill).
  void SetLook(const kit::MacroTreeLook& look) { look_ = look; }
  const kit::MacroTreeLook& Look() const { return look_; }

  // Empties the tree and builds it from the folder map, every file node
  // collapsed and nothing selected.
  void FillMacroTree(kit::CTreeViewUI& tree) const;
  // Around the file node at the item index (a macro node, or none there:
  // nothing): builds the tree again, every file node collapsed but that
  // file's, which is expanded.
  void RefillMacroTree(kit::CTreeViewUI& tree, int index) const;
  // "Update_Macro_Name" from the tree with the node's index: a file node the
  // user has just expanded is the only expanded one after a refill; a
  // collapse, a macro node's folder button or a notification sent while the
  // tree is being built changes nothing.
  void OnFolderChanged(kit::CTreeViewUI& tree, int index) const;
  // Set while the tree is built, collapsed or expanded by this source: the
  // folder notifications of that time are the source's own.
  bool Filling() const { return filling_; }

  // The locator of a node: a file node's is {key, -1}, a macro node's its
  // file's key and its place in the file. Empty for none or a node of a
  // file this source did not add.
  static MacroLocator LocatorOf(const kit::CTreeNodeUI* node);
  // The file node of the key (exact), or the macro node of the locator;
  // none when the tree shows no such node.
  static kit::CTreeNodeUI* FileNodeOf(const kit::CTreeViewUI& tree, const base::CWideString& file);
  static kit::CTreeNodeUI* NodeOf(const kit::CTreeViewUI& tree, const MacroLocator& at);

  // MacroSource on the tree. Changes of the family's list (no file) are not
  // shown; a macro list is no tree and is left alone.
  void Fill(MacroListUI& names) const override;
  MacroLocator Selected(const MacroListUI& names) const override;
  void Show(MacroListUI& names, const MacroChange& change) const override;
  void FillNames(kit::CListUI& names) const override;
  // The selected node's locator; a file node gives index -1.
  MacroLocator SelectedName(const kit::CListUI& names) const override;
  // A new macro's node goes last under its file node, a renamed one takes
  // its new text in place, a removed one's node goes; a replaced file
  // rebuilds the tree.
  void ShowName(kit::CListUI& names, const MacroChange& change) const override;
  // A new file's node goes last in the tree with its macros; a renamed
  // file's node takes its new key and text in place; a removed file's node
  // goes with its macros; a file an import added to rebuilds the tree.
  void ShowFile(kit::CListUI& names, const MacroFileChange& change) const override;

 private:
  // A file node with its macro nodes, appended at the end of the tree.
  kit::CTreeNodeUI* AddFileNode(kit::CTreeViewUI& tree, const base::CWideString& file, const MacroList& macros) const;
  void AddMacroNode(kit::CTreeNodeUI& fileNode, const MacroEntryPtr& macro) const;
  // Builds the tree from the map; the file node of `expandFile`, when there
  // is one, is expanded after everything was collapsed.
  void Build(kit::CTreeViewUI& tree, const base::CWideString* expandFile) const;

  const MacroStore& store_;
  bool showFolderButtons_;
  kit::MacroTreeLook look_;
  // The tree's folder notifications come synchronously from inside the
  // source's own collapse and expand: a guard, not state of the tree.
  mutable bool filling_ = false;
};

}  // namespace macros
