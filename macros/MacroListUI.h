#pragma once
// The macro list control: a kit list whose rows are the nodes under one root
// node (level -1). Row texts are markup, so rows can be indented.

#include <cstdint>
#include <memory>
#include <vector>

#include "kit/List.h"
#include "macros/MacroNode.h"

class MacroListUI : public kit::CListUI {
 public:
  MacroListUI();
  ~MacroListUI() override;

  base::CWideString GetClassName() const override { return u"MacroListUI"; }

  MacroNode* GetRoot() { return &root_; }

  // A new node under `parent` (the root when none), one level below it, with
  // its row appended to the list and its text set as SetMacroNodeText does.
  // The list owns the node for as long as it lives or until RemoveAll.
  MacroNode* AddNode(MacroNode* parent, const base::CWideString& text, int32_t eventType, int32_t value);

  // Rows and nodes go; the root is left without children.
  void RemoveAll() override;

 private:
  MacroNode root_{-1};
  std::vector<std::unique_ptr<MacroNode>> nodes_;
};
