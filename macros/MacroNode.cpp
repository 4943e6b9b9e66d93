/*
 * Frees a node's subtree recursively, unlinks a child by pointer without deleting it, and walks
 * down last children in a loop.
 */
#include "macros/MacroNode.h"

#include <algorithm>

MacroNode::~MacroNode() {
  for (MacroNode* child : children) delete child;
}

void MacroNode::RemoveChild(MacroNode* child) {
  const auto it = std::find(children.begin(), children.end(), child);
  if (it != children.end()) children.erase(it);
}

MacroNode* MacroNode::LastDescendant() {
  MacroNode* node = this;
  while (!node->children.empty()) node = node->children.back();
  return node;
}
