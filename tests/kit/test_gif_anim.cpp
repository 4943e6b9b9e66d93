// Animated pictures: the skin's GIF writer, GIF frames decoded one by one,
// and CGifAnimUI playing them on its control timer (the loop's manual clock).

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kit/Controls.h"
#include "kit/PaintManager.h"
#include "kit/SkinBuilder.h"
#include "kit/UiLoop.h"
#include "kit/render/Image.h"
#include "kit/render/Painter.h"
#include "tools/skin_gif/GifWriter.h"

namespace {

using base::CWideString;

// Colours are 0xAARRGGBB: the two squares' colours are opaque, and kClear has an alpha of zero.
constexpr uint32_t kRed = 0xFFE03030;
constexpr uint32_t kBlue = 0xFF3050E0;
constexpr uint32_t kClear = 0x00000000;

// Frame `k` of a 12 x 8 strip: a red square walking right over transparency,
// the rest of the picture blue.
skingif::Frame WalkingSquare(int k, int delayMs) {
  skingif::Frame f;
  f.delayMs = delayMs;
  // Blue fills the picture first, then the upper four rows are cleared and the square is drawn
  // into them. For k = 1 it covers columns 4 to 7. k must stay between 0 and 2, as k = 3 would
  // start at column 12, which is the next row.
  f.pixels.assign(12 * 8, kBlue);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 12; ++x) f.pixels[static_cast<size_t>(y * 12 + x)] = kClear;
    for (int x = 4 * k; x < 4 * k + 4; ++x) f.pixels[static_cast<size_t>(y * 12 + x)] = kRed;
  }
  return f;
}

// Makes one frame per delay, so three delays at most: a fourth square would not fit the 12
// columns.
std::vector<char> WalkingSquareGif(const std::vector<int>& delays) {
  std::vector<skingif::Frame> frames;
  for (size_t k = 0; k < delays.size(); ++k) frames.push_back(WalkingSquare(static_cast<int>(k), delays[k]));
  const auto bytes = skingif::EncodeGif(12, 8, frames);
  return {bytes.begin(), bytes.end()};
}

TEST(GifWriterTest, EveryFrameDecodesBackWithItsColoursTransparencyAndDelay) {
  const auto image = kit::render::ImageCache::Decode(WalkingSquareGif({100, 250, 40}));
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->FrameCount(), 3);
  EXPECT_EQ(image->width, 12);
  EXPECT_EQ(image->height, 8);
  for (int k = 0; k < 3; ++k) {
    // The decoded frames must be whole pictures. In frame 1 the columns 0 to 3 are clear where
    // frame 0 was red, so a red rest of the earlier frame would fail here. The delay of 0 has no
    // effect, as just the pixels are compared.
    EXPECT_EQ(image->Frame(k).pixels, WalkingSquare(k, 0).pixels) << "frame " << k;
  }
  // GIF keeps delays in hundredths of a second, so these multiples of 10 come back exactly.
  EXPECT_EQ(image->DelayMs(0), 100);
  EXPECT_EQ(image->DelayMs(1), 250);
  EXPECT_EQ(image->DelayMs(2), 40);
  EXPECT_EQ(image->pixels, image->Frame(0).pixels) << "a still look shows the first frame";
}

TEST(GifWriterTest, ManyColoursAndALongFrameSurviveTheCodeTableResets) {
  // 256 x 64 pixels of 32 distinct colours in a pattern: far more than 4096 codes.
  skingif::Frame f;
  for (int y = 0; y < 64; ++y) {
    // The remainder 0 to 31 is shifted into the top five bits of red: 31 gives 0xF80000. The alpha
    // byte keeps each pixel opaque.
    for (int x = 0; x < 256; ++x) f.pixels.push_back(0xFF000000u | static_cast<uint32_t>(((x * 7 + y * 13) % 32) << 19));
  }
  const auto bytes = skingif::EncodeGif(256, 64, {f, f});
  const auto image = kit::render::ImageCache::Decode({bytes.begin(), bytes.end()});
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->FrameCount(), 2);
  // Frame 1 is the one to check: it is found only if the long data of frame 0 was read to its
  // proper end.
  EXPECT_EQ(image->Frame(1).pixels, f.pixels);
}

TEST(GifWriterTest, FramesOfTheWrongSizeGiveNothing) {
  skingif::Frame small;
  small.pixels.assign(4, kRed);
  // Four pixels where 12 x 8 needs 96. The writer reports failure by returning no bytes.
  EXPECT_TRUE(skingif::EncodeGif(12, 8, {small}).empty());
  EXPECT_TRUE(skingif::EncodeGif(0, 8, {}).empty());
}

// ---------------------------------------------------------------------------
// CGifAnimUI

class GifAnimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One folder per process: tests of this suite may run side by side.
    folder_ = std::filesystem::temp_directory_path() / ("gif_anim_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    const auto gif = WalkingSquareGif({100, 100, 100});
    std::ofstream(folder_ / "walk.gif", std::ios::binary).write(gif.data(), static_cast<std::streamsize>(gif.size()));
    // Drops pictures loaded earlier, so that walk.gif is read from this test's folder.
    kit::render::ImageCache::Instance().Clear();
    // Has to be set before the skin is built, because the skin names walk.gif without a folder.
    kit::CPaintManagerUI::SetResourcePath(CWideString::FromUtf8(folder_.string()));
    kit::UiLoop::Instance().Rebind();
    // From here on time moves only through AdvanceClock, which lets the tests check a frame change
    // to the millisecond.
    kit::UiLoop::Instance().UseManualClock(true);
    kit::CSkinBuilder builder;
    kit::CControlUI* root = builder.Create(
        u"<Window size=\"40,40\"><VerticalLayout name=\"box\">"
        u"<GifAnim name=\"walk\" width=\"12\" height=\"8\" bkimage=\"walk.gif\" autoplay=\"false\"/>"
        u"</VerticalLayout></Window>",
        u"", nullptr, &manager_);
    ASSERT_NE(root, nullptr) << builder.GetLastError().Describe().ToUtf8();
    manager_.AttachDialog(root);
    gif_ = manager_.FindControlAs<kit::CGifAnimUI>(u"walk");
    ASSERT_NE(gif_, nullptr);
  }
  void TearDown() override {
    kit::UiLoop::Instance().UseManualClock(false);
    kit::CPaintManagerUI::SetResourcePath(u"");
    kit::render::ImageCache::Instance().Clear();
    std::filesystem::remove_all(folder_);
  }
  // The colour at the top left of the control's picture.
  uint32_t Corner() {
    // One pixel in from the corner lies inside the square in frame 0 and in the cleared part in
    // frames 1 and 2, so the colour tells the first frame from the others.
    const auto& canvas = kit::render::Snapshot(manager_);
    return canvas.At(gif_->GetPos().left + 1, gif_->GetPos().top + 1);
  }

  std::filesystem::path folder_;
  kit::CPaintManagerUI manager_;
  kit::CGifAnimUI* gif_ = nullptr;
};

TEST_F(GifAnimTest, PlayingShowsTheNextFrameAtEachFramesTime) {
  EXPECT_EQ(gif_->GetFrameCount(), 3);
  EXPECT_FALSE(gif_->IsTicking()) << "autoplay is off";
  const uint32_t first = Corner();
  gif_->PlayGif();
  EXPECT_TRUE(gif_->IsTicking());
  // 99 ms is one short of the first frame's delay of 100; the single millisecond after it brings
  // frame 1.
  kit::UiLoop::Instance().AdvanceClock(99);
  EXPECT_EQ(gif_->GetFrame(), 0);
  kit::UiLoop::Instance().AdvanceClock(1);
  EXPECT_EQ(gif_->GetFrame(), 1);
  EXPECT_NE(Corner(), first) << "the square has walked on";
  // 200 ms more covers frames 1 and 2 at 100 each, which leads back to frame 0.
  kit::UiLoop::Instance().AdvanceClock(200);
  EXPECT_EQ(gif_->GetFrame(), 0) << "the animation loops";
  EXPECT_EQ(Corner(), first);
}

TEST_F(GifAnimTest, HiddenPausedOrStoppedItRunsNoTimer) {
  gif_->PlayGif();
  ASSERT_TRUE(gif_->IsTicking());
  manager_.FindControlByName(u"box")->SetVisible(false);  // hidden with its container
  EXPECT_FALSE(gif_->IsTicking());
  // Time spent hidden is not caught up: ten delays pass and the frame stays. After the box is
  // shown again, one delay brings frame 1.
  kit::UiLoop::Instance().AdvanceClock(1000);
  EXPECT_EQ(gif_->GetFrame(), 0);
  manager_.FindControlByName(u"box")->SetVisible(true);
  EXPECT_TRUE(gif_->IsTicking());
  kit::UiLoop::Instance().AdvanceClock(100);
  EXPECT_EQ(gif_->GetFrame(), 1);
  gif_->PauseGif();
  EXPECT_FALSE(gif_->IsTicking());
  kit::UiLoop::Instance().AdvanceClock(1000);
  EXPECT_EQ(gif_->GetFrame(), 1) << "a pause keeps the frame";
  gif_->PlayGif();
  gif_->StopGif();
  EXPECT_FALSE(gif_->IsTicking());
  EXPECT_EQ(gif_->GetFrame(), 0) << "a stop goes back to the first frame";
}

TEST_F(GifAnimTest, AStillPictureRunsNoTimer) {
  gif_->SetAttribute(u"bkimage", u"missing.png");
  gif_->PlayGif();
  // Playing means that it was asked for, ticking that a timer runs. Without frames to change, the
  // first holds and the second does not.
  EXPECT_TRUE(gif_->IsPlaying());
  EXPECT_FALSE(gif_->IsTicking());
}

}  // namespace
