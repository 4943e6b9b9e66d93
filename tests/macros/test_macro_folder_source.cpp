// The folder panels' name source on a window-less tree: the family's
// folder files in key order with their macros, the nodes' real keys behind
// what they show, the folder buttons' rebuild around one file, and the tree
// following what the store's file and macro operations changed.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/TreeView.h"
#include "kit/UiLoop.h"
#include "macros/MacroFolderSource.h"
#include "macros/MacroStore.h"
#include "storage/DataFileManager.h"
#include "tests/storage/StorageTestSupport.h"
#include "tests/support/KitScreen.h"
#include "tests/support/KitState.h"
#include "tests/support/NamedCases.h"

namespace {

using namespace storagetest;
using base::CWideString;
using kit::CTreeNodeUI;
using macros::MacroLocator;

struct FolderFamily : testsupport::NamedCase {
  DeviceFamily family;
  bool showFolderButtons;  // the N8RB panel shows them whatever the skin says
};

const FolderFamily kFolderFamilies[] = {
    {{"T2W"}, DeviceFamily::T2W, false},   {{"T2W_Driver"}, DeviceFamily::T2W_Driver, false},
    {{"N8PA"}, DeviceFamily::N8PA, false}, {{"N8PC"}, DeviceFamily::N8PC, false},
    {{"N8RB"}, DeviceFamily::N8RB, true},
};

class MacroFolderSourceTest : public StorageTest, public ::testing::WithParamInterface<FolderFamily> {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    testsupport::ResetKitScreen();
    screen_ = std::make_unique<testsupport::Screen>(u"<VerticalLayout><TreeView name=\"tree\"/></VerticalLayout>",
                                                    200, 400);
    tree_ = screen_->Get<kit::CTreeViewUI>(u"tree");
    ASSERT_NE(tree_, nullptr);
    source_.SetLook({.fileStyle = u"name=\"fileFolder\"",
                     .macroStyle = u"name=\"macroFolder\"",
                     .text = 0xFF111111,
                     .selectedText = 0xFF333333,
                     .hotText = 0xFF222222});
    // The panel's part: the tree's folder notifications reach the source.
    listener_ = std::make_unique<kit::testing::ScopedListener>(screen_->pm, [this](kit::TNotifyUI& msg) {
      if (msg.type == kit::notify::kUpdateMacroName && msg.sender == tree_) {
        ++folderNotifications_;
        source_.OnFolderChanged(*tree_, static_cast<int>(msg.wParam));
      }
    });
  }
  void TearDown() override {
    listener_.reset();
    screen_.reset();
    kit::UiLoop::Instance().Rebind();
    StorageTest::TearDown();
  }

  MacroFolderMap& Map() const { return *MacroFolderMapOf(GetParam().family); }
  void Hold(std::initializer_list<std::pair<std::u16string_view, std::vector<std::u16string_view>>> files) {
    Map().clear();
    for (const auto& [key, names] : files) {
      MacroList& list = Map()[CWideString(key)];
      for (std::u16string_view name : names) list.push_back(Macro(name, {0x00}));
    }
  }
  CTreeNodeUI* Node(int index) const { return tree_->GetItemAt(index)->As<CTreeNodeUI>(); }
  // The tree's items in order: file nodes "+name" when expanded, "-name"
  // when collapsed, macro nodes by their text, hidden ones in brackets.
  std::string Items() const {
    std::string out;
    for (int i = 0; i < tree_->GetCount(); ++i) {
      const CTreeNodeUI* n = Node(i);
      std::string text = n->GetItemText().ToUtf8();
      if (n->GetTreeLevel() == 0) text = (n->IsExpanded() ? "+" : "-") + text;
      out += (out.empty() ? "" : " ") + (n->IsVisible() ? text : "(" + text + ")");
    }
    return out;
  }

  std::unique_ptr<testsupport::Screen> screen_;
  kit::CTreeViewUI* tree_ = nullptr;
  std::unique_ptr<kit::testing::ScopedListener> listener_;
  int folderNotifications_ = 0;
  macros::MacroStore store_{macros::TraitsOf(GetParam().family)};
  macros::MacroFolderSource source_{store_, GetParam().showFolderButtons};
};

TEST_P(MacroFolderSourceTest, FilesComeInCodeUnitOrderCollapsedWithNothingSelected) {
  Hold({{u"b.hex", {u"Jump", u"jump"}}, {u"a.hex", {u"Run"}}, {u"C.hex", {}}});
  tree_->SetFolderButtonsVisible(false);
  source_.FillNames(*tree_);
  EXPECT_EQ(Items(), "-C -a (Run) -b (Jump) (jump)");
  EXPECT_EQ(tree_->GetCurrentSelection(), -1);
  EXPECT_EQ(tree_->AreFolderButtonsVisible(), GetParam().showFolderButtons);
  // An empty file is a node without children that still wears the file style.
  EXPECT_FALSE(Node(0)->HasChildren());
  EXPECT_EQ(Node(0)->GetFolderButton()->GetName(), CWideString(u"fileFolder"));
  EXPECT_EQ(Node(2)->GetFolderButton()->GetName(), CWideString(u"macroFolder"));
  EXPECT_EQ(Node(2)->GetItemHotTextColor(), 0xFF222222u);
  EXPECT_FALSE(source_.Filling());
}

// A node shows its key without the final ".hex"; the locator comes from
// the key the node keeps, so "a.hex.hex" and "a.hex" are never mixed up.
TEST_P(MacroFolderSourceTest, NodesAnswerWithTheirRealKeysAndPlaces) {
  Hold({{u"a.hex", {u"One"}}, {u"a.hex.hex", {u"Two", u"Three"}}, {u"Work.hex", {u"A", u"B", u"C"}}});
  source_.FillNames(*tree_);
  EXPECT_EQ(Items(), "-Work (A) (B) (C) -a (One) -a.hex (Two) (Three)");
  tree_->SelectItem(8);
  EXPECT_EQ(source_.SelectedName(*tree_), (MacroLocator{.file = u"a.hex.hex", .index = 1}));
  tree_->SelectItem(6);
  EXPECT_EQ(source_.SelectedName(*tree_), (MacroLocator{.file = u"a.hex.hex", .index = -1}));
  // The third macro of Work: Work.hex, position 2.
  tree_->SelectItem(3);
  EXPECT_EQ(source_.SelectedName(*tree_), (MacroLocator{.file = u"Work.hex", .index = 2}));
  EXPECT_EQ(store_.Find(source_.SelectedName(*tree_))->name, CWideString(u"C"));
  tree_->SelectItem(-1);
  EXPECT_EQ(source_.SelectedName(*tree_), MacroLocator{});

  EXPECT_EQ(macros::MacroFolderSource::NodeOf(*tree_, {.file = u"a.hex.hex", .index = 0}), Node(7));
  EXPECT_EQ(macros::MacroFolderSource::NodeOf(*tree_, {.file = u"a.hex", .index = -1}), Node(4));
  EXPECT_EQ(macros::MacroFolderSource::NodeOf(*tree_, {.file = u"a", .index = -1}), nullptr);
  EXPECT_EQ(macros::MacroFolderSource::NodeOf(*tree_, {.file = u"a.hex", .index = 1}), nullptr);
  // Looking never makes a file.
  EXPECT_EQ(Map().size(), 3u);
}

// The user opens a file: the tree is built again with that file the only
// one open; a collapse and a macro node's folder button rebuild nothing.
TEST_P(MacroFolderSourceTest, AFolderButtonRebuildsTheTreeAroundTheFileItOpened) {
  Hold({{u"A.hex", {u"a1", u"a2"}}, {u"B.hex", {u"b1"}}, {u"Work.hex", {u"w1"}}});
  tree_->SetFolderButtonsVisible(true);
  source_.FillNames(*tree_);
  const int afterFill = folderNotifications_;

  ASSERT_TRUE(screen_->d.ExpandItem(u"tree", 3, true));
  EXPECT_EQ(Items(), "-A (a1) (a2) +B b1 -Work (w1)");
  EXPECT_EQ(tree_->GetCurrentSelection(), -1);
  EXPECT_FALSE(source_.Filling());
  EXPECT_GT(folderNotifications_, afterFill);

  ASSERT_TRUE(screen_->d.ExpandItem(u"tree", 5, true));
  EXPECT_EQ(Items(), "-A (a1) (a2) -B (b1) +Work w1");

  // A macro node's folder button: nothing is shown, hidden or rebuilt.
  CTreeNodeUI* work = Node(5);
  ASSERT_TRUE(screen_->d.ExpandItem(u"tree", 6, !Node(6)->IsExpanded()));
  EXPECT_EQ(Node(5), work);
  EXPECT_EQ(Items(), "-A (a1) (a2) -B (b1) +Work w1");

  // Closing the open file closes it, and only it.
  ASSERT_TRUE(screen_->d.ExpandItem(u"tree", 5, false));
  EXPECT_EQ(Node(5), work);
  EXPECT_EQ(Items(), "-A (a1) (a2) -B (b1) -Work (w1)");
}

TEST_P(MacroFolderSourceTest, ARefillForAMacroNodeOrNoNodeDoesNothing) {
  Hold({{u"A.hex", {u"a1"}}});
  source_.FillNames(*tree_);
  CTreeNodeUI* file = Node(0);
  source_.RefillMacroTree(*tree_, 1);
  source_.RefillMacroTree(*tree_, 7);
  source_.RefillMacroTree(*tree_, -1);
  EXPECT_EQ(Node(0), file);
  EXPECT_EQ(Items(), "-A (a1)");
  source_.RefillMacroTree(*tree_, 0);
  EXPECT_EQ(Items(), "+A a1");
}

TEST_P(MacroFolderSourceTest, TheTreeFollowsTheStoresFileAndMacroOperations) {
  Hold({{u"A.hex", {u"a1"}}, {u"Work.hex", {u"w1", u"w2", u"w3"}}});
  source_.FillNames(*tree_);
  source_.RefillMacroTree(*tree_, 2);

  source_.ShowName(*tree_, store_.NewMacro(u"w4", u"Work.hex"));
  source_.ShowName(*tree_, store_.RenameMacro({.file = u"Work.hex", .index = 0}, u"first"));
  source_.ShowName(*tree_, store_.DeleteMacro({.file = u"Work.hex", .index = 1}));
  EXPECT_EQ(Items(), "-A (a1) +Work first w3 w4");
  // Under a closed file a new macro stays out of sight.
  source_.ShowName(*tree_, store_.NewMacro(u"z1", u"A.hex"));
  EXPECT_EQ(Items(), "-A (a1) (z1) +Work first w3 w4");
  // Changes of the family's list are not in the tree.
  source_.ShowName(*tree_, store_.NewMacro(u"listed"));
  EXPECT_EQ(Items(), "-A (a1) (z1) +Work first w3 w4");

  source_.ShowFile(*tree_, store_.NewMacroFile(u"0new"));
  EXPECT_EQ(Items(), "-A (a1) (z1) +Work first w3 w4 +0new") << "last until the next fill";
  source_.ShowFile(*tree_, store_.RenameFile(u"A.hex", u"Zed"));
  EXPECT_EQ(Items(), "-Zed (a1) (z1) +Work first w3 w4 +0new");
  EXPECT_EQ(macros::MacroFolderSource::FileNodeOf(*tree_, u"Zed.hex"), Node(0));
  source_.ShowFile(*tree_, store_.DeleteFile(u"Work.hex"));
  EXPECT_EQ(Items(), "-Zed (a1) (z1) +0new");
  // A refused operation changes nothing.
  source_.ShowFile(*tree_, store_.NewMacroFile(u"Zed"));
  EXPECT_EQ(Items(), "-Zed (a1) (z1) +0new");

  // An import rebuilds the tree in key order.
  const fs::path picked = folders_.Root() / "picked" / "Zed.hex";
  ASSERT_TRUE(store_.ExportMacroFile(u"Zed.hex", W(folders_.Root() / "zed.hex")));
  WriteBytes(picked, ReadBytes(folders_.Root() / "zed.hex"));
  source_.ShowFile(*tree_, store_.ImportMacroFile(W(picked)));
  EXPECT_EQ(Items(), "-0new -Zed (a1) (z1) (a1) (z1)");
}

INSTANTIATE_TEST_SUITE_P(FolderFamilies, MacroFolderSourceTest, ::testing::ValuesIn(kFolderFamilies),
                         testsupport::CaseName());

}  // namespace
