/*
 * Finds a mouse dialog's controls by stem and family code, switches which of them show when a tab
 * is clicked, and reads back the chosen tab, list item or macro. The code here never writes
 * binding_; a derived class does that from what ChosenTab, ChosenItem and ChosenMacro return.
 * UsesMacroFolders decides between tree and list both when the macros are filled in and when the
 * choice is read, so its answer must not change while the dialog is open.
 */
#include "editors/MouseKeyEdit.h"

#include <string>
#include <utility>

#include "device/Families.h"
#include "kit/Controls.h"
#include "kit/List.h"
#include "kit/TreeView.h"

namespace editors {

using base::CWideString;

// The base class is built before family_, so the suffix comes from setup and not from Code(). The
// macro source keeps references to the two collections setup refers to, so those must outlive the
// dialog; setup itself need not.
MouseKeyEdit::MouseKeyEdit(const MouseKeyEditSetup& setup, kit::CWindowWnd* owner, ButtonBinding* binding,
                           AssignmentWarning warning, pages::PanelHost* page)
    : KeyEditBase({.capture = setup.capture,
                   .suffix = u"_" + CWideString(Family(setup.family).code),
                   .traceNotifications = setup.traceNotifications},
                  owner, std::move(warning)),
      binding_(binding),
      page_(page),
      family_(setup.family),
      macroSource_(setup.macroList, setup.macroFolderMap) {}

CWideString MouseKeyEdit::Code() const { return CWideString(Family(family_).code); }

CWideString MouseKeyEdit::ListName(std::u16string_view stem) const {
  return Name(u"result_" + std::u16string(stem) + u"_value");
}

bool MouseKeyEdit::TabSelected(std::u16string_view stem) const {
  auto* tab = dynamic_cast<kit::COptionUI*>(Find(Name(std::u16string(stem) + u"_setting")));
  return tab != nullptr && tab->IsSelected();
}

// Asks the tab controls themselves instead of remembering the last click, so a tab that is already
// selected when the dialog opens counts as chosen too.
const TabChoiceRow* MouseKeyEdit::ChosenTab() const {
  for (const TabChoiceRow& row : kTabChoices) {
    if (TabSelected(row.stem)) return &row;
  }
  return nullptr;
}

const kit::CControlUI* MouseKeyEdit::ChosenItem(std::u16string_view stem) const {
  const auto* list = dynamic_cast<kit::CListUI*>(Find(ListName(stem)));
  if (list == nullptr || list->GetCurrentSelection() < 0) return nullptr;
  return list->GetItemAt(list->GetCurrentSelection());
}

// Going through int32_t keeps negative values as 32-bit patterns: "-1" becomes 4294967295.
uint32_t MouseKeyEdit::UserValue(const kit::CControlUI& item) {
  return static_cast<uint32_t>(static_cast<int32_t>(base::WideToLong(item.GetUserData().Str())));
}

// ---------------------------------------------------------------------------
// Window

void MouseKeyEdit::FillDialog() {
  // The colours are read first because FillMacroSource passes them on to the tree's nodes; without
  // a sample node, nodeLook_ keeps its initial ones.
  if (auto* sample = dynamic_cast<kit::CTreeNodeUI*>(Find(Name(u"result_macro_value_sample")))) {
    nodeLook_.text = sample->GetItemTextColor();
    nodeLook_.selectedText = sample->GetSelectedItemTextColor();
    nodeLook_.hotText = sample->GetItemHotTextColor();
  }
  ShowCurrentValue();
  FillMacroSource();
}

void MouseKeyEdit::ShowTab(bool userDefined, bool macro, const char16_t* list) {
  auto show = [this](const CWideString& name, bool visible) {
    if (kit::CControlUI* c = Find(name)) c->SetVisible(visible);
  };
  show(Name(u"result_key_value"), userDefined);
  show(Name(u"check_layout"), userDefined);
  // The stems are compared by address, not by text, so list has to be a pointer taken from
  // kListTabs; nullptr matches none and hides them all.
  for (const char16_t* stem : kListTabs) show(ListName(stem), stem == list);
  if (macro) {
    // The other macro control keeps its state.
    show(Name(UsesMacroFolders() ? u"result_macro_folder_value" : u"result_macro_file_value"), true);
  } else {
    show(Name(u"result_macro_folder_value"), false);
    show(Name(u"result_macro_file_value"), false);
  }
}

void MouseKeyEdit::OnTabClick(const CWideString& sender) {
  auto is = [&](std::u16string_view stem) { return sender.EqualsNoCase(Name(stem).Str()); };
  if (is(u"user_defined_setting")) {
    ShowTab(true, false, nullptr);
    InstallKeyboardHook();
    return;
  }
  if (is(u"base_macro_setting")) {
    ShowTab(false, true, nullptr);
    RemoveKeyboardHook();
    return;
  }
  for (const char16_t* list : kListTabs) {
    if (is(std::u16string(list) + u"_setting")) {
      ShowTab(false, false, list);
      RemoveKeyboardHook();
      return;
    }
  }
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

// Has to take the same branch as FillMacroSource, which fills only one of the two controls.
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
