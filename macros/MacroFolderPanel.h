#pragma once
// The macro folder panel of a mouse page: the family's macros in named
// ".hex" files of its folder, shown as a tree of file nodes with their macro
// nodes (MacroFolderSource), beside the content list of the selected macro.
// Steps, loop settings and recording are the macro panel's; the folder panel
// adds the files: new, rename, delete, import and export of files and single
// macros, and, where the traits name them, the mouse's random-time controls.
// MacroManagerFolder_T2W, _T2W_Driver, MacroMangerFolder_N8PA,
// MacroManagerFolder_N8PC and MacroMangerFolder_N8RB are its named faces,
// made for the page tag "MacroSettingFolderPage_<code>".
//
// Dialogs edit copies: after one closes, the operation finds its file by
// key (and its macro by index) again and applies only when still there.
// UI thread only; device steps run as the macro panel's device jobs.

#include <memory>

#include "base/WideString.h"
#include "kit/TreeView.h"
#include "macros/MacroFolderSource.h"
#include "macros/MacroPanel.h"

namespace kit {
class CCheckBoxUI;
class CEditUI;
}  // namespace kit

namespace macros {

class MacroFolderPanel : public MacroPanel {
 public:
  const MacroFolderSource& Folder() const { return *folder_; }
  kit::CTreeViewUI* Tree() const;

  // The operations of the name menu and the add and delete buttons (the
  // shell runs them through its menu table). Each asks its dialog, resolves
  // the selected node's file by the key it keeps and changes map, disk and
  // tree only together; a cancel, a refused or taken name or a failed disk
  // step changes nothing. A single macro's export is the shell's.
  void NewMacroFile() override;
  // A new macro at the end of the selected file (a macro node: its file).
  void NewMacro() override;
  void RenameSelected();
  void DeleteSelected();
  // A file node or a macro node selected: the whole file.
  void ExportMacroFile();
  // Into the selected file, or, with nothing selected, as the file named
  // after the picked one.
  void ImportMacroFile();
  // Into the selected file; nothing selected: nothing.
  void ImportSingleMacro() override;
  void RenameMacro() override { RenameSelected(); }
  void DeleteMacro() override { DeleteSelected(); }
  void ExportMacroList() override { ExportMacroFile(); }
  void ImportMacroList() override { ImportMacroFile(); }

  // Shows the random time the mouse holds: the box set without a
  // notification, 0 unticked with the edit disabled and keeping its text.
  void OnDeviceRead() override;

 protected:
  MacroFolderPanel(DeviceFamily family, const pages::PanelContext& context);
  void BindControls() override;
  input::MacroWindowKind WindowKind() const override { return input::MacroWindowKind::FolderPanel; }
  // The traits' debugger line per recorded button row, if any.
  void TraceRecordedRows(std::span<const MacroRow> rows, const std::vector<RowLook>& looks) const override;
  // The tree's folder buttons and the random-time controls.
  bool DispatchHostFirst(kit::TNotifyUI& msg) override;

 private:
  // The look of new nodes, from the sample node and the window's styles.
  void TakeLook();
  bool OwnControl(const kit::TNotifyUI& msg, std::u16string_view stem) const;
  void ShowFileChange(const MacroFileChange& change);
  // Several macros of a deleted file leave the device in one job.
  void SendRemovedMacros(const MacroList& macros);
  void OnRandomTimeCheck();
  void SendRandomTime();
  void WriteRandomTime(int value);

  MacroFolderSource* folder_ = nullptr;
  kit::CCheckBoxUI* randomCheck_ = nullptr;
  kit::CEditUI* randomEdit_ = nullptr;
  // The value last sent or shown from the mouse: a value left unchanged is
  // not sent again.
  int randomTime_ = -1;
  bool randomTyped_ = false;
};

template <DeviceFamily F>
class FolderFace : public MacroFolderPanel {
 public:
  explicit FolderFace(const pages::PanelContext& context) : MacroFolderPanel(F, context) {}
};

class MacroManagerFolder_T2W final : public FolderFace<DeviceFamily::T2W> { using FolderFace::FolderFace; };
class MacroManagerFolder_T2W_Driver final : public FolderFace<DeviceFamily::T2W_Driver> {
  using FolderFace::FolderFace;
};
class MacroMangerFolder_N8PA final : public FolderFace<DeviceFamily::N8PA> { using FolderFace::FolderFace; };
class MacroManagerFolder_N8PC final : public FolderFace<DeviceFamily::N8PC> { using FolderFace::FolderFace; };
class MacroMangerFolder_N8RB final : public FolderFace<DeviceFamily::N8RB> { using FolderFace::FolderFace; };

// The family's folder panel for the page tag "MacroSettingFolderPage_<code>";
// the caller's control tree owns it. The keyboard has none: asking for it
// is a programming error and aborts.
pages::SkinPanel* CreateMacroFolderPanel(DeviceFamily family, const pages::PanelContext& context);

}  // namespace macros
