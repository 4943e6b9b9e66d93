#pragma once
// The macro list panel of a mouse page: the macro shell (MacroShell: the
// family's macros in a name list, the steps of the selected one in a
// content list, recording, the delay and loop controls, the row and list
// operations) hosted as a sub-panel of the family's page. The panel builds
// its layout when the page's control tree initialises it, hears its own
// controls through the window (the panels whose traits give a trace line
// hear the whole window and write each notification to the debugger
// output), opens its dialogs over the main window and sends its device
// steps through the page. One implementation for the five mouse families,
// driven by their MacroTraits; MacroMangerFile_T2W, _T2W_Driver, _N8PA,
// _N8PC and _N8RB are its named faces, made for the page tag
// "MacroSettingFilePage_<code>" (CreateMacroListPanel). The folder panels
// (MacroFolderPanel) are a second kind of panel on the same host.
//
// UI thread only. The device steps run in the panel's device jobs, on the
// device worker.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/WideString.h"
#include "device/Records.h"
#include "device/SettingsBuffers.h"
#include "input/MacroRecorder.h"
#include "kit/Controls.h"
#include "macros/MacroDeviceSteps.h"
#include "macros/MacroEditor.h"
#include "macros/MacroRows.h"
#include "macros/MacroShell.h"
#include "macros/MacroSource.h"
#include "macros/MacroStore.h"
#include "macros/MacroTraits.h"
#include "pages/SkinPanel.h"

class MacroListUI;

namespace kit {
class CComboUI;
class CListUI;
}

namespace macros {

class MacroPanel : public pages::SkinPanel, private MacroShellHost, public MacroShell {
 public:
  // A panel that goes while it records (its page rebuilt, the program
  // closed) stores nothing: the macro keeps the bytes it had.
  ~MacroPanel() override;
  void OnNotify(kit::TNotifyUI& msg) override;
  // "MacroList" (any case): a new macro list control.
  kit::CControlUI* CreateCustomControl(const base::CWideString& tag) override;

 protected:
  MacroPanel(DeviceFamily family, const pages::PanelContext& context);
  // A host panel: its own layout, with a trace line of its own ("%s" the
  // sender's name, then the type; empty: none, and the panel hears only its
  // own controls); the family's list is the source until SetSource gives
  // another.
  MacroPanel(DeviceFamily family, const pages::PanelContext& context, const base::CWideString& layout,
             std::u16string_view trace);
  void BindControls() override;
  // The name menu's entries a host offers on top of the list panels' ones.
  void SetMenuEntriesEnabled(bool newFile);

 private:
  kit::CPaintManagerUI* ShellManager() override { return GetManager(); }
  kit::CWindowWnd* ShellOwner() override { return Owner(); }
  const pages::PageServices& ShellServices() override { return Services(); }
  pages::PanelHost* ShellDevicePage() override { return Host(); }
  void OnShellRecording(bool recording) override;
};

// A family's panel under a class of its own.
template <DeviceFamily F>
class FamilyFace : public MacroPanel {
 public:
  explicit FamilyFace(const pages::PanelContext& context) : MacroPanel(F, context) {}
};

// The five panels by their own names.
class MacroMangerFile_T2W final : public FamilyFace<DeviceFamily::T2W> { using FamilyFace::FamilyFace; };
class MacroMangerFile_T2W_Driver final : public FamilyFace<DeviceFamily::T2W_Driver> { using FamilyFace::FamilyFace; };
class MacroMangerFile_N8PA final : public FamilyFace<DeviceFamily::N8PA> { using FamilyFace::FamilyFace; };
class MacroMangerFile_N8PC final : public FamilyFace<DeviceFamily::N8PC> { using FamilyFace::FamilyFace; };
class MacroMangerFile_N8RB final : public FamilyFace<DeviceFamily::N8RB> { using FamilyFace::FamilyFace; };

// The family's list panel for the page tag "MacroSettingFilePage_<code>";
// the caller's control tree owns it. The keyboard has none: asking for it
// is a programming error and aborts.
pages::SkinPanel* CreateMacroListPanel(DeviceFamily family, const pages::PanelContext& context);

// One row of a panel kind's face table: the family and what makes its face.
struct FaceMaker {
  DeviceFamily family;
  pages::SkinPanel* (*make)(const pages::PanelContext&);
};
template <class Face>
pages::SkinPanel* MakeFace(const pages::PanelContext& context) {
  return new Face(context);
}

}  // namespace macros
