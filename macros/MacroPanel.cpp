#include "macros/MacroPanel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>

#include "kit/Combo.h"
#include "kit/Controls.h"
#include "kit/Markup.h"
#include "kit/PaintManager.h"
#include "kit/Window.h"
#include "macros/MacroByteCode.h"
#include "macros/MacroControls.h"
#include "macros/MacroListUI.h"
#include "macros/MacroMenu.h"
#include "macros/MacroRows.h"
#include "platform/DebugOutput.h"
#include "storage/DataFileManager.h"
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
// The insert combo queues this to itself once its own "itemselect" is handled.
constexpr std::u16string_view kInsertNotification = u"inset_content_data";
// What the next steps of the macro editor bring: shown, but not usable yet.
constexpr std::array<std::u16string_view, 4> kNotYetBuilt = {u"recordButton", u"AddMacroButton",
                                                             u"DeleteMacroButton", u"macro_insert_combo"};

CWideString LayoutOf(DeviceFamily family) {
  return u"XML\\MacroManagerFile_" + CWideString(Family(family).code) + u".xml";
}

CWideString Decimal(long value) { return CWideString::Format(u"%d", value); }

}  // namespace

MacroPanel::MacroPanel(DeviceFamily family, const pages::PanelContext& context)
    : pages::SkinPanel(context, LayoutOf(family).Str(), !TraitsOf(family).panelTrace.empty()),
      traits_(TraitsOf(family)),
      loopContinue_(traits_.initialLoopContinue),
      loopMode_(traits_.initialLoopMode) {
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

MacroPanel::~MacroPanel() = default;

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
  FillMacroList();
}

void MacroPanel::FillMacroList() {
  MacroListUI* names = controls_.names;
  if (names == nullptr) return;
  names->RemoveAll();
  // Names are the user's text: with the list's markup on they are escaped,
  // so "{i x}" or "<b>" shows as typed.
  const bool markup = names->IsItemMarkupEnabled();
  for (const MacroEntryPtr& entry : MacroListOf(traits_.family)) {
    auto* row = new kit::CListLabelElementUI;
    const CWideString name = entry != nullptr ? entry->name : CWideString();
    row->SetText(markup ? kit::EscapeMarkup(name) : name);
    names->Add(row);
  }
}

MacroLocator MacroPanel::SelectedMacro() const {
  return MacroLocator{.file = {}, .index = controls_.names != nullptr ? controls_.names->GetCurrentSelection() : -1};
}

MacroList* MacroPanel::ListOf(const MacroLocator& at) const {
  if (at.file.IsEmpty()) return &MacroListOf(traits_.family);
  MacroFolderMap* map = MacroFolderMapOf(traits_.family);
  if (map == nullptr) return nullptr;
  // Found by its exact key, never made by the lookup.
  const auto found = map->find(at.file);
  return found != map->end() ? &found->second : nullptr;
}

MacroEntry* MacroPanel::Find(const MacroLocator& at) const {
  MacroList* list = ListOf(at);
  if (list == nullptr || at.index < 0 || static_cast<size_t>(at.index) >= list->size()) return nullptr;
  return (*list)[static_cast<size_t>(at.index)].get();
}

bool MacroPanel::Save(const MacroLocator& at) const {
  const MacroFileRecord record = MacroFileRecord::Of(traits_.family);
  // The family's list file, or the macro's file in the family's folder.
  const bool inList = at.file.IsEmpty();
  const CWideString file = inList ? CWideString(Family(traits_.family).macroListFile) : at.file;
  return WriteMacroListFile(ListOf(at), file, true, inList ? CWideString(u"\\") : MacroSubFolder(traits_.family),
                            record.dataSize, record.nameSize);
}

void MacroPanel::ShowLoopSettings() {
  for (size_t i = 0; i < traits_.loopOptions.size(); ++i) {
    const LoopOption& option = traits_.loopOptions[i];
    kit::COptionUI* control = controls_.loopOptions[i];
    if (control == nullptr) continue;
    const int value = option.member == LoopMember::LoopContinue ? loopContinue_ : loopMode_;
    if (option.member != LoopMember::None && value == option.value) control->SetSelected(true, false);
    if (option.member == LoopMember::LoopMode && value == option.value && controls_.countEdit != nullptr) {
      controls_.countEdit->SetEnabled(option.count);
    }
  }
}

void MacroPanel::LoadMacroRows(const MacroLocator& at) {
  const MacroEntry* macro = Find(at);
  MacroListUI* content = controls_.content;
  if (macro == nullptr || content == nullptr) return;
  const bool wasLoading = std::exchange(loading_, true);
  content->ClearNodes();
  if (!macro->data.empty()) {
    const DecodedMacro decoded = DecodeMacroBytes(traits_, macro->data);
    const std::vector<RowLook> looks = DescribeDecodedRows(traits_, decoded.rows);
    for (size_t i = 0; i < decoded.rows.size() && i < looks.size(); ++i) {
      MacroNode* row = content->AddNode(ContentRowText(traits_.iconStrip, looks[i].icon, looks[i].caption));
      row->rowCode = decoded.rows[i].code;
      row->rowValue = decoded.rows[i].value;
    }
    // Settings the bytes do not carry stay as the window has them.
    if (decoded.loopContinue) loopContinue_ = *decoded.loopContinue;
    if (decoded.loopMode) loopMode_ = *decoded.loopMode;
    if (decoded.count && controls_.countEdit != nullptr) controls_.countEdit->SetText(Decimal(*decoded.count));
    ShowLoopSettings();
  }
  loading_ = wasLoading;
}

void MacroPanel::OnLoopChanged(const MacroLocator& at) {
  // A macro being decoded sets the controls to its own settings: nothing to store.
  if (loading_) return;
  MacroEntry* macro = Find(at);
  if (macro == nullptr) return;
  LoopSettings loop{.loopMode = loopMode_, .loopContinue = loopContinue_, .count = 1};
  if (controls_.countEdit != nullptr) {
    loop.count = static_cast<int>(
        std::clamp(controls_.countEdit->GetText().ToLong(), traits_.countEditMin, traits_.countEditMax));
  }
  std::optional<std::vector<uint8_t>> patched = PatchMacroLoop(traits_, macro->data, loop);
  // One change, one write: bytes left alone or already so are not saved again.
  if (!patched || *patched == macro->data) return;
  macro->data = std::move(*patched);
  if (!Save(at)) Services().Warn(Owner(), CWideString(kMacroListNotSavedText));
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
  int& member = chosen.member == LoopMember::LoopContinue ? loopContinue_ : loopMode_;
  if (chosen.member == LoopMember::LoopMode && controls_.countEdit != nullptr) {
    controls_.countEdit->SetEnabled(chosen.count);
  }
  if (std::exchange(member, chosen.value) != chosen.value) OnLoopChanged(SelectedMacro());
}

void MacroPanel::OpenMenu(const kit::TNotifyUI& msg) {
  if (recordState_ != 0 || Owner() == nullptr) return;
  // Every entry's operation is still to come: the menu shows them disabled.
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
  } else if (type.EqualsNoCase(kit::notify::kTextChanged)) {
    if (role == Role::DelayEdit && controls_.delayEdit != nullptr) {
      ClampEdit(controls_.delayEdit, traits_.delayEditMin, traits_.delayEditMax);
    } else if (role == Role::CountEdit && controls_.countEdit != nullptr) {
      ClampEdit(controls_.countEdit, traits_.countEditMin, traits_.countEditMax);
      OnLoopChanged(SelectedMacro());
    }
  } else if (type.EqualsNoCase(kit::notify::kItemSelect)) {
    if (role == Role::NameList) {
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
    if (role == Role::RecordButton) overRecordButton_ = type.EqualsNoCase(kit::notify::kMouseEnter);
  }
  // The record and add/delete buttons, the menu items and the queued
  // insertion belong to operations still to come: nothing happens for them.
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
