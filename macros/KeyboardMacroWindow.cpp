#include "macros/KeyboardMacroWindow.h"

#include <utility>

#include "kit/Controls.h"
#include "kit/PaintManager.h"

namespace macros {

namespace {

using base::CWideString;

// What a recording disables in the keyboard window: the lists, the insert
// combo and the delay and loop controls; the add and delete buttons stay.
constexpr std::u16string_view kHeldWhileRecording[] = {
    u"listex1",        u"macro_insert_combo", u"listex",       u"delaytimelayout", u"circlelayout",
    u"circle_edit",    u"delay_edit",         u"circle_setting", u"circle_stop",   u"circle_continue",
    u"delay_setting",  u"delay_record",       u"delay_no"};
// The name menu's entries only the mouse panels serve: new file, and the
// export and import of one macro.
constexpr std::u16string_view kDisabledMenuItems[] = {u"menu_Name_New_File", u"menu_Name_Export_Single",
                                                      u"menu_Name_Import_Single"};

constexpr MacroShellLayout kWindowLayout = {.nameList = u"listex",
                                            .contentList = u"listex1",
                                            .heldWhileRecording = kHeldWhileRecording,
                                            .disabledMenuItems = kDisabledMenuItems};

// The buttons that close the window.
constexpr std::u16string_view kCloseButtons[] = {u"okbtn", u"cancelbtn", u"closebtn"};

const MacroTraits& KeyboardTraits() { return TraitsOf(DeviceFamily::R4K); }

}  // namespace

KeyboardMacroWindow::KeyboardMacroWindow(pages::PageServices services)
    : MacroShell(KeyboardTraits(), *this, kWindowLayout, KeyboardTraits().panelTrace),
      services_(std::move(services)) {}

// A recording still running when the window goes ended at its destruction.
KeyboardMacroWindow::~KeyboardMacroWindow() { DropRecording(); }

kit::CPaintManagerUI* KeyboardMacroWindow::ShellManager() { return &paintManager_; }

kit::CWindowWnd* KeyboardMacroWindow::ShellOwner() { return this; }

void KeyboardMacroWindow::OnWindowReady() {
  CenterWindow();
  BindShellControls();
}

kit::LRESULT KeyboardMacroWindow::OnWindowMessage(uint32_t msg, kit::WPARAM wParam, kit::LPARAM lParam) {
  // The hooks go with the window, before its controls: nothing is recorded
  // into a window that is closing.
  if (msg == kit::WM_DESTROY) DropRecording();
  return WindowImplBase::OnWindowMessage(msg, wParam, lParam);
}

void KeyboardMacroWindow::OnNotify(kit::TNotifyUI& msg) {
  // The shell traces every notification, the closing clicks too.
  Dispatch(msg);
  if (msg.sender == nullptr || !msg.type.EqualsNoCase(kit::notify::kClick)) return;
  for (const std::u16string_view button : kCloseButtons) {
    if (msg.sender->GetName().EqualsNoCase(button)) Close(1);
  }
}

kit::CControlUI* KeyboardMacroWindow::CreateCustomControl(const CWideString& tag) { return CreateShellControl(tag); }

kit::HWND OpenKeyboardMacroManager(kit::CWindowWnd* owner, const pages::PageServices& services) {
  auto* window = new MacroManger(services);
  const kit::HWND handle = window->Create(owner != nullptr ? owner->GetWindowHandle() : 0, u"MacroManagerPage",
                                          kit::WS_POPUP, kit::WS_EX_TOOLWINDOW, 0, 0, kit::CW_USEDEFAULT,
                                          kit::CW_USEDEFAULT);
  if (handle == 0) {
    delete window;
    return 0;
  }
  window->Show(true, true);
  return handle;
}

}  // namespace macros
