// The macro folder panels on their pages in the real main window: a page
// opened on its macros tab with the folder panel and the user's folder
// files, the tree as shown, its nodes opened, and the mouse read again.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "kit/TreeView.h"
#include "macros/MacroFolderPanel.h"
#include "pages/DevicePage.h"
#include "tests/macros/MacroOperationsSupport.h"

namespace macropaneltest {

class MacroFolderTest : public MacroOperationsTest {
 protected:
  explicit MacroFolderTest(DeviceFamily family) : MacroOperationsTest(family, pages::PanelKind::MacroFolder) {}

  macros::MacroFolderPanel& OpenFolder(const MacroFolderMap& files) {
    auto* panel = dynamic_cast<macros::MacroFolderPanel*>(&Open({}, files));
    EXPECT_NE(panel, nullptr);
    return *panel;
  }
  // Files by key, each with macros of those names, each "press A".
  MacroFolderMap Files(std::initializer_list<std::pair<const char16_t*, std::vector<const char16_t*>>> files) const {
    MacroFolderMap map;
    for (const auto& [key, names] : files) {
      MacroList& list = map[CWideString(key)];
      for (const char16_t* name : names) list.push_back(Macro(name, Steps(F())));
    }
    return map;
  }

  CWideString TreeName() const { return Name(u"Macro_Info_list"); }
  kit::CTreeViewUI* Tree() const { return driver_->Get<kit::CTreeViewUI>(TreeName()); }
  kit::CTreeNodeUI* Node(int index) const {
    kit::CControlUI* item = Tree()->GetItemAt(index);
    return item != nullptr ? item->As<kit::CTreeNodeUI>() : nullptr;
  }
  // The tree as shown: file nodes by their text, macro nodes indented.
  std::vector<CWideString> Shown() const {
    std::vector<CWideString> shown;
    kit::CTreeViewUI* tree = Tree();
    for (int i = 0; tree != nullptr && i < tree->GetCount(); ++i) {
      const kit::CTreeNodeUI* node = Node(i);
      shown.push_back((node->GetTreeLevel() == 0 ? u"" : u"  ") + node->GetItemText());
    }
    return shown;
  }
  std::vector<bool> Expanded() const {
    std::vector<bool> expanded;
    for (int i = 0; i < Tree()->GetCount(); ++i) {
      if (Node(i)->GetTreeLevel() == 0) expanded.push_back(Node(i)->IsExpanded());
    }
    return expanded;
  }
  bool Expand(int index) {
    const bool done = driver_->ExpandItem(TreeName(), index, true);
    driver_->Pump();
    return done;
  }
  // The page reads the mouse again, as after its arrival, and the user
  // goes back to the macros tab.
  void ReadMouse() {
    pages::SendWriteRequest(Page(F())->GetManager(), pages::WriteRequest{.family = F(), .op = pages::kReadDeviceOp});
    Settle();
    ASSERT_TRUE(driver_->Click(Name(u"macro_manager")));
    driver_->Pump();
  }
};

}  // namespace macropaneltest
