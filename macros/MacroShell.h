#pragma once
// The logic every macro window shares: the family's macros in a name list,
// the steps of the selected one in a content list, the delay and loop
// controls, the record button, the insert combo and both lists' context
// menus. Selecting a macro decodes its bytes into content rows and loop
// settings. The user inserts, edits and deletes steps, changes the loop
// settings, records, and makes, renames, deletes, imports and exports
// macros; each change is saved into the family's file at once and then
// carried to the device in one device job (SendDeviceStep).
//
// The shell works on three parts: the stored macros and their list
// operations (MacroStore), the shown macro's rows and loop settings
// (MacroEditor; the content list is their view) and the name list's source
// (MacroSource). What holds the controls is its host (MacroShellHost): the
// mouse pages' panels (MacroPanel, a pages::SkinPanel) and the keyboard's
// macro manager window (a kit::WindowImplBase). The host builds the layout,
// passes its notifications to Dispatch and tells where dialogs open and
// where device work goes; MacroShellLayout names what the hosts lay out
// differently. Everything else is the family's MacroTraits.
//
// The record button records live keys and clicks into the macro selected
// when it was clicked (StartRecording, StopRecording); the macro keeps what
// it had until the stop stores the recording. A shell that goes while it
// records stores nothing.
//
// Dialogs edit copies: once one closes, the operation finds its macro and
// row again and applies the answer only when both are still there.
//
// UI thread only. The device steps run in the shell's device jobs, on the
// device worker.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "base/WideString.h"
#include "device/Records.h"
#include "input/MacroRecorder.h"
#include "kit/Types.h"
#include "macros/MacroDeviceSteps.h"
#include "macros/MacroEditor.h"
#include "macros/MacroRows.h"
#include "macros/MacroSource.h"
#include "macros/MacroStore.h"
#include "macros/MacroTraits.h"
#include "pages/PageServices.h"

class MacroListUI;

namespace kit {
class CButtonUI;
class CComboUI;
class CControlUI;
class CEditUI;
class CListUI;
class COptionUI;
class CPaintManagerUI;
class CWindowWnd;
}  // namespace kit

namespace pages {
class PanelHost;
}

namespace macros {

// The warning shown when a changed macro list could not be saved (the
// change stays in memory until the next save).
inline constexpr std::u16string_view kMacroListNotSavedText = u"*593";

// One entry of a window's menu table: the entry's name and the operation it runs.
template <class Window>
struct MenuOperation {
  std::u16string_view entry;
  void (Window::*run)();
};

// Runs the operation the menu entry names (any case); false when the table
// names none.
template <class Window, size_t N>
bool RunMenuOperation(Window& window, const base::CWideString& entry,
                      const std::array<MenuOperation<Window>, N>& table) {
  for (const MenuOperation<Window>& operation : table) {
    if (entry.EqualsNoCase(operation.entry)) {
      (window.*operation.run)();
      return true;
    }
  }
  return false;
}

// What holds a shell's controls, as the shell asks it.
class MacroShellHost {
 public:
  // The paint manager the controls live in; none before the host is built.
  virtual kit::CPaintManagerUI* ShellManager() = 0;
  // The window the shell's dialogs, menus and warnings open over.
  virtual kit::CWindowWnd* ShellOwner() = 0;
  virtual const pages::PageServices& ShellServices() = 0;
  // The page whose device the shell's changes reach; none: they stay in the files.
  virtual pages::PanelHost* ShellDevicePage() = 0;
  // A recording started or stopped: a host whose page follows a device
  // holds the main window's device work back meanwhile.
  virtual void OnShellRecording(bool recording) = 0;

 protected:
  ~MacroShellHost() = default;
};

// What a host lays out differently, by control stem (MacroControlName).
struct MacroShellLayout {
  std::u16string_view nameList;
  std::u16string_view contentList;
  // The controls a recording disables (with everything inside them), each
  // given back its state at the stop.
  std::span<const std::u16string_view> heldWhileRecording;
  // The name menu's entries the host serves none of: shown disabled, and
  // never run.
  std::span<const std::u16string_view> disabledMenuItems;
};

class MacroShell {
 public:
  virtual ~MacroShell();
  MacroShell(const MacroShell&) = delete;
  MacroShell& operator=(const MacroShell&) = delete;

  const MacroTraits& Traits() const { return traits_; }
  // The parts the operations build on. A change made through them reaches
  // the window through ShowRows and ShowChange.
  MacroStore& Store() { return store_; }
  const MacroStore& Store() const { return store_; }
  MacroEditor& Editor() { return editor_; }
  const MacroEditor& Editor() const { return editor_; }
  const MacroSource& Source() const { return *source_; }

  // Refills the name list from the shell's source (the family's macro list:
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
  // waits until the count field is left (FlushLoopStep). Nothing in a
  // window whose loop controls set the members only (traits).
  void OnLoopChanged(const MacroLocator& at, bool deviceLater = false);
  // Sends the device step a typed count left waiting, if any.
  void FlushLoopStep();

  // The one way a stored macro's change reaches the family's device, for
  // every operation of the shell and a recording's stop: one job on the
  // device worker (pages::SendDeviceWork) running the sync steps the traits'
  // device step picks. From its queueing to its end the edit area, lists
  // and add and delete buttons are disabled; at its end they are enabled
  // again. A write the device refuses is reported from the worker
  // (PanelHost::ReportRefusedWrite: the page reads the device's macros and
  // bindings again and warns once); a removal the device refused while it
  // still holds the macro puts the macro back at `at`. While the host's
  // device is not connected, the host has no device page, or the traits
  // have no device step, nothing is queued: the change stays in the files.
  void SendDeviceStep(MacroDeviceChange change, const MacroLocator& at, const MacroEntryPtr& macro);
  // Several macros that left the files together (a deleted folder file):
  // one device job takes them all out, as SendDeviceStep does one.
  void SendRemovalStep(const MacroList& macros);
  // Device jobs of the shell queued and not yet ended.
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
  // A host keeping its macros in files (the folder panels) serves these
  // for its selected file or macro, and a new file's entry.
  virtual void NewMacroFile() {}
  virtual void NewMacro();
  virtual void RenameMacro();
  virtual void DeleteMacro();
  virtual void ExportMacroList();
  virtual void ImportMacroList();
  void ExportSingleMacro();
  virtual void ImportSingleMacro();

  // A click on the record button: starts a recording when none runs, else
  // stops it.
  //
  // The start needs a selected macro and no device job of the shell running
  // (the record button is disabled then). It empties the content list,
  // disables the controls the host holds while recording, gives the record
  // button its recording look, focuses the content list and installs the
  // recorder's hooks; the rows then appear as they are recorded. While it
  // runs the name list keeps its selection and the lists' context menus
  // stay closed.
  void StartRecording();
  // Removes the hooks, restores the controls and stores the recording into
  // the macro selected at the start: the presses never released taken out
  // (where the traits balance), the rows encoded, the family's file saved (a
  // refused save is shown as a warning), the rows shown again from the
  // bytes when the balancing took any out, then the device step. Nothing
  // when no recording runs.
  void StopRecording();
  bool Recording() const { return recorder_.Recording(); }
  // 0 while not recording, 1 armed (no event taken yet), 2 recording.
  int RecordState() const { return static_cast<int>(recorder_.CurrentState()); }
  const input::MacroRecorder& Recorder() const { return recorder_; }
  int DelayMode() const { return delayMode_; }
  int LoopMode() const { return editor_.Loop().loopMode; }
  int LoopContinue() const { return editor_.Loop().loopContinue; }
  bool OverRecordButton() const { return recorder_.OverRecordButton(); }

  // The host's notifications. The shell writes each to the debugger output
  // when it has a trace line, and acts on its own controls only.
  void Dispatch(kit::TNotifyUI& msg);
  // "MacroList" (any case): a new macro list control; else none.
  static kit::CControlUI* CreateShellControl(const base::CWideString& tag);

 protected:
  // `trace`: the line written per notification ("%s" the sender's name,
  // then the type; empty: none).
  MacroShell(const MacroTraits& traits, MacroShellHost& host, const MacroShellLayout& layout,
             std::u16string_view trace);

  // Finds the controls once the host's layout is built, sets them as the
  // settings are and fills the name list.
  void BindShellControls();
  // Ends a running recording without storing it: the hooks removed and the
  // host told. A host calls it before it goes, while it can still be told.
  void DropRecording() { EndRecording(); }
  // Given before the controls are bound; the shell keeps the source.
  void SetSource(std::unique_ptr<MacroSource> source);
  // The control the source shows the names in (a list, or a host's tree).
  kit::CListUI* NamesControl() const { return controls_.names; }
  base::CWideString Name(std::u16string_view stem) const;
  // How the content rows caption modifier keys.
  void SetModifierCaptions(ModifierCaptions captions) { modifierCaptions_ = captions; }
  void SetDisabledMenuItems(std::span<const std::u16string_view> items) { layout_.disabledMenuItems = items; }
  // The file dialog for one macro or a list file ("*.hex", extension "hex").
  base::CWideString AskHexFile(bool save) const;
  // The window whose recorder rules apply (the folder panels count their own).
  virtual input::MacroWindowKind WindowKind() const { return input::MacroWindowKind::ListPanel; }
  // Recorded rows as they are shown, for a host that traces them.
  virtual void TraceRecordedRows(std::span<const MacroRow> /*rows*/, const std::vector<RowLook>& /*looks*/) const {}
  // A host's own handling of a notification, after its trace line and
  // before the shell's; true when the host took it.
  virtual bool DispatchHostFirst(kit::TNotifyUI& /*msg*/) { return false; }

 private:
  // The controls the shell works with, found once; a control the layout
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

  // What one of the shell's own controls is to the shell.
  enum class Role { NameList, ContentList, DelayEdit, CountEdit, InsertCombo, RecordButton, DelayOption, LoopOption,
                    AddButton, DeleteButton };
  struct OwnControl {
    Role role;
    size_t index;  // of the delay or loop option
  };

  kit::CControlUI* Find(std::u16string_view stem) const;
  void Trace(const kit::TNotifyUI& msg) const;
  void Warn(std::u16string_view textId) const;

  void OnDelayOption(size_t option);
  void OnLoopOption(size_t option);
  // Keeps the edit's number within the bounds; true when it was changed.
  bool ClampEdit(kit::CEditUI* edit, long min, long max);
  void OpenMenu(const kit::TNotifyUI& msg);
  // The options and the count field as the loop settings say.
  void ShowLoopSettings();
  // The menu entry's operation; false for an entry the shell does not serve.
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
    std::vector<kit::CControlUI*> held;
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
  // Disables the held controls and every control in them (so they are drawn
  // disabled); Enable gives each its state back.
  void DisableEditLayout(RunningRecording& recording);
  static void EnableEditLayout(const RunningRecording& recording);
  // Removes the hooks of a running recording and tells the host it stopped;
  // what it answers is the recording.
  std::optional<input::RecordingStop> EndRecording();

  const MacroTraits& traits_;
  MacroShellHost& host_;
  MacroShellLayout layout_;
  std::u16string_view trace_;
  ModifierCaptions modifierCaptions_ = ModifierCaptions::Fixed;
  MacroStore store_;
  MacroEditor editor_;
  std::unique_ptr<MacroSource> source_;
  // The shell's own controls by their names in lower case (senders are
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
  // Lives as long as the shell: a job ending after the shell went finds it gone.
  std::shared_ptr<MacroShell*> self_;
  std::optional<RunningRecording> recording_;
  input::MacroRecorder recorder_;
};

}  // namespace macros
