// The looks of the kit's own control kinds. Each kind's Paint draws the
// control itself; the renderer draws children afterwards.

#include <algorithm>
#include <string_view>

#include "kit/Combo.h"
#include "kit/Controls.h"
#include "kit/List.h"
#include "kit/render/Painter.h"

namespace kit {

namespace {

constexpr Color kDefaultText = 0xFF000000;
constexpr Color kDisabledText = 0xFFA0A0A0;

// Callers take a result of 0 as "the skin gives no such colour", so each use needs its own
// fallback.
Color Attr(const CControlUI& c, const char16_t* name) { return render::ParseColorText(c.GetCustomAttribute(name)); }

Rect TextArea(render::RenderContext& ctx, const CControlUI& c) {
  // The padding is written in skin units and scaled here, while the control's position is used as
  // it is.
  const Rect pad = render::ParseRectText(c.GetCustomAttribute(u"textpadding"));
  const Rect& rc = c.GetPos();
  return {rc.left + ctx.Scale(pad.left), rc.top + ctx.Scale(pad.top), rc.right - ctx.Scale(pad.right),
          rc.bottom - ctx.Scale(pad.bottom)};
}

void PaintLabelText(render::RenderContext& ctx, const CLabelUI& label, const Rect& area, Color color) {
  const CWideString text = label.GetDisplayText();
  if (text.IsEmpty()) return;
  const uint32_t format = render::ParseAlign(label.GetAlign());
  if (label.IsShowHtml()) {
    ctx.DrawMarkup(text, area, label.GetFont(), color, format);
  } else {
    ctx.DrawText(text, area, label.GetFont(), color, format);
  }
}

Color LabelColor(const CLabelUI& label) {
  // A text colour of 0 means unset. A disabled label ignores its normal text colour, even one the
  // skin gives, and takes the disabled colour or the default grey.
  if (!label.IsEnabledInTree()) return label.GetDisabledTextColor() != 0 ? label.GetDisabledTextColor() : kDisabledText;
  return label.GetTextColor() != 0 ? label.GetTextColor() : kDefaultText;
}

// A skin colour as a disabled control shows it: its grey of the same
// brightness, so a disabled bar or a disabled selection reads as such on a
// light skin and on a dark one.
Color Greyed(Color c) {
  const unsigned r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
  // The weights add up to 100, so white stays 255. The blue 0xFF2D7FD3 gives (45 * 30 + 127 * 59 +
  // 211 * 11) / 100 = 111, that is 0xFF6F6F6F; the alpha is carried over unchanged.
  const unsigned grey = (r * 30 + g * 59 + b * 11) / 100;
  return (c & 0xFF000000) | (grey << 16) | (grey << 8) | grey;
}

// Fills with a state colour ("hotbkcolor", ...) when the skin gives one.
bool FillState(render::RenderContext& ctx, const CControlUI& c, const char16_t* attribute) {
  Color color = Attr(c, attribute);
  // Nothing has been drawn at this point, and the false result lets a caller try another attribute
  // or a fixed colour.
  if (color == 0) return false;
  // The skin's own disabled colour is drawn as given.
  if (!c.IsEnabledInTree() && std::u16string_view(attribute) != u"disabledbkcolor") color = Greyed(color);
  const Size round{ctx.Scale(c.GetBorderRound().cx), ctx.Scale(c.GetBorderRound().cy)};
  ctx.Fill(c.GetPos(), round, color);
  return true;
}

}  // namespace

void CControlUI::Paint(render::RenderContext& ctx) { ctx.DrawBackground(*this); }

void CControlUI::PaintFocusMark(render::RenderContext& ctx) {
  // The mark keeps at least one pixel from the control's edge, however small the scale.
  const int inset = std::max(1, ctx.Scale(2));
  const Rect& pos = GetPos();
  const Rect mark{pos.left + inset, pos.top + inset, pos.right - inset, pos.bottom - inset};
  // A control too small for the inset gets no mark.
  if (mark.IsEmpty()) return;
  auto& canvas = ctx.GetCanvas();
  const Color given = Attr(*this, u"focusbordercolor");
  if (given != 0) {
    canvas.DrawBorder(mark, 1, given);
    return;
  }
  // Dots of black and white: seen on a dark skin as on a light one.
  auto dot = [&](int x, int y, int i) { canvas.FillRect({x, y, x + 1, y + 1}, i % 2 == 0 ? 0xFFFFFFFF : 0xFF000000); };
  // These two runs include the corner pixels, and the vertical loop below leaves out the first and
  // last rows for that reason. The added 1 starts the bottom and right edges on the opposite
  // colour to the top and left ones.
  for (int x = mark.left; x < mark.right; ++x) {
    dot(x, mark.top, x - mark.left);
    dot(x, mark.bottom - 1, x - mark.left + 1);
  }
  for (int y = mark.top + 1; y < mark.bottom - 1; ++y) {
    dot(mark.left, y, y - mark.top);
    dot(mark.right - 1, y, y - mark.top + 1);
  }
}

void CLabelUI::Paint(render::RenderContext& ctx) {
  CControlUI::Paint(ctx);
  PaintLabelText(ctx, *this, TextArea(ctx, *this), LabelColor(*this));
}

void CButtonUI::Paint(render::RenderContext& ctx) {
  // The state's image, falling back to the normal one.
  const CWideString* image = &normalImage_;
  // Disabled outranks pushed, and pushed outranks hot. A state without an image of its own keeps
  // the normal image and does not try the next state's: a pushed button lacking a pushed image
  // shows the normal one even when a hot image exists.
  if (!IsEnabledInTree()) {
    if (!disabledImage_.IsEmpty()) image = &disabledImage_;
  } else if (pushed_) {
    if (!pushedImage_.IsEmpty()) image = &pushedImage_;
  } else if (hot_) {
    if (!hotImage_.IsEmpty()) image = &hotImage_;
  }
  // The fills beneath need not reach where the image hides them.
  ctx.Cover(ctx.OpaqueImageArea(*image, GetPos()));
  CControlUI::Paint(ctx);
  Color text = LabelColor(*this);
  if (!IsEnabledInTree()) {
    FillState(ctx, *this, u"disabledbkcolor");
  } else if (pushed_) {
    // Unlike the images, the fill of a pushed button does fall back to the hot colour.
    if (!FillState(ctx, *this, u"pushedbkcolor")) FillState(ctx, *this, u"hotbkcolor");
    if (pushedTextColor_ != 0) text = pushedTextColor_;
  } else if (hot_) {
    FillState(ctx, *this, u"hotbkcolor");
    if (hotTextColor_ != 0) text = hotTextColor_;
  }
  // The image goes over the state fill, so a state colour shows only where the image is not
  // opaque; the text comes last to stay readable.
  ctx.DrawImage(*image, GetPos());
  PaintLabelText(ctx, *this, TextArea(ctx, *this), text);
}

void COptionUI::Paint(render::RenderContext& ctx) {
  // Only the selected look differs from a button. Once selected, the option takes no hot or pushed
  // look.
  if (!selected_) {
    CButtonUI::Paint(ctx);
    return;
  }
  const CWideString& image = !selectedImage_.IsEmpty() ? selectedImage_ : GetNormalImage();
  ctx.Cover(ctx.OpaqueImageArea(image, GetPos()));
  CControlUI::Paint(ctx);
  FillState(ctx, *this, u"selectedbkcolor");
  ctx.DrawImage(image, GetPos());
  Color text = LabelColor(*this);
  // A disabled option keeps the disabled text colour even while selected.
  if (IsEnabledInTree() && selectedTextColor_ != 0) text = selectedTextColor_;
  PaintLabelText(ctx, *this, TextArea(ctx, *this), text);
}

void CCheckBoxUI::Paint(render::RenderContext& ctx) {
  // One image of the two is enough to leave the drawing to the skin.
  if (!GetNormalImage().IsEmpty() || !GetSelectedImage().IsEmpty()) {
    COptionUI::Paint(ctx);
    return;
  }
  // No images in the skin: a drawn box with a tick, the text beside it.
  CControlUI::Paint(ctx);
  auto& canvas = ctx.GetCanvas();
  const Rect& rc = GetPos();
  // The box never grows taller than the control.
  const int box = std::min(ctx.Scale(14), rc.Height());
  // The box is centred vertically: in a row 20 high, a box of 14 runs from 3 to 17 below the top.
  const Rect mark{rc.left + 1, rc.top + (rc.Height() - box) / 2, rc.left + 1 + box, rc.top + (rc.Height() + box) / 2};
  const Color frame = IsEnabledInTree() ? (IsHot() ? 0xFF2D7FD3 : 0xFF707070) : 0xFFB0B0B0;
  canvas.FillRect(mark, 0xFFFFFFFF);
  canvas.DrawBorder(mark, 1, frame);
  if (IsChecked()) {
    // A box of 14 has an inset of 3 and a mark 8 wide; a box of 28 has an inset of 7 and a mark 14
    // wide.
    const int inset = std::max(3, box / 4);
    canvas.FillRect({mark.left + inset, mark.top + inset, mark.right - inset, mark.bottom - inset},
                    IsEnabledInTree() ? 0xFF2D7FD3 : 0xFFB0B0B0);
  }
  Rect area = TextArea(ctx, *this);
  // The text starts clear of the box even without padding, but a larger left padding from the skin
  // still wins.
  area.left = std::max(area.left, mark.right + ctx.Scale(6));
  PaintLabelText(ctx, *this, area, LabelColor(*this));
}

void CEditUI::Paint(render::RenderContext& ctx) {
  auto& canvas = ctx.GetCanvas();
  const Rect& rc = GetPos();
  // A background colour, a background image or a border is each enough to count as a look given by
  // the skin.
  const bool plain = GetBkColor() == 0 && GetBkImage().IsEmpty() && GetBorderSize() == 0;
  if (plain) {
    // An edit the skin gives no looks still shows where to type.
    canvas.FillRect(rc, IsEnabledInTree() ? 0xFFFFFFFF : 0xFFF0F0F0);
    canvas.DrawBorder(rc, 1, editing_ ? 0xFF2D7FD3 : 0xFFA0A0A0);
  } else {
    CControlUI::Paint(ctx);
    if (editing_) FillState(ctx, *this, u"focusbkcolor");
  }
  const Rect area = TextBox();
  const CWideString text = GetText();
  const int width = TextWidth(static_cast<int>(text.GetLength()));
  // Long text scrolls so the caret stays in sight.
  const int caretAt = TextWidth(caret_);
  // Two scaled pixels are held back so the caret still fits inside the clip when it stands after
  // the last character.
  const int room = std::max(0, area.Width() - ctx.Scale(2));
  // With room for 100, a caret at 130 moves the scroll from 0 to 30; going back to 10 then lowers
  // it to 10. The scroll is kept between paints, so the text stands still while the caret moves
  // within sight.
  if (caretAt - scroll_ > room) scroll_ = caretAt - room;
  if (caretAt < scroll_) scroll_ = caretAt;
  // After a deletion the old scroll may lie past the end of the text. Text 80 wide in a room of
  // 100 brings it back to 0.
  scroll_ = std::clamp(scroll_, 0, std::max(0, width - room));
  const int lineHeight = render::TextRenderer::Instance().LineHeight(ctx.Font(GetFont()), ctx.PixelSize(GetFont()));
  const int top = area.top + (area.Height() - lineHeight) / 2;
  const int left = area.left - scroll_;
  const Rect saved = canvas.GetClip();
  // Intersecting with the clip in force keeps the text within whatever bounds were already set,
  // and the saved clip is put back at the end.
  canvas.SetClip(render::Intersect(saved, area));
  const Color color = LabelColor(*this);
  // The rectangle is as wide as the whole text and begins at the scrolled left edge, so it is the
  // clip that cuts the text and not the rectangle.
  ctx.DrawText(text, {left, area.top, left + width + ctx.Scale(4), area.bottom}, GetFont(), color,
               render::kAlignVCenter);
  if (editing_ && HasSelection()) {
    // The selected part again, light on the selection colour.
    const Rect band{CaretX(GetSelStart()), top, CaretX(GetSelEnd()), top + lineHeight};
    canvas.FillRect(band, 0xFF3399FF);
    // The second pass draws the whole text at the same place, clipped to the band. The glyphs land
    // exactly on the first ones, and a glyph cut by the band's edge changes colour just there.
    canvas.SetClip(render::Intersect(canvas.GetClip(), band));
    ctx.DrawText(text, {left, area.top, left + width + ctx.Scale(4), area.bottom}, GetFont(), 0xFFFFFFFF,
                 render::kAlignVCenter);
    // The caret may stand at the edge of the band, so the clip widens to the text area again
    // before it is drawn.
    canvas.SetClip(render::Intersect(saved, area));
  }
  if (IsCaretShown()) {
    const int x = CaretX(caret_);
    canvas.FillRect({x, top, x + 1, top + lineHeight}, color);
  }
  canvas.SetClip(saved);
}

void CProgressUI::Paint(render::RenderContext& ctx) {
  CControlUI::Paint(ctx);
  const Rect& rc = GetPos();
  // At least 1, so that equal limits do not divide by zero below.
  const int span = std::max(1, max_ - min_);
  // A value outside the limits shows as an empty or a full bar.
  const int done = std::clamp(value_ - min_, 0, span);
  Rect filled = rc;
  if (horizontal_) {
    // The product is taken in 64 bits to avoid overflow. A bar 200 wide at 25 of 0 to 100 is
    // filled for 50 pixels.
    filled.right = rc.left + static_cast<int>(static_cast<long long>(rc.Width()) * done / span);
  } else {
    // A vertical bar grows from the bottom, so its top edge moves.
    filled.top = rc.bottom - static_cast<int>(static_cast<long long>(rc.Height()) * done / span);
  }
  const CWideString fore = GetCustomAttribute(u"foreimage");
  if (!fore.IsEmpty()) {
    const Rect saved = ctx.GetCanvas().GetClip();
    // The image is laid out over the whole control and only clipped to the filled part, so
    // progress uncovers it and does not squeeze it.
    ctx.GetCanvas().SetClip(render::Intersect(saved, filled));
    ctx.DrawImage(fore, rc);
    ctx.GetCanvas().SetClip(saved);
  } else {
    const Color fc = Attr(*this, u"forecolor");
    // The skin's colour is greyed for a disabled bar, while the built-in blue has a fixed grey of
    // its own.
    const Color bar = fc != 0 ? (IsEnabledInTree() ? fc : Greyed(fc)) : (IsEnabledInTree() ? 0xFF2D7FD3 : 0xFFB0B0B0);
    ctx.GetCanvas().FillRect(filled, bar);
  }
  PaintLabelText(ctx, *this, TextArea(ctx, *this), LabelColor(*this));
}

void CSliderUI::Paint(render::RenderContext& ctx) {
  // The track is the progress bar itself, with its fill and text, and the thumb is drawn over
  // both.
  CProgressUI::Paint(ctx);
  const Rect& rc = GetPos();
  // The attribute is read with the rectangle parser; its first two numbers are the thumb's width
  // and height.
  const Rect given = render::ParseRectText(GetCustomAttribute(u"thumbsize"));
  Size thumb = given.left > 0 ? Size{given.left, given.top} : Size{10, 0};
  // A height of 0 means not given: a horizontal thumb then takes the track's full height, a
  // vertical one 10 scaled pixels.
  thumb = {ctx.Scale(thumb.cx), thumb.cy > 0 ? ctx.Scale(thumb.cy) : (IsHorizontal() ? rc.Height() : ctx.Scale(10))};
  // A vertical slider without a given size swaps the default round, with the thumb as wide as the
  // track and 10 scaled pixels high.
  if (!IsHorizontal() && given.left <= 0) thumb = {rc.Width(), ctx.Scale(10)};
  const int span = std::max(1, GetMaxValue() - GetMinValue());
  const int done = std::clamp(GetValue() - GetMinValue(), 0, span);
  // The thumb's centre travels between half a thumb from either end, so the
  // whole thumb stays on the track at the minimum and at the maximum.
  Rect t;
  if (IsHorizontal()) {
    const int travel = std::max(0, rc.Width() - thumb.cx);
    // On a track 210 wide a thumb of 10 has 200 to travel. At 50 of 0 to 100 its left edge is at
    // 100 and its centre at 105, the middle of the track.
    const int left = rc.left + static_cast<int>(static_cast<long long>(travel) * done / span);
    const int top = rc.top + rc.Height() / 2 - thumb.cy / 2;
    t = {left, top, left + thumb.cx, top + thumb.cy};
  } else {
    const int travel = std::max(0, rc.Height() - thumb.cy);
    // The minimum is at the bottom, in step with the fill of a vertical progress bar.
    const int top = rc.bottom - thumb.cy - static_cast<int>(static_cast<long long>(travel) * done / span);
    const int left = rc.left + rc.Width() / 2 - thumb.cx / 2;
    t = {left, top, left + thumb.cx, top + thumb.cy};
  }
  CWideString image = thumbImage_;
  const bool hot = GetManager() != nullptr && GetManager()->GetHot() == this;
  // Dragging comes before hovering. A dragged thumb without a pushed image may still take the hot
  // one, and the plain thumb image is the last choice.
  if (dragging_ && !GetCustomAttribute(u"thumbpushedimage").IsEmpty()) image = GetCustomAttribute(u"thumbpushedimage");
  else if (hot && !GetCustomAttribute(u"thumbhotimage").IsEmpty()) image = GetCustomAttribute(u"thumbhotimage");
  // When no image gets drawn, a rounded thumb is made from two fills: the frame colour first, then
  // white inset by the border width, which leaves a ring.
  if (!ctx.DrawImage(image, t)) {
    const Color frame = !IsEnabledInTree() ? 0xFFB0B0B0 : (dragging_ ? 0xFF10305C : (hot ? 0xFF2D7FD3 : 0xFF1B4F8A));
    const Size round{ctx.Scale(4), ctx.Scale(4)};
    ctx.GetCanvas().FillRoundRect(t, round, frame);
    const int b = std::max(1, ctx.Scale(2));
    ctx.GetCanvas().FillRoundRect({t.left + b, t.top + b, t.right - b, t.bottom - b}, round, 0xFFFFFFFF);
  }
}

void CListLabelElementUI::Paint(render::RenderContext& ctx) {
  CControlUI::Paint(ctx);
  // The owner is a combo, a list or neither; the casts leave null for what it is not, and the
  // fixed colours below serve the last case.
  const auto* combo = dynamic_cast<const CComboUI*>(owner_);
  // A combo's highlight counts as hot too, so a row can look hot without the pointer being over
  // it.
  const bool hot = (GetManager() != nullptr && GetManager()->GetHot() == this) ||
                   (combo != nullptr && combo->GetHighlight() == index_);
  // A list row takes the list's item looks; a combo row its own.
  const auto* list = dynamic_cast<const CListUI*>(owner_);
  Color text = LabelColor(*this);
  if (list != nullptr && IsEnabledInTree()) {
    // Later lines override earlier ones. A row's own text colour holds against the list's ordinary
    // colour, but the list's selected or hot colour replaces it, and selected goes before hot.
    if (list->GetItemTextColor() != 0 && GetTextColor() == 0) text = list->GetItemTextColor();
    if (selected_ && list->GetSelectedItemTextColor() != 0) text = list->GetSelectedItemTextColor();
    if (!selected_ && hot && list->GetHotItemTextColor() != 0) text = list->GetHotItemTextColor();
  }
  if (combo != nullptr) {
    // A combo row takes the open list's looks unless it has its own.
    const CComboUI::DropLooks looks = combo->GetDropLooks();
    // In a combo, a row's own text colour holds in all states, selected included.
    if (GetTextColor() == 0 && IsEnabledInTree()) text = looks.text;
    if (selected_) {
      // Here the row's own attribute is tried first and the combo's looks second.
      if (!FillState(ctx, *this, u"selectedbkcolor")) ctx.GetCanvas().FillRect(GetPos(), looks.selected);
      if (GetTextColor() == 0 && IsEnabledInTree()) text = looks.selectedText;
    } else if (hot) {
      if (!FillState(ctx, *this, u"hotbkcolor")) ctx.GetCanvas().FillRect(GetPos(), looks.hot);
    }
  } else if (selected_) {
    // For a list the order is reversed: the list's colour comes first, then the row's attribute,
    // then a fixed pale blue.
    if (list != nullptr && list->GetSelectedItemBkColor() != 0) {
      ctx.GetCanvas().FillRect(GetPos(), list->GetSelectedItemBkColor());
    } else if (!FillState(ctx, *this, u"selectedbkcolor")) {
      ctx.GetCanvas().FillRect(GetPos(), 0xFFCCE4F7);
    }
  } else if (hot) {
    if (list != nullptr && list->GetHotItemBkColor() != 0) {
      ctx.GetCanvas().FillRect(GetPos(), list->GetHotItemBkColor());
    } else if (!FillState(ctx, *this, u"hotbkcolor")) {
      ctx.GetCanvas().FillRect(GetPos(), 0xFFE5F1FB);
    }
  }
  Rect area = TextArea(ctx, *this);
  // The small indent stands in only when the row gives no padding at all; a padding of zero is
  // respected.
  if (GetCustomAttribute(u"textpadding").IsEmpty()) area.left += ctx.Scale(4);
  // A negative font index means that the row names none, and the list's item font takes its place.
  const int font = list != nullptr && GetFont() < 0 ? list->GetItemFont() : GetFont();
  const uint32_t format = render::ParseAlign(GetAlign());
  // Markup is on when either the list or the row asks for it.
  if (list != nullptr && list->IsItemMarkupEnabled()) {
    ctx.DrawMarkup(GetDisplayText(), area, font, text, format);
  } else if (IsShowHtml()) {
    ctx.DrawMarkup(GetDisplayText(), area, font, text, format);
  } else {
    ctx.DrawText(GetDisplayText(), area, font, text, format);
  }
}

void CComboUI::Paint(render::RenderContext& ctx) {
  auto& canvas = ctx.GetCanvas();
  const Rect& rc = GetPos();
  // Besides the signs an edit looks for, a normal image also counts as a look given by the skin.
  const bool plain = GetBkColor() == 0 && GetBkImage().IsEmpty() && GetBorderSize() == 0 &&
                     GetCustomAttribute(u"normalimage").IsEmpty();
  if (plain) {
    canvas.FillRect(rc, IsEnabledInTree() ? 0xFFFFFFFF : 0xFFF0F0F0);
    canvas.DrawBorder(rc, 1, open_ ? 0xFF2D7FD3 : 0xFFA0A0A0);
  } else {
    CControlUI::Paint(ctx);
    const bool hot = GetManager() != nullptr && GetManager()->GetHot() == this;
    CWideString image = GetCustomAttribute(u"normalimage");
    // Disabled outranks open, and open outranks hot. A state whose image is missing falls through
    // to the next test and ends at the normal image.
    if (!IsEnabledInTree() && !GetCustomAttribute(u"disabledimage").IsEmpty()) image = GetCustomAttribute(u"disabledimage");
    else if (open_ && !GetCustomAttribute(u"pushedimage").IsEmpty()) image = GetCustomAttribute(u"pushedimage");
    else if (hot && !GetCustomAttribute(u"hotimage").IsEmpty()) image = GetCustomAttribute(u"hotimage");
    ctx.DrawImage(image, rc);
  }
  // The right side leaves 22 scaled pixels for the arrow, whose centre stands 12 from the edge and
  // which reaches 4 to either side.
  Rect area{rc.left + ctx.Scale(6), rc.top, rc.right - ctx.Scale(22), rc.bottom};
  // The row is null when nothing is chosen or the chosen item is not a label; font, colour and
  // text then come from the combo or the defaults.
  const CLabelUI* row = dynamic_cast<const CLabelUI*>(GetItemAt(current_));
  const int font = row != nullptr ? row->GetFont() : -1;
  // The row's own colour first, then the combo's skin colour.
  Color color = kDefaultText;
  if (row != nullptr && row->GetTextColor() != 0) {
    color = row->GetTextColor();
  } else if (!GetCustomAttribute(u"textcolor").IsEmpty()) {
    color = ParseColor(GetCustomAttribute(u"textcolor"));
  }
  // This comes after both skin colours, so a disabled combo looks the same whatever the row or the
  // skin gives.
  if (!IsEnabledInTree()) color = kDisabledText;
  // A row, or a combo without a choice, marked as resource text shows the
  // text of the current language.
  const CWideString text = row != nullptr ? row->GetDisplayText() : GetDisplayText();
  ctx.DrawText(text, area, font, color, render::kAlignVCenter | render::kEndEllipsis);
  // The drop arrow at the right end, in the text's colour so it shows on any
  // field, or in "arrowcolor" where the skin puts a button of its own under it.
  if (const Color arrow = ParseColor(GetCustomAttribute(u"arrowcolor")); arrow != 0 && IsEnabledInTree()) color = arrow;
  const int size = ctx.Scale(4);
  const int cx = rc.right - ctx.Scale(12);
  const int cy = rc.top + rc.Height() / 2 - size / 2;
  // The arrow is a stack of one-pixel rows, each two pixels narrower than the one above: for size
  // 4 the widths are 8, 6, 4 and 2.
  for (int i = 0; i < size; ++i) canvas.FillRect({cx - size + i, cy + i, cx + size - i, cy + i + 1}, color);
}

}  // namespace kit
