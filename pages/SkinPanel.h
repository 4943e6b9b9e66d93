#pragma once
// The sub-panels a page's layout holds (rapid-fire, LED strip, macro
// panels): SubPanel is what the page tells its panels, SkinPanel the shape
// they share. A SkinPanel hears its own controls' notifications through the
// window, builds its layout when the control tree initialises it, binds its
// controls once, and stops listening when it goes.
//
// UI thread only, but for PanelHost's reports.

#include <functional>
#include <string_view>

#include "base/WideString.h"
#include "kit/Container.h"
#include "kit/Types.h"
#include "pages/DevicePage.h"
#include "pages/PageServices.h"

namespace kit {
class CPaintManagerUI;
class CWindowWnd;
}  // namespace kit

namespace pages {

// What a page tells the panels it created.
class SubPanel {
 public:
  virtual ~SubPanel() = default;
  // The page's device was read anew into the buffers (UI thread, after the read).
  virtual void OnDeviceRead() {}
  // The tab holding the panel was opened by the user.
  virtual void OnTabShown() {}
};

// What a panel, or a dialog the page opens, asks of the page that holds it
// (UI thread) and reports to it (device worker).
class PanelHost {
 public:
  // Whether the page's device was read and is taken to be present (the
  // page's `connected`). While it is not, a panel changes its files only and
  // queues no device job: the read at the next arrival rebuilds what the
  // device holds. UI thread. A host that follows no device takes it as present.
  virtual bool DeviceConnected() const { return true; }
  // The device refused a write that a panel's or dialog's own job made. The
  // page reads back the setting its own request `changed` stands for (the
  // operation that writes the same setting), shows what the device holds
  // and warns once, as for a refusal of its own request.
  virtual void ReportRefusedWrite(const WriteRequest& changed) = 0;
  // The same for a setting no request of the page writes: `readBack` reads
  // it into the buffers (worker), `show` shows them (UI thread, the worker
  // waiting).
  virtual void ReportRefusedWrite(const std::function<void()>& readBack, const std::function<void()>& show) = 0;

 protected:
  ~PanelHost() = default;
};

// What a panel gets when it is made: the main window (owner of its dialogs),
// the application's services and the page that holds it.
struct PanelContext {
  kit::CWindowWnd* owner = nullptr;
  PageServices services;
  PanelHost* host = nullptr;
};

class SkinPanel : public kit::CContainerUI, public kit::INotifyUI, public kit::IDialogBuilderCallback, public SubPanel {
 public:
  ~SkinPanel() override;
  // Hears the window's notifications; a panel without controls of its own ignores them.
  void OnNotify(kit::TNotifyUI&) override {}

  // A panel's layout uses kit controls only, unless the panel says otherwise.
  kit::CControlUI* CreateCustomControl(const base::CWideString&) override { return nullptr; }

 protected:
  // `layout`: the panel's skin file below the skin folder (empty: none). A
  // panel hears its own controls only, unless it traces every notification
  // of the window (`wholeWindow`).
  SkinPanel(PanelContext context, std::u16string_view layout, bool wholeWindow = false);

  // Listens to the window, builds the layout into the panel, then BindControls.
  void OnControlInit() override;
  // Finds and keeps the controls the panel works with; runs once.
  virtual void BindControls() {}

  kit::CWindowWnd* Owner() const { return context_.owner; }
  const PageServices& Services() const { return context_.services; }
  // The page holding the panel; none for a panel made without one.
  PanelHost* Host() const { return context_.host; }

 private:
  PanelContext context_;
  base::CWideString layout_;
  bool wholeWindow_;
  kit::CPaintManagerUI* listeningTo_ = nullptr;
};

}  // namespace pages
