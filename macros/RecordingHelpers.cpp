#include "macros/RecordingHelpers.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "input/KeyCodes.h"
#include "kit/Controls.h"
#include "vendor/VendorApi.h"

namespace {

template <typename Codes>
bool IsOneOf(const Codes& codes, int32_t code) {
  return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
}

// The rows of the subtree stop pointing at their nodes: plain rows from now on.
void DetachRows(MacroNode* node) {
  if (node->row != nullptr) node->row->SetTag(0);
  node->row = nullptr;
  for (MacroNode* child : node->children) DetachRows(child);
}

// Picks up to n of the root's children from the last, then takes them out
// and frees them. Their lines stay on screen as plain rows until the caller
// refills the list.
void RemoveLastMatching(int32_t n, MacroListUI* list, const std::function<bool(const MacroNode&)>& match) {
  if (n <= 0 || list == nullptr) return;
  MacroNode* root = list->rootNode();
  std::vector<MacroNode*> picked;
  for (auto it = root->children.rbegin(); it != root->children.rend() && static_cast<int32_t>(picked.size()) < n;
       ++it) {
    if (*it != nullptr && match(**it)) picked.push_back(*it);
  }
  for (MacroNode* node : picked) {
    root->RemoveChild(node);
    DetachRows(node);
    delete node;
  }
}

template <typename Key>
int32_t CountOf(const std::map<Key, int32_t>& counts, const Key& key) {
  const auto it = counts.find(key);
  return it != counts.end() ? it->second : 0;
}

}  // namespace

void ClearRecordCounters() {
  KeyPressCounts.clear();
  KeyReleaseCounts.clear();
  ButtonPressCounts.clear();
  ButtonReleaseCounts.clear();
}

bool BalanceRecordedPresses(MacroListUI* list) {
  bool balanced = true;
  // Copies: the counters must not change, whatever the removals do.
  const auto keyPresses = KeyPressCounts;
  for (const auto& [key, presses] : keyPresses) {
    const int32_t surplus = presses - CountOf(KeyReleaseCounts, key);
    if (surplus > 0) RemoveSurplusKeyPresses(key, surplus, list);
    if (surplus != 0) balanced = false;
  }
  const auto buttonPresses = ButtonPressCounts;
  for (const auto& [text, presses] : buttonPresses) {
    const int32_t surplus = presses - CountOf(ButtonReleaseCounts, text);
    if (surplus > 0) RemoveSurplusButtonRows(text, surplus, list);
    if (surplus != 0) balanced = false;
  }
  return balanced;
}

void RemoveSurplusKeyPresses(int32_t key, int32_t n, MacroListUI* list) {
  RemoveLastMatching(n, list, [key](const MacroNode& node) {
    return IsOneOf(kKeyPressEventTypes, node.rowCode) && node.rowValue == key;
  });
}

void RemoveSurplusButtonRows(const base::CWideString& buttonText, int32_t n, MacroListUI* list) {
  RemoveLastMatching(n, list, [&buttonText](const MacroNode& node) {
    return IsOneOf(kButtonPressEventTypes, node.rowCode) &&
           MacroMouseEventName(node.rowCode) == buttonText;
  });
}

void SetMacroNodeText(MacroNode* node, const base::CWideString& text, int32_t value) {
  if (node == nullptr) return;
  node->text = text;
  node->rowValue = value;
  if (node->row == nullptr) return;
  base::CWideString row(u"<x 6>");
  for (int i = 0; i < node->level; ++i) row += u"<x 24>";
  row += text.Str();
  node->row->SetText(row);
  node->row->Invalidate();
}

void AddTreeNode(kit::CTreeNodeUI* parent, const base::CWideString& text, const base::CWideString& folderAttr,
                 kit::Color textColor, kit::Color hotTextColor, kit::Color selectedTextColor) {
  if (parent == nullptr) return;
  auto* node = new kit::CTreeNodeUI;
  node->SetItemTextColor(textColor);
  node->SetItemHotTextColor(hotTextColor);
  node->SetSelectedItemTextColor(selectedTextColor);
  node->SetAttribute(u"folderattr", folderAttr);
  node->SetAttribute(u"itemattr", u"align=&quot;left&quot;");
  node->SetItemText(text);
  // A node the tree refused belongs to nobody: it goes here.
  if (!parent->AddChildNode(node)) delete node;
}

bool MacroNameInList(const base::CWideString& name, const MacroList& list) {
  return std::any_of(list.begin(), list.end(), [&name](const MacroEntryPtr& e) { return e && e->name == name; });
}
