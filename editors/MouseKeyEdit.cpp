#include "editors/MouseKeyEdit.h"

#include <string>
#include <utility>

#include "base/TextResources.h"
#include "device/Families.h"
#include "kit/Controls.h"
#include "kit/List.h"
#include "kit/TreeView.h"
#include "pages/DevicePage.h"
#include "platform/DebugOutput.h"

namespace editors {

using base::CWideString;

MouseKeyEdit::MouseKeyEdit(const MouseKeyEditSetup& setup, kit::CWindowWnd* owner, ButtonBinding* binding,
                           AssignmentWarning warning, pages::PanelHost* page)
    : owner_(owner),
      binding_(binding),
      page_(page),
      family_(setup.family),
      traceNotifications_(setup.traceNotifications),
      warning_(std::move(warning)),
      capture_(setup.capture, [this] { return ModifierBits(); },
               [this](const input::CapturedKey& key) { ShowCapture(key); }),
      macroSource_(setup.macroList, setup.macroFolderMap) {}

MouseKeyEdit::~MouseKeyEdit() { RemoveKeyboardHook(); }

CWideString MouseKeyEdit::Code() const { return CWideString(Family(family_).code); }

CWideString MouseKeyEdit::GetWindowClassName() const { return u"KeyEdit_" + Code(); }

CWideString MouseKeyEdit::GetSkinFileName() const { return u"XML\\KeyEdit_" + Code() + u".xml"; }

CWideString MouseKeyEdit::Name(std::u16string_view stem) const { return pages::FamilyControlName(family_, stem); }

CWideString MouseKeyEdit::ListName(std::u16string_view stem) const {
  return Name(u"result_" + std::u16string(stem) + u"_value");
}

kit::CControlUI* MouseKeyEdit::Find(const CWideString& name) const { return paintManager_.FindControlByName(name); }

bool MouseKeyEdit::TabSelected(std::u16string_view stem) const {
  auto* tab = dynamic_cast<kit::COptionUI*>(Find(Name(std::u16string(stem) + u"_setting")));
  return tab != nullptr && tab->IsSelected();
}

const kit::CControlUI* MouseKeyEdit::ChosenItem(std::u16string_view stem) const {
  const auto* list = dynamic_cast<kit::CListUI*>(Find(ListName(stem)));
  if (list == nullptr || list->GetCurrentSelection() < 0) return nullptr;
  return list->GetItemAt(list->GetCurrentSelection());
}

uint32_t MouseKeyEdit::UserValue(const kit::CControlUI& item) {
  return static_cast<uint32_t>(static_cast<int32_t>(base::WideToLong(item.GetUserData().Str())));
}

bool MouseKeyEdit::EditAssignment() {
  const kit::HWND parent = owner_ != nullptr ? owner_->GetWindowHandle() : 0;
  Create(parent, WindowText(), kit::WS_POPUP, kit::WS_EX_TOOLWINDOW, 0, 0, kit::CW_USEDEFAULT, kit::CW_USEDEFAULT);
  const int result = RunModal();
  const bool applied = result == 1 && ApplyAssignment();
  delete this;
  return applied;
}

void MouseKeyEdit::Warn(std::u16string_view textId) const {
  if (warning_) warning_(owner_, base::CTextResources::LookupText(CWideString(textId)));
}

// ---------------------------------------------------------------------------
// Window

void MouseKeyEdit::CentreOnOwner(kit::Size size) {
  ResizeClient(size);
  // The owner's window owns the dialog, so the kit centres over it.
  CenterWindow();
}

void MouseKeyEdit::OnWindowReady() {
  CentreOnOwner(paintManager_.GetInitialSize());
  if (auto* sample = dynamic_cast<kit::CTreeNodeUI*>(Find(Name(u"result_macro_value_sample")))) {
    nodeLook_.text = sample->GetItemTextColor();
    nodeLook_.selectedText = sample->GetSelectedItemTextColor();
    nodeLook_.hotText = sample->GetItemHotTextColor();
  }
  ShowCurrentValue();
  FillMacroSource();
  if (kit::CPaintManagerUI::ScaleForWideScreen()) CentreOnOwner(GetClientSize());
}

void MouseKeyEdit::ShowTab(bool userDefined, bool macro, const char16_t* list) {
  auto show = [this](const CWideString& name, bool visible) {
    if (kit::CControlUI* c = Find(name)) c->SetVisible(visible);
  };
  show(Name(u"result_key_value"), userDefined);
  show(Name(u"check_layout"), userDefined);
  for (const char16_t* stem : kListTabs) show(ListName(stem), stem == list);
  if (macro) {
    // The other macro control keeps its state.
    show(Name(UsesMacroFolders() ? u"result_macro_folder_value" : u"result_macro_file_value"), true);
  } else {
    show(Name(u"result_macro_folder_value"), false);
    show(Name(u"result_macro_file_value"), false);
  }
}

void MouseKeyEdit::OnNotify(kit::TNotifyUI& msg) {
  const CWideString sender = msg.sender != nullptr ? msg.sender->GetName() : CWideString();
  if (traceNotifications_) platform::OutputDebugString(sender + u"-" + msg.type + u";");
  if (!msg.type.EqualsNoCase(kit::notify::kClick)) return;
  auto is = [&](std::u16string_view stem) { return sender.EqualsNoCase(Name(stem).Str()); };

  if (is(u"btn_ok")) {
    Close(1);
  } else if (is(u"btn_cancel") || is(u"btn_colse")) {
    Close(2);
  } else if (is(u"btn_reset")) {
    RemoveKeyboardHook();
    Close(1);
  } else if (is(u"user_defined_setting")) {
    ShowTab(true, false, nullptr);
    InstallKeyboardHook();
  } else if (is(u"base_macro_setting")) {
    ShowTab(false, true, nullptr);
    RemoveKeyboardHook();
  } else if (is(u"ctrl_check") || is(u"alt_check") || is(u"shift_check") || is(u"win_check")) {
    const auto* box = dynamic_cast<kit::CCheckBoxUI*>(msg.sender);
    const CWideString name = is(u"ctrl_check") ? u"Ctrl" : is(u"alt_check") ? u"Alt" : is(u"shift_check") ? u"Shift" : u"Win";
    ToggleModifierText(name, box != nullptr && box->IsChecked());
  } else {
    for (const char16_t* list : kListTabs) {
      if (is(std::u16string(list) + u"_setting")) {
        ShowTab(false, false, list);
        RemoveKeyboardHook();
        break;
      }
    }
  }
  paintManager_.NeedUpdate();
}

// ---------------------------------------------------------------------------
// Key capture and the modifier boxes

bool MouseKeyEdit::OnDialogKey(char16_t key) { return !capture_.Installed() && WindowImplBase::OnDialogKey(key); }

uint32_t MouseKeyEdit::ModifierBits() const {
  const std::pair<const char16_t*, uint32_t> boxes[] = {
      {u"ctrl_check", input::kModifierCtrl}, {u"shift_check", input::kModifierShift},
      {u"alt_check", input::kModifierAlt},   {u"win_check", input::kModifierWin}};
  uint32_t bits = 0;
  for (const auto& [stem, bit] : boxes) {
    const auto* box = dynamic_cast<kit::CCheckBoxUI*>(Find(Name(stem)));
    if (box != nullptr && box->IsChecked()) bits |= bit;
  }
  return bits;
}

void MouseKeyEdit::ShowCapture(const input::CapturedKey& key) {
  if (kit::CControlUI* text = Find(Name(u"result_key_value"))) text->SetText(key.text);
}

void MouseKeyEdit::ToggleModifierText(const CWideString& name, bool wasChecked) {
  kit::CControlUI* control = Find(Name(u"result_key_value"));
  if (control == nullptr) return;
  CWideString text = control->GetText();
  if (!wasChecked) {
    text = text.IsEmpty() ? name : name + u"+" + text;
  } else if (const CWideString withPlus = name + u"+"; text.Contains(withPlus.Str())) {
    text.Replace(withPlus.Str(), u"");
  } else {
    text.Replace(name.Str(), u"");
  }
  control->SetText(text);
}

// ---------------------------------------------------------------------------
// Macros

void MouseKeyEdit::FillMacroSource() {
  if (UsesMacroFolders()) {
    auto* tree = dynamic_cast<kit::CTreeViewUI*>(Find(Name(u"result_macro_folder_value")));
    nodeLook_.fileStyle = paintManager_.LookupStyle(u"filename_folder_style");
    nodeLook_.macroStyle = paintManager_.LookupStyle(u"macroname_folder_style");
    if (tree != nullptr) macroSource_.FillFolders(*tree, nodeLook_);
    return;
  }
  if (auto* list = dynamic_cast<kit::CListUI*>(Find(Name(u"result_macro_file_value")))) macroSource_.FillList(*list);
}

MacroEntryPtr MouseKeyEdit::ChosenMacro() const {
  if (UsesMacroFolders()) {
    const auto* tree = dynamic_cast<kit::CTreeViewUI*>(Find(Name(u"result_macro_folder_value")));
    return tree != nullptr ? macroSource_.ChosenInFolders(*tree) : nullptr;
  }
  const auto* list = dynamic_cast<kit::CListUI*>(Find(Name(u"result_macro_file_value")));
  return list != nullptr ? macroSource_.ChosenInList(*list) : nullptr;
}

kit::CPaintManagerUI* MouseKeyEdit::OwnerManager() const {
  auto* window = dynamic_cast<kit::WindowImplBase*>(owner_);
  return window != nullptr ? &window->GetPaintManager() : nullptr;
}

}  // namespace editors
