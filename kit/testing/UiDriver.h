#pragma once
// Drives a window the way a person would, by control name: clicks, typing,
// choosing from combos, dragging sliders, hovering. Every action goes through
// the window's input path, so a hidden or disabled control (or a control in
// a disabled container, or a window disabled by a modal dialog) refuses it
// and the action returns false.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "kit/Combo.h"
#include "kit/Controls.h"
#include "kit/List.h"
#include "kit/Popup.h"
#include "kit/TreeView.h"
#include "kit/Window.h"

namespace kit::testing {

class UiDriver {
 public:
  explicit UiDriver(CPaintManagerUI& manager) : manager_(&manager) {}
  // The window must be a skin window.
  explicit UiDriver(CWindowWnd& window);

  CPaintManagerUI& Manager() const { return *manager_; }

  // The control, or none.
  CControlUI* Find(const CWideString& name) const { return manager_->FindControlByName(name); }
  // The control as T; throws when it is missing or of another kind.
  template <typename T = CControlUI>
  T* Get(const CWideString& name) const {
    auto* c = dynamic_cast<T*>(Find(name));
    if (c == nullptr) throw std::runtime_error("no control of that kind named " + name.ToUtf8());
    return c;
  }

  // Press and release the left button on the control.
  bool Click(const CWideString& name);
  // Press and release the right button (list menus use it).
  bool RightClick(const CWideString& name);
  bool Hover(const CWideString& name);
  bool Leave(const CWideString& name);
  bool Wheel(const CWideString& name, bool down);

  // Clicks into the edit, types each character at the end of its text (each
  // change is one "textchanged"), then moves the focus away ("killfocus").
  bool Type(const CWideString& name, const CWideString& text, bool leave = true);
  // Clicks into the edit, selects all and types the new text as one change.
  bool Replace(const CWideString& name, const CWideString& text, bool leave = true);
  // Backspace in the edit, which must hold the focus.
  bool Backspace(const CWideString& name);

  // The keyboard, as the window gets it: key down and up of a virtual key
  // (kit::vk) with modifier flags (kKeyShift, kKeyControl, kKeyAlt). Tab and
  // Shift+Tab move the focus; other keys go to the focused control. False
  // when nothing took the key.
  bool PressKey(char16_t key, uint32_t keyState = 0);
  // Characters typed into whatever holds the focus.
  bool TypeChars(const CWideString& text);
  // Press and release the left button at a point of the control (client
  // coordinates), with modifier flags (Shift extends an edit's selection).
  bool ClickAt(const CWideString& name, Point at, uint32_t keyState = 0);
  // Press at `from`, move to `to` with the button held, release there.
  bool Drag(const CWideString& name, Point from, Point to);
  // The pointer at a point of the window (client coordinates), whatever lies
  // there taking it as the window would find it (an open drop-down first):
  // a left click, a drag from one point to another, a wheel notch. False
  // when nothing there takes it.
  bool ClickPoint(Point at) { return DragPoint(at, at); }
  bool DragPoint(Point from, Point to);
  bool WheelPoint(Point at, bool down);
  // The name of the control holding the focus (empty for none).
  CWideString FocusName() const;
  bool Focus(const CWideString& name);
  // Moves the focus off whatever holds it.
  void Blur() { manager_->SetFocus(nullptr); }

  // Opens the combo's drop-down and clicks its row `index`.
  bool Select(const CWideString& comboName, int index);
  // Grabs the slider's thumb, drags it to `value` (a "valuechanging" per
  // step) and releases it ("valuechanged").
  bool DragSlider(const CWideString& name, int value, int steps = 3);

  // Lists and trees. Clicks row `index` ("itemclick", then "itemselect" when
  // the selection changes).
  bool SelectItem(const CWideString& listName, int index);
  // Right-clicks row `index`; a list whose skin enables it sends "menu".
  bool RightClickItem(const CWideString& listName, int index);
  // One wheel notch over row `index`.
  bool WheelItem(const CWideString& listName, int index, bool down);
  // Clicks the folder button of tree node `index` (checked = collapsed) when
  // the node is not already as asked; false when it is or cannot be clicked.
  bool ExpandItem(const CWideString& treeName, int index, bool expand);
  // Clicks the entry named `item` in the topmost open window of that class
  // (a popup menu with its own paint manager).
  static bool PickMenuEntry(const CWideString& windowClass, const CWideString& item);

  // Runs queued notifications, posted messages, repaints and due timers until idle.
  size_t Pump() { return UiLoop::Instance().PumpUntilIdle(); }

  // Reading the window.
  CWideString Text(const CWideString& name) const;
  bool Visible(const CWideString& name) const;
  bool Enabled(const CWideString& name) const;
  bool Reachable(const CWideString& name) const;
  bool Checked(const CWideString& name) const;
  Color BkColor(const CWideString& name) const;
  CWideString Image(const CWideString& name) const;
  int Value(const CWideString& name) const;
  int Selection(const CWideString& name) const;
  CWideString UserData(const CWideString& name) const;

 private:
  bool Press(CControlUI* control, UiEvent down, UiEvent up);
  bool Drag(const CWideString& name, Point from, Point to, uint32_t keyState);
  CPaintManagerUI* manager_;
};

// Answers modal windows as they open. Scripts are taken in the order given,
// one per window, matched by window class (without case); a modal window
// nobody answers is closed with 2 and remembered. Installed while the object lives.
class ModalAnswers {
 public:
  using Script = std::function<void(UiDriver&, CWindowWnd&)>;
  ModalAnswers();
  ~ModalAnswers();
  ModalAnswers(const ModalAnswers&) = delete;
  ModalAnswers& operator=(const ModalAnswers&) = delete;

  void Add(const CWideString& className, Script script);
  // Shorthand: click `button` in the next window of that class.
  void ClickIn(const CWideString& className, const CWideString& button);
  // Windows of that class are only seen, and left to end by themselves (a
  // stand-in for a dialog another program shows).
  void LetRun(const CWideString& className) { letRun_.push_back(className); }
  const std::vector<CWideString>& Unanswered() const { return unanswered_; }
  size_t Pending() const;
  // Classes of the modal windows seen, in order.
  const std::vector<CWideString>& Seen() const { return seen_; }

 private:
  void Answer(CWindowWnd& window);
  std::vector<std::pair<CWideString, Script>> scripts_;
  std::vector<CWideString> letRun_;
  std::vector<CWideString> unanswered_;
  std::vector<CWideString> seen_;
};

// Hands every notification of a window to a function while it lives.
class ScopedListener : public INotifyUI {
 public:
  ScopedListener(CPaintManagerUI& manager, std::function<void(TNotifyUI&)> fn) : manager_(manager), fn_(std::move(fn)) {
    manager_.AddNotifyListener(this);
  }
  ~ScopedListener() override { manager_.RemoveNotifyListener(this); }
  ScopedListener(const ScopedListener&) = delete;
  ScopedListener& operator=(const ScopedListener&) = delete;
  void OnNotify(TNotifyUI& msg) override { fn_(msg); }

 private:
  CPaintManagerUI& manager_;
  std::function<void(TNotifyUI&)> fn_;
};

// Keeps every notification of a window, with the sender's name.
class NotificationRecorder : public INotifyUI {
 public:
  struct Entry {
    CWideString type;
    CWideString sender;  // empty when there was none
    WPARAM wParam = 0;
    LPARAM lParam = 0;
  };
  explicit NotificationRecorder(CPaintManagerUI& manager);
  ~NotificationRecorder() override;
  void OnNotify(TNotifyUI& msg) override;
  const std::vector<Entry>& Entries() const { return entries_; }
  // "type:sender" per entry, the easiest form to compare in a test.
  std::vector<std::string> Lines() const;
  // Only entries of this type, as "type:sender".
  std::vector<std::string> Lines(const CWideString& type) const;
  void Clear() { entries_.clear(); }

 private:
  CPaintManagerUI* manager_;
  // The manager's window, if it has one: a window closed before the
  // recorder (a test closing the main window) took its manager with it.
  HWND window_ = 0;
  std::vector<Entry> entries_;
};

}  // namespace kit::testing
