#pragma once
// The node behind one row of a macro list: its place in the row tree, the
// macro event it stands for and the list row that shows it.

#include <cstdint>
#include <vector>

#include "kit/Combo.h"
#include "base/WideString.h"

class MacroNode {
 public:
  explicit MacroNode(int level = -1) : level(level) {}
  MacroNode(const MacroNode&) = delete;
  MacroNode& operator=(const MacroNode&) = delete;

  // Takes the first occurrence of `child` out of the children, keeping the
  // others' order. The child is neither freed nor taken out of the list.
  void RemoveChild(MacroNode* child);

  std::vector<MacroNode*> children;  // not owned
  MacroNode* parent = nullptr;
  int level = -1;              // -1 the root, 0 a child of the root, one more per level below
  int32_t MacroEventType = 0;  // the row's macro event code
  int32_t rowValue = 0;        // key code or modifier bit, button, delay or coordinate
  base::CWideString text;       // without indentation
  kit::CListLabelElementUI* listElement = nullptr;  // owned by the list
};
