// A menu with its drop shadow as the screen shows it, headless: the menu
// over its owner inside its region, the layered shadow blended around it,
// nothing opaque where nothing is drawn; at 100 % and 150 %.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "kit/UiLoop.h"
#include "kit/render/Compose.h"
#include "kit/render/Painter.h"
#include "kit/testing/UiDriver.h"
#include "tests/kit/PopupFixtures.h"
#include "tests/support/KitState.h"
#include "tests/support/NamedCases.h"

namespace {

using kit::Color;
using kit::Point;
using kit::Rect;
using kit::render::Canvas;

constexpr Color kOwner = 0xFF3A6EA5;
constexpr Color kMenu = 0xFF2E333D;

uint32_t Alpha(Color c) { return c >> 24; }
// Brightness: the sum of the three channels.
int Light(Color c) { return static_cast<int>(((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)); }

struct ScaleCase : testsupport::NamedCase {
  int percent;
};

class MenuShadowScreenshot : public ::testing::TestWithParam<ScaleCase> {
 protected:
  void SetUp() override {
    testsupport::ResetKitScreen();
    kit::UiLoop::Instance().UseManualClock(true);
    kit::CPaintManagerUI::SetScaleForAll(GetParam().percent);
  }
  void TearDown() override { testsupport::ResetKitScreen(); }
};

TEST_P(MenuShadowScreenshot, MenuShowsInItsRegionOverItsOwnerWithATranslucentShadow) {
  const int percent = GetParam().percent;
  const auto scaled = [percent](int v) { return v * percent / 100; };
  popupfixtures::Owner owner;
  owner.Create(0, u"owner", kit::WS_POPUP | kit::WS_VISIBLE, 0, 100, 100, scaled(200), scaled(200));
  kit::testing::UiDriver d(owner);
  d.Pump();
  ASSERT_TRUE(d.RightClickItem(u"listex1", 1));
  ASSERT_TRUE(owner.menu);
  popupfixtures::Menu& menu = *owner.menu;
  kit::UiLoop::Instance().AdvanceClock(10);  // the shadow draws on its timer
  d.Pump();
  kit::render::Snapshot(owner.GetPaintManager());
  kit::render::Snapshot(menu.pm);

  const Rect ownerRect = owner.GetWindowRect();
  const Rect menuRect = menu.GetWindowRect();
  ASSERT_EQ(menuRect.Width(), scaled(120));
  ASSERT_GT(menuRect.right, ownerRect.right) << "the menu reaches past its owner";
  const Rect area = kit::render::Union(ownerRect, menuRect);
  const Canvas screen = kit::render::ComposeScreen(area);
  if (const char* folder = std::getenv("KELVORIN_KEEP_SCREENSHOTS")) {
    kit::render::SavePng(screen, (std::filesystem::path(folder) / ("menu_shadow_" + std::to_string(percent) + ".png")).string());
  }
  const auto at = [&](int x, int y) { return screen.At(x - area.left, y - area.top); };
  const int inset = scaled(popupfixtures::Menu::kInset);
  const Rect region{menuRect.left + inset, menuRect.top + inset, menuRect.right - inset, menuRect.bottom - inset};

  EXPECT_EQ(at(ownerRect.left + 4, ownerRect.bottom - 4), kOwner) << "the owner where no popup lies";
  EXPECT_EQ(at(region.left + 2, region.bottom - 3), kMenu) << "the menu inside its region";
  EXPECT_EQ(at(region.right - 3, region.bottom - 3), kMenu) << "past the owner's edge the menu still shows";

  // Left of the region, over the owner: the shadow darkens the owner, darkest next to the menu.
  const int y = region.bottom - 3;
  const Color inner = at(region.left - 1, y);
  const Color outer = at(menuRect.left, y);
  EXPECT_EQ(Alpha(inner), 255u);
  EXPECT_LT(Light(inner), Light(kOwner) - 30) << std::hex << inner;
  EXPECT_GT(Light(inner), 0) << "translucent, not black";
  EXPECT_LT(Light(inner), Light(outer)) << "the shadow fades outwards";
  EXPECT_LE(Light(outer), Light(kOwner));

  // Right of the region, past the owner: nothing of ours lies beneath, so the shadow is only partly opaque.
  const Color beyond = at(region.right + 1, region.bottom - 3);
  EXPECT_LT(Alpha(beyond), 255u) << std::hex << beyond;
  EXPECT_EQ(at(menuRect.right - 1, menuRect.bottom - 1) & 0x00FFFFFFu, 0u) << "no white border";
  EXPECT_LT(Alpha(at(menuRect.right - 1, menuRect.bottom - 1)), 0x20u);
}

INSTANTIATE_TEST_SUITE_P(Scales, MenuShadowScreenshot,
                         ::testing::Values(ScaleCase{"At100Percent", 100}, ScaleCase{"At150Percent", 150}),
                         testsupport::CaseName());

TEST(WindowRegion, RoundCornersCutTheCornersOnly) {
  const kit::WindowRegion region{{10, 10, 50, 40}, {12, 12}};
  struct Case {
    Point pt;
    bool inside;
  };
  const Case cases[] = {
      {{10, 10}, false},  // the corner pixel itself
      {{15, 15}, true},   // inside the corner's arc
      {{30, 10}, true},   // the top edge between the corners
      {{49, 39}, false},  // the opposite corner
      {{49, 25}, true},   // the right edge
      {{50, 25}, false},  // past the rectangle
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kit::render::RegionContains(region, c.pt), c.inside) << c.pt.x << "," << c.pt.y;
  }
  EXPECT_TRUE(kit::render::RegionContains({{0, 0, 4, 4}, {}}, {0, 0})) << "square corners";
}

}  // namespace
