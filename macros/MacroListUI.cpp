#include "macros/MacroListUI.h"

#include "macros/RecordingHelpers.h"

MacroListUI::MacroListUI() { EnableItemMarkup(true); }

MacroListUI::~MacroListUI() = default;

MacroNode* MacroListUI::AddNode(MacroNode* parent, const base::CWideString& text, int32_t eventType, int32_t value) {
  if (parent == nullptr) parent = &root_;
  auto node = std::make_unique<MacroNode>(parent->level + 1);
  node->parent = parent;
  node->MacroEventType = eventType;
  node->listElement = new kit::CListLabelElementUI;
  Add(node->listElement);
  SetMacroNodeText(node.get(), text, value);
  parent->children.push_back(node.get());
  nodes_.push_back(std::move(node));
  return nodes_.back().get();
}

void MacroListUI::RemoveAll() {
  root_.children.clear();
  nodes_.clear();
  kit::CListUI::RemoveAll();
}
