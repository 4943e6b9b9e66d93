/*
 * Joins the page's panel interface to the shared macro shell. Control binding, notifications and
 * custom tags go straight to the shell, and the shell reports recording back through the host
 * interface. The family picks the layout file, the traits and the trace line, and a table of
 * makers turns it into a concrete panel.
 */
#include "macros/MacroPanel.h"

#include "device/FamilyRow.h"
#include "pages/DevicePage.h"

namespace macros {

namespace {

using base::CWideString;

// The panels' lists and the controls a recording holds back.
constexpr std::u16string_view kHeldWhileRecording[] = {u"macro_edit_layout", u"AddMacroButton",
                                                       u"DeleteMacroButton"};
// The name menu's entry for a new folder file: the list panels have no files.
constexpr std::u16string_view kListPanelDisabledItems[] = {u"menu_Name_New_File"};

constexpr MacroShellLayout kPanelLayout = {.nameList = u"Macro_Info_list",
                                           .contentList = u"Macro_Content_list",
                                           .heldWhileRecording = kHeldWhileRecording,
                                           .disabledMenuItems = kListPanelDisabledItems};

CWideString LayoutOf(DeviceFamily family) {
  return u"XML\\MacroManagerFile_" + CWideString(Family(family).code) + u".xml";
}

}  // namespace

MacroPanel::MacroPanel(DeviceFamily family, const pages::PanelContext& context)
    : MacroPanel(family, context, LayoutOf(family), TraitsOf(family).panelTrace) {}

// SkinPanel is built before MacroShell, following the order of the base classes, and the shell
// gets *this as its host before this constructor's body runs.
MacroPanel::MacroPanel(DeviceFamily family, const pages::PanelContext& context, const CWideString& layout,
                       std::u16string_view trace)
    : pages::SkinPanel(context, layout.Str(), !trace.empty()),
      MacroShell(TraitsOf(family), *this, kPanelLayout, trace) {}

// Runs in the destructor's body, while the host overrides are still in place for the shell to
// call.
MacroPanel::~MacroPanel() { DropRecording(); }

void MacroPanel::SetMenuEntriesEnabled(bool newFile) {
  // True passes an empty span, so no entry is disabled; false puts the list panels' own set back.
  // The named set is a constant, so the span stays valid after the call.
  SetDisabledMenuItems(newFile ? std::span<const std::u16string_view>() : std::span(kListPanelDisabledItems));
}

void MacroPanel::BindControls() { BindShellControls(); }

void MacroPanel::OnNotify(kit::TNotifyUI& msg) { Dispatch(msg); }

kit::CControlUI* MacroPanel::CreateCustomControl(const CWideString& tag) { return CreateShellControl(tag); }

void MacroPanel::OnShellRecording(bool recording) {
  // The main window holds device changes and jobs back until the stop.
  pages::SendMacroRecording(GetManager(), recording);
}

namespace {

// The entries differ only in the family their class passes to MacroPanel.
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
