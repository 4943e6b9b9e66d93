// The main window: window-ready steps, languages, buttons, device choice.
#include <filesystem>

#include "app/PanelRegistration.h"
#include "editors/N8PxFirePanel.h"
#include "kit/AttributeList.h"
#include "pages/PanelFactory.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/NamedCases.h"

namespace apptest {
namespace {

using ::testing::ElementsAre;

// Fixture for the main-window tests. GoogleTest builds the fixture before it calls SetUp, so
// needsDevices_ is already false when the set-up runs. Title() reads through frame_, so it may be
// used only after OpenFrame.
class MainFrameTest : public AppTest {
 protected:
  MainFrameTest() { needsDevices_ = false; }
  std::string Title() const { return frame_->GetWindowText().ToUtf8(); }
};

TEST_F(MainFrameTest, WindowReadySetsLanguageTitleFontsIdsAndFolders) {
  OpenFrame({});
  EXPECT_EQ(Title(), "Kelvorin Device Center");
  EXPECT_EQ(CurrentLanguageName.ToUtf8(), "English");
  EXPECT_THAT(ModifierKeyTexts, ElementsAre(u"Control", u"Alt", u"Shift", u"LWin", u"RWin"));
  // Together with the next check this pins the map to exactly the keys 5 and 6; an extra entry
  // fails here.
  ASSERT_EQ(LabelFontMap.size(), 2u);
  EXPECT_TRUE(LabelFontMap.contains(5) && LabelFontMap.contains(6));
  // The pair is the vendor id, then the product id, in decimal: 14940 is 0x3A5C, 35329 is 0x8A01
  // and 35585 is 0x8B01. The two families differ only in the product id.
  EXPECT_EQ(DeviceIdOf(DeviceFamily::N8PA), (DeviceId{14940, 35329}));
  EXPECT_EQ(DeviceIdOf(DeviceFamily::N8RB), (DeviceId{14940, 35585}));
  EXPECT_NE(frame_->GetDeviceNotification(), 0u);
  EXPECT_TRUE(frame_->IsWindowVisible());
  const kit::Rect work = kit::CPaintManagerUI::GetScreenMetrics().workArea;
  // The window is centred across the work area, not the whole screen: a work area 1920 wide
  // starting at 0 gives (1920 - 1310) / 2 = 305.
  EXPECT_EQ(frame_->GetWindowRect().left, work.left + (work.Width() - 1310) / 2);

  const auto macroFolder = UserFoldersEnvironment::Folders().Root() / "data" / "Kelvorin" / "Quindal_MacroBin";
  EXPECT_EQ(UserMacroFolder.ToUtf8(), macroFolder.string());
  EXPECT_TRUE(std::filesystem::is_directory(macroFolder));
  EXPECT_EQ(AppFolder, kit::CPaintManagerUI::GetModuleFolder());
}

struct ScaleCase : testsupport::NamedCase {
  int width;
  int percent;
};

class MainFrameScaleTest : public MainFrameTest, public ::testing::WithParamInterface<ScaleCase> {};

// The metrics are replaced before OpenFrame, so that the window is created on the pretended
// screen. The scale is checked twice, once as the setting shared by all windows and once as the
// frame's own paint manager has it.
TEST_P(MainFrameScaleTest, WideScreensScaleEveryWindowAbove2560Pixels) {
  kit::ScreenMetrics screen;
  screen.fullScreenClientWidth = GetParam().width;
  screen.workArea = {0, 0, GetParam().width, 1400};
  kit::CPaintManagerUI::SetScreenMetrics(screen);
  OpenFrame({});
  EXPECT_EQ(kit::CPaintManagerUI::GetScaleForAll(), GetParam().percent);
  EXPECT_EQ(frame_->GetPaintManager().GetScale(), GetParam().percent);
}

// The two widths sit on either side of the limit: 2560 still gives 100 percent, and one pixel more
// gives 150.
INSTANTIATE_TEST_SUITE_P(Widths, MainFrameScaleTest,
                         ::testing::Values(ScaleCase{"Width2560", 2560, 100}, ScaleCase{"Width2561", 2561, 150}),
                         testsupport::CaseName());

TEST_F(MainFrameTest, LanguageLabelSwitchesTextsTitleFontsAndTellsThePages) {
  OpenFrame({});
  auto& pm = frame_->GetPaintManager();
  // A face of its own for the French label, to see where it goes.
  pm.ReplaceFont(6, u"Test Serif", 17, true, false, false);
  // Both fonts are copied before the click, so that the checks below can tell what the switch
  // replaced from what it kept.
  const kit::TFontInfo tabFont = pm.GetFontInfo(3);
  const kit::TFontInfo englishLabel = pm.GetFontInfo(5);
  // Drops what start-up recorded; the last check wants exactly one Change_Language_Profile line,
  // the one this click causes.
  recorder_->Clear();

  ASSERT_TRUE(driver_->Click(u"language_2"));
  driver_->Pump();
  EXPECT_EQ(Title(), "Kelvorin – Centre des périphériques");
  EXPECT_EQ(CurrentLanguageName.ToUtf8(), "Français");
  EXPECT_THAT(ModifierKeyTexts, ElementsAre(u"Ctrl", u"Alt", u"Maj", u"Win G", u"Win D"));
  // Font 6, replaced above, goes to three different ends: the default font takes it whole, font 3
  // takes only its face and keeps its own size and weight, and font 5, the English label's, stays
  // as it was.
  EXPECT_EQ(pm.GetDefaultFontInfo(), (kit::TFontInfo{u"Test Serif", 17, true, false, false}));
  EXPECT_EQ(pm.GetFontInfo(3), (kit::TFontInfo{u"Test Serif", tabFont.size, tabFont.bold, false, false}));
  EXPECT_EQ(pm.GetFontInfo(5), englishLabel);
  EXPECT_THAT(recorder_->Lines(u"Change_Language_Profile"), ElementsAre("Change_Language_Profile:"));
}

TEST_F(MainFrameTest, TheActiveLanguageShowsOnItsLabelAndInTheCombo) {
  OpenFrame({});
  auto& pm = frame_->GetPaintManager();
  auto* english = pm.FindControlAs<kit::CLabelUI>(u"language_1");
  auto* french = pm.FindControlAs<kit::CLabelUI>(u"language_2");
  auto* combo = pm.FindControlAs<kit::CComboUI>(u"language_combo");
  ASSERT_TRUE(english && french && combo);
  // The expected colour is read from the label's own attribute, so a recoloured skin does not
  // break the test. It must not be zero, or the comparisons below would prove little.
  const kit::Color active = kit::ParseColorValue(english->GetCustomAttribute(u"activebkcolor"));
  ASSERT_NE(active, 0u);
  EXPECT_EQ(english->GetBkColor(), active);
  // Taken while French is inactive. Both labels share this resting colour, which is why English is
  // expected to have it after the switch.
  const kit::Color own = french->GetBkColor();
  EXPECT_NE(own, active);

  recorder_->Clear();
  ASSERT_TRUE(driver_->Click(u"language_2"));
  driver_->Pump();
  EXPECT_EQ(french->GetBkColor(), active);
  EXPECT_EQ(english->GetBkColor(), own);
  EXPECT_EQ(combo->GetCurrentSelection(), 1) << "the combo shows the language in use";
  EXPECT_TRUE(recorder_->Lines(u"itemselect").empty()) << "selected silently";

  // Goes back by the other route: row 0 of the combo is English, and the label colours must follow
  // the combo just as they follow a click on a label.
  ASSERT_TRUE(driver_->Select(u"language_combo", 0));
  driver_->Pump();
  EXPECT_EQ(english->GetBkColor(), active);
  EXPECT_EQ(french->GetBkColor(), own);
}

// The counterpart of the label test: the combo changes the looked-up texts and the current
// language's name, while the title, the modifier key names, the default font and the pages'
// notification stay untouched.
TEST_F(MainFrameTest, LanguageComboLoadsOnlyTheTexts) {
  OpenFrame({});
  auto& pm = frame_->GetPaintManager();
  const kit::TFontInfo defaultFont = pm.GetDefaultFontInfo();
  recorder_->Clear();
  ASSERT_TRUE(driver_->Select(u"language_combo", 1));
  driver_->Pump();
  EXPECT_EQ(kit::CTextResources::LookupText(u"*081").ToUtf8(), "Appareil non connecté.");
  EXPECT_EQ(CurrentLanguageName.ToUtf8(), "Français");
  EXPECT_EQ(Title(), "Kelvorin Device Center");
  // Slot 2 is the one that a click on the French label turns into "Maj".
  EXPECT_EQ(ModifierKeyTexts[2], u"Shift");
  EXPECT_EQ(pm.GetDefaultFontInfo(), defaultFont);
  EXPECT_TRUE(recorder_->Lines(u"Change_Language_Profile").empty());
}

struct SkinCase : testsupport::NamedCase {
  const char16_t* skin;
  const char* title;
  DeviceId n8pa;
};

class MainFrameSkinTest : public MainFrameTest, public ::testing::WithParamInterface<SkinCase> {};

TEST_P(MainFrameSkinTest, MissingPiecesOfTheSkinKeepTheDefaults) {
  OpenFrame({}, true, false, GetParam().skin);
  EXPECT_EQ(Title(), GetParam().title);
  EXPECT_EQ(DeviceIdOf(DeviceFamily::N8PA), GetParam().n8pa);
  // None of the skins has a label for this family's ids, so the built-in pair must survive in each
  // case.
  EXPECT_EQ(DeviceIdOf(DeviceFamily::N8PC), Family(DeviceFamily::N8PC).builtInId);
}

// Each id is replaced on its own. "12" sets only the vendor id and the product id stays built in;
// "abc" gives 0, not the default, because the label is there; "7x" gives 7, from its leading
// digits. The title leaves plain "Kelvorin" only in the last skin, the one with language_1 inside
// language_option.
INSTANTIATE_TEST_SUITE_P(
    Skins, MainFrameSkinTest,
    ::testing::Values(
        SkinCase{"NoLanguages", u"<Window size=\"100,100\"><VerticalLayout><Label name=\"vid_N8PA\" text=\"12\"/>"
                                u"</VerticalLayout></Window>",
                 "Kelvorin", DeviceId{12, Family(DeviceFamily::N8PA).builtInId.productId}},
        SkinCase{"NoFirstLabel",
                 u"<Window><VerticalLayout><HorizontalLayout name=\"language_option\"><Label name=\"other\"/>"
                 u"</HorizontalLayout><Label name=\"pid_N8PA\" text=\"abc\"/></VerticalLayout></Window>",
                 "Kelvorin", DeviceId{Family(DeviceFamily::N8PA).builtInId.vendorId, 0}},
        SkinCase{"LanguageLoaded",
                 u"<Window><VerticalLayout><HorizontalLayout name=\"language_option\">"
                 u"<Button name=\"language_1\" text=\"English\" userdata=\"English.xml\"/></HorizontalLayout>"
                 u"<Label name=\"vid_N8PA\" text=\"7x\"/><Label name=\"pid_N8PA\" text=\"8\"/></VerticalLayout></Window>",
                 "Kelvorin Device Center", DeviceId{7, 8}}),
    testsupport::CaseName());

TEST_F(MainFrameTest, DeviceComboChoosesThePage) {
  OpenFrame(std::set<DeviceFamily>(std::begin(kAllFamilies), std::end(kAllFamilies)));
  // Row 3 is the N8PA family, and the same number is expected as the tab's index, so the combo's
  // rows and the tab's pages have to keep one order.
  ASSERT_TRUE(driver_->Select(u"device_combo", 3));
  driver_->Pump();
  EXPECT_EQ(driver_->Get<kit::CTabLayoutUI>(u"tab_switch")->GetCurSel(), 3);
  EXPECT_TRUE(frame_->Page(DeviceFamily::N8PA)->IsVisible());
  EXPECT_FALSE(frame_->Page(DeviceFamily::R4K)->IsVisible());
}

// The start-up registration gives the N8Px pages' fire tags their panels.
TEST(PanelRegistration, TheN8PxFamiliesGetTheirRapidFirePanels) {
  // The destructor clears the registrations even when an ASSERT below leaves the test early, so
  // they cannot leak into later tests.
  struct Registrations {
    Registrations() { app::RegisterPanels(); }
    ~Registrations() { pages::ClearPanelRegistrations(); }
  } registrations;
  for (DeviceFamily family : {DeviceFamily::N8PA, DeviceFamily::N8PC, DeviceFamily::N8RB}) {
    const base::CWideString code(FamilyCode(family));
    std::unique_ptr<kit::CControlUI> panel(pages::CreatePanel(pages::PanelKind::Fire, family, {}));
    ASSERT_NE(panel, nullptr) << code.ToUtf8();
    EXPECT_EQ(panel->GetClassName(), u"FireKeyEdit_" + code);
    // The class name is only a string made from the family code; the cast proves that the one
    // panel type stands behind all three names.
    EXPECT_NE(dynamic_cast<editors::N8PxFirePanel*>(panel.get()), nullptr) << code.ToUtf8();
  }
}

TEST_F(MainFrameTest, MinimiseButtonMinimisesAndCaptionDoubleClickDoesNothing) {
  OpenFrame({});
  std::vector<kit::HWND> minimised;
  app::MainFrame::SetMinimizeHandler([&](kit::HWND w) { minimised.push_back(w); });
  ASSERT_TRUE(driver_->Click(u"minbtn"));
  driver_->Pump();
  // The handler is static and holds a reference to the local vector, so it is taken out before the
  // vector goes out of scope.
  app::MainFrame::SetMinimizeHandler(nullptr);
  EXPECT_THAT(minimised, ElementsAre(frame_->GetWindowHandle()));

  const kit::Rect before = frame_->GetWindowRect();
  EXPECT_EQ(frame_->SendMessage(app::WM_NCLBUTTONDBLCLK, 2, 0), 0);
  EXPECT_EQ(frame_->GetWindowRect(), before);
}

TEST_F(MainFrameTest, CloseButtonDestroysTheWindowAndEndsTheLoop) {
  OpenFrame({});
  ASSERT_TRUE(driver_->Click(u"closebtn"));
  // Both were made for this window, so they are dropped before the pumping below destroys it.
  recorder_.reset();
  driver_.reset();
  EXPECT_TRUE(PumpUntil([&] { return kit::CWindowWnd::FindWindowByClass(u"KELVORIN") == 0; }));
  EXPECT_TRUE(kit::UiLoop::Instance().QuitRequested());
}

}  // namespace
}  // namespace apptest
