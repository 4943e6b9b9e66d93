#pragma once
// The simple controls: labels, buttons, options and check boxes, edits,
// progress bars and sliders, animations.

#include <algorithm>

#include "kit/Control.h"

namespace kit {

class CLabelUI : public CControlUI {
 public:
  CWideString GetClassName() const override { return u"LabelUI"; }
  int GetFont() const { return font_; }
  void SetFont(int index);
  Color GetTextColor() const { return textColor_; }
  void SetTextColor(Color c);
  Color GetDisabledTextColor() const { return disabledTextColor_; }
  void SetDisabledTextColor(Color c);
  // Text alignment flags as the skin spells them ("left", "center", "right", ...).
  const CWideString& GetAlign() const { return align_; }
  bool IsShowHtml() const { return showHtml_; }
  void Paint(render::RenderContext& ctx) override;

 protected:
  void ApplyAttribute(const CWideString& lowerName, const CWideString& value) override;

 private:
  int font_ = -1;
  Color textColor_ = 0;
  Color disabledTextColor_ = 0;
  CWideString align_;
  bool showHtml_ = false;
};

class CTextUI : public CLabelUI {
 public:
  CWideString GetClassName() const override { return u"TextUI"; }
};

class CButtonUI : public CLabelUI {
 public:
  CWideString GetClassName() const override { return u"ButtonUI"; }

  const CWideString& GetNormalImage() const { return normalImage_; }
  void SetNormalImage(const CWideString& image);
  const CWideString& GetHotImage() const { return hotImage_; }
  void SetHotImage(const CWideString& image);
  const CWideString& GetPushedImage() const { return pushedImage_; }
  void SetPushedImage(const CWideString& image);
  const CWideString& GetDisabledImage() const { return disabledImage_; }
  void SetDisabledImage(const CWideString& image);
  Color GetHotTextColor() const { return hotTextColor_; }
  Color GetPushedTextColor() const { return pushedTextColor_; }
  void SetPushedTextColor(Color c);

  bool IsHot() const { return hot_; }
  bool IsPushed() const { return pushed_; }

  // What a click does: "click", then whatever the kind of button adds.
  // Space and Return do the same while the button has the focus.
  virtual bool Activate();
  bool IsTabStop() const override { return true; }
  // A focused button is what Return presses.
  bool KeepsDialogKey(char16_t key) const override { return key == vk::kReturn; }
  void Paint(render::RenderContext& ctx) override;

 protected:
  void ApplyAttribute(const CWideString& lowerName, const CWideString& value) override;
  void OnControlEvent(TEventUI& event) override;

 private:
  CWideString normalImage_;
  CWideString hotImage_;
  CWideString pushedImage_;
  CWideString disabledImage_;
  Color hotTextColor_ = 0;
  Color pushedTextColor_ = 0;
  bool hot_ = false;
  bool pushed_ = false;
};

// A button that stays selected. Options sharing a `group` on one window are
// exclusive: selecting one deselects the other, which is told first.
class COptionUI : public CButtonUI {
 public:
  ~COptionUI() override;
  CWideString GetClassName() const override { return u"OptionUI"; }
  const CWideString& GetGroup() const { return group_; }
  void SetGroup(const CWideString& group);
  bool IsSelected() const { return selected_; }
  // Changes the state; "selectchanged" is sent only with `notify` and only
  // when the state really changes.
  virtual void SetSelected(bool selected, bool notify);
  const CWideString& GetSelectedImage() const { return selectedImage_; }
  void SetSelectedImage(const CWideString& image);
  Color GetSelectedTextColor() const { return selectedTextColor_; }
  bool Activate() override;
  void Paint(render::RenderContext& ctx) override;
  // Joins its group in the window it comes to.
  void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) override;

 protected:
  void ApplyAttribute(const CWideString& lowerName, const CWideString& value) override;
  // A skin that selects several options of one group keeps the last one.
  void OnControlInit() override;

 private:
  CWideString group_;
  CWideString selectedImage_;
  Color selectedTextColor_ = 0;
  bool selected_ = false;
};

// A check box toggles on each click ("click" comes before the toggle) and
// belongs to no group.
class CCheckBoxUI : public COptionUI {
 public:
  CWideString GetClassName() const override { return u"CheckBoxUI"; }
  bool IsChecked() const { return IsSelected(); }
  void SetChecked(bool checked, bool notify) { SetSelected(checked, notify); }
  void Paint(render::RenderContext& ctx) override;

 protected:
  void ApplyAttribute(const CWideString& lowerName, const CWideString& value) override;
};

// A one-line text field. The user moves a caret (arrows, Home, End, a
// click), selects with Shift or by dragging, and edits at the caret; copy,
// cut and paste go through the kit's clipboard. Every way text comes in
// (typing, paste, replace) passes the number-only and length rules. Return
// that the window does not take as its default button raises "return".
class CEditUI : public CLabelUI {
 public:
  CWideString GetClassName() const override { return u"EditUI"; }

  // A program change while the user edits this edit counts as a change of
  // the text ("textchanged" again); otherwise it is silent. The caret goes
  // to the end.
  void SetText(const CWideString& text) override;
  int GetMaxChar() const { return maxChar_; }
  void SetMaxChar(int count) { maxChar_ = count; }
  // Characters other than digits are refused.
  void SetNumberOnly(bool on = true) { numberOnly_ = on; }
  bool IsNumberOnly() const { return numberOnly_; }
  // After each change, a text that is not an optional minus sign followed by
  // digits becomes "0" (a lone minus sign passes; the empty text does not).
  void SetUserNumberOnly(bool on = true) { userNumberOnly_ = on; }
  bool IsUserNumberOnly() const { return userNumberOnly_; }
  bool IsReadOnly() const { return readOnly_; }
  void SetReadOnly(bool on) { readOnly_ = on; }
  // Whether the user is editing it now (it holds the focus).
  bool IsEditing() const { return editing_; }
  bool IsTabStop() const override { return true; }

  // Caret and selection, as positions between characters (0 to the length).
  // The selection runs from the anchor to the caret.
  int GetCaret() const { return caret_; }
  int GetSelStart() const { return std::min(anchor_, caret_); }
  int GetSelEnd() const { return std::max(anchor_, caret_); }
  bool HasSelection() const { return anchor_ != caret_; }
  CWideString GetSelectedText() const;
  // Both clamped into the text; equal positions select nothing.
  void SetSel(int anchor, int caret);
  void SelectAll() { SetSel(0, static_cast<int>(GetText().GetLength())); }

  // What the user does; each returns whether the edit took it (false when
  // read-only or not being edited). A change raises one "textchanged".
  // Replaces the selection with the characters of `text` the rules accept.
  bool UserInsert(const CWideString& text);
  // The user replaces the whole text (select all, then type or paste).
  bool UserReplaceText(const CWideString& text);
  bool UserDeleteBackward();
  bool UserDeleteForward();
  bool Copy() const;
  bool Cut();
  bool Paste();

  // The caret position nearest to a point (client coordinates), and the x
  // where the caret at `index` is drawn.
  int CaretFromPoint(Point pt) const;
  int CaretX(int index) const;
  // Whether the blinking caret is in its visible phase.
  bool IsCaretShown() const { return editing_ && !readOnly_ && caretOn_; }

  void Paint(render::RenderContext& ctx) override;
  void PaintFocusMark(render::RenderContext&) override {}  // the caret shows the focus

 protected:
  void ApplyAttribute(const CWideString& lowerName, const CWideString& value) override;
  void OnControlEvent(TEventUI& event) override;

 private:
  void ApplyUserChange(CWideString text, int caret);
  bool AcceptsChar(char16_t ch) const;
  bool OnKeyDown(const TEventUI& event);
  void MoveCaret(int to, bool extend);
  void RestartBlink();
  // Where the text lies: the control less its text padding.
  Rect TextBox() const;
  int TextWidth(int count) const;

  int maxChar_ = 255;
  bool numberOnly_ = false;
  bool userNumberOnly_ = false;
  bool readOnly_ = false;
  bool editing_ = false;
  bool dragging_ = false;
  bool caretOn_ = true;
  int caret_ = 0;
  int anchor_ = 0;
  int scroll_ = 0;  // how far long text is shifted left to keep the caret in sight
};

class CProgressUI : public CLabelUI {
 public:
  CWideString GetClassName() const override { return u"ProgressUI"; }
  int GetMinValue() const { return min_; }
  int GetMaxValue() const { return max_; }
  void SetMinValue(int v);
  void SetMaxValue(int v);
  int GetValue() const { return value_; }
  // Clamped into the range.
  virtual void SetValue(int value);
  bool IsHorizontal() const { return horizontal_; }
  void Paint(render::RenderContext& ctx) override;

 protected:
  void ApplyAttribute(const CWideString& lowerName, const CWideString& value) override;
  void StoreValue(int value) { SetLook(value_, value); }

 private:
  int min_ = 0;
  int max_ = 100;
  int value_ = 0;
  bool horizontal_ = true;
};

// The user drags the thumb: "valuechanging" while it moves, "valuechanged"
// when it is released.
class CSliderUI : public CProgressUI {
 public:
  CWideString GetClassName() const override { return u"SliderUI"; }
  // Ignored while the user drags this slider and for values outside the range.
  void SetValue(int value) override;
  bool IsDragging() const { return dragging_; }
  bool IsTabStop() const override { return true; }
  int GetChangeStep() const { return step_; }
  const CWideString& GetThumbImage() const { return thumbImage_; }
  void Paint(render::RenderContext& ctx) override;

 protected:
  void ApplyAttribute(const CWideString& lowerName, const CWideString& value) override;
  void OnControlEvent(TEventUI& event) override;

 private:
  int ValueAt(Point pt) const;
  void UserMove(int value, const char16_t* type);

  bool dragging_ = false;
  int step_ = 1;
  CWideString thumbImage_;
};

// Plays the animation of its background picture (a GIF of several frames) on
// a control timer. The timer runs only while the control plays, is visible and
// has more than one frame to show.
class CGifAnimUI : public CControlUI {
 public:
  ~CGifAnimUI() override;
  CWideString GetClassName() const override { return u"GifAnimUI"; }
  void PlayGif();
  void PauseGif();
  void StopGif();
  bool IsPlaying() const { return playing_; }
  int GetFrame() const { return frame_; }
  int GetFrameCount() const;
  // Whether the frame timer runs now.
  bool IsTicking() const { return ticking_; }
  int GetBkImageFrame() const override { return frame_; }
  void SetVisible(bool visible) override;
  void SetInternalVisible(bool visible) override;
  void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) override;

 protected:
  void ApplyAttribute(const CWideString& lowerName, const CWideString& value) override;
  void OnControlEvent(TEventUI& event) override;

 private:
  static constexpr uint32_t kFrameTimer = 1;
  void UpdateTimer();

  bool playing_ = false;
  bool autoPlay_ = true;
  bool ticking_ = false;
  int frame_ = 0;
};

}  // namespace kit
