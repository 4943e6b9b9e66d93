// The colour picker: the HSL conversions, and the dialog driven by control
// name over an owner window, with the real skin.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "device/ColourWord.h"
#include "kit/Controls.h"
#include "kit/testing/UiDriver.h"
#include "pages/ColorPicker.h"
#include "platform/Display.h"
#include "tests/support/KitState.h"
#include "tests/support/NamedCases.h"

namespace {

using kit::testing::ModalAnswers;
using kit::testing::UiDriver;
using pages::ColorPicker;

// --- The conversions -------------------------------------------------------

struct HslCase : testsupport::NamedCase {
  uint32_t rgb;  // red in bits 0-7, green 8-15, blue 16-23
  // In degrees, while saturation and lightness run from 0 to 1.
  float hue;
  float saturation;
  float lightness;
};

class RgbToHslTest : public ::testing::TestWithParam<HslCase> {};

// The hue tolerance is ten times wider than the others because hue spans 360 units and they span
// one.
TEST_P(RgbToHslTest, GivesTheStandardModel) {
  const HslCase& c = GetParam();
  const pages::Hsl hsl = pages::RgbToHsl(c.rgb);
  EXPECT_NEAR(hsl.hue, c.hue, 0.01f);
  EXPECT_NEAR(hsl.saturation, c.saturation, 0.001f);
  EXPECT_NEAR(hsl.lightness, c.lightness, 0.001f);
}

// The words have red in the lowest byte, so 0x0000FF is red. DarkOrange is red 128, green 64, blue
// 0: hue is 60 * 64 / 128 = 30, and lightness is half of 128/255 because the smallest channel is
// 0. Greys have no hue, and 0 is expected for it.
INSTANTIATE_TEST_SUITE_P(Colours, RgbToHslTest,
                         ::testing::Values(HslCase{"Black", 0x000000, 0, 0, 0}, HslCase{"White", 0xFFFFFF, 0, 0, 1},
                                           HslCase{"Grey", 0x808080, 0, 0, 128.0f / 255},
                                           HslCase{"Red", 0x0000FF, 0, 1, 0.5f},
                                           HslCase{"Green", 0x00FF00, 120, 1, 0.5f},
                                           HslCase{"Blue", 0xFF0000, 240, 1, 0.5f},
                                           HslCase{"Magenta", 0xFF00FF, 300, 1, 0.5f},
                                           HslCase{"TopByteIgnored", 0xAB0000FF, 0, 1, 0.5f},
                                           HslCase{"DarkOrange", 0x004080, 30, 1, 128.0f / 255 * 0.5f}),
                         testsupport::CaseName());

// The first three fields are the input and the word is the expected output. That word has red in
// bits 16-23, the reverse of the layout RgbToHsl reads.
struct RgbCase : testsupport::NamedCase {
  float hue;
  float saturation;
  float lightness;
  uint32_t word;  // display layout, top byte kept from 0x5A
};

class HslToRgbTest : public ::testing::TestWithParam<RgbCase> {};

TEST_P(HslToRgbTest, WritesTheChannelsAndKeepsTheTopByte) {
  const RgbCase& c = GetParam();
  // The low bytes start as junk that matches no expected result, so a channel left unwritten shows
  // up.
  uint32_t word = 0x5A000000u | 0x00ABCDEFu;
  pages::HslToRgb(word, c.hue, c.saturation, c.lightness);
  EXPECT_EQ(word, c.word);
}

// A channel is cut down, not rounded: lightness 0.5 without saturation is 127.5, expected as 0x7F.
// Hue 360 must wrap round to the red of hue 0, and at lightness 0 or 1 the hue and saturation no
// longer matter.
INSTANTIATE_TEST_SUITE_P(Colours, HslToRgbTest,
                         ::testing::Values(RgbCase{"Black", 200, 1, 0, 0x5A000000u},
                                           RgbCase{"White", 200, 1, 1, 0x5AFFFFFFu},
                                           RgbCase{"Red", 0, 1, 0.5f, 0x5AFF0000u},
                                           RgbCase{"Hue360IsRed", 360, 1, 0.5f, 0x5AFF0000u},
                                           RgbCase{"Green", 120, 1, 0.5f, 0x5A00FF00u},
                                           RgbCase{"Blue", 240, 1, 0.5f, 0x5A0000FFu},
                                           RgbCase{"GreyKeepsItsLevel", 77, 0, 0.5f, 0x5A7F7F7Fu}),
                         testsupport::CaseName());

// Walks red up while green goes down, for example v = 100 gives red 100 and green 155. The input
// is built with red lowest, but the word that comes back is in display layout, hence
// UnpackColourWord.
TEST(ColourRoundTrip, ChannelsComeBackAtMostOneLower) {
  for (int v = 0; v < 256; v += 5) {
    const uint32_t rgb = static_cast<uint32_t>(v | ((255 - v) << 8) | ((v / 2) << 16));
    const pages::Hsl hsl = pages::RgbToHsl(rgb);
    uint32_t back = 0;
    pages::HslToRgb(back, hsl.hue, hsl.saturation, hsl.lightness);
    const ColourChannels c = UnpackColourWord(back);
    // Each pair of checks pins the loss to 0 or 1: cutting the fraction may lower a channel by one
    // but must not raise it.
    EXPECT_LE(v - c.red, 1) << v;
    EXPECT_GE(v - c.red, 0) << v;
    EXPECT_LE(255 - v - c.green, 1) << v;
    EXPECT_GE(255 - v - c.green, 0) << v;
  }
}

// --- The dialog --------------------------------------------------------------

class PickerOwner : public kit::CWindowWnd {
 public:
  base::CWideString GetWindowClassName() const override { return u"PickerOwner"; }
  void Destroy() { DestroyWindow(); }
};

// Gives each test a fresh kit screen with the real skin and an owner window at (100,50), 1310 by
// 749, the numbers the centring check relies on.
class ColorPickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::ResetKitScreen(base::CWideString::FromUtf8(KELVORIN_SKIN_DIR));
    testsupport::ResetLanguage();
    owner_.Create(0, u"owner", kit::WS_POPUP, 0, 100, 50, 1310, 749);
  }
  void TearDown() override {
    // Destroyed before the screen is reset, and only if the window still exists.
    if (owner_.IsWindow()) owner_.Destroy();
    testsupport::ResetKitScreen();
  }

  // Opens a picker on `word`, runs `script` inside it and returns PickColor's result.
  bool Pick(uint32_t& word, std::function<void(UiDriver&, kit::CWindowWnd&)> script) {
    // The script is queued under the picker's window class before PickColor is called, because
    // PickColor's result is known only once the dialog has closed. The script therefore has to
    // close the dialog itself, by button or key.
    ModalAnswers answers;
    answers.Add(u"ColorPicker", std::move(script));
    const bool ok = (new ColorPicker(&owner_))->PickColor(word);
    // Catches a picker that never opened; without this, the expectations inside the script would
    // be skipped silently.
    EXPECT_EQ(answers.Pending(), 0u) << "the picker never ran";
    return ok;
  }

  // The colour field in coordinates of the picker's window, not of the screen: hue runs across it,
  // and saturation runs from 1 at the top to 0 at the bottom.
  static kit::Rect Area(UiDriver& d) { return d.Find(u"color_rainbow_control")->GetPos(); }
  // The marker's place relative to the field's top-left corner.
  static kit::Rect Marker(UiDriver& d) {
    // Moving the marker may leave a layout pending, so it is carried out before positions are
    // read.
    d.Manager().LayoutIfNeeded();
    const kit::Rect area = Area(d);
    const kit::Rect m = d.Find(u"color_location_control")->GetPos();
    return {m.left - area.left, m.top - area.top, m.right - area.left, m.bottom - area.top};
  }
  // The three channel edits as decimal "r,g,b".
  static std::string Edits(UiDriver& d) {
    return d.Text(u"r_edit").ToUtf8() + "," + d.Text(u"g_edit").ToUtf8() + "," + d.Text(u"b_edit").ToUtf8();
  }

  PickerOwner owner_;
};

// 0x12, 0xA4 and 0x56 are 18, 164 and 86. The top byte 0x7F is not a colour: the swatch is drawn
// opaque with 0xFF, yet the caller gets 0x7F back. The window rectangle is taken inside the
// script, while the picker is still open.
TEST_F(ColorPickerTest, OkWithoutChangeHandsBackTheCallersWord) {
  uint32_t word = 0x7F12A456u;
  std::string shown;
  kit::Rect window;
  EXPECT_TRUE(Pick(word, [&](UiDriver& d, kit::CWindowWnd& w) {
    shown = Edits(d);
    window = w.GetWindowRect();
    EXPECT_EQ(d.BkColor(u"current_color_control"), 0xFF12A456u);
    d.Click(u"okbtn");
  }));
  EXPECT_EQ(word, 0x7F12A456u);
  EXPECT_EQ(shown, "18,164,86");
  // Centred on the owner.
  EXPECT_EQ(window.left, 100 + (1310 - window.Width()) / 2);
  EXPECT_EQ(window.top, 50 + (749 - window.Height()) / 2);
}

struct CloseCase : testsupport::NamedCase {
  const char16_t* button;
};

class ColorPickerCloseTest : public ColorPickerTest, public ::testing::WithParamInterface<CloseCase> {};

// Changes the colour through both an edit and the slider first, so an unchanged word shows that
// the picker's working colour reaches the caller only when it is accepted.
TEST_P(ColorPickerCloseTest, LeavesTheWordUntouchedAfterAChange) {
  uint32_t word = 0xFF102030u;
  EXPECT_FALSE(Pick(word, [](UiDriver& d, kit::CWindowWnd&) {
    d.Replace(u"r_edit", u"200");
    d.DragSlider(u"color_lightness_slider", 40);
    d.Click(GetParam().button);
  }));
  EXPECT_EQ(word, 0xFF102030u);
}

INSTANTIATE_TEST_SUITE_P(Buttons, ColorPickerCloseTest,
                         ::testing::Values(CloseCase{"Cancel", u"cancelbtn"}, CloseCase{"Close", u"closebtn"}),
                         testsupport::CaseName());

// Holds the key to press, the expected result of PickColor and the caller's word afterwards.
struct KeyCase : testsupport::NamedCase {
  char16_t key;
  bool picked;
  uint32_t word;
};

class ColorPickerKeyTest : public ColorPickerTest, public ::testing::WithParamInterface<KeyCase> {};

// Typing 200, which is 0xC8, into the red edit turns 0xFF102030 into 0xFFC82030 if it is accepted.
TEST_P(ColorPickerKeyTest, ReturnTakesTheChangeAndEscapeDropsIt) {
  uint32_t word = 0xFF102030u;
  EXPECT_EQ(Pick(word,
                 [](UiDriver& d, kit::CWindowWnd&) {
                   ASSERT_TRUE(d.Replace(u"r_edit", u"200"));
                   d.PressKey(GetParam().key);
                 }),
            GetParam().picked);
  EXPECT_EQ(word, GetParam().word);
}

INSTANTIATE_TEST_SUITE_P(Keys, ColorPickerKeyTest,
                         ::testing::Values(KeyCase{"Return", kit::vk::kReturn, true, 0xFFC82030u},
                                           KeyCase{"Escape", kit::vk::kEscape, false, 0xFF102030u}),
                         testsupport::CaseName());

// Black has hue 0 and saturation 0, which puts the marker's centre on the field's bottom-left
// corner. Its top-left lies half a marker further left and up: with a width of 15, left is -7.
// Dragging sets hue and saturation but not lightness, so at lightness 0 the result remains black.
TEST_F(ColorPickerTest, BlackStartsAtTheBottomLeftAndStaysBlackWhenDragged) {
  uint32_t word = 0xFF000000u;
  EXPECT_TRUE(Pick(word, [](UiDriver& d, kit::CWindowWnd&) {
    EXPECT_EQ(d.Value(u"color_lightness_slider"), 0);
    const kit::Rect area = Area(d);
    const kit::Rect marker = Marker(d);
    const int mw = marker.Width();
    const int mh = marker.Height();
    EXPECT_EQ(marker.left, -(mw / 2));
    EXPECT_EQ(marker.top, area.Height() - mh / 2);
    d.Drag(u"color_rainbow_control", {area.left + 10, area.top + 10}, {area.left + 100, area.top + 50});
    EXPECT_EQ(Edits(d), "0,0,0");
    d.Click(u"okbtn");
  }));
  EXPECT_EQ(word, 0xFF000000u);
}

// The counterpart at the other end: at lightness 1 no hue or saturation gives a tint. The zero top
// byte must also survive the drag.
TEST_F(ColorPickerTest, WhiteStaysWhiteWhenDragged) {
  uint32_t word = 0x00FFFFFFu;
  EXPECT_TRUE(Pick(word, [](UiDriver& d, kit::CWindowWnd&) {
    EXPECT_EQ(d.Value(u"color_lightness_slider"), 255);
    const kit::Rect area = Area(d);
    d.Drag(u"color_rainbow_control", {area.left + 30, area.top + 30}, {area.left + 200, area.top + 90});
    EXPECT_EQ(Edits(d), "255,255,255");
    d.Click(u"okbtn");
  }));
  EXPECT_EQ(word, 0x00FFFFFFu);
}

// 300 is cut to 255 in the edit itself, while an emptied edit counts as 0 without stopping the
// update. Blue stays at 0x30, which is 48, so the word becomes 0xFFFF0030.
TEST_F(ColorPickerTest, ChannelEditsClampAndEmptyMeansZero) {
  uint32_t word = 0xFF102030u;
  EXPECT_TRUE(Pick(word, [](UiDriver& d, kit::CWindowWnd&) {
    d.Replace(u"r_edit", u"300");
    EXPECT_EQ(d.Text(u"r_edit"), u"255");
    d.Replace(u"g_edit", u"");
    // Typing into one edit leaves the others as they were.
    EXPECT_EQ(d.Text(u"b_edit"), u"48");
    EXPECT_EQ(d.BkColor(u"current_color_control"), 0xFFFF0030u);
    d.Click(u"okbtn");
  }));
  EXPECT_EQ(word, 0xFFFF0030u);
}

// Lightness 0.5 is 127.5 on the slider's 0-255 scale and is cut to 127. The marker lands a third
// of the way across, 120 of 360 degrees, with its centre on the top edge. The word must still hold
// the typed 255: recomputing it from slider position 127 would give a darker green.
TEST_F(ColorPickerTest, EditsMoveTheSliderAndTheMarker) {
  uint32_t word = 0xFF000000u;
  EXPECT_TRUE(Pick(word, [](UiDriver& d, kit::CWindowWnd&) {
    d.Replace(u"g_edit", u"255");  // pure green: hue 120, saturation 1, lightness 0.5
    EXPECT_EQ(d.Value(u"color_lightness_slider"), 127);
    const kit::Rect area = Area(d);
    const kit::Rect marker = Marker(d);
    EXPECT_EQ(marker.left, area.Width() * 120 / 360 - marker.Width() / 2);
    EXPECT_EQ(marker.top, -(marker.Height() / 2));
    d.Click(u"okbtn");
  }));
  EXPECT_EQ(word, 0xFF00FF00u);
}

// Starts from pure red so that all three edits have to change: green and blue on the way to white,
// then all of them on the way to black.
TEST_F(ColorPickerTest, TheSliderRewritesEveryEdit) {
  uint32_t word = 0xFFFF0000u;
  EXPECT_TRUE(Pick(word, [](UiDriver& d, kit::CWindowWnd&) {
    d.DragSlider(u"color_lightness_slider", 255);
    EXPECT_EQ(Edits(d), "255,255,255");
    d.DragSlider(u"color_lightness_slider", 0);
    EXPECT_EQ(Edits(d), "0,0,0");
    d.Click(u"okbtn");
  }));
  EXPECT_EQ(word, 0xFF000000u);
}

// Names where the drag ends relative to the field and the "r,g,b" text expected in the edits
// afterwards.
struct EdgeCase : testsupport::NamedCase {
  int dx;  // where the drag ends: -1 left of the field, 0 a third across it, 1 right of it
  int dy;  // -1 above the field, 0 half-way down it, 1 below it
  const char* edits;
};

class ColorPickerEdgeTest : public ColorPickerTest, public ::testing::WithParamInterface<EdgeCase> {};

// The colour has to come from the clamped point and not from the raw one, and the mouse pointer
// has to be moved to that same point.
TEST_P(ColorPickerEdgeTest, DraggingPastAnEdgeClampsAndPullsThePointerBack) {
  const EdgeCase& c = GetParam();
  uint32_t word = 0xFFFF0000u;  // lightness 0.5
  kit::Point pointer;
  kit::Point expected;
  EXPECT_TRUE(Pick(word, [&](UiDriver& d, kit::CWindowWnd& w) {
    const kit::Rect area = Area(d);
    // An end point outside lies 40 pixels past the edge, and one inside is a third across or
    // half-way down.
    const kit::Point to{c.dx < 0 ? area.left - 40 : c.dx > 0 ? area.right + 40 : area.left + area.Width() / 3,
                        c.dy < 0 ? area.top - 40 : c.dy > 0 ? area.bottom + 40 : area.top + area.Height() / 2};
    // Parks the pointer elsewhere first, so a position left over from before cannot pass for the
    // one expected below.
    platform::SetCursorPos(-1, -1);
    d.Drag(u"color_rainbow_control", {area.left + 5, area.top + 5}, to);
    EXPECT_EQ(Edits(d), c.edits);
    const platform::Point p = platform::GetCursorPos();
    pointer = {p.x, p.y};
    const kit::Rect window = w.GetWindowRect();
    // The pointer is read in screen coordinates and the field is in window coordinates, hence the
    // window's origin is added. The clamp includes right and bottom themselves, so hue 360 and
    // saturation 0 can be reached exactly.
    expected = {window.left + std::clamp(to.x, area.left, area.right),
                window.top + std::clamp(to.y, area.top, area.bottom)};
    d.Click(u"okbtn");
  }));
  if (c.dx != 0 || c.dy != 0) {
    EXPECT_EQ(pointer, expected);
  }
}

// A third across is hue 120, so the top edge there gives pure green, and the bottom edge at
// lightness 0.5 gives grey 127. Both upper corners give red because hue 360 equals hue 0.
INSTANTIATE_TEST_SUITE_P(
    Edges, ColorPickerEdgeTest,
    ::testing::Values(EdgeCase{"RightEdgeIsHue360LikeHue0", 1, -1, "255,0,0"},
                      EdgeCase{"LeftEdgeIsHue0", -1, -1, "255,0,0"},
                      EdgeCase{"BottomEdgeIsSaturation0", 0, 1, "127,127,127"},
                      EdgeCase{"TopEdgeIsSaturation1", 0, -1, "0,255,0"}),
    testsupport::CaseName());

// The event goes straight to the control with no press before it. Treated as the end of a drag, it
// would pick the colour at (100,100) and move the marker; instead 0x336699 must still read
// 51,102,153.
TEST_F(ColorPickerTest, ButtonUpWithoutButtonDownChangesNothing) {
  uint32_t word = 0xFF336699u;
  EXPECT_TRUE(Pick(word, [](UiDriver& d, kit::CWindowWnd&) {
    const kit::Rect before = Marker(d);
    kit::CControlUI* area = d.Find(u"color_rainbow_control");
    kit::TEventUI up;
    up.type = kit::UiEvent::ButtonUp;
    up.sender = area;
    up.mouse = {Area(d).left + 100, Area(d).top + 100};
    area->Event(up);
    EXPECT_EQ(Edits(d), "51,102,153");
    EXPECT_EQ(Marker(d), before);
    d.Click(u"okbtn");
  }));
  EXPECT_EQ(word, 0xFF336699u);
}

// The press at (5,5) and the release at (90,50) are far apart, so a marker left at the starting
// point fails. The expected corner is the release point less half the marker's size, with the
// halves cut to whole pixels.
TEST_F(ColorPickerTest, AFinishedDragCentresTheMarkerOnTheReleasePoint) {
  uint32_t word = 0xFFFF0000u;
  EXPECT_TRUE(Pick(word, [](UiDriver& d, kit::CWindowWnd&) {
    const kit::Rect area = Area(d);
    d.Drag(u"color_rainbow_control", {area.left + 5, area.top + 5}, {area.left + 90, area.top + 50});
    const kit::Rect marker = Marker(d);
    EXPECT_EQ(marker.left, 90 - marker.Width() / 2);
    EXPECT_EQ(marker.top, 50 - marker.Height() / 2);
    EXPECT_TRUE(d.Visible(u"color_location_control"));
    d.Click(u"okbtn");
  }));
}

}  // namespace
