#include "kit/Controls.h"

#include <algorithm>

#include "kit/PaintManager.h"

namespace kit {

// ---- CLabelUI ----

void CLabelUI::SetFont(int index) {
  font_ = index;
  Invalidate();
}

void CLabelUI::SetTextColor(Color c) {
  textColor_ = c;
  Invalidate();
}

void CLabelUI::SetDisabledTextColor(Color c) {
  disabledTextColor_ = c;
  Invalidate();
}

void CLabelUI::SetAttribute(const CWideString& name, const CWideString& value) {
  const CWideString n = name.Lower();
  if (n == u"font") {
    SetFont(static_cast<int>(value.ToLong()));
  } else if (n == u"textcolor") {
    SetTextColor(ParseColor(value));
  } else if (n == u"disabledtextcolor") {
    SetDisabledTextColor(ParseColor(value));
  } else if (n == u"align") {
    align_ = value;
  } else if (n == u"showhtml") {
    showHtml_ = ParseBool(value);
  } else {
    CControlUI::SetAttribute(name, value);
  }
}

// ---- CButtonUI ----

void CButtonUI::SetNormalImage(const CWideString& image) {
  normalImage_ = image;
  Invalidate();
}
void CButtonUI::SetHotImage(const CWideString& image) {
  hotImage_ = image;
  Invalidate();
}
void CButtonUI::SetPushedImage(const CWideString& image) {
  pushedImage_ = image;
  Invalidate();
}
void CButtonUI::SetDisabledImage(const CWideString& image) {
  disabledImage_ = image;
  Invalidate();
}
void CButtonUI::SetPushedTextColor(Color c) {
  pushedTextColor_ = c;
  Invalidate();
}

bool CButtonUI::Activate() {
  if (!IsUserReachable()) return false;
  Notify(notify::kClick);
  return true;
}

void CButtonUI::OnControlEvent(TEventUI& event) {
  switch (event.type) {
    case UiEvent::ButtonDown:
    case UiEvent::DoubleClick:
      pushed_ = true;
      Invalidate();
      return;
    case UiEvent::ButtonUp:
      if (pushed_) {
        pushed_ = false;
        Invalidate();
        // A release outside the control is no click.
        if (GetPos().IsEmpty() || GetPos().Contains(event.mouse)) Activate();
      }
      return;
    case UiEvent::MouseEnter:
      hot_ = true;
      Invalidate();
      Notify(notify::kMouseEnter);
      return;
    case UiEvent::MouseLeave:
      hot_ = false;
      Invalidate();
      Notify(notify::kMouseLeave);
      return;
    default:
      CLabelUI::OnControlEvent(event);
  }
}

void CButtonUI::SetAttribute(const CWideString& name, const CWideString& value) {
  const CWideString n = name.Lower();
  if (n == u"normalimage") {
    SetNormalImage(value);
  } else if (n == u"hotimage") {
    SetHotImage(value);
  } else if (n == u"pushedimage") {
    SetPushedImage(value);
  } else if (n == u"disabledimage") {
    SetDisabledImage(value);
  } else if (n == u"hottextcolor") {
    hotTextColor_ = ParseColor(value);
  } else if (n == u"pushedtextcolor") {
    SetPushedTextColor(ParseColor(value));
  } else {
    CLabelUI::SetAttribute(name, value);
  }
}

// ---- COptionUI ----

void COptionUI::SetSelected(bool selected, bool notify) {
  if (selected_ == selected) return;
  if (selected && !group_.IsEmpty() && manager_ != nullptr) {
    // The one losing the selection hears of it first.
    const auto others = manager_->FindControls([this](CControlUI* c) {
      auto* o = dynamic_cast<COptionUI*>(c);
      return o != nullptr && o != this && o->selected_ && o->group_ == group_;
    });
    for (CControlUI* c : others) static_cast<COptionUI*>(c)->SetSelected(false, notify);
  }
  selected_ = selected;
  Invalidate();
  if (notify) Notify(notify::kSelectChanged);
}

void COptionUI::OnControlInit() {
  CButtonUI::OnControlInit();
  if (!selected_ || group_.IsEmpty() || manager_ == nullptr) return;
  // Controls are initialised in tree order: the ones before this one give way.
  const auto earlier = manager_->FindControls([this](CControlUI* c) {
    auto* o = dynamic_cast<COptionUI*>(c);
    return o != nullptr && o != this && o->initialized_ && o->selected_ && o->group_ == group_;
  });
  for (CControlUI* c : earlier) static_cast<COptionUI*>(c)->SetSelected(false, false);
}

void COptionUI::SetSelectedImage(const CWideString& image) {
  selectedImage_ = image;
  Invalidate();
}

bool COptionUI::Activate() {
  if (!CButtonUI::Activate()) return false;
  if (!group_.IsEmpty()) {
    SetSelected(true, true);
  } else {
    SetSelected(!selected_, true);
  }
  return true;
}

void COptionUI::SetAttribute(const CWideString& name, const CWideString& value) {
  const CWideString n = name.Lower();
  if (n == u"group") {
    SetGroup(value);
  } else if (n == u"selected") {
    SetSelected(ParseBool(value), false);
  } else if (n == u"selectedimage") {
    SetSelectedImage(value);
  } else if (n == u"selectedtextcolor") {
    selectedTextColor_ = ParseColor(value);
  } else {
    CButtonUI::SetAttribute(name, value);
  }
}

void CCheckBoxUI::SetAttribute(const CWideString& name, const CWideString& value) {
  const CWideString n = name.Lower();
  if (n == u"group") return;  // check boxes stand alone
  if (n == u"checked") {
    SetChecked(ParseBool(value), false);
  } else {
    COptionUI::SetAttribute(name, value);
  }
}

// ---- CEditUI ----

void CEditUI::SetText(const CWideString& text) {
  if (!editing_) {
    CLabelUI::SetText(text);
    return;
  }
  ApplyUserChange(text);
}

bool CEditUI::AcceptsChar(char16_t ch) const {
  if (ch < 0x20) return false;
  if (numberOnly_ && (ch < u'0' || ch > u'9')) return false;
  return true;
}

void CEditUI::ApplyUserChange(CWideString text) {
  if (userNumberOnly_) {
    bool valid = !text.IsEmpty();
    for (size_t i = 0; i < text.GetLength() && valid; ++i) {
      const char16_t ch = text[i];
      valid = (ch >= u'0' && ch <= u'9') || (i == 0 && ch == u'-');
    }
    if (!valid) text = u"0";
  }
  if (text == GetText()) return;
  CLabelUI::SetText(text);
  Notify(notify::kTextChanged);
}

bool CEditUI::UserReplaceText(const CWideString& text) {
  if (readOnly_ || !editing_) return false;
  CWideString accepted;
  for (size_t i = 0; i < text.GetLength(); ++i) {
    if (static_cast<int>(accepted.GetLength()) >= maxChar_) break;
    if (AcceptsChar(text[i])) accepted += text[i];
  }
  ApplyUserChange(accepted);
  return true;
}

void CEditUI::OnControlEvent(TEventUI& event) {
  switch (event.type) {
    case UiEvent::SetFocus:
      editing_ = true;
      Invalidate();
      return;
    case UiEvent::KillFocus:
      editing_ = false;
      Invalidate();
      return;
    case UiEvent::Char:
      if (!editing_ || readOnly_) return;
      if (event.key == u'\b') {
        const CWideString text = GetText();
        if (!text.IsEmpty()) ApplyUserChange(text.Left(text.GetLength() - 1));
      } else if (AcceptsChar(event.key) && static_cast<int>(GetText().GetLength()) < maxChar_) {
        ApplyUserChange(GetText() + CWideString(event.key, 1));
      }
      return;
    case UiEvent::ButtonDown:
    case UiEvent::ButtonUp:
      return;  // focus is taken by the window on button down
    default:
      CLabelUI::OnControlEvent(event);
  }
}

void CEditUI::SetAttribute(const CWideString& name, const CWideString& value) {
  const CWideString n = name.Lower();
  if (n == u"maxchar") {
    SetMaxChar(static_cast<int>(value.ToLong()));
  } else if (n == u"numberonly") {
    SetNumberOnly(ParseBool(value));
  } else if (n == u"readonly") {
    SetReadOnly(ParseBool(value));
  } else {
    CLabelUI::SetAttribute(name, value);
  }
}

// ---- CProgressUI ----

void CProgressUI::SetMinValue(int v) {
  min_ = v;
  Invalidate();
}

void CProgressUI::SetMaxValue(int v) {
  max_ = v;
  Invalidate();
}

void CProgressUI::SetValue(int value) { StoreValue(std::clamp(value, min_, std::max(min_, max_))); }

void CProgressUI::SetAttribute(const CWideString& name, const CWideString& value) {
  const CWideString n = name.Lower();
  if (n == u"min") {
    SetMinValue(static_cast<int>(value.ToLong()));
  } else if (n == u"max") {
    SetMaxValue(static_cast<int>(value.ToLong()));
  } else if (n == u"value") {
    StoreValue(static_cast<int>(value.ToLong()));
  } else if (n == u"hor") {
    horizontal_ = ParseBool(value);
  } else {
    CLabelUI::SetAttribute(name, value);
  }
}

// ---- CSliderUI ----

void CSliderUI::SetValue(int value) {
  if (dragging_) return;
  if (value < GetMinValue() || value > GetMaxValue()) return;
  StoreValue(value);
}

int CSliderUI::ValueAt(Point pt) const {
  const Rect& rc = GetPos();
  const int span = IsHorizontal() ? rc.Width() : rc.Height();
  if (span <= 0) return GetValue();
  const int offset = IsHorizontal() ? pt.x - rc.left : rc.bottom - pt.y;
  const int range = GetMaxValue() - GetMinValue();
  const int v = GetMinValue() + static_cast<int>((static_cast<long long>(offset) * range + span / 2) / span);
  return std::clamp(v, GetMinValue(), GetMaxValue());
}

void CSliderUI::UserMove(int value, const char16_t* type) {
  value = std::clamp(value, GetMinValue(), GetMaxValue());
  StoreValue(value);
  Notify(type, static_cast<WPARAM>(value));
}

void CSliderUI::OnControlEvent(TEventUI& event) {
  switch (event.type) {
    case UiEvent::ButtonDown:
      dragging_ = true;
      StoreValue(std::clamp(event.hasValue ? event.value : ValueAt(event.mouse), GetMinValue(), GetMaxValue()));
      return;
    case UiEvent::MouseMove:
      if (dragging_) UserMove(event.hasValue ? event.value : ValueAt(event.mouse), notify::kValueChanging);
      return;
    case UiEvent::ButtonUp:
      if (dragging_) {
        dragging_ = false;
        UserMove(event.hasValue ? event.value : ValueAt(event.mouse), notify::kValueChanged);
      }
      return;
    case UiEvent::ScrollWheel:
      UserMove(GetValue() + ((event.wParam & 0xFFFF) == 0 ? step_ : -step_), notify::kValueChanged);
      return;
    default:
      CProgressUI::OnControlEvent(event);
  }
}

void CSliderUI::SetAttribute(const CWideString& name, const CWideString& value) {
  const CWideString n = name.Lower();
  if (n == u"step") {
    step_ = std::max(1, static_cast<int>(value.ToLong()));
  } else if (n == u"thumbimage") {
    thumbImage_ = value;
  } else {
    CProgressUI::SetAttribute(name, value);
  }
}

// ---- CGifAnimUI ----

void CGifAnimUI::PlayGif() {
  playing_ = true;
  Invalidate();
}

void CGifAnimUI::PauseGif() { playing_ = false; }

void CGifAnimUI::StopGif() {
  playing_ = false;
  frame_ = 0;
  Invalidate();
}

void CGifAnimUI::SetAttribute(const CWideString& name, const CWideString& value) {
  const CWideString n = name.Lower();
  if (n == u"autoplay") {
    autoPlay_ = ParseBool(value);
    playing_ = autoPlay_;
  } else {
    CControlUI::SetAttribute(name, value);
  }
}

}  // namespace kit
