#pragma once
// The node behind one row of a macro list: its place in the row tree, the
// macro step it stands for and the list row that shows it. UI thread only.

#include <cstdint>
#include <vector>

#include "base/WideString.h"
#include "kit/Combo.h"

class MacroNode {
 public:
  explicit MacroNode(int level = -1) : level(level), expanded(level <= 0) {}
  // Frees the whole subtree of nodes; rows are left to the list.
  ~MacroNode();
  MacroNode(const MacroNode&) = delete;
  MacroNode& operator=(const MacroNode&) = delete;

  // Takes the first occurrence of `child` out of the children, keeping the
  // others' order. The child is not freed: the caller owns it from then on.
  void RemoveChild(MacroNode* child);
  // The last child, its last child and so on down to a node without
  // children; the node itself when it has none.
  MacroNode* LastDescendant();

  std::vector<MacroNode*> children;  // owned, in display order
  MacroNode* parent = nullptr;
  int level = -1;         // -1 the root, 0 a child of the root, one more per level below
  bool expanded = false;  // the children show; set for the root and the top-level nodes
  int32_t rowCode = 0;    // the step's event code; the list never reads it
  int32_t rowValue = 0;   // key code or modifier bit, button, delay or coordinate
  base::CWideString text;  // without indentation
  kit::CListLabelElementUI* row = nullptr;  // owned by the list; none for the root
};
