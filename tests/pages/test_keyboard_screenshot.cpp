// The keyboard page as a person sees it: a picture of the main window, with
// the program's own pages, after the start read of an emulated keyboard set
// up away from its factory state. The key caps show which keys were
// reassigned, the selected profile and the LED controls the keyboard's values.

#include <gmock/gmock.h>

#include <set>
#include <string>
#include <vector>

#include "kit/TextResources.h"
#include "kit/render/Painter.h"
#include "tests/pages/FamilyPageSupport.h"
#include "tests/pages/PagePictures.h"
#include "tests/support/Screenshots.h"

namespace pagetest {
namespace {

class KeyboardPageTest : public FamilyPageTest {
 protected:
  KeyboardPageTest() : FamilyPageTest(kR4K, "keyboard-images") {}
};

using testsupport::InkIn;
using testsupport::KeepIfAsked;

constexpr kit::Color kPanelBackground = 0xFF23272F;

// Pixels drawn in the accent rim of a changed key cap: blue well above red.
// The normal cap, the key's face and its text are all near grey.
int AccentPixels(const kit::render::Canvas& canvas, kit::Rect rc) {
  int accent = 0;
  for (int y = rc.top; y < rc.bottom; ++y) {
    for (int x = rc.left; x < rc.right; ++x) {
      const kit::Color c = canvas.At(x, y);
      const int red = static_cast<int>((c >> 16) & 0xFF);
      const int blue = static_cast<int>(c & 0xFF);
      accent += blue - red > 100 ? 1 : 0;
    }
  }
  return accent;
}

// How far along its track a horizontal slider is drawn filled (the selected
// option's colour): the share of the filled columns on its middle row.
double FilledShare(const kit::render::Canvas& canvas, kit::Rect rc) {
  const int y = (rc.top + rc.bottom) / 2;
  int filled = 0;
  for (int x = rc.left; x < rc.right; ++x) filled += canvas.At(x, y) == kSelectedOption ? 1 : 0;
  return static_cast<double>(filled) / (rc.right - rc.left);
}

// Profile 1 holds these keys reassigned (among them the space bar, "KB_4F",
// and a key given its usage); profile 0 the same keys unchanged.
struct Reassigned {
  int key;
  uint8_t code;
};
constexpr Reassigned kReassigned[] = {{0x04, 0x05}, {0x2C, 0x04}, {0x10, 0x2C}, {0x22, 0x1A}, {0x4F, 0x29}};
constexpr uint8_t kEffect = 6;
constexpr uint8_t kSpeed = 1;
constexpr uint8_t kBrightness = 3;

class KeyboardScreenshotTest : public KeyboardPageTest {};

TEST_F(KeyboardScreenshotTest, ThePictureAfterTheStartReadShowsTheKeyboardsKeysProfileAndLighting) {
  PatchDevice([](std::vector<uint8_t>& image) {
    for (const Reassigned& r : kReassigned) image[ProfileOffset(1) + static_cast<size_t>(r.key)] = r.code;
    image[kActiveProfileOffset] = 1;
    image[LedByte(1, kLedType)] = kEffect;
    image[LedByte(1, kLedSpeed)] = kSpeed;
    image[LedByte(1, kLedBrightness)] = kBrightness;
  });
  OpenPage();
  kit::CPaintManagerUI& pm = frame_->GetPaintManager();
  const kit::render::Canvas page = kit::render::Snapshot(pm);
  KeepIfAsked(pm, "keyboard_page.png");

  std::set<int> changed;
  for (const Reassigned& r : kReassigned) changed.insert(r.key);
  auto* keys = driver_->Get<kit::CContainerUI>(u"key_button_container");
  ASSERT_GT(keys->GetCount(), 0x4F);
  for (int i = 0; i < keys->GetCount(); ++i) {
    const kit::Rect rc = keys->GetItemAt(i)->GetPos();
    const int accent = AccentPixels(page, rc);
    if (changed.count(i) != 0) {
      EXPECT_GT(accent, 40) << KeyMapName(i).ToUtf8() << " is drawn as changed";
    } else {
      EXPECT_EQ(accent, 0) << KeyMapName(i).ToUtf8() << " is drawn as unchanged";
    }
  }

  const kit::Rect profile0 = driver_->Find(u"profile0")->GetPos();
  const kit::Rect profile1 = driver_->Find(u"profile1")->GetPos();
  EXPECT_TRUE(DrawnSelected(page, profile1));
  EXPECT_FALSE(DrawnSelected(page, profile0));

  // The effect's name in the combo, the slider fills and the numbers beside them.
  EXPECT_EQ(driver_->Selection(u"led_type_combo"), kEffect);
  EXPECT_GT(InkIn(page, driver_->Find(u"led_type_combo")->GetPos(), page.At(driver_->Find(u"led_type_combo")->GetPos().left + 4,
                                                                            driver_->Find(u"led_type_combo")->GetPos().top + 4)),
            30);
  const double speed = FilledShare(page, driver_->Find(u"led_Speed")->GetPos());
  const double light = FilledShare(page, driver_->Find(u"led_light")->GetPos());
  EXPECT_NEAR(speed, kSpeed / 4.0, 0.1);
  EXPECT_NEAR(light, kBrightness / 4.0, 0.1);
  EXPECT_EQ(driver_->Text(u"led_Speed_dispaly"), u"1");
  EXPECT_EQ(driver_->Text(u"led_light_display"), u"3");
  EXPECT_GT(InkIn(page, driver_->Find(u"led_Speed_dispaly")->GetPos(), kPanelBackground), 5);
  EXPECT_GT(InkIn(page, driver_->Find(u"led_light_display")->GetPos(), kPanelBackground), 5);
}

}  // namespace
}  // namespace pagetest
