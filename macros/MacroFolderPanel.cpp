/*
 * Runs a macro window whose list is a tree of files with macros inside, on top of the shared macro
 * panel. A selection with index -1 stands for a file, and any other index for a macro, which is
 * what rename and delete branch on. File operations go to the store first, then to the tree, and a
 * deletion finally to the device. For families that have the controls, the panel also keeps a
 * random time, read from the device and sent back as a write request when the user changes it.
 */
#include "macros/MacroFolderPanel.h"

#include <algorithm>
#include <utility>

#include "device/FamilyRow.h"
#include "kit/Controls.h"
#include "kit/PaintManager.h"
#include "macros/MacroByteCode.h"
#include "macros/MacroStepDialog.h"
#include "platform/DebugOutput.h"
#include "pages/DevicePage.h"

namespace macros {

namespace {

using base::CWideString;

constexpr std::u16string_view kTree = u"Macro_Info_list";
constexpr std::u16string_view kSampleNode = u"Macro_Info_list_sample";
constexpr std::u16string_view kFileStyle = u"filename_folder_style";
constexpr std::u16string_view kMacroStyle = u"macroname_folder_style";
// The random time the mouse gets when the user ticks the box, and the bounds of a typed one.
constexpr int kRandomTimeOn = 10;
// Typed values stay within 1 to 255; 0 is left for the off state, which only the check box writes.
constexpr long kRandomTimeMin = 1;
constexpr long kRandomTimeMax = 255;

CWideString LayoutOf(DeviceFamily family) {
  return u"XML\\MacroManagerFolder_" + CWideString(Family(family).code) + u".xml";
}

}  // namespace

MacroFolderPanel::MacroFolderPanel(DeviceFamily family, const pages::PanelContext& context)
    : MacroPanel(family, context, LayoutOf(family), TraitsOf(family).folder.trace) {
  // The raw pointer is taken before the move, because SetSource takes over ownership. The panel
  // keeps using folder_ for the tree's own calls, so it is valid only as long as that source stays
  // in place.
  auto source = std::make_unique<MacroFolderSource>(Store(), Traits().folder.folderButtons);
  folder_ = source.get();
  SetSource(std::move(source));
  SetMenuEntriesEnabled(true);
  SetModifierCaptions(Traits().folder.languageModifiers ? ModifierCaptions::Language : ModifierCaptions::Fixed);
  // Replaces the start value the editor took from the family's general traits; the folder window
  // has its own.
  Editor().SetLoopContinue(Traits().folder.initialLoopContinue);
}

// Null both when there is no names control and when that control is not a tree, so callers have to
// test it.
kit::CTreeViewUI* MacroFolderPanel::Tree() const {
  kit::CListUI* names = NamesControl();
  return names != nullptr ? names->As<kit::CTreeViewUI>() : nullptr;
}

void MacroFolderPanel::TakeLook() {
  kit::CPaintManagerUI* manager = GetManager();
  if (manager == nullptr) return;
  kit::MacroTreeLook look;
  // The text colours are copied from a sample node in the layout. Without that node the look keeps
  // its default colours, while the two styles are still looked up.
  if (auto* sample = dynamic_cast<kit::CTreeNodeUI*>(manager->FindControlByName(Name(kSampleNode)))) {
    look.text = sample->GetItemTextColor();
    look.selectedText = sample->GetSelectedItemTextColor();
    look.hotText = sample->GetItemHotTextColor();
  }
  // The styles sit in the main window's skin, not in the panel's layout.
  look.fileStyle = manager->LookupStyle(CWideString(kFileStyle));
  look.macroStyle = manager->LookupStyle(CWideString(kMacroStyle));
  folder_->SetLook(look);
}

void MacroFolderPanel::BindControls() {
  TakeLook();
  // Families whose traits name no check box skip the lookup, and both pointers stay unset. Later
  // code therefore tests each of them before use.
  if (kit::CPaintManagerUI* manager = GetManager(); manager != nullptr && !Traits().folder.randomTimeCheck.empty()) {
    randomCheck_ = dynamic_cast<kit::CCheckBoxUI*>(manager->FindControlByName(Name(Traits().folder.randomTimeCheck)));
    randomEdit_ = dynamic_cast<kit::CEditUI*>(manager->FindControlByName(Name(Traits().folder.randomTimeEdit)));
  }
  MacroPanel::BindControls();
}

void MacroFolderPanel::TraceRecordedRows(std::span<const MacroRow> rows, const std::vector<RowLook>& looks) const {
  const FolderPanelTraits& folder = Traits().folder;
  if (folder.buttonPressTrace.empty() && folder.buttonReleaseTrace.empty()) return;
  // Stops at the shorter of the two lists, since each caption is matched to its row by position
  // alone.
  for (size_t i = 0; i < rows.size() && i < looks.size(); ++i) {
    if (IsButtonPressCode(rows[i].code)) platform::OutputDebugString(looks[i].caption + folder.buttonPressTrace);
    if (IsButtonReleaseCode(rows[i].code)) platform::OutputDebugString(looks[i].caption + folder.buttonReleaseTrace);
  }
}

bool MacroFolderPanel::OwnControl(const kit::TNotifyUI& msg, std::u16string_view stem) const {
  return msg.sender != nullptr && msg.sender->GetName().EqualsNoCase(Name(stem));
}

// Takes the folder changes of the tree and the random time controls' notifications, and answers
// true for them. Anything else gets false. The edit's notifications are claimed even when nothing
// is done with them.
bool MacroFolderPanel::DispatchHostFirst(kit::TNotifyUI& msg) {
  const CWideString& type = msg.type;
  if (OwnControl(msg, kTree) && type.EqualsNoCase(kit::notify::kUpdateMacroName)) {
    if (kit::CTreeViewUI* tree = Tree()) folder_->OnFolderChanged(*tree, static_cast<int>(msg.wParam));
    return true;
  }
  if (randomCheck_ != nullptr && msg.sender == randomCheck_ && type.EqualsNoCase(kit::notify::kSelectChanged)) {
    OnRandomTimeCheck();
    return true;
  }
  if (randomEdit_ != nullptr && msg.sender == randomEdit_) {
    if (type.EqualsNoCase(kit::notify::kTextChanged)) {
      const long typed = randomEdit_->GetText().ToLong();
      // Typing 300 leaves 255 in the field, and a typed 0 becomes 1. The text is set again only
      // when it differs, so a notification raised by that very call would find the number in range
      // and stop there.
      const long kept = std::clamp(typed, kRandomTimeMin, kRandomTimeMax);
      if (kept != typed) randomEdit_->SetText(CWideString::Format(u"%d", kept));
      // Typing only marks the value as pending; the write waits for Return or the loss of focus,
      // so half-typed numbers are not sent.
      randomTyped_ = true;
    } else if (type.EqualsNoCase(kit::notify::kKillFocus) || type.EqualsNoCase(kit::notify::kReturn)) {
      SendRandomTime();
    }
    return true;
  }
  return false;
}

void MacroFolderPanel::ShowFileChange(const MacroFileChange& change) {
  if (kit::CListUI* names = NamesControl()) folder_->ShowFile(*names, change);
  // The rows shown may have been the removed file's: whatever the tree
  // selects after the removal, the content list ends empty.
  if (change.kind == MacroChangeKind::Removed) {
    // The rows live in the editor and the list is only their view, so they are cleared first and
    // shown afterwards.
    Editor().Rows().clear();
    ShowRows();
  }
  if (change.notSaved) Services().Warn(Owner(), CWideString(kMacroListNotSavedText));
}

// --- Files and macros ----------------------------------------------------------

void MacroFolderPanel::NewMacroFile() {
  CWideString name;
  // A cancelled dialog ends here, before the store is touched.
  if (!AskText(Traits().family, Owner(), MacroEditMode::Name, name)) return;
  ShowFileChange(Store().NewMacroFile(name));
}

void MacroFolderPanel::NewMacro() {
  const CWideString file = SelectedMacro().file;
  if (file.IsEmpty()) return;
  CWideString name;
  if (!AskText(Traits().family, Owner(), MacroEditMode::Name, name)) return;
  // The file may have gone while the dialog was open: a lookup makes none.
  if (Store().ListOf({.file = file, .index = -1}) == nullptr) return;
  ShowChange(Store().NewMacro(name, file));
}

void MacroFolderPanel::RenameSelected() {
  const MacroLocator at = SelectedMacro();
  if (at.file.IsEmpty()) return;
  // A macro is selected, not a file, so the shared panel's rename does the work.
  if (at.index != -1) {
    MacroShell::RenameMacro();
    return;
  }
  // The dialog starts with the name without its ending, while the store is still given the full
  // at.file to find the file.
  CWideString name = WithoutFinalHex(at.file);
  if (!AskText(Traits().family, Owner(), MacroEditMode::Rename, name)) return;
  // Checked again after the dialog, because the file may have gone while it was open.
  if (Store().ListOf(at) == nullptr) return;
  ShowFileChange(Store().RenameFile(at.file, name));
}

void MacroFolderPanel::DeleteSelected() {
  const MacroLocator at = SelectedMacro();
  if (at.file.IsEmpty()) return;
  if (at.index != -1) {
    MacroShell::DeleteMacro();
    return;
  }
  CWideString confirmation;
  if (!AskText(Traits().family, Owner(), MacroEditMode::ConfirmDelete, confirmation)) return;
  // The deleted file's macros travel on in the change, as the device step below needs them after
  // they have left the store.
  const MacroFileChange change = Store().DeleteFile(at.file);
  ShowFileChange(change);
  // The device is only told once the store reports a real change; a deletion that changed nothing
  // leaves the device's macros alone.
  if (change.Changed()) SendRemovedMacros(change.macros);
}

void MacroFolderPanel::SendRemovedMacros(const MacroList& macros) {
  SendRemovalStep(macros);
}

// --- Import and export ---------------------------------------------------------

void MacroFolderPanel::ExportMacroFile() {
  const CWideString file = SelectedMacro().file;
  if (file.IsEmpty()) return;
  // The flag tells the two uses of the file dialog apart: true for export, false for the imports.
  // An empty path ends the operation.
  const CWideString path = AskHexFile(true);
  if (!path.IsEmpty()) Store().ExportMacroFile(file, path);
}

void MacroFolderPanel::ImportMacroFile() {
  const CWideString file = SelectedMacro().file;
  const CWideString path = AskHexFile(false);
  if (path.IsEmpty()) return;
  // No selection is allowed here, and the store then gets an empty file name. A file that was
  // selected must still exist after the dialog, though.
  if (!file.IsEmpty() && Store().ListOf({.file = file, .index = -1}) == nullptr) return;
  ShowFileChange(Store().ImportMacroFile(path, file));
}

void MacroFolderPanel::ImportSingleMacro() {
  const CWideString file = SelectedMacro().file;
  if (file.IsEmpty()) return;
  const CWideString path = AskHexFile(false);
  // Unlike the import of a whole file, this one needs a target file, both before the dialog and
  // after it.
  if (path.IsEmpty() || Store().ListOf({.file = file, .index = -1}) == nullptr) return;
  ShowChange(Store().ImportSingleMacro(path, file));
}

// --- Random time -------------------------------------------------------------

void MacroFolderPanel::OnDeviceRead() {
  const FolderPanelTraits& folder = Traits().folder;
  // Without a function to ask for the held value, or without the edit, there is nothing to show.
  if (folder.randomTimeHeld == nullptr || randomEdit_ == nullptr) return;
  const int held = folder.randomTimeHeld();
  // Shown as read and never written back: no notification, no write.
  if (randomCheck_ != nullptr) randomCheck_->SetChecked(held != 0, false);
  randomEdit_->SetEnabled(held != 0);
  if (held != 0) randomEdit_->SetText(CWideString::Format(u"%d", held));
  // The held value becomes the baseline SendRandomTime compares with, and clearing the typed mark
  // keeps a later loss of focus from sending it back.
  randomTime_ = held;
  randomTyped_ = false;
}

void MacroFolderPanel::OnRandomTimeCheck() {
  const bool on = randomCheck_->IsChecked();
  if (randomEdit_ != nullptr) {
    randomEdit_->SetEnabled(on);
    randomEdit_->SetText(CWideString::Format(u"%d", on ? kRandomTimeOn : 0));
  }
  // Cleared after the text was set, so a mark left by earlier typing, or by SetText itself, cannot
  // cause a second write when the edit loses focus.
  randomTyped_ = false;
  WriteRandomTime(on ? kRandomTimeOn : 0);
}

void MacroFolderPanel::SendRandomTime() {
  // The exchange reads and clears the mark in one go, so Return followed by the loss of focus
  // sends one write, not two.
  if (!std::exchange(randomTyped_, false) || randomEdit_ == nullptr) return;
  const long value = std::clamp(randomEdit_->GetText().ToLong(), kRandomTimeMin, kRandomTimeMax);
  // With 10 held, typing 10 again sends nothing, while typing 20 sends 20.
  if (value != randomTime_) WriteRandomTime(static_cast<int>(value));
}

void MacroFolderPanel::WriteRandomTime(int value) {
  // Remembered before the request goes out and without waiting for its result, so the next
  // comparison is with the last value asked for.
  randomTime_ = value;
  pages::SendWriteRequest(GetManager(), pages::WriteRequest{.family = Traits().family,
                                                            .op = Traits().folder.randomTimeOperation,
                                                            .arg = value});
}

namespace {

// Ties each family with a folder window to the maker of its panel class; a further family needs
// its own row here.
constexpr FaceMaker kFaces[] = {
    {DeviceFamily::T2W, &MakeFace<MacroManagerFolder_T2W>},
    {DeviceFamily::T2W_Driver, &MakeFace<MacroManagerFolder_T2W_Driver>},
    {DeviceFamily::N8PA, &MakeFace<MacroMangerFolder_N8PA>},
    {DeviceFamily::N8PC, &MakeFace<MacroManagerFolder_N8PC>},
    {DeviceFamily::N8RB, &MakeFace<MacroMangerFolder_N8RB>},
};

}  // namespace

pages::SkinPanel* CreateMacroFolderPanel(DeviceFamily family, const pages::PanelContext& context) {
  return device::RowOf(kFaces, family).make(context);
}

}  // namespace macros
