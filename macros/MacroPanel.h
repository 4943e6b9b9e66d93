#pragma once
// The macro list panel of a mouse page: the family's macros in a name list,
// the steps of the selected one in a content list, and the delay and loop
// controls. Selecting a macro decodes its bytes into content rows and loop
// settings. The user inserts, edits and deletes steps, changes the loop
// settings, and makes, renames, deletes, imports and exports macros; each
// change is saved into the family's file at once and then carried to the
// device in one device job (SendDeviceStep).
//
// The panel is the shell of three parts: the stored macros and their list
// operations (MacroStore), the shown macro's rows and loop settings
// (MacroEditor; the content list is their view) and the name list's source
// (MacroSource; the family's list here, a folder tree in a host panel). It
// lays out the controls, dispatches their notifications and opens menus
// and dialogs. One implementation for the five mouse families, driven by
// their MacroTraits; MacroMangerFile_T2W, _T2W_Driver, _N8PA, _N8PC and
// _N8RB are its named faces, made for the page tag
// "MacroSettingFilePage_<code>" (CreateMacroListPanel).
//
// The record button records live keys and clicks into the macro selected
// when it was clicked (StartRecording, StopRecording); the macro keeps what
// it had until the stop stores the recording.
//
// A right click on either list opens their context menu, except while
// recording. Dialogs edit copies: once one closes, the operation finds its
// macro and row again and applies the answer only when both are still
// there. The panels whose traits give a trace line hear the whole window
// and write each notification to the debugger output; every panel acts
// only on its own controls.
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

// The warning shown when a changed macro list could not be saved (the
// change stays in memory until the next save).
inline constexpr std::u16string_view kMacroListNotSavedText = u"*593";

// One entry of a panel's menu table: the entry's name and the operation it runs.
template <class Panel>
struct MenuOperation {
  std::u16string_view entry;
  void (Panel::*run)();
};

// Runs the operation the menu entry names (any case); false when the table
// names none.
template <class Panel, size_t N>
bool RunMenuOperation(Panel& panel, const base::CWideString& entry, const std::array<MenuOperation<Panel>, N>& table) {
  for (const MenuOperation<Panel>& operation : table) {
    if (entry.EqualsNoCase(operation.entry)) {
      (panel.*operation.run)();
      return true;
    }
  }
  return false;
}

class MacroPanel : public pages::SkinPanel {
 public:
  ~MacroPanel() override;

  const MacroTraits& Traits() const { return traits_; }
  // The parts the operations build on. A change made through them reaches
  // the window through ShowRows and ShowChange.
  MacroStore& Store() { return store_; }
  const MacroStore& Store() const { return store_; }
  MacroEditor& Editor() { return editor_; }
  const MacroEditor& Editor() const { return editor_; }
  const MacroSource& Source() const { return *source_; }

  // Refills the name list from the panel's source (the family's macro list:
  // one row per macro, names shown as typed). No name list: nothing.
  void FillMacroList();
  // Shows the macro's steps in the content list and sets the loop settings
  // and controls the bytes carry (the others stay). Writes nothing. A macro
  // that is not there changes nothing.
  void LoadMacroRows(const MacroLocator& at);
  // Patches the window's loop settings into the macro's stored bytes and,
  // when the bytes changed, saves the family's file and carries them to the
  // device; a refused save is shown as a warning and the change stays in
  // memory. `deviceLater`: a count typed digit by digit, whose device step
  // waits until the count field is left (FlushLoopStep).
  void OnLoopChanged(const MacroLocator& at, bool deviceLater = false);
  // Sends the device step a typed count left waiting, if any.
  void FlushLoopStep();

  // The one way a stored macro's change reaches the family's device, for
  // every operation of the panel and a recording's stop: one job on the
  // device worker (pages::SendDeviceWork) running the sync steps the traits'
  // device step picks. From its queueing to its end the panel's edit area,
  // lists and add and delete buttons are disabled; at its end they are
  // enabled again. A write the device refuses is reported from the worker
  // (PanelHost::ReportRefusedWrite: the page reads the device's macros and
  // bindings again and warns once); a removal the device refused while it
  // still holds the macro puts the macro back at `at`. While the page's
  // device is not connected, or the traits have no device step, nothing is
  // queued: the change stays in the files.
  void SendDeviceStep(MacroDeviceChange change, const MacroLocator& at, const MacroEntryPtr& macro);
  // Several macros that left the files together (a deleted folder file):
  // one device job takes them all out, as SendDeviceStep does one.
  void SendRemovalStep(const MacroList& macros);
  // Device jobs of the panel queued and not yet ended.
  int DeviceJobsRunning() const { return deviceJobs_; }

  // The macro selected in the name list, as the source tells (index -1: none).
  MacroLocator SelectedMacro() const;

  // Rebuilds the content list from the editor's rows.
  void ShowRows();
  // The one place a store operation's result reaches the window: the name
  // list shows the change through the source, a removed macro's rows leave
  // the content list, and a refused save is shown as a warning.
  void ShowChange(const MacroChange& change);
  // Saves the locator's list; a refused save is shown as a warning and the
  // change stays in memory. True when saved.
  bool SaveOrWarn(const MacroLocator& at);

  // The row operations (insert combo, content menu) and the list
  // operations (name menu, add and delete buttons), as the user starts
  // them: each asks its dialog, applies the answer to the store or the
  // editor, saves and sends the device step. A cancelled dialog, a refused
  // name or an answer that changes nothing changes, saves and sends nothing.
  void InsertMacroRow(kit::CComboUI& combo);
  void EditSelectedRow();
  void DeleteSelectedRow();
  void NewMacro();
  void RenameMacro();
  void DeleteMacro();
  void ExportMacroList();
  void ImportMacroList();
  void ExportSingleMacro();
  void ImportSingleMacro();

  // A click on the record button: starts a recording when none runs, else
  // stops it.
  //
  // The start needs a selected macro and no device job of the panel running
  // (the record button is disabled then). It empties the content list,
  // disables the edit controls and the add and delete buttons, gives the
  // record button its recording look, focuses the content list and installs
  // the recorder's hooks; the rows then appear as they are recorded. While
  // it runs the name list keeps its selection and the lists' context menus
  // stay closed.
  void StartRecording();
  // Removes the hooks, restores the controls and stores the recording into
  // the macro selected at the start: the presses never released taken out,
  // the rows encoded, the family's file saved (a refused save is shown as a
  // warning), the rows shown again from the bytes when the balancing took
  // any out, then the device step. Nothing when no recording runs.
  void StopRecording();
  bool Recording() const { return recorder_.Recording(); }
  // 0 while not recording, 1 armed (no event taken yet), 2 recording.
  int RecordState() const { return static_cast<int>(recorder_.CurrentState()); }
  const input::MacroRecorder& Recorder() const { return recorder_; }
  int DelayMode() const { return delayMode_; }
  int LoopMode() const { return editor_.Loop().loopMode; }
  int LoopContinue() const { return editor_.Loop().loopContinue; }
  bool OverRecordButton() const { return recorder_.OverRecordButton(); }

  void OnNotify(kit::TNotifyUI& msg) override;
  // "MacroList" (any case): a new macro list control.
  kit::CControlUI* CreateCustomControl(const base::CWideString& tag) override;

 protected:
  MacroPanel(DeviceFamily family, const pages::PanelContext& context);
  // A host panel: its own layout; the family's list is the source until
  // SetSource gives another.
  MacroPanel(DeviceFamily family, const pages::PanelContext& context, const base::CWideString& layout);
  // A host panel with a trace line of its own ("%s" the sender's name, then
  // the type; empty: none, and the panel hears only its own controls).
  MacroPanel(DeviceFamily family, const pages::PanelContext& context, const base::CWideString& layout,
             std::u16string_view trace);
  void BindControls() override;

  // Given before the controls are bound; the panel keeps the source.
  void SetSource(std::unique_ptr<MacroSource> source);
  // The control the source shows the names in (a list, or a host's tree).
  kit::CListUI* NamesControl() const { return controls_.names; }
  base::CWideString Name(std::u16string_view stem) const;
  // The name menu's entries a host offers on top of the list panels' ones.
  void SetMenuEntriesEnabled(bool newFile) { newFileEntry_ = newFile; }
  // How the content rows caption modifier keys.
  void SetModifierCaptions(ModifierCaptions captions) { modifierCaptions_ = captions; }
  // The file dialog for one macro or a list file ("*.hex", extension "hex").
  base::CWideString AskHexFile(bool save) const;
  // The window whose recorder rules apply (the folder panels count their own).
  virtual input::MacroWindowKind WindowKind() const { return input::MacroWindowKind::ListPanel; }
  // Recorded rows as they are shown, for a host that traces them.
  virtual void TraceRecordedRows(std::span<const MacroRow> /*rows*/, const std::vector<RowLook>& /*looks*/) const {}


 private:
  // The controls the panel works with, found once; a control the layout
  // lacks stays none.
  struct Controls {
    kit::CListUI* names = nullptr;
    MacroListUI* content = nullptr;
    kit::CControlUI* editArea = nullptr;
    kit::CControlUI* addButton = nullptr;
    kit::CControlUI* deleteButton = nullptr;
    kit::CEditUI* delayEdit = nullptr;
    kit::CEditUI* countEdit = nullptr;
    std::array<kit::COptionUI*, 3> delayOptions{};
    std::array<kit::COptionUI*, kMaxLoopOptions> loopOptions{};
  };

  // What one of the panel's own controls is to the panel.
  enum class Role { NameList, ContentList, DelayEdit, CountEdit, InsertCombo, RecordButton, DelayOption, LoopOption,
                    AddButton, DeleteButton };
  struct OwnControl {
    Role role;
    size_t index;  // of the delay or loop option
  };

  void Trace(const kit::TNotifyUI& msg) const;

  void OnDelayOption(size_t option);
  void OnLoopOption(size_t option);
  // Keeps the edit's number within the bounds; true when it was changed.
  bool ClampEdit(kit::CEditUI* edit, long min, long max);
  void OpenMenu(const kit::TNotifyUI& msg);
  // The options and the count field as the loop settings say.
  void ShowLoopSettings();
  // The menu entry's operation; false for an entry the panel does not serve.
  bool RunMenuEntry(const base::CWideString& entry);

  // The content list's selected row (-1: none).
  int SelectedRow() const;
  // Whether the macro is still at `at` and the editor still shows the rows
  // a dialog was opened on.
  bool StillShown(const MacroLocator& at, const MacroEntryPtr& macro, const std::vector<MacroRow>& rows) const;
  // Encodes, shows, saves and sends a row operation's change of the macro;
  // none: nothing happens.
  void CommitRows(const MacroLocator& at, const MacroEntryPtr& macro, const std::optional<RowChange>& change);
  // The end of a device job, on the UI thread.
  void OnDeviceStepDone(const MacroLocator& at, const MacroEntryPtr& macro, MacroDeviceChange change,
                        const MacroDeviceOutcome& outcome);
  void SetEditingEnabled(bool enabled);

  // The controls a recording changes, found once.
  struct RecordControls {
    kit::CButtonUI* button = nullptr;
    kit::CControlUI* editLayout = nullptr;
  };
  // A running recording: the macro it goes into, the name list's row kept
  // selected meanwhile, and the controls it disabled with the state each had.
  struct RunningRecording {
    MacroLocator at;
    MacroEntryPtr macro;
    int nameRow = -1;
    std::vector<std::pair<kit::CControlUI*, bool>> disabled;
  };
  void BindRecordControls();
  // The rows one recorded event added, shown at once.
  void OnRecordedRows(std::span<const MacroRow> rows);
  void ShowRecordButton(bool recording);
  // Disables the edit layout, every control in it (so they are drawn
  // disabled) and the add and delete buttons; Enable gives each its state back.
  void DisableEditLayout(RunningRecording& recording);
  static void EnableEditLayout(const RunningRecording& recording);
  // Removes the hooks of a running recording and tells the main window it
  // stopped; what it answers is the recording.
  std::optional<input::RecordingStop> EndRecording();

  const MacroTraits& traits_;
  std::u16string_view trace_;
  bool newFileEntry_ = false;
  ModifierCaptions modifierCaptions_ = ModifierCaptions::Fixed;
  MacroStore store_;
  MacroEditor editor_;
  std::unique_ptr<MacroSource> source_;
  // The panel's own controls by their names in lower case (senders are
  // compared without case).
  std::map<base::CWideString, OwnControl> ownControls_;
  Controls controls_;
  RecordControls recordControls_;
  int delayMode_ = 0;
  // Set while a macro is decoded into the controls: the texts and options
  // set then are the macro's own and write nothing.
  bool loading_ = false;
  // A count typed into the field: saved, its device step still to come.
  struct WaitingStep {
    MacroLocator at;
    MacroEntryPtr macro;
  };
  std::optional<WaitingStep> waitingLoopStep_;
  int deviceJobs_ = 0;
  // Lives as long as the panel: a job ending after the panel went finds it gone.
  std::shared_ptr<MacroPanel*> self_;
  std::optional<RunningRecording> recording_;
  input::MacroRecorder recorder_;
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
