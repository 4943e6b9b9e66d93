// Looks a person notices: a combo's drop-down list on the dark skin and the
// message box with a long French text, at 100 and 150 per cent. With
// KELVORIN_KEEP_SCREENSHOTS set the pictures are kept there.

#include <string>

#include "kit/Combo.h"
#include "kit/AttributeList.h"
#include "kit/Controls.h"
#include "kit/SkinBuilder.h"
#include "kit/render/Text.h"
#include "tests/skin/SkinTestSupport.h"

namespace skintest {
namespace {

// Draws windows of the skin at two scales and judges them by single pixels and measured text, not
// by stored pictures. The fixture sets the scale before a test opens its window; the test then
// puts controls into the state it needs, takes a snapshot and reads colours at points worked out
// from the controls' positions. The last test opens no window: it builds each page layout into its
// own paint manager and measures the captions there.
struct ScaleCase {
  const char* name;
  int percent;
};
// Test names end in at100 or at150 instead of a bare index.
std::string ScaleName(const ::testing::TestParamInfo<ScaleCase>& info) { return info.param.name; }

// Brightness 0..255 of a colour.
int Luma(kit::Color c) { return static_cast<int>((((c >> 16) & 0xFF) * 3 + ((c >> 8) & 0xFF) * 6 + (c & 0xFF)) / 10); }

class SkinLooksTest : public SkinTest, public ::testing::WithParamInterface<ScaleCase> {
 protected:
  void SetUp() override {
    SkinTest::SetUp();
    kit::CPaintManagerUI::SetScaleForAll(GetParam().percent);
  }
  // The scale is part of the name, as in combo_list_at150.png, so the runs at two scales do not
  // overwrite each other's pictures.
  std::string Shot(const char* what) const { return std::string(what) + "_" + GetParam().name + ".png"; }
};

TEST_P(SkinLooksTest, ComboDropDownIsDarkAndTheComboFillsItsBody) {
  SkinWindow& w = Open("main_frame.xml");
  auto& pm = w.GetPaintManager();
  auto* combo = dynamic_cast<kit::CComboUI*>(w.Find("device_combo"));
  ASSERT_NE(combo, nullptr);
  combo->SetDropDownOpen(true);
  // Row 1 is marked so that row 2, left unmarked, can serve as the plain row in the comparison
  // below.
  combo->SetHighlight(1);
  const kit::render::Canvas& canvas = kit::render::Snapshot(pm);
  KeepIfAsked(pm, Shot("combo_list"));
  ASSERT_GE(combo->GetCount(), 3);
  const kit::Rect row = combo->GetItemAt(2)->GetPos();
  // The sample lies near the row's top right corner, to keep clear of the entry's text. For scale,
  // 0xFF2E333D has a Luma of (46 * 3 + 51 * 6 + 61) / 10 = 50, well under the limit of 96.
  EXPECT_LT(Luma(canvas.At(row.right - 3, row.top + 2)), 96) << "a row of the list lies on a dark ground";
  const kit::Rect hot = combo->GetItemAt(1)->GetPos();
  EXPECT_NE(canvas.At(hot.right - 3, hot.top + 2), canvas.At(row.right - 3, row.top + 2)) << "the marked row shows";
}

TEST_P(SkinLooksTest, ComboWithAPictureFillsItsBodyAndShowsItsArrowOnItsButton) {
  SkinWindow& w = Open("KeyEdit_N8PA.xml");
  auto& pm = w.GetPaintManager();
  auto* hot = dynamic_cast<kit::CComboUI*>(w.Find("result_led_switch_N8PA_1"));
  auto* plain = dynamic_cast<kit::CComboUI*>(w.Find("result_led_switch_N8PA_2"));
  ASSERT_TRUE(hot && plain);
  // The combo may sit on a tab page that is not shown, so it and all its parents are made visible.
  // The layout must run after that, or the positions read below could be empty.
  for (kit::CControlUI* c = hot; c != nullptr; c = c->GetParent()) c->SetVisible(true);
  pm.LayoutIfNeeded();
  // Only the first combo is hot, so one snapshot covers both faces: 0xFF363C48 for the hot one and
  // 0xFF2E333D for the other.
  pm.SetHot(hot);
  const kit::render::Canvas& canvas = kit::render::Snapshot(pm);
  KeepIfAsked(pm, Shot("combo_pictures"));
  for (kit::CComboUI* combo : {hot, plain}) {
    const kit::Rect rc = combo->GetPos();
    ASSERT_FALSE(rc.IsEmpty());
    const int cy = rc.top + rc.Height() / 2;
    // The field's face fills the body between its corners.
    EXPECT_EQ(canvas.At(rc.left + rc.Width() / 2, rc.top + rc.Height() / 4), combo == hot ? 0xFF363C48u : 0xFF2E333Du);
    // The arrow, dark, lies on the light button the picture puts at the right end.
    const int arrowX = rc.right - pm.Scale(12);
    // The arrow is centred 12 units from the right edge. The sample is taken slightly above the
    // middle, 2 pixels at 100 per cent, and the two checks below look 7 units to either side,
    // where the light button must show.
    EXPECT_EQ(canvas.At(arrowX, cy - pm.Scale(4) / 2), 0xFF1B1E24u);
    EXPECT_GT(Luma(canvas.At(arrowX - pm.Scale(7), cy)), 150);
    EXPECT_GT(Luma(canvas.At(arrowX + pm.Scale(7), cy)), 150);
  }
}

TEST_P(SkinLooksTest, MessageBoxWrapsALongTextAndCentresItsCaptions) {
  ASSERT_TRUE(testsupport::ResetLanguage(u"Languages\\French.xml"));
  SkinWindow& w = Open("MessageBox.xml");
  auto& pm = w.GetPaintManager();
  auto* text = dynamic_cast<kit::CLabelUI*>(w.Find("label_display"));
  ASSERT_NE(text, nullptr);
  text->SetText(
      u"Les réglages de la souris n'ont pas pu être enregistrés. Débranchez la souris, rebranchez-la, "
      u"puis réessayez avant de fermer le programme.");
  const kit::render::Canvas& canvas = kit::render::Snapshot(pm);
  KeepIfAsked(pm, Shot("message_box"));
  const kit::Rect rc = text->GetPos();
  // A point just inside the corner stands for the ground, so the text must not reach it. Any pixel
  // of another colour counts as ink.
  const kit::Color ground = canvas.At(rc.left + 2, rc.top + 2);
  // Rows of the text area that hold ink: a wrapped text covers several lines.
  int inkRows = 0;
  for (int y = rc.top; y < rc.bottom; ++y) {
    for (int x = rc.left; x < rc.right; ++x) {
      if (canvas.At(x, y) != ground) {
        ++inkRows;
        // One differing pixel is enough; going on would count the same row again.
        break;
      }
    }
  }
  // At 100 per cent this asks for more than 26 rows with ink, more than a single line of the text
  // would fill.
  EXPECT_GT(inkRows, pm.Scale(13) * 2) << "the text takes more than one line";
  for (const char* name : {"btn_ok", "btn_cancel"}) {
    const kit::Rect b = w.Find(name)->GetPos();
    const kit::Color face = canvas.At(b.left + 2, b.top + 2);
    // The bounds start crossed over, left at the right edge and right at the left edge. A button
    // with no differing pixel leaves them so, and the assertion below fails instead of comparing a
    // meaningless middle.
    int left = b.right;
    int right = b.left;
    for (int y = b.top; y < b.bottom; ++y) {
      for (int x = b.left; x < b.right; ++x) {
        if (canvas.At(x, y) != face) {
          left = std::min(left, x);
          right = std::max(right, x);
        }
      }
    }
    ASSERT_LT(left, right) << name << " shows its caption";
    EXPECT_NEAR((left + right) / 2, (b.left + b.right) / 2, pm.Scale(3)) << name << "'s caption is centred";
  }
}

// A program tag of a page layout stands in as a plain container.
class PlainContainers : public kit::IDialogBuilderCallback {
 public:
  // The tag's name is ignored: a container is enough to hold and lay out the children, whose
  // captions are what the test measures.
  kit::CControlUI* CreateCustomControl(const base::CWideString&) override { return new kit::CContainerUI; }
};

// Every caption a page layout shows in French fits the room its control
// gives it, the main window's width given to the page.
TEST_P(SkinLooksTest, FrenchCaptionsOfThePagesFit) {
  ASSERT_TRUE(testsupport::ResetLanguage(u"Languages\\French.xml"));
  int checked = 0;
  for (const auto& entry : std::filesystem::directory_iterator(BuiltSkin() / "XML")) {
    const std::string file = entry.path().filename().string();
    // Windows of their own are built by the tests above and by the dialogs' tests.
    if (file == "main_frame.xml" || file == "MessageBox.xml" || file == "ProgressBox.xml" ||
        file == "ColorPicker.xml") {
      continue;
    }
    kit::CPaintManagerUI pm;
    pm.SetInitialSize({1310, 650});
    auto* root = new kit::CVerticalLayoutUI;
    PlainContainers programTags;
    kit::CSkinBuilder builder;
    builder.Create(base::CWideString::FromUtf8("XML\\" + file), u"", &programTags, &pm, root);
    // Stops before a layout that failed to build is attached and laid out.
    ASSERT_FALSE(builder.HasError()) << builder.GetLastError().Describe().ToUtf8();
    pm.AttachDialog(root);
    // The filter below asks for a width, which the controls have only after the layout.
    pm.LayoutIfNeeded();
    const auto captions = pm.FindControls([](kit::CControlUI* c) {
      auto* label = dynamic_cast<kit::CLabelUI*>(c);
      // Keeps labels whose text comes from the language file and which a user can get to. List
      // entries are left out.
      return label != nullptr && label->IsResourceText() && !label->GetText().IsEmpty() && label->IsUserReachable() &&
             label->GetPos().Width() > 0 && dynamic_cast<kit::CListLabelElementUI*>(c) == nullptr;
    });
    for (kit::CControlUI* c : captions) {
      // The filter let only labels through, so the cast needs no check.
      auto* label = static_cast<kit::CLabelUI*>(c);
      const kit::Rect pad = kit::ParseSkinRect(label->GetCustomAttribute(u"textpadding"));
      const kit::Rect pos = label->GetPos();
      // The padding is written in unscaled units while positions are already scaled, so only the
      // padding goes through Scale.
      const kit::Rect area{pos.left + pm.Scale(pad.left), pos.top + pm.Scale(pad.top),
                           pos.right - pm.Scale(pad.right), pos.bottom - pm.Scale(pad.bottom)};
      const kit::TFontInfo& font = pm.GetFontInfo(label->GetFont());
      // The area's width is passed as the limit, so a caption that may wrap can grow in height
      // instead. That is why both width and height are compared.
      const kit::Size need = kit::render::TextRenderer::Instance().Measure(
          label->GetDisplayText(), font, std::max(1, pm.Scale(font.size)), kit::render::ParseAlign(label->GetAlign()),
          area.Width());
      EXPECT_TRUE(need.cx <= area.Width() && need.cy <= area.Height())
          << file << " " << label->GetName().ToUtf8() << " \"" << label->GetDisplayText().ToUtf8() << "\" needs "
          << need.cx << " x " << need.cy << ", has " << area.Width() << " x " << area.Height();
      ++checked;
    }
  }
  // Fails if the filter or the layouts change so that hardly any caption is measured.
  EXPECT_GT(checked, 50);
}

INSTANTIATE_TEST_SUITE_P(Scales, SkinLooksTest,
                         ::testing::Values(ScaleCase{"at100", 100}, ScaleCase{"at150", 150}), ScaleName);

}  // namespace
}  // namespace skintest
