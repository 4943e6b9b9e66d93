// Tree views: where nodes go, levels and indices, expanding and collapsing
// (by program and by folder button), the synchronous "Update_Macro_Name",
// selection, and a tree rebuilt from inside its own folder handler.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "kit/PaintManager.h"
#include "kit/SkinBuilder.h"
#include "kit/TreeView.h"
#include "kit/UiLoop.h"
#include "kit/testing/UiDriver.h"
#include "tests/support/KitState.h"

namespace {

using kit::CTreeNodeUI;
using kit::CTreeViewUI;
using base::CWideString;
using kit::testing::NotificationRecorder;
using kit::testing::UiDriver;
using Lines = std::vector<std::string>;

using Listener = kit::testing::ScopedListener;

// Only the notifications a tree test cares about.
Lines Only(const NotificationRecorder& rec) {
  // Drops a line with "focus:" anywhere in it, but one with "mouse" only when it starts with that
  // word. "click:folderB" stays.
  Lines lines;
  for (const auto& line : rec.Lines()) {
    if (line.find("focus:") == std::string::npos && line.find("mouse") != 0) lines.push_back(line);
  }
  return lines;
}

// A node that says when it is freed.
class CountedNode : public CTreeNodeUI {
 public:
  explicit CountedNode(std::vector<std::string>* freed) : freed_(freed) {}
  // The text is still readable here, since the base part of the node is destroyed only after this
  // body has run.
  ~CountedNode() override { freed_->push_back(GetItemText().ToUtf8()); }

 private:
  // Borrowed, not owned: the vector has to outlive each node that points to it.
  std::vector<std::string>* freed_;
};

// Every test starts with an empty tree in a small skin window. The hidden "sample" node stands
// beside the tree, not in it, and only lends its colours to the attribute test. The control tree
// belongs to the paint manager once it is attached, so `tree` is a borrowed pointer.
class Trees : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ResetKitScreen();
    kit::CSkinBuilder builder;
    kit::CControlUI* root = builder.Create(
        u"<Window size=\"200,400\"><VerticalLayout>"
        u"<TreeView name=\"tree\" menu=\"true\"/>"
        u"<TreeNode name=\"sample\" visible=\"false\" itemtextcolor=\"#FF111111\" selitemtextcolor=\"#FF222222\""
        u" itemhottextcolor=\"#FF333333\"/>"
        u"</VerticalLayout></Window>",
        u"", nullptr, &pm);
    ASSERT_NE(root, nullptr) << builder.GetLastError().Describe().ToUtf8();
    pm.AttachDialog(root);
    d.Pump();
    tree = d.Get<CTreeViewUI>(u"tree");
  }
  void TearDown() override { kit::UiLoop::Instance().Rebind(); }

  // The node comes back unattached; the tree or parent node it is added to takes it over.
  CTreeNodeUI* Node(const char* text) {
    auto* n = new CTreeNodeUI;
    n->SetItemText(base::W(text));
    return n;
  }
  // The item texts of the tree in item order; hidden ones in brackets.
  std::string Items() const {
    // Walks every item, shown or not, so one string checks order and visibility together: a
    // collapsed A with the child a1, followed by B, reads "A (a1) B".
    std::string out;
    for (int i = 0; i < tree->GetCount(); ++i) {
      auto* n = tree->GetItemAt(i)->As<CTreeNodeUI>();
      const std::string t = n->GetItemText().ToUtf8();
      out += (out.empty() ? "" : " ") + (n->IsVisible() ? t : "(" + t + ")");
    }
    return out;
  }

  // The driver is built from the manager, so the manager has to be declared first; it is then also
  // destroyed last.
  kit::CPaintManagerUI pm;
  UiDriver d{pm};
  CTreeViewUI* tree = nullptr;
};

// Covers both ways a subtree can grow: B gets its child and grandchild while it stands alone and
// brings them along on joining, whereas A is already in the tree when its children arrive.
TEST_F(Trees, ChildrenGoAfterTheirParentsLastDescendantWhetherAddedBeforeOrAfterJoining) {
  CTreeNodeUI* a = Node("A");
  ASSERT_TRUE(tree->AddNode(a));
  CTreeNodeUI* b = Node("B");
  CTreeNodeUI* b1 = Node("b1");
  ASSERT_TRUE(b->AddChildNode(b1));  // before B joins the tree
  ASSERT_TRUE(b1->AddChildNode(Node("b1x")));
  ASSERT_TRUE(tree->AddNode(b));
  ASSERT_TRUE(a->AddChildNode(Node("a1")));
  CTreeNodeUI* a2 = Node("a2");
  ASSERT_TRUE(a->AddChildNode(a2));
  ASSERT_TRUE(a2->AddChildNode(Node("a2x")));
  // The place is found from a2's whole subtree, not from a2 itself. A, a1, a2 and a2x hold the
  // indices 0 to 3, so a3 lands at 4 and B moves on to 5.
  ASSERT_TRUE(a->AddChildNode(Node("a3")));  // after a2's own child
  EXPECT_EQ(Items(), "A a1 a2 a2x a3 B b1 b1x");

  // A null `parent` stands for a top-level node; the comparison below turns it into "none" so that
  // no string is made from a null pointer.
  struct Expect {
    const char* text;
    int index;
    int level;
    const char* parent;
  };
  const Expect expected[] = {{"A", 0, 0, nullptr}, {"a2", 2, 1, "A"},  {"a2x", 3, 2, "a2"},
                             {"a3", 4, 1, "A"},    {"b1x", 7, 2, "b1"}};
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.text);
    auto* n = tree->GetItemAt(e.index)->As<CTreeNodeUI>();
    EXPECT_EQ(n->GetItemText(), base::W(e.text));
    EXPECT_EQ(n->GetIndexInTree(), e.index);
    EXPECT_EQ(n->GetIndex(), e.index);
    EXPECT_EQ(n->GetTreeLevel(), e.level);
    EXPECT_EQ(n->GetParentNode() ? n->GetParentNode()->GetItemText().ToUtf8() : "none", e.parent ? e.parent : "none");
  }
  // a2 already hangs below A, so the tree refuses it and its place stays as it was.
  EXPECT_FALSE(tree->AddNode(a2)) << "a child is no top-level node";
}

TEST_F(Trees, TabPassesOverTheFolderButtons) {
  CTreeNodeUI* a = Node("A");
  ASSERT_TRUE(tree->AddNode(a));
  ASSERT_TRUE(a->AddChildNode(Node("a1")));
  ASSERT_TRUE(tree->AddNode(Node("B")));
  d.Pump();
  // Makes sure the button is there for the user. Otherwise the empty list of tab stops could come
  // merely from a button that is hidden or disabled.
  ASSERT_TRUE(a->GetFolderButton()->IsUserReachable());
  EXPECT_TRUE(pm.GetTabStops().empty());
  // With no stop to go to, the key press is reported as not handled.
  EXPECT_FALSE(d.PressKey(kit::vk::kTab));
}

TEST_F(Trees, NestedNodesOfASkinKeepTheirOrder) {
  kit::CSkinBuilder builder;
  // A manager of its own keeps this skin apart from the fixture's window and its tree.
  kit::CPaintManagerUI other;
  kit::CControlUI* root = builder.Create(
      u"<Window><TreeView name=\"t\"><TreeNode itemtext=\"F\"><TreeNode itemtext=\"m1\"/><TreeNode itemtext=\"m2\"/>"
      u"</TreeNode><TreeNode itemtext=\"G\"/></TreeView></Window>",
      u"", nullptr, &other);
  ASSERT_NE(root, nullptr);
  other.AttachDialog(root);
  auto* t = other.FindControlAs<CTreeViewUI>(u"t");
  // Items are stored depth first, in the order of the markup: F, m1, m2, G. Index 2 is thus the
  // second child at level 1, and index 3 is back at level 0.
  ASSERT_EQ(t->GetCount(), 4);
  EXPECT_EQ(t->GetItemAt(2)->As<CTreeNodeUI>()->GetItemText(), CWideString(u"m2"));
  EXPECT_EQ(t->GetItemAt(2)->As<CTreeNodeUI>()->GetTreeLevel(), 1);
  EXPECT_EQ(t->GetItemAt(3)->As<CTreeNodeUI>()->GetTreeLevel(), 0);
}

TEST_F(Trees, IndicesCountHiddenItemsToo) {
  CTreeNodeUI* a = Node("A");
  tree->AddNode(a);
  a->AddChildNode(Node("a1"));
  a->AddChildNode(Node("a2"));
  CTreeNodeUI* b = Node("B");
  tree->AddNode(b);
  tree->ExpandNode(false, a);
  EXPECT_EQ(Items(), "A (a1) (a2) B");
  // A, a1 and a2 take 0, 1 and 2 although only A of them is shown, so B keeps 3. An index handed
  // out before a collapse stays good after it.
  EXPECT_EQ(b->GetIndexInTree(), 3);
  EXPECT_EQ(tree->GetItemAt(2)->As<CTreeNodeUI>()->GetIndexInTree(), 2);
}

TEST_F(Trees, ExpandNodeRecursesIntoChildrenWhoseFolderIsOpenAndNotifiesOnlyRealChanges) {
  NotificationRecorder rec(pm);
  CTreeNodeUI* r = Node("R");
  tree->AddNode(r);
  CTreeNodeUI* c1 = Node("C1");
  r->AddChildNode(c1);
  c1->AddChildNode(Node("g1"));
  c1->AddChildNode(Node("g2"));
  CTreeNodeUI* c2 = Node("C2");
  r->AddChildNode(c2);
  // The recorder writes a line as type and sender name, so the folder buttons need names for the
  // lines to show which node changed.
  c1->GetFolderButton()->SetName(u"fC1");
  r->GetFolderButton()->SetName(u"fR");
  // Building the tree may have been recorded too; the checks below should see only what ExpandNode
  // sends.
  rec.Clear();

  // The open child C1 is folded before R itself, hence fC1 comes first in the recorded lines. C2
  // has no children, so nothing changes there and it sends nothing.
  tree->ExpandNode(false, r);
  EXPECT_EQ(Items(), "R (C1) (g1) (g2) (C2)");
  EXPECT_FALSE(r->IsExpanded());
  EXPECT_FALSE(c1->IsExpanded()) << "the open child was collapsed with its parent";
  EXPECT_EQ(rec.Lines(u"selectchanged"), (Lines{"selectchanged:fC1", "selectchanged:fR"}));

  rec.Clear();
  // Only R opens. C1 was folded by the call before, and the recursion enters only children whose
  // folder is open, so g1 and g2 stay hidden and just one notification goes out.
  tree->ExpandNode(true, r);
  EXPECT_EQ(Items(), "R C1 (g1) (g2) C2") << "a collapsed child keeps its children hidden";
  EXPECT_EQ(rec.Lines(u"selectchanged"), (Lines{"selectchanged:fR"}));

  rec.Clear();
  // R is already open, so this is no change either and must send nothing.
  tree->ExpandNode(true, r);
  tree->ExpandNode(false, c2);  // no children: unchanged
  EXPECT_TRUE(rec.Lines(u"selectchanged").empty());
  EXPECT_TRUE(c2->IsExpanded());

  // Without a node the call reaches childless nodes as well: C2, which the call above left open,
  // now reports itself collapsed like the rest.
  tree->ExpandNode(false);  // every node
  EXPECT_EQ(Items(), "R (C1) (g1) (g2) (C2)");
  for (int i = 0; i < tree->GetCount(); ++i) EXPECT_FALSE(tree->GetItemAt(i)->As<CTreeNodeUI>()->IsExpanded());
  // Unlike expanding R alone, this opens C1 too, so g1 and g2 come back into view.
  tree->ExpandNode(true);
  EXPECT_EQ(Items(), "R C1 g1 g2 C2");
}

TEST_F(Trees, AFolderButtonSendsUpdateMacroNameSynchronouslyWithTheNodesIndex) {
  tree->AddNode(Node("A"));
  CTreeNodeUI* b = Node("B");
  tree->AddNode(b);
  b->AddChildNode(Node("b1"));
  b->GetFolderButton()->SetName(u"folderB");
  NotificationRecorder rec(pm);

  // The item is addressed by its index, and the last argument is the state wanted: 1 is B, to be
  // collapsed. The result is false when no click could bring that state about.
  ASSERT_TRUE(d.ExpandItem(u"tree", 1, false));  // no pumping: everything arrived synchronously
  // The order matters to handlers: the button's click and its change of state come first, and the
  // tree's own message goes out last, when the node is already folded.
  EXPECT_EQ(Only(rec), (Lines{"click:folderB", "selectchanged:folderB", "Update_Macro_Name:tree"}));
  // The last entry is the tree's message; its wParam carries the index of the node clicked, here 1
  // for B.
  EXPECT_EQ(rec.Entries().back().wParam, 1u);
  EXPECT_EQ(Items(), "A B (b1)");
  EXPECT_FALSE(d.ExpandItem(u"tree", 1, false)) << "already collapsed";

  rec.Clear();
  ASSERT_TRUE(d.ExpandItem(u"tree", 1, true));
  EXPECT_EQ(Items(), "A B b1");
  EXPECT_EQ(rec.Lines(u"Update_Macro_Name"), (Lines{"Update_Macro_Name:tree"}));

  tree->SetFolderButtonsVisible(false);
  EXPECT_FALSE(d.ExpandItem(u"tree", 1, false)) << "a hidden folder button cannot be clicked";
  // The refused click changed nothing, so B is still open and the same request succeeds once the
  // buttons are back.
  tree->SetFolderButtonsVisible(true);
  EXPECT_TRUE(d.ExpandItem(u"tree", 1, false));
}

// The handler replaces the very node whose button is being clicked. The old nodes must survive
// until the click has been dealt with, or the code that sent the message would return into freed
// objects.
TEST_F(Trees, ATreeRebuiltInsideItsOwnFolderHandlerIsFreedOnlyAfterTheMessage) {
  std::vector<std::string> freed;
  // Builds two top-level nodes with one child each. The suffix tells the generations apart: "1"
  // gives F1, mF1, G1 and mG1, and the rebuild gives the same names ending in 2.
  auto build = [&](const char* suffix) {
    tree->RemoveAll();
    for (const char* name : {"F", "G"}) {
      auto* file = new CountedNode(&freed);
      file->SetItemText(base::W(std::string(name) + suffix));
      tree->AddNode(file);
      auto* macro = new CountedNode(&freed);
      macro->SetItemText(base::W(std::string("m") + name + suffix));
      file->AddChildNode(macro);
    }
  };
  build("1");
  std::vector<int> refilled;
  // While this is true the handler ignores what it hears. It covers the collapse during setup, is
  // lifted for the one click under test, and is set again inside the handler, so expanding the new
  // nodes cannot start another rebuild.
  bool filling = true;
  Listener refill(pm, [&](kit::TNotifyUI& msg) {
    if (msg.type != kit::notify::kUpdateMacroName || filling) return;
    refilled.push_back(static_cast<int>(msg.wParam));
    build("2");
    filling = true;
    tree->ExpandNode(false);
    // The clicked node is gone from the tree by now, so its successor is found by the index in the
    // message. That works because the rebuilt tree has the same shape: 2 was G1 and is now G2.
    tree->ExpandNode(true, tree->GetItemAt(static_cast<int>(msg.wParam))->As<CTreeNodeUI>());
  });
  tree->ExpandNode(false);
  filling = false;
  EXPECT_EQ(Items(), "F1 (mF1) G1 (mG1)");

  // Index 2 is G1, because the hidden mF1 at index 1 counts as well.
  ASSERT_TRUE(d.ExpandItem(u"tree", 2, true));
  EXPECT_EQ(refilled, (std::vector<int>{2}));
  EXPECT_EQ(Items(), "F2 (mF2) G2 mG2");
  EXPECT_TRUE(freed.empty()) << "the clicked node and its folder button live until the message is done";
  d.Pump();
  // Only which nodes were freed matters here, not the order in which it happened.
  std::sort(freed.begin(), freed.end());
  EXPECT_EQ(freed, (std::vector<std::string>{"F1", "G1", "mF1", "mG1"}));
  tree->RemoveAll();  // the rest go while `freed` is still there
  // Frees may wait for the loop, as they did above, so it has to run before `freed` goes out of
  // scope; the tree itself belongs to the fixture and lives longer.
  d.Pump();
}

TEST_F(Trees, SelectionFollowsClicksAndMovesWhenTheSelectedNodeGoes) {
  NotificationRecorder rec(pm);
  CTreeNodeUI* a = Node("A");
  tree->AddNode(a);
  a->AddChildNode(Node("a1"));
  tree->AddNode(Node("B"));
  a->SetName(u"nodeA");

  // Index 1 is a1, picked here through the driver and not by SelectItemAt, so the notification is
  // the one a user would cause.
  ASSERT_TRUE(d.SelectItem(u"tree", 1));
  EXPECT_EQ(tree->GetCurrentSelection(), 1);
  EXPECT_EQ(rec.Lines(u"itemselect"), (Lines{"itemselect:tree"}));

  // Cleared before both the selection of A and its removal, so the single itemselect expected
  // below covers the two steps together.
  rec.Clear();
  tree->SelectItemAt(0);
  // A leaves with its child, so B drops from index 2 to 0 and takes over the selection. Both the
  // count and B's own index have to follow.
  ASSERT_TRUE(tree->RemoveNode(a));  // takes a1 with it
  EXPECT_EQ(tree->GetCount(), 1);
  EXPECT_EQ(tree->GetCurrentSelection(), 0);
  EXPECT_EQ(tree->GetItemAt(0)->As<CTreeNodeUI>()->GetItemText(), CWideString(u"B"));
  EXPECT_EQ(rec.Lines(u"itemselect"), (Lines{"itemselect:tree"}));
  EXPECT_EQ(tree->GetItemAt(0)->As<CTreeNodeUI>()->GetIndexInTree(), 0);

  rec.Clear();
  tree->RemoveAll();
  // With nothing left to select the index goes to -1, and emptying the tree is silent: no
  // itemselect is sent for it.
  EXPECT_EQ(tree->GetCurrentSelection(), -1);
  EXPECT_TRUE(rec.Lines(u"itemselect").empty());
}

TEST_F(Trees, RemoveChildNodeTakesItsSubtreeAndLeavesTheParentConsistent) {
  CTreeNodeUI* f = Node("F");
  tree->AddNode(f);
  CTreeNodeUI* m1 = Node("m1");
  f->AddChildNode(m1);
  m1->AddChildNode(Node("x"));
  f->AddChildNode(Node("m2"));
  tree->AddNode(Node("G"));
  // x lies between m1 and m2 in the item list, so removing m1 alone would leave an orphan in front
  // of m2.
  ASSERT_TRUE(f->RemoveChildNode(m1));
  EXPECT_EQ(Items(), "F m2 G");
  EXPECT_EQ(f->GetCountChild(), 1);
  EXPECT_FALSE(f->RemoveChildNode(m1));
  // Checks that the insertion point is worked out from the children that remain: m3 goes to index
  // 2, after m2 and before G.
  ASSERT_TRUE(f->AddChildNode(Node("m3")));
  EXPECT_EQ(Items(), "F m2 m3 G");
}

TEST_F(Trees, AttributeListsReachFolderAndItemAndColoursFollowTheState) {
  auto* sample = d.Get<CTreeNodeUI>(u"sample");
  CTreeNodeUI* n = Node("Work");
  n->SetItemTextColor(sample->GetItemTextColor());
  n->SetSelectedItemTextColor(sample->GetSelectedItemTextColor());
  n->SetItemHotTextColor(sample->GetItemHotTextColor());
  // This list uses plain quotes and the next one the escaped form found in skin files; both have
  // to be understood.
  n->SetAttribute(u"folderattr", u"name=\"folderWork\" width=\"20\"");
  n->SetAttribute(u"itemattr", u"align=&quot;left&quot;");
  tree->AddNode(n);

  EXPECT_EQ(n->GetFolderButton()->GetName(), CWideString(u"folderWork"));
  EXPECT_EQ(n->GetFolderButton()->GetFixedWidth(), 20);
  EXPECT_EQ(n->GetItemLabel()->GetAlign(), CWideString(u"left"));
  // The same node is read in three states: neither selected nor under the mouse, then selected,
  // then hovered. Each has its own colour, so a mix-up of two would show.
  EXPECT_EQ(n->GetCurrentItemTextColor(), 0xFF111111u);
  ASSERT_TRUE(d.SelectItem(u"tree", 0));
  EXPECT_EQ(n->GetCurrentItemTextColor(), 0xFF222222u);
  // Takes the selection away again so that the hover is checked on an unselected node.
  tree->SelectItemAt(-1);
  // Hover looks the control up by its name, which Node() does not set.
  n->SetName(u"work");
  ASSERT_TRUE(d.Hover(u"work"));
  EXPECT_EQ(n->GetCurrentItemTextColor(), 0xFF333333u);
}

// Both macro trees make their nodes through MakeTreeNode: the node it gives
// shows its text, folder style and colours once a tree takes it.
TEST_F(Trees, MakeTreeNodeGivesANodeWithItsTextFolderStyleAndColours) {
  // The colours are passed as normal, hot, selected. Distinct values are used so that the checks
  // below catch two of them being swapped.
  CTreeNodeUI* n = kit::MakeTreeNode(u"Work", u"name=\"folderWork\" width=\"18\"", 0xFF444444, 0xFF555555, 0xFF666666);
  // Until a tree takes it, a node has no parent and reports the index -1.
  EXPECT_EQ(n->GetParentNode(), nullptr);
  EXPECT_EQ(n->GetIndexInTree(), -1);
  ASSERT_TRUE(tree->AddNode(n));
  ASSERT_TRUE(n->AddChildNode(kit::MakeTreeNode(u"Jump", u"", 0xFF777777, 0xFF888888, 0xFF999999)));
  EXPECT_EQ(Items(), "Work Jump");
  EXPECT_EQ(n->GetFolderButton()->GetName(), CWideString(u"folderWork"));
  EXPECT_EQ(n->GetFolderButton()->GetFixedWidth(), 18);
  EXPECT_EQ(n->GetItemTextColor(), 0xFF444444u);
  EXPECT_EQ(n->GetItemHotTextColor(), 0xFF555555u);
  EXPECT_EQ(n->GetSelectedItemTextColor(), 0xFF666666u);
  EXPECT_EQ(n->GetChildNode(0)->GetTreeLevel(), 1);
  EXPECT_EQ(n->GetChildNode(0)->GetItemHotTextColor(), 0xFF888888u);
}

}  // namespace
