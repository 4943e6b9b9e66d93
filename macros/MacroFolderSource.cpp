#include "macros/MacroFolderSource.h"

#include "kit/TreeView.h"
#include "macros/RecordingHelpers.h"
#include "storage/MacroFiles.h"

namespace macros {

namespace {

using base::CWideString;

kit::CTreeNodeUI* NodeAt(const kit::CListUI& tree, int index) {
  kit::CControlUI* item = tree.GetItemAt(index);
  return item != nullptr ? item->As<kit::CTreeNodeUI>() : nullptr;
}

// The source's guard for the time of one build, restored after it so a
// build nested in another keeps the outer one guarded.
class FillingGuard {
 public:
  explicit FillingGuard(bool& flag) : flag_(flag), before_(flag) { flag_ = true; }
  ~FillingGuard() { flag_ = before_; }
  FillingGuard(const FillingGuard&) = delete;
  FillingGuard& operator=(const FillingGuard&) = delete;

 private:
  bool& flag_;
  bool before_;
};

}  // namespace

void MacroFolderSource::AddMacroNode(kit::CTreeNodeUI& fileNode, const MacroEntryPtr& macro) const {
  AddTreeNode(&fileNode, macro != nullptr ? macro->name : CWideString(), look_.macroStyle, look_.text,
              look_.hotText, look_.selectedText);
}

kit::CTreeNodeUI* MacroFolderSource::AddFileNode(kit::CTreeViewUI& tree, const CWideString& file,
                                                 const MacroList& macros) const {
  kit::CTreeNodeUI* node = kit::MakeTreeNode(WithoutFinalHex(file), look_.fileStyle, look_.text,
                                             look_.hotText, look_.selectedText);
  // The shown text may stand for several keys ("a.hex" of "a.hex.hex"); the
  // node answers with its own.
  node->SetUserData(file);
  if (!tree.AddNode(node)) {
    delete node;
    return nullptr;
  }
  for (const MacroEntryPtr& macro : macros) AddMacroNode(*node, macro);
  return node;
}

void MacroFolderSource::Build(kit::CTreeViewUI& tree, const CWideString* expandFile) const {
  tree.RemoveAll();
  if (showFolderButtons_) tree.SetFolderButtonsVisible(true);
  kit::CTreeNodeUI* expand = nullptr;
  if (const MacroFolderMap* map = store_.Folders()) {
    for (const auto& [file, macros] : *map) {
      kit::CTreeNodeUI* node = AddFileNode(tree, file, macros);
      if (node != nullptr && expandFile != nullptr && file == *expandFile) expand = node;
    }
  }
  // Collapsing and expanding send the folder notifications synchronously:
  // they come back into this source while it builds.
  const FillingGuard guard(filling_);
  tree.ExpandNode(false);
  if (expand != nullptr) tree.ExpandNode(true, expand);
}

void MacroFolderSource::FillMacroTree(kit::CTreeViewUI& tree) const { Build(tree, nullptr); }

void MacroFolderSource::RefillMacroTree(kit::CTreeViewUI& tree, int index) const {
  if (filling_) return;
  const kit::CTreeNodeUI* node = NodeAt(tree, index);
  if (node == nullptr || node->GetTreeLevel() != 0) return;
  // Taken before the build takes the node out.
  const CWideString file = node->GetUserData();
  Build(tree, &file);
}

void MacroFolderSource::OnFolderChanged(kit::CTreeViewUI& tree, int index) const {
  if (filling_) return;
  const kit::CTreeNodeUI* node = NodeAt(tree, index);
  // A collapse is the kit's alone: rebuilding would open the node again.
  if (node == nullptr || node->GetTreeLevel() != 0 || !node->IsExpanded()) return;
  RefillMacroTree(tree, index);
}

MacroLocator MacroFolderSource::LocatorOf(const kit::CTreeNodeUI* node) {
  if (node == nullptr) return {};
  const kit::CTreeNodeUI* fileNode = node->GetTreeLevel() == 0 ? node : node->GetParentNode();
  if (fileNode == nullptr || fileNode->GetUserData().IsEmpty()) return {};
  if (fileNode == node) return {.file = fileNode->GetUserData(), .index = -1};
  return {.file = fileNode->GetUserData(), .index = node->GetIndexInTree() - fileNode->GetIndexInTree() - 1};
}

kit::CTreeNodeUI* MacroFolderSource::FileNodeOf(const kit::CTreeViewUI& tree, const CWideString& file) {
  if (file.IsEmpty()) return nullptr;
  for (int i = 0; i < tree.GetCount(); ++i) {
    kit::CTreeNodeUI* node = NodeAt(tree, i);
    if (node != nullptr && node->GetTreeLevel() == 0 && node->GetUserData() == file) return node;
  }
  return nullptr;
}

kit::CTreeNodeUI* MacroFolderSource::NodeOf(const kit::CTreeViewUI& tree, const MacroLocator& at) {
  kit::CTreeNodeUI* fileNode = FileNodeOf(tree, at.file);
  if (fileNode == nullptr || at.index < 0) return fileNode;
  return fileNode->GetChildNode(at.index);
}

void MacroFolderSource::Fill(MacroListUI& names) const { FillNames(names); }
MacroLocator MacroFolderSource::Selected(const MacroListUI& names) const { return SelectedName(names); }
void MacroFolderSource::Show(MacroListUI& names, const MacroChange& change) const { ShowName(names, change); }

void MacroFolderSource::FillNames(kit::CListUI& names) const {
  if (auto* tree = names.As<kit::CTreeViewUI>()) FillMacroTree(*tree);
}

MacroLocator MacroFolderSource::SelectedName(const kit::CListUI& names) const {
  if (dynamic_cast<const kit::CTreeViewUI*>(&names) == nullptr) return {};
  return LocatorOf(NodeAt(names, names.GetCurrentSelection()));
}

void MacroFolderSource::ShowName(kit::CListUI& names, const MacroChange& change) const {
  auto* tree = names.As<kit::CTreeViewUI>();
  // The family's list is not in the tree.
  if (tree == nullptr || change.at.file.IsEmpty()) return;
  kit::CTreeNodeUI* fileNode = FileNodeOf(*tree, change.at.file);
  if (fileNode == nullptr) return;
  switch (change.kind) {
    case MacroChangeKind::None: return;
    case MacroChangeKind::Added:
      AddMacroNode(*fileNode, change.macro);
      // The kit shows a node added under a closed one; the tree keeps it out
      // of sight until its file is opened.
      if (!fileNode->IsExpanded()) {
        if (kit::CTreeNodeUI* added = fileNode->GetChildNode(fileNode->GetCountChild() - 1)) added->SetVisible(false);
      }
      return;
    case MacroChangeKind::Renamed:
      if (kit::CTreeNodeUI* node = fileNode->GetChildNode(change.at.index)) {
        node->SetItemText(change.macro != nullptr ? change.macro->name : CWideString());
      }
      return;
    case MacroChangeKind::Removed:
      fileNode->RemoveChildNode(fileNode->GetChildNode(change.at.index));
      return;
    case MacroChangeKind::Replaced: FillMacroTree(*tree); return;
  }
}

void MacroFolderSource::ShowFile(kit::CListUI& names, const MacroFileChange& change) const {
  auto* tree = names.As<kit::CTreeViewUI>();
  if (tree == nullptr) return;
  switch (change.kind) {
    case MacroChangeKind::None: return;
    case MacroChangeKind::Added:
      if (const MacroList* macros = store_.ListOf({.file = change.file, .index = -1})) {
        AddFileNode(*tree, change.file, *macros);
      }
      return;
    case MacroChangeKind::Renamed:
      if (kit::CTreeNodeUI* node = FileNodeOf(*tree, change.previousFile)) {
        node->SetUserData(change.file);
        node->SetItemText(WithoutFinalHex(change.file));
      }
      return;
    case MacroChangeKind::Removed: tree->RemoveNode(FileNodeOf(*tree, change.file)); return;
    case MacroChangeKind::Replaced: FillMacroTree(*tree); return;
  }
}

}  // namespace macros
