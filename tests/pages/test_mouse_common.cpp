// The controls the five mouse pages share, over every mouse family, on the
// real page layouts: tab looks, icon hover, DPI value texts and colours, the
// export and import dialogs, preset paths, the button count and the Windows
// pointer panel (against the platform's in-memory pointer store).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "device/ColourWord.h"
#include "device/SettingsBuffers.h"
#include "input/PointerSettings.h"
#include "kit/Container.h"
#include "kit/Controls.h"
#include "kit/SkinBuilder.h"
#include "kit/testing/UiDriver.h"
#include "pages/MouseCommon.h"
#include "platform/FileDialogs.h"
#include "platform/PointerStore.h"
#include "tests/support/KitState.h"
#include "tests/support/NamedCases.h"
#include "tests/support/ScopedUserFolders.h"

namespace {

using base::CWideString;
using kit::testing::ModalAnswers;
using kit::testing::NotificationRecorder;
using kit::testing::ScopedListener;
using kit::testing::UiDriver;
using pages::MousePageControls;
using pages::TabLabel;

// A window holding one mouse page the way the main window holds it: the page
// layout (a file of the skin, or inline markup) in the page area, every
// program tag inside it a plain container.
class MousePageHost : public kit::WindowImplBase {
 public:
  // The layout is kept because it is needed later than construction: Create loads the skin below,
  // and CreateCustomControl then builds the page from this text when it meets the Host tag.
  explicit MousePageHost(CWideString layout) : layout_(std::move(layout)) {}
  CWideString GetWindowClassName() const override { return u"MousePageHost"; }
  // Called for each tag the kit does not know itself. The Host tag gets the page layout built into
  // it, with this window passed as the builder's callback, so the program's own tags nested in the
  // page come back here and end as empty vertical containers. That keeps the page's geometry
  // without the windows' own classes.
  kit::CControlUI* CreateCustomControl(const CWideString& tag) override {
    auto* container = new kit::CVerticalLayoutUI;
    if (tag == u"Host") {
      kit::CSkinBuilder builder;
      builder.Create(layout_, u"", this, &paintManager_, container);
      // A layout error is recorded as a test failure without stopping, because the kit is in the
      // middle of creating the window and still needs a container back.
      if (builder.HasError()) ADD_FAILURE() << builder.GetLastError().Describe().ToUtf8();
    }
    return container;
  }
  void Destroy() { DestroyWindow(); }

 protected:
  // This returns markup in place of a file name, so the host needs no skin file of its own. The
  // size matches the one SetUpHost passes to Create, and the name host_root lets a test hide the
  // whole page from outside.
  CWideString GetSkinFileName() const override {
    return u"<Window size=\"1310,657\"><VerticalLayout name=\"host_root\"><Host/></VerticalLayout></Window>";
  }

 private:
  CWideString layout_;
};

// Each mouse family, with what it counts and sends its own way.
struct FamilyCase : testsupport::NamedCase {
  DeviceFamily family;
  int32_t currentDpiOfLevel1;  // `currentDpi` while DPI level 1 is active
  int32_t dpiCountOfItem0;     // `dpiCount` of the DPI count combo's first item
  int32_t exportOp;
  int32_t importOp;
};

// One row per family, shared by the suites that run over each mouse. The N8 families count the
// active DPI level from 1 and the T2W pair from 0, while the count combo's first item stands for 1
// on the N8 families and 2 on the T2W pair. So level 3 is sent as 3 for N8PA and as 2 for T2W.
const auto kFamilyCases = ::testing::Values(FamilyCase{"N8PA", DeviceFamily::N8PA, 1, 1, 10, 11},
                                            FamilyCase{"N8PC", DeviceFamily::N8PC, 1, 1, 10, 11},
                                            FamilyCase{"N8RB", DeviceFamily::N8RB, 1, 1, 10, 11},
                                            FamilyCase{"T2W", DeviceFamily::T2W, 0, 2, 2, 3},
                                            FamilyCase{"T2W_Driver", DeviceFamily::T2W_Driver, 0, 2, 2, 3});

// The kit, the user's folders and the pointer store as a fresh program has
// them; a page host per test.
class MousePageFixture {
 protected:
  // Builds everything a test needs, in dependency order: folders, kit and platform state first,
  // then the window with the page, then the driver and the shared controls that work on that
  // window. An empty layout means the family's real page layout, any other text is used as inline
  // markup. Suites with their own markup call this from the test body.
  void SetUpHost(DeviceFamily family, const CWideString& layout = {}) {
    family_ = family;
    folders_.emplace("mouse-common", true);
    testsupport::ResetKitScreen(CWideString::FromUtf8(KELVORIN_SKIN_DIR));
    testsupport::ResetLanguage();
    // These platform switches and the settings buffers are process-wide, so a test would leak them
    // into the next one. Pointer writes must be turned to the in-memory store before any control
    // can handle a click, or a test would change the pointer settings of the machine it runs on.
    // TearDownHost turns both switches back.
    platform::EnableDisplayPointerControl(false);
    platform::UsePointerStoreInMemory(true);
    platform::ClearSystemParameterCallLog();
    ResetAllSettingsBuffers();
    host_ = std::make_unique<MousePageHost>(layout.IsEmpty() ? CWideString(Family(family).pageLayout) : layout);
    host_->Create(0, u"mouse page", kit::WS_POPUP, 0, 0, 0, 1310, 657);
    driver_.emplace(*host_);
    MousePageControls::Hooks hooks;
    // The hook keeps the operation code and drops the path. Since writes_ is filled only here, an
    // empty writes_ at the end of a test means that the shared controls asked for no device write
    // through the hook.
    hooks.sendWrite = [this](int32_t op, const CWideString&) { writes_.push_back(op); };
    controls_.emplace(host_->GetPaintManager(), family, host_.get(), std::move(hooks));
    // Bind comes last because it reads the finished page: the report-rate images and the
    // single-profile state are taken from the controls that exist at this moment. A test that
    // changes such a control afterwards has to bind again.
    controls_->Bind();
  }
  // Undoes SetUpHost from the top down. The controls and the driver were built on the host's
  // window and paint manager, so they go before it, and the folders go last, after everything that
  // might still use them.
  void TearDownHost() {
    controls_.reset();
    driver_.reset();
    // The host may be missing when a test body stopped before SetUpHost, and its window may
    // already be closed, so both are checked before the window is destroyed.
    if (host_ && host_->IsWindow()) host_->Destroy();
    host_.reset();
    ResetAllSettingsBuffers();
    platform::UsePointerStoreInMemory(false);
    platform::EnableDisplayPointerControl(true);
    testsupport::ResetKitScreen();
    folders_.reset();
  }

  // Layout names carry the family's code as a suffix, because the pages share one paint manager in
  // the program. The base mouse_system_speed becomes mouse_system_speed_T2W_Driver on that page,
  // so one test body can serve every family.
  CWideString Name(std::u16string_view base) const { return controls_->Name(base); }
  template <typename T = kit::CControlUI>
  T* Get(std::u16string_view base) const {
    return driver_->Get<T>(Name(base));
  }
  // Selects every tab that hides the control, so a person could reach it.
  void Reveal(const CWideString& name) {
    // A failed assertion here ends this helper but not the calling test, which carries on with the
    // failure recorded.
    kit::CControlUI* child = driver_->Find(name);
    ASSERT_NE(child, nullptr) << name.ToUtf8();
    // The two pointers climb together, so whenever the parent is a tab layout, the child is the
    // tab page that holds the wanted control, and its index is the tab to select. Passing the
    // control itself would fail for anything nested deeper than one level. Climbing to the root
    // also covers tab layouts inside other tab layouts.
    for (kit::CControlUI* parent = child->GetParent(); parent != nullptr; child = parent, parent = parent->GetParent()) {
      if (auto* tabs = dynamic_cast<kit::CTabLayoutUI*>(parent)) tabs->SelectTab(tabs->GetItemIndex(child));
    }
    driver_->Pump();
  }
  // Passes the page's notifications to the shared controls, as a page does.
  ScopedListener Listen() {
    // Without this listener a click or drag still moves the kit's controls, but no notification
    // reaches the shared controls and nothing under test runs. The caller has to keep the result
    // in a local variable for as long as it drives the page. The lambda holds this fixture, so the
    // listener must not outlive the test body.
    return ScopedListener(host_->GetPaintManager(), [this](kit::TNotifyUI& msg) { controls_->Handle(msg); });
  }

  DeviceFamily family_ = DeviceFamily::N8PA;
  // These members are optionals and a unique pointer so that SetUpHost can create them, and
  // TearDownHost drop them, in a chosen order instead of at the fixture's construction and
  // destruction.
  std::optional<testsupport::ScopedUserFolders> folders_;
  std::unique_ptr<MousePageHost> host_;
  std::optional<UiDriver> driver_;
  std::optional<MousePageControls> controls_;
  // Operation codes sent through the hook, in the order they were sent.
  std::vector<int32_t> writes_;
};

// The fixture part is not a test class itself, so it can be combined here with TestWithParam, and
// elsewhere with a plain Test, without ending up with two Test bases.
class MouseCommonTest : public MousePageFixture, public ::testing::TestWithParam<FamilyCase> {
 protected:
  void SetUp() override { SetUpHost(GetParam().family); }
  void TearDown() override { TearDownHost(); }
};

INSTANTIATE_TEST_SUITE_P(Families, MouseCommonTest, kFamilyCases, testsupport::CaseName());

// --- Family data ----------------------------------------------------------------

TEST(MouseFamilies, EveryMouseFamilyHasItsRecord) {
  // The list is written out by hand, so a new mouse family has to be added here as well. Comparing
  // the record's own family field catches a record filed under the wrong family, not just a
  // missing one.
  for (DeviceFamily family : {DeviceFamily::T2W, DeviceFamily::T2W_Driver, DeviceFamily::N8PA, DeviceFamily::N8PC,
                              DeviceFamily::N8RB}) {
    EXPECT_EQ(pages::MouseFamily(family).family, family);
  }
}

// The export and import codes are the ones each group's page handles.
TEST(MouseFamilies, ExportAndImportAreTheGroupsOwnOperations) {
  // This ties the records to the enums the pages use. The numbers behind them, 2 and 3 here
  // against 10 and 11 for the N8 group, are pinned by ExportImportRequestTest through
  // kFamilyCases.
  for (DeviceFamily family : {DeviceFamily::T2W, DeviceFamily::T2W_Driver}) {
    EXPECT_EQ(pages::MouseFamily(family).exportOperation, static_cast<int32_t>(pages::T2WOp::Export));
    EXPECT_EQ(pages::MouseFamily(family).importOperation, static_cast<int32_t>(pages::T2WOp::Import));
  }
  for (DeviceFamily family : {DeviceFamily::N8PA, DeviceFamily::N8PC, DeviceFamily::N8RB}) {
    EXPECT_EQ(pages::MouseFamily(family).exportOperation, static_cast<int32_t>(pages::N8PxOp::Export));
    EXPECT_EQ(pages::MouseFamily(family).importOperation, static_cast<int32_t>(pages::N8PxOp::Import));
  }
}

// The keyboard has no mouse controls: asking for its record is a programming error.
TEST(MouseFamiliesDeathTest, TheKeyboardHasNoRecord) {
  // The threadsafe style runs the test program again for the dying statement instead of only
  // forking, which matters when the process may already have other threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The expected text is a regular expression, hence the escaped brackets around the family's
  // name. The cast discards the returned record, which the test has no use for.
  EXPECT_DEATH((void)pages::MouseFamily(DeviceFamily::R4K), "family 0 \\(R4K\\) has no entry here");
}

// --- Preset paths -----------------------------------------------------------------

struct PresetCase : testsupport::NamedCase {
  DeviceFamily family;
  int index;
  const char16_t* path;  // none: no preset of that index
};

class PresetPathTest : public ::testing::TestWithParam<PresetCase> {
 protected:
  // AppFolder is a global that the test body changes, so it is emptied here for the tests that
  // follow.
  void TearDown() override { AppFolder = CWideString(); }
};

TEST_P(PresetPathTest, IsTheProgramFolderAndTheFamilysPresetName) {
  const PresetCase& c = GetParam();
  AppFolder = u"C:\\Kelvorin\\";
  // The index counts from 0 while the file names count from 1, so index 2 gives the name ending in
  // Cfg3. The folder and the name are simply joined, which is why AppFolder is set with its
  // closing backslash.
  const auto path = pages::PresetPath(c.family, c.index);
  if (c.path == nullptr) {
    EXPECT_FALSE(path.has_value());
  } else {
    // The fatal check is needed because the next line dereferences the path.
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(path->Str(), c.path);
  }
}

// Valid indexes are 0 to 2, and the rows just outside, -1 and 3, must give no path. The keyboard
// row uses the valid index 0, so there it is the family and not the index that leads to the empty
// result.
INSTANTIATE_TEST_SUITE_P(
    Presets, PresetPathTest,
    ::testing::Values(PresetCase{"N8PA_First", DeviceFamily::N8PA, 0, u"C:\\Kelvorin\\VMQTN8PABData_Cfg1.bin"},
                      PresetCase{"N8PC_Third", DeviceFamily::N8PC, 2, u"C:\\Kelvorin\\VMQTN8PCBData_Cfg3.bin"},
                      PresetCase{"N8RB_Second", DeviceFamily::N8RB, 1, u"C:\\Kelvorin\\VMQTN8Px005AData_Cfg2.bin"},
                      PresetCase{"T2W_First", DeviceFamily::T2W, 0, u"C:\\Kelvorin\\VMQTT2wData_Cfg1.bin"},
                      PresetCase{"T2W_Driver_Third", DeviceFamily::T2W_Driver, 2,
                                 u"C:\\Kelvorin\\Driver_VMQTT2wData_Cfg3.bin"},
                      PresetCase{"IndexBelowRange", DeviceFamily::N8PA, -1, nullptr},
                      PresetCase{"IndexAboveRange", DeviceFamily::T2W, 3, nullptr},
                      PresetCase{"KeyboardHasNone", DeviceFamily::R4K, 0, nullptr}),
    testsupport::CaseName());

// --- DPI value texts ----------------------------------------------------------------

struct DpiTextsCase : testsupport::NamedCase {
  const char16_t* list;
  // The least number of texts wanted, not a limit: a shorter list is filled up with "0" and a
  // longer one is returned whole.
  int positions;
  std::vector<std::u16string> texts;
};

class DpiValueTextsTest : public ::testing::TestWithParam<DpiTextsCase> {};

// An entry counts only once a comma follows it. For "100,200,300" with 2 positions the result is
// "100" and "200", and the 300 is dropped. For "400" with 2 positions no entry is complete, so
// both texts are padding. An empty piece between two commas is kept, because dropping it would
// shift every later text to the wrong slider position.
TEST_P(DpiValueTextsTest, TakesEveryPieceBeforeACommaThenPadsWithZero) {
  const DpiTextsCase& c = GetParam();
  std::vector<std::u16string> texts;
  for (const CWideString& t : pages::ParseDpiValueTexts(c.list, c.positions)) texts.push_back(t.Str());
  EXPECT_EQ(texts, c.texts);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, DpiValueTextsTest,
    ::testing::Values(DpiTextsCase{"CommaAfterEveryEntry", u"100,200,300,", 3, {u"100", u"200", u"300"}},
                      DpiTextsCase{"TextAfterLastCommaDropped", u"100,200,300", 2, {u"100", u"200"}},
                      DpiTextsCase{"PaddedToTheSliderRange", u"100,200,", 4, {u"100", u"200", u"0", u"0"}},
                      DpiTextsCase{"EmptyPiecesKept", u"100,,300,", 3, {u"100", u"", u"300"}},
                      DpiTextsCase{"NoCommaGivesOnlyPadding", u"400", 2, {u"0", u"0"}},
                      DpiTextsCase{"EmptyListGivesOnlyPadding", u"", 1, {u"0"}},
                      DpiTextsCase{"LongerListNotShortened", u"1,2,3,4,", 2, {u"1", u"2", u"3", u"4"}}),
    testsupport::CaseName());

TEST_P(MouseCommonTest, LayoutDpiListCoversTheSliderAndMatchesTheShownText) {
  const auto* slider = Get<kit::CSliderUI>(u"result_DPI1_slider");
  const auto& texts = controls_->DpiValueTexts();
  // One text is needed for each slider position, both ends included, hence the plus one. The check
  // is fatal because the slider's value is used as an index right after it. That index is the
  // value itself, with no minimum subtracted, so the list lines up with a slider that starts at 0.
  ASSERT_EQ(static_cast<int>(texts.size()), slider->GetMaxValue() - slider->GetMinValue() + 1);
  // The layout shows level 1's start position with its text.
  EXPECT_EQ(texts[static_cast<size_t>(slider->GetValue())].Str(), driver_->Text(Name(u"result_DPI1_edit")).Str());
  EXPECT_EQ(texts.front().Str(), u"100");
}

TEST_P(MouseCommonTest, DraggingADpiSliderShowsThePositionsText) {
  auto listener = Listen();
  // The slider lies on a tab that may be hidden, and the driver works the page as a person would,
  // so its tab is brought up first.
  Reveal(Name(u"result_DPI2_slider"));
  ASSERT_TRUE(driver_->DragSlider(Name(u"result_DPI2_slider"), 10));
  EXPECT_EQ(driver_->Text(Name(u"result_DPI2_edit")).Str(), controls_->DpiValueTexts()[10].Str());
  // The line above only shows that the edit and the list agree. This one pins the list itself:
  // position 0 is "100" and position 10 is "1100".
  EXPECT_EQ(driver_->Text(Name(u"result_DPI2_edit")).Str(), u"1100");
  EXPECT_TRUE(writes_.empty());
}

TEST_P(MouseCommonTest, ASliderPositionOutsideTheListLeavesTheText) {
  auto listener = Listen();
  // The slider is widened after Bind has run, so the list keeps its original length and positions
  // beyond it can be reached.
  auto* slider = Get<kit::CSliderUI>(u"result_DPI3_slider");
  const int listSize = static_cast<int>(controls_->DpiValueTexts().size());
  // A layout whose slider reaches past its list.
  slider->SetMaxValue(listSize + 20);
  Reveal(Name(u"result_DPI3_slider"));
  // Position 5 first puts a known text, "600", into the edit, so that the later checks can tell an
  // untouched text from a rewritten one.
  ASSERT_TRUE(driver_->DragSlider(Name(u"result_DPI3_slider"), 5, 1));
  ASSERT_EQ(driver_->Text(Name(u"result_DPI3_edit")).Str(), u"600");
  ASSERT_TRUE(driver_->DragSlider(Name(u"result_DPI3_slider"), listSize + 10, 1));
  // Shows that the drag really took place. Without this check the unchanged text could simply mean
  // that the slider had not moved.
  EXPECT_EQ(slider->GetValue(), listSize + 10);
  EXPECT_EQ(driver_->Text(Name(u"result_DPI3_edit")).Str(), u"600");
  // The lower side is tried by a direct call, since dragging cannot take the slider below its
  // minimum. The result false says that no text was shown. Levels count from 1 here, as they do in
  // the control names.
  EXPECT_FALSE(controls_->ShowDpiValueText(3, -1));
  EXPECT_EQ(driver_->Text(Name(u"result_DPI3_edit")).Str(), u"600");
}

// --- DPI level counting -------------------------------------------------------------

class DpiCountingTest : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(DpiCountingTest, FollowsTheFamilysIndexBase) {
  const FamilyCase& c = GetParam();
  // The counting rules depend only on the family, so an empty paint manager and no host window are
  // enough.
  kit::CPaintManagerUI manager;
  const MousePageControls controls(manager, c.family, nullptr);
  for (int32_t level = 1; level <= 7; ++level) {
    // For level 3 this is 1 + 3 - 1 = 3 on an N8 family and 0 + 3 - 1 = 2 on the T2W pair.
    const int32_t current = c.currentDpiOfLevel1 + level - 1;
    EXPECT_EQ(controls.CurrentDpiOfLevel(level), current);
    EXPECT_TRUE(controls.IsActiveDpiLevel(level, current));
    EXPECT_FALSE(controls.IsActiveDpiLevel(level, current + 1));
  }
  // Items count from 0 in each family and only the count of the first one differs: item 5 means 6
  // levels on N8PA and 7 on T2W. ItemOfDpiCount is the way back, so a T2W count of 4 is item 2.
  EXPECT_EQ(controls.DpiCountOfItem(0), c.dpiCountOfItem0);
  EXPECT_EQ(controls.DpiCountOfItem(5), c.dpiCountOfItem0 + 5);
  EXPECT_EQ(controls.ItemOfDpiCount(c.dpiCountOfItem0 + 2), 2);
}

INSTANTIATE_TEST_SUITE_P(Families, DpiCountingTest, kFamilyCases, testsupport::CaseName());

// --- DPI colours ---------------------------------------------------------------------

// Seven DPI levels in the family's table; level 3 is 0x12, 0x34, 0x56.
void FillDpiTable(DeviceFamily family) {
  // VisitBuffers hands over the family's own buffer type, so the lambda is compiled once per type.
  // The requires test drops the body for buffers without a DPI table, which would otherwise not
  // compile.
  VisitBuffers(family, [](auto& buffers) {
    if constexpr (requires { buffers.dpiTable; }) {
      using Level = typename std::decay_t<decltype(buffers.dpiTable)>::value_type::element_type;
      buffers.dpiTable.clear();
      // Each level gets its own object. The table holds shared pointers, so repeating one object
      // would make the colour set below appear on all seven levels. The new levels start with zero
      // channels, which a later check on a neighbouring level relies on.
      for (size_t i = 0; i < kDpiLevelCount; ++i) buffers.dpiTable.push_back(std::make_shared<Level>());
      // Levels count from 1 and the table from 0, so level 3 is entry 2.
      buffers.dpiTable[2]->red = 0x12;
      buffers.dpiTable[2]->green = 0x34;
      buffers.dpiTable[2]->blue = 0x56;
    }
  });
}

// The index counts from 0, one less than the level. Both branches return ColourChannels because
// every buffer type has to give the visitor the same result type. A missing entry makes at()
// throw, which fails the test instead of reading past the table.
ColourChannels DpiColour(DeviceFamily family, size_t index) {
  return VisitBuffers(family, [&](auto& buffers) {
    if constexpr (requires { buffers.dpiTable; }) {
      const auto& e = *buffers.dpiTable.at(index);
      return ColourChannels{static_cast<uint8_t>(e.red), static_cast<uint8_t>(e.green), static_cast<uint8_t>(e.blue)};
    } else {
      return ColourChannels{};
    }
  });
}

TEST_P(MouseCommonTest, PickedDpiColourIsStoredShownAndWritten) {
  FillDpiTable(family_);
  std::string shown;
  ModalAnswers answers;
  // The answer has to be queued before the picker is asked for, because the modal dialog opens and
  // closes inside PickDpiColour. The lambda runs while it is open, which is the one moment its
  // edit fields can be read.
  answers.Add(u"ColorPicker", [&](UiDriver& d, kit::CWindowWnd&) {
    shown = d.Text(u"r_edit").ToUtf8() + "," + d.Text(u"g_edit").ToUtf8() + "," + d.Text(u"b_edit").ToUtf8();
    // Only red is replaced, so the stored result also proves that green and blue are carried
    // through the dialog unchanged.
    d.Replace(u"r_edit", u"200");
    d.Click(u"okbtn");
  });
  ASSERT_TRUE(controls_->PickDpiColour(3));
  // The dialog starts from the stored colour in decimal: 0x12, 0x34 and 0x56 are 18, 52 and 86.
  EXPECT_EQ(shown, "18,52,86");
  EXPECT_EQ(DpiColour(family_, 2), (ColourChannels{200, 0x34, 0x56}));
  EXPECT_EQ(driver_->BkColor(Name(u"result_DPI3_color")), PackColourWord(200, 0x34, 0x56));
  // The level next to it must keep its zero colour, which catches an index that is off by one.
  EXPECT_EQ(DpiColour(family_, 1), ColourChannels{});
}

TEST_P(MouseCommonTest, CancelledDpiColourChangesAndWritesNothing) {
  FillDpiTable(family_);
  // Taken before the dialog opens, because filling the table does not repaint the page: the colour
  // shown is still the layout's.
  const kit::Color before = driver_->BkColor(Name(u"result_DPI3_color"));
  ModalAnswers answers;
  answers.Add(u"ColorPicker", [](UiDriver& d, kit::CWindowWnd&) {
    d.Replace(u"r_edit", u"200");
    d.Click(u"cancelbtn");
  });
  EXPECT_FALSE(controls_->PickDpiColour(3));
  // Proves that the picker did open and was answered. Otherwise the false result could just as
  // well come from a picker that was never shown.
  EXPECT_EQ(answers.Pending(), 0u);
  EXPECT_EQ(DpiColour(family_, 2), (ColourChannels{0x12, 0x34, 0x56}));
  EXPECT_EQ(driver_->BkColor(Name(u"result_DPI3_color")), before);
}

TEST_P(MouseCommonTest, DpiColourOfALevelTheTableLacksOpensNoPicker) {
  ModalAnswers answers;
  // The table has no levels yet at this point, so even an ordinary level is refused. Once it is
  // filled, 8 and 0 are the values just outside levels 1 to 7.
  EXPECT_FALSE(controls_->PickDpiColour(3));
  FillDpiTable(family_);
  EXPECT_FALSE(controls_->PickDpiColour(8));
  EXPECT_FALSE(controls_->PickDpiColour(0));
  EXPECT_TRUE(answers.Seen().empty());
}

// --- Tab looks ------------------------------------------------------------------------

TEST_P(MouseCommonTest, SelectedAndNormalTabLooks) {
  // The expected looks are read from the page's own layout, so the test holds for every family's
  // images. The two fatal checks below make sure that normal and selected differ, since otherwise
  // the later comparisons would prove nothing.
  auto* macros = Get<kit::CButtonUI>(u"macro_manager");
  const CWideString normal = macros->GetNormalImage();
  const CWideString pushed = macros->GetPushedImage();
  const kit::Color normalColour = Get<kit::CButtonUI>(u"profile1")->GetTextColor();
  const kit::Color selectedColour = Get<kit::CButtonUI>(u"profile1")->GetPushedTextColor();
  ASSERT_NE(normal, pushed);
  ASSERT_NE(normalColour, selectedColour);

  // ShowSelected only adds a look. Selecting the second profile label leaves the macro label
  // selected, so whoever changes the selection has to call ResetTabImages first.
  controls_->ShowSelected(TabLabel::Macros);
  controls_->ShowSelected(TabLabel::Profile2);
  EXPECT_EQ(macros->GetNormalImage(), pushed);
  EXPECT_EQ(macros->GetFont(), 4);
  EXPECT_EQ(macros->GetTextColor(), selectedColour);

  controls_->ResetTabImages();
  for (std::u16string_view label : {u"macro_manager", u"profile2", u"profile1", u"advanced_Settings", u"led_Settings"}) {
    auto* button = Get<kit::CButtonUI>(label);
    EXPECT_EQ(button->GetNormalImage(), normal) << Name(label).ToUtf8();
    EXPECT_EQ(button->GetFont(), 3) << Name(label).ToUtf8();
    EXPECT_EQ(button->GetTextColor(), normalColour) << Name(label).ToUtf8();
  }

  // The LED and single profile labels' own looks: pushed image, the colour kept.
  controls_->ShowPushedImage(TabLabel::Led, true);
  auto* led = Get<kit::CButtonUI>(u"led_Settings");
  EXPECT_EQ(led->GetNormalImage(), pushed);
  EXPECT_EQ(led->GetFont(), 4);
  // This is where ShowPushedImage differs from ShowSelected: the image and font 4 are the selected
  // ones, but the text keeps its normal colour.
  EXPECT_EQ(led->GetTextColor(), normalColour);
  controls_->ShowPushedImage(TabLabel::Advanced, false);
  EXPECT_EQ(Get<kit::CButtonUI>(u"advanced_Settings")->GetFont(), 3);
}

// A plain tab label of a family, the tab its click shows and, when the tab
// holds a named control, one that shows the right tab came up.
struct TabClickCase : testsupport::NamedCase {
  DeviceFamily family;
  TabLabel label;
  std::u16string_view labelBase;
  int tab;
  std::u16string_view inTab;  // empty: the tab holds a panel only
};

class TabClickTest : public MousePageFixture, public ::testing::TestWithParam<TabClickCase> {
 protected:
  void SetUp() override { SetUpHost(GetParam().family); }
  void TearDown() override { TearDownHost(); }
};

// Not every page has all of these labels: the T2W_Driver page lacks the rapid-fire one. The test
// therefore looks each label up before it checks it.
constexpr std::u16string_view kPlainTabLabels[] = {u"macro_manager", u"advanced_Settings", u"led_Settings",
                                                    u"fire_macro_Settings"};

TEST_P(TabClickTest, ShowsItsTabAndOnlyItselfSelected) {
  const TabClickCase& c = GetParam();
  auto* tabs = Get<kit::CTabLayoutUI>(u"Setting_switch");
  auto* profile1 = Get<kit::CButtonUI>(u"profile1");
  const kit::Color normalColour = profile1->GetTextColor();
  const kit::Color selectedColour = profile1->GetPushedTextColor();
  auto* clicked = Get<kit::CButtonUI>(c.labelBase);
  const CWideString normalImage = clicked->GetNormalImage();
  const CWideString pushedImage = clicked->GetPushedImage();
  ASSERT_NE(normalImage, pushedImage);
  // The wanted tab must not be showing already, or a click that did nothing would pass.
  ASSERT_NE(tabs->GetCurSel(), c.tab);
  // Another label and a profile label were selected before.
  controls_->ShowSelected(TabLabel::Profile1);
  // The label selected beforehand must not be the one about to be clicked, so the macro case uses
  // the advanced label instead. The click then has to clear a look as well as set one.
  controls_->ShowSelected(c.label == TabLabel::Macros ? TabLabel::Advanced : TabLabel::Macros);
  auto listener = Listen();

  ASSERT_TRUE(driver_->Click(Name(c.labelBase)));
  driver_->Pump();

  EXPECT_EQ(tabs->GetCurSel(), c.tab);
  if (!c.inTab.empty()) {
    // The marker climbs through its parents until it meets the shown tab or runs out. Ending on
    // null means the control sits on some other tab, so the tab number is right but the content
    // behind it is not.
    const kit::CControlUI* shown = tabs->GetItemAt(c.tab);
    kit::CControlUI* marker = Get(c.inTab);
    while (marker != nullptr && marker != shown) marker = marker->GetParent();
    EXPECT_EQ(marker, shown) << Name(c.inTab).ToUtf8() << " is not on the shown tab";
  }
  EXPECT_EQ(clicked->GetNormalImage(), pushedImage);
  EXPECT_EQ(clicked->GetFont(), 4);
  EXPECT_EQ(clicked->GetTextColor(), selectedColour);
  // The profile labels are on every page tested here. The plain labels are added when they exist
  // and are not the one that was clicked.
  std::vector<std::u16string_view> others = {u"profile1", u"profile2"};
  for (std::u16string_view label : kPlainTabLabels) {
    if (label != c.labelBase && driver_->Find(Name(label)) != nullptr) others.push_back(label);
  }
  for (std::u16string_view label : others) {
    auto* button = Get<kit::CButtonUI>(label);
    EXPECT_EQ(button->GetNormalImage(), normalImage) << Name(label).ToUtf8();
    EXPECT_EQ(button->GetFont(), 3) << Name(label).ToUtf8();
    EXPECT_EQ(button->GetTextColor(), normalColour) << Name(label).ToUtf8();
  }
  EXPECT_TRUE(writes_.empty());
}

// The N8PA page opens its LED label's tab itself (it depends on the mouse).
INSTANTIATE_TEST_SUITE_P(
    Labels, TabClickTest,
    ::testing::Values(
        TabClickCase{"N8PA_Macros", DeviceFamily::N8PA, TabLabel::Macros, u"macro_manager", 1, {}},
        TabClickCase{"N8PA_Advanced", DeviceFamily::N8PA, TabLabel::Advanced, u"advanced_Settings", 2,
                     u"mouse_system_speed"},
        TabClickCase{"N8PA_Fire", DeviceFamily::N8PA, TabLabel::Fire, u"fire_macro_Settings", 5, {}},
        TabClickCase{"N8PC_Macros", DeviceFamily::N8PC, TabLabel::Macros, u"macro_manager", 1, {}},
        TabClickCase{"N8PC_Advanced", DeviceFamily::N8PC, TabLabel::Advanced, u"advanced_Settings", 2,
                     u"mouse_system_speed"},
        TabClickCase{"N8PC_Led", DeviceFamily::N8PC, TabLabel::Led, u"led_Settings", 3, u"result_mode_speed"},
        TabClickCase{"N8PC_Fire", DeviceFamily::N8PC, TabLabel::Fire, u"fire_macro_Settings", 4, {}},
        TabClickCase{"N8RB_Macros", DeviceFamily::N8RB, TabLabel::Macros, u"macro_manager", 1, {}},
        TabClickCase{"N8RB_Advanced", DeviceFamily::N8RB, TabLabel::Advanced, u"advanced_Settings", 2,
                     u"mouse_system_speed"},
        TabClickCase{"N8RB_Led", DeviceFamily::N8RB, TabLabel::Led, u"led_Settings", 3, u"result_mode_speed"},
        TabClickCase{"N8RB_Fire", DeviceFamily::N8RB, TabLabel::Fire, u"fire_macro_Settings", 4, {}},
        TabClickCase{"T2W_Macros", DeviceFamily::T2W, TabLabel::Macros, u"macro_manager", 1, {}},
        TabClickCase{"T2W_Advanced", DeviceFamily::T2W, TabLabel::Advanced, u"advanced_Settings", 2,
                     u"mouse_system_speed"},
        TabClickCase{"T2W_Led", DeviceFamily::T2W, TabLabel::Led, u"led_Settings", 3, u"result_mode_speed"},
        TabClickCase{"T2W_Fire", DeviceFamily::T2W, TabLabel::Fire, u"fire_macro_Settings", 4, {}},
        TabClickCase{"T2W_Driver_Macros", DeviceFamily::T2W_Driver, TabLabel::Macros, u"macro_manager", 1, {}},
        TabClickCase{"T2W_Driver_Advanced", DeviceFamily::T2W_Driver, TabLabel::Advanced, u"advanced_Settings", 2,
                     u"mouse_system_speed"},
        TabClickCase{"T2W_Driver_Led", DeviceFamily::T2W_Driver, TabLabel::Led, u"led_Settings", 3,
                     u"result_LED_mode_rainbow"}),
    testsupport::CaseName());

// A page without a rapid-fire tab: a label of that name switches nothing.
TEST(MouseTabClicks, TheDriverPageHasNoRapidFireTab) {
  kit::CPaintManagerUI manager;
  MousePageControls controls(manager, DeviceFamily::T2W_Driver, nullptr);
  kit::CButtonUI label;
  label.SetName(u"fire_macro_Settings_T2W_Driver");
  // The message is made by hand and given straight to Handle, so no window is needed. The result
  // false means the shared controls did not take the click.
  kit::TNotifyUI msg{u"click", &label, {}};
  EXPECT_FALSE(controls.Handle(msg));
}

// A click on a profile label is the page's: it also changes the profile.
TEST_P(MouseCommonTest, ProfileLabelClicksAreLeftToThePage) {
  auto listener = Listen();
  // Puts a known tab in front, so that an unwanted switch by the click would be seen.
  Get<kit::CTabLayoutUI>(u"Setting_switch")->SelectTab(2);
  ASSERT_TRUE(driver_->Click(Name(u"profile2")));
  driver_->Pump();
  EXPECT_EQ(Get<kit::CTabLayoutUI>(u"Setting_switch")->GetCurSel(), 2);
  // Font 3 is the normal look, so the shared controls have not marked the label as selected
  // either.
  EXPECT_EQ(Get<kit::CButtonUI>(u"profile2")->GetFont(), 3);
}

TEST_P(MouseCommonTest, SingleProfileLayoutResetsTheSingleLabelOnly) {
  EXPECT_FALSE(controls_->SingleProfileMode());
  // The single-profile layout, on a page built hidden.
  Get(u"profile")->SetVisible(true);
  // The page's outer container is hidden to show that the mode follows the label's own visible
  // flag. A test of whether the label can be seen on screen would fail here, as it would on a page
  // built before it is shown.
  driver_->Find(u"host_root")->SetVisible(false);
  // Bind decides the mode, so changing the label has no effect until it runs again.
  controls_->Bind();
  ASSERT_TRUE(controls_->SingleProfileMode());

  // Both labels are given the selected look, so the reset has two to choose from. In
  // single-profile mode it restores the single label to font 3 and leaves the first profile label
  // at font 4.
  controls_->ShowSelected(TabLabel::Profile1);
  controls_->ShowSelected(TabLabel::SingleProfile);
  controls_->ResetTabImages();
  EXPECT_EQ(Get<kit::CButtonUI>(u"profile")->GetFont(), 3);
  EXPECT_EQ(Get<kit::CButtonUI>(u"profile1")->GetFont(), 4);
}

// --- Button icons and hover ----------------------------------------------------------

TEST_P(MouseCommonTest, HoverSwapsTheIconOncePerEntryAndExit) {
  auto listener = Listen();
  // Two controls take part: the mouse enters the caption, while the image changes on the icon with
  // the same number.
  auto* icon = driver_->Get<kit::CButtonUI>(controls_->KeyIconName(2));
  const CWideString normal = icon->GetNormalImage();
  const CWideString pushed = icon->GetPushedImage();
  const CWideString caption = controls_->KeyCaptionName(2);
  Reveal(caption);

  ASSERT_TRUE(driver_->Hover(caption));
  EXPECT_EQ(icon->GetNormalImage(), pushed);
  // The icon's user data remembers the last direction and keeps the swap from running twice. The
  // swap exchanges the normal and pushed images, so a second one in the same direction would put
  // the normal image back under the mouse.
  EXPECT_EQ(icon->GetUserData().Str(), u"MouseEnter");
  // A second entry without an exit swaps nothing.
  controls_->SwapKeyIcon(true, 2);
  EXPECT_EQ(icon->GetNormalImage(), pushed);

  ASSERT_TRUE(driver_->Leave(caption));
  EXPECT_EQ(icon->GetNormalImage(), normal);
  EXPECT_EQ(icon->GetPushedImage(), pushed);
  EXPECT_EQ(icon->GetUserData().Str(), u"MouseLeave");
  controls_->SwapKeyIcon(false, 2);
  EXPECT_EQ(icon->GetNormalImage(), normal);
  // An icon the layout lacks is skipped.
  controls_->SwapKeyIcon(true, 40);
}

TEST(MouseCommonNames, APageIgnoresTheControlsOfAFamilyWhoseCodeStartsLikeItsOwn) {
  // All pages sit in the main window's one paint manager: the T2W page sees
  // the driver page's "profile_key_T2W_Driver_2" and must leave it alone.
  kit::CPaintManagerUI manager;
  MousePageControls t2w(manager, DeviceFamily::T2W, nullptr);
  kit::CButtonUI caption;
  caption.SetName(u"profile_key_T2W_Driver_2");
  // The name starts with "profile_key_T2W_", so matching the prefix alone would take it for one of
  // this page's captions. What follows the code has to be a number for the name to belong here.
  for (const char16_t* type : {u"mouseenter", u"mouseleave"}) {
    kit::TNotifyUI msg{type, &caption, {}};
    EXPECT_FALSE(t2w.Handle(msg));
  }
  caption.SetName(u"mouse_system_speed_T2W_Driver");
  kit::TNotifyUI changed{u"valuechanged", &caption, {}};
  EXPECT_FALSE(t2w.Handle(changed));
  caption.SetName(u"profile_key_T2W_2");
  kit::TNotifyUI own{u"mouseenter", &caption, {}};
  // The page's own caption is taken even though this empty manager has no icon to swap. Without
  // this check a Handle that refused everything would pass the test.
  EXPECT_TRUE(t2w.Handle(own));
}

TEST_P(MouseCommonTest, HoverOverTheLedPicturePlaysItsAnimation) {
  auto listener = Listen();
  const CWideString button = Name(u"mouse_led_gif_button");
  auto* gif = Get<kit::CGifAnimUI>(u"mouse_led_gif");
  Reveal(button);
  // The mouse goes over the button and the animation belongs to a separate control, so the two
  // must be linked by their names. Playing stops again on leaving.
  ASSERT_TRUE(driver_->Hover(button));
  EXPECT_TRUE(gif->IsPlaying());
  ASSERT_TRUE(driver_->Leave(button));
  EXPECT_FALSE(gif->IsPlaying());
}

// --- Button count ----------------------------------------------------------------------

TEST_P(MouseCommonTest, ButtonCountComesFromTheButtonPagesUserData) {
  // The layouts state the number of buttons in the page's user data, 8 for each family.
  // ButtonCountTest covers the fallback to counting child controls.
  EXPECT_EQ(controls_->ButtonCount(), 8);
}

class ButtonCountTest : public MousePageFixture, public ::testing::TestWithParam<FamilyCase> {
 protected:
  // There is no SetUp here because each test passes its own markup to SetUpHost.
  void TearDown() override { TearDownHost(); }
};

TEST_P(ButtonCountTest, WithoutUserDataIsTheNumberOfChildren) {
  const auto& data = pages::MouseFamily(GetParam().family);
  // Builds the full control name from the family's record and code, the same form that Name gives.
  // Name cannot be used yet, because the layout has to exist before the controls do.
  const std::string page =
      std::string(CWideString(data.buttonPage).ToUtf8()) + "_" + CWideString(Family(GetParam().family).code).ToUtf8();
  SetUpHost(GetParam().family, CWideString::FromUtf8("<VerticalLayout><VerticalLayout name=\"" + page +
                                                     "\"><Button/><Button/><Button/></VerticalLayout></VerticalLayout>"));
  EXPECT_EQ(controls_->ButtonCount(), 3);
}

TEST_P(ButtonCountTest, WithoutTheButtonPageIsZero) {
  // The one named container has no family code, so the lookup finds no button page and the count
  // is 0.
  SetUpHost(GetParam().family, u"<VerticalLayout><VerticalLayout name=\"profile_page\"/></VerticalLayout>");
  EXPECT_EQ(controls_->ButtonCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Families, ButtonCountTest, kFamilyCases, testsupport::CaseName());

// --- Export and import --------------------------------------------------------------

TEST_P(MouseCommonTest, ExportAndImportDialogsSendTheirOperation) {
  platform::ScriptedFileDialogs dialogs;
  const CWideString out = CWideString::FromUtf8((folders_->Root() / "out.bin").string());
  // Answers are used up in the order they are queued: the first goes to the save dialog and the
  // second to the open dialog.
  dialogs.Answer(out);
  dialogs.Answer(CWideString::FromUtf8((folders_->Root() / "missing.bin").string()));  // the open dialog refuses it
  // Starts with an old path, so the test can see that export replaces it and that a refused import
  // empties it instead of leaving it behind.
  CWideString filePath = u"earlier.bin";
  controls_->AskExportPath(filePath);
  EXPECT_EQ(filePath, out);
  controls_->AskImportPath(filePath);
  EXPECT_TRUE(filePath.IsEmpty());
  ASSERT_EQ(dialogs.Requests().size(), 2u);
  EXPECT_TRUE(dialogs.Requests()[0].save);
  EXPECT_FALSE(dialogs.Requests()[1].save);
  // One entry is expected, the export. The refused import must send nothing, or the page would try
  // to read a file that was not chosen.
  EXPECT_EQ(writes_, std::vector<int32_t>{controls_->Data().exportOperation});
}

class ExportImportRequestTest : public MousePageFixture, public ::testing::TestWithParam<FamilyCase> {
 protected:
  void TearDown() override { TearDownHost(); }
};

TEST_P(ExportImportRequestTest, WithoutAPageHookGoesOutAsTheFamilysWriteRequest) {
  const FamilyCase& c = GetParam();
  SetUpHost(c.family);
  // Replaces the controls that SetUpHost made by a set without hooks, so the request takes the
  // default way, a notification through the paint manager, and writes_ stays out of it.
  controls_.emplace(host_->GetPaintManager(), c.family, host_.get());
  NotificationRecorder recorder(host_->GetPaintManager());
  const std::filesystem::path file = folders_->Root() / "image.bin";
  // The open dialog refuses a missing file, so one has to exist. The stream is a temporary, so it
  // is closed and the file written by the end of this statement.
  std::ofstream(file) << "x";
  platform::ScriptedFileDialogs dialogs;
  dialogs.Answer(CWideString::FromUtf8((folders_->Root() / "out.bin").string()));
  dialogs.Answer(CWideString::FromUtf8(file.string()));
  // The third dialog is cancelled: it must add no request, and it must empty the path that the
  // import left in filePath.
  dialogs.Cancel();
  CWideString filePath;
  controls_->AskExportPath(filePath);
  controls_->AskImportPath(filePath);
  controls_->AskExportPath(filePath);
  // The requests are queued rather than delivered at once, so the recorder sees them only after
  // the pump.
  driver_->Pump();
  ASSERT_EQ(recorder.Entries().size(), 2u);
  for (const auto& e : recorder.Entries()) {
    // The family is told by the notification's type and the operation by lParam alone. The sender
    // stays empty, since no control stands behind the request.
    EXPECT_EQ(e.type.Str(), Family(c.family).writeNotification);
    EXPECT_TRUE(e.sender.IsEmpty());
    EXPECT_EQ(e.wParam, 0u);
  }
  EXPECT_EQ(recorder.Entries()[0].lParam, c.exportOp);
  EXPECT_EQ(recorder.Entries()[1].lParam, c.importOp);
  EXPECT_TRUE(filePath.IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Families, ExportImportRequestTest, kFamilyCases, testsupport::CaseName());

// --- Pointer panel ----------------------------------------------------------------------

std::optional<std::u16string> Registry(const char16_t* key, const char16_t* name) {
  CWideString text;
  // A value that was never written gives nullopt, which is different from one written as empty
  // text. The tests use this to show that nothing was stored. The read goes to the in-memory store
  // that SetUpHost switched on.
  if (!platform::RegistryReadString(key, name, text)) return std::nullopt;
  return text.Str();
}

constexpr const char16_t* kMouseKey = u"Control Panel\\Mouse";
constexpr const char16_t* kDesktopKey = u"Control Panel\\Desktop";

TEST_P(MouseCommonTest, ShowingThePointerPanelNeitherWritesNorNotifies) {
  // The record holds the two switches, then the double-click level, the pointer speed level and
  // the wheel lines. The three numbers differ, so a slider filled from the wrong field would show.
  PointerSettings = {1, 1, 3, 9, 12};
  // Filling the panel must not raise change notifications. A listening page would treat them as a
  // person's input and write the values straight back to Windows.
  NotificationRecorder recorder(host_->GetPaintManager());
  controls_->ShowPointerSettings();
  driver_->Pump();
  EXPECT_TRUE(Get<kit::CCheckBoxUI>(u"result_mouse_system_iscontrol")->IsChecked());
  EXPECT_TRUE(Get<kit::CCheckBoxUI>(u"result_mouse_system_isscreen")->IsChecked());
  EXPECT_EQ(Get<kit::CSliderUI>(u"mouse_system_speed")->GetValue(), 9);
  EXPECT_EQ(Get<kit::CSliderUI>(u"mouse_system_double_speed")->GetValue(), 3);
  EXPECT_FALSE(Get(u"mouse_system_screen_speed")->IsEnabled());

  // The second round has both switches off, to show that the panel also clears its boxes and
  // enables the lines slider again, not just the other way round.
  PointerSettings = {0, 0, 5, 2, 14};
  controls_->ShowPointerSettings();
  driver_->Pump();
  EXPECT_FALSE(Get<kit::CCheckBoxUI>(u"result_mouse_system_iscontrol")->IsChecked());
  EXPECT_FALSE(Get<kit::CCheckBoxUI>(u"result_mouse_system_isscreen")->IsChecked());
  EXPECT_TRUE(Get(u"mouse_system_screen_speed")->IsEnabled());
  EXPECT_EQ(Get<kit::CSliderUI>(u"mouse_system_screen_speed")->GetValue(), 14);

  EXPECT_TRUE(recorder.Entries().empty());
  EXPECT_TRUE(platform::SystemParameterCallLog().empty());
  EXPECT_FALSE(Registry(kMouseKey, u"MouseSensitivity").has_value());
}

TEST_P(MouseCommonTest, PointerBoxesAndSlidersWriteAtOnce) {
  auto listener = Listen();
  PointerSettings = {0, 0, 6, 6, 6};
  controls_->ShowPointerSettings();
  Reveal(Name(u"mouse_system_speed"));

  // The slider's level is not what Windows gets: level 9 is stored as "16", and the default level
  // 6 as "10".
  ASSERT_TRUE(driver_->DragSlider(Name(u"mouse_system_speed"), 9));
  EXPECT_EQ(PointerSettings.pointerSpeedLevel, 9);
  EXPECT_EQ(Registry(kMouseKey, u"MouseSensitivity"), u"16");

  // A lower level allows a longer time between clicks: level 2 is stored as "830" and the default
  // level 6 as "550". The wheel lines below are stored unchanged.
  ASSERT_TRUE(driver_->DragSlider(Name(u"mouse_system_double_speed"), 2));
  EXPECT_EQ(PointerSettings.doubleClickLevel, 2);
  EXPECT_EQ(Registry(kMouseKey, u"DoubleClickSpeed"), u"830");

  ASSERT_TRUE(driver_->DragSlider(Name(u"mouse_system_screen_speed"), 12));
  EXPECT_EQ(PointerSettings.wheelScrollLines, 12);
  EXPECT_EQ(Registry(kDesktopKey, u"WheelScrollLines"), u"12");

  // The acceleration box also takes the speed slider's level.
  PointerSettings.pointerSpeedLevel = 3;
  // The record was set to 3 behind the panel's back while the slider still stands at 9. A result
  // of 9 shows that the box reads the slider.
  ASSERT_TRUE(driver_->Click(Name(u"result_mouse_system_iscontrol")));
  EXPECT_EQ(PointerSettings.accelerationOn, 1);
  EXPECT_EQ(PointerSettings.pointerSpeedLevel, 9);
  EXPECT_EQ(Registry(kMouseKey, u"MouseSpeed"), u"1");
  EXPECT_EQ(Registry(kMouseKey, u"MouseThreshold1"), u"6");
  ASSERT_TRUE(driver_->Click(Name(u"result_mouse_system_iscontrol")));
  EXPECT_EQ(PointerSettings.accelerationOn, 0);
  EXPECT_EQ(Registry(kMouseKey, u"MouseSpeed"), u"0");
  // These settings belong to Windows and not to the mouse, so no device write may be asked for.
  EXPECT_TRUE(writes_.empty());
}

TEST_P(MouseCommonTest, PageScrollBoxDisablesTheLinesAndWritesMinusOne) {
  auto listener = Listen();
  PointerSettings = {0, 0, 6, 6, 7};
  controls_->ShowPointerSettings();
  Reveal(Name(u"result_mouse_system_isscreen"));
  // The box takes the lines from the slider, not from the record.
  PointerSettings.wheelScrollLines = 2;

  ASSERT_TRUE(driver_->Click(Name(u"result_mouse_system_isscreen")));
  EXPECT_EQ(PointerSettings.wheelScrollsPage, 1);
  EXPECT_FALSE(Get(u"mouse_system_screen_speed")->IsEnabled());
  // Page scrolling is stored in Windows as -1, but the record keeps the number of lines, here 7
  // from the slider. That is what makes it possible to write 7 again when the box is cleared.
  EXPECT_EQ(PointerSettings.wheelScrollLines, 7);
  EXPECT_EQ(Registry(kDesktopKey, u"WheelScrollLines"), u"-1");

  ASSERT_TRUE(driver_->Click(Name(u"result_mouse_system_isscreen")));
  EXPECT_EQ(PointerSettings.wheelScrollsPage, 0);
  EXPECT_TRUE(Get(u"mouse_system_screen_speed")->IsEnabled());
  EXPECT_EQ(Registry(kDesktopKey, u"WheelScrollLines"), u"7");
}

TEST_P(MouseCommonTest, DefaultButtonWritesTheDefaultsAndShowsThem) {
  auto listener = Listen();
  // Every field starts away from its default, so each check below can pass only if the button
  // changed it.
  PointerSettings = {1, 1, 2, 10, 15};
  controls_->ShowPointerSettings();
  Reveal(Name(u"result_default_mouse_system"));

  ASSERT_TRUE(driver_->Click(Name(u"result_default_mouse_system")));
  EXPECT_EQ(PointerSettings, (PointerSettingsRecord{0, 0, 6, 6, 6}));
  EXPECT_EQ(Registry(kMouseKey, u"DoubleClickSpeed"), u"550");
  EXPECT_EQ(Registry(kMouseKey, u"MouseSensitivity"), u"10");
  EXPECT_EQ(Registry(kMouseKey, u"MouseSpeed"), u"0");
  EXPECT_EQ(Registry(kDesktopKey, u"WheelScrollLines"), u"6");
  EXPECT_FALSE(Get<kit::CCheckBoxUI>(u"result_mouse_system_iscontrol")->IsChecked());
  EXPECT_FALSE(Get<kit::CCheckBoxUI>(u"result_mouse_system_isscreen")->IsChecked());
  EXPECT_TRUE(Get(u"mouse_system_screen_speed")->IsEnabled());
  EXPECT_EQ(Get<kit::CSliderUI>(u"mouse_system_speed")->GetValue(), 6);
  EXPECT_EQ(Get<kit::CSliderUI>(u"mouse_system_double_speed")->GetValue(), 6);
  EXPECT_EQ(Get<kit::CSliderUI>(u"mouse_system_screen_speed")->GetValue(), 6);
}

// --- Report-rate icons -------------------------------------------------------------

// Four rate icons of a family in an inline layout, images "<prefix>n<r>" and "<prefix>s<r>".
CWideString RateIcons(std::u16string_view code, std::u16string_view prefix) {
  // With the code N8PC and the prefix "c", the second button is named
  // result_report_icon_rate2_N8PC and has the images "cn2" and "cs2". The prefix makes it visible
  // when an icon was given another family's image.
  CWideString markup;
  for (int r = 1; r <= 4; ++r) {
    markup += CWideString::Format(u"<Button name=\"result_report_icon_rate%d_%s\" normalimage=\"%sn%d\" pushedimage=\"%ss%d\"/>",
                                  r, CWideString(code), CWideString(prefix), r, CWideString(prefix), r)
                  .Str();
  }
  return markup;
}

class ReportRateIconTest : public MousePageFixture, public ::testing::Test {
 protected:
  void SetUp() override {
    // Both families' icons sit in one layout under one paint manager, as the pages do in the
    // program, so a change that reaches the wrong family can be seen.
    SetUpHost(DeviceFamily::N8PA, u"<HorizontalLayout>" + RateIcons(u"N8PA", u"") + RateIcons(u"N8PC", u"c") +
                                      u"</HorizontalLayout>");
  }
  void TearDown() override { TearDownHost(); }
  kit::CButtonUI* Icon(int r, std::u16string_view code = u"N8PA") {
    return driver_->Get<kit::CButtonUI>(CWideString::Format(u"result_report_icon_rate%d_%s", r, CWideString(code)));
  }
};

// Each page keeps its own icons' images: a page initialised later does not
// change the images another family's icons are shown with.
TEST_F(ReportRateIconTest, EachFamilyKeepsItsOwnImages) {
  MousePageControls other(host_->GetPaintManager(), DeviceFamily::N8PC, host_.get());
  other.Bind();
  // The list is indexed by the rate itself, so entry 2 belongs to rate 2 and not to the third
  // icon.
  EXPECT_EQ(pages::ReportRateIconsOf(DeviceFamily::N8PA)[2], u"n2");
  EXPECT_EQ(pages::ReportRateIconsOf(DeviceFamily::N8PC)[2], u"cn2");
  pages::ShowReportRateIcon(2, 0, DeviceFamily::N8PA, &host_->GetPaintManager());
  // The second call names rate 1 as the previous one, so its icon is set from the images kept for
  // N8PA. Had the later Bind for N8PC replaced them, icon 1 would now show "cn1".
  pages::ShowReportRateIcon(2, 1, DeviceFamily::N8PA, &host_->GetPaintManager());
  EXPECT_EQ(Icon(2)->GetNormalImage(), u"s2");
  EXPECT_EQ(Icon(1)->GetNormalImage(), u"n1");
  EXPECT_EQ(Icon(2, u"N8PC")->GetNormalImage(), u"cn2");
}

TEST_F(ReportRateIconTest, WithoutAllFourIconsTheImagesStayEmpty) {
  MousePageControls other(host_->GetPaintManager(), DeviceFamily::N8RB, host_.get());
  other.Bind();
  for (const CWideString& image : pages::ReportRateIconsOf(DeviceFamily::N8RB)) EXPECT_TRUE(image.IsEmpty());
  // Neither a missing paint manager nor missing icons may cause a failure. The N8PA icon of the
  // same rate is checked afterwards to show that it was not used instead.
  pages::ShowReportRateIcon(2, 1, DeviceFamily::N8RB, nullptr);
  pages::ShowReportRateIcon(2, 1, DeviceFamily::N8RB, &host_->GetPaintManager());  // no such icons
  EXPECT_EQ(Icon(2)->GetNormalImage(), u"n2");
}

struct IconCase : testsupport::NamedCase {
  std::vector<std::pair<int, int>> calls;  // (new, previous)
  // The expected images after the last call, for rates 1 to 4, so the entry for rate r is r - 1.
  std::array<const char*, 4> normal;
  std::array<const char*, 4> pushed;
};

// WithParamInterface adds just the parameter. TestWithParam would bring in a second Test base next
// to the one that ReportRateIconTest already has.
class ReportRateIconCases : public ReportRateIconTest, public ::testing::WithParamInterface<IconCase> {};

TEST_P(ReportRateIconCases, SelectedIconShowsItsImagesExchanged) {
  const IconCase& c = GetParam();
  // Each call restores the previous rate's icon and exchanges the images of the new one. The
  // repeated rate, 2 after 2, must end selected, so the new icon's look has to win over the
  // restoring of the old one.
  for (const auto& [now, before] : c.calls) pages::ShowReportRateIcon(now, before, DeviceFamily::N8PA, &host_->GetPaintManager());
  for (int r = 1; r <= 4; ++r) {
    EXPECT_EQ(Icon(r)->GetNormalImage().ToUtf8(), c.normal[r - 1]) << "icon " << r;
    EXPECT_EQ(Icon(r)->GetPushedImage().ToUtf8(), c.pushed[r - 1]) << "icon " << r;
  }
  // Another family's icon of the same rate is never touched.
  EXPECT_EQ(Icon(2, u"N8PC")->GetNormalImage(), u"cn2");
}

// In the last row rate 5 has no icon, so nothing changes. Then 1 is selected while the previous 7
// is skipped, and the final call with 0 and -1 touches no icon, so rate 1 stays selected. In the
// row with 3, the new rate 0 selects nothing but the previous icon is still restored.
INSTANTIATE_TEST_SUITE_P(
    Table, ReportRateIconCases,
    ::testing::Values(
        IconCase{"Nothing", {}, {"n1", "n2", "n3", "n4"}, {"s1", "s2", "s3", "s4"}},
        IconCase{"Rate2AfterNone", {{2, 0}}, {"n1", "s2", "n3", "n4"}, {"s1", "n2", "s3", "s4"}},
        IconCase{"Rate2AfterMinus1", {{2, -1}}, {"n1", "s2", "n3", "n4"}, {"s1", "n2", "s3", "s4"}},
        IconCase{"Rate2AgainStaysSelected", {{2, 0}, {2, 2}}, {"n1", "s2", "n3", "n4"}, {"s1", "n2", "s3", "s4"}},
        IconCase{"Rate2Then4", {{2, 0}, {4, 2}}, {"n1", "n2", "n3", "s4"}, {"s1", "s2", "s3", "n4"}},
        IconCase{"NoneAfter3Restores3", {{3, 0}, {0, 3}}, {"n1", "n2", "n3", "n4"}, {"s1", "s2", "s3", "s4"}},
        IconCase{"RatesOutside1To4AreNoIcon", {{5, 0}, {1, 7}, {0, -1}}, {"s1", "n2", "n3", "n4"}, {"n1", "s2", "s3", "s4"}}),
    testsupport::CaseName());

}  // namespace
