#pragma once
// The keyboard's macro manager: the macro shell (MacroShell) with the
// keyboard's traits in a tool window of its own, owned by the main window
// and centred on it. It edits the keyboard's macro list and saves it into
// the keyboard's list file in the user macro folder after every change
// (an import included); it makes no device call, so its recording holds no
// device work. "okbtn", "cancelbtn" and "closebtn" close it. MacroManger is
// its named face.
//
// The window deletes itself when it is closed; a recording running then
// ends, its hooks removed and nothing stored. UI thread only.

#include "kit/Window.h"
#include "macros/MacroShell.h"
#include "pages/PageServices.h"

namespace macros {

class KeyboardMacroWindow : public kit::WindowImplBase, private MacroShellHost, public MacroShell {
 public:
  base::CWideString GetWindowClassName() const override { return u"MacroManagerPage"; }
  void OnNotify(kit::TNotifyUI& msg) override;
  // "MacroList" (any case): a new macro list control.
  kit::CControlUI* CreateCustomControl(const base::CWideString& tag) override;

 protected:
  explicit KeyboardMacroWindow(pages::PageServices services);
  ~KeyboardMacroWindow() override;

  base::CWideString GetSkinFileName() const override { return u"XML\\MacroManagerPage.xml"; }
  // Centres the window on its owner and fills the name list.
  void OnWindowReady() override;
  kit::LRESULT OnWindowMessage(uint32_t msg, kit::WPARAM wParam, kit::LPARAM lParam) override;
  void OnWindowDestroyed() override { delete this; }

 private:
  kit::CPaintManagerUI* ShellManager() override;
  kit::CWindowWnd* ShellOwner() override;
  const pages::PageServices& ShellServices() override { return services_; }
  // No device page: the macros reach the keyboard with the page's own write.
  pages::PanelHost* ShellDevicePage() override { return nullptr; }
  void OnShellRecording(bool /*recording*/) override {}

  pages::PageServices services_;
};

// The keyboard macro manager under its own name.
class MacroManger final : public KeyboardMacroWindow {
 public:
  explicit MacroManger(pages::PageServices services) : KeyboardMacroWindow(std::move(services)) {}
};

// Opens a new keyboard macro manager over `owner` (its dialogs, warnings and
// file dialogs through `services`), shown and focused; the window's handle,
// 0 when it could not be made.
kit::HWND OpenKeyboardMacroManager(kit::CWindowWnd* owner, const pages::PageServices& services);

}  // namespace macros
