/*
 * Keeps a macro node and its row in step, adds nodes to folder trees and looks names up in a macro
 * list.
 */
#include "macros/RecordingHelpers.h"

#include <algorithm>

#include "kit/Controls.h"

void SetMacroNodeText(MacroNode* node, const base::CWideString& text, int32_t value) {
  if (node == nullptr) return;
  node->text = text;
  node->rowValue = value;
  // A node without a row still keeps its text and value; only the display is skipped.
  if (node->row == nullptr) return;
  base::CWideString row(u"<x 6>");
  // Level 0 adds nothing; level 2 indents by 6 + 2 * 24 = 54.
  for (int i = 0; i < node->level; ++i) row += u"<x 24>";
  row += text.Str();
  node->row->SetText(row);
  node->row->Invalidate();
}

void AddTreeNode(kit::CTreeNodeUI* parent, const base::CWideString& text, const base::CWideString& folderAttr,
                 kit::Color textColor, kit::Color hotTextColor, kit::Color selectedTextColor) {
  if (parent == nullptr) return;
  kit::CTreeNodeUI* node = kit::MakeTreeNode(text, folderAttr, textColor, hotTextColor, selectedTextColor);
  node->SetAttribute(u"itemattr", u"align=&quot;left&quot;");
  // A node the tree refused belongs to nobody: it goes here.
  if (!parent->AddChildNode(node)) delete node;
}

bool MacroNameInList(const base::CWideString& name, const MacroList& list) {
  // Null entries are skipped, and an empty list gives false.
  return std::any_of(list.begin(), list.end(), [&name](const MacroEntryPtr& e) { return e && e->name == name; });
}
