// The macros tab as a new user sees it: a picture of the main window on the
// N8PA and T2W pages' macros tabs, with the sample macros beside the program.
// The name list shows the samples' names; with the first selected, each
// content row shows its icon picture and its caption (no markup drawn as
// text), and the macro's loop options are drawn selected. During a
// recording the record button shows its recording picture and text and the
// edit controls are drawn disabled; after the stop the recorded rows show.

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "kit/render/Painter.h"
#include "platform/Clock.h"
#include "platform/Hooks.h"
#include "tests/macros/MacroPanelSupport.h"
#include "tests/macros/MacroPictures.h"
#include "tests/pages/PagePictures.h"
#include "tests/support/Screenshots.h"

namespace macropaneltest {
namespace {

using pagetest::DrawnSelected;
using pagetest::MainColour;
using pagetest::PictureOf;
using testsupport::InkIn;
using testsupport::KeepIfAsked;
using testsupport::PixelsOf;

struct PictureCase : testsupport::NamedCase {
  DeviceFamily family;
  // The loop options the first sample carries, and the ones it does not.
  std::vector<std::u16string_view> selected;
  std::vector<std::u16string_view> notSelected;
};

class MacroTabPicture : public MacroPanelTest, public ::testing::WithParamInterface<PictureCase> {
 protected:
  MacroTabPicture() : MacroPanelTest(GetParam().family) {}
  kit::Rect RowPos(std::u16string_view list, int row) const {
    return List(list)->GetItemAt(row)->GetPos();
  }
  void ExpectRowsDrawn(const kit::render::Canvas& page, const std::vector<int>& icons) const {
    macropaneltest::ExpectRowsDrawn(page, List(u"Macro_Content_list"), icons);
  }
};

TEST_P(MacroTabPicture, NamesStepsIconsAndTheLoopOptionOfTheFirstSample) {
  const PictureCase& c = GetParam();
  Open();
  ASSERT_TRUE(SelectMacro(0));
  kit::CPaintManagerUI& pm = frame_->GetPaintManager();
  const kit::render::Canvas page = kit::render::Snapshot(pm);
  KeepIfAsked(pm, ("macros_" + std::string(c.name) + ".png").c_str());

  // A name in every row of the name list.
  MacroListUI* names = List(u"Macro_Info_list");
  ASSERT_EQ(names->GetCount(), 3);
  for (int row = 1; row < names->GetCount(); ++row) {
    const kit::Rect pos = RowPos(u"Macro_Info_list", row);
    EXPECT_GT(InkIn(page, pos, MainColour(page, pos)), 20) << "name row " << row;
  }

  // Copy: Ctrl down, delay, C down, C up, delay, Ctrl up.
  ExpectRowsDrawn(page, {2, 0, 2, 1, 0, 1});

  for (std::u16string_view option : c.selected) {
    EXPECT_TRUE(DrawnSelected(page, driver_->Find(Name(option))->GetPos())) << CWideString(option).ToUtf8();
  }
  for (std::u16string_view option : c.notSelected) {
    EXPECT_FALSE(DrawnSelected(page, driver_->Find(Name(option))->GetPos())) << CWideString(option).ToUtf8();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, MacroTabPicture,
    ::testing::Values(PictureCase{{"N8PA"}, DeviceFamily::N8PA, {u"circle_setting"}, {u"circle_all"}},
                      PictureCase{{"T2W"},
                                  DeviceFamily::T2W,
                                  {u"circle_setting", u"circle_stop"},
                                  {u"circle_all", u"circle_continue"}}),
    testsupport::CaseName());

class RecordingPicture : public RecordingPanelTest {
 protected:
  RecordingPicture() : RecordingPanelTest(DeviceFamily::N8PA) {}
  kit::render::Canvas Picture(const char* name) {
    kit::CPaintManagerUI& pm = frame_->GetPaintManager();
    KeepIfAsked(pm, name);
    return kit::render::Snapshot(pm);
  }
  kit::Rect Pos(std::u16string_view stem) const { return driver_->Find(Name(stem))->GetPos(); }
};

TEST_F(RecordingPicture, TheRecordButtonAndDisabledControlsWhileRecordingThenTheRecordedRows) {
  Open();
  ASSERT_TRUE(SelectMacro(0));
  // The button's picture sits in its left part, its text after the text padding.
  const kit::Rect button = Pos(u"recordButton");
  const kit::Rect picture{button.left, button.top, button.left + 36, button.bottom};
  const kit::Rect text{button.left + 36, button.top, button.right, button.bottom};
  const std::vector<std::u16string_view> edits = {u"delay_record", u"delay_setting", u"delay_no", u"circle_setting",
                                                  u"circle_all"};
  const kit::render::Canvas idle = Picture("macros_N8PA_idle.png");
  for (std::u16string_view stem : edits) {
    EXPECT_EQ(PixelsOf(idle, Pos(stem), pagetest::kDisabledText), 0) << CWideString(stem).ToUtf8();
  }

  ASSERT_TRUE(ClickOption(u"recordButton"));
  driver_->Leave(Name(u"recordButton"));
  platform::DispatchKeyboardEvent(platform::WM_KEYDOWN, 'A');
  platform::AdvanceVirtualClock(100);
  platform::DispatchKeyboardEvent(platform::WM_KEYUP, 'A');
  platform::AdvanceVirtualClock(100);
  platform::DispatchMouseEvent(platform::WM_RBUTTONDOWN);
  const kit::render::Canvas recording = Picture("macros_N8PA_recording.png");
  EXPECT_NE(PictureOf(recording, picture), PictureOf(idle, picture)) << "the recording picture";
  EXPECT_NE(PictureOf(recording, text), PictureOf(idle, text)) << "the recording text";
  EXPECT_GT(InkIn(recording, text, MainColour(recording, text)), 20);
  for (std::u16string_view stem : edits) {
    EXPECT_GT(PixelsOf(recording, Pos(stem), pagetest::kDisabledText), 10) << CWideString(stem).ToUtf8() << " drawn disabled";
  }
  // A, delay, A up, delay, right down: shown as they come.
  ExpectRowsDrawn(recording, List(u"Macro_Content_list"), {2, 0, 1, 0, 2});

  platform::AdvanceVirtualClock(100);
  platform::DispatchMouseEvent(platform::WM_RBUTTONUP);
  ASSERT_TRUE(ClickOption(u"recordButton"));
  const kit::render::Canvas stopped = Picture("macros_N8PA_recorded.png");
  EXPECT_EQ(PictureOf(stopped, picture), PictureOf(idle, picture)) << "the idle picture again";
  for (std::u16string_view stem : edits) {
    EXPECT_EQ(PixelsOf(stopped, Pos(stem), pagetest::kDisabledText), 0) << CWideString(stem).ToUtf8();
  }
  ExpectRowsDrawn(stopped, List(u"Macro_Content_list"), {2, 0, 1, 0, 2, 0, 1});
}

}  // namespace
}  // namespace macropaneltest
