// Macro list nodes and the recording helpers: balancing presses and
// releases, row texts, folder tree nodes, the check byte and names in use.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "device/SettingsBuffers.h"
#include "kit/Controls.h"
#include "kit/PaintManager.h"
#include "kit/SkinBuilder.h"
#include "kit/TextResources.h"
#include "kit/TreeView.h"
#include "kit/UiLoop.h"
#include "kit/testing/UiDriver.h"
#include "macros/MacroListUI.h"
#include "macros/RecordingHelpers.h"
#include "tests/support/KitState.h"
#include "tests/support/NamedCases.h"
#include "vendor/VendorApi.h"

namespace {

using base::CWideString;

// A row: event code and value. Key releases use 0x01 here; button releases
// are the release codes 0x21...
struct Row {
  int32_t type;
  int32_t value;
  friend bool operator==(const Row&, const Row&) = default;
};

std::ostream& operator<<(std::ostream& os, const Row& r) { return os << std::hex << r.type << "/" << r.value; }

class MacroRecordingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ResetKitScreen();
    testsupport::ResetLanguage();
    ResetAllSettingsBuffers();
    const std::pair<const char16_t*, const char16_t*> texts[] = {
        {u"*054", u"Left"}, {u"*055", u"Right"}, {u"*056", u"Middle"}, {u"*078", u"Extra 1"}, {u"*079", u"Extra 2"}};
    for (const auto& [id, text] : texts) kit::CTextResources::SetText(id, text);
  }
  void TearDown() override {
    testsupport::ResetLanguage();
    ResetAllSettingsBuffers();
    kit::UiLoop::Instance().Rebind();
  }

  void Fill(const std::vector<Row>& rows) {
    for (const Row& r : rows) {
      MacroNode* node = list.AddNode(u"row");
      node->rowCode = r.type;
      node->rowValue = r.value;
    }
  }
  std::vector<Row> Rows() {
    std::vector<Row> rows;
    for (const MacroNode* n : list.rootNode()->children) rows.push_back({n->rowCode, n->rowValue});
    return rows;
  }

  MacroListUI list;
};

// ---------------------------------------------------------------------------
// Balancing

struct BalanceCase : testsupport::NamedCase {
  std::vector<Row> rows;
  std::map<int32_t, int32_t> keyPresses, keyReleases;
  std::map<CWideString, int32_t> buttonPresses, buttonReleases;
  bool balanced;
  std::vector<Row> remaining;
};

class MacroRecordBalance : public MacroRecordingTest, public ::testing::WithParamInterface<BalanceCase> {};

TEST_P(MacroRecordBalance, SurplusPressRowsGoFromTheEnd) {
  const BalanceCase& c = GetParam();
  Fill(c.rows);
  KeyPressCounts = c.keyPresses;
  KeyReleaseCounts = c.keyReleases;
  ButtonPressCounts = c.buttonPresses;
  ButtonReleaseCounts = c.buttonReleases;
  EXPECT_EQ(BalanceRecordedPresses(&list), c.balanced) << c.name;
  EXPECT_EQ(Rows(), c.remaining) << c.name;
  // The counters stay, and the rows stay in the list control.
  EXPECT_EQ(KeyPressCounts, c.keyPresses);
  EXPECT_EQ(KeyReleaseCounts, c.keyReleases);
  EXPECT_EQ(ButtonPressCounts, c.buttonPresses);
  EXPECT_EQ(ButtonReleaseCounts, c.buttonReleases);
  EXPECT_EQ(list.GetCount(), static_cast<int>(c.rows.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Table, MacroRecordBalance,
    ::testing::Values(
        BalanceCase{"KeyPressedTwiceReleasedOnce_LastPressGoes",
                    {{0x81, 4}, {0x01, 4}, {0x81, 5}, {0x82, 4}, {0x01, 5}},
                    {{4, 2}, {5, 1}},
                    {{4, 1}, {5, 1}},
                    {},
                    {},
                    false,
                    {{0x81, 4}, {0x01, 4}, {0x81, 5}, {0x01, 5}}},
        BalanceCase{"KeyReleasedMoreThanPressed_NothingGoes",
                    {{0x01, 4}, {0x81, 4}, {0x01, 4}},
                    {{4, 1}},
                    {{4, 2}},
                    {},
                    {},
                    false,
                    {{0x01, 4}, {0x81, 4}, {0x01, 4}}},
        BalanceCase{"EverythingBalanced",
                    {{0x81, 4}, {0x01, 4}, {0xA1, 0}, {0x21, 0}},
                    {{4, 1}},
                    {{4, 1}},
                    {{u"Left", 1}},
                    {{u"Left", 1}},
                    true,
                    {{0x81, 4}, {0x01, 4}, {0xA1, 0}, {0x21, 0}}},
        BalanceCase{"KeyNeverReleased_TwoSurplusPressesGo_OtherKeysStay",
                    {{0x81, 7}, {0x81, 4}, {0x81, 7}, {0x81, 7}, {0x01, 4}},
                    {{4, 1}, {7, 3}},
                    {{4, 1}, {7, 1}},
                    {},
                    {},
                    false,
                    {{0x81, 7}, {0x81, 4}, {0x01, 4}}},
        BalanceCase{"ButtonPressedTwiceReleasedOnce_LastPressGoes",
                    {{0xA1, 0}, {0xA1, 0}, {0x21, 0}},
                    {},
                    {},
                    {{u"Left", 2}},
                    {{u"Left", 1}},
                    false,
                    {{0xA1, 0}, {0x21, 0}}},
        BalanceCase{"SurplusButtonPress_OtherButtonsStay",
                    {{0xA2, 0}, {0xA1, 0}, {0x22, 0}, {0xA4, 0}, {0xB0, 0}},
                    {},
                    {},
                    {{u"Right", 1}, {u"Middle", 1}, {u"Extra 2", 1}},
                    {{u"Right", 1}},
                    false,
                    {{0xA2, 0}, {0xA1, 0}, {0x22, 0}}},
        BalanceCase{"ButtonReleasedMoreThanPressed_NothingGoes",
                    {{0x28, 0}, {0xA8, 0}, {0x28, 0}},
                    {},
                    {},
                    {{u"Extra 1", 1}},
                    {{u"Extra 1", 2}},
                    false,
                    {{0x28, 0}, {0xA8, 0}, {0x28, 0}}},
        BalanceCase{"ReleaseWithoutPress_IsIgnored", {{0x01, 9}}, {}, {{9, 1}}, {}, {{u"Left", 1}}, true, {{0x01, 9}}},
        BalanceCase{"EmptyRecording", {}, {}, {}, {}, {}, true, {}}),
    testsupport::CaseName());

TEST_F(MacroRecordingTest, SurplusRemovalWithoutListOrCountDoesNothing) {
  Fill({{0x81, 4}, {0xA1, 0}});
  RemoveSurplusKeyPresses(4, 0, &list);
  RemoveSurplusKeyPresses(4, -1, &list);
  RemoveSurplusButtonRows(u"Left", 0, &list);
  RemoveSurplusKeyPresses(4, 1, nullptr);
  RemoveSurplusButtonRows(u"Left", 1, nullptr);
  EXPECT_EQ(Rows(), (std::vector<Row>{{0x81, 4}, {0xA1, 0}}));
  KeyPressCounts[4] = 1;
  EXPECT_FALSE(BalanceRecordedPresses(nullptr));
  // More to remove than there are rows: all that match go.
  RemoveSurplusKeyPresses(4, 5, &list);
  RemoveSurplusButtonRows(u"Left", 5, &list);
  EXPECT_TRUE(Rows().empty());
}

TEST_F(MacroRecordingTest, ClearRecordCountersEmptiesAllFour) {
  KeyPressCounts[1] = 1;
  KeyReleaseCounts[2] = 2;
  ButtonPressCounts[u"Left"] = 3;
  ButtonReleaseCounts[u"Right"] = 4;
  ClearRecordCounters();
  EXPECT_TRUE(KeyPressCounts.empty());
  EXPECT_TRUE(KeyReleaseCounts.empty());
  EXPECT_TRUE(ButtonPressCounts.empty());
  EXPECT_TRUE(ButtonReleaseCounts.empty());
}

// ---------------------------------------------------------------------------
// Nodes and row texts

TEST_F(MacroRecordingTest, MacroNodeRemoveChildTakesTheFirstOccurrenceOnly) {
  MacroNode parent(0);
  MacroNode a(1), b(1), c(1);
  parent.children = {&a, &b, &c, &b};
  parent.RemoveChild(&b);
  EXPECT_EQ(parent.children, (std::vector<MacroNode*>{&a, &c, &b}));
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
  MacroNode* second = list.AddNode(u"Release A", list.rootNode());
  EXPECT_EQ(list.rootNode()->children, (std::vector<MacroNode*>{first, second}));
  EXPECT_EQ(first->children, (std::vector<MacroNode*>{nested}));
  EXPECT_EQ(first->level, 0);
  EXPECT_EQ(nested->level, 1);
  EXPECT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list.GetItemAt(2), second->row);
  list.RemoveAll();
  EXPECT_TRUE(list.rootNode()->children.empty());
  EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(MacroRecordingTest, SetMacroNodeTextIndentsByLevel) {
  MacroNode* level0 = list.AddNode(u"x");
  MacroNode* level1 = list.AddNode(u"x", level0);
  MacroNode* level2 = list.AddNode(u"x", level1);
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
    EXPECT_EQ(c.node->text, CWideString(c.text));
    EXPECT_EQ(c.node->rowValue, c.value);
    EXPECT_EQ(c.node->row->GetText(), CWideString(c.row));
    const int index = list.GetItemIndex(c.node->row);
    std::vector<int> spaces;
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
    EXPECT_EQ(ComputeMacroCheckByte(c.data), static_cast<uint8_t>(c.sum ^ T2W_MACRO_CHECK_MASK)) << c.data.size();
  }
  EXPECT_EQ(ComputeMacroCheckByte({}), T2W_MACRO_CHECK_MASK);
}

TEST(MacroNameInList, ExactCaseSensitiveMatch) {
  MacroList list;
  EXPECT_FALSE(MacroNameInList(u"", list));
  EXPECT_FALSE(MacroNameInList(u"Jump", list));
  for (const char16_t* n : {u"Jump", u"Run fast", u""}) {
    auto e = std::make_shared<MacroEntry>();
    e->name = n;
    list.push_back(e);
  }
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
  ASSERT_TRUE(tree->AddNode(new kit::CTreeNodeUI));  // a later top-level node

  AddTreeNode(folder, u"First.hex", u"normalimage=&quot;file.png&quot;", 0xFF111111, 0xFF222222, 0xFF333333);
  AddTreeNode(folder, u"Second.hex", u"", 0xFF444444, 0xFF555555, 0xFF666666);
  AddTreeNode(nullptr, u"Lost", u"", 0, 0, 0);  // no parent: nothing
  d.Pump();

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
  EXPECT_EQ(tree->GetCount(), 4);
}

}  // namespace
