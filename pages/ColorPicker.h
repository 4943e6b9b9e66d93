#pragma once
// The modal colour picker: a hue/saturation field with a marker, a lightness
// bar and slider, three channel edits and a preview, kept in step with each
// other. Callers hand in a colour word (device/ColourWord.h) and get it back
// changed only when the user pressed OK.

#include <cstdint>

#include "kit/Window.h"

namespace pages {

// Hue in degrees (0 up to 360), saturation and lightness in 0..1.
struct Hsl {
  float hue = 0;
  float saturation = 0;
  float lightness = 0;
};

// `word` holds red in bits 0-7, green in 8-15, blue in 16-23 (the top byte is
// ignored): the reverse of a colour word.
Hsl RgbToHsl(uint32_t word);
// Writes red, green and blue into bits 16-23, 8-15 and 0-7 of `word` and keeps
// its top byte. Channels are truncated, so a round trip can lose one.
void HslToRgb(uint32_t& word, float hue, float saturation, float lightness);

class ColorPicker : public kit::WindowImplBase {
 public:
  explicit ColorPicker(kit::CWindowWnd* owner);

  // Runs the picker modally over its owner, then deletes it. On OK the word's
  // channels become the chosen colour (its top byte is kept) and the result is
  // true; cancel and close leave the word as it was. UI thread only; create
  // the picker with `new` and call this once.
  bool PickColor(uint32_t& word);

  base::CWideString GetWindowClassName() const override { return u"ColorPicker"; }
  void OnNotify(kit::TNotifyUI& msg) override;

 protected:
  base::CWideString GetSkinFileName() const override { return u"XML\\ColorPicker.xml"; }
  base::CWideString GetCancelButtonName() const override { return u"cancelbtn"; }
  base::CWideString GetDefaultButtonName() const override { return u"okbtn"; }
  void OnWindowReady() override;

 private:
  void ShowRgb(uint8_t red, uint8_t green, uint8_t blue);
  void ShowHsl(const Hsl& hsl);
  bool OnRainbowEvent(kit::TEventUI& event);
  void PickAt(kit::Point pt);
  void FinishDrag(kit::Point pt);
  void OnChannelEdited(kit::CControlUI* edit, uint8_t& channel);
  void SetPreview(uint32_t word);
  void SetLightnessBar(float hue, float saturation);
  void PlaceMarker(int left, int top);

  kit::CWindowWnd* owner_;
  float saturation_ = 0;
  float hue_ = 0;
  float lightness_ = 0;
  uint8_t red_ = 0;
  uint8_t green_ = 0;
  uint8_t blue_ = 0;
  uint32_t color_ = 0;
  kit::CControlUI* area_ = nullptr;
  kit::CControlUI* marker_ = nullptr;
};

}  // namespace pages
