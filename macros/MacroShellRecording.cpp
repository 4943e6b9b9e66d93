// The macro shell's record button: a recording from its start to its stop,
// the controls it holds back meanwhile, and the storing of what it took.

#include <algorithm>
#include <functional>
#include <utility>

#include "kit/Combo.h"
#include "kit/Container.h"
#include "kit/Controls.h"
#include "kit/PaintManager.h"
#include "macros/MacroByteCode.h"
#include "macros/MacroListUI.h"
#include "macros/MacroShell.h"
#include "macros/MacroRows.h"

namespace macros {

namespace {

constexpr std::u16string_view kRecordButton = u"recordButton";
// The record button's text while recording and while not.
constexpr std::u16string_view kRecordingText = u"*043";
constexpr std::u16string_view kIdleText = u"*042";

}  // namespace

void MacroShell::BindRecordControls() {
  recordControls_.button = dynamic_cast<kit::CButtonUI*>(Find(kRecordButton));
  recordControls_.held.clear();
  for (const std::u16string_view stem : layout_.heldWhileRecording) {
    if (kit::CControlUI* control = Find(stem)) recordControls_.held.push_back(control);
  }
}

void MacroShell::StartRecording() {
  if (Recording()) return;
  // A count typed for the macro shown goes first; a recording waits for the
  // shell's device jobs, as its record button does.
  FlushLoopStep();
  if (DeviceJobsRunning() > 0) return;
  const MacroLocator at = SelectedMacro();
  const MacroEntryPtr macro = store_.EntryOf(at);
  if (macro == nullptr) return;
  RunningRecording recording;
  recording.at = at;
  recording.macro = macro;
  if (controls_.names != nullptr) recording.nameRow = controls_.names->GetCurrentSelection();

  ShowRecordButton(true);
  // A recording replaces the macro's rows; it never adds to them.
  editor_.Rows().clear();
  ShowRows();
  DisableEditLayout(recording);
  // Keys typed while recording go to the content list, not into a field.
  if (controls_.content != nullptr) controls_.content->SetFocus();

  input::RecordingStart start;
  start.rules = traits_.RecordingRulesOf(WindowKind(), editor_.Loop().loopMode, traits_.insertRoom);
  start.encodedSize = [&traits = traits_, loop = editor_.Loop()](std::span<const MacroRow> rows) {
    return EncodedSize(traits, rows, loop);
  };
  start.delayMode = static_cast<input::RecordedDelayMode>(delayMode_);
  // A fixed delay below zero would encode as a long one.
  start.delayField = controls_.delayEdit != nullptr ? std::max(0L, controls_.delayEdit->GetText().ToLong()) : 0;
  recording_ = std::move(recording);
  recorder_.Start(std::move(start));
  // The host's main window may hold device changes and jobs back until the stop.
  host_.OnShellRecording(true);
}

void MacroShell::StopRecording() {
  if (!recording_) return;
  const RunningRecording recording = *recording_;
  std::optional<input::RecordingStop> stop = EndRecording();
  ShowRecordButton(false);
  EnableEditLayout(recording);
  if (!stop) return;

  // The macro the recording started on, where it was then; a macro gone
  // since keeps nothing of it.
  const MacroEntryPtr macro = store_.EntryOf(recording.at);
  if (macro == nullptr || macro != recording.macro) {
    editor_.Rows().clear();
    ShowRows();
    return;
  }
  editor_.Rows() = std::move(stop->rows);
  macro->data = editor_.Encode();
  SaveOrWarn(recording.at);
  // Presses taken out: the list shows exactly what was stored.
  if (!stop->balanced) LoadMacroRows(recording.at);
  SendDeviceStep(MacroDeviceChange::Content, recording.at, macro);
}

std::optional<input::RecordingStop> MacroShell::EndRecording() {
  if (!recording_) return std::nullopt;
  recording_.reset();
  // The hooks go first: nothing is recorded once the main window hears of the stop.
  std::optional<input::RecordingStop> stop = recorder_.Stop();
  host_.OnShellRecording(false);
  return stop;
}

void MacroShell::OnRecordedRows(std::span<const MacroRow> rows) {
  std::vector<MacroRow>& shown = editor_.Rows();
  shown.insert(shown.end(), rows.begin(), rows.end());
  MacroListUI* content = controls_.content;
  if (content == nullptr) return;
  const std::vector<RowLook> looks = DescribeDecodedRows(traits_, rows, modifierCaptions_);
  TraceRecordedRows(rows, looks);
  for (size_t i = 0; i < rows.size() && i < looks.size(); ++i) {
    MacroNode* node = content->AddNode(ContentRowText(traits_.iconStrip, looks[i].icon, looks[i].caption));
    if (node == nullptr) continue;
    node->rowCode = rows[i].code;
    node->rowValue = rows[i].value;
  }
  if (content->GetCount() > 0) content->EnsureVisible(content->GetCount() - 1);
}

void MacroShell::ShowRecordButton(bool recording) {
  kit::CButtonUI* button = recordControls_.button;
  if (button == nullptr) return;
  const base::CWideString image(recording ? traits_.recordImage : traits_.idleRecordImage);
  button->SetNormalImage(image);
  button->SetHotImage(image);
  button->SetPushedImage(image);
  button->SetText(base::CWideString(recording ? kRecordingText : kIdleText));
}

void MacroShell::DisableEditLayout(RunningRecording& recording) {
  const auto hold = [&recording](kit::CControlUI* control) {
    if (control == nullptr) return;
    // A control inside another held one is held once, with its own state.
    for (const auto& [held, enabled] : recording.disabled) {
      if (held == control) return;
    }
    recording.disabled.emplace_back(control, control->IsEnabled());
    control->SetEnabled(false);
  };
  // The layout's own state keeps its controls from the user; theirs draws
  // them disabled. A combo's items are its own: it draws them as it is.
  const std::function<void(kit::CControlUI*)> holdTree = [&](kit::CControlUI* control) {
    hold(control);
    auto* container = dynamic_cast<kit::CContainerUI*>(control);
    if (container == nullptr || dynamic_cast<kit::CComboUI*>(control) != nullptr) return;
    for (int i = 0; i < container->GetCount(); ++i) holdTree(container->GetItemAt(i));
  };
  for (kit::CControlUI* control : recordControls_.held) holdTree(control);
}

void MacroShell::EnableEditLayout(const RunningRecording& recording) {
  for (const auto& [control, enabled] : recording.disabled) control->SetEnabled(enabled);
}

}  // namespace macros
