#pragma once
// One window's control tree: lookup by name, notifications, focus, timers,
// fonts and named styles. Also the kit's process-wide settings (resource
// path, scale) and its message loop.

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "kit/Control.h"
#include "kit/UiLoop.h"

namespace kit {

class CWindowWnd;
class CComboUI;
class COptionUI;
namespace render {
class WindowSurface;
}

struct TFontInfo {
  CWideString face;
  int size = 12;
  bool bold = false;
  bool underline = false;
  bool italic = false;
  friend bool operator==(const TFontInfo&, const TFontInfo&) = default;
};

// The primary display as the kit reports it. Injectable so that tests can
// play any screen.
struct ScreenMetrics {
  int fullScreenClientWidth = 1920;
  int fullScreenClientHeight = 1080;
  Rect workArea{0, 0, 1920, 1040};
};

class CPaintManagerUI {
 public:
  CPaintManagerUI();
  ~CPaintManagerUI();
  CPaintManagerUI(const CPaintManagerUI&) = delete;
  CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;

  // Binds the manager to its window (none for a bare manager).
  void Init(CWindowWnd* window);
  CWindowWnd* GetWindow() const { return window_; }

  // Makes `root` the window's tree and initialises every control in it.
  bool AttachDialog(CControlUI* root);
  CControlUI* GetRootControl() const { return root_.get(); }

  // First control of that exact name in tree order, or none.
  CControlUI* FindControlByName(const CWideString& name) const;
  template <typename T>
  T* FindControlAs(const CWideString& name) const {
    return dynamic_cast<T*>(FindControlByName(name));
  }
  // Every control matching the predicate, in tree order.
  std::vector<CControlUI*> FindControls(const std::function<bool(CControlUI*)>& match) const;

  // What the window keeps of the controls in its tree, told by the controls
  // as they join it, change or leave (ReapObjects): names for
  // FindControlByName, and the members of each option group, so that neither
  // a lookup nor a grouped selection walks the whole window.
  void ControlAttached(CControlUI* control);
  void ControlDetached(CControlUI* control);
  void ControlRenamed(CControlUI* control, const CWideString& oldName);
  // The options of `option`'s group in this window's tree, in the order they
  // joined; one outside the tree joins nothing.
  void JoinOptionGroup(COptionUI* option);
  void LeaveOptionGroup(COptionUI* option);
  const std::vector<COptionUI*>& GetOptionGroup(const CWideString& group) const;

  // Notifications, in the order the listeners were added. A listener added
  // with a subtree (a page or panel passes itself) hears what the controls of
  // that subtree, its root included, send and every notification without a
  // sender; one added without hears everything. The subtree must outlive the
  // registration (a control listening on its own subtree is removed with it).
  // Adding a listener again changes nothing. A listener removed during a
  // delivery is not called again; one added during it hears the next one.
  // A synchronous send runs the listeners before it returns, on the calling
  // thread; an asynchronous one is queued (from any thread) and delivered on
  // the UI thread after the current handler.
  void AddNotifyListener(INotifyUI* listener, CControlUI* subtree = nullptr);
  void RemoveNotifyListener(INotifyUI* listener);
  void SendNotification(CControlUI* sender, const CWideString& type, WPARAM wParam = 0, LPARAM lParam = 0,
                        bool async = false);
  void SendNotification(TNotifyUI& msg, bool async = false);

  // Focus.
  CControlUI* GetFocus() const { return focus_; }
  void SetFocus(CControlUI* control);
  // Tab order: the controls Tab stops at (tab stops that take the keyboard
  // and that the user can reach), in tree order. Moves the focus to the next
  // (or previous) one, round the end; false when there is none.
  std::vector<CControlUI*> GetTabStops() const;
  bool MoveFocus(bool backward);
  // Whether the focused control shows its focus mark: after the keyboard
  // moved the focus, not after a click.
  bool IsFocusMarkShown() const { return focusMarkShown_; }

  // Input from the user, aimed at one control. Refused (false) when the
  // window is disabled or the control cannot be reached (hidden, or it or a
  // container above it disabled).
  bool DeliverUserEvent(CControlUI* target, TEventUI event);
  // A key (KeyDown, KeyUp or Char) from the keyboard: Tab and Shift+Tab move
  // the focus, anything else goes to the focused control. False when nothing took it.
  bool DeliverKey(TEventUI event);
  // Hover tracking: the control under the pointer, if any.
  void SetHot(CControlUI* control);
  CControlUI* GetHot() const { return hot_; }
  // The tip of the control the pointer rests on: shown after a short hover
  // (its text resolved through the text table), gone when the pointer moves
  // to another control or a button or key is pressed. Empty when none shows.
  static constexpr uint32_t kToolTipDelayMs = 500;
  const CWideString& GetShownToolTip() const { return toolTip_; }
  Rect GetToolTipRect() const { return toolTipRect_; }
  // The control that holds the mouse capture (a pressed button, a dragged slider).
  void SetCapture(CControlUI* control) { capture_ = control; }
  CControlUI* GetCapture() const { return capture_; }
  // Ends the capture whose release will not come: the control hears
  // CaptureLost, and the next press and motion go where the pointer is.
  void CancelCapture();

  // Control timers: ticks arrive as UiEvent::Timer with the id in wParam.
  // Starting an id that runs restarts it.
  bool StartTimer(CControlUI* control, uint32_t id, uint32_t elapseMs);
  bool StopTimer(CControlUI* control, uint32_t id);
  void StopTimers(CControlUI* control);
  // A destroyed window's controls get no more ticks.
  void StopAllTimers();

  // Fonts of the skin, by index (−1 or out of range: the default font).
  int AddFont(const TFontInfo& font);
  const TFontInfo& GetFontInfo(int index) const;
  int GetCustomFontCount() const { return static_cast<int>(fonts_.size()); }
  void SetDefaultFont(const CWideString& face, int size, bool bold, bool underline, bool italic);
  const TFontInfo& GetDefaultFontInfo() const { return defaultFont_; }
  void ReplaceFont(int index, const CWideString& face, int size, bool bold, bool underline, bool italic);

  // Named styles and per-class default attributes of the skin.
  void AddStyle(const CWideString& name, const CWideString& attributes);
  CWideString LookupStyle(const CWideString& name) const;
  // Applies the named style to `control`. A style that uses itself, directly
  // or through other styles, is followed no further, nor is one nested beyond
  // a few hundred steps; the fault is kept for the skin builder to report.
  void ApplyStyle(CControlUI* control, const CWideString& name);
  // The fault styles met since the last call, if any; clears it.
  std::optional<CWideString> TakeStyleFault();
  void AddDefaultAttributeList(const CWideString& controlClass, const CWideString& attributes);
  CWideString GetDefaultAttributeList(const CWideString& controlClass) const;
  // The same list as name and value pairs, parsed once; null when the class has none.
  const std::vector<std::pair<CWideString, CWideString>>* GetDefaultAttributes(const CWideString& controlClass) const;

  // Window geometry as the skin declares it (scaled) and as it is now. A
  // window that a presenter will show gets the memory of its first frame
  // made meanwhile.
  void SetInitialSize(Size size);
  Size GetInitialSize() const { return {Scale(initialSize_.cx), Scale(initialSize_.cy)}; }
  // The smallest size the user may give the window: the skin's "mininfo",
  // else the size it was laid out for.
  void SetMinInfo(Size size) { minInfo_ = size; }
  Size GetMinInfo() const {
    const Size min = minInfo_.cx > 0 && minInfo_.cy > 0 ? minInfo_ : initialSize_;
    return {Scale(min.cx), Scale(min.cy)};
  }
  Size GetClientSize() const;
  void SetCaptionRect(const Rect& rc) { caption_ = rc; }
  Rect GetCaptionRect() const { return caption_; }
  void SetRoundCorner(int cx, int cy) { roundCorner_ = {cx, cy}; }
  Size GetRoundCorner() const { return roundCorner_; }

  // Layout and repaint. Layout happens when the loop gets to the repaint;
  // the first one sends "windowinit".
  void NeedUpdate();
  // A window whose first frame the desktop shows ahead of the rest (the
  // program's first window): the building of its parts that are out of
  // sight in that frame waits until the frame is on the screen. True when
  // `init` was kept to run then (before "windowinit"); false to run it now.
  // Until then such a part is a bare control without its own children.
  bool DeferInit(CControlUI* control, std::function<void()> init);
  void Invalidate();
  // Redraws only what the control covers (a change of its looks, not of the layout).
  void InvalidateControl(CControlUI* control);
  bool IsUpdateNeeded() const { return updateNeeded_; }
  // The renderer's canvas of this window and the area it still has to redraw.
  render::WindowSurface& GetSurface();
  // The topmost control under `pt` (client coordinates) that takes the mouse:
  // an open drop-down first, then later children over earlier ones.
  CControlUI* FindControlAt(Point pt) const;
  // Combos whose drop-down is open, as the combos report it: hit tests and
  // frames find the open rows here rather than by walking the whole tree.
  void DropDownOpened(CComboUI* combo, bool open);
  std::vector<CComboUI*> GetOpenDropDowns() const;
  // Lays the tree out now if anything asked for it.
  void LayoutIfNeeded();
  void Paint();

  // Scale in per cent.
  int GetScale() const { return scale_; }
  int Scale(int value) const { return value * scale_ / 100; }
  void SetScale(int percent);
  static void SetScaleForAll(int percent);
  static int GetScaleForAll();
  // Sets 150 per cent for every window when the primary display's
  // full-screen client width exceeds 2560 pixels. Returns whether it did.
  static bool ScaleForWideScreen();
  // The same, and on a work area too small for a window laid out for
  // `designed` (unscaled), the largest scale below 100 per cent at which it
  // fits, for every window: the main window and its dialogs keep their
  // proportions. Returns whether it changed the scale.
  static bool ScaleToScreen(Size designed);
  // The size the skin lays the window out for, before any scale.
  Size GetDesignedSize() const { return initialSize_; }

  // Controls released while a message is handled are freed afterwards.
  void ReleaseLater(std::unique_ptr<CControlUI> control);
  void ReapObjects(CControlUI* control);
  // A control went out of sight: focus inside it is dropped.
  void ControlHidden(CControlUI* control);

  // Process-wide.
  static void SetInstance(void* instance) { instance_ = instance; }
  static void* GetInstance() { return instance_; }
  static void SetResourcePath(const CWideString& path);
  static CWideString GetResourcePath();
  // Folder of the program, ending with a path separator.
  static CWideString GetModuleFolder();
  static void SetScreenMetrics(const ScreenMetrics& metrics);
  // A presenter that learns the screen in the background leaves what waits
  // for it; the first GetScreenMetrics on the UI thread runs it.
  static void SetScreenMetricsPending(std::function<void()> await);
  static ScreenMetrics GetScreenMetrics();
  // Runs `then` once the screen is known: at once, or when the presenter has
  // learnt it (ScreenKnown), so that a window can be built and drawn
  // meanwhile. UI thread only.
  static void WhenScreenKnown(std::function<void()> then);
  // Called by a presenter that set the metrics it left pending.
  static void ScreenKnown();
  // Runs the UI thread's loop until the quit message.
  static int MessageLoop();
  static void PostQuitMessage(int code);
  // How many quit messages were posted in this process (tests count them).
  static size_t QuitMessageCount();
  // Frees what the kit holds for the process (text table, styles) at shut-down.
  static void Term();

 private:
  // Whether the control hangs under this window's root.
  bool InTree(const CControlUI* control) const;
  void DeliverQueued();
  void FlushReleased();
  // Leaves a dispatch; the outermost one frees what was released meanwhile.
  void EndDispatch();
  void PostPaint();
  void ShowToolTip(CControlUI* control);
  void HideToolTip();

  CWindowWnd* window_ = nullptr;
  std::unique_ptr<CControlUI> root_;
  struct Listener {
    INotifyUI* listener;  // none: removed during a delivery, erased after it
    CControlUI* subtree;  // none: hears everything
  };
  std::vector<Listener> listeners_;
  int deliveryDepth_ = 0;
  bool listenersRemoved_ = false;
  CControlUI* focus_ = nullptr;
  CControlUI* hot_ = nullptr;
  CControlUI* capture_ = nullptr;
  bool focusMarkShown_ = false;
  Point hoverPoint_;
  UiLoop::TimerId toolTipTimer_ = 0;
  CWideString toolTip_;
  Rect toolTipRect_;
  // Controls of the tree by name; a name used more than once lists each of
  // its controls (the lookup takes the first in tree order).
  std::unordered_map<CWideString, std::vector<CControlUI*>> names_;
  std::unordered_map<CWideString, std::vector<COptionUI*>> optionGroups_;

  std::mutex queueMutex_;
  std::deque<TNotifyUI> queued_;
  std::shared_ptr<CPaintManagerUI*> self_;  // weak handle for queued work

  struct TimerKey {
    CControlUI* control;
    uint32_t id;
    friend auto operator<=>(const TimerKey&, const TimerKey&) = default;
  };
  std::map<TimerKey, UiLoop::TimerId> timers_;

  std::vector<TFontInfo> fonts_;
  TFontInfo defaultFont_;
  std::map<CWideString, CWideString> styles_;
  std::vector<CWideString> activeStyles_;  // being applied, outermost first
  int styleSteps_ = 0;
  std::optional<CWideString> styleFault_;
  struct DefaultAttributes {
    CWideString list;
    std::vector<std::pair<CWideString, CWideString>> pairs;
  };
  std::map<CWideString, DefaultAttributes> defaultAttributes_;  // keyed by lower-case class
  Size initialSize_;
  Size minInfo_;
  Rect caption_;
  Size roundCorner_;
  int scale_ = 100;
  bool updateNeeded_ = false;
  bool repaintPosted_ = false;
  bool firstLayout_ = true;
  bool firstFrameAhead_ = false;  // the desktop shows the first frame ahead of the rest
  std::vector<std::pair<CControlUI*, std::function<void()>>> deferredInits_;
  // Runs the kept inits of the controls in sight (all of them when `shownOnly` is false).
  void RunDeferredInits(bool shownOnly);
  // After a window's first frame: the text renderer checks the faces it took from its cache.
  static void ConfirmFaces();
  std::vector<std::unique_ptr<CControlUI>> released_;
  std::vector<CComboUI*> openDropDowns_;
  int dispatchDepth_ = 0;
  std::unique_ptr<render::WindowSurface> surface_;

  static void* instance_;
};

}  // namespace kit
