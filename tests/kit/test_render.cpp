// Drawing windows headless: the sample skin with every control kind, only
// the changed area redrawn, images, text and fonts, hit testing by point,
// the presenter choice and the key table of the desktop.

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "kit/Combo.h"
#include "kit/Controls.h"
#include "kit/TextResources.h"
#include "kit/UiLoop.h"
#include "kit/Window.h"
#include "kit/desktop/Desktop.h"
#include "kit/desktop/KeyMap.h"
#include "kit/desktop/Presenter.h"
#include "kit/render/Image.h"
#include "kit/render/Painter.h"
#include "kit/testing/UiDriver.h"
#include "platform/Path.h"
#include "tests/support/KitState.h"
#include "tests/support/NamedCases.h"
#include "tests/support/ScopedEnv.h"

namespace {

using kit::Color;
using base::CWideString;
using kit::Point;
using kit::Rect;
using kit::UiLoop;
using kit::render::Canvas;

// Fixture paths are narrow literals, so that the macro and "/render/" join at compile time; this
// turns the result into the kit's wide string.
CWideString W(const std::string& s) { return CWideString::FromUtf8(s); }

// The sample skin's options do not turn tab pages in this test by themselves: a click on tab_b
// arrives here as a select-changed notification, and the handler moves the tab layout to page 1.
// There is no branch back to page 0, so a test that needs page A must look at it before clicking
// tab_b.
class SampleWindow : public kit::WindowImplBase {
 public:
  CWideString GetWindowClassName() const override { return u"RenderSample"; }
  void OnNotify(kit::TNotifyUI& msg) override {
    // The sender is tested before its name is read, since a notification may come without one.
    if (msg.type == kit::notify::kSelectChanged && msg.sender && msg.sender->GetName() == u"tab_b") {
      GetPaintManager().FindControlAs<kit::CTabLayoutUI>(u"tabs")->SelectTab(1);
    }
  }

 protected:
  CWideString GetSkinFileName() const override { return u"XML\\sample.xml"; }
};

// Colours are laid out as 0xAARRGGBB, so shift 16 of 0xFF10A040 gives 0x10 (red), shift 8 gives
// 0xA0 and shift 0 gives 0x40. The result is a signed int so that callers can subtract two
// channels and take the absolute value.
int Channel(Color c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

// Colours within a small distance per channel (antialiasing, rounding).
bool Near(Color a, Color b, int tolerance = 8) {
  // Alpha (shift 24) is left out: 0x00FFFFFF and 0xFFFFFFFF count as near. A test that cares about
  // alpha has to compare the whole value.
  for (int shift : {0, 8, 16}) {
    if (std::abs(Channel(a, shift) - Channel(b, shift)) > tolerance) return false;
  }
  return true;
}

// Pixels inside `rc` that differ from `background`.
int InkIn(const Canvas& canvas, const Rect& rc, Color background) {
  // A pixel is ink as soon as one channel is more than 40 away from the background, so the faint
  // outer pixels of antialiased glyphs are not counted. The right and bottom edges of the
  // rectangle are exclusive, here and in InkColumns.
  int ink = 0;
  for (int y = rc.top; y < rc.bottom; ++y) {
    for (int x = rc.left; x < rc.right; ++x) ink += Near(canvas.At(x, y), background, 40) ? 0 : 1;
  }
  return ink;
}

// Leftmost and rightmost columns with ink.
std::pair<int, int> InkColumns(const Canvas& canvas, const Rect& rc, Color background) {
  // Both ends start outside the rectangle so that the first ink pixel replaces them. With no ink
  // at all, columns 10 to 20 give {20, 9}: first is then greater than last.
  int first = rc.right;
  int last = rc.left - 1;
  for (int y = rc.top; y < rc.bottom; ++y) {
    for (int x = rc.left; x < rc.right; ++x) {
      if (!Near(canvas.At(x, y), background, 40)) {
        first = std::min(first, x);
        last = std::max(last, x);
      }
    }
  }
  return {first, last};
}

// GoogleTest builds a new fixture for each test, so changes to the window's controls do not reach
// the next one. State held in singletons does outlive the fixture, which is why SetUp resets the
// screen and TearDown rebinds the loop.
class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The reset comes before Create because it names the folder with the skin and pictures that
    // the window is built from.
    testsupport::ResetKitScreen(W(KIT_TEST_FIXTURES "/render/"));
    window_.Create(0, u"Render sample", kit::WS_POPUP, 0);
    window_.Show(true, true);
    driver_.Pump();
  }
  // The loop is a process-wide instance. This runs while window_ still exists, as members are
  // destroyed after TearDown.
  void TearDown() override { UiLoop::Instance().Rebind(); }

  kit::CPaintManagerUI& Pm() { return window_.GetPaintManager(); }
  // Taking a snapshot also draws what is pending: the tests below rely on RenderWindow finding
  // nothing left afterwards. A test that wants to know which area gets redrawn must therefore call
  // RenderWindow before this.
  const Canvas& Frame() { return kit::render::Snapshot(Pm()); }
  // The control is dereferenced at once, so the name has to exist in the sample skin. The
  // rectangle is a copy and does not follow later layouts.
  Rect PosOf(const char16_t* name) { return driver_.Get(name)->GetPos(); }

  // The window is declared before the driver because the driver is bound to it on construction;
  // destruction then runs the other way round, driver first.
  SampleWindow window_;
  kit::testing::UiDriver driver_{window_};
};

TEST_F(RenderTest, ScreenshotOfTheSampleSkinIsAPngOfTheWindow) {
  // The process id keeps test processes running at the same time out of each other's folder.
  const auto dir = std::filesystem::temp_directory_path() / ("kit_render_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string file = (dir / "sample.png").string();
  ASSERT_TRUE(kit::render::SaveScreenshot(Pm(), file));
  auto bytes = platform::ReadWholeFile(W(file).Str(), 16 << 20);
  ASSERT_TRUE(bytes.has_value());
  const auto image = kit::render::ImageCache::Decode(*bytes);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->width, 640);
  EXPECT_EQ(image->height, 480);
  const Rect swatch = PosOf(u"swatch");
  // Pixels are stored row by row, so the index is y * 640 + x with the width checked above. PNG
  // loses nothing, so the colour is compared exactly instead of with Near.
  EXPECT_EQ(image->pixels[static_cast<size_t>(swatch.Center().y * 640 + swatch.Center().x)], 0xFF10A040u);
  // The variable holds a target path, not a switch. The copy has to come before the folder is
  // removed, and overwriting lets a second run use the same target, which copy_file would
  // otherwise report as an error.
  if (const char* keep = std::getenv("KIT_KEEP_SCREENSHOT")) std::filesystem::copy_file(file, keep, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::remove_all(dir);
}

// Known colours at known places of the sample skin.
TEST_F(RenderTest, EveryKindPaintsItsLooks) {
  const Canvas& c = Frame();
  struct Case {
    const char16_t* control;
    Point offset;  // from the control's top-left; negative: from the right/bottom
    Color expected;
  };
  const Case cases[] = {
      {u"swatch", {30, 15}, 0xFF10A040},         // plain background colour
      {u"caption", {2, 1}, 0xFF203040},          // two-stop gradient, top
      {u"caption", {2, -1}, 0xFF304860},         // ... bottom
      {u"gradient", {5, 0}, 0xFFFF0000},         // three-stop gradient: top
      {u"gradient", {5, 19}, 0xFF00FF00},        // middle
      {u"gradient", {5, -1}, 0xFF0000FF},        // bottom
      {u"imgbtn", {1, 1}, 0xFF103060},           // nine-patch frame keeps its corner
      {u"imgbtn", {6, 6}, 0xFF2D7FD3},           // normal image middle
      {u"opt_a", {2, 2}, 0xFFCCE4F7},            // selected option
      {u"opt_b", {2, 2}, 0xFFF4F4F4},            // unselected: nothing drawn
      {u"roundbtn", {0, 0}, 0xFFF4F4F4},         // round corner leaves the parent showing
      {u"roundbtn", {45, 1}, 0xFF103060},        // border
      {u"progress", {4, 6}, 0xFF20A060},         // done part
      {u"progress", {-4, 6}, 0xFFDDDDDD},        // rest
      {u"tabs", {4, 4}, 0xFFFFFFFF},             // tab page background
      {u"tiles", {1, 1}, 0xFFFAFAFA},            // image with fade 128 over the parent
      {u"anim", {8, 8}, 0xFF28B43C},             // strip frame by source rectangle
  };
  for (const Case& k : cases) {
    const Rect rc = PosOf(k.control);
    // An offset of -1 means the last column or row inside the control, since right and bottom are
    // exclusive: with rc.right = 100 it samples x = 99. Zero counts from the left or top.
    const int x = k.offset.x >= 0 ? rc.left + k.offset.x : rc.right + k.offset.x;
    const int y = k.offset.y >= 0 ? rc.top + k.offset.y : rc.bottom + k.offset.y;
    // The tolerance of 12 leaves room for gradient steps and blending. In the message std::hex
    // comes after the coordinates and stays in force, so x and y print in decimal and both colours
    // in hex.
    EXPECT_TRUE(Near(c.At(x, y), k.expected, 12))
        << CWideString(k.control).ToUtf8() << " at " << x << "," << y << ": " << std::hex << c.At(x, y) << " expected "
        << k.expected;
  }
}

TEST_F(RenderTest, TextIsDrawnWithItsFontColourAndAlignment) {
  const Canvas& c = Frame();
  // White bold title on the dark caption.
  EXPECT_GT(InkIn(c, PosOf(u"title"), 0xFF283C50), 80);
  // Centred text has ink on both sides of the middle; left text starts near the left.
  const Rect cr = PosOf(u"centered");
  // The box is taken in by 2 pixels on each side so that a frame at its edge is not mistaken for
  // text.
  const auto centred = InkColumns(c, {cr.left + 2, cr.top + 2, cr.right - 2, cr.bottom - 2}, 0xFFFFFFFF);
  EXPECT_GT(centred.first, cr.left + 60);
  EXPECT_LT(centred.second, cr.right - 60);
  // Equal margins put the middle of the ink on the centre of the box; 4 pixels are allowed for
  // glyph side bearings and integer division.
  EXPECT_NEAR((centred.first + centred.second) / 2, cr.Center().x, 4);
  EXPECT_LT(InkColumns(c, PosOf(u"plain"), 0xFFF4F4F4).first, PosOf(u"plain").left + 4);
  // The long label stops at its box; the wrapped text takes two lines.
  const Rect er = PosOf(u"ellipsis");
  EXPECT_LE(InkColumns(c, er, 0xFFF4F4F4).second, er.right);
  const Rect wr = PosOf(u"wrapped");
  // Skipping the top 22 pixels leaves the first line out, so the ink found here belongs to a
  // second one.
  EXPECT_GT(InkIn(c, {wr.left, wr.top + 22, wr.right, wr.bottom}, 0xFFF4F4F4), 20);
  // Disabled text is grey, not black.
  const Rect dr = PosOf(u"disabledbtn");
  // Every pixel of the button is looked at, and one near black is enough to fail.
  bool anyBlack = false;
  for (int y = dr.top; y < dr.bottom; ++y) {
    for (int x = dr.left; x < dr.right; ++x) anyBlack |= Near(c.At(x, y), 0xFF000000, 30);
  }
  EXPECT_FALSE(anyBlack);
  // Without this check the one above would also pass for a button that drew no text at all.
  EXPECT_GT(InkIn(c, dr, 0xFFE0E0E0), 20);
}

TEST_F(RenderTest, MarkupDrawsItsPicturesAndSpaces) {
  const Canvas& c = Frame();
  const Rect rc = PosOf(u"markup");
  // Picture 0 of the strip (red) first, the text after the space, picture 2 (blue) last.
  EXPECT_TRUE(Near(c.At(rc.left + 8, rc.top + 11), 0xFFDC2828, 12));
  const auto ink = InkColumns(c, {rc.left + 20, rc.top, rc.right, rc.bottom}, 0xFFF4F4F4);
  EXPECT_GE(ink.first, rc.left + 20);
  // Where the last picture lands depends on the width of the text before it, so one row is scanned
  // for its blue instead of testing a fixed column.
  bool blue = false;
  for (int x = rc.left + 40; x < rc.right; ++x) blue |= Near(c.At(x, rc.top + 11), 0xFF2850DC, 12);
  EXPECT_TRUE(blue);
  // No tag text is shown: the markup is shorter than its source would be.
  EXPECT_LT(ink.second - ink.first, 200);
}

TEST_F(RenderTest, OnlyTheChangedControlIsRedrawn) {
  // Drawing once first clears what is pending from the window's creation; otherwise the next call
  // would return that area.
  Frame();
  EXPECT_TRUE(kit::render::RenderWindow(Pm()).IsEmpty());  // nothing changed
  ASSERT_TRUE(driver_.Hover(u"imgbtn"));
  // The returned area has to be read before Frame() is called again, as that would draw the hover
  // change itself and leave nothing to report.
  const Rect area = kit::render::RenderWindow(Pm());
  EXPECT_EQ(area, PosOf(u"imgbtn"));
  const Rect rc = PosOf(u"imgbtn");
  EXPECT_TRUE(Near(Frame().At(rc.left + 6, rc.top + 6), 0xFF5AA6F0));  // hot image
  // Just the press is delivered, with no release after it, so the button is still pushed when the
  // frame is taken.
  kit::TEventUI down;
  down.type = kit::UiEvent::ButtonDown;
  down.mouse = rc.Center();
  ASSERT_TRUE(Pm().DeliverUserEvent(driver_.Get(u"imgbtn"), down));
  EXPECT_TRUE(Near(Frame().At(rc.left + 6, rc.top + 6), 0xFF1B4F8A));  // pushed image
}

TEST_F(RenderTest, DistantChangesRedrawOnlyTheirOwnAreas) {
  Frame();
  const Rect a = PosOf(u"closebtn");
  const Rect b = PosOf(u"swatch");
  Pm().InvalidateControl(driver_.Get(u"closebtn"));
  Pm().InvalidateControl(driver_.Get(u"swatch"));
  kit::render::RenderWindow(Pm());
  // The lists are compared in order, and the two controls must stay separate entries: one
  // rectangle around both would redraw what lies between them.
  EXPECT_EQ(Pm().GetSurface().LastAreas(), (std::vector<Rect>{a, b}));
  // Areas that meet are drawn once, as one.
  Pm().InvalidateControl(driver_.Get(u"opt_a"));
  // The same control invalidated twice is the plainest case of areas that meet: two equal
  // rectangles must come out as one entry.
  Pm().InvalidateControl(driver_.Get(u"opt_a"));
  kit::render::RenderWindow(Pm());
  EXPECT_EQ(Pm().GetSurface().LastAreas(), (std::vector<Rect>{PosOf(u"opt_a")}));
}

// A refresh sets every control from data, most of them to what they show
// already: such a set leaves nothing to draw.
struct UnchangedLookCase : testsupport::NamedCase {
  // Writes back to a control what it already shows. It gets the driver of the running test,
  // because the window does not exist yet when the cases are listed.
  std::function<void(kit::testing::UiDriver&)> setAgain;
};

// WithParamInterface adds just the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one RenderTest already has. PartialRedrawTest is built the same
// way.
class UnchangedLookTest : public RenderTest, public ::testing::WithParamInterface<UnchangedLookCase> {};

TEST_P(UnchangedLookTest, SettingWhatIsShownDrawsNothing) {
  // The window must start out with nothing pending, or the checks below would see leftovers from
  // its creation instead of the effect of the setter.
  Frame();
  GetParam().setAgain(driver_);
  // Asked before RenderWindow, since drawing takes away the pending areas.
  EXPECT_FALSE(Pm().GetSurface().IsDirty());
  EXPECT_TRUE(kit::render::RenderWindow(Pm()).IsEmpty());
}

template <typename T>
T& Named(kit::testing::UiDriver& d, const char16_t* name) {
  return *d.Get<T>(name);
}

// The colour, image and combo cases read the present value and set it again, so they follow the
// skin. The progress value 40 and the slider value 7 are written out and must be kept equal to
// those in sample.xml. The inner braces around each name fill the NamedCase base.
INSTANTIATE_TEST_SUITE_P(
    Render, UnchangedLookTest,
    ::testing::Values(
        UnchangedLookCase{{"TextColour"},
                          [](auto& d) {
                            auto& title = Named<kit::CLabelUI>(d, u"title");
                            title.SetTextColor(title.GetTextColor());
                          }},
        UnchangedLookCase{{"BackgroundAndBorder"},
                          [](auto& d) {
                            auto& label = Named<kit::CLabelUI>(d, u"centered");
                            label.SetBkColor(label.GetBkColor());
                            label.SetBorderColor(label.GetBorderColor());
                            label.SetBorderSize(label.GetBorderSize());
                          }},
        UnchangedLookCase{{"ButtonImage"},
                          [](auto& d) {
                            auto& button = Named<kit::CButtonUI>(d, u"imgbtn");
                            button.SetNormalImage(button.GetNormalImage());
                            button.SetHotImage(button.GetHotImage());
                          }},
        UnchangedLookCase{{"ProgressValue"}, [](auto& d) { Named<kit::CProgressUI>(d, u"progress").SetValue(40); }},
        UnchangedLookCase{{"SliderValue"}, [](auto& d) { Named<kit::CSliderUI>(d, u"slider").SetValue(7); }},
        UnchangedLookCase{{"ComboSelection"},
                          [](auto& d) {
                            auto& combo = Named<kit::CComboUI>(d, u"combo");
                            combo.SelectItemAt(combo.GetCurrentSelection());
                          }}),
    testsupport::CaseName());

TEST_F(RenderTest, AChangeOutOfSightDrawsNothing) {
  // The page is switched and drawn before the label changes, so the switch itself leaves nothing
  // pending when IsDirty is asked.
  driver_.Get<kit::CTabLayoutUI>(u"tabs")->SelectTab(1);
  Frame();
  driver_.Get<kit::CLabelUI>(u"page_a")->SetText(u"Changed behind page B");
  EXPECT_FALSE(Pm().GetSurface().IsDirty());
}

TEST_F(RenderTest, ACaptionChangeRedrawsOnlyThatControl) {
  Frame();
  driver_.Get<kit::CLabelUI>(u"plain")->SetText(u"Another caption");
  // Setting the value it already has must add no area: the list below has room for the caption
  // alone.
  driver_.Get<kit::CSliderUI>(u"slider")->SetValue(7);  // as it was
  kit::render::RenderWindow(Pm());
  EXPECT_EQ(Pm().GetSurface().LastAreas(), (std::vector<Rect>{PosOf(u"plain")}));
}

// Whatever a frame leaves out (fills of the colour already beneath, the white
// under a root that covers everything), a redrawn area ends up exactly as in
// a whole frame: stale pixels never show.
struct AreaCase : testsupport::NamedCase {
  // In window pixels, with right and bottom exclusive. It must lie within the 640 by 480 sample
  // window, because the test writes to the pixel memory directly and nothing clips those writes.
  Rect area;
};

class PartialRedrawTest : public RenderTest, public ::testing::WithParamInterface<AreaCase> {};

TEST_P(PartialRedrawTest, AreaMatchesTheWholeFrame) {
  // Kept as a copy, since the canvas is spoilt and redrawn below and is then compared with this.
  const Canvas whole = Frame();
  Canvas& canvas = Pm().GetSurface().GetCanvas();
  const Rect area = GetParam().area;
  for (int y = area.top; y < area.bottom; ++y) {
    // Magenta goes straight into the pixels, so the surface does not learn of it. A pixel the
    // redraw misses keeps the marker and is counted as a difference.
    for (int x = area.left; x < area.right; ++x) canvas.Pixels()[y * canvas.Width() + x] = 0xFFFF00FF;
  }
  // The spoilt area is reported by hand and nothing else is, so this is a partial redraw and not a
  // whole frame.
  Pm().GetSurface().Invalidate(area);
  kit::render::RenderWindow(Pm());
  int differ = 0;
  // The comparison covers the whole canvas and not just the area, so drawing that spills past the
  // clip is found too.
  for (int y = 0; y < canvas.Height(); ++y) {
    for (int x = 0; x < canvas.Width(); ++x) differ += canvas.At(x, y) != whole.At(x, y) ? 1 : 0;
  }
  EXPECT_EQ(differ, 0);
}

// The areas cut through controls at different places: {0, 150, 640, 153} is three rows over the
// full width, and {321, 241, 322, 242} is a single pixel. Between them they test how fills and
// pictures behave when just a part of them is due.
INSTANTIATE_TEST_SUITE_P(Areas, PartialRedrawTest,
                         ::testing::Values(AreaCase{"Caption", {0, 0, 640, 32}},
                                           AreaCase{"RoundButtonCorner", {200, 60, 330, 140}},
                                           AreaCase{"ThinStripAcrossTheWindow", {0, 150, 640, 153}},
                                           AreaCase{"OnePixel", {321, 241, 322, 242}},
                                           AreaCase{"LowerHalf", {0, 240, 640, 480}}),
                         testsupport::CaseName());

TEST_F(RenderTest, AWindowsFreshImageIsPaintedWholeWithoutAFillFirst) {
  // Memory the window's canvas is given when it grows holds whatever it held before: a marker here.
  static constexpr Color kStale = 0xFFFF00FF;
  // Ownership is shared between the lambda and each PixelMemory it returns, so the pixels live as
  // long as the canvas holds on to either one.
  auto memory = std::make_shared<std::vector<uint32_t>>();
  Canvas& canvas = Pm().GetSurface().GetCanvas();
  // Each request fills the vector anew with the marker: 700 by 520 gives 364,000 pixels. The sides
  // are widened to size_t before they are multiplied.
  canvas.SetPixelSource([memory](int width, int height) {
    memory->assign(static_cast<size_t>(width) * static_cast<size_t>(height), kStale);
    return kit::render::PixelMemory{memory->data(), memory};
  });
  // The size has to change, from 640 by 480, for the canvas to ask the new source for memory.
  window_.ResizeClient({700, 520});
  Pm().NeedUpdate();
  kit::render::RenderWindow(Pm());
  ASSERT_EQ(canvas.Width(), 700);
  ASSERT_EQ(canvas.Pixels(), memory->data()) << "the canvas draws into the memory it was given";
  // This works as long as no control of the sample skin paints exactly the marker colour.
  int stale = 0;
  for (int y = 0; y < canvas.Height(); ++y) {
    for (int x = 0; x < canvas.Width(); ++x) stale += canvas.At(x, y) == kStale ? 1 : 0;
  }
  EXPECT_EQ(stale, 0) << "the first frame after a resize paints every pixel";
  // No marker left shows that each pixel was written; the swatch shows that real content was.
  EXPECT_EQ(canvas.At(PosOf(u"swatch").Center().x, PosOf(u"swatch").Center().y), 0xFF10A040u);
  // An empty source takes the test's lambda out of the canvas again, so later size changes do not
  // call it.
  canvas.SetPixelSource({});
}

// A frame drawn before the window's shared image existed moves into it
// whole; a canvas that changes size keeps nothing of the old frame.
TEST(CanvasKept, AFrameMovesIntoNewMemoryOnlyWhenTheSizeStays) {
  static constexpr Color kStale = 0xFFFF00FF;
  Canvas canvas(4, 3);
  canvas.FillRect({0, 0, 4, 3}, 0xFF123456);
  // One pixel of another colour, away from the edges, shows later whether rows and columns land
  // where they were and not merely that some colour was carried over.
  canvas.FillRect({1, 1, 2, 2}, 0xFF00FF00);
  auto memory = std::make_shared<std::vector<uint32_t>>();
  canvas.SetPixelSource([memory](int width, int height) {
    memory->assign(static_cast<size_t>(width) * static_cast<size_t>(height), kStale);
    return kit::render::PixelMemory{memory->data(), memory};
  });

  // The size is the same as before, yet the canvas must move into memory from the source. That
  // memory arrives full of the marker, so the old colours read below can only have been copied in.
  canvas.Resize(4, 3, Canvas::Fresh::Kept);
  ASSERT_EQ(canvas.Pixels(), memory->data());
  EXPECT_EQ(canvas.At(0, 0), 0xFF123456u);
  EXPECT_EQ(canvas.At(1, 1), 0xFF00FF00u);
  EXPECT_EQ(canvas.At(3, 2), 0xFF123456u);

  // One more column is enough to count as another size: the marker is still at the top left
  // although Kept was asked for.
  canvas.Resize(5, 3, Canvas::Fresh::Kept);
  EXPECT_EQ(canvas.At(0, 0), kStale) << "another size keeps nothing";
}

// Memory made beforehand for the first frame is drawn into when it fits;
// memory of another size is left for the canvas's own.
TEST(CanvasMadeAhead, TheCanvasDrawsIntoMemoryMadeForItsSizeOnly) {
  std::vector<uint32_t> fitting(6 * 4, 0xFFABCDEF);
  // The address is taken before the move. Moving a vector hands over its buffer, so finding the
  // same address in the canvas proves that the memory was adopted and not copied.
  const uint32_t* made = fitting.data();
  Canvas canvas;
  canvas.Resize(6, 4, std::move(fitting));
  EXPECT_EQ(canvas.Pixels(), made);
  EXPECT_EQ(canvas.Width(), 6);
  EXPECT_EQ(canvas.Height(), 4);
  canvas.FillRect({0, 0, 6, 4}, 0xFF102030);
  EXPECT_EQ(canvas.At(5, 3), 0xFF102030u);

  // 5 * 4 gives 20 pixels where 6 by 5 needs 30; drawing into it would run past its end.
  std::vector<uint32_t> tooSmall(5 * 4);
  const uint32_t* other = tooSmall.data();
  canvas.Resize(6, 5, std::move(tooSmall));
  EXPECT_NE(canvas.Pixels(), other);
  EXPECT_EQ(canvas.Height(), 5);
  // Filling to the last pixel, (5, 4), shows that the canvas found enough memory of its own.
  canvas.FillRect({0, 0, 6, 5}, 0xFF405060);
  EXPECT_EQ(canvas.At(5, 4), 0xFF405060u);
}

// A window whose first frame's memory was made ahead draws that frame as
// one whose memory was not.
TEST_F(RenderTest, AFirstFrameInMemoryMadeAheadIsTheSameFrame) {
  // The size prepared must equal that of the resize that follows, as memory of another size is not
  // used.
  Pm().GetSurface().PrepareMemory({700, 520});
  window_.ResizeClient({700, 520});
  Pm().NeedUpdate();
  const Canvas& ahead = Frame();
  ASSERT_EQ(ahead.Width(), 700);
  ASSERT_EQ(ahead.Height(), 520);
  // Copied out as bytes, because the resizes below draw over or replace the canvas that `ahead`
  // refers to.
  const std::vector<uint8_t> drawnAhead = ahead.ToRgba();
  // Going to another size and back makes the window build a 700 by 520 canvas a second time, now
  // with nothing prepared for it.
  window_.ResizeClient({640, 480});
  Pm().NeedUpdate();
  Frame();
  window_.ResizeClient({700, 520});
  Pm().NeedUpdate();
  EXPECT_EQ(Frame().ToRgba(), drawnAhead);
}

// A whole frame leaves out of each fill what opaque children and pictures
// paint over: whatever the window's image held before, in every state its
// controls show, the frame is the same.
TEST_F(RenderTest, AWholeFrameIsTheSameWhateverTheImageHeldBefore) {
  // Fills the canvas with `held`, marks the whole window as due and draws it. A pixel that no fill
  // or picture writes keeps `held` and shows up in the returned bytes, which are a copy and so
  // survive the next call.
  const auto frameOver = [&](Color held) {
    Pm().GetSurface().GetCanvas().Clear(held);
    Pm().GetSurface().InvalidateAll();
    kit::render::RenderWindow(Pm());
    return Pm().GetSurface().GetCanvas().ToRgba();
  };
  // The frame drawn over black is the reference for magenta and for fully transparent black. The
  // last differs from the first in alpha alone, so a pixel whose alpha is left unwritten is
  // noticed as well.
  const auto same = [&](const char* state) {
    const auto over = frameOver(0xFF000000);
    EXPECT_EQ(frameOver(0xFFFF00FF), over) << state;
    EXPECT_EQ(frameOver(0x00000000), over) << state;
  };
  same("as built");
  Pm().SetHot(driver_.Get(u"imgbtn"));
  same("a picture button hot");
  Pm().SetHot(driver_.Get(u"roundbtn"));
  same("a round button hot");
  // The click goes through SampleWindow::OnNotify, which turns the page. From here on the states
  // add up: the last one is drawn with the second tab still open.
  ASSERT_TRUE(driver_.Click(u"tab_b"));
  same("the other tab");
  driver_.Get(u"root")->SetEnabled(false);
  same("all disabled");
}

TEST_F(RenderTest, OptionCheckSliderAndTabsFollowTheirState) {
  const Rect check = PosOf(u"check");
  // The first 16 columns hold the box without its label, so a change in ink comes from the tick.
  // The skin starts with the box ticked, and the click clears it.
  const int inkBefore = InkIn(Frame(), {check.left, check.top, check.left + 16, check.bottom}, 0xFFFFFFFF);
  ASSERT_TRUE(driver_.Click(u"check"));
  const int inkAfter = InkIn(Frame(), {check.left, check.top, check.left + 16, check.bottom}, 0xFFFFFFFF);
  EXPECT_GT(inkBefore, inkAfter + 20);  // the tick is gone

  ASSERT_TRUE(driver_.Click(u"opt_b"));
  EXPECT_TRUE(Near(Frame().At(PosOf(u"opt_b").left + 2, PosOf(u"opt_b").top + 2), 0xFFCCE4F7));
  EXPECT_TRUE(Near(Frame().At(PosOf(u"opt_a").left + 2, PosOf(u"opt_a").top + 2), 0xFFF4F4F4));

  const Rect slider = PosOf(u"slider");
  auto thumbMiddle = [&] {
    // The thumb's white middle, on a row through the slider's centre.
    int first = slider.right;
    int last = slider.left;
    // Matches exact white, not Near, so the thumb's frame and its antialiased edge are left out.
    // The row must hold no other white pixel, or the range would grow beyond the thumb. If nothing
    // matches, first is the right edge and last the left.
    for (int x = slider.left; x < slider.right; ++x) {
      if (Frame().At(x, slider.Center().y) == 0xFFFFFFFFu) {
        first = std::min(first, x);
        last = std::max(last, x);
      }
    }
    return std::pair{first, last};
  };
  auto thumbX = [&] { return (thumbMiddle().first + thumbMiddle().second) / 2; };
  // The thumb (10 px) travels over the width less its own.
  auto expectedX = [&](int value) { return slider.left + 5 + (slider.Width() - 10) * value / 10; };
  EXPECT_NEAR(thumbX(), expectedX(7), 2);
  ASSERT_TRUE(driver_.DragSlider(u"slider", 2));
  EXPECT_NEAR(thumbX(), expectedX(2), 2);
  // At either end the whole thumb, frame included, stays on the slider.
  ASSERT_TRUE(driver_.DragSlider(u"slider", 10));
  // The last white column may be right - 3 at most, which leaves two columns for the frame; the
  // check at the other end leaves two as well.
  EXPECT_LE(thumbMiddle().second, slider.right - 3);
  ASSERT_TRUE(driver_.DragSlider(u"slider", 0));
  EXPECT_GE(thumbMiddle().first, slider.left + 2);

  const Rect page = PosOf(u"tabs");
  // Measured before the click, while page A is still the one shown.
  const int inkA = InkIn(Frame(), page, 0xFFFFFFFF);
  ASSERT_TRUE(driver_.Click(u"tab_b"));
  driver_.Pump();
  EXPECT_FALSE(driver_.Visible(u"page_a"));
  EXPECT_NE(InkIn(Frame(), page, 0xFFFFFFFF), inkA);
}

TEST_F(RenderTest, EditShowsCaretAndSelection) {
  const Rect rc = PosOf(u"edit");
  const int idle = InkIn(Frame(), rc, 0xFFFFFFFF);
  ASSERT_TRUE(driver_.Focus(u"edit"));
  // Asserted before counting, so that the extra ink can be put down to a caret that is really
  // there.
  ASSERT_TRUE(driver_.Get<kit::CEditUI>(u"edit")->IsCaretShown());
  const int editing = InkIn(Frame(), rc, 0xFFFFFFFF);
  EXPECT_GT(editing, idle);  // focus frame and caret
  // Shift+Home selects from the caret back to the start, so the edit needs some text before the
  // caret for a selection to appear.
  ASSERT_TRUE(driver_.PressKey(kit::vk::kHome, kit::kKeyShift));
  int selection = 0;
  // Exact matches on one row: pixels covered by glyphs do not count, so the number stays below the
  // width of the selection.
  for (int x = rc.left; x < rc.right; ++x) selection += Frame().At(x, rc.Center().y) == 0xFF3399FFu ? 1 : 0;
  EXPECT_GT(selection, 20);
}

TEST_F(RenderTest, ComboDropDownIsDrawnOnTopAndHitFirst) {
  ASSERT_TRUE(driver_.Click(u"combo"));
  auto* combo = driver_.Get<kit::CComboUI>(u"combo");
  ASSERT_TRUE(combo->IsDropDownOpen());
  // A copy of the row's place, still usable after the list has closed: the last check asks about
  // the same point again.
  const Rect row = combo->GetItemAt(2)->GetPos();
  EXPECT_EQ(Pm().FindControlAt(row.Center()), combo->GetItemAt(2));
  EXPECT_GT(InkIn(Frame(), row, 0xFFFFFFFF), 20);                                          // "Third"
  // Sampled near the right edge and close to the top of the row, away from its text.
  EXPECT_TRUE(Near(Frame().At(combo->GetItemAt(1)->GetPos().right - 10, combo->GetItemAt(1)->GetPos().top + 3),
                   0xFFCCE4F7));  // the selected row
  ASSERT_TRUE(driver_.Select(u"combo", 2));
  EXPECT_NE(Pm().FindControlAt(row.Center()), combo->GetItemAt(2));
}

TEST_F(RenderTest, ComboShowsTheLanguageTextOfAResourceRow) {
  auto* combo = driver_.Get<kit::CComboUI>(u"combo");
  auto* row = dynamic_cast<kit::CListLabelElementUI*>(combo->GetItemAt(combo->GetCurrentSelection()));
  ASSERT_NE(row, nullptr);
  // The text of the row is now an id. With the resource flag set, drawing looks it up in the text
  // table, and the id stays as the fallback.
  row->SetText(u"*901");
  row->SetResourceText(true);
  kit::CTextResources::SetText(u"*901", u"Wide language text WWWWWW");
  const Rect box = PosOf(u"combo");
  // The background is sampled from the combo itself, 2 pixels in at half height, so the test does
  // not depend on its colour.
  const int looked = InkIn(Frame(), box, Frame().At(box.left + 2, box.top + box.Height() / 2));
  // The table is shared by the whole process, so clearing it also keeps the entry from reaching
  // later tests.
  kit::CTextResources::Clear();
  // Clearing the table does not touch the control, so it has to be marked for redrawing by hand;
  // otherwise the old picture would be measured again.
  combo->Invalidate();
  const int raw = InkIn(Frame(), box, Frame().At(box.left + 2, box.top + box.Height() / 2));
  EXPECT_GT(looked, raw + 50) << "the id itself is short; the looked-up text is wide";
}

TEST_F(RenderTest, PointHitTestingFindsTheTopmostControl) {
  struct Case {
    const char16_t* control;
    const char16_t* expected;  // none: nothing but a container
  };
  const Case cases[] = {
      {u"imgbtn", u"imgbtn"}, {u"edit", u"edit"}, {u"slider", u"slider"}, {u"page_a", u"page_a"}, {u"swatch", u"swatch"},
  };
  for (const Case& k : cases) {
    kit::CControlUI* hit = Pm().FindControlAt(PosOf(k.control).Center());
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->GetName(), CWideString(k.expected));
  }
  // A hidden page is not hit, and a point outside the window hits nothing.
  driver_.Get(u"tabs")->As<kit::CTabLayoutUI>()->SelectTab(1);
  // Nothing is painted between the page switch and the lookup, so the layout is brought up to date
  // here; PosOf needs page_b's real place.
  Pm().LayoutIfNeeded();
  EXPECT_EQ(Pm().FindControlAt(PosOf(u"page_b").Center())->GetName(), CWideString(u"page_b"));
  EXPECT_EQ(Pm().FindControlAt({-5, -5}), nullptr);
}

TEST_F(RenderTest, ReplacedAndDefaultFontsTakeEffectAtTheNextPaint) {
  const Rect title = PosOf(u"title");
  const int before = InkColumns(Frame(), title, 0xFF283C50).second;
  // Font 1 is the one the title uses, now 24 high and bold. InkColumns does not look past the
  // title's box, so the box must be wide enough for the text to grow by more than 20 pixels.
  Pm().ReplaceFont(1, u"DejaVu Sans", 24, true, false, false);
  const int after = InkColumns(Frame(), title, 0xFF283C50).second;
  EXPECT_GT(after, before + 20);
  const Rect plain = PosOf(u"plain");
  const int plainBefore = InkColumns(Frame(), plain, 0xFFF4F4F4).second;
  // The label `plain` has to use the default font for this to show. It is left-aligned, so smaller
  // text moves its right end inwards.
  Pm().SetDefaultFont(u"DejaVu Sans", 8, false, false, false);
  EXPECT_LT(InkColumns(Frame(), plain, 0xFFF4F4F4).second, plainBefore - 10);
}

TEST(FontTest, FacesAreFoundByNameWithDejaVuSansAsFallback) {
  auto& text = kit::render::TextRenderer::Instance();
  struct Case {
    kit::TFontInfo font;
    const char* fileEnd;
  };
  // The first flag after the size selects bold and the last one the slanted face. The row with the
  // empty name shows that the style is kept when the name falls back.
  const Case cases[] = {
      {{u"DejaVu Sans", 12, false, false, false}, "DejaVuSans.ttf"},
      {{u"DejaVu Sans", 12, true, false, false}, "DejaVuSans-Bold.ttf"},
      {{u"DejaVu Sans", 12, false, false, true}, "DejaVuSans-Oblique.ttf"},
      {{u"No Such Face At All", 12, false, false, false}, "DejaVuSans.ttf"},
      {{u"", 12, true, false, false}, "DejaVuSans-Bold.ttf"},
  };
  for (const Case& k : cases) {
    // Just the end of the path is compared, since the font folder differs between systems.
    const std::string file = text.FaceFile(k.font);
    EXPECT_TRUE(file.ends_with(k.fileEnd)) << k.font.face.ToUtf8() << " -> " << file;
  }
}

// Glyphs made ahead on a helper thread while text is drawn give the same
// text as drawn once they are all made.
TEST(TextTest, TextDrawnWhileItsGlyphsAreMadeAheadIsTheSameText) {
  auto& text = kit::render::TextRenderer::Instance();
  text.Prepare();
  const kit::TFontInfo font{u"DejaVu Sans", 31, true, false, true};
  const CWideString sample(u"Kelvorin 0123 ~{|}");
  std::vector<std::vector<uint8_t>> drawn;
  // All three sizes are requested before any drawing, so the first round can meet glyphs that are
  // still being made.
  for (int pixelSize : {29, 31, 33}) text.PrepareFont(font, pixelSize);
  for (int round = 0; round < 2; ++round) {
    for (int pixelSize : {29, 31, 33}) {
      Canvas canvas(400, 60);
      text.Draw(canvas, sample, {0, 0, 400, 60}, font, pixelSize, 0xFFFFFFFF, 0);
      drawn.push_back(canvas.ToRgba());
    }
  }
  // Results are stored round by round: entries 0 to 2 are sizes 29, 31 and 33, and entries 3 to 5
  // the same sizes again. So i and i + 3 share a size, and 29 + 2 * i names it.
  for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(drawn[i] == drawn[i + 3]) << "size " << 29 + 2 * i;
  // Guards against a false pass: blank canvases, or one set of glyphs used for all sizes, would
  // satisfy the loop above.
  EXPECT_FALSE(drawn[0] == drawn[1]) << "each size draws its own glyphs";
}

TEST(TextTest, MeasureWrapsAndGrowsWithSize) {
  auto& text = kit::render::TextRenderer::Instance();
  const kit::TFontInfo font{u"DejaVu Sans", 12, false, false, false};
  const kit::Size one = text.Measure(u"several words in a row", font, 12, 0, 0);
  // Half the width of the single line forces a break between words, so the text gets taller while
  // it stays within the limit.
  const kit::Size wrapped = text.Measure(u"several words in a row", font, 12, kit::render::kWordWrap, one.cx / 2);
  EXPECT_GT(wrapped.cy, one.cy);
  EXPECT_LE(wrapped.cx, one.cx / 2);
  // Twice the font size should about double the width; asking for more than one and a half times
  // allows for glyph widths being rounded.
  EXPECT_GT(text.Measure(u"several words in a row", font, 24, 0, 0).cx, one.cx * 3 / 2);
  const uint32_t f = kit::render::ParseAlign(u"center,top");
  EXPECT_EQ(f & kit::render::kAlignCenter, kit::render::kAlignCenter);
  EXPECT_EQ(f & kit::render::kAlignVCenter, 0u);
}

TEST(ImageTest, DescriptionsAndTheSharedCache) {
  const auto d = kit::render::ParseImageDescription(u"file='a.png' source='1,2,3,4' corner='5,6,7,8' fade='100'");
  EXPECT_EQ(d.file, CWideString(u"a.png"));
  EXPECT_EQ(d.source, (Rect{1, 2, 3, 4}));
  EXPECT_EQ(d.corner, (Rect{5, 6, 7, 8}));
  EXPECT_EQ(d.fade, 100);
  // Text without any attribute is taken whole as the file name.
  EXPECT_EQ(kit::render::ParseImageDescription(u"plain.png").file, CWideString(u"plain.png"));

  // Plain tests do not run RenderTest::SetUp, so the folder is set here.
  kit::CPaintManagerUI::SetResourcePath(W(KIT_TEST_FIXTURES "/render/"));
  auto& cache = kit::render::ImageCache::Instance();
  const auto a = cache.Get(u"button.png");
  ASSERT_NE(a, nullptr);
  // Equal addresses, not equal pixels: the second request must return the very image decoded for
  // the first.
  EXPECT_EQ(a.get(), cache.Get(u"button.png").get());  // one decode, shared
  EXPECT_EQ(a->width, 72);
  EXPECT_EQ(cache.Get(u"missing.png"), nullptr);
}

TEST(CanvasTest, NinePatchKeepsCornersAndBlendsAlpha) {
  kit::CPaintManagerUI::SetResourcePath(W(KIT_TEST_FIXTURES "/render/"));
  const auto image = kit::render::ImageCache::Instance().Get(u"button.png");
  ASSERT_NE(image, nullptr);
  Canvas c(100, 40);
  c.Clear(0xFFFFFFFF);
  // Takes the first 24 by 24 frame of the 72-wide strip. Its 4-pixel margins keep their size, and
  // just the 16-pixel middle is stretched over the remaining 92 columns. Scaled as a whole, the
  // left edge would be about 16 pixels wide and the check at x = 4 would find the frame colour.
  c.DrawImageNinePatch(*image, {0, 0, 24, 24}, {0, 0, 100, 40}, {4, 4, 4, 4});
  EXPECT_EQ(c.At(3, 20), 0xFF103060u);   // left edge stays 4 wide
  EXPECT_EQ(c.At(4, 20), 0xFF2D7FD3u);
  EXPECT_EQ(c.At(96, 20), 0xFF103060u);  // right edge
  EXPECT_EQ(c.At(95, 20), 0xFF2D7FD3u);
  c.FillRect({0, 0, 10, 10}, 0xFFFFFFFF);
  // Alpha 0x80 is 128 of 255, so white keeps 127 of 255 and each channel ends near 0x7F. The
  // tolerance of 2 covers rounding in the blend.
  c.FillRect({0, 0, 10, 10}, 0x80000000);  // half black over white
  EXPECT_TRUE(Near(c.At(9, 9), 0xFF7F7F7F, 2));
  // The clip is exclusive on the right and bottom as well: (4, 4) is its last pixel and (5, 5)
  // lies outside.
  c.SetClip({0, 0, 5, 5});
  c.FillRect({0, 0, 100, 40}, 0xFF00FF00);
  EXPECT_EQ(c.At(4, 4), 0xFF00FF00u);
  EXPECT_NE(c.At(5, 5), 0xFF00FF00u);
}

// A round border drawn through any clip gives the same pixels as drawn whole.
struct BorderCase : testsupport::NamedCase {
  int size;
  kit::Size round;
};

class RoundBorderTest : public ::testing::TestWithParam<BorderCase> {};

TEST_P(RoundBorderTest, TilesMatchTheWholeRing) {
  // 90 by 60 pixels, with room on every side of the 100 by 80 canvas, so that drawing outside the
  // ring would show in the comparison.
  const Rect rc{5, 7, 95, 67};
  Canvas whole(100, 80);
  whole.Clear(0xFF202020);
  whole.DrawBorder(rc, GetParam().size, 0xFFE0C040, GetParam().round);
  Canvas tiled(100, 80);
  tiled.Clear(0xFF202020);
  for (int y = 0; y < 80; y += 9) {
    for (int x = 0; x < 100; x += 13) {
      // The tiles do not overlap, so an antialiased edge pixel is blended once, as in the whole
      // drawing; blending it twice would darken or brighten it. The last column of tiles reaches x
      // = 104 and the last row y = 81, past the canvas, so SetClip has to cope with that.
      tiled.SetClip({x, y, x + 13, y + 9});
      tiled.DrawBorder(rc, GetParam().size, 0xFFE0C040, GetParam().round);
    }
  }
  int differ = 0;
  for (int y = 0; y < 80; ++y) {
    for (int x = 0; x < 100; ++x) differ += tiled.At(x, y) != whole.At(x, y) ? 1 : 0;
  }
  EXPECT_EQ(differ, 0);
  // The ring's straight edges (when the corners leave any) are the colour,
  // its inside and the corner's outside untouched.
  if (GetParam().round.cx < rc.Width() && GetParam().round.cy < rc.Height()) {
    EXPECT_EQ(whole.At(rc.Center().x, rc.top), 0xFFE0C040u);
    EXPECT_EQ(whole.At(rc.left, rc.Center().y), 0xFFE0C040u);
  }
  EXPECT_EQ(whole.At(rc.Center().x, rc.Center().y), 0xFF202020u);
  EXPECT_EQ(whole.At(rc.left, rc.top), 0xFF202020u);
  // One pixel beyond the first inner column: for thickness 5 the border covers x = 5 to 9, and x =
  // 11 must still be background.
  EXPECT_EQ(whole.At(rc.left + GetParam().size + 1, rc.Center().y), 0xFF202020u);
}

INSTANTIATE_TEST_SUITE_P(Rings, RoundBorderTest,
                         ::testing::Values(BorderCase{"ThinSmallCorners", 1, {6, 6}},
                                           BorderCase{"ThickSmallCorners", 3, {8, 8}},
                                           BorderCase{"ThickerThanTheCorner", 5, {6, 6}},
                                           BorderCase{"WideEllipse", 2, {40, 16}},
                                           BorderCase{"CornersPastHalfTheBox", 2, {200, 200}}),
                         testsupport::CaseName());

TEST(PresenterTest, ChoiceFollowsTheDisplayAndTheHeadlessSwitch) {
  using kit::desktop::PresenterKind;
  struct Case {
    const char* display;
    const char* wayland;
    const char* headless;
    PresenterKind expected;
  };
  // Either display variable is enough, an empty one counts as missing, and the headless switch
  // outranks both, except when it is "0".
  const Case cases[] = {
      {":0", nullptr, nullptr, PresenterKind::Sdl},      {nullptr, "wayland-0", nullptr, PresenterKind::Sdl},
      {nullptr, nullptr, nullptr, PresenterKind::Headless}, {"", nullptr, nullptr, PresenterKind::Headless},
      {":0", nullptr, "1", PresenterKind::Headless},     {":0", nullptr, "0", PresenterKind::Sdl},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(kit::desktop::ChoosePresenter(k.display, k.wayland, k.headless), k.expected)
        << (k.display ? k.display : "-") << " " << (k.headless ? k.headless : "-");
  }
  testsupport::ScopedEnv env;
  // ChoosePresenter is handed its values, whereas StartPresenter looks at the environment, so the
  // switch has to be set there before the call.
  env.Set("KELVORIN_HEADLESS", "1");
  EXPECT_EQ(kit::desktop::StartPresenter(), PresenterKind::Headless);
  EXPECT_EQ(kit::desktop::GetPresenter(), nullptr);
}

TEST(DesktopKeyMapTest, SdlKeysBecomeVirtualKeys) {
  // Letters map to their upper-case codes: SDLK_a is 0x61 in SDL but gives 0x41. Both Enter keys
  // share 0x0D, while the digits of the keypad have codes of their own (0x60 for 0, against 0x30).
  // A key without a counterpart gives 0.
  const std::pair<int32_t, uint32_t> cases[] = {
      {SDLK_a, 0x41},         {SDLK_z, 0x5A},           {SDLK_0, 0x30},         {SDLK_9, 0x39},
      {SDLK_F1, 0x70},        {SDLK_F12, 0x7B},         {SDLK_F24, 0x87},       {SDLK_RETURN, 0x0D},
      {SDLK_ESCAPE, 0x1B},    {SDLK_BACKSPACE, 0x08},   {SDLK_TAB, 0x09},       {SDLK_SPACE, 0x20},
      {SDLK_LEFT, 0x25},      {SDLK_DOWN, 0x28},        {SDLK_DELETE, 0x2E},    {SDLK_KP_0, 0x60},
      {SDLK_KP_9, 0x69},      {SDLK_KP_ENTER, 0x0D},    {SDLK_LSHIFT, 0xA0},    {SDLK_RCTRL, 0xA3},
      {SDLK_LALT, 0xA4},      {SDLK_LGUI, 0x5B},        {SDLK_SEMICOLON, 0xBA}, {SDLK_EQUALS, 0xBB},
      {SDLK_COMMA, 0xBC},     {SDLK_MINUS, 0xBD},       {SDLK_PERIOD, 0xBE},    {SDLK_SLASH, 0xBF},
      {SDLK_BACKQUOTE, 0xC0}, {SDLK_LEFTBRACKET, 0xDB}, {SDLK_BACKSLASH, 0xDC}, {SDLK_RIGHTBRACKET, 0xDD},
      {SDLK_QUOTE, 0xDE},     {SDLK_LESS, 0xE2},        {SDLK_VOLUMEUP, 0xAF},  {SDLK_AUDIOPLAY, 0xB3},
      {SDLK_UNKNOWN, 0},
  };
  for (const auto& [sdl, vk] : cases) EXPECT_EQ(kit::desktop::VirtualKeyFromSdl(sdl), vk) << SDL_GetKeyName(sdl);
}

// A skin window given as layout text.
class InlineWindow : public kit::WindowImplBase {
 public:
  // The text is kept in the window because the kit asks for it later through GetSkinFileName,
  // which accepts layout text in place of a file name.
  explicit InlineWindow(CWideString skin) : skin_(std::move(skin)) {}
  CWideString GetWindowClassName() const override { return u"InlineWindow"; }

 protected:
  CWideString GetSkinFileName() const override { return skin_; }

 private:
  CWideString skin_;
};

// A dialog's content reaches its edges (a caption bar, a page): the kit still
// draws its one-pixel outline in the skin's border colour; a top-level window gets none.
TEST(DialogOutline, ADialogHasAOnePixelOutlineInTheSkinsBorderColour) {
  testsupport::ResetKitScreen();
  // The two children cover the root from edge to edge: a bar 30 high and a body filling the rest.
  // The root's own border is therefore painted over, and any 0xFF3A404C seen at the edge comes
  // from the outline.
  const CWideString skin(u"<Window size=\"200,100\"><VerticalLayout bordersize=\"1\" bordercolor=\"#FF3A404C\">"
                         u"<Control height=\"30\" bkcolor=\"#FF23272F\"/><Control bkcolor=\"#FF1B1E24\"/>"
                         u"</VerticalLayout></Window>");
  InlineWindow owner(skin);
  owner.Create(0, u"owner", kit::WS_POPUP, 0);
  InlineWindow dialog(skin);
  // Passing the owner's handle is what makes this window a dialog; the skin is the same for both.
  // The dialog is declared after its owner and so is destroyed before it.
  dialog.Create(owner.GetWindowHandle(), u"dialog", kit::WS_POPUP, 0);
  dialog.Show(true, false);
  owner.Show(true, false);
  const Canvas& drawn = kit::render::Snapshot(dialog.GetPaintManager());
  // The window is 200 by 100, so column 199 and row 99 are the last ones. The points touch all
  // four sides, beside the bar as well as the body.
  for (const Point at : {Point{0, 0}, Point{100, 0}, Point{0, 15}, Point{199, 15}, Point{199, 60}, Point{100, 99}}) {
    EXPECT_EQ(drawn.At(at.x, at.y), 0xFF3A404Cu) << at.x << "," << at.y;
  }
  EXPECT_EQ(drawn.At(1, 15), 0xFF23272Fu) << "one pixel wide";
  // The same skin gives the bar's colour at the top edge here, so the outline depends on having an
  // owner and not on the layout.
  EXPECT_EQ(kit::render::Snapshot(owner.GetPaintManager()).At(100, 0), 0xFF23272Fu) << "no outline without an owner";
  // There is no fixture to do this here, so the test rebinds the shared loop itself.
  UiLoop::Instance().Rebind();
}

}  // namespace
