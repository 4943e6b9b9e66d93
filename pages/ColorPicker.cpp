/*
 * Keeps a hue and saturation field, a lightness slider and three channel edits showing one colour.
 * PickColor opens the window and stays in its modal loop; OnWindowReady finds the controls and
 * spreads the starting colour over them. From then on field events set hue and saturation, the
 * slider sets lightness, and both derive the channels from the three, while an edited channel goes
 * the other way through RgbToHsl. The channel members hold the result that PickColor packs into
 * the caller's word when OK ends the loop.
 */
#include "pages/ColorPicker.h"

#include <algorithm>

#include "device/ColourWord.h"
#include "kit/Controls.h"
#include "platform/Display.h"

namespace pages {

namespace {

// Set while the button went down on the field and has not come up yet. Only
// one picker runs at a time (it is modal).
bool dragging = false;
kit::Point lastPick;  // the field's point the drag last showed

// The inverse is worked in double precision: in single precision lightness 1
// gives q a hair under 1 and white comes back as 254.
uint8_t ChannelOf(double value) {
  const double scaled = value * 255.0;
  // Written as a negated test so that NaN also ends up as 0 instead of reaching the cast.
  if (!(scaled > 0.0)) return 0;
  if (scaled >= 255.0) return 255;
  return static_cast<uint8_t>(scaled);
}

// Gives one channel from the position t on the colour circle: a rise from p to q, a plateau at q,
// a fall back and a plateau at p. Callers pass hue shifted by a third at most, so one wrap brings
// t into 0..1.
double HueChannel(double p, double q, double t) {
  if (t < 0.0) {
    t += 1.0;
  } else if (t > 1.0) {
    t -= 1.0;
  }
  if (6.0 * t < 1.0) return p + (q - p) * 6.0 * t;
  if (2.0 * t < 1.0) return q;
  if (3.0 * t < 2.0) return p + (q - p) * 6.0 * (2.0 / 3.0 - t);
  return p;
}

}  // namespace

Hsl RgbToHsl(uint32_t word) {
  const float r = static_cast<float>(word & 0xFF) / 255.0f;
  const float g = static_cast<float>((word >> 8) & 0xFF) / 255.0f;
  const float b = static_cast<float>((word >> 16) & 0xFF) / 255.0f;
  const float max = std::max({r, g, b});
  const float min = std::min({r, g, b});
  Hsl hsl;
  hsl.lightness = (max + min) * 0.5f;
  // Greys leave here with hue and saturation 0, which also keeps delta from being a zero divisor
  // below.
  if (max == min) return hsl;
  const float delta = max - min;
  hsl.saturation = hsl.lightness * 2.0f <= 1.0f ? delta / (max + min) : delta / (2.0f - max - min);
  float sector;
  // The smallest channel picks the pair of 60-degree sectors opposite it. Pure green has min == r,
  // so 3 - (1 - 0) / 1 = 2, or 120 degrees.
  if (min == r) {
    sector = 3.0f - (g - b) / delta;
  } else if (min == g) {
    sector = 5.0f - (b - r) / delta;
  } else {
    sector = 1.0f - (r - g) / delta;
  }
  // Pure red comes out of the middle branch as 5 + 1 = 6 and wraps to hue 0.
  if (sector >= 6.0f) sector -= 6.0f;
  hsl.hue = sector * 60.0f;
  return hsl;
}

void HslToRgb(uint32_t& word, float hue, float saturation, float lightness) {
  const double l = lightness;
  const double s = saturation;
  // q is the largest channel and p the smallest. Lightness 0.5 with saturation 1 gives q = 1 and p
  // = 0; saturation 0 makes both equal to the lightness, a grey.
  const double q = l * 2.0 < 1.0 ? l * (1.0 + s) : l + s - l * s;
  const double p = 2.0 * l - q;
  const double h = hue / 360.0;
  const uint8_t red = ChannelOf(HueChannel(p, q, h + 1.0 / 3.0));
  const uint8_t green = ChannelOf(HueChannel(p, q, h));
  const uint8_t blue = ChannelOf(HueChannel(p, q, h - 1.0 / 3.0));
  word = PackColourWord(red, green, blue, ColourWordTop(word));
}

ColorPicker::ColorPicker(kit::CWindowWnd* owner) : owner_(owner) {}

bool ColorPicker::PickColor(uint32_t& word) {
  color_ = word;
  const kit::HWND ownerHandle = owner_ != nullptr ? owner_->GetWindowHandle() : 0;
  Create(ownerHandle, u"colorpicker", kit::WS_POPUP, kit::WS_EX_TOOLWINDOW, 0, 0, kit::CW_USEDEFAULT,
         kit::CW_USEDEFAULT);
  const int result = RunModal();
  // Must come before the delete, since the chosen channels are members. The result is a local, so
  // it can still be returned afterwards.
  if (result == 1) word = PackColourWord(red_, green_, blue_, ColourWordTop(word));
  delete this;
  return result == 1;
}

void ColorPicker::OnWindowReady() {
  area_ = paintManager_.FindControlByName(u"color_rainbow_control");
  marker_ = paintManager_.FindControlByName(u"color_location_control");
  if (area_ != nullptr) area_->AddEventDelegate([this](kit::TEventUI& event) { return OnRainbowEvent(event); });

  kit::Size size = paintManager_.GetInitialSize();
  if (size.cx <= 0 || size.cy <= 0) size = GetClientSize();
  ResizeClient(size);
  if (owner_ != nullptr && owner_->IsWindow()) {
    const kit::Rect around = owner_->GetWindowRect();
    MoveWindow(around.left + (around.Width() - size.cx) / 2, around.top + (around.Height() - size.cy) / 2);
  } else {
    CenterWindow();
  }
  // ShowHsl places the marker from the field's size, so the layout has to be settled first.
  paintManager_.LayoutIfNeeded();

  const ColourChannels start = UnpackColourWord(color_);
  ShowRgb(start.red, start.green, start.blue);
  // RgbToHsl wants red in the low byte, so the channels are repacked in that order instead of
  // passing color_ on.
  ShowHsl(RgbToHsl(uint32_t{start.blue} << 16 | uint32_t{start.green} << 8 | start.red));
  SetPreview(PackColourWord(start));
}

void ColorPicker::ShowRgb(uint8_t red, uint8_t green, uint8_t blue) {
  red_ = red;
  green_ = green;
  blue_ = blue;
  const std::pair<const char16_t*, uint8_t> edits[] = {{u"r_edit", red}, {u"g_edit", green}, {u"b_edit", blue}};
  for (const auto& [name, value] : edits) {
    if (kit::CControlUI* edit = paintManager_.FindControlByName(name)) edit->SetText(base::CWideString::Format(u"%d", value));
  }
}

void ColorPicker::ShowHsl(const Hsl& hsl) {
  hue_ = hsl.hue;
  saturation_ = hsl.saturation;
  lightness_ = hsl.lightness;
  if (auto* slider = dynamic_cast<kit::CSliderUI*>(paintManager_.FindControlByName(u"color_lightness_slider"))) {
    slider->SetValue(static_cast<int>(hsl.lightness * 255.0f));
  }
  SetLightnessBar(hsl.hue, hsl.saturation);
  if (area_ == nullptr || marker_ == nullptr) return;
  const int width = area_->GetWidth();
  const int height = area_->GetHeight();
  // Hue runs left to right, and half the marker's width is taken off to centre it: hue 180 on a
  // field 360 wide with a marker 10 wide gives 180 - 5 = 175.
  const int left = static_cast<int>(static_cast<float>(width) * hsl.hue / 360.0f) - marker_->GetWidth() / 2;
  // Saturation runs upwards, so full saturation lies on the top edge.
  const int top = static_cast<int>(static_cast<float>(height) - static_cast<float>(height) * hsl.saturation -
                                   static_cast<float>(marker_->GetHeight() / 2));
  PlaceMarker(left, top);
}

void ColorPicker::PlaceMarker(int left, int top) {
  // The marker's float position is kept unscaled, relative to the field.
  const int scale = std::max(1, paintManager_.GetScale());
  const int width = marker_->GetFloatPos().Width();
  const int height = marker_->GetFloatPos().Height();
  // Undoes the display scale, a percentage: at 150, an offset of 300 is stored as 200.
  const int x = left * 100 / scale;
  const int y = top * 100 / scale;
  marker_->SetFloatPos({x, y, x + width, y + height});
}

void ColorPicker::SetPreview(uint32_t word) {
  if (kit::CControlUI* preview = paintManager_.FindControlByName(u"current_color_control")) {
    preview->SetBkColor(word | 0xFF000000u);
  }
}

void ColorPicker::SetLightnessBar(float hue, float saturation) {
  uint32_t middle = 0xFF000000u;
  // Lightness 0.5 shows the hue at its strongest for this saturation, so the bar's middle colour
  // does not depend on the slider.
  HslToRgb(middle, hue, saturation, 0.5f);
  if (kit::CControlUI* bar = paintManager_.FindControlByName(u"color_lightness_control")) bar->SetBkColor2(middle);
}

bool ColorPicker::OnRainbowEvent(kit::TEventUI& event) {
  switch (event.type) {
    case kit::UiEvent::ButtonDown:
      if (marker_ != nullptr) marker_->SetVisible(false);
      dragging = true;
      PickAt(event.mouse);
      break;
    case kit::UiEvent::MouseMove:
      if (dragging) PickAt(event.mouse);
      break;
    case kit::UiEvent::ButtonUp:
      if (dragging) {
        PickAt(event.mouse);
        FinishDrag(event.mouse);
      }
      break;
    case kit::UiEvent::CaptureLost:
      // The release went missing: the drag ends on the colour it shows.
      if (dragging) FinishDrag(lastPick);
      break;
    default:
      break;
  }
  return true;
}

// Turns a pointer position into hue and saturation at the current lightness, then updates preview,
// edits and bar. The slider is left alone because lightness does not change.
void ColorPicker::PickAt(kit::Point pt) {
  if (area_ == nullptr) return;
  const kit::Rect rc = area_->GetPos();
  kit::Point at = pt;
  at.x = std::clamp(at.x, rc.left, rc.right);
  at.y = std::clamp(at.y, rc.top, rc.bottom);
  if (at.x != pt.x || at.y != pt.y) {
    // Keep the pointer on the field while the button is held.
    const kit::Rect window = GetWindowRect();
    platform::SetCursorPos(window.left + at.x, window.top + at.y);
  }
  // At least 1, so a field without an extent cannot cause a division by zero.
  const float width = static_cast<float>(std::max(1, rc.Width()));
  const float height = static_cast<float>(std::max(1, rc.Height()));
  lastPick = at;
  // On a field 200 wide and 100 high, the point (50, 25) from its corner gives hue 90 and
  // saturation 0.75. The right edge is included and gives 360, the same red as 0.
  hue_ = static_cast<float>(at.x - rc.left) / width * 360.0f;
  saturation_ = (height - static_cast<float>(at.y - rc.top)) / height;
  uint32_t word = 0xFF000000u;
  HslToRgb(word, hue_, saturation_, lightness_);
  SetPreview(word);
  const ColourChannels c = UnpackColourWord(word);
  ShowRgb(c.red, c.green, c.blue);
  SetLightnessBar(hue_, saturation_);
}

void ColorPicker::FinishDrag(kit::Point pt) {
  if (area_ != nullptr && marker_ != nullptr) {
    const kit::Rect rc = area_->GetPos();
    // PlaceMarker expects the marker's corner relative to the field, hence the half size and the
    // field's origin are both subtracted.
    PlaceMarker(pt.x - marker_->GetWidth() / 2 - rc.left, pt.y - marker_->GetHeight() / 2 - rc.top);
    marker_->SetVisible(true);
  }
  dragging = false;
}

// `channel` refers to red_, green_ or blue_, so it must be stored before the three are recombined
// below. An empty edit counts as 0, and 300 is cut to 255 in both the edit and the member.
void ColorPicker::OnChannelEdited(kit::CControlUI* edit, uint8_t& channel) {
  long value = edit->GetText().IsEmpty() ? 0 : base::WideToLong(edit->GetText().Str());
  if (value > 255) {
    value = 255;
    edit->SetText(u"255");
  }
  channel = static_cast<uint8_t>(value);
  ShowHsl(RgbToHsl(0xFF000000u | uint32_t{blue_} << 16 | uint32_t{green_} << 8 | red_));
  SetPreview(PackColourWord(red_, green_, blue_));
}

void ColorPicker::OnNotify(kit::TNotifyUI& msg) {
  if (msg.sender == nullptr) return;
  const base::CWideString& name = msg.sender->GetName();
  if (msg.type == kit::notify::kClick) {
    if (name == u"okbtn") {
      // 1 is the one result PickColor takes as acceptance; 2 leaves the caller's word alone.
      Close(1);
    } else if (name == u"cancelbtn" || name == u"closebtn") {
      Close(2);
    }
  } else if (msg.type == kit::notify::kValueChanged) {
    if (name != u"color_lightness_slider") return;
    const auto* slider = dynamic_cast<kit::CSliderUI*>(msg.sender);
    if (slider == nullptr) return;
    lightness_ = static_cast<float>(slider->GetValue()) / 255.0f;
    uint32_t word = 0xFF000000u;
    // Hue and saturation are used as stored, not worked out again from the channels: at lightness
    // 0 every channel is 0 and no hue could be recovered.
    HslToRgb(word, hue_, saturation_, lightness_);
    SetPreview(word);
    const ColourChannels c = UnpackColourWord(word);
    ShowRgb(c.red, c.green, c.blue);
  } else if (msg.type == kit::notify::kTextChanged) {
    if (name == u"r_edit") {
      OnChannelEdited(msg.sender, red_);
    } else if (name == u"g_edit") {
      OnChannelEdited(msg.sender, green_);
    } else if (name == u"b_edit") {
      OnChannelEdited(msg.sender, blue_);
    }
  }
}

}  // namespace pages
