// A headless tour of the UI kit: one settings window and a confirmation box,
// driven from the terminal by control name. Every notification the windows
// raise is printed as it happens.

#include <chrono>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "kit/SkinBuilder.h"
#include "kit/desktop/Desktop.h"
#include "kit/testing/UiDriver.h"

using namespace kit;

namespace {

// Ends with std::endl for its flush, so that a script reading the output through a pipe sees each
// line at once.
void Print(const std::string& line) {
  std::cout << line << std::endl;
}

// A listener that only prints. Each window registers its own with its paint manager, and the label
// tells the two apart in the shared output.
class Tracer : public INotifyUI {
 public:
  explicit Tracer(const char* window) : window_(window) {}
  void OnNotify(TNotifyUI& msg) override {
    // Some notifications may carry no sender, so the name is added only when there is one.
    Print(std::string("  [") + window_ + "] " + msg.type.ToUtf8() +
          (msg.sender ? " from " + msg.sender->GetName().ToUtf8() : std::string()));
  }

 private:
  // Only the pointer is kept, so the text must outlive the tracer; both uses here pass string
  // literals.
  const char* window_;
};

// The confirmation box. It passes its answer back as the number given to Close, which DemoWindow
// gets from RunModal: 1 for OK, 2 for cancel.
class DemoBox : public WindowImplBase {
 public:
  CWideString GetWindowClassName() const override { return u"DemoBox"; }

 protected:
  CWideString GetSkinFileName() const override { return u"demo_box.xml"; }
  CWideString GetCancelButtonName() const override { return u"cancelbtn"; }
  CWideString GetDefaultButtonName() const override { return u"okbtn"; }
  void OnWindowReady() override {
    paintManager_.AddNotifyListener(&tracer_);
    CenterWindow();
  }
  void OnNotify(TNotifyUI& msg) override {
    if (msg.type != notify::kClick || msg.sender == nullptr) return;
    if (msg.sender->GetName().EqualsNoCase(u"okbtn")) Close(1);
    if (msg.sender->GetName().EqualsNoCase(u"cancelbtn")) Close(2);
  }

 private:
  Tracer tracer_{"box"};
};

// The settings window. Its OnNotify picks the reaction from the notification type and the
// control's name, so the names here have to match those in demo_main.xml.
class DemoWindow : public WindowImplBase {
 public:
  CWideString GetWindowClassName() const override { return u"KitDemo"; }

 protected:
  CWideString GetSkinFileName() const override { return u"demo_main.xml"; }

  void OnWindowReady() override {
    paintManager_.AddNotifyListener(&tracer_);
    CenterWindow();
    Show(true, true);
  }

  LRESULT OnWindowMessage(uint32_t msg, WPARAM wParam, LPARAM lParam) override {
    // Destroying this window ends the message loop in main. DemoBox has no such handler, so
    // closing the box leaves the program running.
    if (msg == WM_DESTROY) CPaintManagerUI::PostQuitMessage(0);
    return WindowImplBase::OnWindowMessage(msg, wParam, lParam);
  }

  void OnNotify(TNotifyUI& msg) override {
    // A missing sender becomes an empty name, which matches no branch, so the branches can use the
    // sender without a check of their own.
    const CWideString sender = msg.sender ? msg.sender->GetName() : CWideString();
    if ((msg.type == notify::kValueChanging || msg.type == notify::kValueChanged) && sender == u"dpi_slider") {
      // The slider works in steps of 100, so position 16 is shown as 1600.
      Set(u"dpi_value", CWideString::Format(u"%d", static_cast<int>(msg.wParam) * 100));
    } else if (msg.type == notify::kSelectChanged && sender.StartsWith(u"rate_")) {
      // The option that loses the selection can raise this notification too, so only the selected
      // one may write the status. For "rate_1000", Mid(5) leaves "1000".
      if (paintManager_.FindControlAs<COptionUI>(sender)->IsSelected()) {
        Set(u"status", u"Report rate " + sender.Mid(5) + u" Hz");
      }
    } else if (msg.type == notify::kTextChanged && sender == u"delay_edit") {
      // Values over the limit are replaced by the limit; the edit reports the
      // replacement as a second change, which then passes.
      auto* edit = paintManager_.FindControlAs<CEditUI>(sender);
      if (edit->GetText().ToLong() > 1000) {
        edit->SetText(u"1000");
        return;
      }
      Set(u"status", u"Delay " + edit->GetText() + u" ms");
    } else if (msg.type == notify::kSelectChanged && sender == u"random_check") {
      const bool random = paintManager_.FindControlAs<CCheckBoxUI>(sender)->IsChecked();
      paintManager_.FindControlByName(u"delay_edit")->SetEnabled(!random);
    } else if (msg.type == notify::kItemSelect && sender == u"language_combo") {
      Set(u"status", u"Language " + msg.sender->GetText());
    } else if (msg.type == notify::kClick && sender == u"closebtn") {
      Close(0);
    } else if (msg.type == notify::kClick && sender == u"minbtn") {
      desktop::MinimizeWindow(GetWindowHandle());
    } else if (msg.type == notify::kClick && sender == u"apply_btn") {
      Apply();
    } else if (msg.type == notify::kClick && sender == u"reset_btn") {
      auto* box = new DemoBox;
      box->Create(GetWindowHandle(), u"", WS_POPUP, WS_EX_TOOLWINDOW);
      // Blocks until the box is closed, so the box can be deleted right after it and the answer
      // used at once.
      const int answer = box->RunModal();
      delete box;
      if (answer == 1) {
        // Position 16 is the same setting as the 1600 written to the label on the next line;
        // change the two together.
        paintManager_.FindControlAs<CSliderUI>(u"dpi_slider")->SetValue(16);
        Set(u"dpi_value", u"1600");
        paintManager_.FindControlAs<COptionUI>(u"rate_1000")->SetSelected(true, true);
        Set(u"status", u"Settings reset");
      }
    }
  }

 private:
  void Set(const CWideString& name, const CWideString& text) {
    // A name missing from the skin is ignored, so a label can be dropped from the XML without a
    // crash here.
    if (CControlUI* c = paintManager_.FindControlByName(name)) c->SetText(text);
  }

  // The device work runs on a worker; it reaches the controls only through the UI thread.
  void Apply() {
    paintManager_.FindControlByName(u"device_panel")->SetEnabled(false);
    Set(u"status", u"Writing...");
    // The worker takes the handle and not this, because the window may be closed and deleted
    // during the 300 ms. The handle is turned back into a window on the UI thread, and a null
    // result means there is nothing left to update.
    const HWND self = GetWindowHandle();
    std::thread([self] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      UiLoop::Instance().RunSync([self] {
        auto* w = dynamic_cast<DemoWindow*>(CWindowWnd::FromHandle(self));
        if (w == nullptr) return;
        w->paintManager_.FindControlByName(u"device_panel")->SetEnabled(true);
        w->Set(u"status", u"Written");
      });
    }).detach();
  }

  Tracer tracer_{"main"};
};

// The window the user is looking at: the newest one that takes input.
WindowImplBase* ActiveWindow() {
  WindowImplBase* active = nullptr;
  for (CWindowWnd* w : CWindowWnd::AllWindows()) {
    if (w->IsWindowVisible() && w->IsWindowEnabled()) active = dynamic_cast<WindowImplBase*>(w);
  }
  return active;
}

// Prints the control on one line, indented two spaces for each level, and then calls itself for
// the children in container order. Hidden and disabled controls are listed too, with a mark, which
// helps to explain a refused command.
void PrintTree(CControlUI* c, int depth) {
  std::string line(static_cast<size_t>(depth) * 2, ' ');
  line += c->GetClassName().ToUtf8();
  if (!c->GetName().IsEmpty()) line += " '" + c->GetName().ToUtf8() + "'";
  if (!c->GetText().IsEmpty()) line += " text=\"" + c->GetText().ToUtf8() + "\"";
  if (auto* o = dynamic_cast<COptionUI*>(c)) line += o->IsSelected() ? " [x]" : " [ ]";
  if (auto* p = dynamic_cast<CProgressUI*>(c)) line += " value=" + std::to_string(p->GetValue());
  if (!c->IsEnabled()) line += " (disabled)";
  if (!c->IsVisible()) line += " (hidden)";
  Print(line);
  if (auto* container = dynamic_cast<CContainerUI*>(c)) {
    for (int i = 0; i < container->GetCount(); ++i) PrintTree(container->GetItemAt(i), depth + 1);
  }
}

// Handles one terminal line of the form verb, name, rest. It touches controls directly, so it must
// run on the UI thread; the console thread in main posts it there.
void RunCommand(const std::string& line) {
  std::istringstream in(line);
  std::string verb;
  std::string name;
  in >> verb >> name;
  std::string rest;
  std::getline(in, rest);
  // Drops just the one space that separates the name from the text, so further leading spaces in a
  // "type" command are kept.
  if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
  WindowImplBase* window = ActiveWindow();
  if (verb.empty()) return;
  // Comes before the window check so that quitting works even when no window takes input.
  if (verb == "quit") {
    CPaintManagerUI::PostQuitMessage(0);
    return;
  }
  if (window == nullptr) {
    Print("no window takes input");
    return;
  }
  testing::UiDriver d(window->GetPaintManager());
  const CWideString target = CWideString::FromUtf8(name);
  bool done = true;
  if (verb == "tree") {
    PrintTree(window->GetPaintManager().GetRootControl(), 0);
  } else if (verb == "click") {
    done = d.Click(target);
  } else if (verb == "type") {
    done = d.Replace(target, CWideString::FromUtf8(rest));
  } else if (verb == "select") {
    // atoi gives 0 for text that is not a number, so a missing index selects entry 0.
    done = d.Select(target, std::atoi(rest.c_str()));
  } else if (verb == "drag") {
    done = d.DragSlider(target, std::atoi(rest.c_str()));
  } else if (verb == "hover") {
    done = d.Hover(target);
  } else {
    // Reached by any unknown verb, "help" among them.
    Print("commands: tree | click NAME | type NAME TEXT | select NAME INDEX | drag NAME VALUE | hover NAME | quit");
    return;
  }
  if (!done) Print("refused: '" + name + "' is missing, hidden or disabled");
}

}  // namespace

int main() {
  CPaintManagerUI::SetResourcePath(CPaintManagerUI::GetModuleFolder() + u"kit_demo/");
  const bool onScreen = desktop::StartPresenter() == desktop::PresenterKind::Sdl;
  auto* window = new DemoWindow;
  window->Create(0, u"Kit demo", WS_OVERLAPPEDWINDOW, 0);
  Print(onScreen ? "Kit demo: the settings window is on your display. Type 'help' for commands."
                 : "Kit demo: the settings window is open (headless). Type 'help' for commands.");

  // Reading the terminal blocks, so it has a thread of its own and hands each line to the UI
  // thread by value. Without a display, the end of the input also ends the loop, which lets a
  // piped script finish the program.
  std::thread console([onScreen] {
    std::string line;
    while (std::getline(std::cin, line)) {
      UiLoop::Instance().Post([line] { RunCommand(line); });
    }
    // On a display the window stays until it is closed.
    if (!onScreen) UiLoop::Instance().Post([] { CPaintManagerUI::PostQuitMessage(0); });
  });
  // The thread may still be waiting for input when the loop ends, and joining it would then hang
  // the exit.
  console.detach();
  const int code = CPaintManagerUI::MessageLoop();
  // The window goes first, while the presenter and the paint manager are still running.
  delete window;
  desktop::StopPresenter();
  CPaintManagerUI::Term();
  return code;
}
