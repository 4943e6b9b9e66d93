// What a person sees: the main window drawn from the skin with its title,
// and the progress popup while a worker runs.
#include "kit/render/Painter.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/Screenshots.h"

namespace apptest {
namespace {

using testsupport::InkIn;
using testsupport::KeepIfAsked;

class ScreenshotTest : public AppTest {};

TEST_F(ScreenshotTest, MainWindowShowsTheSkinWithTheTitleOfItsLanguage) {
  OpenFrame({});
  auto& pm = frame_->GetPaintManager();
  const kit::render::Canvas& canvas = kit::render::Snapshot(pm);
  KeepIfAsked(pm, "main_window.png");
  ASSERT_EQ(canvas.Width(), 1310);
  ASSERT_EQ(canvas.Height(), 749);

  // Opaque colours, alpha first, that have to match what the skin paints; a change of the skin's
  // colours needs a change here.
  constexpr kit::Color kCaptionBar = 0xFF23272F;
  constexpr kit::Color kBody = 0xFF1B1E24;
  const kit::Rect title = pm.FindControlByName(u"caption_title")->GetPos();
  // A point just inside the title's corner, where no letter is expected, shows the bar itself.
  EXPECT_EQ(canvas.At(title.left + 2, title.top + 1), kCaptionBar);
  // The ink limits are low bounds rather than exact counts, which leaves room for differences in
  // how text is drawn.
  EXPECT_GT(InkIn(canvas, title, kCaptionBar), 200) << "the title \"*088\" is drawn";
  EXPECT_EQ(canvas.At(5, 740), kBody);

  const kit::Rect close = pm.FindControlByName(u"closebtn")->GetPos();
  EXPECT_GT(InkIn(canvas, close, kCaptionBar), 10) << "the close button shows its mark";
  const kit::Rect devices = pm.FindControlByName(u"device_combo")->GetPos();
  // The combo has a background of its own, so its ink is measured against that and not against the
  // caption bar.
  EXPECT_GT(InkIn(canvas, devices, 0xFF2E333D), 100) << "the device combo shows the first family";
}

TEST_F(ScreenshotTest, ProgressPopupIsDrawnWhileTheWorkerRuns) {
  OpenFrame({DeviceFamily::N8PA});
  // Closed before the write is asked for; otherwise the worker could finish and take the popup
  // away before the picture is made.
  gate_.Close();
  // The 7 sent here comes back in the log entry "apply:N8PA:7", which shows that the worker has
  // started on this very request.
  frame_->GetPaintManager().SendNotification(nullptr, base::CWideString(Family(DeviceFamily::N8PA).writeNotification), 0, 7, true);
  ASSERT_TRUE(PumpUntil([&] { return log_.Has("apply:N8PA:7"); }));
  auto* popup = dynamic_cast<kit::WindowImplBase*>(
      kit::CWindowWnd::FromHandle(kit::CWindowWnd::FindWindowByClass(u"ReadProgress")));
  ASSERT_NE(popup, nullptr);
  auto& pm = popup->GetPaintManager();
  const kit::render::Canvas& canvas = kit::render::Snapshot(pm);
  KeepIfAsked(pm, "progress.png");
  EXPECT_EQ(canvas.Width(), 544);
  EXPECT_EQ(canvas.Height(), 394);
  const kit::Rect text = pm.FindControlByName(u"progress_text")->GetPos();
  // The background is sampled just inside the text's corner, so the test needs no fixed colour for
  // the popup.
  EXPECT_GT(InkIn(canvas, text, canvas.At(text.left + 1, text.top + 1)), 100) << "the waiting text is drawn";
  // The window manager titles the box (its window switcher lists it) with what the box says.
  EXPECT_FALSE(popup->GetWindowText().IsEmpty());
  // Two empty texts would also be equal, hence the check before this one.
  EXPECT_EQ(popup->GetWindowText(), pm.FindControlByName(u"progress_text")->GetDisplayText());
  // Lets the worker finish, which closes the popup; everything read from popup, pm and canvas has
  // to come before this.
  gate_.Open();
  EXPECT_TRUE(PumpUntil([] { return kit::CWindowWnd::FindWindowByClass(u"ReadProgress") == 0; }));
}

}  // namespace
}  // namespace apptest
