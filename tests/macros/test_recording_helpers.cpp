// Macro list nodes and the editors' helpers: row texts, folder tree nodes,
// the check byte and names in use.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "device/SettingsBuffers.h"
#include "kit/Controls.h"
#include "kit/PaintManager.h"
#include "kit/SkinBuilder.h"
#include "kit/TreeView.h"
#include "kit/UiLoop.h"
#include "kit/testing/UiDriver.h"
#include "macros/MacroListUI.h"
#include "macros/RecordingHelpers.h"
#include "tests/support/KitState.h"
#include "vendor/VendorApi.h"

namespace {

using base::CWideString;

// Runs each test on a fresh macro list, with the kit screen, language and settings buffers reset
// beforehand. The tests add nodes to the list, or use the helpers directly, and compare the node
// tree with the rows shown for it. GoogleTest builds a new fixture object per test, so no node
// carries over from one test to the next.
class MacroRecordingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ResetKitScreen();
    testsupport::ResetLanguage();
    ResetAllSettingsBuffers();
  }
  void TearDown() override {
    testsupport::ResetLanguage();
    ResetAllSettingsBuffers();
    kit::UiLoop::Instance().Rebind();
  }

  // Constructed before SetUp runs and destroyed after TearDown, so its lifetime spans both resets.
  MacroListUI list;
};

// ---------------------------------------------------------------------------
// Nodes and row texts

TEST_F(MacroRecordingTest, MacroNodeRemoveChildTakesTheFirstOccurrenceOnly) {
  MacroNode parent(0);
  MacroNode a(1), b(1), c(1);
  // b is listed twice on purpose: removing it once must drop index 1 and keep the one at the end,
  // giving a, c, b.
  parent.children = {&a, &b, &c, &b};
  parent.RemoveChild(&b);
  EXPECT_EQ(parent.children, (std::vector<MacroNode*>{&a, &c, &b}));
  // Neither a node that is not among the children nor null may change the list.
  MacroNode stranger(1);
  parent.RemoveChild(&stranger);
  parent.RemoveChild(nullptr);
  EXPECT_EQ(parent.children, (std::vector<MacroNode*>{&a, &c, &b}));
  parent.children.clear();  // nodes on the stack: the parent must not free them
}

TEST_F(MacroRecordingTest, MacroListRootHasLevelMinusOneAndChildrenInListOrder) {
  EXPECT_EQ(list.rootNode()->level, -1);
  MacroNode* first = list.AddNode(u"Press A");
  MacroNode* nested = list.AddNode(u"Inside", first);
  // Naming the root as parent equals naming none: both nodes land at level 0, one above the root's
  // -1.
  MacroNode* second = list.AddNode(u"Release A", list.rootNode());
  EXPECT_EQ(list.rootNode()->children, (std::vector<MacroNode*>{first, second}));
  EXPECT_EQ(first->children, (std::vector<MacroNode*>{nested}));
  EXPECT_EQ(first->level, 0);
  EXPECT_EQ(nested->level, 1);
  EXPECT_EQ(list.GetCount(), 3);
  // Rows run depth first: first is row 0, its child nested row 1, so second is row 2 although it
  // is only the root's second child.
  EXPECT_EQ(list.GetItemAt(2), second->row);
  // Clears the tree and the rows together; the three node pointers are not used after this.
  list.RemoveAll();
  EXPECT_TRUE(list.rootNode()->children.empty());
  EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(MacroRecordingTest, SetMacroNodeTextIndentsByLevel) {
  MacroNode* level0 = list.AddNode(u"x");
  MacroNode* level1 = list.AddNode(u"x", level0);
  MacroNode* level2 = list.AddNode(u"x", level1);
  // `row` is the markup expected in the list row: one 6-wide space, then a 24-wide one per level,
  // so level 2 gives 6, 24, 24. `shown` is what remains once the markup is parsed.
  const struct {
    MacroNode* node;
    const char16_t* text;
    int32_t value;
    const char16_t* row;
    std::vector<int> spaces;
    const char* shown;
  } cases[] = {
      {level0, u"Delay 10 ms", 10, u"<x 6>Delay 10 ms", {6}, "Delay 10 ms"},
      {level2, u"Key A", 4, u"<x 6><x 24><x 24>Key A", {6, 24, 24}, "Key A"},
      {level1, u"<<b>{{x 3}", 7, u"<x 6><x 24><<b>{{x 3}", {6, 24}, "<b>{x 3}"},  // data the caller escaped shows as it is
  };
  for (const auto& c : cases) {
    SetMacroNodeText(c.node, c.text, c.value);
    // The node keeps the caller's text without the indent; only the row's text carries the space
    // tags.
    EXPECT_EQ(c.node->text, CWideString(c.text));
    EXPECT_EQ(c.node->rowValue, c.value);
    EXPECT_EQ(c.node->row->GetText(), CWideString(c.row));
    const int index = list.GetItemIndex(c.node->row);
    std::vector<int> spaces;
    // Counting the parsed space runs proves that an escaped {{x 3} stays text: the level 1 case
    // yields just 6 and 24, with no 3.
    for (const auto& run : list.GetItemRuns(index)) {
      if (run.kind == kit::MarkupRun::Kind::Space) spaces.push_back(run.width);
    }
    EXPECT_EQ(spaces, c.spaces);
    EXPECT_EQ(list.GetItemPlainText(index).ToUtf8(), c.shown);
  }
  SetMacroNodeText(nullptr, u"nothing", 1);  // no node: nothing
}

// ---------------------------------------------------------------------------
// Check byte and names

TEST(MacroCheckByte, SumFromTheSecondByteXorTheSharedMask) {
  // `sum` is the expected byte before the mask. The first byte is skipped and the total wraps at
  // 256: 0x80 + 0x90 = 0x110 leaves 0x10, and 0xFF + 0xFF + 0x02 = 0x200 leaves 0x00.
  const struct {
    std::vector<uint8_t> data;
    uint8_t sum;
  } cases[] = {
      {{}, 0x00},
      {{0x99}, 0x00},
      {{0x99, 0x01}, 0x01},
      {{0x00, 0x80, 0x90}, 0x10},
      {{0xFF, 0xFF, 0xFF, 0x02}, 0x00},
      {{0x01, 0x05, 0x10, 0x20}, 0x35},
  };
  for (const auto& c : cases) {
    // The xor promotes to int, hence the cast back to a byte.
    EXPECT_EQ(ComputeMacroCheckByte(c.data), static_cast<uint8_t>(c.sum ^ T2W_MACRO_CHECK_MASK)) << c.data.size();
  }
  EXPECT_EQ(ComputeMacroCheckByte({}), T2W_MACRO_CHECK_MASK);
}

TEST(MacroNameInList, ExactCaseSensitiveMatch) {
  MacroList list;
  // An empty name gets no special treatment: it is missing here, yet found below once an entry
  // bears it.
  EXPECT_FALSE(MacroNameInList(u"", list));
  EXPECT_FALSE(MacroNameInList(u"Jump", list));
  for (const char16_t* n : {u"Jump", u"Run fast", u""}) {
    auto e = std::make_shared<MacroEntry>();
    e->name = n;
    list.push_back(e);
  }
  // A search that finds no match has to get past this null entry without dereferencing it.
  list.push_back(nullptr);
  const struct {
    const char16_t* name;
    bool found;
  } cases[] = {{u"Jump", true}, {u"Run fast", true}, {u"", true}, {u"jump", false}, {u"Jump ", false}, {u"Run", false}};
  for (const auto& c : cases) EXPECT_EQ(MacroNameInList(c.name, list), c.found) << CWideString(c.name).ToUtf8();
}

// ---------------------------------------------------------------------------
// Folder tree nodes

TEST_F(MacroRecordingTest, AddTreeNodeAppendsAStyledChild) {
  kit::CPaintManagerUI pm;
  kit::CSkinBuilder builder;
  kit::CControlUI* root =
      builder.Create(u"<Window size=\"200,300\"><VerticalLayout><TreeView name=\"tree\"/></VerticalLayout></Window>",
                     u"", nullptr, &pm);
  ASSERT_NE(root, nullptr);
  pm.AttachDialog(root);
  kit::testing::UiDriver d{pm};
  d.Pump();
  auto* tree = d.Get<kit::CTreeViewUI>(u"tree");
  auto* folder = new kit::CTreeNodeUI;
  folder->SetItemText(u"Folder");
  ASSERT_TRUE(tree->AddNode(folder));
  // Without this node, appending at the end of the tree and inserting behind the folder would give
  // the same indexes.
  ASSERT_TRUE(tree->AddNode(new kit::CTreeNodeUI));  // a later top-level node

  // The three colours differ so that a swapped argument shows up; they are checked below as
  // normal, hot and selected text colour.
  AddTreeNode(folder, u"First.hex", u"normalimage=&quot;file.png&quot;", 0xFF111111, 0xFF222222, 0xFF333333);
  AddTreeNode(folder, u"Second.hex", u"", 0xFF444444, 0xFF555555, 0xFF666666);
  AddTreeNode(nullptr, u"Lost", u"", 0, 0, 0);  // no parent: nothing
  d.Pump();

  // Stops the test here if a child is missing, since both are dereferenced below.
  ASSERT_EQ(folder->GetCountChild(), 2);
  kit::CTreeNodeUI* first = folder->GetChildNode(0);
  kit::CTreeNodeUI* second = folder->GetChildNode(1);
  EXPECT_EQ(first->GetItemText().ToUtf8(), "First.hex");
  EXPECT_EQ(second->GetItemText().ToUtf8(), "Second.hex");
  EXPECT_EQ(first->GetItemTextColor(), 0xFF111111u);
  EXPECT_EQ(first->GetItemHotTextColor(), 0xFF222222u);
  EXPECT_EQ(first->GetSelectedItemTextColor(), 0xFF333333u);
  EXPECT_EQ(second->GetItemTextColor(), 0xFF444444u);
  EXPECT_EQ(first->GetFolderButton()->GetNormalImage().ToUtf8(), "file.png");
  EXPECT_EQ(first->GetItemLabel()->GetAlign().ToUtf8(), "left");
  EXPECT_EQ(first->GetTreeLevel(), 1);
  // The new nodes follow the folder, before the next top-level node.
  EXPECT_EQ(first->GetIndexInTree(), 1);
  EXPECT_EQ(second->GetIndexInTree(), 2);
  // The folder, its two children and the later node make four; the call without a parent added
  // none.
  EXPECT_EQ(tree->GetCount(), 4);
}

}  // namespace
