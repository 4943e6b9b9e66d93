// What the picture tests of the mouse pages look for in a snapshot of the
// main window: the skin's colours of a selected option, a disabled text and
// the rapid-fire tab's faces, the main colour of a control, how wide its
// text is drawn, and the DPI panel of a mouse set up with the levels below.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/WideString.h"
#include "device/ColourWord.h"
#include "device/Families.h"
#include "kit/render/Canvas.h"
#include "pages/PageBase.h"
#include "tests/support/Screenshots.h"

namespace pagetest {

// The skin's selected option background, and the text colour of a disabled option.
inline constexpr kit::Color kSelectedOption = 0xFF2F6FD6;
inline constexpr kit::Color kDisabledText = 0xFF6B7280;
// The faces of the skin's gun pictures, chosen and not, and of an edit.
inline constexpr kit::Color kChosenGunFace = 0xFF2F4F8F;
inline constexpr kit::Color kGunFace = 0xFF2E333D;
inline constexpr kit::Color kEditFace = 0xFF2E333D;

// The colour most pixels of `rc` have.
inline kit::Color MainColour(const kit::render::Canvas& canvas, kit::Rect rc) {
  std::map<kit::Color, int> counts;
  for (int y = rc.top; y < rc.bottom; ++y) {
    for (int x = rc.left; x < rc.right; ++x) ++counts[canvas.At(x, y)];
  }
  return std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
      ->first;
}

// A colour as failures print it: AARRGGBB.
inline std::string Hex(kit::Color colour) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(colour));
  return text;
}

// The pixels of `rc`, row by row.
inline std::vector<kit::Color> PictureOf(const kit::render::Canvas& canvas, kit::Rect rc) {
  std::vector<kit::Color> pixels;
  for (int y = rc.top; y < rc.bottom; ++y) {
    for (int x = rc.left; x < rc.right; ++x) pixels.push_back(canvas.At(x, y));
  }
  return pixels;
}

// Columns from the first one with ink to the right edge of `rc`: how wide a
// right-aligned text is drawn.
inline int InkWidth(const kit::render::Canvas& canvas, kit::Rect rc, kit::Color background) {
  for (int x = rc.left; x < rc.right; ++x) {
    if (testsupport::InkIn(canvas, {x, rc.top, x + 1, rc.bottom}, background) > 0) return rc.right - x;
  }
  return 0;
}

// More than half of `rc` in the selected option's colour.
inline bool DrawnSelected(const kit::render::Canvas& canvas, kit::Rect rc) {
  return 2 * testsupport::PixelsOf(canvas, rc, kSelectedOption) > (rc.right - rc.left) * (rc.bottom - rc.top);
}

// Pixels of a stage edit's text: the edit inside its rounded border.
inline int StageInk(const kit::render::Canvas& canvas, kit::Rect rc) {
  return testsupport::InkIn(canvas, {rc.left + 4, rc.top + 4, rc.right - 4, rc.bottom - 4}, kEditFace);
}

struct MouseLevel {
  uint8_t red;
  uint8_t green;
  uint8_t blue;
  int32_t position;  // of the level's slider: (position + 1) * 100 DPI
};
using MouseLevels = std::array<MouseLevel, 7>;
// Seven levels with colours of their own; levels 2 and 4 share a position,
// and the texts' lengths run against the skin's order (level 1 longest).
inline constexpr MouseLevels kLevels = {{
    {0x10, 0xC0, 0x55, 119},  // 12000
    {0x30, 0xA8, 0x66, 5},    // 600
    {0x50, 0x90, 0x77, 29},   // 3000
    {0x70, 0x78, 0x88, 5},    // 600
    {0x90, 0x60, 0x99, 159},  // 16000
    {0xB0, 0x48, 0xAA, 8},    // 900
    {0xD0, 0x30, 0xBB, 49},   // 5000
}};
// The levels the mouse uses, and the active one.
inline constexpr int32_t kLevelCount = 6;
inline constexpr int32_t kActiveLevel = 4;

inline base::CWideString LevelControl(DeviceFamily family, int32_t level, const char16_t* part) {
  return pages::FamilyControlName(family, u"result_DPI%d_%s", level, base::CWideString(part));
}

// The DPI panel of `page` shows `levels`, kLevelCount of them in use and
// kActiveLevel active: only the active level's option drawn selected, the
// levels past the count drawn disabled, each swatch in its level's colour,
// each value text drawn, the same for the same position and wider for a
// longer value. `pos` gives a control's place by name.
inline void ExpectTheDpiLevelsDrawn(const kit::render::Canvas& page, DeviceFamily family, const MouseLevels& levels,
                                    const std::function<kit::Rect(const base::CWideString&)>& pos) {
  const kit::Rect edit1 = pos(LevelControl(family, 1, u"edit"));
  const kit::Color editBackground = page.At(edit1.left + 1, edit1.top + 1);
  std::vector<int> inkWidths;
  for (int32_t level = 1; level <= 7; ++level) {
    const MouseLevel& mouse = levels[static_cast<size_t>(level - 1)];
    const kit::Rect check = pos(LevelControl(family, level, u"check"));
    EXPECT_EQ(DrawnSelected(page, check), level == kActiveLevel) << "level " << level;
    EXPECT_EQ(testsupport::PixelsOf(page, check, kDisabledText) > 0, level > kLevelCount) << "level " << level;
    const kit::Rect swatch = pos(LevelControl(family, level, u"color"));
    EXPECT_EQ(Hex(MainColour(page, swatch)), Hex(PackColourWord(mouse.red, mouse.green, mouse.blue)))
        << "level " << level;
    const kit::Rect edit = pos(LevelControl(family, level, u"edit"));
    EXPECT_GT(testsupport::InkIn(page, edit, editBackground), 30) << "level " << level;
    inkWidths.push_back(InkWidth(page, edit, editBackground));
  }
  const auto digits = [&levels](size_t i) { return std::to_string((levels[i].position + 1) * 100).size(); };
  for (size_t a = 0; a < levels.size(); ++a) {
    for (size_t b = 0; b < levels.size(); ++b) {
      const std::string pair = "levels " + std::to_string(a + 1) + " and " + std::to_string(b + 1);
      if (a < b && levels[a].position == levels[b].position) {
        EXPECT_EQ(PictureOf(page, pos(LevelControl(family, static_cast<int32_t>(a + 1), u"edit"))),
                  PictureOf(page, pos(LevelControl(family, static_cast<int32_t>(b + 1), u"edit"))))
            << pair;
      }
      if (digits(a) > digits(b)) {
        EXPECT_GT(inkWidths[a], inkWidths[b]) << pair;
      }
    }
  }
}

}  // namespace pagetest
