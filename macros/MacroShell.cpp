#include "macros/MacroShell.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>

#include "kit/Combo.h"
#include "kit/Controls.h"
#include "kit/PaintManager.h"
#include "kit/Window.h"
#include "macros/MacroByteCode.h"
#include "macros/MacroControls.h"
#include "macros/MacroListUI.h"
#include "macros/MacroMenu.h"
#include "macros/MacroRowEdits.h"
#include "macros/MacroRows.h"
#include "macros/MacroStepDialog.h"
#include "pages/DevicePage.h"
#include "pages/SkinPanel.h"
#include "platform/DebugOutput.h"
#include "platform/FileDialogs.h"
#include "storage/MacroFiles.h"

namespace macros {

namespace {

using base::CWideString;

// The delay options in DelayMode order: recorded delays, the fixed delay of
// the delay field, none.
constexpr std::array<std::u16string_view, 3> kDelayOptions = {u"delay_record", u"delay_setting", u"delay_no"};
constexpr int kFixedDelay = 1;

constexpr std::u16string_view kDelayEdit = u"delay_edit";
constexpr std::u16string_view kCountEdit = u"circle_edit";
constexpr std::u16string_view kInsertCombo = u"macro_insert_combo";
constexpr std::u16string_view kRecordButton = u"recordButton";
constexpr std::u16string_view kEditArea = u"macro_edit_container";
constexpr std::u16string_view kAddButton = u"AddMacroButton";
constexpr std::u16string_view kDeleteButton = u"DeleteMacroButton";
// The insert combo queues this to itself once its own "itemselect" is handled.
constexpr std::u16string_view kInsertNotification = u"inset_content_data";

CWideString Decimal(long value) { return CWideString::Format(u"%d", value); }

// Clears the combo's choice, so that the next pick of any item is a new
// selection; it keeps showing what it showed, a text id as its text.
void ForgetComboChoice(kit::CComboUI& combo) {
  const int chosen = combo.GetCurrentSelection();
  const kit::CControlUI* item = chosen >= 0 ? combo.GetItemAt(chosen) : nullptr;
  const bool textId = item != nullptr ? item->IsResourceText() : combo.IsResourceText();
  const CWideString shown = combo.GetText();
  combo.SelectItemAt(-1);
  combo.SetText(shown);
  combo.SetResourceText(textId);
}

}  // namespace

MacroShell::MacroShell(const MacroTraits& traits, MacroShellHost& host, const MacroShellLayout& layout,
                       std::u16string_view trace)
    : traits_(traits),
      host_(host),
      layout_(layout),
      trace_(trace),
      store_(traits_),
      editor_(traits_),
      source_(std::make_unique<MacroListSource>(store_)),
      self_(std::make_shared<MacroShell*>(this)),
      recorder_([this](std::span<const MacroRow> rows) { OnRecordedRows(rows); }) {
  const auto own = [this](std::u16string_view stem, Role role, size_t index = 0) {
    ownControls_[Name(stem).Lower()] = {role, index};
  };
  own(layout_.nameList, Role::NameList);
  own(layout_.contentList, Role::ContentList);
  own(kDelayEdit, Role::DelayEdit);
  own(kCountEdit, Role::CountEdit);
  own(kInsertCombo, Role::InsertCombo);
  own(kRecordButton, Role::RecordButton);
  own(kAddButton, Role::AddButton);
  own(kDeleteButton, Role::DeleteButton);
  for (size_t i = 0; i < kDelayOptions.size(); ++i) own(kDelayOptions[i], Role::DelayOption, i);
  for (size_t i = 0; i < traits_.loopOptions.size(); ++i) {
    if (!traits_.loopOptions[i].control.empty()) own(traits_.loopOptions[i].control, Role::LoopOption, i);
  }
}

// A shell that goes while it records (its page rebuilt, its window or the
// program closed) stores nothing: the macro keeps the bytes it had.
MacroShell::~MacroShell() {
  // The host dropped the recording while whole (DropRecording); the hooks go in any case.
  if (recording_) {
    recording_.reset();
    recorder_.Stop();
  }
  *self_ = nullptr;
}

void MacroShell::SetSource(std::unique_ptr<MacroSource> source) {
  if (source != nullptr) source_ = std::move(source);
}

CWideString MacroShell::Name(std::u16string_view stem) const { return MacroControlName(traits_, stem); }

kit::CControlUI* MacroShell::CreateShellControl(const CWideString& tag) {
  if (tag.EqualsNoCase(u"MacroList")) return new MacroListUI;
  return nullptr;
}

kit::CControlUI* MacroShell::Find(std::u16string_view stem) const {
  kit::CPaintManagerUI* manager = host_.ShellManager();
  return manager != nullptr ? manager->FindControlByName(Name(stem)) : nullptr;
}

void MacroShell::Warn(std::u16string_view textId) const {
  host_.ShellServices().Warn(host_.ShellOwner(), CWideString(textId));
}

void MacroShell::BindShellControls() {
  if (host_.ShellManager() == nullptr) return;
  const auto find = [this](std::u16string_view stem) { return Find(stem); };
  controls_.content = dynamic_cast<MacroListUI*>(find(layout_.contentList));
  controls_.names = dynamic_cast<kit::CListUI*>(find(layout_.nameList));
  controls_.delayEdit = dynamic_cast<kit::CEditUI*>(find(kDelayEdit));
  controls_.countEdit = dynamic_cast<kit::CEditUI*>(find(kCountEdit));
  for (size_t i = 0; i < kDelayOptions.size(); ++i) {
    controls_.delayOptions[i] = dynamic_cast<kit::COptionUI*>(find(kDelayOptions[i]));
  }
  for (size_t i = 0; i < traits_.loopOptions.size(); ++i) {
    if (!traits_.loopOptions[i].control.empty()) {
      controls_.loopOptions[i] = dynamic_cast<kit::COptionUI*>(find(traits_.loopOptions[i].control));
    }
  }
  controls_.editArea = find(kEditArea);
  controls_.addButton = find(kAddButton);
  controls_.deleteButton = find(kDeleteButton);
  // The combo holds no choice between insertions, so every pick is a new
  // selection; it keeps showing the skin's first item.
  if (auto* combo = dynamic_cast<kit::CComboUI*>(find(kInsertCombo))) ForgetComboChoice(*combo);
  // The controls start as the settings do: the skin's choices are only looks.
  for (size_t i = 0; i < controls_.delayOptions.size(); ++i) {
    if (controls_.delayOptions[i] != nullptr && static_cast<int>(i) == delayMode_) {
      controls_.delayOptions[i]->SetSelected(true, false);
    }
  }
  if (controls_.delayEdit != nullptr) controls_.delayEdit->SetEnabled(delayMode_ == kFixedDelay);
  ShowLoopSettings();
  BindRecordControls();
  FillMacroList();
}

void MacroShell::FillMacroList() {
  if (controls_.names != nullptr) source_->FillNames(*controls_.names);
}

MacroLocator MacroShell::SelectedMacro() const {
  return controls_.names != nullptr ? source_->SelectedName(*controls_.names) : MacroLocator{};
}

bool MacroShell::SaveOrWarn(const MacroLocator& at) {
  if (store_.Save(at)) return true;
  Warn(kMacroListNotSavedText);
  return false;
}

void MacroShell::ShowChange(const MacroChange& change) {
  if (controls_.names != nullptr) source_->ShowName(*controls_.names, change);
  if (change.kind == MacroChangeKind::Removed || change.kind == MacroChangeKind::Replaced) {
    editor_.Rows().clear();
    ShowRows();
  }
  if (change.notSaved) Warn(kMacroListNotSavedText);
}

void MacroShell::ShowRows() {
  MacroListUI* content = controls_.content;
  if (content == nullptr) return;
  content->ClearNodes();
  const std::vector<MacroRow>& rows = editor_.Rows();
  const std::vector<RowLook> looks = editor_.Describe(modifierCaptions_);
  for (size_t i = 0; i < rows.size() && i < looks.size(); ++i) {
    MacroNode* row = content->AddNode(ContentRowText(traits_.iconStrip, looks[i].icon, looks[i].caption));
    if (row == nullptr) continue;
    row->rowCode = rows[i].code;
    row->rowValue = rows[i].value;
  }
}

void MacroShell::ShowLoopSettings() {
  for (size_t i = 0; i < traits_.loopOptions.size(); ++i) {
    const LoopOption& option = traits_.loopOptions[i];
    kit::COptionUI* control = controls_.loopOptions[i];
    if (control == nullptr) continue;
    const LoopSettings& loop = editor_.Loop();
    const int value = option.member == LoopMember::LoopContinue ? loop.loopContinue : loop.loopMode;
    if (option.member != LoopMember::None && value == option.value) control->SetSelected(true, false);
    if (option.member == LoopMember::LoopMode && value == option.value && controls_.countEdit != nullptr) {
      controls_.countEdit->SetEnabled(option.count);
    }
  }
}

void MacroShell::LoadMacroRows(const MacroLocator& at) {
  const MacroEntry* macro = store_.Find(at);
  if (macro == nullptr || controls_.content == nullptr) return;
  const bool wasLoading = std::exchange(loading_, true);
  const DecodedMacro decoded = editor_.Load(macro->data);
  ShowRows();
  if (!macro->data.empty()) {
    if (decoded.count && controls_.countEdit != nullptr) controls_.countEdit->SetText(Decimal(*decoded.count));
    ShowLoopSettings();
  }
  loading_ = wasLoading;
}

void MacroShell::OnLoopChanged(const MacroLocator& at, bool deviceLater) {
  // A macro being decoded sets the controls to its own settings: nothing to
  // store. A window whose loop controls set the members only stores nothing
  // either: the settings count at the macro's next encoding.
  if (loading_ || !traits_.loopControlsPatchStored) return;
  const MacroEntryPtr macro = store_.EntryOf(at);
  if (macro == nullptr) return;
  if (controls_.countEdit != nullptr) editor_.SetCount(controls_.countEdit->GetText().ToLong());
  std::optional<std::vector<uint8_t>> patched = editor_.PatchLoop(macro->data);
  // One change, one write: bytes left alone or already so are not saved again.
  if (!patched || *patched == macro->data) return;
  macro->data = std::move(*patched);
  SaveOrWarn(at);
  if (!deviceLater) {
    SendDeviceStep(MacroDeviceChange::Content, at, macro);
    return;
  }
  // A count typed digit by digit reaches the device once, as typed in the end.
  if (waitingLoopStep_ && waitingLoopStep_->macro != macro) FlushLoopStep();
  waitingLoopStep_ = WaitingStep{at, macro};
}

void MacroShell::FlushLoopStep() {
  if (!waitingLoopStep_) return;
  const WaitingStep waiting = *std::exchange(waitingLoopStep_, std::nullopt);
  SendDeviceStep(MacroDeviceChange::Content, waiting.at, waiting.macro);
}

void MacroShell::SendDeviceStep(MacroDeviceChange change, const MacroLocator& at, const MacroEntryPtr& macro) {
  if (macro == nullptr) return;
  // A waiting count of the same macro goes with this step, unless the step
  // sends only the name; any other waits no longer.
  if (waitingLoopStep_ && waitingLoopStep_->macro == macro && change != MacroDeviceChange::Renamed) {
    waitingLoopStep_.reset();
  } else {
    FlushLoopStep();
  }
  const MacroDeviceSteps* steps = DeviceStepsOf(traits_.deviceStep);
  pages::PanelHost* host = host_.ShellDevicePage();
  kit::CPaintManagerUI* manager = host_.ShellManager();
  if (steps == nullptr || host == nullptr || manager == nullptr) return;
  // Without the device the files alone change; its next arrival reads it anew.
  if (!host->DeviceConnected()) return;
  const DeviceFamily family = traits_.family;
  auto outcome = std::make_shared<MacroDeviceOutcome>();
  pages::DeviceWork work;
  work.run = [steps, family, change, macro, host, outcome] {
    *outcome = RunDeviceStep(*steps, family, change, macro);
    if (outcome->refused) host->ReportRefusedWrite([steps, family] { steps->readBack(family); }, {});
  };
  work.done = [self = std::weak_ptr<MacroShell*>(self_), at, macro, change, outcome] {
    const auto shell = self.lock();
    if (shell != nullptr && *shell != nullptr) (*shell)->OnDeviceStepDone(at, macro, change, *outcome);
  };
  // The job reads and writes the macro and the device containers: nothing
  // here changes them until it ended.
  if (deviceJobs_++ == 0) SetEditingEnabled(false);
  pages::SendDeviceWork(manager, family, std::move(work));
}

void MacroShell::SendRemovalStep(const MacroList& macros) {
  if (macros.empty()) return;
  FlushLoopStep();
  const MacroDeviceSteps* steps = DeviceStepsOf(traits_.deviceStep);
  pages::PanelHost* host = host_.ShellDevicePage();
  kit::CPaintManagerUI* manager = host_.ShellManager();
  if (steps == nullptr || host == nullptr || manager == nullptr || !host->DeviceConnected()) return;
  const DeviceFamily family = traits_.family;
  pages::DeviceWork work;
  work.run = [steps, family, macros, host] {
    if (RunRemovalStep(*steps, family, macros).refused) {
      host->ReportRefusedWrite([steps, family] { steps->readBack(family); }, {});
    }
  };
  work.done = [self = std::weak_ptr<MacroShell*>(self_)] {
    const auto shell = self.lock();
    if (shell != nullptr && *shell != nullptr && --(*shell)->deviceJobs_ == 0) (*shell)->SetEditingEnabled(true);
  };
  if (deviceJobs_++ == 0) SetEditingEnabled(false);
  pages::SendDeviceWork(manager, family, std::move(work));
}

void MacroShell::OnDeviceStepDone(const MacroLocator& at, const MacroEntryPtr& macro, MacroDeviceChange change,
                                  const MacroDeviceOutcome& outcome) {
  if (--deviceJobs_ == 0) SetEditingEnabled(true);
  // A refused removal leaves the macro on the device: the list keeps it.
  if (change == MacroDeviceChange::Removed && outcome.stillOnDevice) ShowChange(store_.RestoreMacro(at, macro));
}

void MacroShell::SetEditingEnabled(bool enabled) {
  // The record button too: a recording holds the main window's jobs back,
  // so none starts while one of the panel's own is still to end.
  for (kit::CControlUI* control : {controls_.editArea, static_cast<kit::CControlUI*>(controls_.names),
                                   static_cast<kit::CControlUI*>(controls_.content), controls_.addButton,
                                   controls_.deleteButton, static_cast<kit::CControlUI*>(recordControls_.button)}) {
    if (control != nullptr) control->SetEnabled(enabled);
  }
}

bool MacroShell::ClampEdit(kit::CEditUI* edit, long min, long max) {
  const long typed = edit->GetText().ToLong();
  const long kept = std::max(std::min(typed, max), min);
  if (kept == typed) return false;
  // While the user types, this raises "textchanged" again with the kept text.
  edit->SetText(Decimal(kept));
  return true;
}

void MacroShell::OnDelayOption(size_t option) {
  delayMode_ = static_cast<int>(option);
  if (controls_.delayEdit != nullptr) controls_.delayEdit->SetEnabled(delayMode_ == kFixedDelay);
}

void MacroShell::OnLoopOption(size_t option) {
  const LoopOption& chosen = traits_.loopOptions[option];
  const bool continueOption = chosen.member == LoopMember::LoopContinue;
  if (chosen.member == LoopMember::LoopMode && controls_.countEdit != nullptr) {
    controls_.countEdit->SetEnabled(chosen.count);
  }
  const int was = continueOption ? editor_.Loop().loopContinue : editor_.Loop().loopMode;
  if (continueOption) {
    editor_.SetLoopContinue(chosen.value);
  } else {
    editor_.SetLoopMode(chosen.value);
  }
  if (was != chosen.value && traits_.loopControlsPatchStored) OnLoopChanged(SelectedMacro());
}

void MacroShell::OpenMenu(const kit::TNotifyUI& msg) {
  kit::CWindowWnd* owner = host_.ShellOwner();
  if (Recording() || owner == nullptr) return;
  ShowMacroMenu(msg.sender, owner->ClientToScreen(msg.mouse), layout_.disabledMenuItems);
}

void MacroShell::Trace(const kit::TNotifyUI& msg) const {
  if (trace_.empty() || msg.sender == nullptr) return;
  platform::OutputDebugString(CWideString::Format(trace_, msg.sender->GetName(), msg.type));
}

void MacroShell::Dispatch(kit::TNotifyUI& msg) {
  Trace(msg);
  if (msg.sender == nullptr || DispatchHostFirst(msg)) return;
  // Only the panel's own controls count; another family's of the same stem do not.
  const auto own = ownControls_.find(msg.sender->GetName().Lower());
  if (own == ownControls_.end()) return;
  const auto [role, index] = own->second;
  const CWideString& type = msg.type;
  if (type.EqualsNoCase(kit::notify::kClick)) {
    if (role == Role::DelayOption) OnDelayOption(index);
    if (role == Role::LoopOption) OnLoopOption(index);
    if (role == Role::RecordButton) {
      if (!traits_.recordClickTrace.empty()) {
        platform::OutputDebugString(CWideString::Format(traits_.recordClickTrace, msg.sender->GetName()));
      }
      if (Recording()) {
        StopRecording();
      } else {
        StartRecording();
      }
    }
    if (role == Role::AddButton) NewMacro();
    if (role == Role::DeleteButton) DeleteMacro();
  } else if (type.EqualsNoCase(kit::notify::kTextChanged)) {
    if (role == Role::DelayEdit && controls_.delayEdit != nullptr) {
      ClampEdit(controls_.delayEdit, traits_.delayEditMin, traits_.delayEditMax);
    } else if (role == Role::CountEdit && controls_.countEdit != nullptr) {
      ClampEdit(controls_.countEdit, traits_.countEditMin, traits_.countEditMax);
      // The editor holds the count even with no macro selected, for the next encoding.
      editor_.SetCount(controls_.countEdit->GetText().ToLong());
      if (traits_.loopControlsPatchStored) OnLoopChanged(SelectedMacro(), true);
    }
  } else if (type.EqualsNoCase(kit::notify::kKillFocus) || type.EqualsNoCase(kit::notify::kReturn)) {
    if (role == Role::CountEdit) FlushLoopStep();
  } else if (type.EqualsNoCase(kit::notify::kItemSelect)) {
    if (role == Role::NameList) {
      // The recording goes into the macro selected at its start: the list keeps showing it.
      if (recording_) {
        if (controls_.names != nullptr) controls_.names->SelectItemAt(recording_->nameRow);
        return;
      }
      // The count typed for the macro shown so far goes before another one is shown.
      FlushLoopStep();
      const MacroLocator selected = SelectedMacro();
      if (selected.index != -1) LoadMacroRows(selected);
    } else if (role == Role::InsertCombo) {
      // The insertion runs once the combo's own selection is handled.
      if (kit::CPaintManagerUI* manager = host_.ShellManager()) {
        manager->SendNotification(msg.sender, CWideString(kInsertNotification), 0, 0, true);
      }
    }
  } else if (type.EqualsNoCase(kInsertNotification)) {
    if (role == Role::InsertCombo) {
      if (auto* combo = dynamic_cast<kit::CComboUI*>(msg.sender)) InsertMacroRow(*combo);
    }
  } else if (type.EqualsNoCase(kit::notify::kMenu)) {
    if (role == Role::NameList || role == Role::ContentList) OpenMenu(msg);
  } else if (type.EqualsNoCase(kit::notify::kMouseEnter) || type.EqualsNoCase(kit::notify::kMouseLeave)) {
    if (role == Role::RecordButton) recorder_.SetOverRecordButton(type.EqualsNoCase(kit::notify::kMouseEnter));
  } else if (role == Role::NameList || role == Role::ContentList) {
    RunMenuEntry(type);
  }
}

bool MacroShell::RunMenuEntry(const CWideString& entry) {
  // An entry the host shows disabled is no operation of its window.
  for (const std::u16string_view disabled : layout_.disabledMenuItems) {
    if (entry.EqualsNoCase(disabled)) return false;
  }
  static constexpr std::array<MenuOperation<MacroShell>, 10> kOperations = {{
      {u"menu_Name_New", &MacroShell::NewMacro},
      {u"menu_Name_New_File", &MacroShell::NewMacroFile},
      {u"menu_Name_ChangeName", &MacroShell::RenameMacro},
      {u"menu_Name_Delete", &MacroShell::DeleteMacro},
      {u"menu_Name_Export", &MacroShell::ExportMacroList},
      {u"menu_Name_Import", &MacroShell::ImportMacroList},
      {u"menu_Name_Export_Single", &MacroShell::ExportSingleMacro},
      {u"menu_Name_Import_Single", &MacroShell::ImportSingleMacro},
      {u"menu_Content_Edit", &MacroShell::EditSelectedRow},
      {u"menu_Content_Delete", &MacroShell::DeleteSelectedRow},
  }};
  return RunMenuOperation(*this, entry, kOperations);
}

// --- Rows ----------------------------------------------------------------------

int MacroShell::SelectedRow() const {
  return controls_.content != nullptr ? controls_.content->GetCurrentSelection() : -1;
}

bool MacroShell::StillShown(const MacroLocator& at, const MacroEntryPtr& macro,
                            const std::vector<MacroRow>& rows) const {
  return SelectedMacro() == at && store_.EntryOf(at) == macro && editor_.Rows() == rows;
}

void MacroShell::CommitRows(const MacroLocator& at, const MacroEntryPtr& macro,
                            const std::optional<RowChange>& change) {
  if (!change) return;
  macro->data = editor_.Encode();
  ShowRows();
  if (controls_.content != nullptr) controls_.content->SelectItemAt(change->selection);
  SaveOrWarn(at);
  SendDeviceStep(MacroDeviceChange::Content, at, macro);
}

void MacroShell::InsertMacroRow(kit::CComboUI& combo) {
  const std::optional<InsertItem> item = InsertItemAt(combo.GetCurrentSelection());
  const MacroLocator at = SelectedMacro();
  const MacroEntryPtr macro = store_.EntryOf(at);
  if (!item || macro == nullptr) return;
  // A full macro asks nothing, and the combo keeps showing the choice.
  if (!editor_.HasRoomToInsert(*item)) return;
  const std::vector<MacroRow> rows = editor_.Rows();
  const int selectedRow = SelectedRow();
  std::optional<StepValues> answer;
  if (const std::optional<MacroEditMode> mode = InsertDialogMode(*item)) {
    // The edit area is hidden while the step is asked.
    if (controls_.editArea != nullptr) controls_.editArea->SetVisible(false);
    StepValues asked;
    if (AskValues(traits_.family, host_.ShellOwner(), *mode, asked)) answer = asked;
    if (controls_.editArea != nullptr) controls_.editArea->SetVisible(true);
  }
  // Cleared, the text kept: the next pick of the same item is a new selection.
  ForgetComboChoice(combo);
  if (!StillShown(at, macro, rows) || SelectedRow() != selectedRow) return;
  CommitRows(at, macro, editor_.Insert(selectedRow, *item, answer));
}

void MacroShell::EditSelectedRow() {
  const int row = SelectedRow();
  const MacroLocator at = SelectedMacro();
  const MacroEntryPtr macro = store_.EntryOf(at);
  // No row, or a row no editor fits: no dialog.
  const std::optional<RowEditRequest> request = editor_.EditorFor(row);
  if (macro == nullptr || !request) return;
  const std::vector<MacroRow> rows = editor_.Rows();
  StepValues answer = request->initial;
  bool confirmed = false;
  if (request->mode == MacroEditMode::MouseButton) {
    int32_t button = answer.first;
    confirmed = AskMouseButton(traits_.family, host_.ShellOwner(), button);
    answer.first = button;
  } else {
    confirmed = AskValues(traits_.family, host_.ShellOwner(), request->mode, answer);
  }
  if (!confirmed || !StillShown(at, macro, rows) || SelectedRow() != row) return;
  CommitRows(at, macro, editor_.EditRow(row, answer));
}

void MacroShell::DeleteSelectedRow() {
  CWideString confirmation;
  if (!AskText(traits_.family, host_.ShellOwner(), MacroEditMode::ConfirmDelete, confirmation)) return;
  const MacroLocator at = SelectedMacro();
  const MacroEntryPtr macro = store_.EntryOf(at);
  if (macro == nullptr) return;
  CommitRows(at, macro, editor_.DeleteRow(SelectedRow()));
}

// --- The list ------------------------------------------------------------------

void MacroShell::NewMacro() {
  CWideString name;
  if (!AskText(traits_.family, host_.ShellOwner(), MacroEditMode::Name, name)) return;
  // A new macro is on no device: its file is all there is to change.
  ShowChange(store_.NewMacro(name));
}

void MacroShell::RenameMacro() {
  const MacroLocator at = SelectedMacro();
  const MacroEntryPtr macro = store_.EntryOf(at);
  if (macro == nullptr) return;
  CWideString name = macro->name;
  if (!AskText(traits_.family, host_.ShellOwner(), MacroEditMode::Rename, name)) return;
  if (SelectedMacro() != at || store_.EntryOf(at) != macro) return;
  // Its own name, a blank or a taken one changes nothing.
  const MacroChange change = store_.RenameMacro(at, name);
  ShowChange(change);
  if (change.Changed()) SendDeviceStep(MacroDeviceChange::Renamed, at, macro);
}

void MacroShell::DeleteMacro() {
  CWideString confirmation;
  if (!AskText(traits_.family, host_.ShellOwner(), MacroEditMode::ConfirmDelete, confirmation)) return;
  const MacroChange change = store_.DeleteMacro(SelectedMacro());
  ShowChange(change);
  if (change.Changed()) SendDeviceStep(MacroDeviceChange::Removed, change.at, change.macro);
}

CWideString MacroShell::AskHexFile(bool save) const {
  platform::FileDialogRequest request;
  request.save = save;
  request.filters = {kHexFileFilter};
  request.defaultExtension = u"hex";
  return host_.ShellServices().AskFile(host_.ShellOwner(), request);
}

void MacroShell::ExportMacroList() {
  const CWideString path = AskHexFile(true);
  if (!path.IsEmpty()) store_.ExportMacroList(path);
}

void MacroShell::ImportMacroList() {
  const CWideString path = AskHexFile(false);
  // The imported macros are on no device; the device keeps what it has.
  if (!path.IsEmpty()) ShowChange(store_.ImportMacroList(path));
}

void MacroShell::ExportSingleMacro() {
  // The path comes first: with no macro selected nothing is written.
  const CWideString path = AskHexFile(true);
  if (!path.IsEmpty()) store_.ExportSingleMacro(SelectedMacro(), path);
}

void MacroShell::ImportSingleMacro() {
  const CWideString path = AskHexFile(false);
  if (!path.IsEmpty()) ShowChange(store_.ImportSingleMacro(path));
}

}  // namespace macros
