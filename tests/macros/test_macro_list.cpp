// The macro list control: rows as nodes of a tree under an invisible root,
// their indented markup texts, removal of rows with their subtrees, the
// text-row filter, the list's own visibility, content row texts, and the
// smooth wheel scroll on the list's control timer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/Controls.h"
#include "kit/List.h"
#include "kit/Markup.h"
#include "kit/PaintManager.h"
#include "kit/UiLoop.h"
#include "kit/testing/UiDriver.h"
#include "macros/MacroListUI.h"
#include "macros/RecordingHelpers.h"
#include "tests/support/KitScreen.h"
#include "tests/support/KitState.h"
#include "tests/support/NamedCases.h"

namespace {

using base::CWideString;
using kit::MarkupRun;
using Lines = std::vector<std::string>;

// Exercises the macro list control on small window-less screens built from inline markup.
// MacroListScreen holds the dialog callback, the screen and a pointer to the list, and its Add
// gives each row a fixed height so that scroll distances can be worked out by hand. The tree tests
// compare two views of the same data, the rows in list order and the nodes under rootNode(), since
// an edit has to change both together. The scroll tests run first on the bare MacroListScroll
// arithmetic and then on the list's timer, where time passes only when a test advances the manual
// clock.
constexpr int kRowHeight = 20;

class MacroListTag : public kit::IDialogBuilderCallback {
 public:
  kit::CControlUI* CreateCustomControl(const CWideString& tag) override {
    // The tag is lowered before the comparison, so MacroList in the window markup matches; any
    // other tag gets null.
    return tag.Lower() == u"macrolist" ? new MacroListUI : nullptr;
  }
};

// A window-less screen holding one macro list "macros", 100 pixels high.
class MacroListScreen {
 public:
  MacroListScreen()
      : s(CWideString(u"<Window size=\"200,120\"><VerticalLayout>"
                      u"<MacroList name=\"macros\" height=\"100\"/></VerticalLayout></Window>"),
          &tag) {}

  // A null result goes back to the caller untouched. With 20 pixels for each row, row i starts at
  // i * 20 in the content, so row 50 sits at 1000.
  MacroNode* Add(const CWideString& text, MacroNode* parent = nullptr) {
    MacroNode* node = list->AddNode(text, parent);
    if (node != nullptr) node->row->SetFixedHeight(kRowHeight);
    return node;
  }
  int RowOf(const MacroNode* node) const { return list->GetItemIndex(node->row); }
  // What each row shows, in row order.
  std::vector<std::string> Shown() const {
    // Reads the plain text of every item, so indents and icons drop out and hidden rows are still
    // listed: a grandchild under a collapsed level-1 node appears here although its row is not
    // visible.
    std::vector<std::string> shown;
    for (int i = 0; i < list->GetCount(); ++i) shown.push_back(list->GetItemPlainText(i).ToUtf8());
    return shown;
  }

  // Declared before the screen because members are built in this order: s takes the address of tag
  // and builds the list through it, and list is looked up only once s exists.
  MacroListTag tag;
  testsupport::Screen s;
  MacroListUI* list = s.Get<MacroListUI>(u"macros");
};

class MacroList : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::ResetKitScreen(); }
  // UiLoop is one shared instance that outlives a test, so it is rebound after each one. The
  // fixture that switches it to the manual clock overrides only SetUp and still ends here.
  void TearDown() override { kit::UiLoop::Instance().Rebind(); }
};

// Fields not set in these builders keep their defaults, which matters because the tests compare
// whole runs.
MarkupRun Text(const char16_t* text) {
  MarkupRun run;
  run.text = text;
  return run;
}
MarkupRun Space(int width) {
  MarkupRun run;
  run.kind = MarkupRun::Kind::Space;
  run.width = width;
  return run;
}
MarkupRun Icon(const char16_t* file, int count, int index) {
  MarkupRun run;
  run.kind = MarkupRun::Kind::Image;
  run.file = file;
  run.count = count;
  run.index = index;
  return run;
}

// ---------------------------------------------------------------------------
// Nodes and rows

TEST_F(MacroList, AddNodeAppendsTopLevelRowsFromPositionZero) {
  MacroListScreen m;
  MacroNode* first = m.Add(u"first");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(m.RowOf(first), 0) << "an empty list takes the row at position 0";
  MacroNode* second = m.Add(u"second");
  MacroNode* third = m.Add(u"third");
  EXPECT_EQ(m.RowOf(third), 2) << "a list of n top-level rows appends at n";
  EXPECT_EQ(m.list->rootNode()->children, (std::vector<MacroNode*>{first, second, third}));
  for (MacroNode* node : {first, second, third}) {
    EXPECT_EQ(node->parent, m.list->rootNode());
    EXPECT_EQ(node->level, 0);
    EXPECT_TRUE(node->expanded) << "top-level nodes are expanded";
    // The link goes both ways: node->row leads to the control, and the control's tag holds the
    // node's address as an integer.
    EXPECT_EQ(node->row->GetTag(), reinterpret_cast<uintptr_t>(node)) << "the row points back to its node";
  }
  const MacroNode* root = m.list->rootNode();
  // The root is a sentinel: level -1 puts its children on level 0, and it has no row, so code that
  // walks up from a node must stop before using the root's row.
  EXPECT_EQ(root->level, -1);
  EXPECT_TRUE(root->expanded);
  EXPECT_EQ(root->row, nullptr);
}

// A child's row goes right after its parent's last descendant, not after the parent itself. When
// A2 arrives the rows are A, A1, A1x, B; the last descendant of A is A1x at row 2, so A2 lands on
// row 3 and B moves to row 4.
TEST_F(MacroList, AChildGoesAfterEverythingShownUnderItsParent) {
  MacroListScreen m;
  MacroNode* a = m.Add(u"A");
  MacroNode* b = m.Add(u"B");
  MacroNode* a1 = m.Add(u"A1", a);
  MacroNode* a1x = m.Add(u"A1x", a1);
  MacroNode* a2 = m.Add(u"A2", a);
  MacroNode* b1 = m.Add(u"B1", b);
  EXPECT_EQ(m.Shown(), (Lines{"A", "A1", "A1x", "A2", "B", "B1"}));
  EXPECT_EQ(a->children, (std::vector<MacroNode*>{a1, a2}));
  EXPECT_EQ(a1->children, (std::vector<MacroNode*>{a1x}));
  EXPECT_EQ(a->LastDescendant(), a2);
  EXPECT_EQ(a1->LastDescendant(), a1x);
  EXPECT_EQ(b1->LastDescendant(), b1) << "a node without children is its own last descendant";
  EXPECT_EQ(m.list->rootNode()->LastDescendant(), b1);
  EXPECT_FALSE(a1->expanded) << "only top-level nodes start expanded";
}

// The indent is one space of 6 for each row plus one of 24 for every level below the top, so level
// 2 is pushed in by 6 + 24 + 24 = 54.
TEST_F(MacroList, RowTextsAreIndentedMarkupByLevel) {
  MacroListScreen m;
  MacroNode* level0 = m.Add(u"zero");
  MacroNode* level1 = m.Add(u"one", level0);
  MacroNode* level2 = m.Add(u"two", level1);
  const struct {
    MacroNode* node;
    const char16_t* text;
    std::vector<int> spaces;
  } cases[] = {
      {level0, u"<x 6>zero", {6}},
      {level1, u"<x 6><x 24>one", {6, 24}},
      {level2, u"<x 6><x 24><x 24>two", {6, 24, 24}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.node->row->GetText(), CWideString(c.text));
    std::vector<int> spaces;
    for (const MarkupRun& run : m.list->GetItemRuns(m.RowOf(c.node))) {
      // Only the space runs are gathered, which shows that the indent was parsed as spacing and
      // did not end up in the visible text.
      if (run.kind == MarkupRun::Kind::Space) spaces.push_back(run.width);
    }
    EXPECT_EQ(spaces, c.spaces) << c.node->text.ToUtf8();
    EXPECT_EQ(c.node->text, m.list->GetItemPlainText(m.RowOf(c.node))) << "the node keeps its text unindented";
  }
}

// A new row shows only if its parent is expanded and the parent's row is visible. The grandchild
// fails the first condition, because level-1 nodes start collapsed; the child of other fails the
// second, because other is expanded but its row was hidden.
TEST_F(MacroList, ARowUnderACollapsedOrHiddenParentStaysHidden) {
  MacroListScreen m;
  MacroNode* top = m.Add(u"top");
  MacroNode* shownChild = m.Add(u"child", top);
  MacroNode* underCollapsed = m.Add(u"grandchild", shownChild);  // a level-1 node is collapsed
  MacroNode* other = m.Add(u"other");
  other->row->SetInternalVisible(false);
  MacroNode* underHidden = m.Add(u"under hidden", other);
  EXPECT_TRUE(shownChild->row->IsVisible()) << "a child of an expanded, shown top-level node shows";
  EXPECT_FALSE(underCollapsed->row->IsVisible());
  EXPECT_FALSE(underHidden->row->IsVisible());

  // Both visibility switches of the list go off and on again. A list that passed them down by
  // setting each row visible would bring the two hidden rows back.
  m.list->SetVisible(false);
  m.list->SetVisible(true);
  m.list->SetInternalVisible(false);
  m.list->SetInternalVisible(true);
  EXPECT_FALSE(underCollapsed->row->IsVisible()) << "showing the whole list does not unhide it";
  EXPECT_FALSE(underHidden->row->IsVisible());
  EXPECT_TRUE(top->row->IsVisible());
  EXPECT_TRUE(shownChild->row->IsVisible());
}

// The opposite danger: rows added to a hidden list must not be marked hidden themselves, or they
// would stay away once the list shows. Both ways in are tried, AddNode and a plain Add.
TEST_F(MacroList, RowsAddedWhileTheListIsHiddenShowWithTheList) {
  MacroListScreen m;
  m.list->SetVisible(false);
  MacroNode* node = m.Add(u"node");
  auto* plain = new kit::CListLabelElementUI;
  ASSERT_TRUE(m.list->Add(plain));
  m.list->SetVisible(true);
  m.s.d.Pump();
  EXPECT_TRUE(node->row->IsVisible());
  EXPECT_TRUE(plain->IsVisible());
  EXPECT_TRUE(m.s.d.SelectItem(u"macros", 1)) << "the plain row can be clicked";
}

TEST_F(MacroList, InsertNodePlacesRowAndNodeAtTheIndex) {
  MacroListScreen m;
  MacroNode* a = m.Add(u"A");
  MacroNode* c = m.Add(u"C");
  // Position 1 is taken by C, so B pushes it to 2, and the row and the node have to move together.
  MacroNode* b = m.list->InsertNode(u"B", 1);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(m.Shown(), (Lines{"A", "B", "C"}));
  EXPECT_EQ(m.list->rootNode()->children, (std::vector<MacroNode*>{a, b, c}));
  EXPECT_EQ(b->row->GetText(), CWideString(u"<x 6>B"));
  EXPECT_EQ(b->parent, m.list->rootNode());

  // With three rows the append position is 3, so 4 would leave a gap.
  EXPECT_EQ(m.list->InsertNode(u"far", 4), nullptr) << "a position past the end is refused";
  EXPECT_EQ(m.list->InsertNode(u"before", -1), nullptr);
  EXPECT_EQ(m.Shown(), (Lines{"A", "B", "C"})) << "a refused insert changes nothing";
  EXPECT_EQ(m.list->rootNode()->children.size(), 3u);
}

// ---- removal ----

struct RemoveRowCase : testsupport::NamedCase {
  // Row handed to RemoveRow; before the removal the rows are 0 A, 1 A1, 2 A1x, 3 A2, 4 B, 5 plain.
  int index;
  bool removed;
  // Texts of the rows that remain, hidden ones included.
  Lines left;
  // Top-level nodes that remain; the plain row has no node and so never appears here.
  std::vector<std::string> rootChildren;
};

class MacroListRemoveRow : public MacroList, public ::testing::WithParamInterface<RemoveRowCase> {};

// Rows: A (children A1 with A1x, A2), B, then a plain row.
TEST_P(MacroListRemoveRow, TakesTheRowWithItsNodeAndSubtree) {
  const RemoveRowCase& c = GetParam();
  MacroListScreen m;
  MacroNode* a = m.Add(u"A");
  // The inner Add runs first, as its result is the outer one's parent, so A1 exists before A1x.
  m.Add(u"A1x", m.Add(u"A1", a));
  m.Add(u"A2", a);
  m.Add(u"B");
  auto* plain = new kit::CListLabelElementUI;
  plain->SetText(u"plain");
  ASSERT_TRUE(m.list->Add(plain));
  EXPECT_EQ(m.list->RemoveRow(c.index), c.removed);
  m.s.d.Pump();
  EXPECT_EQ(m.Shown(), c.left);
  std::vector<std::string> children;
  for (const MacroNode* node : m.list->rootNode()->children) children.push_back(node->text.ToUtf8());
  EXPECT_EQ(children, c.rootChildren);
}

// Removing row 1 takes rows 1 and 2, A1 and its child A1x, and leaves both top-level nodes. Row 5
// has no node, so the tree stays as it was. With six rows, 6 and -1 are the nearest indexes
// outside the valid range 0 to 5.
INSTANTIATE_TEST_SUITE_P(
    Table, MacroListRemoveRow,
    ::testing::Values(
        RemoveRowCase{"PlainRow_JustThatRow", 5, true, {"A", "A1", "A1x", "A2", "B"}, {"A", "B"}},
        RemoveRowCase{"NodeRowWithSubtree_EveryDescendantRowGoes", 0, true, {"B", "plain"}, {"B"}},
        RemoveRowCase{"ChildRow_ItsOwnSubtreeOnly", 1, true, {"A", "A2", "B", "plain"}, {"A", "B"}},
        RemoveRowCase{"NodeRowWithoutChildren", 4, true, {"A", "A1", "A1x", "A2", "plain"}, {"A"}},
        RemoveRowCase{"PastTheEnd_Refused", 6, false, {"A", "A1", "A1x", "A2", "B", "plain"}, {"A", "B"}},
        RemoveRowCase{"Negative_Refused", -1, false, {"A", "A1", "A1x", "A2", "B", "plain"}, {"A", "B"}}),
    testsupport::CaseName());

TEST_F(MacroList, RemoveNodeRefusesNothingTheRootAndAnotherListsNode) {
  MacroListScreen m;
  MacroListScreen other;
  MacroNode* mine = m.Add(u"mine");
  MacroNode* theirs = other.Add(u"theirs");
  EXPECT_FALSE(m.list->RemoveNode(nullptr));
  EXPECT_FALSE(m.list->RemoveNode(m.list->rootNode()));
  // A node of another list is a real node, so the refusal has to come from finding out which tree
  // it belongs to; both lists are compared below to show that neither changed.
  EXPECT_FALSE(m.list->RemoveNode(theirs));
  EXPECT_EQ(m.Shown(), (Lines{"mine"}));
  EXPECT_EQ(other.Shown(), (Lines{"theirs"}));
  EXPECT_EQ(other.list->rootNode()->children, (std::vector<MacroNode*>{theirs}));
  EXPECT_TRUE(m.list->RemoveNode(mine));
  EXPECT_EQ(m.list->GetCount(), 0);
  EXPECT_TRUE(m.list->rootNode()->children.empty());
}

TEST_F(MacroList, RemovingTheSelectedNodeRowSelectsTheRowNowAtItsPlace) {
  MacroListScreen m;
  MacroNode* a = m.Add(u"A");
  m.Add(u"A1", a);
  m.Add(u"B");
  ASSERT_TRUE(m.s.d.SelectItem(u"macros", 0));
  // Drops what the click itself reported, so that only the removal's notifications are counted.
  m.s.rec.Clear();
  ASSERT_TRUE(m.list->RemoveNode(a));
  EXPECT_EQ(m.list->GetCurrentSelection(), 0);
  EXPECT_EQ(m.Shown(), (Lines{"B"}));
  // A and A1 both go and B moves from row 2 to row 0. The selected index is still 0 but now means
  // another row, so the owner is told, and only once for the two removed rows.
  EXPECT_EQ(m.s.rec.Lines(u"itemselect"), (Lines{"itemselect:macros"}));
}

TEST_F(MacroList, ClearNodesLeavesAnEmptyListWithAFreshRoot) {
  MacroListScreen m;
  m.list->ClearNodes();  // already empty
  EXPECT_EQ(m.list->GetCount(), 0);
  EXPECT_TRUE(m.list->rootNode()->children.empty());
  MacroNode* first = m.Add(u"first");
  EXPECT_EQ(m.RowOf(first), 0) << "after it, AddNode appends at position 0";

  MacroNode* parent = m.Add(u"second");
  m.Add(u"child", parent);
  m.list->RemoveAll();  // the container's remove-all is ClearNodes
  EXPECT_EQ(m.list->GetCount(), 0);
  // Asked for again after the clear, and no node pointer from before it is used any more.
  const MacroNode* root = m.list->rootNode();
  EXPECT_TRUE(root->children.empty());
  EXPECT_EQ(root->level, -1);
  EXPECT_TRUE(root->expanded);
  EXPECT_EQ(root->row, nullptr);
  EXPECT_EQ(m.RowOf(m.Add(u"again")), 0);
}

// ---- the row filter ----

struct FilterCase : testsupport::NamedCase {
  // A factory and not a control, because each case needs two separate ones, for Add and for AddAt,
  // and a taken control belongs to the list.
  kit::CControlUI* (*make)();
  bool accepted;
};

class MacroListFilter : public MacroList, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(MacroListFilter, OnlyTextRowsAreTaken) {
  const FilterCase& c = GetParam();
  MacroListScreen m;
  for (const bool at : {false, true}) {
    kit::CControlUI* control = c.make();
    const bool taken = at ? m.list->AddAt(control, 0) : m.list->Add(control);
    EXPECT_EQ(taken, c.accepted) << (at ? "AddAt" : "Add");
    if (!taken) {
      EXPECT_EQ(control->GetParent(), nullptr) << "a refused control stays the caller's";
      // A refusal leaves ownership with the caller, so the test deletes the control; deleting a
      // taken one would free a row the list still holds.
      delete control;
    }
  }
  EXPECT_EQ(m.list->GetCount(), c.accepted ? 2 : 0);
  EXPECT_FALSE(m.list->Add(nullptr));
  EXPECT_FALSE(m.list->AddAt(nullptr, 0));
}

// A label carries text too and is still refused, so the filter goes by the kind of row and not by
// having text. Each lambda names its return type so that it converts to the factory pointer, which
// returns the base class.
INSTANTIATE_TEST_SUITE_P(
    Table, MacroListFilter,
    ::testing::Values(
        FilterCase{"TextRow", []() -> kit::CControlUI* { return new kit::CListLabelElementUI; }, true},
        FilterCase{"Label", []() -> kit::CControlUI* { return new kit::CLabelUI; }, false},
        FilterCase{"Button", []() -> kit::CControlUI* { return new kit::CButtonUI; }, false},
        FilterCase{"NestedList", []() -> kit::CControlUI* { return new kit::CListUI; }, false}),
    testsupport::CaseName());

// ---------------------------------------------------------------------------
// Content row texts

struct ContentRowCase : testsupport::NamedCase {
  const char16_t* strip;
  int icon;
  // Caption before escaping.
  const char16_t* caption;
  // Markup text expected from ContentRowText.
  const char16_t* text;
};

class MacroContentRowText : public MacroList, public ::testing::WithParamInterface<ContentRowCase> {};

TEST_P(MacroContentRowText, IconAndSpacesAreMarkupTheCaptionIsData) {
  const ContentRowCase& c = GetParam();
  const CWideString text = ContentRowText(c.strip, c.icon, c.caption);
  EXPECT_EQ(text, CWideString(c.text));

  // In a content row, behind the row's own indent.
  MacroListScreen m;
  MacroNode* node = m.Add(u"placeholder");
  SetMacroNodeText(node, text, 7);
  EXPECT_EQ(node->rowValue, 7);
  // The space of 6 is the indent of a level-0 row; the rest comes from the content text. The
  // caption arrives as one text run, brackets and all, which proves that it was not read as
  // markup.
  EXPECT_EQ(m.list->GetItemRuns(0),
            (std::vector<MarkupRun>{Space(6), Space(4), Icon(c.strip, 18, c.icon), Space(4), Text(c.caption)}));
  EXPECT_EQ(m.list->GetItemPlainText(0), CWideString(c.caption));
}

// Opening brackets in a caption are doubled and closing ones left alone, for braces and angle
// brackets alike. Without the doubling, the last two captions would be parsed as an icon and as
// formatting instead of being shown.
INSTANTIATE_TEST_SUITE_P(
    Table, MacroContentRowText,
    ::testing::Values(
        ContentRowCase{"MousePress", u"Image\\macroicons.png", 2, u"Left",
                       u"{x 4}{i Image\\macroicons.png 18 2}{x 4}Left"},
        ContentRowCase{"KeyboardDelay", u"macroicons.png", 0, u"50 ms", u"{x 4}{i macroicons.png 18 0}{x 4}50 ms"},
        ContentRowCase{"CaptionLooksLikeAnIconTag", u"Image\\macroicons.png", 1, u"{i x}",
                       u"{x 4}{i Image\\macroicons.png 18 1}{x 4}{{i x}"},
        ContentRowCase{"CaptionLooksLikeFormatting", u"macroicons.png", 3, u"<b>{x 9}",
                       u"{x 4}{i macroicons.png 18 3}{x 4}<<b>{{x 9}"}),
    testsupport::CaseName());

// ---------------------------------------------------------------------------
// Smooth wheel scrolling, the arithmetic alone

TEST(MacroListScrollSteps, OneNotchFromRestRunsTenStepsThatShrinkToNothing) {
  MacroListScroll scroll;
  // Wheel code 0 is up and gives a positive speed; code 1 is down and gives -8.
  scroll.Notch(0);
  EXPECT_EQ(scroll.speed, 8);
  EXPECT_EQ(scroll.stepsTotal, 10u);
  std::vector<int> steps;
  for (int i = 0; i < 7; ++i) steps.push_back(scroll.Tick());
  // A tick uses up one step, then yields the speed times the square of the fraction of steps left,
  // cut towards zero. With 9 of 10 left that is 8 * 0.81 = 6.48, so 6; then 5.12, 3.92, 2.88, 2.00
  // and 1.28 give 5, 3, 2, 2 and 1, and 0.72 gives 0.
  EXPECT_EQ(steps, (std::vector<int>{6, 5, 3, 2, 2, 1, 0}));
}

TEST(MacroListScrollSteps, AWheelDirectionOtherThanUpOrDownKeepsTheSpeed) {
  MacroListScroll scroll;
  scroll.Notch(1);
  scroll.Tick();  // 9 of 10 steps left: what is left of -8 is -6
  // Code 2 is neither direction. An up or down notch would build on the remaining -6; this one
  // leaves the speed alone and only refills stepsLeft from 9 to 10.
  scroll.Notch(2);
  EXPECT_EQ(scroll.speed, -8) << "the speed stays; the steps start again from it";
  EXPECT_EQ(scroll.stepsLeft, 10u);
}

// ---------------------------------------------------------------------------
// Smooth wheel scrolling on the list's timer

enum class Start { Top, Middle, Bottom };

struct ScrollCase : testsupport::NamedCase {
  Start start;
  std::vector<bool> notchesDown;  // quick notches, no tick between them
  // Signed speed after the last notch, positive for up.
  int speed;
  unsigned steps;
  std::vector<int> moves;  // pixels per tick, positive towards the top
  bool stopsAfterMoves;    // the tick after the last move stops the scroll
};

class MacroListSmoothScroll : public MacroList, public ::testing::WithParamInterface<ScrollCase> {
 protected:
  // The base reset runs first and the manual clock is switched on after it.
  void SetUp() override {
    MacroList::SetUp();
    kit::UiLoop::Instance().UseManualClock(true);
  }

  // 100 rows of 20 pixels in a list 100 pixels high.
  void Fill(MacroListScreen& m) {
    for (int i = 0; i < 100; ++i) m.Add(CWideString::Format(u"row %d", i));
    m.s.d.Pump();
    // 2000 pixels of rows in a 100-pixel list leave a range of 1900. A failing ASSERT returns from
    // Fill only, not from the test that called it.
    ASSERT_EQ(m.list->GetScrollRange().cy, 100 * kRowHeight - 100);
  }
  // One full period, so exactly one timer event falls due.
  static void Tick() { kit::UiLoop::Instance().AdvanceClock(MacroListUI::kSmoothScrollPeriodMs); }
};

TEST_P(MacroListSmoothScroll, MovesByTheShrinkingStepsOfItsSpeed) {
  const ScrollCase& c = GetParam();
  MacroListScreen m;
  Fill(m);
  const int range = m.list->GetScrollRange().cy;
  // 1000 is far enough from both ends that none of the listed moves reaches one.
  const int start = c.start == Start::Top ? 0 : c.start == Start::Bottom ? range : 1000;
  m.list->SetScrollPosition({0, start}, false);
  // The clock stands still between notches, so they add up before anything moves.
  for (const bool down : c.notchesDown) ASSERT_TRUE(m.s.d.Wheel(u"macros", down));
  EXPECT_EQ(m.list->Scroll().speed, c.speed);
  EXPECT_EQ(m.list->Scroll().stepsTotal, c.steps);
  EXPECT_EQ(m.list->GetScrollPosition().cy, start) << "no line-by-line scroll: only the ticks move";

  std::vector<int> moves;
  int at = start;
  for (size_t i = 0; i < c.moves.size(); ++i) {
    Tick();
    // Old position minus new: scrolling towards the top lowers the position, which makes the moves
    // of an upward notch positive.
    moves.push_back(at - m.list->GetScrollPosition().cy);
    at = m.list->GetScrollPosition().cy;
  }
  EXPECT_EQ(moves, c.moves);
  // The fast cases list only their first three moves, so their scroll is still running here.
  if (!c.stopsAfterMoves) return;
  // Either the next step has shrunk to 0 or the list is already at its end; both must stop the
  // scroll and clear its speed and steps.
  Tick();
  EXPECT_EQ(m.list->GetScrollPosition().cy, at);
  EXPECT_EQ(m.list->Scroll().speed, 0) << "stopped";
  EXPECT_EQ(m.list->Scroll().stepsLeft, 0u);
  kit::UiLoop::Instance().AdvanceClock(1000);
  EXPECT_EQ(m.list->GetScrollPosition().cy, at) << "the timer is off";
  EXPECT_TRUE(m.s.rec.Lines(u"scroll").empty()) << "the ticks scroll silently";
}

// Notches in the same direction add 8 each: two give 16, and twenty would give 160 but are held at
// 100. A notch against the movement takes 12 instead, so 8 - 12 = -4. From there the ticks of
// 3.24, 2.56, 1.96, 1.44 and 1.00 are cut to 3, 2, 1, 1 and 1 downwards, and the sixth, 0.64,
// stops it. At either end the moves are empty, since the first tick finds nowhere to go.
INSTANTIATE_TEST_SUITE_P(
    Table, MacroListSmoothScroll,
    ::testing::Values(
        ScrollCase{"OneNotchUp_StopsOnTheSeventhTick", Start::Middle, {false}, 8, 10, {6, 5, 3, 2, 2, 1}, true},
        ScrollCase{"OneNotchDown", Start::Middle, {true}, -8, 10, {-6, -5, -3, -2, -2, -1}, true},
        ScrollCase{"TwoQuickNotchesUp_AddUp", Start::Middle, {false, false}, 16, 20, {14, 12, 11}, false},
        ScrollCase{"NotchDownWhileScrollingUp_ReversesBy12",
                   Start::Middle,
                   {false, true},
                   -4,
                   10,
                   {-3, -2, -1, -1, -1},
                   true},
        ScrollCase{"NotchUpWhileScrollingDown_ReversesBy12", Start::Middle, {true, false}, 4, 10, {3, 2, 1, 1, 1}, true},
        ScrollCase{"ManyNotchesUp_ClampAt100", Start::Middle,
                   std::vector<bool>(20, false), 100, 50, {96, 92, 88}, false},
        ScrollCase{"ManyNotchesDown_ClampAtMinus100", Start::Middle,
                   std::vector<bool>(20, true), -100, 50, {-96, -92, -88}, false},
        ScrollCase{"UpAtTheTop_StopsAtTheFirstTick", Start::Top, {false}, 8, 10, {}, true},
        ScrollCase{"DownAtTheBottom_StopsAtTheFirstTick", Start::Bottom, {true}, -8, 10, {}, true}),
    testsupport::CaseName());

TEST_F(MacroListSmoothScroll, ANotchDuringAScrollAddsToWhatIsLeftAndReArmsTheTimer) {
  MacroListScreen m;
  Fill(m);
  m.list->SetScrollPosition({0, 1000}, false);
  // Row 50 starts at 50 * 20 = 1000, so it is the top visible row and stays in view after the
  // first 6-pixel move.
  ASSERT_TRUE(m.s.d.WheelItem(u"macros", 50, false)) << "a notch over a row reaches the list";
  Tick();
  EXPECT_EQ(m.list->GetScrollPosition().cy, 994);
  // Less than one period, so the timer is part-way when the second notch comes. A timer that was
  // not restarted would fire during the next advance.
  kit::UiLoop::Instance().AdvanceClock(20);
  ASSERT_TRUE(m.s.d.WheelItem(u"macros", 50, false));
  EXPECT_EQ(m.list->Scroll().speed, 14) << "6 left of the first notch, plus 8";
  EXPECT_EQ(m.list->Scroll().stepsTotal, 15u);
  kit::UiLoop::Instance().AdvanceClock(MacroListUI::kSmoothScrollPeriodMs - 1);
  EXPECT_EQ(m.list->GetScrollPosition().cy, 994) << "the timer counts from the second notch";
  kit::UiLoop::Instance().AdvanceClock(1);
  // First tick of the new scroll, with 14 of 15 steps left: 14 * 196 / 225 is about 12.2, cut to
  // 12.
  EXPECT_EQ(m.list->GetScrollPosition().cy, 994 - 12);
}

TEST_F(MacroListSmoothScroll, WithTheMouseSwitchedOffTheWheelDoesNothingHere) {
  MacroListScreen m;
  Fill(m);
  m.list->SetScrollPosition({0, 1000}, false);
  m.list->SetMouseEnabled(false);
  // The driver's result is left unchecked; what counts is that no speed is set and the position
  // holds, even after a second of clock time.
  m.s.d.Wheel(u"macros", false);
  kit::UiLoop::Instance().AdvanceClock(1000);
  EXPECT_EQ(m.list->Scroll().speed, 0);
  EXPECT_EQ(m.list->GetScrollPosition().cy, 1000);
}

}  // namespace
