#include "macros/MacroPanel.h"

#include <algorithm>
#include <map>
#include <utility>

#include "device/FamilyRow.h"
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

constexpr std::u16string_view kNameList = u"Macro_Info_list";
constexpr std::u16string_view kContentList = u"Macro_Content_list";
constexpr std::u16string_view kDelayEdit = u"delay_edit";
constexpr std::u16string_view kCountEdit = u"circle_edit";
constexpr std::u16string_view kInsertCombo = u"macro_insert_combo";
constexpr std::u16string_view kRecordButton = u"recordButton";
constexpr std::u16string_view kEditArea = u"macro_edit_container";
constexpr std::u16string_view kAddButton = u"AddMacroButton";
constexpr std::u16string_view kDeleteButton = u"DeleteMacroButton";
// The insert combo queues this to itself once its own "itemselect" is handled.
constexpr std::u16string_view kInsertNotification = u"inset_content_data";
// The name menu's entry for a new folder file: the list panels have no files.
constexpr std::array<std::u16string_view, 1> kDisabledMenuItems = {u"menu_Name_New_File"};

CWideString LayoutOf(DeviceFamily family) {
  return u"XML\\MacroManagerFile_" + CWideString(Family(family).code) + u".xml";
}

CWideString Decimal(long value) { return CWideString::Format(u"%d", value); }

}  // namespace

MacroPanel::MacroPanel(DeviceFamily family, const pages::PanelContext& context)
    : MacroPanel(family, context, LayoutOf(family)) {}

MacroPanel::MacroPanel(DeviceFamily family, const pages::PanelContext& context, const CWideString& layout)
    : MacroPanel(family, context, layout, TraitsOf(family).panelTrace) {}

MacroPanel::MacroPanel(DeviceFamily family, const pages::PanelContext& context, const CWideString& layout,
                       std::u16string_view trace)
    : pages::SkinPanel(context, layout.Str(), !trace.empty()),
      traits_(TraitsOf(family)),
      trace_(trace),
      store_(traits_),
      editor_(traits_),
      source_(std::make_unique<MacroListSource>(store_)),
      self_(std::make_shared<MacroPanel*>(this)),
      recorder_([this](std::span<const MacroRow> rows) { OnRecordedRows(rows); }) {
  const auto own = [this](std::u16string_view stem, Role role, size_t index = 0) {
    ownControls_[Name(stem).Lower()] = {role, index};
  };
  own(kNameList, Role::NameList);
  own(kContentList, Role::ContentList);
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

// A panel that goes while it records (its page rebuilt, the program closed)
// stores nothing: the macro keeps the bytes it had.
MacroPanel::~MacroPanel() {
  EndRecording();
  *self_ = nullptr;
}

void MacroPanel::SetSource(std::unique_ptr<MacroSource> source) {
  if (source != nullptr) source_ = std::move(source);
}

CWideString MacroPanel::Name(std::u16string_view stem) const { return MacroControlName(traits_, stem); }

kit::CControlUI* MacroPanel::CreateCustomControl(const CWideString& tag) {
  if (tag.EqualsNoCase(u"MacroList")) return new MacroListUI;
  return nullptr;
}

void MacroPanel::BindControls() {
  kit::CPaintManagerUI* manager = GetManager();
  if (manager == nullptr) return;
  const auto find = [&](std::u16string_view stem) { return manager->FindControlByName(Name(stem)); };
  controls_.content = dynamic_cast<MacroListUI*>(find(kContentList));
  controls_.names = dynamic_cast<kit::CListUI*>(find(kNameList));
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
  if (auto* combo = dynamic_cast<kit::CComboUI*>(find(kInsertCombo))) {
    const kit::CControlUI* first = combo->GetItemAt(combo->GetCurrentSelection());
    const CWideString shown = combo->GetText();
    combo->SelectItemAt(-1);
    combo->SetText(shown);
    // A text id of the skin stays one: shown in the language in force.
    combo->SetResourceText(first != nullptr && first->IsResourceText());
  }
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

void MacroPanel::FillMacroList() {
  if (controls_.names != nullptr) source_->FillNames(*controls_.names);
}

MacroLocator MacroPanel::SelectedMacro() const {
  return controls_.names != nullptr ? source_->SelectedName(*controls_.names) : MacroLocator{};
}

bool MacroPanel::SaveOrWarn(const MacroLocator& at) {
  if (store_.Save(at)) return true;
  Services().Warn(Owner(), CWideString(kMacroListNotSavedText));
  return false;
}

void MacroPanel::ShowChange(const MacroChange& change) {
  if (controls_.names != nullptr) source_->ShowName(*controls_.names, change);
  if (change.kind == MacroChangeKind::Removed || change.kind == MacroChangeKind::Replaced) {
    editor_.Rows().clear();
    ShowRows();
  }
  if (change.notSaved) Services().Warn(Owner(), CWideString(kMacroListNotSavedText));
}

void MacroPanel::ShowRows() {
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

void MacroPanel::ShowLoopSettings() {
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

void MacroPanel::LoadMacroRows(const MacroLocator& at) {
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

void MacroPanel::OnLoopChanged(const MacroLocator& at, bool deviceLater) {
  // A macro being decoded sets the controls to its own settings: nothing to store.
  if (loading_) return;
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

void MacroPanel::FlushLoopStep() {
  if (!waitingLoopStep_) return;
  const WaitingStep waiting = *std::exchange(waitingLoopStep_, std::nullopt);
  SendDeviceStep(MacroDeviceChange::Content, waiting.at, waiting.macro);
}

void MacroPanel::SendDeviceStep(MacroDeviceChange change, const MacroLocator& at, const MacroEntryPtr& macro) {
  if (macro == nullptr) return;
  // A waiting count of the same macro goes with this step, unless the step
  // sends only the name; any other waits no longer.
  if (waitingLoopStep_ && waitingLoopStep_->macro == macro && change != MacroDeviceChange::Renamed) {
    waitingLoopStep_.reset();
  } else {
    FlushLoopStep();
  }
  const MacroDeviceSteps* steps = DeviceStepsOf(traits_.deviceStep);
  pages::PanelHost* host = Host();
  if (steps == nullptr || host == nullptr || GetManager() == nullptr) return;
  // Without the device the files alone change; its next arrival reads it anew.
  if (!host->DeviceConnected()) return;
  const DeviceFamily family = traits_.family;
  auto outcome = std::make_shared<MacroDeviceOutcome>();
  pages::DeviceWork work;
  work.run = [steps, family, change, macro, host, outcome] {
    *outcome = RunDeviceStep(*steps, family, change, macro);
    if (outcome->refused) host->ReportRefusedWrite([steps, family] { steps->readBack(family); }, {});
  };
  work.done = [self = std::weak_ptr<MacroPanel*>(self_), at, macro, change, outcome] {
    const auto panel = self.lock();
    if (panel != nullptr && *panel != nullptr) (*panel)->OnDeviceStepDone(at, macro, change, *outcome);
  };
  // The job reads and writes the macro and the device containers: nothing
  // here changes them until it ended.
  if (deviceJobs_++ == 0) SetEditingEnabled(false);
  pages::SendDeviceWork(GetManager(), family, std::move(work));
}

void MacroPanel::SendRemovalStep(const MacroList& macros) {
  if (macros.empty()) return;
  FlushLoopStep();
  const MacroDeviceSteps* steps = DeviceStepsOf(traits_.deviceStep);
  pages::PanelHost* host = Host();
  if (steps == nullptr || host == nullptr || GetManager() == nullptr || !host->DeviceConnected()) return;
  const DeviceFamily family = traits_.family;
  pages::DeviceWork work;
  work.run = [steps, family, macros, host] {
    if (RunRemovalStep(*steps, family, macros).refused) {
      host->ReportRefusedWrite([steps, family] { steps->readBack(family); }, {});
    }
  };
  work.done = [self = std::weak_ptr<MacroPanel*>(self_)] {
    const auto panel = self.lock();
    if (panel != nullptr && *panel != nullptr && --(*panel)->deviceJobs_ == 0) (*panel)->SetEditingEnabled(true);
  };
  if (deviceJobs_++ == 0) SetEditingEnabled(false);
  pages::SendDeviceWork(GetManager(), family, std::move(work));
}

void MacroPanel::OnDeviceStepDone(const MacroLocator& at, const MacroEntryPtr& macro, MacroDeviceChange change,
                                  const MacroDeviceOutcome& outcome) {
  if (--deviceJobs_ == 0) SetEditingEnabled(true);
  // A refused removal leaves the macro on the device: the list keeps it.
  if (change == MacroDeviceChange::Removed && outcome.stillOnDevice) ShowChange(store_.RestoreMacro(at, macro));
}

void MacroPanel::SetEditingEnabled(bool enabled) {
  // The record button too: a recording holds the main window's jobs back,
  // so none starts while one of the panel's own is still to end.
  for (kit::CControlUI* control : {controls_.editArea, static_cast<kit::CControlUI*>(controls_.names),
                                   static_cast<kit::CControlUI*>(controls_.content), controls_.addButton,
                                   controls_.deleteButton, static_cast<kit::CControlUI*>(recordControls_.button)}) {
    if (control != nullptr) control->SetEnabled(enabled);
  }
}

bool MacroPanel::ClampEdit(kit::CEditUI* edit, long min, long max) {
  const long typed = edit->GetText().ToLong();
  const long kept = std::max(std::min(typed, max), min);
  if (kept == typed) return false;
  // While the user types, this raises "textchanged" again with the kept text.
  edit->SetText(Decimal(kept));
  return true;
}

void MacroPanel::OnDelayOption(size_t option) {
  delayMode_ = static_cast<int>(option);
  if (controls_.delayEdit != nullptr) controls_.delayEdit->SetEnabled(delayMode_ == kFixedDelay);
}

void MacroPanel::OnLoopOption(size_t option) {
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
  if (was != chosen.value) OnLoopChanged(SelectedMacro());
}

void MacroPanel::OpenMenu(const kit::TNotifyUI& msg) {
  if (Recording() || Owner() == nullptr) return;
  ShowMacroMenu(msg.sender, Owner()->ClientToScreen(msg.mouse),
                newFileEntry_ ? std::span<const std::u16string_view>() : std::span(kDisabledMenuItems));
}

void MacroPanel::Trace(const kit::TNotifyUI& msg) const {
  if (trace_.empty() || msg.sender == nullptr) return;
  platform::OutputDebugString(CWideString::Format(trace_, msg.sender->GetName(), msg.type));
}

void MacroPanel::OnNotify(kit::TNotifyUI& msg) {
  Trace(msg);
  if (msg.sender == nullptr) return;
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
      OnLoopChanged(SelectedMacro(), true);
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
      if (kit::CPaintManagerUI* manager = GetManager()) {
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

bool MacroPanel::RunMenuEntry(const CWideString& entry) {
  static constexpr std::array<MenuOperation<MacroPanel>, 9> kOperations = {{
      {u"menu_Name_New", &MacroPanel::NewMacro},
      {u"menu_Name_ChangeName", &MacroPanel::RenameMacro},
      {u"menu_Name_Delete", &MacroPanel::DeleteMacro},
      {u"menu_Name_Export", &MacroPanel::ExportMacroList},
      {u"menu_Name_Import", &MacroPanel::ImportMacroList},
      {u"menu_Name_Export_Single", &MacroPanel::ExportSingleMacro},
      {u"menu_Name_Import_Single", &MacroPanel::ImportSingleMacro},
      {u"menu_Content_Edit", &MacroPanel::EditSelectedRow},
      {u"menu_Content_Delete", &MacroPanel::DeleteSelectedRow},
  }};
  return RunMenuOperation(*this, entry, kOperations);
}

// --- Rows ----------------------------------------------------------------------

int MacroPanel::SelectedRow() const {
  return controls_.content != nullptr ? controls_.content->GetCurrentSelection() : -1;
}

bool MacroPanel::StillShown(const MacroLocator& at, const MacroEntryPtr& macro,
                            const std::vector<MacroRow>& rows) const {
  return SelectedMacro() == at && store_.EntryOf(at) == macro && editor_.Rows() == rows;
}

void MacroPanel::CommitRows(const MacroLocator& at, const MacroEntryPtr& macro,
                            const std::optional<RowChange>& change) {
  if (!change) return;
  macro->data = editor_.Encode();
  ShowRows();
  if (controls_.content != nullptr) controls_.content->SelectItemAt(change->selection);
  SaveOrWarn(at);
  SendDeviceStep(MacroDeviceChange::Content, at, macro);
}

void MacroPanel::InsertMacroRow(kit::CComboUI& combo) {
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
    if (AskValues(traits_.family, Owner(), *mode, asked)) answer = asked;
    if (controls_.editArea != nullptr) controls_.editArea->SetVisible(true);
  }
  // Cleared, the text kept: the next pick of the same item is a new selection.
  const CWideString shown = combo.GetText();
  combo.SelectItemAt(-1);
  combo.SetText(shown);
  if (!StillShown(at, macro, rows) || SelectedRow() != selectedRow) return;
  CommitRows(at, macro, editor_.Insert(selectedRow, *item, answer));
}

void MacroPanel::EditSelectedRow() {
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
    confirmed = AskMouseButton(traits_.family, Owner(), button);
    answer.first = button;
  } else {
    confirmed = AskValues(traits_.family, Owner(), request->mode, answer);
  }
  if (!confirmed || !StillShown(at, macro, rows) || SelectedRow() != row) return;
  CommitRows(at, macro, editor_.EditRow(row, answer));
}

void MacroPanel::DeleteSelectedRow() {
  CWideString confirmation;
  if (!AskText(traits_.family, Owner(), MacroEditMode::ConfirmDelete, confirmation)) return;
  const MacroLocator at = SelectedMacro();
  const MacroEntryPtr macro = store_.EntryOf(at);
  if (macro == nullptr) return;
  CommitRows(at, macro, editor_.DeleteRow(SelectedRow()));
}

// --- The list ------------------------------------------------------------------

void MacroPanel::NewMacro() {
  CWideString name;
  if (!AskText(traits_.family, Owner(), MacroEditMode::Name, name)) return;
  // A new macro is on no device: its file is all there is to change.
  ShowChange(store_.NewMacro(name));
}

void MacroPanel::RenameMacro() {
  const MacroLocator at = SelectedMacro();
  const MacroEntryPtr macro = store_.EntryOf(at);
  if (macro == nullptr) return;
  CWideString name = macro->name;
  if (!AskText(traits_.family, Owner(), MacroEditMode::Rename, name)) return;
  if (SelectedMacro() != at || store_.EntryOf(at) != macro) return;
  // Its own name, a blank or a taken one changes nothing.
  const MacroChange change = store_.RenameMacro(at, name);
  ShowChange(change);
  if (change.Changed()) SendDeviceStep(MacroDeviceChange::Renamed, at, macro);
}

void MacroPanel::DeleteMacro() {
  CWideString confirmation;
  if (!AskText(traits_.family, Owner(), MacroEditMode::ConfirmDelete, confirmation)) return;
  const MacroChange change = store_.DeleteMacro(SelectedMacro());
  ShowChange(change);
  if (change.Changed()) SendDeviceStep(MacroDeviceChange::Removed, change.at, change.macro);
}

CWideString MacroPanel::AskHexFile(bool save) const {
  platform::FileDialogRequest request;
  request.save = save;
  request.filters = {kHexFileFilter};
  request.defaultExtension = u"hex";
  return Services().AskFile(Owner(), request);
}

void MacroPanel::ExportMacroList() {
  const CWideString path = AskHexFile(true);
  if (!path.IsEmpty()) store_.ExportMacroList(path);
}

void MacroPanel::ImportMacroList() {
  const CWideString path = AskHexFile(false);
  // The imported macros are on no device; the device keeps what it has.
  if (!path.IsEmpty()) ShowChange(store_.ImportMacroList(path));
}

void MacroPanel::ExportSingleMacro() {
  // The path comes first: with no macro selected nothing is written.
  const CWideString path = AskHexFile(true);
  if (!path.IsEmpty()) store_.ExportSingleMacro(SelectedMacro(), path);
}

void MacroPanel::ImportSingleMacro() {
  const CWideString path = AskHexFile(false);
  if (!path.IsEmpty()) ShowChange(store_.ImportSingleMacro(path));
}

namespace {

constexpr FaceMaker kFaces[] = {
    {DeviceFamily::T2W, &MakeFace<MacroMangerFile_T2W>},
    {DeviceFamily::T2W_Driver, &MakeFace<MacroMangerFile_T2W_Driver>},
    {DeviceFamily::N8PA, &MakeFace<MacroMangerFile_N8PA>},
    {DeviceFamily::N8PC, &MakeFace<MacroMangerFile_N8PC>},
    {DeviceFamily::N8RB, &MakeFace<MacroMangerFile_N8RB>},
};

}  // namespace

pages::SkinPanel* CreateMacroListPanel(DeviceFamily family, const pages::PanelContext& context) {
  return device::RowOf(kFaces, family).make(context);
}

}  // namespace macros
