/*
 * Gives the concrete controls their behaviour: labels, buttons, options, check boxes, text fields,
 * progress bars, sliders and animated pictures. Input arrives in OnControlEvent, which changes the
 * control's state, repaints and reports through Notify; skin attributes arrive in ApplyAttribute,
 * and names a kind does not know go on to its base. In a text field, typing, pasting and deleting
 * meet in UserInsert, which filters the text, and then in ApplyUserChange, which stores it, places
 * the caret and notifies. Options find the others of their group through the window. The blinking
 * caret and the picture frames run on the window's timers.
 */
#include "kit/Controls.h"

#include <algorithm>

#include "kit/AttributeList.h"
#include "kit/Clipboard.h"
#include "kit/PaintManager.h"
#include "kit/render/Image.h"
#include "kit/render/Text.h"

namespace kit {

// ---- CLabelUI ----

void CLabelUI::SetFont(int index) { SetLook(font_, index); }

void CLabelUI::SetTextColor(Color c) { SetLook(textColor_, c); }

void CLabelUI::SetDisabledTextColor(Color c) { SetLook(disabledTextColor_, c); }

// A name that no kind in the chain matches ends in CControlUI, which keeps it as a custom
// attribute; CEditUI reads "textpadding" back that way.
void CLabelUI::ApplyAttribute(const CWideString& n, const CWideString& value) {
  if (n == u"font") {
    SetFont(ParseSkinNumber(value));
  } else if (n == u"textcolor") {
    SetTextColor(ParseColor(value));
  } else if (n == u"disabledtextcolor") {
    SetDisabledTextColor(ParseColor(value));
  } else if (n == u"align") {
    align_ = value;
  } else if (n == u"showhtml") {
    showHtml_ = ParseBool(value);
  } else {
    CControlUI::ApplyAttribute(n, value);
  }
}

// ---- CButtonUI ----

void CButtonUI::SetNormalImage(const CWideString& image) { SetLook(normalImage_, image); }
void CButtonUI::SetHotImage(const CWideString& image) { SetLook(hotImage_, image); }
void CButtonUI::SetPushedImage(const CWideString& image) { SetLook(pushedImage_, image); }
void CButtonUI::SetDisabledImage(const CWideString& image) { SetLook(disabledImage_, image); }
void CButtonUI::SetPushedTextColor(Color c) { SetLook(pushedTextColor_, c); }

bool CButtonUI::Activate() {
  // Checked at the moment of the click, not of the press: a button hidden or disabled in between
  // sends nothing, and the false result lets COptionUI leave its selection alone.
  if (!IsUserReachable()) return false;
  Notify(notify::kClick);
  return true;
}

void CButtonUI::OnControlEvent(TEventUI& event) {
  switch (event.type) {
    case UiEvent::ButtonDown:
    // The second press of a quick pair arrives as a double click. Treating it as a press makes its
    // release count as a click too.
    case UiEvent::DoubleClick:
      pushed_ = true;
      Invalidate();
      return;
    case UiEvent::ButtonUp:
      if (pushed_) {
        // Cleared before Activate, so a click handler finds the button released, and a loss of
        // capture during that handler has no press left to cancel. A control whose rect is empty
        // takes a release anywhere as a click.
        pushed_ = false;
        Invalidate();
        // A release outside the control is no click.
        if (GetPos().IsEmpty() || GetPos().Contains(event.mouse)) Activate();
      }
      return;
    case UiEvent::CaptureLost:
      // Losing the capture drops the press without a click.
      if (pushed_) {
        pushed_ = false;
        Invalidate();
      }
      return;
    case UiEvent::KeyDown:
      // Keys click on the way down and leave pushed_ untouched, so there is no release to wait
      // for.
      if (event.key == vk::kSpace || event.key == vk::kReturn) {
        Activate();
        return;
      }
      CLabelUI::OnControlEvent(event);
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

void CButtonUI::ApplyAttribute(const CWideString& n, const CWideString& value) {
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
    CLabelUI::ApplyAttribute(n, value);
  }
}

// ---- COptionUI ----

COptionUI::~COptionUI() {
  // Has to happen here: once the base destructors run, the object is no longer a COptionUI and the
  // group must not hold it.
  if (manager_ != nullptr) manager_->LeaveOptionGroup(this);
}

void COptionUI::SetGroup(const CWideString& group) {
  if (group == group_) return;
  // Leaves while group_ still holds the old name and joins once it holds the new one, so the
  // window sees a matching name on both calls.
  if (manager_ != nullptr) manager_->LeaveOptionGroup(this);
  group_ = group;
  if (manager_ != nullptr) manager_->JoinOptionGroup(this);
}

void COptionUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
  CButtonUI::SetManager(manager, parent, init);
  // Joins after the base call, as only then manager_ is the new window. OnControlInit has
  // therefore already run when a new option enters its group.
  if (manager_ != nullptr) manager_->JoinOptionGroup(this);
}

namespace {

// The selected members of `option`'s group other than itself (that pass
// `also`): a copy, as deselecting them may run handlers that change the group.
template <typename Pred>
std::vector<COptionUI*> SelectedOthers(const COptionUI& option, CPaintManagerUI& manager, Pred also) {
  std::vector<COptionUI*> found;
  // Group membership is kept by the window and looked up by name, so options in different
  // containers of one window can share a group.
  for (COptionUI* o : manager.GetOptionGroup(option.GetGroup())) {
    if (o != &option && o->IsSelected() && also(*o)) found.push_back(o);
  }
  return found;
}

}  // namespace

void COptionUI::SetSelected(bool selected, bool notify) {
  if (selected_ == selected) return;
  // Without a group or a window there is nobody to give way, so several options may be selected at
  // once until OnControlInit sorts them out.
  if (selected && !group_.IsEmpty() && manager_ != nullptr) {
    // The one losing the selection hears of it first.
    for (COptionUI* o : SelectedOthers(*this, *manager_, [](const COptionUI&) { return true; })) {
      // Recursion ends after one level, as a call with false skips this branch. Until the loop is
      // done this option is still unselected, so handlers may briefly find no selection in the
      // group.
      o->SetSelected(false, notify);
    }
  }
  selected_ = selected;
  Invalidate();
  if (notify) Notify(notify::kSelectChanged);
}

void COptionUI::OnControlInit() {
  CButtonUI::OnControlInit();
  // Attributes may select several options of a group before the window is known. With A and B both
  // selected, A finds B not yet initialised and leaves it; B then finds A initialised and
  // deselects it. The last one in tree order wins, and no notification is sent.
  if (!selected_ || group_.IsEmpty() || manager_ == nullptr) return;
  // Controls are initialised in tree order: the ones before this one give way.
  for (COptionUI* o : SelectedOthers(*this, *manager_, [](const COptionUI& c) { return c.initialized_; })) {
    o->SetSelected(false, false);
  }
}

void COptionUI::SetSelectedImage(const CWideString& image) { SetLook(selectedImage_, image); }

bool COptionUI::Activate() {
  if (!CButtonUI::Activate()) return false;
  // In a group a click can only select, so clicking the chosen option again changes nothing; an
  // option without a group toggles. The click notification has gone out before the selection
  // changes.
  if (!group_.IsEmpty()) {
    SetSelected(true, true);
  } else {
    SetSelected(!selected_, true);
  }
  return true;
}

void COptionUI::ApplyAttribute(const CWideString& n, const CWideString& value) {
  if (n == u"group") {
    SetGroup(value);
  } else if (n == u"selected") {
    // Loading a skin is no user action, so the change is not notified.
    SetSelected(ParseBool(value), false);
  } else if (n == u"selectedimage") {
    SetSelectedImage(value);
  } else if (n == u"selectedtextcolor") {
    selectedTextColor_ = ParseColor(value);
  } else {
    CButtonUI::ApplyAttribute(n, value);
  }
}

void CCheckBoxUI::ApplyAttribute(const CWideString& n, const CWideString& value) {
  // Dropping the name keeps group_ empty, which is what makes Activate toggle instead of only
  // selecting.
  if (n == u"group") return;  // check boxes stand alone
  if (n == u"checked") {
    SetChecked(ParseBool(value), false);
  } else {
    COptionUI::ApplyAttribute(n, value);
  }
}

// ---- CEditUI ----

namespace {

// The id comes back in wParam of the timer event and tells the caret's timer from others.
constexpr uint32_t kCaretTimer = 0xED17;
constexpr uint32_t kCaretBlinkMs = 530;

bool IsLowSurrogate(char16_t ch) { return ch >= 0xDC00 && ch <= 0xDFFF; }

// A position never splits a surrogate pair: it moves away from the pair's
// middle in the direction given.
int OnBoundary(const CWideString& text, int pos, int direction) {
  // With a pair at indexes 1 and 2, position 2 is its middle: direction -1 gives 1, direction 1
  // gives 3. Both ends of the text are boundaries already and are left as they are.
  if (pos > 0 && pos < static_cast<int>(text.GetLength()) && IsLowSurrogate(text[static_cast<size_t>(pos)])) {
    pos += direction < 0 ? -1 : 1;
  }
  return pos;
}

}  // namespace

void CEditUI::SetText(const CWideString& text) {
  // Outside editing the text is replaced silently, with the caret at its end and the scroll reset.
  // While the field has the focus, the same call counts as an edit and sends kTextChanged if the
  // text differs.
  if (!editing_) {
    CLabelUI::SetText(text);
    caret_ = anchor_ = static_cast<int>(GetText().GetLength());
    scroll_ = 0;
    return;
  }
  ApplyUserChange(text, static_cast<int>(text.GetLength()));
}

bool CEditUI::AcceptsChar(char16_t ch) const {
  // Refuses control characters, so tabs and line breaks in pasted text are dropped one by one
  // while the rest goes in. With numberOnly_ a minus sign is refused as well.
  if (ch < 0x20 || ch == 0x7F) return false;
  if (numberOnly_ && (ch < u'0' || ch > u'9')) return false;
  return true;
}

void CEditUI::ApplyUserChange(CWideString text, int caret) {
  // Judges the whole result, not single characters: "-5" passes, while "12a", "1-2" or an emptied
  // field become "0" with the caret after it.
  if (userNumberOnly_) {
    bool valid = !text.IsEmpty();
    for (size_t i = 0; i < text.GetLength() && valid; ++i) {
      const char16_t ch = text[i];
      valid = (ch >= u'0' && ch <= u'9') || (i == 0 && ch == u'-');
    }
    if (!valid) {
      text = u"0";
      caret = 1;
    }
  }
  // The caret was computed for the text as asked for, which may just have been replaced by a
  // shorter one.
  caret = std::clamp(caret, 0, static_cast<int>(text.GetLength()));
  // Compared after the correction above, so an edit that ends in the text already shown moves the
  // caret but notifies nobody.
  if (text == GetText()) {
    SetSel(caret, caret);
    return;
  }
  CLabelUI::SetText(text);
  caret_ = anchor_ = caret;  // before the listeners hear of it: they may set the text again
  RestartBlink();
  Notify(notify::kTextChanged);
}

CWideString CEditUI::GetSelectedText() const {
  return GetText().Mid(static_cast<size_t>(GetSelStart()), static_cast<size_t>(GetSelEnd() - GetSelStart()));
}

void CEditUI::SetSel(int anchor, int caret) {
  const CWideString text = GetText();
  const int length = static_cast<int>(text.GetLength());
  // Each end moves away from the other when it falls inside a pair, so the selection grows to take
  // in the whole character and cannot cut it in half.
  anchor = OnBoundary(text, std::clamp(anchor, 0, length), anchor < caret ? -1 : 1);
  caret = OnBoundary(text, std::clamp(caret, 0, length), caret < anchor ? -1 : 1);
  // Unchanged positions neither restart the blink nor repaint.
  if (anchor == anchor_ && caret == caret_) return;
  anchor_ = anchor;
  caret_ = caret;
  RestartBlink();
  Invalidate();
}

// Extending keeps the anchor where it is; otherwise both ends meet at the new place and the
// selection is gone.
void CEditUI::MoveCaret(int to, bool extend) { SetSel(extend ? anchor_ : to, to); }

bool CEditUI::UserInsert(const CWideString& text) {
  // False means the field takes no edits now. Text that was filtered away completely still returns
  // true, as the edit was dealt with.
  if (readOnly_ || !editing_) return false;
  const CWideString current = GetText();
  const int start = GetSelStart();
  const int end = GetSelEnd();
  // Room left once the selection is gone.
  const int room = maxChar_ - (static_cast<int>(current.GetLength()) - (end - start));
  CWideString accepted;
  for (size_t i = 0; i < text.GetLength(); ++i) {
    // Counts UTF-16 units, not characters. With a limit of 10, 8 units of text and 3 of them
    // selected, the room is 10 - (8 - 3) = 5. A text already over the limit gives no room and
    // accepts nothing.
    if (static_cast<int>(accepted.GetLength()) >= room) break;
    const char16_t ch = text[i];
    if (!AcceptsChar(ch)) continue;
    // A pair that does not fit whole is left out whole.
    if (ch >= 0xD800 && ch <= 0xDBFF) {
      // A first half without its second half is skipped, as is a stray second half below, so the
      // stored text gains no broken pairs.
      if (i + 1 >= text.GetLength() || !IsLowSurrogate(text[i + 1])) continue;
      if (static_cast<int>(accepted.GetLength()) + 2 > room) break;
      accepted += ch;
      accepted += text[++i];
      continue;
    }
    if (IsLowSurrogate(ch)) continue;
    accepted += ch;
  }
  // Text the rules refuse whole changes nothing; only an empty insert deletes.
  if (accepted.IsEmpty() && (!text.IsEmpty() || start == end)) return true;
  // Deletes and inserts in one step, so listeners hear of a single change and never see the text
  // with only the selection removed.
  const CWideString next = current.Left(static_cast<size_t>(start)) + accepted + current.Mid(static_cast<size_t>(end));
  ApplyUserChange(next, start + static_cast<int>(accepted.GetLength()));
  return true;
}

bool CEditUI::UserReplaceText(const CWideString& text) {
  if (readOnly_ || !editing_) return false;
  // If the new text is refused whole, the old text stays and is left selected.
  SelectAll();
  return UserInsert(text);
}

bool CEditUI::UserDeleteBackward() {
  if (readOnly_ || !editing_) return false;
  if (!HasSelection()) {
    if (caret_ == 0) return true;
    // Selects the character before the caret, both halves of a pair if it is one, and lets
    // UserInsert remove the selection. Deleting thus obeys the same final rules as typing.
    SetSel(caret_, OnBoundary(GetText(), caret_ - 1, -1));
  }
  return UserInsert(u"");
}

bool CEditUI::UserDeleteForward() {
  if (readOnly_ || !editing_) return false;
  if (!HasSelection()) {
    // At the end of the text there is nothing to remove, yet the key counts as handled.
    if (caret_ == static_cast<int>(GetText().GetLength())) return true;
    SetSel(caret_, OnBoundary(GetText(), caret_ + 1, 1));
  }
  return UserInsert(u"");
}

bool CEditUI::Copy() const {
  if (!HasSelection()) return false;
  GetClipboard().SetText(GetSelectedText());
  return true;
}

bool CEditUI::Cut() {
  // Copy comes last in the test, so a field that cannot be edited leaves the clipboard as it was,
  // and nothing is deleted unless it was copied first.
  if (readOnly_ || !editing_ || !Copy()) return false;
  return UserInsert(u"");
}

// Clipboard text gets the same character filter and length limit as typed text.
bool CEditUI::Paste() { return UserInsert(GetClipboard().GetText()); }

Rect CEditUI::TextBox() const {
  const Rect pad = ParseRect(GetCustomAttribute(u"textpadding"));
  const Rect& rc = GetPos();
  Rect box{rc.left + Scale(pad.left), rc.top + Scale(pad.top), rc.right - Scale(pad.right),
           rc.bottom - Scale(pad.bottom)};
  // A field whose skin gives no "textpadding" gets a small left margin; one that gives it, even as
  // zeros, gets exactly what it asks for.
  if (GetCustomAttribute(u"textpadding").IsEmpty()) box.left += Scale(4);
  return box;
}

int CEditUI::TextWidth(int count) const {
  const CWideString text = GetText().Left(static_cast<size_t>(std::max(0, count)));
  // Without a window there are no fonts to measure with, so each UTF-16 unit counts as 8 wide.
  // This keeps caret positions usable before attaching.
  if (manager_ == nullptr) return static_cast<int>(text.GetLength()) * 8;
  const TFontInfo& font = manager_->GetFontInfo(GetFont());
  return render::TextRenderer::Instance().Advance(render::ToCodePoints(text), font, std::max(1, Scale(font.size)));
}

int CEditUI::CaretX(int index) const { return TextBox().left - scroll_ + TextWidth(index); }

int CEditUI::CaretFromPoint(Point pt) const {
  const int length = static_cast<int>(GetText().GetLength());
  int before = CaretX(0);
  for (int i = 1; i <= length; ++i) {
    // Skips the middle of a pair, so its two halves are measured as one character.
    if (i < length && IsLowSurrogate(GetText()[static_cast<size_t>(i)])) continue;
    const int after = CaretX(i);
    // The nearer side of the character under the point.
    if (pt.x < (before + after + 1) / 2) return OnBoundary(GetText(), i - 1, -1);
    before = after;
  }
  return length;
}

void CEditUI::RestartBlink() {
  if (!editing_ || readOnly_) return;
  // Shows the caret at once, so it stays visible while the user types or moves it. A read-only
  // field starts no caret timer.
  caretOn_ = true;
  if (manager_ != nullptr) manager_->StartTimer(this, kCaretTimer, kCaretBlinkMs);
  Invalidate();
}

bool CEditUI::OnKeyDown(const TEventUI& event) {
  const bool shift = (event.keyState & kKeyShift) != 0;
  const bool control = (event.keyState & kKeyControl) != 0;
  const int length = static_cast<int>(GetText().GetLength());
  switch (event.key) {
    case vk::kLeft:
      // Without Shift, an arrow key first collapses the selection to its near edge instead of
      // stepping one character from the caret.
      if (HasSelection() && !shift) {
        MoveCaret(GetSelStart(), false);
      } else {
        MoveCaret(OnBoundary(GetText(), caret_ - 1, -1), shift);
      }
      return true;
    case vk::kRight:
      if (HasSelection() && !shift) {
        MoveCaret(GetSelEnd(), false);
      } else {
        MoveCaret(OnBoundary(GetText(), caret_ + 1, 1), shift);
      }
      return true;
    case vk::kHome:
      MoveCaret(0, shift);
      return true;
    case vk::kEnd:
      MoveCaret(length, shift);
      return true;
    case vk::kBack:
      UserDeleteBackward();
      return true;
    case vk::kDelete:
      UserDeleteForward();
      return true;
    case vk::kReturn:
      // A field that takes a value on Return (a count typed digit by digit)
      // hears it here; in a dialog the default button took it before.
      Notify(notify::kReturn);
      return true;
    default:
      break;
  }
  // The keys above work with or without Control; from here on only Control shortcuts are left.
  if (!control) return false;
  switch (event.key) {
    case u'A':
      SelectAll();
      return true;
    case u'C':
      Copy();
      return true;
    case u'X':
      Cut();
      return true;
    case u'V':
      Paste();
      return true;
    default:
      return false;
  }
}

void CEditUI::OnControlEvent(TEventUI& event) {
  switch (event.type) {
    case UiEvent::SetFocus:
      editing_ = true;
      // Gaining the focus puts the caret at the end; a press that gave the focus then moves it to
      // the pointer in the ButtonDown case.
      caret_ = anchor_ = static_cast<int>(GetText().GetLength());
      RestartBlink();
      Invalidate();
      return;
    case UiEvent::KillFocus:
      // From here on SetText takes the silent path again. The selection collapses to the caret,
      // and the blink timer is stopped as nothing is left to blink.
      editing_ = false;
      dragging_ = false;
      anchor_ = caret_;
      if (manager_ != nullptr) manager_->StopTimer(this, kCaretTimer);
      Invalidate();
      return;
    case UiEvent::Timer:
      if (event.wParam == kCaretTimer) {
        caretOn_ = !caretOn_;
        Invalidate();
      }
      return;
    case UiEvent::KeyDown:
      // Keys are kept by the field even when they do nothing, so they are not handed to the base.
      if (editing_) OnKeyDown(event);
      return;
    case UiEvent::Char:
      // Keys such as Backspace can also arrive as control characters; AcceptsChar drops them, as
      // OnKeyDown has already done their work.
      if (editing_ && AcceptsChar(event.key)) UserInsert(CWideString(event.key, 1));
      return;
    case UiEvent::ButtonDown:
    case UiEvent::DoubleClick:
      // The window gave the focus on the press; the caret goes where the pointer is.
      if (!editing_) return;
      // Shift keeps the old anchor and extends the selection to the pointer. The anchor left by
      // the press is the fixed end while dragging.
      MoveCaret(CaretFromPoint(event.mouse), (event.keyState & kKeyShift) != 0);
      dragging_ = true;
      return;
    case UiEvent::MouseMove:
      if (dragging_) MoveCaret(CaretFromPoint(event.mouse), true);
      return;
    case UiEvent::ButtonUp:
    case UiEvent::CaptureLost:
      dragging_ = false;
      return;
    default:
      CLabelUI::OnControlEvent(event);
  }
}

void CEditUI::ApplyAttribute(const CWideString& n, const CWideString& value) {
  if (n == u"maxchar") {
    SetMaxChar(ParseSkinNumber(value));
  } else if (n == u"numberonly") {
    SetNumberOnly(ParseBool(value));
  } else if (n == u"readonly") {
    SetReadOnly(ParseBool(value));
  } else {
    CLabelUI::ApplyAttribute(n, value);
  }
}

// ---- CProgressUI ----

void CProgressUI::SetMinValue(int v) { SetLook(min_, v); }

void CProgressUI::SetMaxValue(int v) { SetLook(max_, v); }

// The upper bound is raised to min_ when the range is reversed, as std::clamp needs its low bound
// not to exceed the high one.
void CProgressUI::SetValue(int value) { StoreValue(std::clamp(value, min_, std::max(min_, max_))); }

void CProgressUI::ApplyAttribute(const CWideString& n, const CWideString& value) {
  if (n == u"min") {
    SetMinValue(ParseSkinNumber(value));
  } else if (n == u"max") {
    SetMaxValue(ParseSkinNumber(value));
  } else if (n == u"value") {
    // Skips the clamp in SetValue, as "min" and "max" may follow later in the same attribute list.
    StoreValue(ParseSkinNumber(value));
  } else if (n == u"hor") {
    horizontal_ = ParseBool(value);
  } else {
    CLabelUI::ApplyAttribute(n, value);
  }
}

// ---- CSliderUI ----

void CSliderUI::SetValue(int value) {
  // While the user drags, values set by code are ignored, so the thumb does not jump away from the
  // pointer. Values outside the range are ignored too, not clamped as in CProgressUI.
  if (dragging_) return;
  if (value < GetMinValue() || value > GetMaxValue()) return;
  StoreValue(value);
}

int CSliderUI::ValueAt(Point pt) const {
  const Rect& rc = GetPos();
  const int span = IsHorizontal() ? rc.Width() : rc.Height();
  // A slider without any extent cannot map a point, and dividing by the span would fail, so the
  // value stays.
  if (span <= 0) return GetValue();
  // A vertical slider counts from the bottom, so moving up raises the value.
  const int offset = IsHorizontal() ? pt.x - rc.left : rc.bottom - pt.y;
  const int range = GetMaxValue() - GetMinValue();
  // Adding half the span rounds to the nearest step: on a width of 100 with range 0 to 10, offset
  // 34 gives (340 + 50) / 100 = 3 and offset 37 gives 4. The product is taken in 64 bits so a
  // large range cannot overflow it.
  const int v = GetMinValue() + static_cast<int>((static_cast<long long>(offset) * range + span / 2) / span);
  return std::clamp(v, GetMinValue(), GetMaxValue());
}

// Stores before notifying, so a listener that reads the slider finds the same value as in wParam.
// The notification goes out even if the value did not change.
void CSliderUI::UserMove(int value, const char16_t* type) {
  value = std::clamp(value, GetMinValue(), GetMaxValue());
  StoreValue(value);
  Notify(type, static_cast<WPARAM>(value));
}

void CSliderUI::OnControlEvent(TEventUI& event) {
  switch (event.type) {
    case UiEvent::ButtonDown:
      dragging_ = true;
      // The press moves the thumb silently; the release reports the final value even if the
      // pointer never moved. An event that carries its own value takes precedence over the pointer
      // position.
      StoreValue(std::clamp(event.hasValue ? event.value : ValueAt(event.mouse), GetMinValue(), GetMaxValue()));
      return;
    case UiEvent::MouseMove:
      if (dragging_) UserMove(event.hasValue ? event.value : ValueAt(event.mouse), notify::kValueChanging);
      return;
    case UiEvent::ButtonUp:
      if (dragging_) {
        // Cleared before the notification, so a listener may call SetValue and have it accepted.
        dragging_ = false;
        UserMove(event.hasValue ? event.value : ValueAt(event.mouse), notify::kValueChanged);
      }
      return;
    case UiEvent::CaptureLost:
      // The value the slider shows is the one the page gets, as after a release there.
      if (dragging_) {
        dragging_ = false;
        UserMove(GetValue(), notify::kValueChanged);
      }
      return;
    case UiEvent::ScrollWheel:
      // A zero low word steps up, any other steps down. UserMove clamps the result: 98 plus a step
      // of 5 with a maximum of 100 gives 100.
      UserMove(GetValue() + ((event.wParam & 0xFFFF) == 0 ? step_ : -step_), notify::kValueChanged);
      return;
    default:
      CProgressUI::OnControlEvent(event);
  }
}

void CSliderUI::ApplyAttribute(const CWideString& n, const CWideString& value) {
  if (n == u"step") {
    // A step below 1 would stop the wheel or turn it round, so 1 is the least.
    step_ = std::max(1, ParseSkinNumber(value));
  } else if (n == u"thumbimage") {
    thumbImage_ = value;
  } else {
    CProgressUI::ApplyAttribute(n, value);
  }
}

// ---- CGifAnimUI ----

CGifAnimUI::~CGifAnimUI() {
  // The timer names this control as its target, so it must not outlive it.
  if (ticking_ && manager_ != nullptr) manager_->StopTimer(this, kFrameTimer);
}

int CGifAnimUI::GetFrameCount() const {
  const CWideString file = render::ParseImageDescription(GetBkImage()).file;
  const auto image = render::ImageCache::Instance().Get(file);
  // A picture that cannot be loaded has 0 frames, which keeps UpdateTimer from starting.
  return image ? image->FrameCount() : 0;
}

void CGifAnimUI::PlayGif() {
  playing_ = true;
  UpdateTimer();
  Invalidate();
}

void CGifAnimUI::PauseGif() {
  // Keeps frame_, so PlayGif goes on from the same picture; StopGif goes back to the first.
  playing_ = false;
  UpdateTimer();
}

void CGifAnimUI::StopGif() {
  playing_ = false;
  frame_ = 0;
  UpdateTimer();
  Invalidate();
}

void CGifAnimUI::UpdateTimer() {
  // The one place that decides whether the timer should run. Callers change playing_, visibility,
  // window or picture first and then call it; ticking_ records what was last asked of the window,
  // so repeated calls cost nothing.
  const bool want = playing_ && manager_ != nullptr && IsVisible() && GetFrameCount() > 1;
  if (want == ticking_) return;
  ticking_ = want;
  if (!want) {
    // The wish may have ended because the window is gone, so manager_ is checked again.
    if (manager_ != nullptr) manager_->StopTimer(this, kFrameTimer);
    return;
  }
  const auto image = render::ImageCache::Instance().Get(render::ParseImageDescription(GetBkImage()).file);
  manager_->StartTimer(this, kFrameTimer, static_cast<uint32_t>(image ? image->DelayMs(frame_) : 100));
}

void CGifAnimUI::OnControlEvent(TEventUI& event) {
  if (event.type != UiEvent::Timer || event.wParam != kFrameTimer) {
    CControlUI::OnControlEvent(event);
    return;
  }
  const auto image = render::ImageCache::Instance().Get(render::ParseImageDescription(GetBkImage()).file);
  // The picture may have changed or become unavailable since the timer started; the animation then
  // stops itself instead of ticking on for nothing.
  if (!image || image->FrameCount() < 2 || manager_ == nullptr) {
    ticking_ = false;
    if (manager_ != nullptr) manager_->StopTimer(this, kFrameTimer);
    return;
  }
  // Wraps round: with 3 frames, frame 2 is followed by frame 0.
  const int next = (frame_ + 1) % image->FrameCount();
  // Frames may show for different times: the timer follows the frame.
  if (image->DelayMs(next) != image->DelayMs(frame_)) {
    manager_->StartTimer(this, kFrameTimer, static_cast<uint32_t>(image->DelayMs(next)));
  }
  frame_ = next;
  Invalidate();
}

void CGifAnimUI::SetVisible(bool visible) {
  CControlUI::SetVisible(visible);
  // Runs after the base has stored the flag, as UpdateTimer reads IsVisible. A hidden picture
  // stops ticking and goes on from its current frame when shown again.
  UpdateTimer();
}

void CGifAnimUI::SetInternalVisible(bool visible) {
  CControlUI::SetInternalVisible(visible);
  UpdateTimer();
}

void CGifAnimUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
  // The timer belongs to the old window and must be stopped while manager_ still points to it.
  // Clearing ticking_ lets UpdateTimer below start a new one in the new window.
  if (manager != manager_ && ticking_ && manager_ != nullptr) {
    manager_->StopTimer(this, kFrameTimer);
    ticking_ = false;
  }
  CControlUI::SetManager(manager, parent, init);
  UpdateTimer();
}

void CGifAnimUI::ApplyAttribute(const CWideString& n, const CWideString& value) {
  if (n == u"autoplay") {
    autoPlay_ = ParseBool(value);
    // Setting the attribute acts at once: true starts the animation and false halts it at the
    // current frame.
    playing_ = autoPlay_;
    UpdateTimer();
  } else {
    CControlUI::ApplyAttribute(n, value);
    if (n == u"bkimage") {
      // The new picture may have fewer frames than the old one, so the index goes back to 0. This
      // comes after the base call, so UpdateTimer already looks at the new picture.
      frame_ = 0;
      UpdateTimer();
    }
  }
}

}  // namespace kit
