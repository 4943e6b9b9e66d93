#include "macros/MacroPanel.h"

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
#include "macros/MacroRows.h"
#include "platform/DebugOutput.h"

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
// The insert combo queues this to itself once its own "itemselect" is handled.
constexpr std::u16string_view kInsertNotification = u"inset_content_data";
// Controls of operations the panel does not serve: shown, but disabled.
constexpr std::array<std::u16string_view, 3> kNotYetBuilt = {u"AddMacroButton", u"DeleteMacroButton",
                                                             u"macro_insert_combo"};

CWideString LayoutOf(DeviceFamily family) {
  return u"XML\\MacroManagerFile_" + CWideString(Family(family).code) + u".xml";
}

CWideString Decimal(long value) { return CWideString::Format(u"%d", value); }

}  // namespace

MacroPanel::MacroPanel(DeviceFamily family, const pages::PanelContext& context)
    : MacroPanel(family, context, LayoutOf(family)) {}

MacroPanel::MacroPanel(DeviceFamily family, const pages::PanelContext& context, const CWideString& layout)
    : pages::SkinPanel(context, layout.Str(), !TraitsOf(family).panelTrace.empty()),
      traits_(TraitsOf(family)),
      store_(traits_),
      editor_(traits_),
      source_(std::make_unique<MacroListSource>(store_)),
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
  for (size_t i = 0; i < kDelayOptions.size(); ++i) own(kDelayOptions[i], Role::DelayOption, i);
  for (size_t i = 0; i < traits_.loopOptions.size(); ++i) {
    if (!traits_.loopOptions[i].control.empty()) own(traits_.loopOptions[i].control, Role::LoopOption, i);
  }
}

// A panel that goes while it records (its page rebuilt, the program closed)
// stores nothing: the macro keeps the bytes it had.
MacroPanel::~MacroPanel() { EndRecording(); }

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
  controls_.names = dynamic_cast<MacroListUI*>(find(kNameList));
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
  for (std::u16string_view stem : kNotYetBuilt) {
    if (kit::CControlUI* control = find(stem)) control->SetEnabled(false);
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
  if (controls_.names != nullptr) source_->Fill(*controls_.names);
}

MacroLocator MacroPanel::SelectedMacro() const {
  return controls_.names != nullptr ? source_->Selected(*controls_.names) : MacroLocator{};
}

bool MacroPanel::SaveOrWarn(const MacroLocator& at) {
  if (store_.Save(at)) return true;
  Services().Warn(Owner(), CWideString(kMacroListNotSavedText));
  return false;
}

void MacroPanel::ShowChange(const MacroChange& change) {
  if (controls_.names != nullptr) source_->Show(*controls_.names, change);
  if (change.kind == MacroChangeKind::Removed) {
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
  const std::vector<RowLook> looks = editor_.Describe();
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

void MacroPanel::OnLoopChanged(const MacroLocator& at) {
  // A macro being decoded sets the controls to its own settings: nothing to store.
  if (loading_) return;
  MacroEntry* macro = store_.Find(at);
  if (macro == nullptr) return;
  if (controls_.countEdit != nullptr) editor_.SetCount(controls_.countEdit->GetText().ToLong());
  std::optional<std::vector<uint8_t>> patched = editor_.PatchLoop(macro->data);
  // One change, one write: bytes left alone or already so are not saved again.
  if (!patched || *patched == macro->data) return;
  macro->data = std::move(*patched);
  SaveOrWarn(at);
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
  // The panel serves none of the menu's entries: it shows them disabled.
  ShowMacroMenu(msg.sender, Owner()->ClientToScreen(msg.mouse), kMacroMenuItems);
}

void MacroPanel::Trace(const kit::TNotifyUI& msg) const {
  if (traits_.panelTrace.empty() || msg.sender == nullptr) return;
  platform::OutputDebugString(CWideString::Format(traits_.panelTrace, msg.sender->GetName(), msg.type));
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
      if (Recording()) {
        StopRecording();
      } else {
        StartRecording();
      }
    }
  } else if (type.EqualsNoCase(kit::notify::kTextChanged)) {
    if (role == Role::DelayEdit && controls_.delayEdit != nullptr) {
      ClampEdit(controls_.delayEdit, traits_.delayEditMin, traits_.delayEditMax);
    } else if (role == Role::CountEdit && controls_.countEdit != nullptr) {
      ClampEdit(controls_.countEdit, traits_.countEditMin, traits_.countEditMax);
      // The editor holds the count even with no macro selected, for the next encoding.
      editor_.SetCount(controls_.countEdit->GetText().ToLong());
      OnLoopChanged(SelectedMacro());
    }
  } else if (type.EqualsNoCase(kit::notify::kItemSelect)) {
    if (role == Role::NameList) {
      // The recording goes into the macro selected at its start: the list keeps showing it.
      if (recording_) {
        if (controls_.names != nullptr) controls_.names->SelectItemAt(recording_->nameRow);
        return;
      }
      const MacroLocator selected = SelectedMacro();
      if (selected.index != -1) LoadMacroRows(selected);
    } else if (role == Role::InsertCombo) {
      // The insertion runs once the combo's own selection is handled.
      if (kit::CPaintManagerUI* manager = GetManager()) {
        manager->SendNotification(msg.sender, CWideString(kInsertNotification), 0, 0, true);
      }
    }
  } else if (type.EqualsNoCase(kit::notify::kMenu)) {
    if (role == Role::NameList || role == Role::ContentList) OpenMenu(msg);
  } else if (type.EqualsNoCase(kit::notify::kMouseEnter) || type.EqualsNoCase(kit::notify::kMouseLeave)) {
    if (role == Role::RecordButton) recorder_.SetOverRecordButton(type.EqualsNoCase(kit::notify::kMouseEnter));
  }
  // The add and delete buttons, the menu items and the queued insertion are
  // served by no operation of this panel.
}

namespace {

template <class Face>
pages::SkinPanel* Make(const pages::PanelContext& context) {
  return new Face(context);
}

struct FaceMaker {
  DeviceFamily family;
  pages::SkinPanel* (*make)(const pages::PanelContext&);
};
constexpr FaceMaker kFaces[] = {
    {DeviceFamily::T2W, &Make<MacroMangerFile_T2W>},   {DeviceFamily::T2W_Driver, &Make<MacroMangerFile_T2W_Driver>},
    {DeviceFamily::N8PA, &Make<MacroMangerFile_N8PA>}, {DeviceFamily::N8PC, &Make<MacroMangerFile_N8PC>},
    {DeviceFamily::N8RB, &Make<MacroMangerFile_N8RB>},
};

}  // namespace

pages::SkinPanel* CreateMacroListPanel(DeviceFamily family, const pages::PanelContext& context) {
  for (const FaceMaker& face : kFaces) {
    if (face.family == family) return face.make(context);
  }
  std::fprintf(stderr, "family %d has no macro list panel\n", static_cast<int>(family));
  std::abort();
}

}  // namespace macros
