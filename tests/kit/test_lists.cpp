// Lists as the user and the program see them: selection and its moves when
// rows go, "itemclick", the right-click "menu", scrolling, inline markup in
// row texts, and the parts a list kind of the program overrides.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/List.h"
#include "kit/Markup.h"
#include "kit/PaintManager.h"
#include "kit/SkinBuilder.h"
#include "kit/UiLoop.h"
#include "kit/testing/UiDriver.h"
#include "tests/support/KitScreen.h"
#include "tests/support/KitState.h"

namespace {

using kit::CListLabelElementUI;
using kit::CListUI;
using base::CWideString;
using kit::MarkupRun;
using kit::testing::NotificationRecorder;
using kit::testing::UiDriver;
using Lines = std::vector<std::string>;

// The window-less screen holding the list "rows" with `count` rows r0, r1, ...
std::u16string ListBody(int count, std::u16string_view listAttributes) {
  // Builds the skin text for the list. The attributes are pasted into the List tag as they are, so
  // they must be valid skin attributes, such as menu="true".
  std::u16string body = u"<VerticalLayout><List name=\"rows\" ";
  body += listAttributes;
  body += u">";
  for (int i = 0; i < count; ++i) {
    body += CWideString::Format(u"<ListLabelElement name=\"r%d\" text=\"row %d\"/>", i, i).Str();
  }
  return body + u"</List></VerticalLayout>";
}

class ListScreen : public testsupport::Screen {
 public:
  explicit ListScreen(int count, std::u16string_view listAttributes = u"")
      : Screen(ListBody(count, listAttributes), 200, 100) {}

  // The base class is built first, so the driver `d` and the finished skin exist when this looks
  // up the list.
  CListUI* list = d.Get<CListUI>(u"rows");
};

class Lists : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::ResetKitScreen(); }
  void TearDown() override { kit::UiLoop::Instance().Rebind(); }
};

TEST_F(Lists, ClickingARowSendsItemClickThenItemSelectOnlyWhenTheSelectionChanges) {
  ListScreen s(3);
  ASSERT_TRUE(s.d.SelectItem(u"rows", 1));
  // The click is reported by the row, the focus and the new selection by the list. The order is
  // checked too.
  EXPECT_EQ(s.rec.Lines(), (Lines{"itemclick:r1", "setfocus:rows", "itemselect:rows"}))
      << "rows leave the focus to the list";
  EXPECT_EQ(s.list->GetCurrentSelection(), 1);
  // The "itemselect" message carries the index of the new selection in wParam.
  EXPECT_EQ(s.rec.Entries().back().wParam, 1u);

  s.rec.Clear();
  ASSERT_TRUE(s.d.SelectItem(u"rows", 1));
  EXPECT_EQ(s.rec.Lines(), (Lines{"itemclick:r1"})) << "the same row again is no new selection";
  EXPECT_EQ(s.pm.GetFocus(), s.list);

  s.rec.Clear();
  ASSERT_TRUE(s.list->SelectItemAt(2));
  EXPECT_TRUE(s.rec.Lines().empty()) << "the program's silent select tells nobody";
  EXPECT_TRUE(s.list->GetItemAt(2)->As<CListLabelElementUI>()->IsSelected());
  // Selecting row 2 has to clear the mark on row 1, as the list holds one selection.
  EXPECT_FALSE(s.list->GetItemAt(1)->As<CListLabelElementUI>()->IsSelected());
}

// The selection follows its row when another one is removed. When the selected row itself goes,
// the selection passes to the row now at that index or, after the last one, to the new last row.
// With rows r0 to r2 and 2 selected, removing 2 gives r1 at index 1, and removing 0 keeps r2, now
// at index 1.
TEST_F(Lists, RemovingRowsMovesTheSelectionAndReportsOnlyWhenTheSelectedRowWent) {
  struct Case {
    int rows;
    int selected;
    int removed;
    int expectedSelection;
    const char* expectedSelectedName;  // nullptr: none
    bool reported;
  };
  const Case cases[] = {
      {3, 1, 1, 1, "r2", true},       // the row now at that index
      {3, 2, 2, 1, "r1", true},       // the last row went: the new last row
      {1, 0, 0, -1, nullptr, true},   // nothing left
      {3, 2, 0, 1, "r2", false},      // an earlier row went: same row, new index
      {3, 0, 2, 0, "r0", false},      // a later row went
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " rows, selected " << c.selected << ", removed " << c.removed);
    ListScreen s(c.rows);
    ASSERT_TRUE(s.list->SelectItemAt(c.selected));
    ASSERT_TRUE(s.list->RemoveAt(c.removed));
    EXPECT_EQ(s.list->GetCurrentSelection(), c.expectedSelection);
    // For the emptied list this asks for index -1 and gets null, which the next check reads as
    // "none".
    kit::CControlUI* now = s.list->GetItemAt(s.list->GetCurrentSelection());
    EXPECT_EQ(now ? now->GetName().ToUtf8() : std::string("none"),
              c.expectedSelectedName ? c.expectedSelectedName : "none");
    EXPECT_EQ(s.rec.Lines(), c.reported ? Lines{"itemselect:rows"} : Lines{});
    for (int i = 0; i < s.list->GetCount(); ++i) {
      EXPECT_EQ(s.list->GetItemAt(i)->As<CListLabelElementUI>()->GetIndex(), i) << "rows are renumbered";
    }
  }
}

TEST_F(Lists, RemoveAllLeavesNoSelectionAndTellsNobody) {
  ListScreen s(3);
  s.list->SelectItemAt(1);
  s.list->RemoveAll();
  EXPECT_EQ(s.list->GetCurrentSelection(), -1);
  EXPECT_EQ(s.list->GetCount(), 0);
  // Unlike RemoveAt on the selected row, clearing the list sends no "itemselect", although row 1
  // was selected.
  EXPECT_TRUE(s.rec.Lines().empty());
}

TEST_F(Lists, RightClickSendsMenuWithTheClientPointOnlyWhenTheSkinAsksForIt) {
  for (bool enabled : {true, false}) {
    SCOPED_TRACE(enabled ? "menu=\"true\"" : "no menu attribute");
    ListScreen s(3, enabled ? u"menu=\"true\"" : u"");
    // The click itself succeeds with and without the attribute; the difference lies in the message
    // sent.
    ASSERT_TRUE(s.d.RightClickItem(u"rows", 2));
    if (!enabled) {
      EXPECT_TRUE(s.rec.Lines(u"menu").empty());
      continue;
    }
    EXPECT_EQ(s.rec.Lines(u"menu"), (Lines{"menu:rows"}));
    EXPECT_EQ(s.list->GetCurrentSelection(), -1) << "a right click does not select";
  }
}

TEST_F(Lists, MenuCarriesThePointerPositionInClientCoordinates) {
  ListScreen s(3, u"menu=\"true\"");
  // Starts outside the window, so a "menu" message that never comes fails the comparison below.
  kit::Point seen{-1, -1};
  // The recorder's lines hold just type and sender, so this listener picks the pointer position
  // out of the message.
  struct Catcher : kit::INotifyUI {
    kit::Point* out;
    void OnNotify(kit::TNotifyUI& msg) override {
      if (msg.type == u"menu") *out = msg.mouse;
    }
  } catcher;
  catcher.out = &seen;
  s.pm.AddNotifyListener(&catcher);
  ASSERT_TRUE(s.d.RightClickItem(u"rows", 1));
  // The catcher is a local declared after the screen and dies before it, so it must be taken off
  // the manager's list while it still exists.
  s.pm.RemoveNotifyListener(&catcher);
  EXPECT_EQ(seen, s.list->GetItemAt(1)->GetPos().Center());
  EXPECT_GT(seen.y, 0);
}

TEST_F(Lists, ScrollPositionStaysInRangeAProgramSetIsSilentAndTheWheelScrolls) {
  ListScreen s(10);  // ten rows of 22 pixels in a list 100 pixels high
  // The scroll range follows from the row positions, which exist only after a layout.
  s.pm.LayoutIfNeeded();
  EXPECT_EQ(s.list->GetScrollRange().cy, 10 * 22 - 100);

  s.list->SetScrollPosition({0, 50}, false);
  s.list->SetScrollPosition({0, 5000}, false);
  // 5000 is cut to the end of the range, 220 - 100 = 120.
  EXPECT_EQ(s.list->GetScrollPosition().cy, 120);
  EXPECT_TRUE(s.rec.Lines().empty());

  ASSERT_TRUE(s.d.WheelItem(u"rows", 3, false));
  // One turn of the wheel moves by a row height, 120 - 22 = 98, and, unlike the program's own
  // calls above, is reported.
  EXPECT_EQ(s.list->GetScrollPosition().cy, 120 - 22);
  EXPECT_EQ(s.rec.Lines(), (Lines{"scroll:rows"}));

  // Hidden rows take no room.
  for (int i = 0; i < 5; ++i) s.list->GetItemAt(i)->SetInternalVisible(false);
  s.list->RequestLayout();
  s.pm.LayoutIfNeeded();
  // Five visible rows of 22 pixels make 110, which leaves a range of 10.
  EXPECT_EQ(s.list->GetScrollRange().cy, 5 * 22 - 100);
}

TEST_F(Lists, ARowHiddenBeforeItIsAddedStaysHidden) {
  ListScreen s(1);
  auto* row = new CListLabelElementUI;
  row->SetInternalVisible(false);
  // The list takes over a row it accepts, so the test does not delete it.
  ASSERT_TRUE(s.list->Add(row));
  EXPECT_FALSE(row->IsVisible());
  auto* shown = new CListLabelElementUI;
  ASSERT_TRUE(s.list->AddAt(shown, 0));
  EXPECT_TRUE(shown->IsVisible());
  // The new row went in at 0 and moved r0 to 1 and this row to 2. Hidden rows are counted as well.
  EXPECT_EQ(row->GetIndex(), 2);
}

// Appends, inserts at the front and in the middle and then removes a row, to show that the stored
// indexes stay right in a long list after each kind of change.
TEST_F(Lists, RowsAddedAnywhereKnowTheirPlaceAndTheSelectionStaysOnItsRow) {
  ListScreen s(3);
  ASSERT_TRUE(s.list->SelectItemAt(1));
  kit::CControlUI* selected = s.list->GetItemAt(1);
  // Fills the list up to 2000 rows, "row 0" to "row 1999".
  for (int i = 3; i < 2000; ++i) {
    auto* row = new CListLabelElementUI;
    row->SetText(CWideString::Format(u"row %d", i));
    ASSERT_TRUE(s.list->Add(row));
  }
  auto* first = new CListLabelElementUI;
  ASSERT_TRUE(s.list->AddAt(first, 0));
  auto* middle = new CListLabelElementUI;
  ASSERT_TRUE(s.list->AddAt(middle, 1000));
  // Removing an earlier row pulls `middle` from 1000 to 999. The count is 2000 + 2 - 1 = 2001.
  ASSERT_TRUE(s.list->RemoveAt(500));

  ASSERT_EQ(s.list->GetCount(), 2001);
  // The insert at 0 moved the selected row from 1 to 2; the later changes lie behind it and leave
  // it there.
  EXPECT_EQ(s.list->GetCurrentSelection(), 2) << "the selection moved with its row";
  EXPECT_EQ(s.list->GetItemAt(2), selected);
  EXPECT_EQ(s.list->GetItemAt(0), first);
  EXPECT_EQ(s.list->GetItemIndex(middle), 999);
  // The last row had index 1999, gained one from each insert and lost one from the removal: 2000.
  EXPECT_EQ(s.list->GetItemPlainText(2000), u"row 1999") << "appended rows keep their order";
  // The checks are ASSERTs, so the first wrong row ends the test instead of reporting some two
  // thousand more.
  for (int i = 0; i < s.list->GetCount(); ++i) {
    auto* row = s.list->GetItemAt(i)->As<CListLabelElementUI>();
    ASSERT_EQ(row->GetIndex(), i);
    ASSERT_EQ(s.list->GetItemIndex(row), i);
    ASSERT_EQ(row->IsSelected(), i == 2) << "row " << i;
  }
  CListLabelElementUI stranger;
  // Gives it an index that a real row also has, so a lookup that trusted the stored number alone
  // would wrongly answer 3.
  stranger.SetIndex(3);
  EXPECT_EQ(s.list->GetItemIndex(&stranger), -1) << "a row of no list is in none";
}

// ---- markup ----

MarkupRun Text(const char* t) {
  // Sets only the text and leaves the other fields at their defaults. As whole runs are compared,
  // a stray width or file name in a parsed run fails too.
  MarkupRun r;
  r.text = base::W(t);
  return r;
}
MarkupRun Space(int w) {
  MarkupRun r;
  r.kind = MarkupRun::Kind::Space;
  r.width = w;
  return r;
}
// `count` is the number of pictures in the strip and `index` the one to show; a tag without
// numbers parses as 1 and 0.
MarkupRun Image(const char* file, int count, int index) {
  MarkupRun r;
  r.kind = MarkupRun::Kind::Image;
  r.file = base::W(file);
  r.count = count;
  r.index = index;
  return r;
}

// A tag that does not parse stays in the text as typed: {x} lacks its width, {x y} has no number,
// and "{x 3" is never closed. In a picture tag the two numbers are taken from the end, so a file
// name may hold spaces, as "my icons.png" does.
TEST(Markup, ParsesSpacesPicturesAndTextInBothDelimiters) {
  struct Case {
    const char* text;
    std::vector<MarkupRun> runs;
  };
  const Case cases[] = {
      {"{x 4}{i Image\\macroicons.png 18 2}{x 4}A",
       {Space(4), Image("Image\\macroicons.png", 18, 2), Space(4), Text("A")}},
      {"<x 6><x 24><x 24>Jump", {Space(6), Space(24), Space(24), Text("Jump")}},
      {"{x 4}{i macroicons.png 18 0}{x 4}120 ms", {Space(4), Image("macroicons.png", 18, 0), Space(4), Text("120 ms")}},
      {"{i my icons.png 4 3}", {Image("my icons.png", 4, 3)}},
      {"{i one.png}", {Image("one.png", 1, 0)}},
      {"a<b>bold</b>c", {Text("aboldc")}},  // formatting is taken out
      {"X: -1  Y: 2", {Text("X: -1  Y: 2")}},
      {"1 < 2 and {x} and {x y} and <q>", {Text("1 < 2 and {x} and {x y} and <q>")}},  // no tags: kept
      {"open {x 3", {Text("open {x 3")}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(kit::ParseMarkup(base::W(c.text)), c.runs);
  }
}

TEST(Markup, EscapedDataShowsLiterallyEvenWhenItLooksLikeMarkup) {
  // The names include whole tags, characters that are already doubled and lone closing ones. Each
  // must come back as one text run, unchanged.
  for (const char* name : {"{x 9}", "<b>", "<x 6>", "{i a.png 2 1}", "a<<b{{c", "plain", "}>"}) {
    SCOPED_TRACE(name);
    const CWideString escaped = kit::EscapeMarkup(base::W(name));
    EXPECT_EQ(kit::ParseMarkup(escaped), (std::vector<MarkupRun>{Text(name)}));
    // Behind a row's indent, as a program row text puts it.
    const auto runs = kit::ParseMarkup(u"<x 6>" + escaped);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[1], Text(name));
  }
  // The plain text drops spaces and pictures but keeps the escaped data, which here looks like a
  // space tag.
  EXPECT_EQ(kit::MarkupPlainText(u"{x 4}{i a.png 18 2}{x 4}" + kit::EscapeMarkup(u"{x 9}")), CWideString(u"{x 9}"));
}

TEST_F(Lists, RowsReadAsMarkupOnlyWhenTheListSwitchesItOn) {
  ListScreen s(0);
  auto* row = new CListLabelElementUI;
  row->SetText(u"<x 6>" + kit::EscapeMarkup(u"<b>"));
  s.list->Add(row);
  // With markup off the row shows its raw text, in which escaping has doubled the opening "<" of
  // "<b>".
  EXPECT_EQ(s.list->GetItemRuns(0), (std::vector<MarkupRun>{Text("<x 6><<b>")}));
  // Works on rows already in the list: the same row now reads as a space of 6 and the text "<b>".
  s.list->EnableItemMarkup();
  EXPECT_EQ(s.list->GetItemRuns(0), (std::vector<MarkupRun>{Space(6), Text("<b>")}));
  EXPECT_EQ(s.list->GetItemPlainText(0), CWideString(u"<b>"));
}

// ---- what a program's list overrides ----

// Accepts text rows only, keeps its visibility to itself, and scrolls on a
// control timer when the wheel turns.
class SmoothList : public CListUI {
 public:
  static constexpr uint32_t kTimer = 10;
  // Goes through AddAt, so the check for the row's class stands in one place.
  bool Add(kit::CControlUI* control) override { return AddAt(control, GetCount()); }
  bool AddAt(kit::CControlUI* control, int index) override {
    // A false return means that the list did not take the control, so the caller still has to
    // delete it.
    if (control == nullptr || control->GetClassName() != u"ListLabelElementUI") return false;
    return CListUI::AddAt(control, index);
  }
  void RemoveAll() override {
    ++clears;
    CListUI::RemoveAll();
  }
  void SetVisible(bool visible) override {
    // Calls CControlUI directly and passes over the list's own version, so a row hidden by the
    // program stays hidden when the list is shown again.
    if (visible != IsOwnVisible()) CControlUI::SetVisible(visible);
  }
  void SetInternalVisible(bool visible) override { CControlUI::SetInternalVisible(visible); }
  int ticks = 0;
  int wheels = 0;
  int clears = 0;

 protected:
  void OnControlEvent(kit::TEventUI& event) override {
    if (event.type == kit::UiEvent::ScrollWheel) {
      ++wheels;
      // The wheel itself scrolls nothing: it starts the timer, and the return keeps the event from
      // CListUI, which would scroll at once.
      GetManager()->StartTimer(this, kTimer, 50);
      return;
    }
    if (event.type == kit::UiEvent::Timer && event.wParam == kTimer) {
      // The third tick stops the timer but still scrolls below, so one turn moves the list by 3 x
      // 5 = 15 pixels.
      if (++ticks == 3) GetManager()->StopTimer(this, kTimer);
      SetScrollPosition({0, GetScrollPosition().cy + 5}, false);
      return;
    }
    // Other events, foreign timers among them, must reach the base class, or the list would lose
    // its normal behaviour.
    CListUI::OnControlEvent(event);
  }
};

TEST_F(Lists, AProgramListFiltersRowsKeepsItsVisibilityAndScrollsOnItsTimer) {
  kit::UiLoop::Instance().UseManualClock(true);
  kit::CPaintManagerUI pm;
  auto* root = new kit::CVerticalLayoutUI;
  auto* list = new SmoothList;
  list->SetName(u"macros");
  // Low enough that the rows do not fit, which leaves room for the 15 pixels scrolled below.
  list->SetFixedHeight(50);
  root->Add(list);
  pm.AttachDialog(root);
  UiDriver d(pm);
  NotificationRecorder rec(pm);

  auto* button = new kit::CButtonUI;
  EXPECT_FALSE(list->Add(button)) << "only text rows";
  // The refused button was never handed over, so it is freed here.
  delete button;
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(list->Add(new CListLabelElementUI));
  list->GetItemAt(2)->SetInternalVisible(false);
  // Hides and shows again, because a call that changes nothing is skipped by the override.
  list->SetVisible(false);
  list->SetVisible(true);
  EXPECT_FALSE(list->GetItemAt(2)->IsVisible()) << "showing the list again leaves a hidden row hidden";
  EXPECT_TRUE(list->GetItemAt(1)->IsVisible());

  // Lets the layout happen first, so that the wheel finds row 0 in its place.
  d.Pump();
  ASSERT_TRUE(d.WheelItem(u"macros", 0, false));
  EXPECT_EQ(list->wheels, 1) << "a wheel over a row reaches the list's own handler";
  kit::UiLoop::Instance().AdvanceClock(49);
  EXPECT_EQ(list->ticks, 0);
  kit::UiLoop::Instance().AdvanceClock(1);
  EXPECT_EQ(list->ticks, 1);
  // 500 ms would be enough for ten more ticks of 50, so a count of 3 shows that the timer really
  // ended.
  kit::UiLoop::Instance().AdvanceClock(500);
  EXPECT_EQ(list->ticks, 3) << "stopped after the third tick";
  EXPECT_EQ(list->GetScrollPosition().cy, 15);
  EXPECT_TRUE(rec.Lines(u"scroll").empty()) << "the timer's scrolling is silent";

  list->SelectItemAt(1);
  list->RemoveAll();
  // The override was reached through the normal call, and the base class behind it also cleared
  // the selection.
  EXPECT_EQ(list->clears, 1);
  EXPECT_EQ(list->GetCurrentSelection(), -1);
}

}  // namespace

namespace {

// A combo drawn from pictures has no colours of its own: its open list takes
// the look the window's skin gives lists, so it drops dark in a dark dialog.
TEST_F(Lists, AComboWithoutListColoursDropsInTheWindowsListLook) {
  // The Default element gives lists their colours in this window. Its value is itself a list of
  // attributes, so the quotes inside are written as &quot;. The first combo sets no drop colours,
  // the second just its background.
  testsupport::Screen s(
      CWideString(u"<Window size=\"300,200\"><Default name=\"List\" value=\"bkcolor=&quot;#FF23272F&quot; "
                  u"bordercolor=&quot;#FF3A404C&quot; itemtextcolor=&quot;#FFE6E9EF&quot; "
                  u"itemhotbkcolor=&quot;#FF2E333D&quot; itemselectedbkcolor=&quot;#FF2F4F8F&quot; "
                  u"itemselectedtextcolor=&quot;#FFFFFFFF&quot;\"/><VerticalLayout>"
                  u"<Combo name=\"pictured\" height=\"30\" normalimage=\"combo.png\"><ListLabelElement text=\"A\"/>"
                  u"</Combo><Combo name=\"own\" height=\"30\" dropbkcolor=\"#FF102030\"><ListLabelElement text=\"B\"/>"
                  u"</Combo></VerticalLayout></Window>"),
      nullptr);
  // Six different colours are used, so two looks mixed up with each other would show in the checks
  // below.
  const kit::CComboUI::DropLooks looks = s.Get<kit::CComboUI>(u"pictured")->GetDropLooks();
  EXPECT_EQ(looks.back, 0xFF23272Fu);
  EXPECT_EQ(looks.border, 0xFF3A404Cu);
  EXPECT_EQ(looks.text, 0xFFE6E9EFu);
  EXPECT_EQ(looks.hot, 0xFF2E333Du);
  EXPECT_EQ(looks.selected, 0xFF2F4F8Fu);
  EXPECT_EQ(looks.selectedText, 0xFFFFFFFFu);
  EXPECT_EQ(s.Get<kit::CComboUI>(u"own")->GetDropLooks().back, 0xFF102030u) << "its own colour first";
}

}  // namespace
