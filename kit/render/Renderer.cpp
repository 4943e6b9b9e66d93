#include <stb_image_write.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "kit/AttributeList.h"
#include "kit/Combo.h"
#include "kit/Container.h"
#include "kit/List.h"
#include "kit/Markup.h"
#include "kit/Window.h"
#include "kit/render/Image.h"
#include "kit/render/Painter.h"

namespace kit::render {

namespace {

Rect Deflate(const Rect& rc, const Rect& by) {
  return {rc.left + by.left, rc.top + by.top, rc.right - by.right, rc.bottom - by.bottom};
}

void PaintTree(RenderContext& ctx, CControlUI* control, const Rect& clip, Color under = 0);

inline bool Opaque(Color c) { return (c >> 24) == 0xFF; }

// Whether the control's background colour is filled in, painted on `under`
// (a fill of the colour already beneath is skipped).
bool FillsBackground(const CControlUI& c, Color under) {
  return c.GetBkColor() != 0 && !(c.GetBkColor() == under && c.GetBkColor2() == 0);
}

// A solid, opaque fill that covers the control's whole box, or 0.
Color SolidFill(const CControlUI& c) {
  const Color bk = c.GetBkColor();
  return (bk >> 24) == 0xFF && c.GetBkColor2() == 0 && (c.GetBorderRound().cx <= 0 || c.GetBorderRound().cy <= 0)
             ? bk
             : 0;
}

// The one opaque colour a container's children lie on once it has painted
// itself (`under` is what lay there before), or 0 when that is not known:
// only plain containers (no picture, border or look of their own) keep it.
Color ColourUnderChildren(const CControlUI& control, Color under) {
  if (dynamic_cast<const CComboUI*>(&control) != nullptr || dynamic_cast<const IListItemUI*>(&control) != nullptr) {
    return 0;
  }
  if (!control.GetBkImage().IsEmpty() || (control.GetBorderSize() > 0 && control.GetBorderColor() != 0)) return 0;
  if (control.IsFocused()) return 0;
  if (control.GetBkColor() == 0) return under;
  return SolidFill(control);
}

// What a container's children lie on: its own colour, when only that can
// lie there, else 0 (a floating child may lie over a sibling).
Color UnderChildren(CContainerUI& box, Color under) {
  Color childUnder = ColourUnderChildren(box, under);
  for (int i = 0; i < box.GetCount() && childUnder != 0; ++i) {
    if (box.GetItemAt(i)->IsFloat()) childUnder = 0;
  }
  return childUnder;
}

// Covers the part of `area` the control's background fills opaquely, painted
// on `under`: its box less round corners. False when it fills nothing opaque.
bool CoverBackground(RenderContext& ctx, const CControlUI& c, Color under, const Rect& area) {
  if (area.IsEmpty() || !FillsBackground(c, under) || !Opaque(c.GetBkColor())) return false;
  const Rect& rc = c.GetPos();
  if (c.GetBkColor2() != 0) {
    // A gradient of opaque stops is opaque throughout.
    if (!Opaque(c.GetBkColor2()) || (c.GetBkColor3() != 0 && !Opaque(c.GetBkColor3()))) return false;
    ctx.Cover(area);
    return true;
  }
  // As DrawBackground rounds it.
  const Size round{ctx.Scale(c.GetBorderRound().cx), ctx.Scale(c.GetBorderRound().cy)};
  const bool rounded = round.cx > 0 && round.cy > 0;
  const int rx = rounded ? std::min(round.cx / 2, rc.Width() / 2) : 0;
  const int ry = rounded ? std::min(round.cy / 2, rc.Height() / 2) : 0;
  if (rx <= 0 || ry <= 0) {
    ctx.Cover(area);
    return true;
  }
  ctx.Cover(Intersect({rc.left, rc.top + ry, rc.right, rc.bottom - ry}, area));
  ctx.Cover(Intersect({rc.left + rx, rc.top, rc.right - rx, rc.bottom}, area));
  return true;
}

// Covers what the children of `control` (itself painted on `under` within
// `clip`) paint opaquely with their backgrounds: every kind of control paints
// its background before anything else, and children paint after their
// parent. A child without such a background passes on its own children's.
void CoverChildren(RenderContext& ctx, CControlUI& control, Color under, const Rect& clip) {
  auto* box = dynamic_cast<CContainerUI*>(&control);
  if (box == nullptr || dynamic_cast<CComboUI*>(&control) != nullptr) return;  // combo rows drop down apart
  const Rect inner = Intersect(Deflate(control.GetPos(), box->GetInset()), Intersect(control.GetPos(), clip));
  if (inner.IsEmpty()) return;
  const Color childUnder = UnderChildren(*box, under);
  for (int i = 0; i < box->GetCount(); ++i) {
    CControlUI* child = box->GetItemAt(i);
    if (child == nullptr || !child->IsVisible()) continue;
    if (!CoverBackground(ctx, *child, childUnder, Intersect(child->GetPos(), inner))) {
      CoverChildren(ctx, *child, childUnder, inner);
    }
  }
}

void PaintScrollBar(RenderContext& ctx, CContainerUI& box, const Rect& clip) {
  const Size range = box.GetScrollRange();
  if (range.cy <= 0) return;
  const Rect& pos = box.GetPos();
  const int width = ctx.Scale(6);
  const Rect track{pos.right - width, pos.top, pos.right, pos.bottom};
  Canvas& canvas = ctx.GetCanvas();
  canvas.SetClip(Intersect(track, clip));
  canvas.FillRect(track, 0x20000000);
  const int view = pos.Height();
  const int thumb = std::max(ctx.Scale(16), view * view / (view + range.cy));
  const int top = pos.top + (view - thumb) * box.GetScrollPosition().cy / range.cy;
  canvas.FillRoundRect({track.left, top, track.right, top + thumb}, {width, width}, 0x80000000);
}

void PaintChildren(RenderContext& ctx, CControlUI* control, const Rect& clip, Color under) {
  auto* box = dynamic_cast<CContainerUI*>(control);
  if (box == nullptr || dynamic_cast<CComboUI*>(control) != nullptr) return;  // combo rows drop down on top
  const Rect inner = Intersect(Deflate(control->GetPos(), box->GetInset()), clip);
  if (!inner.IsEmpty()) {
    // Children on a known colour skip a fill of that same colour.
    const Color childUnder = UnderChildren(*box, under);
    for (int i = 0; i < box->GetCount(); ++i) PaintTree(ctx, box->GetItemAt(i), inner, childUnder);
  }
  PaintScrollBar(ctx, *box, clip);
}

void PaintTree(RenderContext& ctx, CControlUI* control, const Rect& clip, Color under) {
  if (control == nullptr || !control->IsVisible()) return;
  const Rect area = Intersect(control->GetPos(), clip);
  if (area.IsEmpty()) {
    // A floating child may lie outside its parent's box; only containers can hold one.
    if (dynamic_cast<CContainerUI*>(control) == nullptr) return;
  } else {
    ctx.GetCanvas().SetClip(area);
    ctx.SetColourUnder(under);
    // A background fill need not reach what the children paint over opaquely.
    if (FillsBackground(*control, under)) CoverChildren(ctx, *control, under, clip);
    control->Paint(ctx);
    ctx.ClearCovered();
    ctx.SetColourUnder(0);
    if (control->IsFocused() && ctx.Manager().IsFocusMarkShown()) control->PaintFocusMark(ctx);
    // Rows that are whole layouts (tree nodes) show their selection under their children.
    auto* item = dynamic_cast<IListItemUI*>(control);
    if (item != nullptr && item->IsSelected() && dynamic_cast<CListLabelElementUI*>(control) == nullptr) {
      const auto* list = dynamic_cast<const CListUI*>(item->GetOwner());
      const Color c = list != nullptr && list->GetSelectedItemBkColor() != 0 ? list->GetSelectedItemBkColor() : 0xFFCCE4F7;
      ctx.GetCanvas().FillRect(control->GetPos(), c);
    }
  }
  PaintChildren(ctx, control, Intersect(control->GetPos(), clip), under);
}

bool gDropDownsApart = false;

// `box` is the combo's drop box wherever the list is drawn (its window or a canvas of its own).
void PaintDropDown(RenderContext& ctx, CComboUI& combo, const Rect& box, const Rect& clip) {
  Canvas& canvas = ctx.GetCanvas();
  canvas.SetClip(Intersect(box, clip));
  const CComboUI::DropLooks looks = combo.GetDropLooks();
  canvas.FillRect(box, looks.back);
  for (int i = 0; i < combo.GetCount(); ++i) PaintTree(ctx, combo.GetItemAt(i), Intersect(box, clip));
  canvas.SetClip(Intersect(box, clip));
  const Rect from = combo.GetDropBox();
  const auto moved = [&](Rect rc) {
    return Rect{rc.left - from.left + box.left, rc.top - from.top + box.top, rc.right - from.left + box.left,
                rc.bottom - from.top + box.top};
  };
  if (const Rect bar = combo.GetDropScrollBar(); !bar.IsEmpty()) {
    canvas.FillRect(moved(bar), 0x20000000);
    const Rect thumb = moved(combo.GetDropScrollThumb());
    const int inset = ctx.Scale(2);
    const Rect inner{thumb.left + inset, thumb.top + inset, thumb.right - inset, thumb.bottom - inset};
    canvas.FillRoundRect(inner, {inner.Width() / 2, inner.Width() / 2}, looks.border);
  }
  canvas.DrawBorder(box, 1, looks.border);
}

Rect DropDownBox(const CComboUI& combo) { return combo.GetDropBox(); }

void PaintDropDowns(RenderContext& ctx, CPaintManagerUI& manager, const Rect& clip) {
  if (gDropDownsApart) return;
  for (CComboUI* combo : manager.GetOpenDropDowns()) {
    const Rect box = DropDownBox(*combo);
    if (!box.IsEmpty()) PaintDropDown(ctx, *combo, box, clip);
  }
}

// A dialog's one-pixel outline along its window's edges, in the skin's
// border colour (its root's, else its lists'), over whatever its controls
// drew there: without a compositor's shadow it would blend into the window beneath.
void PaintDialogOutline(Canvas& canvas, CPaintManagerUI& manager, const Rect& clip) {
  const CWindowWnd* window = manager.GetWindow();
  if (window == nullptr || window->GetOwner() == 0 || dynamic_cast<const WindowImplBase*>(window) == nullptr) return;
  const CControlUI* root = manager.GetRootControl();
  Color colour = root != nullptr ? root->GetBorderColor() : 0;
  if (colour == 0) {
    for (const auto& [name, value] : ParseAttributeList(manager.GetDefaultAttributeList(u"List"))) {
      if (name.EqualsNoCase(u"bordercolor")) colour = ParseColorValue(value);
    }
  }
  if (colour == 0) return;
  const Size size = manager.GetClientSize();
  canvas.SetClip(clip);
  canvas.DrawBorder({0, 0, size.cx, size.cy}, 1, colour);
}

void PaintToolTip(RenderContext& ctx, CPaintManagerUI& manager, const Rect& clip) {
  const Rect box = manager.GetToolTipRect();
  if (manager.GetShownToolTip().IsEmpty() || Intersect(box, clip).IsEmpty()) return;
  Canvas& canvas = ctx.GetCanvas();
  canvas.SetClip(Intersect(box, clip));
  // Dark like the skin's pages, light text, a frame that sets it apart.
  canvas.FillRect(box, 0xFF30353F);
  canvas.DrawBorder(box, 1, 0xFF5A6272);
  const int pad = ctx.Scale(4);
  ctx.DrawText(manager.GetShownToolTip(), {box.left + pad, box.top, box.right - pad, box.bottom}, -1, 0xFFE6E9EF,
               kAlignVCenter);
}

}  // namespace

Color ParseColorText(const CWideString& text) { return ParseColorValue(text); }

Rect ParseRectText(const CWideString& text) {
  return ParseSkinRect(text);
}

void WindowSurface::Invalidate(const Rect& rc) {
  constexpr size_t kMaxAreas = 8;
  if (rc.IsEmpty()) return;
  damaged_.push_back(rc);
  if (damaged_.size() > kMaxAreas) {
    Rect all;
    for (const Rect& r : damaged_) all = Union(all, r);
    damaged_ = {all};
  }
  Rect add = rc;
  // Areas that meet become one, so that no pixel is drawn twice.
  for (bool merged = true; merged;) {
    merged = false;
    for (auto it = dirty_.begin(); it != dirty_.end(); ++it) {
      if (!Intersect(*it, add).IsEmpty()) {
        add = Union(add, *it);
        dirty_.erase(it);
        merged = true;
        break;
      }
    }
  }
  dirty_.push_back(add);
  if (dirty_.size() > kMaxAreas) {
    Rect all;
    for (const Rect& r : dirty_) all = Union(all, r);
    dirty_ = {all};
  }
}

void WindowSurface::PrepareMemory(Size client) {
  if (client.cx <= 0 || client.cy <= 0 || (canvas_.Width() == client.cx && canvas_.Height() == client.cy)) return;
  if (ahead_.valid() && aheadSize_ == client) return;
  aheadSize_ = client;
  const size_t count = static_cast<size_t>(client.cx) * static_cast<size_t>(client.cy);
  ahead_ = std::async(std::launch::async, [count] { return std::vector<uint32_t>(count); });
}

std::vector<Rect> WindowSurface::Take(Size client) {
  if (canvas_.Width() != client.cx || canvas_.Height() != client.cy) {
    // The whole frame that follows paints every pixel (RenderArea).
    if (ahead_.valid() && aheadSize_ == client) {
      canvas_.Resize(client.cx, client.cy, ahead_.get());
    } else {
      canvas_.Resize(client.cx, client.cy, Canvas::Fresh::Unset);
    }
    all_ = true;
  }
  const Rect whole{0, 0, client.cx, client.cy};
  std::vector<Rect> areas;
  if (all_) {
    if (!whole.IsEmpty()) areas.push_back(whole);
  } else {
    for (const Rect& r : dirty_) {
      if (const Rect in = Intersect(r, whole); !in.IsEmpty()) areas.push_back(in);
    }
  }
  all_ = false;
  dirty_.clear();
  return areas;
}

std::vector<Rect> WindowSurface::TakeDamage(bool& all) {
  all = std::exchange(damagedAll_, false);
  return std::exchange(damaged_, {});
}

void WindowSurface::Drawn(std::vector<Rect> areas) {
  ++frames_;
  last_ = {};
  for (const Rect& r : areas) last_ = Union(last_, r);
  lastAreas_ = std::move(areas);
}

void RenderContext::DrawBackground(const CControlUI& control) {
  const Rect& rc = control.GetPos();
  const Size round{Scale(control.GetBorderRound().cx), Scale(control.GetBorderRound().cy)};
  const Color c1 = control.GetBkColor();
  const Color c2 = control.GetBkColor2();
  const Color c3 = control.GetBkColor3();
  // Nothing to fill where it is already the colour of what lies beneath.
  if (FillsBackground(control, under_)) {
    if (c2 != 0) {
      // Two colours: top to bottom; three: the second is the middle stop.
      AroundCovered([&] { canvas_.FillGradient(rc, c1, c3 != 0 ? c2 : 0, c3 != 0 ? c3 : c2); });
    } else {
      Fill(rc, round, c1);
    }
  }
  if (!control.GetBkImage().IsEmpty()) DrawImage(control.GetBkImage(), rc, control.GetBkImageFrame());
  if (control.GetBorderSize() > 0 && control.GetBorderColor() != 0) {
    canvas_.DrawBorder(rc, Scale(control.GetBorderSize()), control.GetBorderColor(), round);
  }
}

template <typename F>
void RenderContext::AroundCovered(F fill) {
  if (covered_.empty()) {
    fill();
    return;
  }
  const Rect clip = canvas_.GetClip();
  for (const Rect& part : Subtract(clip, covered_)) {
    canvas_.SetClip(part);
    fill();
  }
  canvas_.SetClip(clip);
}

void RenderContext::Fill(const Rect& rc, Size round, Color c) {
  if (round.cx > 0 && round.cy > 0) {
    AroundCovered([&] { canvas_.FillRoundRect(rc, round, c); });
  } else {
    AroundCovered([&] { canvas_.FillRect(rc, c); });
  }
}

namespace {

// An image description placed in a control's box: the frame to draw and
// where its picture goes, its nine-patch corners as drawn.
struct PlacedImage {
  std::shared_ptr<const Image> animation;
  const Image* image = nullptr;
  const ImageDescription* description = nullptr;  // kept by Place for the thread
  Rect dst;
  Rect corner;
};

std::optional<PlacedImage> Place(const RenderContext& ctx, const CWideString& description, const Rect& rc, int frame) {
  if (description.IsEmpty()) return std::nullopt;
  PlacedImage p;
  // The skin's few descriptions, parsed once each.
  thread_local std::unordered_map<std::u16string, ImageDescription> parsed;
  auto it = parsed.find(description.Str());
  if (it == parsed.end()) {
    if (parsed.size() >= 4096) parsed.clear();
    it = parsed.emplace(description.Str(), ParseImageDescription(description)).first;
  }
  p.description = &it->second;
  const ImageDescription& d = it->second;
  p.animation = ImageCache::Instance().Get(d.file);
  if (!p.animation) return std::nullopt;
  p.image = &p.animation->Frame(frame);
  p.dst = rc;
  if (!d.dest.IsEmpty()) {
    p.dst = {rc.left + ctx.Scale(d.dest.left), rc.top + ctx.Scale(d.dest.top), rc.left + ctx.Scale(d.dest.right),
             rc.top + ctx.Scale(d.dest.bottom)};
  }
  p.corner = {ctx.Scale(d.corner.left), ctx.Scale(d.corner.top), ctx.Scale(d.corner.right), ctx.Scale(d.corner.bottom)};
  return p;
}

}  // namespace

Rect RenderContext::OpaqueImageArea(const CWideString& description, const Rect& rc, int frame) {
  const auto p = Place(*this, description, rc, frame);
  // Only a plain stretch drawn at full strength (no nine patch).
  if (!p) return {};
  const ImageDescription& d = *p->description;
  if (d.fade != 255 || d.hole || d.corner.left + d.corner.top + d.corner.right + d.corner.bottom != 0) return {};
  return Canvas::OpaqueTarget(*p->image, d.source, p->dst);
}

bool RenderContext::DrawImage(const CWideString& description, const Rect& rc, int frame) {
  const auto placed = Place(*this, description, rc, frame);
  if (!placed) return false;
  const Image* image = placed->image;
  const ImageDescription& d = *placed->description;
  const Rect dst = placed->dst;
  const Rect& corner = placed->corner;
  if (d.hole && corner.left + corner.top + corner.right + corner.bottom > 0) {
    // Only the frame: the nine patch drawn through the four outer bands.
    const Rect saved = canvas_.GetClip();
    const Rect middle{dst.left + corner.left, dst.top + corner.top, dst.right - corner.right, dst.bottom - corner.bottom};
    const Rect bands[4] = {{dst.left, dst.top, dst.right, middle.top},
                           {dst.left, middle.bottom, dst.right, dst.bottom},
                           {dst.left, middle.top, middle.left, middle.bottom},
                           {middle.right, middle.top, dst.right, middle.bottom}};
    for (const Rect& band : bands) {
      canvas_.SetClip(Intersect(saved, band));
      canvas_.DrawImageNinePatch(*image, d.source, dst, d.corner, corner, d.fade);
    }
    canvas_.SetClip(saved);
    return true;
  }
  canvas_.DrawImageNinePatch(*image, d.source, dst, d.corner, corner, d.fade);
  return true;
}

void RenderContext::DrawText(const CWideString& text, const Rect& rc, int font, Color color, uint32_t format) {
  TextRenderer::Instance().Draw(canvas_, text, rc, Font(font), PixelSize(font), color, format);
}

Size RenderContext::MeasureText(const CWideString& text, int font, uint32_t format, int maxWidth) {
  return TextRenderer::Instance().Measure(text, Font(font), PixelSize(font), format, maxWidth);
}

void RenderContext::DrawMarkup(const CWideString& text, const Rect& rc, int font, Color color, uint32_t format) {
  const std::vector<MarkupRun> runs = ParseMarkup(text);
  auto& tr = TextRenderer::Instance();
  const TFontInfo& face = Font(font);
  const int size = PixelSize(font);
  // Width of each run first, for the alignment of the whole line.
  std::vector<int> widths;
  int total = 0;
  for (const MarkupRun& r : runs) {
    int w = 0;
    if (r.kind == MarkupRun::Kind::Text) w = tr.Advance(ToCodePoints(r.text), face, size);
    if (r.kind == MarkupRun::Kind::Space) w = Scale(r.width);
    if (r.kind == MarkupRun::Kind::Image) {
      if (auto img = ImageCache::Instance().Get(r.file)) w = img->width / std::max(1, r.count);
    }
    widths.push_back(w);
    total += w;
  }
  int x = rc.left;
  if ((format & kAlignCenter) != 0) x = rc.left + (rc.Width() - total) / 2;
  if ((format & kAlignRight) != 0) x = rc.right - total;
  const Rect saved = canvas_.GetClip();
  canvas_.SetClip(Intersect(saved, rc));
  for (size_t i = 0; i < runs.size(); ++i) {
    const MarkupRun& r = runs[i];
    if (r.kind == MarkupRun::Kind::Image) {
      if (auto img = ImageCache::Instance().Get(r.file)) {
        const int w = widths[i];
        const int top = rc.top + (rc.Height() - img->height) / 2;
        canvas_.DrawImage(*img, {w * r.index, 0, w * (r.index + 1), img->height}, {x, top, x + w, top + img->height});
      }
    } else if (r.kind == MarkupRun::Kind::Text) {
      tr.Draw(canvas_, r.text, {x, rc.top, x + widths[i] + 1, rc.bottom}, face, size, color,
              format & (kAlignVCenter | kAlignBottom));
    }
    x += widths[i];
  }
  canvas_.SetClip(saved);
}

Rect PaintBounds(const CControlUI& control) {
  Rect rc = control.GetPos();
  if (const auto* combo = dynamic_cast<const CComboUI*>(&control)) rc = Union(rc, combo->GetDropBox());
  return rc;
}

namespace {

void RenderArea(CPaintManagerUI& manager, Canvas& canvas, const Rect& area) {
  canvas.SetClip(area);
  // What shows where no control paints: white, or nothing on a layered window.
  const CWindowWnd* window = manager.GetWindow();
  if (window != nullptr && (window->GetExStyle() & WS_EX_LAYERED) != 0) {
    for (int y = area.top; y < area.bottom; ++y) {
      std::fill_n(canvas.Pixels() + static_cast<size_t>(y) * static_cast<size_t>(canvas.Width()) + area.left,
                  area.Width(), 0u);
    }
  } else {
    // Under a root that fills the area itself the white never shows.
    CControlUI* root = manager.GetRootControl();
    const bool covered = root != nullptr && root->IsVisible() && SolidFill(*root) != 0 &&
                         Intersect(root->GetPos(), area) == area;
    if (!covered) canvas.FillRect(area, 0xFFFFFFFF);
  }
  RenderContext ctx(canvas, manager);
  PaintTree(ctx, manager.GetRootControl(), area);
  PaintDropDowns(ctx, manager, area);
  PaintDialogOutline(canvas, manager, area);
  PaintToolTip(ctx, manager, area);
}

}  // namespace

Rect RenderWindow(CPaintManagerUI& manager) {
  manager.LayoutIfNeeded();
  WindowSurface& surface = manager.GetSurface();
  std::vector<Rect> areas = surface.Take(manager.GetClientSize());
  if (areas.empty()) return {};
  Canvas& canvas = surface.GetCanvas();
  // Each changed area on its own: two distant controls do not redraw all between them.
  for (const Rect& area : areas) RenderArea(manager, canvas, area);
  canvas.SetClip({0, 0, canvas.Width(), canvas.Height()});
  surface.Drawn(std::move(areas));
  return surface.LastFrame();
}

void SetDropDownsInOwnWindows(bool own) { gDropDownsApart = own; }

Canvas RenderDropDown(CComboUI& combo, Rect& box) {
  Canvas canvas;
  box = RenderDropDown(combo, canvas, {});
  return canvas;
}

Rect RenderDropDown(CComboUI& combo, Canvas& canvas, const std::vector<Rect>& areas) {
  const Rect box = DropDownBox(combo);
  CPaintManagerUI* manager = combo.GetManager();
  if (box.IsEmpty() || manager == nullptr) return {};
  const Rect all{0, 0, box.Width(), box.Height()};
  std::vector<Rect> parts = areas;
  if (canvas.Width() != box.Width() || canvas.Height() != box.Height()) {
    canvas.Resize(box.Width(), box.Height());
    parts = {all};
  }
  // The rows paint where they lie; for the list's own canvas they lie at its origin meanwhile.
  std::vector<Rect> kept;
  for (int i = 0; i < combo.GetCount(); ++i) {
    CControlUI* row = combo.GetItemAt(i);
    const Rect rc = row->GetPos();
    kept.push_back(rc);
    row->CControlUI::SetPos({rc.left - box.left, rc.top - box.top, rc.right - box.left, rc.bottom - box.top});
  }
  RenderContext ctx(canvas, *manager);
  for (const Rect& part : parts) {
    if (const Rect clip = Intersect(part, all); !clip.IsEmpty()) PaintDropDown(ctx, combo, all, clip);
  }
  for (int i = 0; i < combo.GetCount(); ++i) combo.GetItemAt(i)->CControlUI::SetPos(kept[static_cast<size_t>(i)]);
  canvas.SetClip(all);
  return box;
}

const Canvas& Snapshot(CPaintManagerUI& manager) {
  RenderWindow(manager);
  return manager.GetSurface().GetCanvas();
}

bool SavePng(const Canvas& canvas, const std::string& path) {
  if (canvas.Width() == 0 || canvas.Height() == 0) return false;
  const auto rgba = canvas.ToRgba();
  return stbi_write_png(path.c_str(), canvas.Width(), canvas.Height(), 4, rgba.data(), canvas.Width() * 4) != 0;
}

bool SaveScreenshot(CPaintManagerUI& manager, const std::string& path) { return SavePng(Snapshot(manager), path); }


}  // namespace kit::render
