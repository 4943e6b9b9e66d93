// The N8PA and N8PC pages as a person sees them: a picture of the main
// window, with the program's own pages, after the start read of an emulated
// mouse set up away from its factory state. The pixels of the page's
// controls show the mouse's key mode, DPI levels and LED effect.

#include <gmock/gmock.h>

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/PanelRegistration.h"
#include "kit/render/Painter.h"
#include "tests/pages/FamilyPageSupport.h"
#include "tests/pages/PagePictures.h"
#include "tests/support/Screenshots.h"

namespace pagetest {
namespace {

using testsupport::InkIn;
using testsupport::KeepIfAsked;
using testsupport::PixelsOf;

constexpr int32_t kKeyMode = 2;  // the third profile
constexpr int32_t kLedEffect = 4;  // N8PA waltz, N8PC mixed colour
// The LED effect options in the order of their effect numbers.
const std::vector<std::u16string_view> kN8PAEffects = {u"DPI_color_breath", u"Colorful_light", u"rainbow",
                                                       u"flow_light",       u"waltz",          u"4_seasons",
                                                       u"off"};
const std::vector<std::u16string_view> kN8PCEffects = {u"off",         u"Random",      u"Breath_in_turn",
                                                       u"Fixed_Color", u"Mixed_Color", u"DPI_Color"};

// The picture test of one N8Px family's page.
class N8PxScreenshotTest : public FamilyPageTest {
 protected:
  explicit N8PxScreenshotTest(DeviceFamily family) : FamilyPageTest(family, "n8px-images") {}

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

    ExpectTheDpiLevelsDrawn(page, F(), kLevels, [this](const base::CWideString& name) { return Pos(name); });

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
  N8Px().ReadDeviceSettings();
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

// The skin's hover face of a key row, and its text when enabled.
constexpr kit::Color kHotRow = 0xFF3A4150;
constexpr kit::Color kRowText = 0xFFE6E9EF;

// The first and the last column of `rc` with ink on `background`, or -1.
std::pair<int, int> InkColumns(const kit::render::Canvas& canvas, kit::Rect rc, kit::Color background) {
  int first = -1;
  int last = -1;
  for (int x = rc.left; x < rc.right; ++x) {
    if (InkIn(canvas, {x, rc.top, x + 1, rc.bottom}, background) == 0) continue;
    if (first < 0) first = x;
    last = x;
  }
  return {first, last};
}

// Without its mouse the page says so in one line right beside its tab
// labels, where the eye starts, in the warning colour, whole in either
// language; every control on it has its disabled look and takes no hover.
TEST_F(N8PAScreenshotTest, ThePictureOfAPageWithoutItsMouseShowsItDisabledAndTheNoDeviceLineBesideTheTabs) {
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
    const int tabsEnd = Pos(u"fire_macro_Settings_N8PA").right;
    EXPECT_GE(line.left, tabsEnd);
    EXPECT_LE(line.right, page.Width());
    EXPECT_GT(PixelsOf(page, line, kWarningText), 30) << "the line is drawn in the warning colour";
    const auto [first, last] = InkColumns(page, line, kPageBackground);
    ASSERT_GE(first, 0) << "the line is drawn";
    EXPECT_LE(first - tabsEnd, 32) << "the line starts right after the last tab label";
    EXPECT_GT(last - first, 100);
    EXPECT_LT(last, line.right - 2) << "the whole line fits";
  }

  // The key rows: their text in the skin's disabled colour, no hover face
  // under the pointer.
  const kit::render::Canvas page = kit::render::Snapshot(pm);
  for (int key = 1; key <= 3; ++key) {
    const kit::Rect row = Pos(base::CWideString::Format(u"profile_key_N8PA_%d", key));
    EXPECT_GT(PixelsOf(page, row, kDisabledText), 10) << "key " << key;
    EXPECT_EQ(PixelsOf(page, row, kRowText), 0) << "key " << key;
  }
  EXPECT_FALSE(driver_->Hover(u"profile_key_N8PA_1"));
  EXPECT_EQ(PixelsOf(kit::render::Snapshot(pm), Pos(u"profile_key_N8PA_1"), kHotRow), 0);
  // The DPI panel: no bar and no chosen level in the skin's live blue.
  for (int32_t level = 1; level <= 7; ++level) {
    EXPECT_EQ(PixelsOf(page, Pos(LevelControl(kN8PA, level, u"slider")), kSelectedOption), 0) << "level " << level;
    EXPECT_FALSE(DrawnSelected(page, Pos(LevelControl(kN8PA, level, u"check")))) << "level " << level;
  }
}

// A key row under the pointer when the mouse goes away loses its hover face
// with the rest of the page.
TEST_F(N8PAScreenshotTest, APageWhoseMouseGoesAwayDropsTheHoverOfTheRowUnderThePointer) {
  OpenPage();
  kit::CPaintManagerUI& pm = frame_->GetPaintManager();
  const kit::Rect row = Pos(u"profile_key_N8PA_1");
  ASSERT_TRUE(driver_->Hover(u"profile_key_N8PA_1"));
  driver_->Pump();
  ASSERT_GT(PixelsOf(kit::render::Snapshot(pm), row, kHotRow), 100) << "the hover face";
  ASSERT_GT(PixelsOf(kit::render::Snapshot(pm), row, kRowText), 10);
  ASSERT_EQ(EMU(kN8PA, emu_unplug)(), 0);
  ASSERT_TRUE(PumpUntil([&] { return N8Px().connected == 0 && !Panel()->IsEnabled(); }));
  driver_->Pump();
  const kit::render::Canvas page = kit::render::Snapshot(pm);
  KeepIfAsked(pm, "n8pa_unplugged_hover.png");
  EXPECT_EQ(PixelsOf(page, row, kHotRow), 0);
  EXPECT_EQ(PixelsOf(page, row, kRowText), 0);
  EXPECT_GT(PixelsOf(page, row, kDisabledText), 10);
}

}  // namespace
}  // namespace pagetest
