#pragma once
// Drawing a window's control tree into its canvas: each control paints
// itself through CControlUI::Paint with a RenderContext, children after
// their parent, open drop-downs on top. Only the area that changed since the
// last frame is redrawn.

#include <future>
#include <string>
#include <vector>

#include "kit/PaintManager.h"
#include "kit/render/Canvas.h"
#include "kit/render/Text.h"

namespace kit {
class CComboUI;
}  // namespace kit

namespace kit::render {

// What a window keeps for drawing: its canvas and the areas still to redraw.
class WindowSurface {
 public:
  Canvas& GetCanvas() { return canvas_; }
  void InvalidateAll() {
    all_ = true;
    damagedAll_ = true;
  }
  // Areas that meet merge; past a handful they become one.
  void Invalidate(const Rect& rc);
  bool IsDirty() const { return all_ || !dirty_.empty(); }
  // The areas to redraw now for a client of `client` size, apart from each
  // other; resets them.
  std::vector<Rect> Take(Size client);
  // Makes the canvas's own memory for a client of `client` size on a helper
  // thread, its pages touched, while the window is still being built: the
  // first frame of that size takes it instead of faulting a fresh image's
  // pages in on the UI thread. UI thread.
  void PrepareMemory(Size client);
  // Frames drawn so far, and the areas of the last one and what they span
  // (for the presenter, tests and benchmarks).
  int FrameCount() const { return frames_; }
  const Rect& LastFrame() const { return last_; }
  const std::vector<Rect>& LastAreas() const { return lastAreas_; }
  void Drawn(std::vector<Rect> areas);
  // The areas invalidated since the last call, also past the window's
  // edges, where an open list in a window of its own may lie; `all` when
  // the whole window was. Resets them.
  std::vector<Rect> TakeDamage(bool& all);

 private:
  Canvas canvas_;
  std::vector<Rect> dirty_;
  bool all_ = true;
  std::vector<Rect> damaged_;
  bool damagedAll_ = true;
  int frames_ = 0;
  Rect last_;
  std::vector<Rect> lastAreas_;
  std::future<std::vector<uint32_t>> ahead_;
  Size aheadSize_;
};

// Helpers a control's Paint draws with. The canvas clip is the control's
// visible part of the area being redrawn.
class RenderContext {
 public:
  RenderContext(Canvas& canvas, CPaintManagerUI& manager) : canvas_(canvas), manager_(manager) {}
  Canvas& GetCanvas() { return canvas_; }
  CPaintManagerUI& Manager() { return manager_; }
  int Scale(int v) const { return manager_.Scale(v); }

  // The base look: background colour(s) or gradient, round corners, border,
  // background image.
  void DrawBackground(const CControlUI& control);
  // An image by the kit's description inside `rc`; false when there is none.
  // `frame` picks the frame of an animation.
  bool DrawImage(const CWideString& description, const Rect& rc, int frame = 0);
  void DrawText(const CWideString& text, const Rect& rc, int font, Color color, uint32_t format);
  Size MeasureText(const CWideString& text, int font, uint32_t format, int maxWidth);
  // Text with the inline markup of rows ("<x N>", "{x N}", "{i file count
  // index}"), on one line.
  void DrawMarkup(const CWideString& text, const Rect& rc, int font, Color color, uint32_t format);
  const TFontInfo& Font(int index) const { return manager_.GetFontInfo(index); }
  int PixelSize(int index) const { return std::max(1, manager_.Scale(manager_.GetFontInfo(index).size)); }
  // The opaque colour known to lie under the whole control being painted (0:
  // not known); a background fill of that colour is skipped.
  void SetColourUnder(Color c) { under_ = c; }
  // Where what is painted later (the control's picture, its children) puts
  // opaque pixels over whatever lies beneath: the fills of the control being
  // painted leave those parts out, since nothing of them would show.
  void Cover(const Rect& rc) {
    if (!rc.IsEmpty()) covered_.push_back(rc);
  }
  void ClearCovered() { covered_.clear(); }
  // The canvas's FillRoundRect (a plain fill without round corners), less what is covered.
  void Fill(const Rect& rc, Size round, Color c);
  // Where DrawImage(description, rc, frame) puts opaque pixels, or empty.
  Rect OpaqueImageArea(const CWideString& description, const Rect& rc, int frame = 0);

 private:
  // Runs `fill` clipped to each part of the clip that nothing covers.
  template <typename F>
  void AroundCovered(F fill);

  Canvas& canvas_;
  CPaintManagerUI& manager_;
  Color under_ = 0;
  std::vector<Rect> covered_;
};

// Brings the window's canvas up to date (layout first when needed) and
// returns what the redrawn areas span (empty when nothing changed).
Rect RenderWindow(CPaintManagerUI& manager);
// The canvas, up to date.
const Canvas& Snapshot(CPaintManagerUI& manager);
// Writes a canvas or a window (up to date) as a PNG file.
bool SavePng(const Canvas& canvas, const std::string& path);
bool SaveScreenshot(CPaintManagerUI& manager, const std::string& path);

// Whether open drop-down lists are painted into their window's canvas
// (headless) or each into its own (a desktop presenter shows them as popup
// windows, so that no window edge cuts them off).
void SetDropDownsInOwnWindows(bool own);
// An open combo's list on its own: the canvas, and where it lies in the
// combo's window (empty when no row shows).
Canvas RenderDropDown(CComboUI& combo, Rect& box);
// The same into a canvas kept for the list: made the list's size (and then
// drawn whole), else redrawn only where `areas` (in its own coordinates)
// lie. Returns where the list lies in the combo's window.
Rect RenderDropDown(CComboUI& combo, Canvas& canvas, const std::vector<Rect>& areas);

// The area a control covers on screen, its drop-down included.
Rect PaintBounds(const CControlUI& control);

// The skin's colour spellings ("#FFRRGGBB", "#RRGGBB", "0x..."); 0 for none.
Color ParseColorText(const CWideString& text);
// "l,t,r,b" as a rectangle.
Rect ParseRectText(const CWideString& text);

}  // namespace kit::render
