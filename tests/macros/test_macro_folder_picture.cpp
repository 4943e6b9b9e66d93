// The N8RB page's macros tab as the user sees it after a read: a picture of
// the main window with the folder tree (files and, below an opened file,
// its macros), the selected macro's rows, and the random time the mouse
// holds: its value in the edit with the box ticked, unticked with the edit
// drawn disabled when the mouse holds none.

#include <gmock/gmock.h>

#include <string>

#include "kit/render/Painter.h"
#include "tests/macros/MacroFolderSupport.h"
#include "tests/macros/MacroPictures.h"
#include "tests/pages/N8RBMouseSupport.h"

namespace macropaneltest {
namespace {

using pagetest::PictureOf;
using testsupport::InkIn;

class N8RBFolderPicture : public MacroFolderTest {
 protected:
  N8RBFolderPicture() : MacroFolderTest(DeviceFamily::N8RB) {}
  // The main window after the mouse was read holding `randomTime`.
  kit::render::Canvas PictureAfterARead(int32_t randomTime, const char* keptAs) {
    pagetest::SetMouseRandomTime(randomTime);
    ReadMouse();
    kit::CPaintManagerUI& pm = frame_->GetPaintManager();
    testsupport::KeepIfAsked(pm, keptAs);
    return kit::render::Snapshot(pm);
  }
  kit::Rect Pos(std::u16string_view stem) const { return driver_->Find(Name(stem))->GetPos(); }
};

TEST_F(N8RBFolderPicture, TheTreeTheSelectedMacrosRowsAndTheRandomTimeTheMouseHolds) {
  OpenFolder(Files({{u"Work.hex", {u"Fire", u"Jump"}}, {u"Play.hex", {u"Copy"}}}));
  ASSERT_TRUE(Expand(2));
  ASSERT_TRUE(SelectMacro(4));
  ASSERT_THAT(Shown(), ::testing::ElementsAre(u"Play", u"  Copy", u"Work", u"  Fire", u"  Jump"));

  const kit::render::Canvas page = PictureAfterARead(73, "macros_folder_N8RB.png");
  // Every node shown is drawn with its text; the closed file's macro is not shown.
  EXPECT_FALSE(Node(1)->IsVisible());
  for (int node : {0, 2, 3, 4}) {
    const kit::Rect pos = Node(node)->GetPos();
    EXPECT_GT(InkIn(page, pos, pagetest::MainColour(page, pos)), 20) << "node " << node;
  }
  // "Jump": press A, release A.
  ExpectRowsDrawn(page, List(u"Macro_Content_list"), {2, 1});
  const kit::Rect edit = Pos(u"random_time_edit");
  const kit::Rect box = Pos(u"random_time_check");
  const kit::Color editFace = page.At(edit.left + 2, edit.top + edit.Height() / 2);
  EXPECT_GT(InkIn(page, {edit.left + 4, edit.top + 4, edit.right - 4, edit.bottom - 4}, editFace), 20)
      << "the value drawn";
  EXPECT_EQ(testsupport::PixelsOf(page, edit, pagetest::kDisabledText), 0) << "the edit drawn enabled";

  // Another value is drawn otherwise, in the same ticked box.
  const kit::render::Canvas other = PictureAfterARead(5, "macros_folder_N8RB_5.png");
  EXPECT_NE(PictureOf(other, edit), PictureOf(page, edit));
  EXPECT_EQ(PictureOf(other, box), PictureOf(page, box));

  // None held: the box unticked, the edit drawn disabled with the last value.
  const kit::render::Canvas none = PictureAfterARead(0, "macros_folder_N8RB_none.png");
  EXPECT_NE(PictureOf(none, box), PictureOf(page, box));
  EXPECT_GT(testsupport::PixelsOf(none, edit, pagetest::kDisabledText), 0) << "the edit drawn disabled";
  EXPECT_EQ(driver_->Text(Name(u"random_time_edit")), CWideString(u"5"));
}

}  // namespace
}  // namespace macropaneltest
