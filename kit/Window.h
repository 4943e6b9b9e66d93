#pragma once
// Windows: the raw window (messages, modal loop, timers) and the skin
// window base that builds its controls from a layout file.

#include <functional>
#include <map>
#include <memory>

#include "kit/PaintManager.h"

namespace kit {

// A window's handle: never reused within a run, 0 for none.
using HWND = uintptr_t;

// Window styles, as the program asks for them.
inline constexpr uint32_t WS_OVERLAPPED = 0x00000000;
inline constexpr uint32_t WS_POPUP = 0x80000000;
inline constexpr uint32_t WS_VISIBLE = 0x10000000;
inline constexpr uint32_t WS_CLIPSIBLINGS = 0x04000000;
inline constexpr uint32_t WS_CLIPCHILDREN = 0x02000000;
inline constexpr uint32_t WS_CAPTION = 0x00C00000;
inline constexpr uint32_t WS_SYSMENU = 0x00080000;
inline constexpr uint32_t WS_THICKFRAME = 0x00040000;
inline constexpr uint32_t WS_MINIMIZEBOX = 0x00020000;
inline constexpr uint32_t WS_MAXIMIZEBOX = 0x00010000;
inline constexpr uint32_t WS_OVERLAPPEDWINDOW =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
inline constexpr uint32_t WS_EX_TOPMOST = 0x00000008;
inline constexpr uint32_t WS_EX_TOOLWINDOW = 0x00000080;
inline constexpr uint32_t WS_EX_STATICEDGE = 0x00020000;
inline constexpr uint32_t WS_EX_APPWINDOW = 0x00040000;
inline constexpr uint32_t WS_EX_LAYERED = 0x00080000;
// Position or size left to the window (a skin window takes the skin's size).
inline constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);

inline constexpr uint32_t WM_SHOWWINDOW = 0x0018;

class CWindowWnd {
 public:
  CWindowWnd();
  virtual ~CWindowWnd();
  CWindowWnd(const CWindowWnd&) = delete;
  CWindowWnd& operator=(const CWindowWnd&) = delete;

  // The class the window registers as; window classes compare without case.
  virtual CWideString GetWindowClassName() const = 0;
  virtual uint32_t GetClassStyle() const { return 0; }

  // Creates the window. A skin window builds its controls and runs its
  // OnWindowReady before this returns. Returns the handle, or 0.
  HWND Create(HWND parent, const CWideString& text, uint32_t style, uint32_t exStyle, int x = CW_USEDEFAULT,
              int y = CW_USEDEFAULT, int cx = CW_USEDEFAULT, int cy = CW_USEDEFAULT);
  HWND GetWindowHandle() const { return handle_; }
  bool IsWindow() const { return handle_ != 0; }
  HWND GetOwner() const { return owner_; }
  uint32_t GetStyle() const { return style_; }
  uint32_t GetExStyle() const { return exStyle_; }

  // Asks the window to close; a modal loop on it returns `result`.
  void Close(int result = 1);
  // Shows the window, disables every other window of the program (each
  // gets back its state afterwards) and runs a nested loop (timers, queued
  // notifications and input keep running) until the window is destroyed;
  // returns the value its Close was given. The owner and the top of its
  // chain of owners then get WM_MODAL_ENDED.
  int RunModal();
  bool IsModal() const { return modal_; }

  void Show(bool show = true, bool takeFocus = true);
  bool IsWindowVisible() const { return visible_; }
  void EnableWindow(bool enable);
  bool IsWindowEnabled() const { return enabled_; }
  void CenterWindow();
  Rect GetWindowRect() const { return rect_; }
  // A point of the client area on the screen: the client area starts at the
  // window's top-left (the desktop draws any frame outside it).
  Point ClientToScreen(Point pt) const { return {rect_.left + pt.x, rect_.top + pt.y}; }
  Size GetClientSize() const { return {rect_.Width(), rect_.Height()}; }
  void MoveWindow(int x, int y);
  void ResizeClient(Size size);
  const CWideString& GetWindowText() const { return text_; }
  void SetWindowText(const CWideString& text) { text_ = text; }

  // Numbered messages, from any thread. Send waits for the answer; Post
  // queues it behind the work already queued.
  LRESULT SendMessage(uint32_t msg, WPARAM wParam = 0, LPARAM lParam = 0);
  void PostMessage(uint32_t msg, WPARAM wParam = 0, LPARAM lParam = 0);
  static bool PostMessage(HWND window, uint32_t msg, WPARAM wParam = 0, LPARAM lParam = 0);

  // Window timers: WM_TIMER with the id in wParam.
  bool SetTimer(uint32_t id, uint32_t elapseMs);
  bool KillTimer(uint32_t id);

  // The window behind a handle (UI thread), the first top-level window of a
  // class (any thread), and every window there is, in creation order.
  static CWindowWnd* FromHandle(HWND window);
  static HWND FindWindowByClass(const CWideString& className);
  static std::vector<CWindowWnd*> AllWindows();

  // Called with each window that starts a modal loop, from inside that loop.
  // The test driver answers dialogs through it.
  static void SetModalObserver(std::function<void(CWindowWnd&)> observer);

  // Escape or Return (kit::vk) that the focused control left alone, from the
  // window's paint manager. True when the window used it; the base does not.
  virtual bool OnDialogKey(char16_t key);

 protected:
  // Every message of the window comes here first. The base passes it on to
  // DefaultWindowProc.
  virtual LRESULT OnWindowMessage(uint32_t msg, WPARAM wParam, LPARAM lParam);
  LRESULT DefaultWindowProc(uint32_t msg, WPARAM wParam, LPARAM lParam);
  // The last call the window gets once it is destroyed; the object may delete itself here.
  virtual void OnWindowDestroyed() {}
  void DestroyWindow();

 private:
  struct ModalState {
    bool done = false;
    int result = 0;
  };

  HWND handle_ = 0;
  HWND owner_ = 0;
  CWideString text_;
  uint32_t style_ = 0;
  uint32_t exStyle_ = 0;
  Rect rect_;
  bool visible_ = false;
  bool enabled_ = true;
  bool modal_ = false;
  int closeResult_ = 0;
  std::shared_ptr<ModalState> modalState_;
  std::map<uint32_t, UiLoop::TimerId> timers_;
};

// A window built from a skin layout. It listens to its own notifications
// (OnNotify) and creates controls for custom tags (CreateCustomControl).
class WindowImplBase : public CWindowWnd, public INotifyUI, public IDialogBuilderCallback {
 public:
  CPaintManagerUI& GetPaintManager() { return paintManager_; }

  void OnNotify(TNotifyUI& msg) override;
  CControlUI* CreateCustomControl(const CWideString& tag) override;
  // Escape clicks the cancel button and Return the default button, so the
  // keys do exactly what those buttons do; a key whose button the window
  // does not name, or that the user cannot reach, is left unused.
  bool OnDialogKey(char16_t key) override;

 protected:
  // The buttons Escape and Return stand for, by control name; empty: none.
  virtual CWideString GetCancelButtonName() const { return {}; }
  virtual CWideString GetDefaultButtonName() const { return {}; }
  // The layout file, below the resource path ("XML\<Name>.xml").
  virtual CWideString GetSkinFileName() const = 0;
  // Once, at the end of creation, after the skin is built.
  virtual void OnWindowReady() {}
  LRESULT OnWindowMessage(uint32_t msg, WPARAM wParam, LPARAM lParam) override;

  CPaintManagerUI paintManager_;

 private:
  void BuildSkin();
};

// Where the kit tells the user about its own failures (an unbuildable skin).
// Headless it writes to the standard error; a desktop session shows a box.
void ShowKitMessage(const CWideString& title, const CWideString& text);
void SetKitMessageSink(std::function<void(const CWideString& title, const CWideString& text)> sink);

}  // namespace kit
