// Text editing in edits (caret, insertion and deletion at the caret,
// selection by keyboard and mouse, clipboard) and keyboard use of a window
// (Tab order and its focus mark, buttons and combo lists by key, Return in
// an edit).

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kit/Clipboard.h"
#include "kit/Combo.h"
#include "kit/Controls.h"
#include "kit/UiLoop.h"
#include "kit/Window.h"
#include "kit/render/Painter.h"
#include "tests/support/KitScreen.h"
#include "tests/support/KitState.h"
#include "tests/support/NamedCases.h"

namespace {

using base::CWideString;
using kit::CEditUI;
using kit::kKeyControl;
using kit::kKeyShift;
using testsupport::Screen;
using kit::testing::UiDriver;
namespace vk = kit::vk;

// Shared ground for the tests here: the screen support, the clipboard and the UI loop are
// process-wide, so what one test leaves in them would reach the next. SetUp starts each test from
// a reset screen. Tests still write to GetClipboard() after SetClipboard(nullptr), so the null
// drops a set clipboard and does not leave the kit without one.
class Editing : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ResetKitScreen();
    kit::SetClipboard(nullptr);
  }
  // Runs even when a failed ASSERT leaves a test early, so a test that turns the manual clock on
  // need not turn it off itself.
  void TearDown() override {
    kit::SetClipboard(nullptr);
    kit::UiLoop::Instance().UseManualClock(false);
    kit::UiLoop::Instance().Rebind();
  }
};

using Action = std::function<void(UiDriver&)>;

// The keys are copied into the action, because it is stored in a parameter table and runs long
// after this call returns. One state holds for all the keys of a call, so a case that mixes plain
// and shifted keys needs several Keys() in a row. PressKey's result is dropped: a key that does
// nothing is a valid step.
Action Keys(std::vector<char16_t> keys, uint32_t state = 0) {
  return [keys, state](UiDriver& d) {
    for (char16_t k : keys) d.PressKey(k, state);
  };
}
// Keeps only the pointer, so the text must outlive the action, as the string literals in the table
// do.
Action Chars(const char16_t* text) {
  return [text](UiDriver& d) { d.TypeChars(text); };
}

// One row of the table: the actions run in order on a focused edit, and the remaining fields are
// its state afterwards. The braces fill the fields by position, so a new field must be added to
// every row.
struct EditCase : testsupport::NamedCase {
  const char16_t* attributes;  // of the edit, which starts as "hello" with the caret at the end
  std::vector<Action> actions;
  const char16_t* text;
  // May be either end of the selection: Shift+Left twice from 5 gives caret 3 in 3 to 5, while
  // Shift+Right from 0 gives caret 1 in 0 to 1. With nothing selected, caret, selStart and selEnd
  // are equal.
  int caret;
  int selStart;
  int selEnd;
  // Typing raises one for each character, so "XY" counts 2. Removing or replacing a whole
  // selection counts 1, and a key that changes nothing counts 0.
  size_t changes;  // "textchanged" raised
};

class EditModel : public Editing, public ::testing::WithParamInterface<EditCase> {};

TEST_P(EditModel, KeysActAtTheCaret) {
  const EditCase& c = GetParam();
  // The attributes go into the markup as they are, so a row must supply well-formed name="value"
  // pairs or nothing.
  Screen s(u"<VerticalLayout><Edit name=\"e\" text=\"hello\" " + std::u16string(c.attributes) +
           u"/><Button name=\"ok\"/></VerticalLayout>");
  ASSERT_TRUE(s.d.Focus(u"e"));
  // Fixes the starting point at caret 5 with no selection, whatever taking the focus did to them.
  // The recorder is cleared only after this, so the counts cover the actions alone.
  ASSERT_TRUE(s.d.PressKey(vk::kEnd));
  s.rec.Clear();
  for (const Action& a : c.actions) a(s.d);
  auto* edit = s.Get<CEditUI>(u"e");
  EXPECT_EQ(edit->GetText(), c.text);
  EXPECT_EQ(edit->GetCaret(), c.caret);
  EXPECT_EQ(edit->GetSelStart(), c.selStart);
  EXPECT_EQ(edit->GetSelEnd(), c.selEnd);
  EXPECT_EQ(s.rec.Lines(u"textchanged").size(), c.changes);
}

const char16_t kPlain[] = u"";
const char16_t kReadOnly[] = u"readonly=\"true\"";

// In the cut case, Home and two Shift+Right select "he" (0 to 2), Ctrl+X leaves "llo" (first
// change), End puts the caret at 3, and the paste makes "llohe" with the caret at 5 (second
// change). In the copy case End matters too: it drops the select-all, so the paste is added after
// "hello" instead of replacing it.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditModel,
    ::testing::Values(
        EditCase{"TypingAfterLeftInsertsInTheMiddle", kPlain, {Keys({vk::kLeft, vk::kLeft}), Chars(u"XY")},
                 u"helXYlo", 5, 5, 5, 2},
        EditCase{"HomeThenTypingInsertsAtTheStart", kPlain, {Keys({vk::kHome}), Chars(u"X")}, u"Xhello", 1, 1, 1, 1},
        EditCase{"DeleteRemovesTheCharacterAfterTheCaret", kPlain, {Keys({vk::kHome, vk::kRight, vk::kDelete})},
                 u"hllo", 1, 1, 1, 1},
        EditCase{"BackspaceRemovesTheCharacterBeforeTheCaret", kPlain, {Keys({vk::kLeft, vk::kBack})}, u"helo", 3, 3,
                 3, 1},
        EditCase{"BackspaceAtTheStartChangesNothing", kPlain, {Keys({vk::kHome, vk::kBack})}, u"hello", 0, 0, 0, 0},
        EditCase{"DeleteAtTheEndChangesNothing", kPlain, {Keys({vk::kDelete})}, u"hello", 5, 5, 5, 0},
        EditCase{"RightAtTheEndStays", kPlain, {Keys({vk::kRight, vk::kRight})}, u"hello", 5, 5, 5, 0},
        EditCase{"ShiftLeftSelects", kPlain, {Keys({vk::kLeft, vk::kLeft}, kKeyShift)}, u"hello", 3, 3, 5, 0},
        EditCase{"TypingReplacesTheSelection", kPlain, {Keys({vk::kHome}, kKeyShift), Chars(u"X")}, u"X", 1, 1, 1, 1},
        EditCase{"LeftCollapsesASelectionToItsStart", kPlain, {Keys({vk::kLeft, vk::kLeft}, kKeyShift),
                 Keys({vk::kLeft})}, u"hello", 3, 3, 3, 0},
        EditCase{"RightCollapsesASelectionToItsEnd", kPlain, {Keys({vk::kHome}), Keys({vk::kRight}, kKeyShift),
                 Keys({vk::kRight})}, u"hello", 1, 1, 1, 0},
        EditCase{"BackspaceDeletesTheSelection", kPlain, {Keys({vk::kLeft, vk::kLeft}, kKeyShift), Keys({vk::kBack})},
                 u"hel", 3, 3, 3, 1},
        EditCase{"SelectAllThenDeleteEmpties", kPlain, {Keys({u'A'}, kKeyControl), Keys({vk::kDelete})}, u"", 0, 0, 0,
                 1},
        EditCase{"CopyAllThenPasteAtTheEnd", kPlain, {Keys({u'A', u'C'}, kKeyControl), Keys({vk::kEnd}),
                 Keys({u'V'}, kKeyControl)}, u"hellohello", 10, 10, 10, 1},
        EditCase{"CutFromTheStartThenPasteAtTheEnd", kPlain, {Keys({vk::kHome}), Keys({vk::kRight, vk::kRight},
                 kKeyShift), Keys({u'X'}, kKeyControl), Keys({vk::kEnd}), Keys({u'V'}, kKeyControl)}, u"llohe", 5, 5,
                 5, 2},
        EditCase{"ReadOnlyMovesAndSelectsButDoesNotChange", kReadOnly, {Keys({vk::kHome}), Keys({vk::kRight},
                 kKeyShift), Keys({vk::kDelete, vk::kBack}), Keys({u'X'}, kKeyControl), Chars(u"zz")}, u"hello", 1, 0,
                 1, 0}),
    testsupport::CaseName());

// One paste into an edit that holds start. Equal anchor and caret mean a plain insertion point;
// otherwise the text between them is replaced, provided something of the clipboard is let in.
struct PasteCase : testsupport::NamedCase {
  const char16_t* attributes;
  const char16_t* start;
  int anchor;  // the selection before the paste
  int caret;
  const char16_t* clipboard;
  const char16_t* text;
  size_t changes;
};

class PasteRules : public Editing, public ::testing::WithParamInterface<PasteCase> {};

// The selection is set after the focus, so the paste meets the one from the table even if taking
// the focus changes it. The clipboard is filled directly, which keeps the copy keys out of what is
// tested.
TEST_P(PasteRules, PasteFollowsTheEditsRules) {
  const PasteCase& c = GetParam();
  Screen s(u"<Edit name=\"e\" text=\"" + std::u16string(c.start) + u"\" " + std::u16string(c.attributes) + u"/>");
  auto* edit = s.Get<CEditUI>(u"e");
  ASSERT_TRUE(s.d.Focus(u"e"));
  edit->SetSel(c.anchor, c.caret);
  kit::GetClipboard().SetText(c.clipboard);
  s.rec.Clear();
  // Must report success in the rows where nothing gets pasted too.
  ASSERT_TRUE(s.d.PressKey(u'V', kKeyControl));
  EXPECT_EQ(edit->GetText(), c.text);
  EXPECT_EQ(s.rec.Lines(u"textchanged").size(), c.changes);
}

// The limit counts what stays plus what comes in. "12345" with 1 to 3 selected keeps three
// characters, so a limit of 5 leaves room for "ab" and gives "1ab45". It counts UTF-16 units:
// U+1F600 takes two, so "ab" under a limit of 3 has room for only half of it and takes none, while
// a limit of 4 takes it whole. When filtering leaves nothing, as with "abc" in a number field, the
// selected "12" stays and no change is raised.
INSTANTIATE_TEST_SUITE_P(
    Cases, PasteRules,
    ::testing::Values(
        PasteCase{"NumberOnlyKeepsTheDigits", u"numberonly=\"true\"", u"12", 1, 1, u"a3b4", u"1342", 1},
        PasteCase{"NumberOnlyRefusesTextWithoutDigits", u"numberonly=\"true\"", u"12", 0, 2, u"abc", u"12", 0},
        PasteCase{"LimitCutsThePastedText", u"maxchar=\"5\"", u"123", 1, 1, u"abcdef", u"1ab23", 1},
        PasteCase{"LimitCountsTheReplacedSelectionAsRoom", u"maxchar=\"5\"", u"12345", 1, 3, u"abcd", u"1ab45", 1},
        PasteCase{"FullEditTakesNothing", u"maxchar=\"3\"", u"123", 3, 3, u"4", u"123", 0},
        PasteCase{"LineBreaksAreLeftOut", u"", u"", 0, 0, u"a\r\nb", u"ab", 1},
        PasteCase{"APairThatDoesNotFitIsLeftOutWhole", u"maxchar=\"3\"", u"ab", 2, 2, u"\U0001F600", u"ab", 0},
        PasteCase{"APairThatFitsComesInWhole", u"maxchar=\"4\"", u"ab", 1, 1, u"\U0001F600", u"a\U0001F600b", 1}),
    testsupport::CaseName());

// Differs from the numberonly attribute, where a paste without digits leaves the old text alone:
// here the "12" is gone as well, and the edit holds "0" with the caret behind it.
TEST_F(Editing, UserNumberOnlyTurnsABadPasteIntoZero) {
  Screen s(u"<Edit name=\"e\" text=\"12\"/>");
  auto* edit = s.Get<CEditUI>(u"e");
  edit->SetUserNumberOnly(true);
  ASSERT_TRUE(s.d.Focus(u"e"));
  kit::GetClipboard().SetText(u"x");
  ASSERT_TRUE(s.d.PressKey(u'V', kKeyControl));
  EXPECT_EQ(edit->GetText(), u"0");
  EXPECT_EQ(edit->GetCaret(), 1);
}

// The rows share one edit and run in order, each starting from the selection the row before it
// left. The width of 300 leaves empty space behind the eight letters for the click past the text.
TEST_F(Editing, MouseMovesTheCaretAndSelects) {
  Screen s(u"<Edit name=\"e\" text=\"abcdefgh\" width=\"300\" height=\"30\"/>");
  auto* edit = s.Get<CEditUI>(u"e");
  ASSERT_TRUE(s.d.Focus(u"e"));
  const int y = edit->GetPos().Center().y;
  struct Case {
    const char* what;
    std::function<void()> act;
    int selStart;
    int selEnd;
  };
  // The positions are worked out inside the lambdas, so CaretX is asked when a row runs and not
  // when the table is built. One pixel to either side of a boundary must still resolve to that
  // boundary. Drags give the same ordered range in both directions: 6 to 2 reads as 2 to 6.
  const Case cases[] = {
      {"a click just after a boundary", [&] { s.d.ClickAt(u"e", {edit->CaretX(3) + 1, y}); }, 3, 3},
      {"a click just before a boundary", [&] { s.d.ClickAt(u"e", {edit->CaretX(5) - 1, y}); }, 5, 5},
      {"a click past the text", [&] { s.d.ClickAt(u"e", {edit->GetPos().right - 2, y}); }, 8, 8},
      {"a click before the text", [&] { s.d.ClickAt(u"e", {edit->GetPos().left + 1, y}); }, 0, 0},
      {"a drag", [&] { s.d.Drag(u"e", {edit->CaretX(1), y}, {edit->CaretX(4), y}); }, 1, 4},
      {"a drag to the left", [&] { s.d.Drag(u"e", {edit->CaretX(6), y}, {edit->CaretX(2), y}); }, 2, 6},
      {"a shift-click extends from the caret",
       [&] {
         s.d.ClickAt(u"e", {edit->CaretX(2), y});
         s.d.ClickAt(u"e", {edit->CaretX(7), y}, kKeyShift);
       },
       2, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.act();
    EXPECT_EQ(edit->GetSelStart(), c.selStart);
    EXPECT_EQ(edit->GetSelEnd(), c.selEnd);
    EXPECT_TRUE(edit->IsEditing());
  }
  // Typing goes where the click put the caret.
  s.d.ClickAt(u"e", {edit->CaretX(4), y});
  // The click before this also dropped the 2 to 7 selection of the last row; otherwise the dash
  // would replace those letters instead of going in at 4.
  ASSERT_TRUE(s.d.TypeChars(u"-"));
  EXPECT_EQ(edit->GetText(), u"abcd-efgh");
}

// Home first moves the caret to 0, so the 3 checked below can only come from SetText. A caret left
// at 0 would turn the typed "0" into "0255".
TEST_F(Editing, ProgramSetTextWhileEditingPutsTheCaretAtTheEnd) {
  Screen s(u"<Edit name=\"e\" text=\"hello\"/>");
  auto* edit = s.Get<CEditUI>(u"e");
  ASSERT_TRUE(s.d.Focus(u"e"));
  ASSERT_TRUE(s.d.PressKey(vk::kHome));
  s.rec.Clear();
  edit->SetText(u"255");
  EXPECT_EQ(s.rec.Lines(u"textchanged").size(), 1u);
  EXPECT_EQ(edit->GetCaret(), 3);
  ASSERT_TRUE(s.d.TypeChars(u"0"));
  EXPECT_EQ(edit->GetText(), u"2550");
}

// The manual clock is turned on before the screen exists, so time passes for the edit only through
// AdvanceClock and the phases do not depend on how fast the test runs.
TEST_F(Editing, CaretBlinksOnlyWhileTheEditHasTheFocus) {
  kit::UiLoop::Instance().UseManualClock(true);
  Screen s(u"<VerticalLayout><Edit name=\"e\"/><Button name=\"ok\"/></VerticalLayout>");
  auto* edit = s.Get<CEditUI>(u"e");
  int ticks = 0;
  edit->AddEventDelegate([&](kit::TEventUI& ev) {
    if (ev.type == kit::UiEvent::Timer) ++ticks;
    return true;
  });
  kit::UiLoop::Instance().AdvanceClock(3000);
  EXPECT_EQ(ticks, 0) << "no blinking before the focus";
  ASSERT_TRUE(s.d.Focus(u"e"));
  EXPECT_TRUE(edit->IsCaretShown());
  std::vector<bool> phases;
  // The caret is shown on focus and each 530 ms step flips it: hidden at 530, shown at 1060,
  // hidden at 1590, shown at 2120.
  for (int i = 0; i < 4; ++i) {
    kit::UiLoop::Instance().AdvanceClock(530);
    phases.push_back(edit->IsCaretShown());
  }
  EXPECT_EQ(phases, (std::vector<bool>{false, true, false, true}));
  ASSERT_TRUE(s.d.Click(u"ok"));
  // The blinking above has already counted ticks, so the check is that the number stands still,
  // not that it is zero.
  const int before = ticks;
  kit::UiLoop::Instance().AdvanceClock(3000);
  EXPECT_EQ(ticks, before) << "the timer stops with the focus";
  EXPECT_FALSE(edit->IsCaretShown());
}

// ---- keyboard use ----

constexpr char16_t kForm[] =
    u"<VerticalLayout>"
    u"<Label name=\"title\" text=\"not a stop\"/>"
    u"<Edit name=\"e\" text=\"42\"/>"
    u"<Button name=\"hidden\" visible=\"false\"/>"
    u"<Button name=\"ok\" text=\"OK\"/>"
    u"<Option name=\"opt\" group=\"g\"/>"
    u"<Button name=\"off\" enabled=\"false\"/>"
    u"<Combo name=\"c\"><ListLabelElement text=\"a\"/><ListLabelElement text=\"b\"/>"
    u"<ListLabelElement text=\"c\"/><ListLabelElement text=\"d\"/></Combo>"
    u"</VerticalLayout>";

// The stops are e, ok, opt and c in layout order; the label, the hidden button, the disabled
// button and the combo's rows are passed over. The fifth Tab wraps round to e, and from there the
// first Shift+Tab wraps back to c.
TEST_F(Editing, TabAndShiftTabCycleTheReachableStops) {
  Screen s(kForm);
  std::vector<std::string> forward;
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(s.d.PressKey(vk::kTab));
    forward.push_back(s.d.FocusName().ToUtf8());
  }
  EXPECT_EQ(forward, (std::vector<std::string>{"e", "ok", "opt", "c", "e"}));
  std::vector<std::string> backward;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(s.d.PressKey(vk::kTab, kKeyShift));
    backward.push_back(s.d.FocusName().ToUtf8());
  }
  EXPECT_EQ(backward, (std::vector<std::string>{"c", "opt", "ok"}));
}

// The first Tab lands on the edit that holds "42". Were its text not selected, the typed 7 would
// join it instead of replacing it.
TEST_F(Editing, TabIntoAnEditSelectsItsText) {
  Screen s(kForm);
  ASSERT_TRUE(s.d.PressKey(vk::kTab));
  ASSERT_TRUE(s.d.TypeChars(u"7"));
  EXPECT_EQ(s.d.Text(u"e"), u"7");
}

TEST_F(Editing, FocusMarkFollowsTabAndHidesAfterAClick) {
  Screen s(kForm);
  const kit::Rect ok = s.Get(u"ok")->GetPos();
  // Counts the columns whose pixel two rows below the top edge differs from the one on the edge
  // itself. Each call takes a new snapshot, so it sees the current state of the window.
  auto inkAt = [&](const kit::Rect& rc) {
    const auto& frame = kit::render::Snapshot(s.pm);
    int changed = 0;
    for (int x = rc.left; x < rc.right; ++x) changed += frame.At(x, rc.top + 2) != frame.At(x, rc.top) ? 1 : 0;
    return changed;
  };
  // The button's own drawing may already differ between the two rows, so later counts are compared
  // with this one, taken before anything has the focus.
  const int plain = inkAt(ok);
  ASSERT_TRUE(s.d.PressKey(vk::kTab));
  ASSERT_TRUE(s.d.PressKey(vk::kTab));
  ASSERT_EQ(s.d.FocusName(), u"ok");
  EXPECT_TRUE(s.pm.IsFocusMarkShown());
  EXPECT_GT(inkAt(ok), plain + ok.Width() / 4) << "a dotted line runs along the top of the button";
  ASSERT_TRUE(s.d.PressKey(vk::kTab));
  EXPECT_EQ(inkAt(ok), plain) << "the mark moved on";
  ASSERT_TRUE(s.d.Click(u"ok"));
  EXPECT_FALSE(s.pm.IsFocusMarkShown());
  EXPECT_EQ(inkAt(ok), plain) << "a click gives the focus without a mark";
}

// From no focus, two Tabs reach ok and three reach opt. Each row builds its own screen, because an
// option selected by one row would already be selected in the next.
TEST_F(Editing, SpaceAndReturnPressTheFocusedButtonOrOption) {
  struct Case {
    const char* what;
    char16_t key;
    int tabs;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"Space on a button", vk::kSpace, 2, {"click:ok"}},
      {"Return on a button", vk::kReturn, 2, {"click:ok"}},
      {"Space on an option", vk::kSpace, 3, {"click:opt", "selectchanged:opt"}},
      {"Return on an option", vk::kReturn, 3, {"click:opt", "selectchanged:opt"}},
      {"another key on a button", u'A', 2, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Screen s(kForm);
    for (int i = 0; i < c.tabs; ++i) s.d.PressKey(vk::kTab);
    s.rec.Clear();
    s.d.PressKey(c.key);
    std::vector<std::string> seen;
    for (const auto& line : s.rec.Lines()) {
      // Other notifications are left out, but the order of these two kinds is kept: an option must
      // report its click before its change of selection.
      if (line.starts_with("click:") || line.starts_with("selectchanged:")) seen.push_back(line);
    }
    EXPECT_EQ(seen, c.expected);
  }
}

// Moving through the open list changes only the highlight; the selection follows on Return, and
// "itemselect" is raised only if the row is a different one. From row 1, four Downs would pass the
// end, so the highlight stops at row 3.
TEST_F(Editing, OpenComboListFollowsTheKeys) {
  struct Case {
    const char* what;
    std::vector<char16_t> keys;
    int selection;
    bool open;
    size_t selects;  // "itemselect" raised
  };
  // The combo starts on row 1 ("b"), closed.
  const Case cases[] = {
      {"Return opens", {vk::kReturn}, 1, true, 0},
      {"Space opens", {vk::kSpace}, 1, true, 0},
      {"Down then Return selects the next row", {vk::kReturn, vk::kDown, vk::kReturn}, 2, false, 1},
      {"Up then Return selects the row before", {vk::kReturn, vk::kUp, vk::kReturn}, 0, false, 1},
      {"End then Return selects the last row", {vk::kReturn, vk::kEnd, vk::kReturn}, 3, false, 1},
      {"Home then Return selects the first row", {vk::kReturn, vk::kHome, vk::kReturn}, 0, false, 1},
      {"Down stops at the last row", {vk::kReturn, vk::kDown, vk::kDown, vk::kDown, vk::kDown, vk::kReturn}, 3, false,
       1},
      {"Escape closes without a change", {vk::kReturn, vk::kDown, vk::kEscape}, 1, false, 0},
      {"Return on the current row closes quietly", {vk::kReturn, vk::kReturn}, 1, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Screen s(kForm);
    auto* combo = s.Get<kit::CComboUI>(u"c");
    // Done before the recorder is cleared, so a notification from this call is not counted among
    // those of the keys.
    combo->SelectItemAt(1);
    s.d.PressKey(vk::kTab, kKeyShift);  // the last stop
    ASSERT_EQ(s.d.FocusName(), u"c");
    s.rec.Clear();
    for (char16_t k : c.keys) s.d.PressKey(k);
    EXPECT_EQ(combo->GetCurrentSelection(), c.selection);
    EXPECT_EQ(combo->IsDropDownOpen(), c.open);
    EXPECT_EQ(s.rec.Lines(u"itemselect").size(), c.selects);
  }
}

// Reads the same pixel near the right edge of row 2 twice: while the highlight is still on row 0,
// and after two Downs have brought it there. The list must be open before the row's place is read.
TEST_F(Editing, ComboHighlightIsDrawnAsTheHotRow) {
  Screen s(u"<VerticalLayout><Combo name=\"c\" height=\"24\"><ListLabelElement text=\"a\"/>"
           u"<ListLabelElement text=\"b\"/><ListLabelElement text=\"c\"/></Combo><Control/></VerticalLayout>");
  auto* combo = s.Get<kit::CComboUI>(u"c");
  combo->SelectItemAt(0);
  s.d.PressKey(vk::kTab);
  s.d.PressKey(vk::kReturn);
  ASSERT_TRUE(combo->IsDropDownOpen());
  const kit::Rect row = combo->GetItemAt(2)->GetPos();
  const kit::Color idle = kit::render::Snapshot(s.pm).At(row.right - 3, row.top + 2);
  s.d.PressKey(vk::kDown);
  s.d.PressKey(vk::kDown);
  EXPECT_EQ(combo->GetHighlight(), 2);
  EXPECT_NE(kit::render::Snapshot(s.pm).At(row.right - 3, row.top + 2), idle);
}

// ---- Return in an edit ----

// A window with a count field and a button, which it may name as its
// default (the button Return stands for).
class FieldWindow : public kit::WindowImplBase {
 public:
  FieldWindow(CWideString defaultButton, bool buttonShown)
      : defaultButton_(std::move(defaultButton)), buttonShown_(buttonShown) {}
  // Closes the window here and not in a base destructor, because overrides called during the
  // closing still reach this class and its fields are still alive. It also covers a test that ends
  // early with the window open.
  ~FieldWindow() override {
    if (IsWindow()) DestroyWindow();
  }
  CWideString GetWindowClassName() const override { return u"FieldWindow"; }

 protected:
  // Returns the layout itself as markup instead of a file's name. The parentheses around the
  // choice are needed, since + binds tighter than ?:.
  CWideString GetSkinFileName() const override {
    return CWideString(u"<Window size=\"200,100\"><VerticalLayout><Edit name=\"count\" height=\"24\"/>"
                       u"<Button name=\"ok\" height=\"24\" visible=\"") +
           (buttonShown_ ? u"true" : u"false") + u"\"/></VerticalLayout></Window>";
  }
  CWideString GetDefaultButtonName() const override { return defaultButton_; }

 private:
  CWideString defaultButton_;
  bool buttonShown_;
};

struct ReturnCase : testsupport::NamedCase {
  const char16_t* defaultButton;  // empty: the window has none
  bool buttonShown;
  std::vector<std::string> heard;  // "return" and "click" notifications
};

class EditReturn : public Editing, public ::testing::WithParamInterface<ReturnCase> {};

// The main window has no default button: Return in a field is the field's
// own ("return", as a loop count takes its value). A dialog's Return still
// presses its default button and the field hears nothing of it, unless the
// user cannot reach that button.
TEST_P(EditReturn, ReturnInAFieldIsTheDialogsUnlessItHasNoDefaultButton) {
  const ReturnCase& c = GetParam();
  FieldWindow window(c.defaultButton, c.buttonShown);
  ASSERT_NE(window.Create(0, u"fields", kit::WS_POPUP, 0), 0);
  window.Show(true, false);
  UiDriver d(window.GetPaintManager());
  // Declared after the window, so it is destroyed before the window whose paint manager it was
  // given.
  kit::testing::NotificationRecorder rec(window.GetPaintManager());
  ASSERT_TRUE(d.Type(u"count", u"12", false));
  ASSERT_EQ(d.FocusName(), u"count");
  rec.Clear();
  d.PressKey(vk::kReturn);
  std::vector<std::string> heard;
  for (const auto& line : rec.Lines()) {
    if (line.starts_with("return:") || line.starts_with("click:")) heard.push_back(line);
  }
  // Compares the whole list, so a Return that both pressed the button and was reported by the
  // field would fail.
  EXPECT_EQ(heard, c.heard);
  EXPECT_EQ(d.Text(u"count"), u"12") << "Return types nothing";
  EXPECT_EQ(d.FocusName(), u"count");
}

// The last row names the same default button as the one before but hides it, and Return falls back
// to the field.
INSTANTIATE_TEST_SUITE_P(
    Windows, EditReturn,
    ::testing::Values(ReturnCase{{"NoDefaultButton"}, u"", true, {"return:count"}},
                      ReturnCase{{"DefaultButton"}, u"ok", true, {"click:ok"}},
                      ReturnCase{{"DefaultButtonOutOfReach"}, u"ok", false, {"return:count"}}),
    testsupport::CaseName());

// The lines are compared unfiltered, so Return, with or without Shift, may raise nothing but
// "return". The second one also comes from "count", which shows that the first did not move the
// focus on to "other".
TEST_F(Editing, ReturnInAnEditOfNoWindowIsTheEditsOwn) {
  Screen s(u"<VerticalLayout><Edit name=\"count\"/><Edit name=\"other\"/></VerticalLayout>");
  ASSERT_TRUE(s.d.Type(u"count", u"7", false));
  s.rec.Clear();
  s.d.PressKey(vk::kReturn);
  s.d.PressKey(vk::kReturn, kKeyShift);
  EXPECT_EQ(s.rec.Lines(), (std::vector<std::string>{"return:count", "return:count"}));
}

}  // namespace
