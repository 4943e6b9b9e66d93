// Behaviour of the kit's controls as a user and the program see it: options
// and check boxes, edits, sliders, combos, buttons, containers and layout.

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "kit/Combo.h"
#include "kit/Container.h"
#include "kit/Controls.h"
#include "kit/PaintManager.h"
#include "kit/SkinBuilder.h"
#include "kit/UiLoop.h"
#include "kit/render/Painter.h"
#include "kit/testing/UiDriver.h"
#include "tests/support/KitScreen.h"
#include "tests/support/KitState.h"
#include "tests/support/Screenshots.h"

namespace {

using base::CWideString;
using kit::Rect;
using kit::testing::NotificationRecorder;
using kit::testing::UiDriver;
using testsupport::Screen;
using Lines = std::vector<std::string>;

using Listener = kit::testing::ScopedListener;

// The recorded notifications of the given types only, in order, as "type:sender".
Lines Only(const NotificationRecorder& rec, std::initializer_list<std::u16string_view> types) {
  // The outer loop runs over the recording, so the result keeps the order of events whatever the
  // order of the types. A type listed twice would list its entries twice.
  Lines lines;
  for (const auto& e : rec.Entries()) {
    for (auto t : types) {
      if (e.type == CWideString(t)) lines.push_back(e.type.ToUtf8() + ":" + e.sender.ToUtf8());
    }
  }
  return lines;
}

// A notification may come without a sender, which gives an empty name.
std::string Name(const kit::TNotifyUI& msg) { return msg.sender ? msg.sender->GetName().ToUtf8() : std::string(); }

// The aliases below give each group of tests a suite name of its own while sharing this one
// fixture. LiveTree derives from it instead, because it adds helpers.
class KitControls : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::ResetKitScreen(); }
  void TearDown() override { kit::UiLoop::Instance().Rebind(); }
};

using OptionGroups = KitControls;
using CheckBoxes = KitControls;
using Edits = KitControls;
using Sliders = KitControls;
using Combos = KitControls;
using Containers = KitControls;
using TabLayout = KitControls;
using Buttons = KitControls;

// Option c sits in a nested layout, so a group has to reach across containers, and "other" has its
// own group and selection, so a rule that reaches too far shows up. Tests rely on a being selected
// at the start.
constexpr char16_t kThreeOptions[] =
    u"<VerticalLayout>"
    u"<Option name=\"a\" group=\"dpi\" selected=\"true\"/>"
    u"<Option name=\"b\" group=\"dpi\"/>"
    u"<HorizontalLayout><Option name=\"c\" group=\"dpi\"/></HorizontalLayout>"
    u"<Option name=\"other\" group=\"rate\" selected=\"true\"/>"
    u"</VerticalLayout>";

// ---- Options ----

TEST_F(OptionGroups, UserClickMovesTheSelectionAndTheLoserHearsFirst) {
  Screen s(kThreeOptions);
  ASSERT_TRUE(s.d.Click(u"b"));
  // The filter leaves other notifications of the click aside and fixes the order of these: b is
  // clicked, a loses its selection, then b gains it.
  EXPECT_EQ(Only(s.rec, {u"click", u"selectchanged"}),
            (Lines{"click:b", "selectchanged:a", "selectchanged:b"}));
  EXPECT_FALSE(s.d.Checked(u"a"));
  EXPECT_TRUE(s.d.Checked(u"b"));
  EXPECT_FALSE(s.d.Checked(u"c"));
  EXPECT_TRUE(s.d.Checked(u"other")) << "another group is not touched";
}

TEST_F(OptionGroups, ASkinSelectingTwoOptionsOfAGroupKeepsTheLast) {
  // Options x and y both ask to be selected in group g, and y comes later in the tree. Option z is
  // selected too but stands in another group, so it must survive.
  Screen s(u"<VerticalLayout><Option name=\"x\" group=\"g\" selected=\"true\"/>"
           u"<Option name=\"y\" group=\"g\" selected=\"true\"/>"
           u"<Option name=\"z\" group=\"other\" selected=\"true\"/></VerticalLayout>");
  EXPECT_FALSE(s.d.Checked(u"x"));
  EXPECT_TRUE(s.d.Checked(u"y"));
  EXPECT_TRUE(s.d.Checked(u"z"));
  EXPECT_TRUE(s.rec.Entries().empty());
}

TEST_F(OptionGroups, ClickingTheSelectedOptionRaisesClickOnly) {
  Screen s(kThreeOptions);
  ASSERT_TRUE(s.d.Click(u"a"));
  // An option is not a toggle: a click on the selected one leaves it selected, and without a
  // change there is no selectchanged.
  EXPECT_EQ(Only(s.rec, {u"click", u"selectchanged"}), (Lines{"click:a"}));
  EXPECT_TRUE(s.d.Checked(u"a"));
}

TEST_F(OptionGroups, ClickListenersSeeTheSelectionAsItWasBefore) {
  Screen s(kThreeOptions);
  std::vector<std::string> seen;
  // Reads both options at the moment each notification arrives, not after the click. The listener
  // is declared after the screen and the vector it uses, so it is destroyed before them.
  Listener l(s.pm, [&](kit::TNotifyUI& msg) {
    if (msg.type == u"click" || msg.type == u"selectchanged") {
      seen.push_back(msg.type.ToUtf8() + ":" + Name(msg) + " a=" + (s.d.Checked(u"a") ? "1" : "0") +
                     " b=" + (s.d.Checked(u"b") ? "1" : "0"));
    }
  });
  ASSERT_TRUE(s.d.Click(u"b"));
  ASSERT_FALSE(seen.empty());
  // Only the first and last entries are fixed: at the click nothing has moved yet, and when the
  // winner reports, both options have changed. What a listener sees while the loser reports is
  // left open.
  EXPECT_EQ(seen.front(), "click:b a=1 b=0");
  EXPECT_EQ(seen.back(), "selectchanged:b a=0 b=1");
}

TEST_F(OptionGroups, ProgramSelectionNotifiesOnlyWhenAskedAndOnlyOnChange) {
  Screen s(kThreeOptions);
  auto* a = s.Get<kit::COptionUI>(u"a");
  auto* c = s.Get<kit::COptionUI>(u"c");

  // The second argument asks for notifications. A selection made by the program reports the loser
  // and the winner like a user's, but raises no click, which is why the unfiltered lines are
  // compared.
  c->SetSelected(true, true);
  EXPECT_EQ(s.rec.Lines(), (Lines{"selectchanged:a", "selectchanged:c"}));
  EXPECT_FALSE(a->IsSelected());

  s.rec.Clear();
  c->SetSelected(true, true);
  EXPECT_TRUE(s.rec.Lines().empty()) << "no change, no news";

  // Selecting a must still clear c although nobody is told; a program that selects silently has to
  // read the states itself.
  a->SetSelected(true, false);
  EXPECT_TRUE(s.rec.Lines().empty()) << "a silent change stays silent for both sides";
  EXPECT_TRUE(a->IsSelected());
  EXPECT_FALSE(c->IsSelected()) << "the group stays exclusive without notifications";
}

TEST_F(OptionGroups, GroupsBelongToOneWindow) {
  Screen first(kThreeOptions);
  // Both windows use the same names and the same group, so a group table shared between windows
  // would clear a in the second one when c is clicked in the first.
  Screen second(kThreeOptions);
  ASSERT_TRUE(first.d.Click(u"c"));
  EXPECT_TRUE(first.d.Checked(u"c"));
  EXPECT_FALSE(first.d.Checked(u"a"));
  EXPECT_TRUE(second.d.Checked(u"a"));
  EXPECT_FALSE(second.d.Checked(u"c"));
  EXPECT_TRUE(second.rec.Entries().empty());
}

// Options and names of a window follow its tree as the program changes it.
class LiveTree : public KitControls {
 protected:
  // Builds `body` (a skin's controls) on the window, ready to be added.
  static kit::CControlUI* Build(Screen& s, std::u16string_view body) {
    // The builder gets the window's manager, but the result joins the window's groups and names
    // only once it is added to the tree. The body is wrapped because Create is given a whole skin
    // with a Window element.
    kit::CSkinBuilder builder;
    return builder.Create(CWideString(u"<Window>" + std::u16string(body) + u"</Window>"), u"", nullptr, &s.pm);
  }
  // Gives null when the root is not a container; the skins used with it have a VerticalLayout as
  // root.
  static kit::CContainerUI* Root(Screen& s) { return dynamic_cast<kit::CContainerUI*>(s.pm.GetRootControl()); }
};

TEST_F(LiveTree, AnOptionAddedInAnotherContainerJoinsItsGroupAndARemovedOneLeavesIt) {
  Screen s(kThreeOptions);
  // Option d lies two layouts deep, so adding has to take in the whole subtree and not just the
  // control passed to Add.
  kit::CControlUI* added = Build(s, u"<HorizontalLayout><VerticalLayout>"
                                    u"<Option name=\"d\" group=\"dpi\" selected=\"true\"/>"
                                    u"</VerticalLayout></HorizontalLayout>");
  ASSERT_NE(added, nullptr);
  ASSERT_TRUE(Root(s)->Add(added));
  EXPECT_TRUE(s.d.Checked(u"d")) << "a selected option coming later wins, as in a skin";
  EXPECT_FALSE(s.d.Checked(u"a"));
  EXPECT_TRUE(s.d.Checked(u"other"));
  EXPECT_TRUE(s.rec.Lines().empty());

  // The loser is now d, which took the selection from a when it was added.
  ASSERT_TRUE(s.d.Click(u"b"));
  EXPECT_EQ(Only(s.rec, {u"selectchanged"}), (Lines{"selectchanged:d", "selectchanged:b"}));

  auto* b = s.Get<kit::COptionUI>(u"b");
  // At this point b is the selected option, so its removal leaves the group with no selection.
  // That is why the click on c below reports no loser.
  ASSERT_TRUE(Root(s)->Remove(b));
  s.rec.Clear();
  ASSERT_TRUE(s.d.Click(u"c"));
  EXPECT_EQ(Only(s.rec, {u"selectchanged"}), (Lines{"selectchanged:c"})) << "the removed option is no member";
  // The pointer is still good here because a removed control is freed by the loop, not by Remove.
  // After the Pump below it must not be used.
  EXPECT_TRUE(b->IsSelected());
  s.d.Pump();  // the removed option is freed
  ASSERT_TRUE(s.d.Click(u"a"));
  // The recording was not cleared after the click on c, so the first entry belongs to that click.
  // The other two come from this one: c loses, a wins.
  EXPECT_EQ(Only(s.rec, {u"selectchanged"}), (Lines{"selectchanged:c", "selectchanged:c", "selectchanged:a"}));
}

TEST_F(LiveTree, AnOptionGivenAnotherGroupLeavesTheOldOne) {
  Screen s(kThreeOptions);
  auto* c = s.Get<kit::COptionUI>(u"c");
  // Option c is not selected when it moves, so the move itself changes no selection. Selecting it
  // afterwards displaces "other", the member of its new group, and leaves a alone.
  c->SetGroup(u"rate");
  c->SetSelected(true, true);
  EXPECT_EQ(s.rec.Lines(), (Lines{"selectchanged:other", "selectchanged:c"}));
  EXPECT_TRUE(s.d.Checked(u"a")) << "its old group keeps its selection";
  s.rec.Clear();
  ASSERT_TRUE(s.d.Click(u"b"));
  EXPECT_EQ(Only(s.rec, {u"selectchanged"}), (Lines{"selectchanged:a", "selectchanged:b"}));
  // The click on b settled group "dpi" only; c keeps its selection in "rate".
  EXPECT_TRUE(c->IsSelected());
}

TEST_F(LiveTree, NamesFollowControlsAddedRenamedAndRemoved) {
  Screen s(u"<VerticalLayout><Label name=\"top\"/><HorizontalLayout name=\"row\">"
           u"<Label name=\"dup\" text=\"later\"/></HorizontalLayout></VerticalLayout>");
  // Kept as a pointer so that a later lookup can be checked for the very same control, not just
  // for one with the same name.
  kit::CControlUI* later = s.pm.FindControlByName(u"dup");
  ASSERT_NE(later, nullptr);

  kit::CControlUI* added = Build(s, u"<VerticalLayout><Label name=\"dup\" text=\"earlier\"/>"
                                    u"<Label name=\"deep\"/></VerticalLayout>");
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(s.pm.FindControlByName(u"deep"), nullptr) << "not on the window yet";
  // The root holds "top" at 0 and "row" at 1, so index 1 puts the new layout between them and its
  // "dup" ahead of the one inside "row".
  ASSERT_TRUE(Root(s)->AddAt(added, 1));
  kit::CControlUI* earlier = s.pm.FindControlByName(u"dup");
  ASSERT_NE(earlier, nullptr);
  EXPECT_EQ(earlier->GetText(), u"earlier") << "the first in tree order wins";
  ASSERT_NE(s.pm.FindControlByName(u"deep"), nullptr);

  // Renaming the first "dup" must bring the second one back into view, so a lookup may not forget
  // a name while another control still bears it.
  earlier->SetName(u"renamed");
  EXPECT_EQ(s.pm.FindControlByName(u"dup"), later);
  EXPECT_EQ(s.pm.FindControlByName(u"renamed"), earlier);
  // An empty name takes the control out of the lookup, and with both bearers gone "dup" finds
  // nothing.
  later->SetName(u"");
  EXPECT_EQ(s.pm.FindControlByName(u"dup"), nullptr);

  // The names of the whole removed subtree go at once, though its controls are freed only by the
  // Pump below. The pointers "added" and "earlier" are dead after that.
  ASSERT_TRUE(Root(s)->Remove(added));
  EXPECT_EQ(s.pm.FindControlByName(u"renamed"), nullptr) << "gone with its container, before it is freed";
  EXPECT_EQ(s.pm.FindControlByName(u"deep"), nullptr);
  s.d.Pump();
  EXPECT_EQ(s.pm.FindControlByName(u"renamed"), nullptr);
  EXPECT_NE(s.pm.FindControlByName(u"top"), nullptr);
  EXPECT_NE(s.pm.FindControlByName(u"row"), nullptr);
}

// ---- Check boxes ----

TEST_F(CheckBoxes, ClickComesBeforeTheToggle) {
  for (const bool initially : {false, true}) {
    SCOPED_TRACE(initially ? "starting checked" : "starting unchecked");
    Screen s(initially ? u"<CheckBox name=\"x\" checked=\"true\"/>" : u"<CheckBox name=\"x\"/>");
    std::vector<std::pair<std::string, bool>> seen;
    // Stores the state read at each notification. Starting unchecked, the click must see false and
    // selectchanged true; starting checked, the other way round.
    Listener l(s.pm, [&](kit::TNotifyUI& msg) {
      if (msg.type == u"click" || msg.type == u"selectchanged") seen.emplace_back(msg.type.ToUtf8(), s.d.Checked(u"x"));
    });
    ASSERT_TRUE(s.d.Click(u"x"));
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{{"click", initially}, {"selectchanged", !initially}}));
    EXPECT_EQ(s.d.Checked(u"x"), !initially);
  }
}

TEST_F(CheckBoxes, SetCheckedNotifiesOnlyARealChangeWhenAsked) {
  struct Case {
    bool start;
    bool to;
    bool notify;
    size_t expected;
  };
  // The last field is 1 only where start and target differ and a notification is asked for: false
  // to true with notify gives 1, true to true gives 0, and false to true without notify gives 0.
  const Case cases[] = {
      {false, false, true, 0}, {true, true, true, 0},  {false, true, true, 1},
      {true, false, true, 1},  {false, true, false, 0}, {true, false, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << "->" << c.to << " notify=" << c.notify);
    Screen s(u"<CheckBox name=\"x\"/>");
    auto* box = s.Get<kit::CCheckBoxUI>(u"x");
    // The starting state is set silently and the recording cleared, so only the second call is
    // counted.
    box->SetChecked(c.start, false);
    s.rec.Clear();
    box->SetChecked(c.to, c.notify);
    EXPECT_EQ(box->IsChecked(), c.to);
    EXPECT_EQ(s.rec.Lines(u"selectchanged").size(), c.expected);
    // Comparing the full count as well shows that SetChecked raises nothing besides selectchanged,
    // such as a click.
    EXPECT_EQ(s.rec.Entries().size(), c.expected);
  }
}

TEST_F(CheckBoxes, CheckBoxesStandAloneEvenWithAGroup) {
  // The same skin with options would leave only y selected. For check boxes the second click must
  // neither clear x nor raise anything for it.
  Screen s(u"<VerticalLayout><CheckBox name=\"x\" group=\"g\"/><CheckBox name=\"y\" group=\"g\"/></VerticalLayout>");
  ASSERT_TRUE(s.d.Click(u"x"));
  ASSERT_TRUE(s.d.Click(u"y"));
  EXPECT_TRUE(s.d.Checked(u"x"));
  EXPECT_TRUE(s.d.Checked(u"y"));
  EXPECT_EQ(Only(s.rec, {u"selectchanged"}), (Lines{"selectchanged:x", "selectchanged:y"}));
}

// ---- Edits ----

TEST_F(Edits, TypingRaisesOneChangePerCharacterThenKillFocus) {
  Screen s(u"<VerticalLayout><Edit name=\"e\"/><Button name=\"ok\"/></VerticalLayout>");
  std::vector<std::string> texts;
  // Takes the text at the time of each notification, so it shows that every character is in place
  // before its change is reported.
  Listener l(s.pm, [&](kit::TNotifyUI& msg) {
    if (msg.type == u"textchanged") texts.push_back(msg.sender->GetText().ToUtf8());
  });
  ASSERT_TRUE(s.d.Type(u"e", u"abc"));
  EXPECT_EQ(texts, (std::vector<std::string>{"a", "ab", "abc"}));
  EXPECT_EQ(Only(s.rec, {u"textchanged", u"killfocus"}),
            (Lines{"textchanged:e", "textchanged:e", "textchanged:e", "killfocus:e"}));
  EXPECT_EQ(s.d.Text(u"e"), u"abc");
  // Type, called like this, also ends the edit: killfocus comes after the last change, and the
  // control no longer counts as being edited.
  EXPECT_FALSE(s.Get<kit::CEditUI>(u"e")->IsEditing());
}

TEST_F(Edits, ClampingListenerGetsASecondPassAndKeepsTheClampedValue) {
  struct Case {
    const char16_t* typed;
    std::vector<std::string> seen;
    const char16_t* final;
  };
  // Typing the last 0 of 300 reports "300"; the listener sets 255, which is reported as a change
  // of its own. For 3000 the next 0 is appended to the clamped text, giving "2550", which is
  // clamped again. The value 255 itself passes untouched.
  const Case cases[] = {
      {u"300", {"3", "30", "300", "255"}, u"255"},
      {u"3000", {"3", "30", "300", "255", "2550", "255"}, u"255"},
      {u"255", {"2", "25", "255"}, u"255"},
      {u"99", {"9", "99"}, u"99"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(CWideString(c.typed).ToUtf8());
    Screen s(u"<Edit name=\"value\"/>");
    std::vector<std::string> seen;
    CWideString stored;
    Listener clamp(s.pm, [&](kit::TNotifyUI& msg) {
      if (msg.type != u"textchanged" || msg.sender == nullptr || msg.sender->GetName() != u"value") return;
      seen.push_back(msg.sender->GetText().ToUtf8());
      // The limit itself must not count as too large. SetText raises textchanged again while the
      // user is editing, and the second pass ends only because 255 takes the other branch.
      if (msg.sender->GetText().ToLong() > 255) {
        msg.sender->SetText(u"255");
      } else {
        // Reached only with an acceptable value, so after a clamp it is the second pass that
        // stores 255. Without that pass the program would keep the last value before the clamp, 30
        // in the first case.
        stored = msg.sender->GetText();
      }
    });
    ASSERT_TRUE(s.d.Type(u"value", c.typed));
    EXPECT_EQ(seen, c.seen);
    EXPECT_EQ(stored, c.final);
    EXPECT_EQ(s.d.Text(u"value"), c.final);
  }
}

TEST_F(Edits, ProgramSetTextIsSilentUnlessTheUserIsEditing) {
  Screen s(u"<VerticalLayout><Edit name=\"e\"/><Button name=\"ok\"/></VerticalLayout>");
  auto* edit = s.Get<kit::CEditUI>(u"e");

  edit->SetText(u"12");
  EXPECT_EQ(edit->GetText(), u"12");
  EXPECT_TRUE(s.rec.Entries().empty()) << "not focused: nothing raised";

  // Focus alone makes the edit count as being edited; no key is needed. The recording is cleared
  // afterwards so that only SetText is measured.
  ASSERT_TRUE(s.d.Focus(u"e"));
  s.rec.Clear();
  edit->SetText(u"34");
  EXPECT_EQ(s.rec.Lines(), (Lines{"textchanged:e"}));

  ASSERT_TRUE(s.d.Click(u"ok"));  // focus moves away
  // Drops what the click and the lost focus raised, so the empty recording below speaks for
  // SetText alone.
  s.rec.Clear();
  edit->SetText(u"56");
  EXPECT_EQ(edit->GetText(), u"56");
  EXPECT_TRUE(s.rec.Entries().empty()) << "after the focus left: nothing raised";
}

TEST_F(Edits, UserNumberOnlyTurnsAnythingButASignedNumberIntoZero) {
  struct Case {
    const char16_t* entered;
    const char16_t* result;
  };
  // Accepted is one optional minus followed by digits, and it is kept as entered: "-0017" keeps
  // its zeros. A lone "-" is kept too, or no negative number could be typed character by
  // character. Anything else, an empty text or a leading space included, becomes "0" as a whole.
  const Case cases[] = {
      {u"-", u"-"}, {u"", u"0"},   {u"12a", u"0"}, {u"-5", u"-5"},   {u"--1", u"0"},
      {u"42", u"42"}, {u"5-", u"0"}, {u"a", u"0"},   {u"-0017", u"-0017"}, {u" 1", u"0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("entered '" + CWideString(c.entered).ToUtf8() + "'");
    // The starting text 7 is no expected result, so an entry that was simply ignored would be
    // noticed.
    Screen s(u"<Edit name=\"e\" text=\"7\"/>");
    s.Get<kit::CEditUI>(u"e")->SetUserNumberOnly(true);
    ASSERT_TRUE(s.d.Replace(u"e", c.entered));
    EXPECT_EQ(s.d.Text(u"e"), c.result);
    // The correction to "0" belongs to the same change. Unlike a listener that calls SetText, it
    // brings no second notification.
    EXPECT_EQ(s.rec.Lines(u"textchanged").size(), 1u);
  }
}

TEST_F(Edits, UserNumberOnlyAppliesAfterEachTypedChange) {
  Screen s(u"<Edit name=\"e\"/>");
  s.Get<kit::CEditUI>(u"e")->SetUserNumberOnly(true);
  std::vector<std::string> texts;
  Listener l(s.pm, [&](kit::TNotifyUI& msg) {
    if (msg.type == u"textchanged") texts.push_back(msg.sender->GetText().ToUtf8());
  });
  ASSERT_TRUE(s.d.Type(u"e", u"-4", false));
  ASSERT_TRUE(s.d.Backspace(u"e"));
  ASSERT_TRUE(s.d.Backspace(u"e"));  // "" is not a number
  // The minus and "-4" stand as typed, the first backspace leaves "-", and the second leaves an
  // empty text that becomes "0". The listener sees "0" and not the empty text, so the correction
  // is made before the change is reported.
  EXPECT_EQ(texts, (std::vector<std::string>{"-", "-4", "-", "0"}));
  EXPECT_EQ(s.d.Text(u"e"), u"0");
}

TEST_F(Edits, NumberOnlyRefusesTypedNonDigits) {
  struct Case {
    const char16_t* typed;
    const char16_t* result;
  };
  // Here single characters are refused and the rest is kept: "3.5" becomes "35" and "-12" loses
  // its minus. SetUserNumberOnly differs in allowing the minus and in replacing a bad text as a
  // whole.
  const Case cases[] = {{u"a1b2", u"12"}, {u"-12", u"12"}, {u"x", u""}, {u"3.5", u"35"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(CWideString(c.typed).ToUtf8());
    Screen s(u"<Edit name=\"e\" numberonly=\"true\"/>");
    ASSERT_TRUE(s.d.Type(u"e", c.typed));
    EXPECT_EQ(s.d.Text(u"e"), c.result);
    // Each accepted character gives one notification, so the count equals the length of the
    // result: 2 for "a1b2", 0 for "x".
    EXPECT_EQ(s.rec.Lines(u"textchanged").size(), CWideString(c.result).GetLength())
        << "a refused character changes nothing";
  }
}

TEST_F(Edits, MaxCharRefusesExtraCharacters) {
  Screen s(u"<VerticalLayout><Edit name=\"typed\" maxchar=\"3\"/><Edit name=\"pasted\" maxchar=\"3\"/></VerticalLayout>");
  ASSERT_TRUE(s.d.Type(u"typed", u"12345"));
  EXPECT_EQ(s.d.Text(u"typed"), u"123");
  // Three notifications for five typed characters: the fourth and fifth are refused without a
  // report.
  EXPECT_EQ(Only(s.rec, {u"textchanged"}), (Lines{"textchanged:typed", "textchanged:typed", "textchanged:typed"}));

  // The program lowers the skin's limit from 3 to 2. The result "ab" shows that the newer limit
  // holds and that a longer text put in at once is cut to fit instead of being refused.
  s.Get<kit::CEditUI>(u"pasted")->SetMaxChar(2);
  ASSERT_TRUE(s.d.Replace(u"pasted", u"abcdef"));
  EXPECT_EQ(s.d.Text(u"pasted"), u"ab");
}

// ---- Sliders ----

constexpr char16_t kSlider[] = u"<Slider name=\"s\" min=\"0\" max=\"100\" value=\"0\"/>";

TEST_F(Sliders, DragRaisesChangingPerMoveAndChangedOnRelease) {
  Screen s(kSlider);
  // Goes from 0 to 40 in four moves, so each move adds 10, and the changing values below must be
  // 10, 20, 30 and 40.
  ASSERT_TRUE(s.d.DragSlider(u"s", 40, 4));
  ASSERT_EQ(s.rec.Lines(u"valuechanging").size(), 4u);
  std::vector<kit::WPARAM> changing;
  for (const auto& e : s.rec.Entries()) {
    if (e.type == u"valuechanging") changing.push_back(e.wParam);
  }
  EXPECT_EQ(changing, (std::vector<kit::WPARAM>{10, 20, 30, 40}));
  // The final valuechanged has to be the very last entry, after the changing ones, and both types
  // carry the slider's value in wParam.
  const auto& last = s.rec.Entries().back();
  EXPECT_EQ(last.type, u"valuechanged");
  EXPECT_EQ(last.wParam, 40u);
  EXPECT_EQ(s.rec.Lines(u"valuechanged").size(), 1u);
  EXPECT_EQ(s.d.Value(u"s"), 40);
  EXPECT_FALSE(s.Get<kit::CSliderUI>(u"s")->IsDragging());
}

TEST_F(Sliders, ProgramValueIsIgnoredWhileTheUserDrags) {
  Screen s(kSlider);
  auto* slider = s.Get<kit::CSliderUI>(u"s");
  std::vector<int> afterSet;
  Listener l(s.pm, [&](kit::TNotifyUI& msg) {
    if (msg.type != u"valuechanging") return;
    // The listener answers every move by setting 90. While dragging the slider must still read 10,
    // 20 and 30, so a program that writes values back cannot pull it away from the pointer.
    slider->SetValue(90);
    afterSet.push_back(slider->GetValue());
  });
  ASSERT_TRUE(s.d.DragSlider(u"s", 30, 3));
  EXPECT_EQ(afterSet, (std::vector<int>{10, 20, 30}));
  EXPECT_EQ(slider->GetValue(), 30);

  slider->SetValue(90);  // released: the program may set it again
  EXPECT_EQ(slider->GetValue(), 90);
}

TEST_F(Sliders, ProgramValueOutsideTheRangeIsIgnored) {
  struct Case {
    int set;
    int expected;
  };
  // Both ends of the range are allowed: 10 and 50 are taken. Values outside it are dropped rather
  // than moved to the nearest end, so 51 leaves 20 and does not give 50.
  const Case cases[] = {{9, 20}, {51, 20}, {-1, 20}, {10, 10}, {50, 50}, {33, 33}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    Screen s(u"<Slider name=\"s\" min=\"10\" max=\"50\" value=\"20\"/>");
    s.Get<kit::CSliderUI>(u"s")->SetValue(c.set);
    EXPECT_EQ(s.d.Value(u"s"), c.expected);
  }
}

// ---- Combos ----

constexpr char16_t kCombo[] =
    u"<VerticalLayout name=\"panel\">"
    u"<Combo name=\"cb\" height=\"24\">"
    u"<ListLabelElement name=\"r0\" text=\"Low\"/>"
    u"<ListLabelElement name=\"r1\" text=\"Mid\"/>"
    u"<ListLabelElement name=\"r2\" text=\"High\"/>"
    u"</Combo>"
    u"</VerticalLayout>";

TEST_F(Combos, SelectItemAtIsSilentAndMinusOneClears) {
  Screen s(kCombo);
  auto* combo = s.Get<kit::CComboUI>(u"cb");
  EXPECT_TRUE(combo->SelectItemAt(1));
  EXPECT_EQ(combo->GetCurrentSelection(), 1);
  EXPECT_EQ(combo->GetText(), u"Mid");
  // The three rows have indices 0 to 2, so 3 is the first invalid one. It is refused and the
  // selection stays at 1, whereas -1 is a valid request for no selection.
  EXPECT_FALSE(combo->SelectItemAt(3));
  EXPECT_EQ(combo->GetCurrentSelection(), 1);
  EXPECT_TRUE(combo->SelectItemAt(-1));
  EXPECT_EQ(combo->GetCurrentSelection(), -1);
  EXPECT_TRUE(combo->GetText().IsEmpty());
  EXPECT_TRUE(s.rec.Entries().empty());
}

TEST_F(Combos, SelectItemRaisesItemSelectOnlyOnChange) {
  Screen s(kCombo);
  auto* combo = s.Get<kit::CComboUI>(u"cb");
  struct Step {
    int index;
    bool silent;  // SelectItemAt instead of SelectItem
    bool raises;
  };
  // The steps run on one combo and build on each other, so their order matters. The silent step
  // moves the selection from 0 to 1, and SelectItem(1) after it raises nothing because the row is
  // already current; moving on to 2 raises again.
  const Step steps[] = {{2, false, true}, {2, false, false}, {0, false, true}, {1, true, false}, {1, false, false},
                        {2, false, true}};
  for (const auto& step : steps) {
    SCOPED_TRACE(testing::Message() << (step.silent ? "SelectItemAt(" : "SelectItem(") << step.index << ")");
    s.rec.Clear();
    if (step.silent) {
      combo->SelectItemAt(step.index);
    } else {
      EXPECT_TRUE(combo->SelectItem(step.index));
    }
    EXPECT_EQ(combo->GetCurrentSelection(), step.index);
    ASSERT_EQ(s.rec.Entries().size(), step.raises ? 1u : 0u);
    if (step.raises) {
      EXPECT_EQ(s.rec.Lines(), (Lines{"itemselect:cb"}));
      // The notification carries the index of the new row, so a listener need not ask the combo.
      EXPECT_EQ(s.rec.Entries()[0].wParam, static_cast<kit::WPARAM>(step.index));
    }
  }
}

TEST_F(Combos, UserChoosingTheSameRowAgainSendsNothing) {
  Screen s(kCombo);
  ASSERT_TRUE(s.d.Select(u"cb", 2));
  EXPECT_EQ(s.d.Text(u"cb"), u"High");
  EXPECT_EQ(s.rec.Lines(u"itemselect"), (Lines{"itemselect:cb"}));
  EXPECT_FALSE(s.Get<kit::CComboUI>(u"cb")->IsDropDownOpen());

  s.rec.Clear();
  // Goes through the same user action as before, but the row is already current. A program that
  // acts on itemselect therefore does not run again for a choice that changed nothing.
  ASSERT_TRUE(s.d.Select(u"cb", 2));
  EXPECT_TRUE(s.rec.Lines(u"itemselect").empty());

  ASSERT_TRUE(s.d.Select(u"cb", 0));
  EXPECT_EQ(s.rec.Lines(u"itemselect"), (Lines{"itemselect:cb"}));
  EXPECT_EQ(s.d.Text(u"cb"), u"Low");
}

// Each row knows its place (the list draws and selects by it), whether it
// was appended, put in between or came after a removed one.
TEST_F(Combos, RowsKeepTheirPlacesThroughInsertsAndRemovals) {
  Screen s(kCombo);
  auto* combo = s.Get<kit::CComboUI>(u"cb");
  // Pairs the text of each row with the index the row itself reports, in the combo's order, so a
  // row with an outdated index stands out. The cast relies on the rows here being
  // CListLabelElementUI.
  auto places = [combo] {
    std::vector<std::pair<std::string, int>> seen;
    for (int i = 0; i < combo->GetCount(); ++i) {
      auto* row = dynamic_cast<kit::CListLabelElementUI*>(combo->GetItemAt(i));
      seen.emplace_back(row->GetText().ToUtf8(), row->GetIndex());
    }
    return seen;
  };
  auto row = [](const char16_t* text) {
    auto* r = new kit::CListLabelElementUI;
    r->SetText(text);
    return r;
  };
  ASSERT_TRUE(combo->Add(row(u"Max")));
  ASSERT_TRUE(combo->AddAt(row(u"First"), 0));
  // The combo now holds First, Low, Mid, High and Max, so index 2 lands between Low and Mid and
  // moves the three rows behind it up by one.
  ASSERT_TRUE(combo->AddAt(row(u"Between"), 2));
  EXPECT_EQ(places(), (std::vector<std::pair<std::string, int>>{
                          {"First", 0}, {"Low", 1}, {"Between", 2}, {"Mid", 3}, {"High", 4}, {"Max", 5}}));
  // Takes out Low, and the four rows behind it must each move down by one: Max goes from 5 to 4.
  ASSERT_TRUE(combo->RemoveAt(1));
  EXPECT_EQ(places(), (std::vector<std::pair<std::string, int>>{
                          {"First", 0}, {"Between", 1}, {"Mid", 2}, {"High", 3}, {"Max", 4}}));
}

TEST_F(Combos, RowsAreInternallyHiddenWhileTheDropDownIsClosed) {
  Screen s(kCombo);
  auto* combo = s.Get<kit::CComboUI>(u"cb");
  auto* r0 = s.Get(u"r0");
  auto* r1 = s.Get(u"r1");
  // A closed list hides its rows through a separate internal flag and leaves their own flag set,
  // so opening the list can show them without losing what the program chose.
  EXPECT_FALSE(r0->IsVisible());
  EXPECT_TRUE(r0->IsOwnVisible());

  r1->SetInternalVisible(true);
  EXPECT_TRUE(r1->IsVisible()) << "its own flag was set all along";
  EXPECT_FALSE(r0->IsVisible());

  auto* late = new kit::CListLabelElementUI;
  late->SetText(u"Ultra");
  ASSERT_TRUE(combo->Add(late));
  EXPECT_FALSE(late->IsVisible()) << "a row added while closed starts hidden";

  combo->SetDropDownOpen(true);
  EXPECT_TRUE(r0->IsVisible());
  EXPECT_TRUE(late->IsVisible());
  // Closing hides each row, including r1, which was made visible by hand while the list was
  // closed.
  combo->SetDropDownOpen(false);
  EXPECT_FALSE(r0->IsVisible());
  EXPECT_FALSE(r1->IsVisible());
  EXPECT_FALSE(late->IsVisible());

  s.Get(u"panel")->SetVisible(false);
  // Opening sets the rows' internal flag, but a row is still visible only if its containers are,
  // and the hidden panel also hides the combo.
  combo->SetDropDownOpen(true);
  EXPECT_FALSE(r0->IsVisible()) << "a hidden combo shows no rows";
}

// ---- Buttons ----

constexpr char16_t kTwoButtons[] =
    u"<HorizontalLayout><Button name=\"a\"/><Button name=\"b\"/><Button name=\"off\" enabled=\"false\"/>"
    u"</HorizontalLayout>";

TEST_F(Buttons, HoverAndLeaveRaiseMouseEnterAndMouseLeave) {
  Screen s(kTwoButtons);
  auto* a = s.Get<kit::CButtonUI>(u"a");
  auto* b = s.Get<kit::CButtonUI>(u"b");
  ASSERT_TRUE(s.d.Hover(u"a"));
  EXPECT_TRUE(a->IsHot());
  // Moving straight from one button to the next ends the first hover before the second begins, as
  // the order of the recorded lines below requires.
  ASSERT_TRUE(s.d.Hover(u"b"));
  EXPECT_FALSE(a->IsHot());
  EXPECT_TRUE(b->IsHot());
  ASSERT_TRUE(s.d.Leave(u"b"));
  EXPECT_FALSE(b->IsHot());
  // A refused Leave raises nothing, so the recording ends with b's mouseleave.
  EXPECT_FALSE(s.d.Leave(u"a")) << "the pointer is not over it";
  EXPECT_EQ(s.rec.Lines(), (Lines{"mouseenter:a", "mouseleave:a", "mouseenter:b", "mouseleave:b"}));
}

TEST_F(Buttons, DisabledButtonRefusesHoverAndClick) {
  Screen s(kTwoButtons);
  // The driver reports the refusal as false, and the button must not even raise mouseenter. The
  // click on a afterwards shows that the window does respond, so the silence comes from the
  // disabled state.
  EXPECT_FALSE(s.d.Hover(u"off"));
  EXPECT_FALSE(s.d.Click(u"off"));
  EXPECT_TRUE(s.rec.Entries().empty());
  ASSERT_TRUE(s.d.Click(u"a"));
  EXPECT_EQ(s.rec.Lines(u"click"), (Lines{"click:a"}));
}

TEST_F(Buttons, HidingTheButtonUnderThePointerEndsItsHover) {
  Screen s(kTwoButtons);
  auto* a = s.Get<kit::CButtonUI>(u"a");
  ASSERT_TRUE(s.d.Hover(u"a"));
  // The pointer does not move and the loop does not run in between: SetVisible itself has to end
  // the hover and raise mouseleave.
  a->SetVisible(false);
  EXPECT_FALSE(a->IsHot());
  EXPECT_EQ(s.rec.Lines(), (Lines{"mouseenter:a", "mouseleave:a"}));
}

// ---- Containers: blocking, visibility, layout ----

constexpr char16_t kPanel[] =
    u"<VerticalLayout name=\"outer\">"
    u"<VerticalLayout name=\"panel\">"
    u"<Button name=\"btn\" height=\"20\"/>"
    u"<Option name=\"opt\" group=\"g\" height=\"20\"/>"
    u"<CheckBox name=\"chk\" height=\"20\"/>"
    u"<Edit name=\"ed\" height=\"20\"/>"
    u"<Slider name=\"sl\" height=\"20\" min=\"0\" max=\"100\"/>"
    u"<Combo name=\"cb\" height=\"20\"><ListLabelElement name=\"row0\" text=\"A\"/>"
    u"<ListLabelElement name=\"row1\" text=\"B\"/></Combo>"
    u"</VerticalLayout>"
    u"</VerticalLayout>";

TEST_F(Containers, BlockedContainerRefusesEveryUserAction) {
  struct Blocker {
    const char* what;
    std::function<void(Screen&)> block;
  };
  // Blocks once at the direct parent and once a level higher, so a control has to heed the whole
  // chain above it. None of the blockers touches the control itself.
  const Blocker blockers[] = {
      {"panel disabled", [](Screen& s) { s.Get(u"panel")->SetEnabled(false); }},
      {"outer disabled", [](Screen& s) { s.Get(u"outer")->SetEnabled(false); }},
      {"panel hidden", [](Screen& s) { s.Get(u"panel")->SetVisible(false); }},
  };
  struct Action {
    const char* what;
    std::function<bool(UiDriver&)> run;
  };
  const Action actions[] = {
      {"click button", [](UiDriver& d) { return d.Click(u"btn"); }},
      {"right click button", [](UiDriver& d) { return d.RightClick(u"btn"); }},
      {"hover button", [](UiDriver& d) { return d.Hover(u"btn"); }},
      {"click option", [](UiDriver& d) { return d.Click(u"opt"); }},
      {"click check box", [](UiDriver& d) { return d.Click(u"chk"); }},
      {"focus edit", [](UiDriver& d) { return d.Focus(u"ed"); }},
      {"type", [](UiDriver& d) { return d.Type(u"ed", u"12"); }},
      {"replace", [](UiDriver& d) { return d.Replace(u"ed", u"12"); }},
      {"drag slider", [](UiDriver& d) { return d.DragSlider(u"sl", 50); }},
      {"wheel slider", [](UiDriver& d) { return d.Wheel(u"sl", false); }},
      {"choose in combo", [](UiDriver& d) { return d.Select(u"cb", 1); }},
      {"wheel combo", [](UiDriver& d) { return d.Wheel(u"cb", true); }},
  };
  for (const auto& blocker : blockers) {
    for (const auto& action : actions) {
      SCOPED_TRACE(std::string(blocker.what) + ", " + action.what);
      // Each of the 36 pairs of blocker and action gets a new window, so a selection or focus that
      // slipped through in one cannot affect the next.
      Screen s(kPanel);
      blocker.block(s);
      // Lets the loop finish what the blocking itself sets off before the recording is cleared, so
      // only the user's action is measured.
      s.d.Pump();
      s.rec.Clear();
      EXPECT_FALSE(action.run(s.d));
      // Runs the loop once more, so that an effect that comes late is caught as well.
      s.d.Pump();
      EXPECT_EQ(s.rec.Lines(), Lines{});
      EXPECT_FALSE(s.d.Checked(u"opt"));
      EXPECT_FALSE(s.d.Checked(u"chk"));
      EXPECT_TRUE(s.d.Text(u"ed").IsEmpty());
      // The values here are the ones the skin starts with: slider at 0, nothing chosen in the
      // combo, both boxes clear, the edit empty.
      EXPECT_EQ(s.d.Value(u"sl"), 0);
      EXPECT_EQ(s.d.Selection(u"cb"), -1);
      EXPECT_EQ(s.pm.GetFocus(), nullptr);
      EXPECT_EQ(s.pm.GetHot(), nullptr);
    }
  }
}

TEST_F(Containers, ReEnabledContainerLetsTheUserThroughAgain) {
  Screen s(kPanel);
  auto* panel = s.Get(u"panel");
  panel->SetEnabled(false);
  // Enabled reads the control's own flag, while Reachable also takes the containers above it into
  // account.
  EXPECT_TRUE(s.d.Enabled(u"btn")) << "the button's own state is untouched";
  EXPECT_FALSE(s.d.Reachable(u"btn"));
  panel->SetEnabled(true);
  ASSERT_TRUE(s.d.Click(u"chk"));
  ASSERT_TRUE(s.d.Select(u"cb", 1));
  EXPECT_TRUE(s.d.Checked(u"chk"));
  EXPECT_EQ(Only(s.rec, {u"click", u"selectchanged", u"itemselect"}),
            (Lines{"click:chk", "selectchanged:chk", "itemselect:cb"}));
}

// Inside a disabled container every control is drawn with its disabled look
// and loses a hover it had; each keeps its own flag, so the container enabled
// again gives back the looks it had, a control disabled on its own included.
TEST_F(Containers, ControlsInsideADisabledContainerLookDisabledAndLoseTheirHover) {
  // These colours are repeated in the skin below and have to change together with it. Each one
  // stands for a look: normal text, disabled text and hover background.
  constexpr kit::Color kText = 0xFFFFFFFF;
  constexpr kit::Color kDimmed = 0xFF6B7280;
  constexpr kit::Color kHot = 0xFF0000C0;
  Screen s(u"<VerticalLayout name=\"outer\" bkcolor=\"#FF000000\"><VerticalLayout name=\"panel\">"
           u"<Button name=\"btn\" text=\"Apply\" height=\"30\" textcolor=\"#FFFFFFFF\" "
           u"disabledtextcolor=\"#FF6B7280\" hotbkcolor=\"#FF0000C0\"/>"
           u"<Label name=\"lbl\" text=\"Speed\" height=\"30\" textcolor=\"#FFFFFFFF\" disabledtextcolor=\"#FF6B7280\"/>"
           u"<Button name=\"off\" text=\"Reset\" height=\"30\" enabled=\"false\" textcolor=\"#FFFFFFFF\" "
           u"disabledtextcolor=\"#FF6B7280\"/>"
           u"</VerticalLayout></VerticalLayout>");
  auto* panel = s.Get(u"panel");
  auto* btn = s.Get<kit::CButtonUI>(u"btn");
  // Draws the window anew at each call and looks only inside the control's own rectangle, so a
  // result belongs to this moment and to this control.
  const auto drawn = [&s](const char16_t* name, kit::Color colour) {
    return testsupport::PixelsOf(kit::render::Snapshot(s.pm), s.Get(name)->GetPos(), colour);
  };

  ASSERT_TRUE(s.d.Hover(u"btn"));
  // Has to hold before the panel is disabled, or the later check that no hover colour is left
  // would pass without meaning anything.
  ASSERT_GT(drawn(u"btn", kHot), 0) << "the hover look";
  for (const char16_t* name : {u"btn", u"lbl"}) {
    EXPECT_GT(drawn(name, kText), 0) << CWideString(name).ToUtf8();
    EXPECT_EQ(drawn(name, kDimmed), 0) << CWideString(name).ToUtf8();
  }
  EXPECT_GT(drawn(u"off", kDimmed), 0);

  s.rec.Clear();
  // The pointer stays where it is, so disabling the container must itself clear the hot control
  // and raise mouseleave for a button whose own flag did not change.
  panel->SetEnabled(false);
  EXPECT_FALSE(btn->IsHot());
  EXPECT_EQ(s.pm.GetHot(), nullptr);
  EXPECT_EQ(s.rec.Lines(u"mouseleave"), (Lines{"mouseleave:btn"}));
  EXPECT_EQ(drawn(u"btn", kHot), 0) << "no hover look left";
  for (const char16_t* name : {u"btn", u"lbl", u"off"}) {
    // Expects true for btn and lbl and false for off, which the skin disabled. The string_view
    // makes this a comparison of characters and not of pointers.
    EXPECT_TRUE(s.d.Enabled(name) == (name != std::u16string_view(u"off"))) << "own flags kept";
    EXPECT_FALSE(s.Get(name)->IsEnabledInTree()) << CWideString(name).ToUtf8();
    EXPECT_EQ(drawn(name, kText), 0) << CWideString(name).ToUtf8();
    EXPECT_GT(drawn(name, kDimmed), 0) << CWideString(name).ToUtf8();
  }
  EXPECT_FALSE(s.d.Hover(u"btn"));
  EXPECT_EQ(drawn(u"btn", kHot), 0) << "the pointer over it gives no hover";

  panel->SetEnabled(true);
  EXPECT_TRUE(btn->IsEnabledInTree());
  EXPECT_GT(drawn(u"btn", kText), 0);
  EXPECT_GT(drawn(u"lbl", kText), 0);
  // Enabling the panel must not write to its children: off still has its own flag cleared and
  // keeps its dimmed text.
  EXPECT_FALSE(s.Get(u"off")->IsEnabledInTree());
  EXPECT_EQ(drawn(u"off", kText), 0) << "disabled on its own, it stays so";
  ASSERT_TRUE(s.d.Hover(u"btn"));
  EXPECT_GT(drawn(u"btn", kHot), 0);
}

TEST_F(Containers, VisibilityIsOwnFlagAndWhatTheContainerPassesDown) {
  Screen s(u"<VerticalLayout name=\"outer\"><VerticalLayout name=\"inner\">"
           u"<Button name=\"btn\"/><Label name=\"lbl\"/></VerticalLayout></VerticalLayout>");
  auto* outer = s.Get<kit::CContainerUI>(u"outer");
  auto* inner = s.Get<kit::CContainerUI>(u"inner");
  auto* btn = s.Get(u"btn");
  auto* lbl = s.Get(u"lbl");

  outer->SetVisible(false);
  // The cast gives the list a single element type, as inner is a container pointer and the other
  // two are plain control pointers.
  for (auto* c : {static_cast<kit::CControlUI*>(inner), btn, lbl}) {
    EXPECT_FALSE(c->IsVisible()) << c->GetName().ToUtf8();
    EXPECT_TRUE(c->IsOwnVisible()) << c->GetName().ToUtf8();
  }
  EXPECT_FALSE(s.d.Click(u"btn"));

  // Makes no visible difference yet, since the outer layout hides the label already. It matters
  // when outer is shown again: btn comes back and lbl must not.
  lbl->SetVisible(false);
  auto* added = new kit::CButtonUI;
  added->SetName(u"added");
  // The new button's own flag is untouched; it takes over the hidden state of inner, which in turn
  // has it from outer, and so it appears later without a call of its own.
  inner->Add(added);
  EXPECT_FALSE(added->IsVisible()) << "a control added to a hidden container starts hidden";

  outer->SetVisible(true);
  EXPECT_TRUE(inner->IsVisible());
  EXPECT_TRUE(btn->IsVisible());
  EXPECT_TRUE(added->IsVisible());
  EXPECT_FALSE(lbl->IsVisible()) << "its own flag still hides it";
  EXPECT_TRUE(s.d.Click(u"btn"));
}

TEST_F(Containers, VerticalLayoutHonoursFixedSizesAndSharesTheRest) {
  Screen s(u"<VerticalLayout name=\"root\">"
           u"<Control name=\"a\" height=\"100\" width=\"50\"/>"
           u"<Control name=\"b\" padding=\"10,5,20,15\"/>"
           u"<Control name=\"c\"/>"
           u"</VerticalLayout>");
  // 300 high: 100 fixed, 20 of padding around b, the rest split between b and c.
  int share = (300 - 100 - 20) / 2;
  EXPECT_EQ(s.Get(u"root")->GetPos(), (Rect{0, 0, 400, 300}));
  EXPECT_EQ(s.Get(u"a")->GetPos(), (Rect{0, 0, 50, 100}));
  // The share is 90. Padding is left, top, right, bottom: b starts at 100 + 5 = 105 and ends at
  // 195, and its 15 below put c at 210, which leaves c 90 as well. The 10 and 20 at the sides only
  // narrow b and do not count in the height.
  EXPECT_EQ(s.Get(u"b")->GetPos(), (Rect{10, 105, 380, 105 + share}));
  EXPECT_EQ(s.Get(u"c")->GetPos(), (Rect{0, 105 + share + 15, 400, 300}));

  // A changed size is laid out on the next pass of the loop.
  s.Get(u"a")->SetFixedHeight(40);
  EXPECT_TRUE(s.Get(u"a")->IsLayoutNeeded());
  EXPECT_EQ(s.Get(u"a")->GetHeight(), 100) << "laid out by the loop, not at once";
  s.d.Pump();
  // The 60 freed by a are split as well: the share grows from 90 to 120, so b runs from 45 to 165
  // and c has 120.
  share = (300 - 40 - 20) / 2;
  EXPECT_EQ(s.Get(u"a")->GetPos(), (Rect{0, 0, 50, 40}));
  EXPECT_EQ(s.Get(u"b")->GetPos(), (Rect{10, 45, 380, 45 + share}));
  EXPECT_EQ(s.Get(u"c")->GetHeight(), share);

  // A hidden child gives its room to the others.
  s.Get(u"a")->SetVisible(false);
  s.d.Pump();
  // Only b's padding is taken off now: the share is 140, b runs from 5 to 145 and c from 160 to
  // 300.
  share = (300 - 20) / 2;
  EXPECT_EQ(s.Get(u"b")->GetPos(), (Rect{10, 5, 380, 5 + share}));
  EXPECT_EQ(s.Get(u"c")->GetPos(), (Rect{0, 5 + share + 15, 400, 300}));
}

TEST_F(Containers, HorizontalLayoutHonoursFixedSizesAndSharesTheRest) {
  Screen s(u"<HorizontalLayout>"
           u"<Control name=\"a\" width=\"100\"/>"
           u"<Control name=\"b\"/>"
           u"<Control name=\"c\" padding=\"10,5,20,15\"/>"
           u"<Control name=\"d\" width=\"60\" height=\"30\"/>"
           u"</HorizontalLayout>");
  // The fixed widths take 160 and c's side padding 30, so b and c get 105 each: b from 100 to 205,
  // c from 215 to 320, then 20 of padding up to d at 340.
  const int share = (400 - 100 - 60 - 30) / 2;
  EXPECT_EQ(s.Get(u"a")->GetPos(), (Rect{0, 0, 100, 300}));
  EXPECT_EQ(s.Get(u"b")->GetPos(), (Rect{100, 0, 100 + share, 300}));
  EXPECT_EQ(s.Get(u"c")->GetPos(), (Rect{100 + share + 10, 5, 100 + 2 * share + 10, 285}));
  // A fixed height is kept and not stretched: d is 30 high and sits at the top of the row.
  EXPECT_EQ(s.Get(u"d")->GetPos(), (Rect{340, 0, 400, 30}));
}

TEST_F(Containers, FloatingChildSitsRelativeToItsParentAndTakesNoShare) {
  Screen s(u"<VerticalLayout>"
           u"<Control name=\"top\" height=\"100\"/>"
           u"<HorizontalLayout name=\"row\" inset=\"8,8,8,8\">"
           u"<Control name=\"fl\" float=\"true\" pos=\"10,20,60,45\"/>"
           u"<Control name=\"x\"/>"
           u"</HorizontalLayout>"
           u"</VerticalLayout>");
  EXPECT_EQ(s.Get(u"row")->GetPos(), (Rect{0, 100, 400, 300}));
  // The position counts from the row's outer corner at (0, 100): top 20 gives 120 and bottom 45
  // gives 145. The inset of 8 does not shift a float; it only shrinks the area of x, which fills
  // it as if the float were not there.
  EXPECT_EQ(s.Get(u"fl")->GetPos(), (Rect{10, 120, 60, 145}));
  EXPECT_EQ(s.Get(u"x")->GetPos(), (Rect{8, 108, 392, 292}));

  // The float follows its parent when the parent moves.
  s.Get(u"top")->SetFixedHeight(50);
  s.d.Pump();
  // With "top" at 50 the row starts 50 higher, and the float keeps its size and its offset of 20:
  // 50 + 20 = 70.
  EXPECT_EQ(s.Get(u"fl")->GetPos(), (Rect{10, 70, 60, 95}));
}

// ---- Tab layout ----

constexpr char16_t kTabs[] =
    u"<TabLayout name=\"tabs\" inset=\"4,4,4,4\">"
    u"<VerticalLayout name=\"p0\"><Button name=\"b0\"/></VerticalLayout>"
    u"<VerticalLayout name=\"p1\"><Button name=\"b1\"/></VerticalLayout>"
    u"<VerticalLayout name=\"p2\"><Button name=\"b2\"/></VerticalLayout>"
    u"</TabLayout>";

TEST_F(TabLayout, SelectTabShowsOnlyThatChild) {
  Screen s(kTabs);
  auto* tabs = s.Get<kit::CTabLayoutUI>(u"tabs");
  EXPECT_EQ(tabs->GetCurSel(), 0);
  // The layout starts on page 0, so the picks go forward, back to the first page and on to the
  // middle one, and each has to hide the page shown before.
  for (const int pick : {2, 0, 1}) {
    SCOPED_TRACE(pick);
    ASSERT_TRUE(tabs->SelectTab(pick));
    s.d.Pump();
    EXPECT_EQ(tabs->GetCurSel(), pick);
    for (int i = 0; i < 3; ++i) {
      const CWideString page = CWideString::Format(u"p%d", i);
      const CWideString button = CWideString::Format(u"b%d", i);
      EXPECT_EQ(s.d.Visible(page), i == pick) << page.ToUtf8();
      EXPECT_EQ(s.d.Visible(button), i == pick) << button.ToUtf8();
    }
    // The chosen page fills the 400 by 300 window less the inset of 4 on each side, whichever page
    // it is.
    EXPECT_EQ(s.Get(CWideString::Format(u"p%d", pick))->GetPos(), (Rect{4, 4, 396, 296}));
    s.rec.Clear();
    for (int i = 0; i < 3; ++i) {
      // Tries the button of each page: a click on a hidden page must fail, and the recording
      // afterwards holds one click, from the chosen page.
      EXPECT_EQ(s.d.Click(CWideString::Format(u"b%d", i)), i == pick);
    }
    EXPECT_EQ(s.rec.Lines(u"click"), (Lines{"click:b" + std::to_string(pick)}));
  }
}

TEST_F(TabLayout, OutOfRangeSelectionChangesNothing) {
  Screen s(kTabs);
  auto* tabs = s.Get<kit::CTabLayoutUI>(u"tabs");
  ASSERT_TRUE(tabs->SelectTab(1));
  // With three pages, 3 and -1 lie just outside the range. Unlike a combo, a tab layout does not
  // take -1 as "nothing chosen": page 1 stays selected and visible.
  EXPECT_FALSE(tabs->SelectTab(3));
  EXPECT_FALSE(tabs->SelectTab(-1));
  EXPECT_EQ(tabs->GetCurSel(), 1);
  EXPECT_TRUE(s.d.Visible(u"p1"));
  EXPECT_FALSE(s.d.Visible(u"p0"));
}

TEST_F(TabLayout, SkinChoosesTheFirstPageShown) {
  // The id counts from zero, so "1" shows p1, the second page, without any call to SelectTab.
  Screen s(u"<TabLayout name=\"tabs\" selectedid=\"1\">"
           u"<Control name=\"p0\"/><Control name=\"p1\"/><Control name=\"p2\"/></TabLayout>");
  EXPECT_EQ(s.Get<kit::CTabLayoutUI>(u"tabs")->GetCurSel(), 1);
  EXPECT_FALSE(s.d.Visible(u"p0"));
  EXPECT_TRUE(s.d.Visible(u"p1"));
  EXPECT_FALSE(s.d.Visible(u"p2"));
}

}  // namespace
