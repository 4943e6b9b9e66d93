#pragma once
// The base of every control: identity, texts, state, looks and geometry,
// skin attributes, events and their delegates.

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "kit/Types.h"

namespace kit {

class CPaintManagerUI;
class CContainerUI;
namespace render {
class RenderContext;
}

class CControlUI {
 public:
  CControlUI();
  virtual ~CControlUI();
  CControlUI(const CControlUI&) = delete;
  CControlUI& operator=(const CControlUI&) = delete;

  virtual CWideString GetClassName() const { return u"ControlUI"; }
  // Skin tag interfaces: lets code ask "is this a container", "an edit", ...
  template <typename T>
  T* As() {
    return dynamic_cast<T*>(this);
  }

  const CWideString& GetName() const { return name_; }
  void SetName(const CWideString& name);

  virtual CWideString GetText() const { return text_; }
  virtual void SetText(const CWideString& text);
  // Text resolved through the text table when the skin marks it as resource text.
  CWideString GetDisplayText() const;
  bool IsResourceText() const { return resourceText_; }
  void SetResourceText(bool on);

  const CWideString& GetToolTip() const { return toolTip_; }
  void SetToolTip(const CWideString& text) { toolTip_ = text; }
  const CWideString& GetUserData() const { return userData_; }
  void SetUserData(const CWideString& data) { userData_ = data; }
  uintptr_t GetTag() const { return tag_; }
  void SetTag(uintptr_t tag) { tag_ = tag; }

  // Visibility: own flag and the flag the container passes down. A control is
  // visible only when both are set.
  virtual bool IsVisible() const { return visible_ && internVisible_; }
  bool IsOwnVisible() const { return visible_; }
  virtual void SetVisible(bool visible);
  virtual void SetInternalVisible(bool visible);

  // Own flag; a control inside a disabled container keeps it.
  bool IsEnabled() const { return enabled_; }
  virtual void SetEnabled(bool enabled);
  // Whether it and every container it lies in are enabled: what its look
  // shows, as a user can reach none of it inside a disabled container.
  bool IsEnabledInTree() const;
  bool IsMouseEnabled() const { return mouseEnabled_; }
  void SetMouseEnabled(bool enabled) { mouseEnabled_ = enabled; }
  bool IsKeyboardEnabled() const { return keyboardEnabled_; }
  void SetKeyboardEnabled(bool enabled) { keyboardEnabled_ = enabled; }
  // Whether the user can reach this control: it and every ancestor visible and enabled.
  bool IsUserReachable() const;

  bool IsFocused() const { return focused_; }
  virtual void SetFocus();
  // Whether Tab stops at this kind of control.
  virtual bool IsTabStop() const { return false; }
  // Whether Escape or Return (kit::vk) is this control's own key while it
  // has the focus; otherwise the window takes it as its cancel or default.
  virtual bool KeepsDialogKey(char16_t) const { return false; }

  // Looks.
  Color GetBkColor() const { return bkColor_; }
  void SetBkColor(Color c);
  Color GetBkColor2() const { return bkColor2_; }
  void SetBkColor2(Color c);
  Color GetBkColor3() const { return bkColor3_; }
  void SetBkColor3(Color c);
  Color GetBorderColor() const { return borderColor_; }
  void SetBorderColor(Color c);
  int GetBorderSize() const { return borderSize_; }
  void SetBorderSize(int size);
  Size GetBorderRound() const { return borderRound_; }
  void SetBorderRound(Size s);
  const CWideString& GetBkImage() const { return bkImage_; }
  // Which frame of an animated background picture shows.
  virtual int GetBkImageFrame() const { return 0; }
  void SetBkImage(const CWideString& image);

  // Geometry. Fixed sizes are kept unscaled and reported scaled.
  const Rect& GetPos() const { return pos_; }
  virtual void SetPos(const Rect& rc);
  int GetWidth() const { return pos_.Width(); }
  int GetHeight() const { return pos_.Height(); }
  int GetFixedWidth() const;
  int GetFixedHeight() const;
  void SetFixedWidth(int cx);
  void SetFixedHeight(int cy);
  int GetMinWidth() const;
  int GetMaxWidth() const;
  int GetMinHeight() const;
  int GetMaxHeight() const;
  void SetMinWidth(int cx) { minSize_.cx = cx; }
  void SetMaxWidth(int cx) { maxSize_.cx = cx; }
  void SetMinHeight(int cy) { minSize_.cy = cy; }
  void SetMaxHeight(int cy) { maxSize_.cy = cy; }
  Rect GetPadding() const;
  void SetPadding(const Rect& rc);
  bool IsFloat() const { return float_; }
  void SetFloat(bool on);
  // Position of a floating control relative to its parent's top-left (unscaled).
  Rect GetFloatPos() const { return floatPos_; }
  void SetFloatPos(const Rect& rc);
  // Moves a floating control so its top-left sits at `pt` relative to the parent.
  void SetFloatOffset(Point pt);
  // Size the control asks for when laid out in `available`.
  virtual Size EstimateSize(Size available);

  // Tree.
  CPaintManagerUI* GetManager() const { return manager_; }
  CControlUI* GetParent() const { return parent_; }
  // Attaches the control (and what it holds) to a window. With `init`, each
  // control not yet initialised gets OnControlInit once.
  virtual void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init);
  // Calls `visit` on this control and every descendant in tree order; stops
  // early when `visit` returns true and returns that control.
  virtual CControlUI* FindControl(const std::function<bool(CControlUI*)>& visit);

  // Relayout and repaint of the window this control is on.
  void RequestLayout();
  void Invalidate();
  // Stores a value the control's look depends on and redraws the control,
  // only when the value changes: a refresh that sets what is shown draws nothing.
  template <typename T, typename U>
  void SetLook(T& field, const U& value) {
    if (field == value) return;
    field = value;
    Invalidate();
  }
  bool IsLayoutNeeded() const { return layoutNeeded_; }

  // Skin attributes by name in any case ("name", "Text", "bkcolor", ...).
  // Unknown names are kept as custom attributes.
  void SetAttribute(const CWideString& name, const CWideString& value);
  // Applies a list in the skin's form: name="value" name2="value2".
  void ApplyAttributeList(const CWideString& list);
  // Skin attributes no kind knows ("textpadding", "hotbkcolor", ...), kept
  // by lower-case name for the looks; empty when not given.
  CWideString GetCustomAttribute(const CWideString& name) const;

  // Draws the control itself; children are drawn after it. The base draws
  // the background colours or gradient, round corners, border and
  // background image; each kind adds its own looks over it. An opaque
  // background hides all of its parent beneath: the parent's fill leaves
  // that part out, so a kind never draws under its background.
  virtual void Paint(render::RenderContext& ctx);
  // The mark of the keyboard focus, drawn over the control while the window
  // shows it: a dotted frame inside the control ("focusbordercolor" when the
  // skin gives one).
  virtual void PaintFocusMark(render::RenderContext& ctx);

  // Events: delegates first (each returns true to let the event go on), then
  // the control's own handling.
  using EventDelegate = std::function<bool(TEventUI&)>;
  int AddEventDelegate(EventDelegate delegate);
  void RemoveEventDelegate(int id);
  void Event(TEventUI& event);

  // Sends a notification of this control through its window.
  void Notify(const CWideString& type, WPARAM wParam = 0, LPARAM lParam = 0);

 protected:
  // One attribute, its name lowercase; each kind takes its own names and
  // hands the rest to the kind it derives from.
  virtual void ApplyAttribute(const CWideString& lowerName, const CWideString& value);
  virtual void OnControlInit() {}
  // Default handling passes unhandled mouse and wheel events to the parent.
  virtual void OnControlEvent(TEventUI& event);
  static bool ParseBool(const CWideString& value);
  static Color ParseColor(const CWideString& value);
  static Rect ParseRect(const CWideString& value);
  static Size ParseSize(const CWideString& value);
  int Scale(int value) const;

  friend class CContainerUI;
  friend class CPaintManagerUI;

  CPaintManagerUI* manager_ = nullptr;
  CControlUI* parent_ = nullptr;
  bool initialized_ = false;
  bool layoutNeeded_ = true;

 private:
  CWideString name_;
  CWideString text_;
  CWideString toolTip_;
  CWideString userData_;
  uintptr_t tag_ = 0;
  bool resourceText_ = false;
  bool visible_ = true;
  bool internVisible_ = true;
  bool enabled_ = true;
  bool mouseEnabled_ = true;
  bool keyboardEnabled_ = true;
  bool focused_ = false;
  bool float_ = false;
  Color bkColor_ = 0;
  Color bkColor2_ = 0;
  Color bkColor3_ = 0;
  Color borderColor_ = 0;
  int borderSize_ = 0;
  Size borderRound_;
  CWideString bkImage_;
  Rect pos_;
  Rect floatPos_;
  Rect padding_;
  Size fixed_;
  Size minSize_;
  Size maxSize_{9999, 9999};
  std::vector<std::pair<int, EventDelegate>> delegates_;
  std::map<CWideString, CWideString> customAttributes_;
  int nextDelegate_ = 1;
};

}  // namespace kit
