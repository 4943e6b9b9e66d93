#include "macros/MacroNode.h"

#include <algorithm>

void MacroNode::RemoveChild(MacroNode* child) {
  const auto it = std::find(children.begin(), children.end(), child);
  if (it != children.end()) children.erase(it);
}
