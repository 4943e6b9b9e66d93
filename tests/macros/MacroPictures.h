// What the macro windows' picture tests look for in a snapshot: each
// content row drawn with its icon picture and its caption.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "kit/render/Canvas.h"
#include "macros/MacroListUI.h"
#include "tests/pages/PagePictures.h"
#include "tests/support/Screenshots.h"

namespace macropaneltest {

// A content row starts with the row's padding, its indent, a space and the
// 16-pixel icon; the caption follows a space after it.
inline constexpr int kIconEnd = 4 + 6 + 4 + 16 + 2;
// Wider than any caption of the samples, shorter than the markup of a row
// drawn as text.
inline constexpr int kCaptionMax = 200;

// Each content row drawn with its icon and caption, no markup drawn as
// text; two rows' icon pictures alike exactly when their icons are.
inline void ExpectRowsDrawn(const kit::render::Canvas& page, MacroListUI* content, const std::vector<int>& icons) {
  ASSERT_EQ(content->GetCount(), static_cast<int>(icons.size()));
  std::vector<std::vector<kit::Color>> iconPictures;
  for (int row = 0; row < content->GetCount(); ++row) {
    const kit::Rect pos = content->GetItemAt(row)->GetPos();
    const kit::Color background = pagetest::MainColour(page, pos);
    const kit::Rect icon{pos.left, pos.top, pos.left + kIconEnd, pos.bottom};
    EXPECT_GT(testsupport::InkIn(page, icon, background), 20) << "row " << row << " shows its icon";
    const kit::Rect caption{pos.left + kIconEnd, pos.top, pos.right, pos.bottom};
    EXPECT_GT(testsupport::InkIn(page, caption, background), 20) << "row " << row << " shows its caption";
    EXPECT_LT(pagetest::InkWidth(page, {pos.left, pos.top, pos.right, pos.bottom}, background), pos.right - pos.left)
        << "row " << row;
    const kit::Rect beyond{pos.left + kCaptionMax, pos.top, pos.right, pos.bottom};
    EXPECT_EQ(testsupport::InkIn(page, beyond, background), 0) << "row " << row << " draws no markup as text";
    iconPictures.push_back(pagetest::PictureOf(page, icon));
  }
  for (size_t a = 0; a < icons.size(); ++a) {
    for (size_t b = a + 1; b < icons.size(); ++b) {
      EXPECT_EQ(iconPictures[a] == iconPictures[b], icons[a] == icons[b]) << "rows " << a << " and " << b;
    }
  }
}

}  // namespace macropaneltest
