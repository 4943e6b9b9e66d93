// Skins, fonts, named styles, the text table, scaling, attribute lists and
// program paths: what a skin author and a translator rely on.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "kit/AttributeList.h"
#include "kit/Combo.h"
#include "kit/Container.h"
#include "kit/Controls.h"
#include "kit/PaintManager.h"
#include "kit/SkinBuilder.h"
#include "kit/TextResources.h"
#include "kit/UiLoop.h"
#include "kit/testing/UiDriver.h"
#include "platform/Path.h"
#include "tests/support/KitState.h"
#include "tests/support/NamedCases.h"
#include "tests/support/ScopedEnv.h"

namespace {

using base::CWideString;
using base::W;

// The skin fixtures folder, handed to ResetKitScreen before a test. Layouts such as
// XML\main_frame.xml and tables such as Languages\first.xml are then named relative to it.
CWideString SkinFolder() { return platform::JoinPath(W(KIT_TEST_FIXTURES), u"skin"); }

// Turns kit strings into std::string so that gtest can compare them with plain literals and print
// them readably on failure.
std::string U8(const CWideString& s) { return s.ToUtf8(); }

// The resource path, scale, screen metrics and text table are set through static functions, so
// they outlive a single manager. Resetting on both sides of a test keeps a scale of 150 or a
// loaded language from reaching the next test in the same process.
class KitStateTest : public ::testing::Test {
 protected:
  // A fixture that overrides this must call it first, because a layout given by file name can be
  // found only once the skin folder is set.
  void SetUp() override {
    testsupport::ResetKitScreen(SkinFolder());
    testsupport::ResetLanguage();
  }
  // gtest destroys the fixture object after TearDown, so a manager held as a fixture member is
  // still alive while this reset runs.
  void TearDown() override {
    testsupport::ResetKitScreen();
    testsupport::ResetLanguage();
  }
};

// Makes the program's own panels and records every tag it was asked about.
class PanelFactory : public kit::IDialogBuilderCallback {
 public:
  // The tag is recorded before it is matched, so refused tags show up in the list too. Returning
  // nullptr tells the builder that the program does not know the tag either, and the element is
  // then skipped together with its children. A control made here is handed over to the builder's
  // tree and is not deleted by the factory.
  kit::CControlUI* CreateCustomControl(const CWideString& tag) override {
    asked.push_back(U8(tag));
    if (tag.EqualsNoCase(u"DevicePanel")) return new kit::CVerticalLayoutUI;
    if (tag.EqualsNoCase(u"Swatch")) return new kit::CButtonUI;
    return nullptr;
  }
  // Holds the tags in the order of the requests and in the skin's own spelling, so a test can
  // compare the whole list at once.
  std::vector<std::string> asked;
};

// Builds a layout into a bare manager and makes it the manager's tree.
kit::CControlUI* BuildInto(kit::CPaintManagerUI& manager, const CWideString& layout,
                           kit::IDialogBuilderCallback* callback = nullptr) {
  // The layout may be a file name or the XML text itself; both go through the same Create call.
  // The builder is local because the finished tree does not need it any more.
  kit::CSkinBuilder builder;
  kit::CControlUI* root = builder.Create(layout, u"", callback, &manager);
  // A non-fatal check, since gtest's ASSERT macros return without a value and cannot be used in a
  // function that returns a pointer. Callers assert on the returned root instead.
  EXPECT_FALSE(builder.HasError()) << U8(builder.GetLastError().Describe());
  // A failed build leaves the manager without a tree. After a good one the tree belongs with the
  // manager, so callers use the returned pointer but do not delete it.
  if (root != nullptr) manager.AttachDialog(root);
  return root;
}

// The layout shared by several fixtures below. Their expectations on control names, the 400 by 300
// window and the three fonts all depend on this one file, so an edit to it can touch many tests.
constexpr char16_t kMainFrame[] = u"XML\\main_frame.xml";

// ---------------------------------------------------------------------------
// Skin builder

class SkinBuilderTest : public KitStateTest {
 protected:
  // The base call sets the skin folder that kMainFrame is looked up in, so it has to come first. A
  // fatal failure here makes gtest skip the test body, which may therefore use the controls
  // without checking the build again.
  void SetUp() override {
    KitStateTest::SetUp();
    ASSERT_NE(BuildInto(manager_, kMainFrame), nullptr);
  }
  // Must be declared before ui_, which is initialised from it: members are built in declaration
  // order and destroyed in reverse. The driver is bound while the manager is still empty and finds
  // controls by name later, when a test asks.
  kit::CPaintManagerUI manager_;
  kit::testing::UiDriver ui_{manager_};
};

TEST_F(SkinBuilderTest, AppliesTheCommonAttributesByName) {
  EXPECT_EQ(U8(ui_.Text(u"title")), "Hello");
  EXPECT_EQ(U8(ui_.UserData(u"title")), "ud-title");
  // The font attribute is an index into the manager's font table, not a font name.
  EXPECT_EQ(ui_.Get<kit::CLabelUI>(u"title")->GetFont(), 1);
  EXPECT_EQ(ui_.BkColor(u"root"), 0xFF112233u);
  EXPECT_EQ(ui_.BkColor(u"upper"), 0xFF0A0B0Cu);

  // Visible and enabled are separate flags: the hidden control stays enabled and the disabled one
  // stays visible, so neither attribute may change the other.
  EXPECT_FALSE(ui_.Visible(u"hidden"));
  EXPECT_TRUE(ui_.Enabled(u"hidden"));
  EXPECT_FALSE(ui_.Enabled(u"disabled"));
  EXPECT_TRUE(ui_.Visible(u"disabled"));

  // The three numbers all differ, so a mix-up between the minimum, maximum and value attributes
  // would show.
  auto* slider = ui_.Get<kit::CSliderUI>(u"speed");
  EXPECT_EQ(slider->GetMinValue(), 10);
  EXPECT_EQ(slider->GetMaxValue(), 200);
  EXPECT_EQ(slider->GetValue(), 75);
}

// Click reports by its return value whether the control accepted the user. The recorder checks the
// other half: a refused click must not send a notification either, so only the one from "lower" is
// left.
TEST_F(SkinBuilderTest, HiddenAndDisabledControlsFromTheSkinRefuseTheUser) {
  kit::testing::NotificationRecorder recorder(manager_);
  EXPECT_FALSE(ui_.Click(u"hidden"));
  EXPECT_FALSE(ui_.Click(u"disabled"));
  EXPECT_TRUE(ui_.Click(u"lower"));
  EXPECT_EQ(recorder.Lines(kit::notify::kClick), (std::vector<std::string>{"click:lower"}));
}

TEST_F(SkinBuilderTest, OptionGroupAndInitialSelectionComeFromTheSkin) {
  EXPECT_TRUE(ui_.Checked(u"dpi1"));
  EXPECT_FALSE(ui_.Checked(u"dpi2"));
  EXPECT_EQ(U8(ui_.Get<kit::COptionUI>(u"dpi2")->GetGroup()), "dpi");

  // Created after the skin is built, so the initial selection of dpi1 is not in the record, only
  // what the click causes.
  kit::testing::NotificationRecorder recorder(manager_);
  ASSERT_TRUE(ui_.Click(u"dpi2"));
  EXPECT_FALSE(ui_.Checked(u"dpi1"));
  EXPECT_TRUE(ui_.Checked(u"dpi2"));
  // One click on a group member gives two notifications: first from the option that loses the
  // selection, then from the one that gains it. The comparison fixes that order.
  EXPECT_EQ(recorder.Lines(kit::notify::kSelectChanged),
            (std::vector<std::string>{"selectchanged:dpi1", "selectchanged:dpi2"}));
}

TEST_F(SkinBuilderTest, ComboRowsKeepTheirTextsAndUserData) {
  auto* combo = ui_.Get<kit::CComboUI>(u"rate");
  ASSERT_EQ(combo->GetCount(), 3);
  // With three rows present and none chosen, the selection is -1 rather than row 0.
  EXPECT_EQ(ui_.Selection(u"rate"), -1);

  kit::testing::NotificationRecorder recorder(manager_);
  ASSERT_TRUE(ui_.Select(u"rate", 1));
  EXPECT_EQ(U8(ui_.Text(u"rate")), "500 Hz");
  // The user data is the row's own text and not its index. Row 1 carries "2" and row 2 carries
  // "1", so code that confused the two would fail here.
  EXPECT_EQ(U8(combo->GetItemAt(combo->GetCurrentSelection())->GetUserData()), "2");
  ASSERT_TRUE(ui_.Select(u"rate", 2));
  EXPECT_EQ(U8(ui_.Text(u"rate")), "1000 Hz");
  EXPECT_EQ(U8(combo->GetItemAt(combo->GetCurrentSelection())->GetUserData()), "1");
  // Each change of row sends one notification, so two selections give exactly two lines.
  EXPECT_EQ(recorder.Lines(kit::notify::kItemSelect),
            (std::vector<std::string>{"itemselect:rate", "itemselect:rate"}));
}

TEST_F(SkinBuilderTest, NamedStyleIsAppliedByStyleAttribute) {
  // Both values come from the style named "alert", which shows that a style can set attributes of
  // different kinds on one control.
  EXPECT_EQ(ui_.BkColor(u"styled"), 0xFFFF0000u);
  EXPECT_EQ(U8(ui_.UserData(u"styled")), "from-style");
  // The style list is kept as the skin wrote it once the XML entities are read.
  const auto pairs = kit::ParseAttributeList(manager_.LookupStyle(u"alert"));
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(U8(pairs[0].first), "bkcolor");
  EXPECT_EQ(U8(pairs[1].second), "from-style");
  // An unknown style name gives an empty list rather than an error.
  EXPECT_TRUE(manager_.LookupStyle(u"no-such-style").IsEmpty());
}

// Works as a layer under each button: the text colour reaches all five named buttons, whether
// plain, hidden, disabled or styled, while a background set on the button or by its style replaces
// the default one.
TEST_F(SkinBuilderTest, DefaultEntryAppliesToEveryButtonOnly) {
  for (const char16_t* name : {u"lower", u"upper", u"hidden", u"disabled", u"styled"}) {
    // Adds the button's name to a failure message, which otherwise would not tell which round of
    // the loop failed.
    SCOPED_TRACE(CWideString(name).ToUtf8());
    EXPECT_EQ(ui_.Get<kit::CButtonUI>(name)->GetTextColor(), 0xFF010203u);
  }
  // The default comes first, so a button's own attributes and its style win.
  EXPECT_EQ(ui_.BkColor(u"lower"), 0xFF445566u);
  EXPECT_EQ(ui_.BkColor(u"upper"), 0xFF0A0B0Cu);
  EXPECT_EQ(ui_.BkColor(u"styled"), 0xFFFF0000u);
  // A label is not a button, so the default entry leaves its text colour at zero.
  EXPECT_EQ(ui_.Get<kit::CLabelUI>(u"title")->GetTextColor(), 0u);
}

TEST_F(SkinBuilderTest, WindowElementSetsSizeCaptionAndFonts) {
  EXPECT_EQ(manager_.GetInitialSize(), (kit::Size{400, 300}));
  EXPECT_EQ(manager_.GetCaptionRect(), (kit::Rect{0, 0, 0, 32}));

  // Fonts with an id land at that index whatever the order; one without an id
  // is appended.
  ASSERT_EQ(manager_.GetCustomFontCount(), 3);
  // Each of the three fonts has a different one of its three flags set, so flags read in the wrong
  // order would make at least one comparison fail.
  const kit::TFontInfo tahoma{u"Tahoma", 11, false, false, true};
  const kit::TFontInfo arial{u"Arial", 14, true, false, false};
  const kit::TFontInfo verdana{u"Verdana", 20, false, true, false};
  EXPECT_EQ(manager_.GetFontInfo(0), tahoma);
  EXPECT_EQ(manager_.GetFontInfo(1), arial);
  EXPECT_EQ(manager_.GetFontInfo(2), verdana);
  // default="true" makes it the font of text that names none.
  EXPECT_EQ(manager_.GetFontInfo(-1), verdana);
}

// The first string in each case initialises the NamedCase base and labels the test; the next two
// fill the fields below.
struct TagCase : testsupport::NamedCase {
  const char* tag;
  // What GetClassName must return. It is the kit's fixed spelling, whatever case the tag was
  // written in.
  const char* className;
};

class SkinTagCaseTest : public KitStateTest, public ::testing::WithParamInterface<TagCase> {};

TEST_P(SkinTagCaseTest, KitTagsAreKnownWithoutCase) {
  kit::CPaintManagerUI manager;
  PanelFactory factory;
  // For the tag BUTTON this gives a Window element holding <BUTTON name="made" text="t"/>. The
  // Window element makes no control of its own, so the root that comes back is the control under
  // test.
  const CWideString layout =
      u"<Window size=\"10,10\"><" + W(GetParam().tag) + u" name=\"made\" text=\"t\"/></Window>";
  kit::CControlUI* made = BuildInto(manager, layout, &factory);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(U8(made->GetClassName()), GetParam().className);
  EXPECT_EQ(U8(made->GetName()), "made");
  // The kit tries its own tags before it asks the callback. A spelling the kit failed to recognise
  // would end up in this list.
  EXPECT_TRUE(factory.asked.empty()) << "a kit tag went to the program";
}

INSTANTIATE_TEST_SUITE_P(Tags, SkinTagCaseTest,
                         ::testing::Values(TagCase{"button", "button", "ButtonUI"},
                                           TagCase{"Button", "Button", "ButtonUI"},
                                           TagCase{"BUTTON", "BUTTON", "ButtonUI"},
                                           TagCase{"checkbox", "checkbox", "CheckBoxUI"},
                                           TagCase{"verticalLAYOUT", "verticalLAYOUT", "VerticalLayoutUI"},
                                           TagCase{"listlabelelement", "listlabelelement", "ListLabelElementUI"},
                                           TagCase{"combo", "combo", "ComboUI"}),
                         testsupport::CaseName());

// Attribute names as a skin author may capitalise them, one for each class
// of the attribute chain, reach the same setting as the lowercase spelling.
TEST_F(KitStateTest, AttributeNamesAreKnownWithoutCase) {
  kit::CPaintManagerUI manager;
  // Capitals are mixed on purpose, as in NAME, SELECTED and MAX, and spread over option, slider,
  // edit and layout so that each class that reads attributes gets some.
  ASSERT_NE(BuildInto(manager, u"<Window size=\"10,10\"><VerticalLayout Name=\"root\" ChildPadding=\"6\">"
                               u"<Option NAME=\"opt\" Group=\"g\" SELECTED=\"true\" NormalImage=\"n.png\""
                               u" TextColor=\"#FF010203\" BkColor=\"#FF040506\" MyValue=\"kept\"/>"
                               u"<Slider Name=\"slider\" Min=\"5\" MAX=\"50\" Value=\"20\" Step=\"5\"/>"
                               u"<Edit Name=\"edit\" MaxChar=\"4\"/></VerticalLayout></Window>"),
            nullptr);
  kit::testing::UiDriver ui(manager);
  auto* option = ui.Get<kit::COptionUI>(u"opt");
  // Stops the test here if the name was not read, since the lines below use the pointer.
  ASSERT_NE(option, nullptr);
  EXPECT_EQ(U8(option->GetGroup()), "g");
  EXPECT_TRUE(option->IsSelected());
  EXPECT_EQ(U8(option->GetNormalImage()), "n.png");
  EXPECT_EQ(option->GetTextColor(), 0xFF010203u);
  EXPECT_EQ(option->GetBkColor(), 0xFF040506u);
  // MyValue means nothing to the kit, so it is kept as a custom attribute with its text unchanged.
  // Looking it up ignores case as well, both in lower and in upper case.
  EXPECT_EQ(U8(option->GetCustomAttribute(u"myvalue")), "kept");
  EXPECT_EQ(U8(option->GetCustomAttribute(u"MYVALUE")), "kept");
  EXPECT_EQ(ui.Get<kit::CContainerUI>(u"root")->GetChildPadding(), 6);
  auto* slider = ui.Get<kit::CSliderUI>(u"slider");
  ASSERT_NE(slider, nullptr);
  EXPECT_EQ(slider->GetMinValue(), 5);
  EXPECT_EQ(slider->GetMaxValue(), 50);
  EXPECT_EQ(slider->GetValue(), 20);
  EXPECT_EQ(ui.Get<kit::CEditUI>(u"edit")->GetMaxChar(), 4);
}

class SkinCustomTagTest : public KitStateTest {};

// Tags the kit does not know go to the factory. A tag the factory also refuses is dropped with
// everything inside it, and the build still counts as successful, because BuildInto expects no
// error.
TEST_F(SkinCustomTagTest, ProgramTagsAreBuiltWithTheirChildrenAndUnknownOnesSkipped) {
  kit::CPaintManagerUI manager;
  PanelFactory factory;
  kit::testing::UiDriver ui(manager);
  ASSERT_NE(BuildInto(manager,
                      u"<Window size=\"200,100\">\n"
                      u"  <VerticalLayout name=\"root\">\n"
                      u"    <devicepanel name=\"panel\"><Button name=\"inside\"/><Swatch name=\"swatch\"/></devicepanel>\n"
                      u"    <Mystery name=\"mystery\"><Button name=\"lost\"/></Mystery>\n"
                      u"    <Button name=\"after\"/>\n"
                      u"  </VerticalLayout>\n"
                      u"</Window>",
                      &factory),
            nullptr);

  // Tags reach the program as written; the program compares them without case.
  EXPECT_EQ(factory.asked, (std::vector<std::string>{"devicepanel", "Swatch", "Mystery"}));

  // The panel made by the factory takes children like a kit container does, here one built by the
  // kit and one by the factory, in the order of the skin.
  auto* panel = ui.Get<kit::CVerticalLayoutUI>(u"panel");
  ASSERT_EQ(panel->GetCount(), 2);
  EXPECT_EQ(U8(panel->GetItemAt(0)->GetName()), "inside");
  EXPECT_EQ(ui.Find(u"swatch")->GetParent(), panel);

  // The Button inside Mystery is a kit tag, yet it is lost too: without a control for the outer
  // element there is nothing to hold its children.
  EXPECT_EQ(ui.Find(u"mystery"), nullptr);
  EXPECT_EQ(ui.Find(u"lost"), nullptr);
  auto* root = ui.Get<kit::CVerticalLayoutUI>(u"root");
  // The children are the panel and "after". The skipped element leaves no gap or placeholder, so
  // "after" sits at index 1.
  ASSERT_EQ(root->GetCount(), 2);
  EXPECT_EQ(U8(root->GetItemAt(1)->GetName()), "after");
  EXPECT_TRUE(ui.Click(u"after"));
}

// With a parent given, Create adds the top-level controls to it in order and returns the first of
// them. That allows more than one control directly below Window.
TEST_F(SkinCustomTagTest, WithAParentTheBuiltControlsAreAddedToIt) {
  kit::CPaintManagerUI manager;
  auto* host = new kit::CVerticalLayoutUI;
  host->SetName(u"host");
  // The host is already the manager's tree, so the result of Create must not be attached as a
  // root. That is why BuildInto is not used here.
  manager.AttachDialog(host);
  kit::CSkinBuilder builder;
  kit::CControlUI* first =
      builder.Create(u"<Window><Button name=\"a\"/><Label name=\"b\" text=\"second\"/></Window>", u"", nullptr,
                     &manager, host);
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(host->GetCount(), 2);
  EXPECT_EQ(host->GetItemAt(0), first);
  EXPECT_EQ(U8(first->GetName()), "a");
  EXPECT_EQ(host->GetItemAt(1)->GetParent(), host);
  kit::testing::UiDriver ui(manager);
  EXPECT_EQ(U8(ui.Text(u"b")), "second");
  EXPECT_TRUE(ui.Click(u"a"));
}

// ---------------------------------------------------------------------------
// Skin errors

class SkinErrorTest : public KitStateTest {};

TEST_F(SkinErrorTest, MissingFileIsNamedWithoutALine) {
  kit::CPaintManagerUI manager;
  kit::CSkinBuilder builder;
  EXPECT_EQ(builder.Create(u"XML\\no_such_frame.xml", u"", nullptr, &manager), nullptr);
  ASSERT_TRUE(builder.HasError());
  EXPECT_EQ(builder.GetLastError().line, 0);
  const std::string text = U8(builder.GetLastError().Describe());
  EXPECT_NE(text.find("no_such_frame.xml"), std::string::npos) << text;
  EXPECT_EQ(text.find(", line"), std::string::npos) << text;
}

// A file that exists but holds no layout must not pass as a success without controls: the caller
// gets nullptr and an error that names the file.
TEST_F(SkinErrorTest, EmptyLayoutIsAnErrorNamingTheFile) {
  kit::CPaintManagerUI manager;
  kit::CSkinBuilder builder;
  EXPECT_EQ(builder.Create(u"XML\\empty.xml", u"", nullptr, &manager), nullptr);
  ASSERT_TRUE(builder.HasError());
  const std::string text = U8(builder.GetLastError().Describe());
  EXPECT_NE(text.find("empty.xml"), std::string::npos) << text;
}

TEST_F(SkinErrorTest, SuccessfulBuildClearsTheLastError) {
  kit::CPaintManagerUI manager;
  kit::CSkinBuilder builder;
  // The same builder fails first and is then used again, so an error left over from this call
  // would still be visible after the good one.
  EXPECT_EQ(builder.Create(u"XML\\no_such_frame.xml", u"", nullptr, &manager), nullptr);
  ASSERT_TRUE(builder.HasError());
  // This root is never attached to the manager, so the test has to delete it. Being declared last,
  // it is destroyed before the builder and the manager it was built with.
  const std::unique_ptr<kit::CControlUI> root(builder.Create(kMainFrame, u"", nullptr, &manager));
  EXPECT_NE(root, nullptr);
  EXPECT_FALSE(builder.HasError());
}

struct MalformedCase : testsupport::NamedCase {
  const char16_t* file;
  // The name without its folder, as it must appear in the description.
  const char* fileName;
  int line;
};

class SkinMalformedTest : public KitStateTest, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(SkinMalformedTest, DescribeNamesTheFileAndTheLineOfTheFault) {
  kit::CPaintManagerUI manager;
  kit::CSkinBuilder builder;
  EXPECT_EQ(builder.Create(GetParam().file, u"", nullptr, &manager), nullptr);
  ASSERT_TRUE(builder.HasError());
  // The line is checked as a number and again in the text, since a caller may use either.
  EXPECT_EQ(builder.GetLastError().line, GetParam().line);
  const std::string text = U8(builder.GetLastError().Describe());
  EXPECT_NE(text.find(GetParam().fileName), std::string::npos) << text;
  EXPECT_NE(text.find(", line " + std::to_string(GetParam().line) + ":"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Files, SkinMalformedTest,
                         ::testing::Values(
                             // A start tag never closed with '>' on line 3.
                             MalformedCase{"UnclosedTag", u"XML\\unclosed.xml", "unclosed.xml", 3},
                             // An attribute value without quotes on line 5.
                             MalformedCase{"UnquotedValue", u"XML\\unquoted.xml", "unquoted.xml", 5},
                             // An end tag that closes the wrong element on line 4.
                             MalformedCase{"MismatchedEndTag", u"XML\\mismatch.xml", "mismatch.xml", 4}),
                         testsupport::CaseName());

// ---------------------------------------------------------------------------
// Fonts

class FontTest : public KitStateTest {
 protected:
  void SetUp() override {
    KitStateTest::SetUp();
    ASSERT_NE(BuildInto(manager_, kMainFrame), nullptr);
  }
  // Copies the fonts at indexes 0 to count - 1. The default font is not among them, so tests that
  // care about it compare it separately.
  std::vector<kit::TFontInfo> AllFonts() const {
    std::vector<kit::TFontInfo> fonts;
    for (int i = 0; i < manager_.GetCustomFontCount(); ++i) fonts.push_back(manager_.GetFontInfo(i));
    return fonts;
  }
  kit::CPaintManagerUI manager_;
};

TEST_F(FontTest, ReplaceFontChangesOnlyThatIndex) {
  const auto before = AllFonts();
  ASSERT_EQ(before.size(), 3u);
  // The arguments follow the order of the TFontInfo fields: name, size, then the three flags.
  manager_.ReplaceFont(1, u"Consolas", 16, false, true, false);
  const kit::TFontInfo consolas{u"Consolas", 16, false, true, false};
  EXPECT_EQ(manager_.GetFontInfo(1), consolas);
  EXPECT_EQ(manager_.GetFontInfo(0), before[0]);
  EXPECT_EQ(manager_.GetFontInfo(2), before[2]);
  EXPECT_EQ(manager_.GetCustomFontCount(), 3);
}

// The default font is kept apart from the table. In this skin it starts out equal to Verdana at
// index 2, and replacing it must leave that entry as it was.
TEST_F(FontTest, SetDefaultFontChangesWhatUnnamedIndexesGet) {
  const auto before = AllFonts();
  manager_.SetDefaultFont(u"Segoe UI", 9, true, false, false);
  const kit::TFontInfo segoe{u"Segoe UI", 9, true, false, false};
  EXPECT_EQ(manager_.GetDefaultFontInfo(), segoe);
  EXPECT_EQ(manager_.GetFontInfo(-1), segoe);
  // The count is 3 and the last valid index 2, so index 3 falls back to the default just as -1
  // does.
  EXPECT_EQ(manager_.GetFontInfo(manager_.GetCustomFontCount()), segoe);
  EXPECT_EQ(AllFonts(), before);
}

struct FontIndexCase : testsupport::NamedCase {
  int index;
};

// Builds on FontTest, so the three fonts of the main frame are loaded before each case.
class FontReplaceOutOfRangeTest : public FontTest, public ::testing::WithParamInterface<FontIndexCase> {};

TEST_P(FontReplaceOutOfRangeTest, ChangesNothing) {
  const auto before = AllFonts();
  const kit::TFontInfo defaultBefore = manager_.GetDefaultFontInfo();
  // An index outside the table is ignored: no font is appended at 3, and -1 does not reach the
  // default font, although GetFontInfo(-1) reads it.
  manager_.ReplaceFont(GetParam().index, u"Nowhere", 99, true, true, true);
  EXPECT_EQ(AllFonts(), before);
  EXPECT_EQ(manager_.GetDefaultFontInfo(), defaultBefore);
  EXPECT_EQ(manager_.GetFontInfo(GetParam().index), defaultBefore);
}

INSTANTIATE_TEST_SUITE_P(Indexes, FontReplaceOutOfRangeTest,
                         ::testing::Values(FontIndexCase{"MinusOne", -1}, FontIndexCase{"OnePastTheLast", 3},
                                           FontIndexCase{"Hundred", 100}),
                         testsupport::CaseName());

// ---------------------------------------------------------------------------
// Text table

class TextTableTest : public KitStateTest {};

// An id that is not in the table comes back as it was given, so a test can tell a missing entry
// from an empty text.
std::string Lookup(const char16_t* id) { return U8(kit::CTextResources::LookupText(id)); }

// Loading merges into the table instead of replacing it. The second file overwrites *100 and adds
// *300, while *200 stays from the first, so a partial translation still shows a text there.
TEST_F(TextTableTest, SwitchingLanguageKeepsTextsTheNewFileLacks) {
  ASSERT_TRUE(kit::LoadTextTable(u"Languages\\first.xml"));
  EXPECT_EQ(Lookup(u"*100"), "Save");
  EXPECT_EQ(Lookup(u"*200"), "Only in the first file");
  ASSERT_TRUE(kit::LoadTextTable(u"Languages\\second.xml"));
  EXPECT_EQ(Lookup(u"*100"), "Speichern");
  EXPECT_EQ(Lookup(u"*300"), "Neu");
  EXPECT_EQ(Lookup(u"*200"), "Only in the first file");
}

TEST_F(TextTableTest, EntriesWithoutValueOrIdAndOtherElementsChangeNothing) {
  ASSERT_TRUE(kit::LoadTextTable(u"Languages\\first.xml"));
  // Unusable entries are passed over one by one; they do not make the whole load fail.
  EXPECT_TRUE(kit::LoadTextTable(u"Languages\\incomplete.xml"));
  EXPECT_EQ(Lookup(u"*100"), "Save");
  EXPECT_EQ(Lookup(u"*200"), "Only in the first file");
  EXPECT_EQ(Lookup(u""), "");
}

// Results are compared through lookups, so an id that neither load supplies gives itself both
// times and still counts as equal.
TEST_F(TextTableTest, LoadingTheSameFileTwiceIsLikeLoadingItOnce) {
  const std::vector<const char16_t*> ids = {u"*100", u"*200", u"*300", u"*400"};
  ASSERT_TRUE(kit::LoadTextTable(u"Languages\\second.xml"));
  std::vector<std::string> once;
  for (const char16_t* id : ids) once.push_back(Lookup(id));
  ASSERT_TRUE(kit::LoadTextTable(u"Languages\\second.xml"));
  std::vector<std::string> twice;
  for (const char16_t* id : ids) twice.push_back(Lookup(id));
  EXPECT_EQ(twice, once);
  // Shows that the table was really read. Without it, two loads that stored nothing would also
  // give equal lists.
  EXPECT_EQ(once[0], "Speichern");
}

TEST_F(TextTableTest, ElementAndAttributeNamesIgnoreCase) {
  ASSERT_TRUE(kit::LoadTextTable(u"Languages\\upper.xml"));
  EXPECT_EQ(Lookup(u"*100"), "Enregistrer");
  EXPECT_EQ(Lookup(u"*400"), "Fermer");
}

// Falling back to the id lets plain words pass through a lookup unchanged. The rule holds with an
// empty table and with a loaded one.
TEST_F(TextTableTest, UnknownIdShowsItselfAndEmptyIdGivesEmpty) {
  EXPECT_EQ(Lookup(u"*999"), "*999");
  EXPECT_EQ(Lookup(u""), "");
  ASSERT_TRUE(kit::LoadTextTable(u"Languages\\first.xml"));
  EXPECT_EQ(Lookup(u"*999"), "*999");
  EXPECT_EQ(Lookup(u"Plain words"), "Plain words");
  EXPECT_EQ(Lookup(u""), "");
}

TEST_F(TextTableTest, ResourceTextControlShowsTheLookedUpText) {
  kit::CPaintManagerUI manager;
  ASSERT_NE(BuildInto(manager, kMainFrame), nullptr);
  kit::testing::UiDriver ui(manager);
  auto* localized = ui.Find(u"localized");
  auto* literal = ui.Find(u"literal");
  ASSERT_TRUE(localized->IsResourceText());
  // No table is loaded yet, so the lookup falls back to the id.
  EXPECT_EQ(U8(localized->GetDisplayText()), "*100");

  ASSERT_TRUE(kit::LoadTextTable(u"Languages\\first.xml"));
  EXPECT_EQ(U8(localized->GetDisplayText()), "Save");
  // The control keeps the id as its text and looks up the words when asked for the display text.
  // That is why a later language switch shows without building the skin again.
  EXPECT_EQ(U8(localized->GetText()), "*100");
  // This control has the same text but is not marked as resource text, so it is shown as written
  // even though *100 is now in the table.
  EXPECT_EQ(U8(literal->GetDisplayText()), "*100");

  ASSERT_TRUE(kit::LoadTextTable(u"Languages\\second.xml"));
  EXPECT_EQ(U8(localized->GetDisplayText()), "Speichern");
}

struct BadFileCase : testsupport::NamedCase {
  const char16_t* file;
};

class TextTableBadFileTest : public KitStateTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(TextTableBadFileTest, ReturnsFalseAndChangesNothing) {
  // A good table goes in first, so that a failed load has something it could damage.
  ASSERT_TRUE(kit::LoadTextTable(u"Languages\\first.xml"));
  EXPECT_FALSE(kit::LoadTextTable(GetParam().file));
  EXPECT_EQ(Lookup(u"*100"), "Save");
  EXPECT_EQ(Lookup(u"*200"), "Only in the first file");
}

// The cases are a file that cannot be parsed, a missing one, a folder in place of a file, and a
// missing file whose path goes up and down again.
INSTANTIATE_TEST_SUITE_P(Files, TextTableBadFileTest,
                         ::testing::Values(BadFileCase{"Broken", u"Languages\\broken.xml"},
                                           BadFileCase{"Missing", u"Languages\\missing.xml"},
                                           BadFileCase{"Folder", u"Languages"},
                                           BadFileCase{"MissingBehindDotDot", u"Languages\\..\\Languages\\none.xml"}),
                         testsupport::CaseName());

// The resource path may be given with or without a closing separator.
struct SpellingCase : testsupport::NamedCase {
  const char16_t* ending;
};

class TextTableResourcePathTest : public KitStateTest, public ::testing::WithParamInterface<SpellingCase> {};

TEST_P(TextTableResourcePathTest, LoadsBelowTheResourcePath) {
  // Replaces the path set by the fixture. With the ending "//" the folder becomes ".../skin//",
  // and the table below it must still be found.
  kit::CPaintManagerUI::SetResourcePath(W(KIT_TEST_FIXTURES) + u"/skin" + GetParam().ending);
  ASSERT_TRUE(kit::LoadTextTable(u"Languages\\first.xml"));
  EXPECT_EQ(Lookup(u"*100"), "Save");
}

INSTANTIATE_TEST_SUITE_P(Spellings, TextTableResourcePathTest,
                         ::testing::Values(SpellingCase{"NoSeparator", u""}, SpellingCase{"Slash", u"/"},
                                           SpellingCase{"Backslash", u"\\"}, SpellingCase{"DoubleSlash", u"//"}),
                         testsupport::CaseName());

// A table larger than 4 MiB is refused; exactly 4 MiB is read.
struct SizeCase : testsupport::NamedCase {
  size_t bytes;
  bool loads;
};

class TextTableSizeTest : public KitStateTest, public ::testing::WithParamInterface<SizeCase> {
 protected:
  // Stops before the test body if no temporary folder could be made, since an empty path would
  // place the big file in the working directory.
  void SetUp() override {
    KitStateTest::SetUp();
    ASSERT_FALSE(folder_.empty());
  }
  // A folder of this process's own: the cases run in parallel processes.
  testsupport::ScopedTempFolder temp_{"kit-text-table"};
  // Refers to the path inside temp_, so it must stay declared after temp_ and is valid as long as
  // the fixture is.
  const std::filesystem::path& folder_ = temp_.Path();
};

TEST_P(TextTableSizeTest, OnlyTablesUpToFourMiBAreRead) {
  // The padding goes into an XML comment, so the file stays well formed at either size and only
  // its length decides the result.
  const std::string head = "<Language><Text id=\"*100\" value=\"Big\"/><!--";
  const std::string tail = "--></Language>";
  // Guards the subtraction below. The sizes are unsigned, so a value smaller than head and tail
  // together would wrap round to a huge filler length.
  ASSERT_GT(GetParam().bytes, head.size() + tail.size());
  {
    // The inner block closes the stream at its end, so all bytes are written before the size is
    // checked and the table is loaded.
    std::ofstream out(folder_ / "big.xml", std::ios::binary);
    // Head and tail take 43 and 14 bytes, so the 4194304 byte case gets 4194247 filler characters.
    out << head << std::string(GetParam().bytes - head.size() - tail.size(), 'x') << tail;
  }
  // A write cut short, for instance by a full disk, would otherwise test the wrong size.
  ASSERT_EQ(std::filesystem::file_size(folder_ / "big.xml"), GetParam().bytes);

  // Set before loading, so that a refused table leaves "Before" in place and a loaded one replaces
  // it with "Big".
  kit::CTextResources::SetText(u"*100", u"Before");
  kit::CPaintManagerUI::SetResourcePath(W(folder_.string()));
  EXPECT_EQ(kit::LoadTextTable(u"big.xml"), GetParam().loads);
  EXPECT_EQ(Lookup(u"*100"), GetParam().loads ? "Big" : "Before");
}

INSTANTIATE_TEST_SUITE_P(Sizes, TextTableSizeTest,
                         ::testing::Values(SizeCase{"FourMiBIsRead", 4u * 1024 * 1024, true},
                                           SizeCase{"OneByteMoreIsRefused", 4u * 1024 * 1024 + 1, false}),
                         testsupport::CaseName());

// ---------------------------------------------------------------------------
// Scale

class ScaleTest : public KitStateTest {};

// The scale is shared: a manager that is already open takes the new value as well as one created
// afterwards. At 150 percent, 40 becomes 40 * 150 / 100 = 60.
TEST_F(ScaleTest, ScaleForAllReachesManagersCreatedBeforeAndAfter) {
  kit::CPaintManagerUI before;
  EXPECT_EQ(before.GetScale(), 100);
  kit::CPaintManagerUI::SetScaleForAll(150);
  kit::CPaintManagerUI after;
  EXPECT_EQ(before.GetScale(), 150);
  EXPECT_EQ(after.GetScale(), 150);
  EXPECT_EQ(after.Scale(40), 60);
  EXPECT_EQ(kit::CPaintManagerUI::GetScaleForAll(), 150);
}

// The skin's own sizes are kept and scaled on each request. At 150 percent the window of 400 by
// 300 reports 600 by 450, and the button of 40 by 20 reports 60 by 30.
TEST_F(ScaleTest, InitialSizeAndFixedSizesAreReportedScaled) {
  kit::CPaintManagerUI manager;
  ASSERT_NE(BuildInto(manager, u"<Window size=\"400,300\"><Button name=\"b\" width=\"40\" height=\"20\"/></Window>"),
            nullptr);
  kit::testing::UiDriver ui(manager);
  auto* button = ui.Find(u"b");
  EXPECT_EQ(manager.GetInitialSize(), (kit::Size{400, 300}));
  EXPECT_EQ(button->GetFixedWidth(), 40);

  // Scaling after the skin was built still reports the skin's numbers scaled.
  kit::CPaintManagerUI::SetScaleForAll(150);
  EXPECT_EQ(manager.GetInitialSize(), (kit::Size{600, 450}));
  EXPECT_EQ(button->GetFixedWidth(), 60);
  EXPECT_EQ(button->GetFixedHeight(), 30);

  // And back: the skin's numbers were never overwritten.
  kit::CPaintManagerUI::SetScaleForAll(100);
  EXPECT_EQ(manager.GetInitialSize(), (kit::Size{400, 300}));
  EXPECT_EQ(button->GetFixedWidth(), 40);
}

// Here the scale is set before the build. The result is 600 by 450 as well, so the factor is
// applied once and not a second time to a size already scaled.
TEST_F(ScaleTest, SkinBuiltUnderScaleReportsScaledSizes) {
  kit::CPaintManagerUI::SetScaleForAll(150);
  kit::CPaintManagerUI manager;
  ASSERT_NE(BuildInto(manager, kMainFrame), nullptr);
  EXPECT_EQ(manager.GetInitialSize(), (kit::Size{600, 450}));
}

struct WideScreenCase : testsupport::NamedCase {
  int width;
  // The expected return value of ScaleForWideScreen, true when it raised the scale.
  bool scales;
  int percent;
};

class ScaleWideScreenTest : public KitStateTest, public ::testing::WithParamInterface<WideScreenCase> {};

TEST_P(ScaleWideScreenTest, OnlyScreensWiderThan2560GetOneHundredFifty) {
  kit::ScreenMetrics screen;
  screen.fullScreenClientWidth = GetParam().width;
  // Must come before ScaleForWideScreen, which decides by these metrics. The tests thus do not
  // depend on the real screen.
  kit::CPaintManagerUI::SetScreenMetrics(screen);
  // One manager exists before the call and one is created after it, because the chosen scale has
  // to reach both.
  kit::CPaintManagerUI open;
  EXPECT_EQ(kit::CPaintManagerUI::ScaleForWideScreen(), GetParam().scales);
  kit::CPaintManagerUI later;
  EXPECT_EQ(open.GetScale(), GetParam().percent);
  EXPECT_EQ(later.GetScale(), GetParam().percent);
  EXPECT_EQ(kit::CPaintManagerUI::GetScaleForAll(), GetParam().percent);
}

// 2560 and 2561 stand on either side of the limit: 2560 itself still gets 100 percent, and one
// more gives 150.
INSTANTIATE_TEST_SUITE_P(Widths, ScaleWideScreenTest,
                         ::testing::Values(WideScreenCase{"Width1920", 1920, false, 100},
                                           WideScreenCase{"Width2560", 2560, false, 100},
                                           WideScreenCase{"Width2561", 2561, true, 150},
                                           WideScreenCase{"Width3840", 3840, true, 150}),
                         testsupport::CaseName());

// ---------------------------------------------------------------------------
// Attribute lists

using Pairs = std::vector<std::pair<std::string, std::string>>;

struct AttributeListCase : testsupport::NamedCase {
  const char16_t* list;
  // A vector and not a map, so the order of the pairs is compared and a repeated name would show.
  Pairs expected;
};

class AttributeListTest : public KitStateTest, public ::testing::WithParamInterface<AttributeListCase> {};

TEST_P(AttributeListTest, ParsesPairs) {
  Pairs got;
  for (const auto& [name, value] : kit::ParseAttributeList(GetParam().list)) got.emplace_back(U8(name), U8(value));
  EXPECT_EQ(got, GetParam().expected);
}

// A value ends only at the kind of delimiter that opened it, and parsing stops at a value that
// never ends, keeping the pairs before it. In the last case b opens with the entity and finds no
// second one, so it swallows the rest and c is lost with it.
INSTANTIATE_TEST_SUITE_P(
    Lists, AttributeListTest,
    ::testing::Values(
        AttributeListCase{"EmptyList", u"", {}},
        AttributeListCase{"PlainQuotes", u"name=\"a\" text=\"two words\"", {{"name", "a"}, {"text", "two words"}}},
        AttributeListCase{
            "EntityDelimiters", u"align=&quot;left&quot; text=&quot;x y&quot;", {{"align", "left"}, {"text", "x y"}}},
        AttributeListCase{"MixedDelimiters", u"a=\"1\" b=&quot;2&quot; c=\"3\"", {{"a", "1"}, {"b", "2"}, {"c", "3"}}},
        AttributeListCase{"BlanksAroundEquals", u"  a = \"1\"   b=  \"2\"  ", {{"a", "1"}, {"b", "2"}}},
        AttributeListCase{"TabsAroundEquals", u"a\t=\t\"1\"\tb =\"2\"", {{"a", "1"}, {"b", "2"}}},
        // Inside plain quotes the entity is just text, and the other way round.
        AttributeListCase{"EntityInsidePlainQuotes", u"text=\"say &quot;hi&quot;\"", {{"text", "say &quot;hi&quot;"}}},
        AttributeListCase{"QuotesInsideEntities", u"text=&quot;say \"hi\"&quot;", {{"text", "say \"hi\""}}},
        AttributeListCase{"UnterminatedPlainValue", u"a=\"1\" b=\"never closed", {{"a", "1"}}},
        AttributeListCase{"UnterminatedEntityValue", u"a=&quot;1&quot; b=&quot;never closed", {{"a", "1"}}},
        AttributeListCase{"DelimitersDoNotPairAcrossKinds", u"a=\"1\" b=&quot;2\" c=\"3\"", {{"a", "1"}}}),
    testsupport::CaseName());

class AttributeListApplyTest : public KitStateTest {};

TEST_F(AttributeListApplyTest, EachPairSetsItsAttribute) {
  // A control can take attributes without a manager or a parent. It lives on the stack because no
  // tree takes it over.
  kit::CButtonUI button;
  button.ApplyAttributeList(u"name=&quot;ok&quot; text=\"OK\" bkcolor=&quot;#FF112233&quot; visible=\"false\"");
  EXPECT_EQ(U8(button.GetName()), "ok");
  EXPECT_EQ(U8(button.GetText()), "OK");
  EXPECT_EQ(button.GetBkColor(), 0xFF112233u);
  EXPECT_FALSE(button.IsVisible());
}

// ---------------------------------------------------------------------------
// Program paths

struct NativeCase : testsupport::NamedCase {
  const char16_t* program;
  // The expected path with forward slashes. Upper and lower case must stay as they were given.
  const char* native;
};

class PathNativeTest : public KitStateTest, public ::testing::WithParamInterface<NativeCase> {};

// A run of separators in any mix becomes one slash, so a slash after a backslash does not count as
// two levels. Blanks and brackets in file names pass through untouched.
TEST_P(PathNativeTest, MapsBackslashesAndFoldsDoubledSeparators) {
  EXPECT_EQ(platform::NativePath(GetParam().program).string(), GetParam().native);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PathNativeTest,
    ::testing::Values(NativeCase{"Backslashes", u"Languages\\English.xml", "Languages/English.xml"},
                      NativeCase{"DoubledSeparators", u"skin\\\\XML//Main_Frame.XML", "skin/XML/Main_Frame.XML"},
                      NativeCase{"MixedRuns", u"/opt/Tool\\/Skin\\\\\\Pic.PNG", "/opt/Tool/Skin/Pic.PNG"},
                      NativeCase{"BlanksAndBrackets", u"Macros\\My Macro (2).mcr", "Macros/My Macro (2).mcr"},
                      NativeCase{"Plain", u"plain", "plain"}),
    testsupport::CaseName());

// There is no field for the result, because all cases must end in the same path.
struct JoinCase : testsupport::NamedCase {
  const char16_t* folder;
  const char16_t* file;
};

class PathJoinTest : public KitStateTest, public ::testing::WithParamInterface<JoinCase> {};

TEST_P(PathJoinTest, PutsExactlyOneSeparatorBetween) {
  const std::string joined = U8(platform::JoinPath(GetParam().folder, GetParam().file));
  // For these names the length must be 4 + 1 + 8 = 13. The check is fatal because the lines below
  // index and cut the string at fixed places.
  ASSERT_EQ(joined.size(), std::string("/res").size() + 1 + std::string("Lang.xml").size()) << joined;
  EXPECT_EQ(joined.substr(0, 4), "/res") << joined;
  // Either separator is accepted, since JoinPath may keep the one it was given. The last check
  // shows that both lead to the same native path.
  EXPECT_TRUE(joined[4] == '/' || joined[4] == '\\') << joined;
  EXPECT_EQ(joined.substr(5), "Lang.xml") << joined;
  EXPECT_EQ(platform::NativePath(base::CWideString::FromUtf8(joined).Str()).string(), "/res/Lang.xml");
}

INSTANTIATE_TEST_SUITE_P(Joins, PathJoinTest,
                         ::testing::Values(JoinCase{"NoSeparator", u"/res", u"Lang.xml"},
                                           JoinCase{"SlashOnFolder", u"/res/", u"Lang.xml"},
                                           JoinCase{"BackslashOnFolder", u"/res\\", u"Lang.xml"},
                                           JoinCase{"BackslashOnName", u"/res", u"\\Lang.xml"},
                                           JoinCase{"SlashOnName", u"/res", u"/Lang.xml"},
                                           JoinCase{"SlashOnBoth", u"/res/", u"/Lang.xml"},
                                           JoinCase{"BackslashOnBoth", u"/res\\", u"\\Lang.xml"},
                                           JoinCase{"SlashThenBackslash", u"/res/", u"\\Lang.xml"}),
                         testsupport::CaseName());

class PathJoinEmptyTest : public KitStateTest {};

// A separator put in front of the name would turn a relative path into an absolute one. The
// backslash inside the name stays, since joining does not convert separators.
TEST_F(PathJoinEmptyTest, EmptyFolderGivesTheNameAlone) {
  EXPECT_EQ(U8(platform::JoinPath(u"", u"Languages\\a.xml")), "Languages\\a.xml");
}

}  // namespace
