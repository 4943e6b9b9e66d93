// The N8PA and N8PC pages as a person sees them: a picture of the main
// window, with the program's own pages, after the start read of an emulated
// mouse set up away from its factory state. The pixels of the page's
// controls show the mouse's key mode, DPI levels and LED effect.

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/PanelRegistration.h"
#include "device/ColourWord.h"
#include "kit/render/Painter.h"
#include "tests/pages/N8PxPageSupport.h"
#include "tests/support/Screenshots.h"

namespace pagetest {
namespace {

using testsupport::InkIn;
using testsupport::KeepIfAsked;
using testsupport::PixelsOf;

// The skin's selected option background, and the text colour of a disabled option.
constexpr kit::Color kSelectedOption = 0xFF2F6FD6;
constexpr kit::Color kDisabledText = 0xFF6B7280;

struct MouseLevel {
  uint8_t red;
  uint8_t green;
  uint8_t blue;
  int32_t position;  // of the level's slider: (position + 1) * 100 DPI
};
// Seven levels with colours of their own; levels 2 and 4 share a position,
// and the texts' lengths run against the skin's order (level 1 longest).
constexpr std::array<MouseLevel, 7> kLevels = {{
    {0x10, 0xC0, 0x55, 119},  // 12000
    {0x30, 0xA8, 0x66, 5},    // 600
    {0x50, 0x90, 0x77, 29},   // 3000
    {0x70, 0x78, 0x88, 5},    // 600
    {0x90, 0x60, 0x99, 159},  // 16000
    {0xB0, 0x48, 0xAA, 8},    // 900
    {0xD0, 0x30, 0xBB, 49},   // 5000
}};
constexpr int32_t kKeyMode = 2;  // the third profile
constexpr int32_t kLevelCount = 6;
constexpr int32_t kActiveLevel = 4;
constexpr int32_t kLedEffect = 4;  // N8PA waltz, N8PC mixed colour
// The LED effect options in the order of their effect numbers.
const std::vector<std::u16string_view> kN8PAEffects = {u"DPI_color_breath", u"Colorful_light", u"rainbow",
                                                       u"flow_light",       u"waltz",          u"4_seasons",
                                                       u"off"};
const std::vector<std::u16string_view> kN8PCEffects = {u"off",         u"Random",      u"Breath_in_turn",
                                                       u"Fixed_Color", u"Mixed_Color", u"DPI_Color"};

base::CWideString LevelControl(int32_t level, const char16_t* part, DeviceFamily family = DeviceFamily::N8PA) {
  return pages::FamilyControlName(family, u"result_DPI%d_%s", level, base::CWideString(part));
}

// The colour most pixels of `rc` have.
kit::Color MainColour(const kit::render::Canvas& canvas, kit::Rect rc) {
  std::map<kit::Color, int> counts;
  for (int y = rc.top; y < rc.bottom; ++y) {
    for (int x = rc.left; x < rc.right; ++x) ++counts[canvas.At(x, y)];
  }
  return std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
      ->first;
}

// A colour as failures print it: AARRGGBB.
std::string Hex(kit::Color colour) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(colour));
  return text;
}

// The pixels of `rc`, row by row.
std::vector<kit::Color> PictureOf(const kit::render::Canvas& canvas, kit::Rect rc) {
  std::vector<kit::Color> pixels;
  for (int y = rc.top; y < rc.bottom; ++y) {
    for (int x = rc.left; x < rc.right; ++x) pixels.push_back(canvas.At(x, y));
  }
  return pixels;
}

// Columns from the first one with ink to the right edge of `rc`: how wide a
// right-aligned text is drawn.
int InkWidth(const kit::render::Canvas& canvas, kit::Rect rc, kit::Color background) {
  for (int x = rc.left; x < rc.right; ++x) {
    if (InkIn(canvas, {x, rc.top, x + 1, rc.bottom}, background) > 0) return rc.right - x;
  }
  return 0;
}

// More than half of `rc` in the selected option's colour.
bool DrawnSelected(const kit::render::Canvas& canvas, kit::Rect rc) {
  return 2 * PixelsOf(canvas, rc, kSelectedOption) > (rc.right - rc.left) * (rc.bottom - rc.top);
}

// The picture test of one N8Px family's page.
class N8PxScreenshotTest : public N8PxPageTest {
 protected:
  explicit N8PxScreenshotTest(DeviceFamily family) : N8PxPageTest(family) {}
  void SetUp() override {
    N8PxPageTest::SetUp();
    app::RegisterPanels();
  }

  // Gives the mouse the state above through its library, then empties the
  // program's buffers: only the page's own start read can bring it back.
  void SetUpMouse() {
    DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
    const device::N8PxView s = device::N8PxViewOf(F());
    ASSERT_TRUE(dll.OpenDevice(F()));
    ASSERT_TRUE(dll.ReadCpiSettings(F()));
    s.dpiCount = kLevelCount;
    s.currentDpi = kActiveLevel;
    for (size_t i = 0; i < kLevels.size(); ++i) {
      *s.dpiTable.at(i) = {kLevels[i].red, kLevels[i].green, kLevels[i].blue, kLevels[i].position};
      ASSERT_TRUE(dll.WriteCpiLevel(F(), static_cast<int32_t>(i + 1)));
    }
    s.ledMode = kLedEffect;
    s.ledSpeed = 3;
    s.ledBrightness = 1;
    ASSERT_TRUE(dll.WriteLedBreath(F()));
    ASSERT_EQ(EMU(F(), emu_device_change_profile)(kKeyMode), 0);
    ResetAllSettingsBuffers();
  }

  kit::Rect Pos(const base::CWideString& name) { return driver_->Find(name)->GetPos(); }

  // The page after its start read, and its LED tab: the pictures `<prefix>_page.png` and `<prefix>_led.png`.
  void ExpectThePictureToShowTheMouse(const std::vector<std::u16string_view>& effects, const std::string& prefix) {
    SetUpMouse();
    OpenPage();
    kit::CPaintManagerUI& pm = frame_->GetPaintManager();
    const kit::render::Canvas page = kit::render::Snapshot(pm);
    KeepIfAsked(pm, (prefix + "_page.png").c_str());

    // The third profile's label drawn selected, the other two alike and not.
    const kit::Color profile1 = MainColour(page, Pos(Name(u"profile1")));
    EXPECT_EQ(Hex(MainColour(page, Pos(Name(u"profile2")))), Hex(profile1));
    EXPECT_NE(Hex(MainColour(page, Pos(Name(u"profile3")))), Hex(profile1)) << "profile 3 has the selected look";
    EXPECT_GT(InkIn(page, Pos(Name(u"profile3")), MainColour(page, Pos(Name(u"profile3")))), 50) << "its name is drawn";

    const kit::Rect edit1 = Pos(LevelControl(1, u"edit", F()));
    const kit::Color editBackground = page.At(edit1.left + 1, edit1.top + 1);
    std::vector<int> inkWidths;
    for (int32_t level = 1; level <= 7; ++level) {
      const MouseLevel& mouse = kLevels[static_cast<size_t>(level - 1)];
      // Only the active level's option drawn selected; the levels past the count drawn disabled.
      const kit::Rect check = Pos(LevelControl(level, u"check", F()));
      EXPECT_EQ(DrawnSelected(page, check), level == kActiveLevel) << "level " << level;
      EXPECT_EQ(PixelsOf(page, check, kDisabledText) > 0, level > kLevelCount) << "level " << level;
      // The swatch in the level's colour.
      const kit::Rect swatch = Pos(LevelControl(level, u"color", F()));
      EXPECT_EQ(Hex(MainColour(page, swatch)), Hex(PackColourWord(mouse.red, mouse.green, mouse.blue)))
          << "level " << level;
      // The DPI text drawn.
      const kit::Rect edit = Pos(LevelControl(level, u"edit", F()));
      EXPECT_GT(InkIn(page, edit, editBackground), 30) << "level " << level;
      inkWidths.push_back(InkWidth(page, edit, editBackground));
    }
    // The same position draws the same text; longer texts are drawn wider.
    EXPECT_EQ(PictureOf(page, Pos(LevelControl(2, u"edit", F()))), PictureOf(page, Pos(LevelControl(4, u"edit", F()))));
    EXPECT_GT(inkWidths[4], inkWidths[6]) << "16000 is wider than 5000";
    EXPECT_GT(inkWidths[0], inkWidths[2]) << "12000 is wider than 3000";
    EXPECT_GT(inkWidths[2], inkWidths[5]) << "3000 is wider than 900";
    EXPECT_GT(inkWidths[6], inkWidths[1]) << "5000 is wider than 600";

    // The LED tab: only the mouse's effect drawn selected.
    ASSERT_TRUE(driver_->Click(Name(u"led_Settings")));
    driver_->Pump();
    const kit::render::Canvas led = kit::render::Snapshot(pm);
    KeepIfAsked(pm, (prefix + "_led.png").c_str());
    for (size_t effect = 0; effect < effects.size(); ++effect) {
      const base::CWideString option = Name(u"result_LED_mode_%s", base::CWideString(effects[effect]));
      EXPECT_EQ(DrawnSelected(led, Pos(option)), static_cast<int32_t>(effect) == kLedEffect) << option.ToUtf8();
    }
  }
};

class N8PAScreenshotTest : public N8PxScreenshotTest {
 protected:
  N8PAScreenshotTest() : N8PxScreenshotTest(kN8PA) {}
  pages::N8PxPage& N8PA() { return MousePage(); }
};

class N8PCScreenshotTest : public N8PxScreenshotTest {
 protected:
  N8PCScreenshotTest() : N8PxScreenshotTest(DeviceFamily::N8PC) {}
};

TEST_F(N8PAScreenshotTest, ThePictureAfterTheStartReadShowsTheMousesProfileDpiLevelsAndLedEffect) {
  ExpectThePictureToShowTheMouse(kN8PAEffects, "n8pa");
}

TEST_F(N8PCScreenshotTest, ThePictureAfterTheStartReadShowsTheMousesProfileDpiLevelsAndLedEffect) {
  ExpectThePictureToShowTheMouse(kN8PCEffects, "n8pc");
}

// The faces of the skin's gun pictures, chosen and not, and of an edit.
constexpr kit::Color kChosenGunFace = 0xFF2F4F8F;
constexpr kit::Color kGunFace = 0xFF2E333D;
constexpr kit::Color kEditFace = 0xFF2E333D;

// Pixels of a stage edit's text: the edit inside its rounded border.
int StageInk(const kit::render::Canvas& canvas, kit::Rect rc) {
  return InkIn(canvas, {rc.left + 4, rc.top + 4, rc.right - 4, rc.bottom - 4}, kEditFace);
}

base::CWideString StageEdit(const char16_t* stem, int stage) {
  return base::CWideString::Format(u"%s%d_N8PA", stem, stage);
}

constexpr std::array<const char16_t*, 6> kStageEdits = {
    u"result_fire_gun_count",      u"result_fire_X_Value",
    u"result_fire_X_Adjustment_Value", u"result_fire_Y_Value",
    u"result_fire_Y_Adjustment_Value", u"result_fire_shoot_time_Value"};

TEST_F(N8PAScreenshotTest, TheRapidFireTabAfterAReadShowsFilledStagesAndTheChosenGun) {
  OpenPage();
  kit::CPaintManagerUI& pm = frame_->GetPaintManager();
  ASSERT_TRUE(driver_->Click(u"fire_macro_Settings_N8PA"));
  // The gun of three stages, chosen, with the pointer gone from it.
  ASSERT_TRUE(driver_->Click(u"gun_762mm_Fire_N8PA"));
  ASSERT_TRUE(driver_->Leave(u"gun_762mm_Fire_N8PA"));
  driver_->Pump();
  const kit::render::Canvas chosen = kit::render::Snapshot(pm);
  KeepIfAsked(pm, "n8pa_fire.png");
  for (int stage = 1; stage <= 3; ++stage) {
    for (const char16_t* stem : kStageEdits) {
      EXPECT_GT(StageInk(chosen, Pos(StageEdit(stem, stage))), 10) << StageEdit(stem, stage).ToUtf8() << " is blank";
    }
  }
  EXPECT_EQ(Hex(MainColour(chosen, Pos(u"gun_762mm_Fire_N8PA"))), Hex(kChosenGunFace));
  EXPECT_EQ(Hex(MainColour(chosen, Pos(u"gun_AKM_N8PA"))), Hex(kGunFace));

  // After the next read the tab opens on the first gun, drawn chosen.
  N8PA().ReadDeviceSettings();
  driver_->Pump();
  ASSERT_TRUE(driver_->Click(u"advanced_Settings_N8PA"));
  ASSERT_TRUE(driver_->Click(u"fire_macro_Settings_N8PA"));
  driver_->Pump();
  const kit::render::Canvas reread = kit::render::Snapshot(pm);
  KeepIfAsked(pm, "n8pa_fire_reread.png");
  for (const char16_t* stem : kStageEdits) {
    EXPECT_GT(StageInk(reread, Pos(StageEdit(stem, 1))), 10) << StageEdit(stem, 1).ToUtf8() << " is blank";
  }
  EXPECT_EQ(Hex(MainColour(reread, Pos(u"gun_AKM_N8PA"))), Hex(kChosenGunFace));
  EXPECT_EQ(Hex(MainColour(reread, Pos(u"gun_762mm_Fire_N8PA"))), Hex(kGunFace));
}

// Without its mouse the page says so in one line at the right of its tab
// labels, in the warning colour, whole in either language.
TEST_F(N8PAScreenshotTest, ThePictureOfAPageWithoutItsMouseShowsTheNoDeviceLineBesideTheTabs) {
  constexpr kit::Color kWarningText = 0xFFF0A04B;
  constexpr kit::Color kPageBackground = 0xFF1B1E24;
  EMU(kN8PA, emu_unplug)();
  OpenPage();
  kit::CPaintManagerUI& pm = frame_->GetPaintManager();
  ASSERT_NE(driver_->Find(u"no_device_N8PA"), nullptr);
  for (const char16_t* language : {u"language_1", u"language_2"}) {
    ASSERT_TRUE(driver_->Click(language));
    driver_->Pump();
    const kit::render::Canvas page = kit::render::Snapshot(pm);
    KeepIfAsked(pm, language == std::u16string_view(u"language_1") ? "n8pa_no_device.png" : "n8pa_no_device_fr.png");
    const kit::Rect line = Pos(u"no_device_N8PA");
    EXPECT_GE(line.left, Pos(u"fire_macro_Settings_N8PA").right);
    EXPECT_LE(line.right, page.Width());
    EXPECT_GT(PixelsOf(page, line, kWarningText), 30) << "the line is drawn in the warning colour";
    const int ink = InkWidth(page, line, kPageBackground);
    EXPECT_GT(ink, 100);
    EXPECT_LT(ink, line.right - line.left) << "the whole line fits";
  }
}

}  // namespace
}  // namespace pagetest
