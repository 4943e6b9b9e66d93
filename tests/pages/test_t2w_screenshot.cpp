// The T2W pages as a person sees them: a picture of the main window, with
// the program's own pages, after the start read of an emulated mouse set up
// away from its factory state. The pixels of the page's controls show the
// mouse's profile, DPI levels, button functions, rapid fire, press types and
// LED settings; those of the T2W rapid-fire tab show the mouse's records.

#include <gmock/gmock.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "device/ColourWord.h"
#include "device/SettingsBuffers.h"
#include "kit/render/Painter.h"
#include "platform/Path.h"
#include "storage/MacroFiles.h"
#include "tests/pages/PagePictures.h"
#include "tests/pages/FamilyPageSupport.h"
#include "tests/support/Screenshots.h"

namespace pagetest {
namespace {

using testsupport::InkIn;
using testsupport::KeepIfAsked;

// The levels of the picture within the T2W sliders' range (12000 DPI at most).
constexpr MouseLevels kT2WLevels = {{
    {0x10, 0xC0, 0x55, 119},  // 12000
    {0x30, 0xA8, 0x66, 5},    // 600
    {0x50, 0x90, 0x77, 29},   // 3000
    {0x70, 0x78, 0x88, 5},    // 600
    {0x90, 0x60, 0x99, 99},   // 10000
    {0xB0, 0x48, 0xAA, 8},    // 900
    {0xD0, 0x30, 0xBB, 49},   // 5000
}};
constexpr int32_t kProfile = 1;  // the second profile
constexpr int32_t kLedMode = 3;  // "random_sleep"
constexpr int32_t kFireShots = 5;
constexpr int32_t kFireTime = 37;
// The main colour of a ticked switch's box.
constexpr kit::Color kTickedBox = 0xFF3D6FD9;
// The LED mode options in the order of their mode numbers (1..7).
constexpr std::array<std::u16string_view, 7> kLedModes = {
    u"rainbow", u"random_leisure", u"random_sleep", u"random_sport", u"DPI_color_breath", u"DPI_light_on", u"off"};

struct PictureCase : testsupport::NamedCase {
  DeviceFamily family;
  // The press types, the LED light and the key lighting are the mouse's
  // (T2W); the driver variant keeps its LED mode in its state bytes.
  bool mouseLed;
};

class T2WScreenshotTest : public FamilyPageTest, public ::testing::WithParamInterface<PictureCase> {
 protected:
  T2WScreenshotTest() : FamilyPageTest(GetParam().family, "t2w-images") {}

  kit::Rect Pos(const base::CWideString& name) { return driver_->Find(name)->GetPos(); }
  std::string Prefix() const { return "t2w_" + std::string(GetParam().name); }
  // A switch drawn ticked: its box (the page's skin draws it at 0,5..18,23
  // of the switch) mostly in the ticked picture's colour.
  bool DrawnTicked(const kit::render::Canvas& canvas, std::u16string_view name) {
    const kit::Rect rc = Pos(Name(name));
    return Hex(MainColour(canvas, {rc.left, rc.top + 5, rc.left + 18, rc.top + 23})) == Hex(kTickedBox);
  }

  // Gives the mouse the state above through its library, then empties the
  // program's buffers: only the page's own start read can bring it back.
  void SetUpMouse() {
    DLLFunctionManager& dll = DLLFunctionManager::GetInstance();
    const device::T2WView view = device::T2WViewOf(F());
    const device::MouseView mouse = view.Mouse();
    ASSERT_TRUE(dll.OpenDevice(F()));
    ASSERT_TRUE(dll.ReadCpiSettings(F()));
    mouse.dpiCount = kLevelCount;
    mouse.SetActiveLevel(kActiveLevel - 1);
    for (size_t i = 0; i < kT2WLevels.size(); ++i) {
      const device::DpiLevelFields level = *mouse.DpiLevel(i);
      level.red = kT2WLevels[i].red;
      level.green = kT2WLevels[i].green;
      level.blue = kT2WLevels[i].blue;
      level.value = kT2WLevels[i].position;
    }
    ASSERT_TRUE(dll.WriteCpiSettings(F()));
    view.profile = kProfile;
    ASSERT_TRUE(dll.WriteKeyMode(F()));
    view.fireCount = kFireShots - 1;
    view.fireTime = kFireTime;
    ASSERT_TRUE(dll.WriteFireCountTime(F()));
    if (GetParam().mouseLed) {
      // The key lighting stays as the factory left it.
      ASSERT_TRUE(dll.ReadLedState());
      *view.ledOnOff = 0;
      *view.mcuLedMode = kLedMode;
      *view.mcuLedControl = 1;
      ASSERT_TRUE(dll.WriteLedState());
      ASSERT_TRUE(dll.ReadPressTypes(F()));
      view.middleKeyPressType = 1;
      ASSERT_TRUE(dll.WritePressTypes(F()));
    }
    ResetAllSettingsBuffers();
  }
  // The driver variant's active level and LED mode are the program's own:
  // its state bytes, from the file the page loads when it is built.
  void OpenPageWithStateBytes() {
    OpenFrame(false, [] {
      if (GetParam().mouseLed) return;
      const auto path = UserFolderPath(u"", base::CWideString(kDriverTempDataFile));
      ASSERT_TRUE(path.has_value());
      const std::array<char, 4> state = {kActiveLevel - 1, kLedMode, 0,
                                         static_cast<char>(kT2WLevels[kActiveLevel - 1].position)};
      std::ofstream(platform::NativePath(path->Str()), std::ios::binary).write(state.data(), state.size());
    });
    ASSERT_TRUE(driver_->Select(u"device_combo", static_cast<int>(F())));
    driver_->Pump();
  }
};

TEST_P(T2WScreenshotTest, ThePictureAfterTheStartReadShowsTheMousesProfileDpiLevelsFireAndLed) {
  SetUpMouse();
  OpenPageWithStateBytes();
  ASSERT_EQ(T2W().connected, 1);
  kit::CPaintManagerUI& pm = frame_->GetPaintManager();
  const kit::render::Canvas page = kit::render::Snapshot(pm);
  KeepIfAsked(pm, (Prefix() + "_page.png").c_str());

  // The second profile's label drawn selected, the first not.
  const kit::Color profile1 = MainColour(page, Pos(Name(u"profile1")));
  EXPECT_NE(Hex(MainColour(page, Pos(Name(u"profile2")))), Hex(profile1)) << "profile 2 has the selected look";
  EXPECT_GT(InkIn(page, Pos(Name(u"profile2")), MainColour(page, Pos(Name(u"profile2")))), 50) << "its name is drawn";
  // Every button's function drawn; the five standard functions differ from
  // each other, the three disabled buttons read alike.
  std::vector<std::vector<kit::Color>> captions;
  for (int32_t n = 1; n <= 8; ++n) {
    const kit::Rect caption = Pos(T2W().MouseControls()->KeyCaptionName(n));
    EXPECT_GT(InkIn(page, caption, MainColour(page, caption)), 30) << "button " << n;
    captions.push_back(PictureOf(page, caption));
  }
  for (size_t a = 0; a < 5; ++a) {
    for (size_t b = a + 1; b < 5; ++b) EXPECT_NE(captions[a], captions[b]) << "buttons " << a + 1 << " and " << b + 1;
  }
  EXPECT_EQ(captions[5], captions[6]);
  EXPECT_EQ(captions[5], captions[7]);
  EXPECT_NE(captions[0], captions[5]);
  // The press type the mouse keeps switched on, drawn ticked.
  EXPECT_EQ(DrawnTicked(page, u"result_middle_key_switch_pro"), GetParam().mouseLed);
  EXPECT_FALSE(DrawnTicked(page, u"result_cpi_key_switch_pro"));

  ExpectTheDpiLevelsDrawn(page, F(), kT2WLevels, [this](const base::CWideString& name) { return Pos(name); });

  // The rapid fire: shots and interval drawn, counted fire.
  ShowTab(u"advanced_Settings");
  const kit::render::Canvas advanced = kit::render::Snapshot(pm);
  KeepIfAsked(pm, (Prefix() + "_advanced.png").c_str());
  const kit::Rect shots = Pos(Name(u"result_fire_count"));
  const kit::Rect interval = Pos(Name(u"result_fire_time"));
  EXPECT_GT(StageInk(advanced, shots), 10) << "the shots are drawn";
  EXPECT_GT(StageInk(advanced, interval), StageInk(advanced, shots)) << "\"37\" has more ink than \"5\"";
  EXPECT_FALSE(DrawnTicked(advanced, u"result_fire_continue"));

  // The LED tab: only the mouse's mode and "On" drawn selected.
  ShowTab(u"led_Settings");
  const kit::render::Canvas led = kit::render::Snapshot(pm);
  KeepIfAsked(pm, (Prefix() + "_led.png").c_str());
  for (size_t mode = 0; mode < kLedModes.size(); ++mode) {
    const base::CWideString option = Name(u"result_LED_mode_%s", base::CWideString(kLedModes[mode]));
    EXPECT_EQ(DrawnSelected(led, Pos(option)), static_cast<int32_t>(mode + 1) == kLedMode) << option.ToUtf8();
  }
  EXPECT_TRUE(DrawnSelected(led, Pos(Name(u"result_LED_status_on"))));
  EXPECT_FALSE(DrawnSelected(led, Pos(Name(u"result_LED_status_off"))));
  if (GetParam().mouseLed) {
    EXPECT_TRUE(DrawnSelected(led, Pos(Name(u"result_LED_light_all"))));
    EXPECT_FALSE(DrawnSelected(led, Pos(Name(u"result_LED_light_half"))));
    // The factory's key lighting: the first and third on.
    EXPECT_TRUE(DrawnTicked(led, u"result_B4CPI_On_Off"));
    EXPECT_FALSE(DrawnTicked(led, u"result_LCPI_On_Off"));
    EXPECT_TRUE(DrawnTicked(led, u"result_FireFn_On_Off"));
    EXPECT_FALSE(DrawnTicked(led, u"result_SaveKey_On_Off"));
  }
}

INSTANTIATE_TEST_SUITE_P(Families, T2WScreenshotTest,
                         ::testing::Values(PictureCase{{"T2W"}, DeviceFamily::T2W, true},
                                           PictureCase{{"T2W_Driver"}, DeviceFamily::T2W_Driver, false}),
                         testsupport::CaseName());

// The rapid-fire tab of the T2W page.
class T2WFireScreenshotTest : public FamilyPageTest {
 protected:
  T2WFireScreenshotTest() : FamilyPageTest(DeviceFamily::T2W, "t2w-images") {}
  kit::Rect Pos(const base::CWideString& name) { return driver_->Find(name)->GetPos(); }
  base::CWideString Stage(const char16_t* stem, int stage) const { return Name(u"%s%d", base::CWideString(stem), stage); }
  // The colour of the mouse's fire record, as the page read it.
  kit::Color RecordColour(size_t record) {
    const FireRecord_T2W& r = *T2WBuffers().fireRecords->at(record);
    return PackColourWord(static_cast<uint8_t>(r.red), static_cast<uint8_t>(r.green), static_cast<uint8_t>(r.blue));
  }
};

constexpr std::array<const char16_t*, 4> kStageEdits = {u"result_fire_count", u"result_fire_Y-Axis",
                                                        u"result_fire_Y-Axis_offset", u"result_fire_delay_times"};

TEST_F(T2WFireScreenshotTest, TheRapidFireTabAfterAReadShowsFilledStagesAndTheChosenGun) {
  OpenPage();
  ASSERT_NE(T2WBuffers().fireRecords, nullptr);
  kit::CPaintManagerUI& pm = frame_->GetPaintManager();
  ShowTab(u"fire_macro_Settings");
  // The gun of three stages (records 7, 8 and 9), chosen, with the pointer gone from it.
  ASSERT_TRUE(driver_->Click(Name(u"gun_762mm_Fire")));
  ASSERT_TRUE(driver_->Leave(Name(u"gun_762mm_Fire")));
  driver_->Pump();
  const kit::render::Canvas chosen = kit::render::Snapshot(pm);
  KeepIfAsked(pm, "t2w_fire.png");
  for (int stage = 1; stage <= 3; ++stage) {
    for (const char16_t* stem : kStageEdits) {
      EXPECT_GT(StageInk(chosen, Pos(Stage(stem, stage))), 10) << Stage(stem, stage).ToUtf8() << " is blank";
    }
    EXPECT_EQ(Hex(MainColour(chosen, Pos(Stage(u"result_fire_color", stage)))),
              Hex(RecordColour(static_cast<size_t>(6 + stage))))
        << "stage " << stage;
  }
  EXPECT_EQ(Hex(MainColour(chosen, Pos(Name(u"gun_762mm_Fire")))), Hex(kChosenGunFace));
  EXPECT_EQ(Hex(MainColour(chosen, Pos(Name(u"gun_AKM")))), Hex(kGunFace));

  // After the next read the tab opens on the first gun, drawn chosen, with
  // its one stage filled.
  Send(pages::kReadDeviceOp);
  ShowTab(u"fire_macro_Settings");
  const kit::render::Canvas reread = kit::render::Snapshot(pm);
  KeepIfAsked(pm, "t2w_fire_reread.png");
  for (const char16_t* stem : kStageEdits) {
    EXPECT_GT(StageInk(reread, Pos(Stage(stem, 1))), 10) << Stage(stem, 1).ToUtf8() << " is blank";
  }
  EXPECT_EQ(Hex(MainColour(reread, Pos(Stage(u"result_fire_color", 1)))), Hex(RecordColour(0)));
  EXPECT_EQ(Hex(MainColour(reread, Pos(Name(u"gun_AKM")))), Hex(kChosenGunFace));
  EXPECT_EQ(Hex(MainColour(reread, Pos(Name(u"gun_762mm_Fire")))), Hex(kGunFace));
}

}  // namespace
}  // namespace pagetest
