#pragma once
// The macro list panel of a mouse page: the family's macros in a name list,
// the steps of the selected one in a content list, and the delay and loop
// controls. Selecting a macro decodes its bytes into content rows and loop
// settings; a loop option or count the user changes is patched into the
// stored bytes and the family's list file is saved when they changed.
//
// One implementation for the five mouse families, driven by their
// MacroTraits; MacroMangerFile_T2W, _T2W_Driver, _N8PA, _N8PC and _N8RB are
// its named faces, made for the page tag "MacroSettingFilePage_<code>"
// (CreateMacroListPanel). The panel works on a macro locator, so the folder
// panels can share LoadMacroRows and OnLoopChanged.
//
// A right click on either list opens their context menu, except while
// recording. Recording, new, delete, rename, import, export, step insertion
// and row edits are not here yet: their buttons, the insert combo and the
// menu's entries are shown disabled. The panels whose traits give a trace
// line hear the whole window and write each notification to the debugger
// output; every panel acts only on its own controls.
//
// UI thread only. No device call is made here.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>

#include "base/WideString.h"
#include "device/Records.h"
#include "device/SettingsBuffers.h"
#include "kit/Controls.h"
#include "macros/MacroTraits.h"
#include "pages/SkinPanel.h"

class MacroListUI;

namespace macros {

// Where a macro lives: entry `index` of the family's macro list, or of the
// folder file `file` (its key in the family's folder map, ".hex" included).
struct MacroLocator {
  base::CWideString file;
  int index = -1;
  friend bool operator==(const MacroLocator&, const MacroLocator&) = default;
};

// The warning shown when a changed macro list could not be saved (the
// change stays in memory until the next save).
inline constexpr std::u16string_view kMacroListNotSavedText = u"*593";

class MacroPanel : public pages::SkinPanel {
 public:
  ~MacroPanel() override;

  const MacroTraits& Traits() const { return traits_; }

  // Refills the name list from the family's macro list, one row per macro,
  // names shown as typed. No name list: nothing.
  void FillMacroList();
  // Shows the macro's steps in the content list and sets the loop settings
  // and controls the bytes carry (the others stay). Writes nothing. A macro
  // that is not there changes nothing.
  void LoadMacroRows(const MacroLocator& at);
  // Patches the window's loop settings into the macro's stored bytes and
  // saves the family's file when the bytes changed; a refused save is
  // shown as a warning and the change stays in memory.
  void OnLoopChanged(const MacroLocator& at);

  // The macro selected in the name list (index -1: none).
  MacroLocator SelectedMacro() const;

  // 0 while not recording; the recorder sets it while it records, and the
  // lists' context menus stay closed then.
  int RecordState() const { return recordState_; }
  void SetRecordState(int state) { recordState_ = state; }
  int DelayMode() const { return delayMode_; }
  int LoopMode() const { return loopMode_; }
  int LoopContinue() const { return loopContinue_; }
  bool OverRecordButton() const { return overRecordButton_; }

  void OnNotify(kit::TNotifyUI& msg) override;
  // "MacroList" (any case): a new macro list control.
  kit::CControlUI* CreateCustomControl(const base::CWideString& tag) override;

 protected:
  MacroPanel(DeviceFamily family, const pages::PanelContext& context);
  void BindControls() override;

 private:
  // The controls the panel works with, found once; a control the layout
  // lacks stays none.
  struct Controls {
    MacroListUI* names = nullptr;
    MacroListUI* content = nullptr;
    kit::CEditUI* delayEdit = nullptr;
    kit::CEditUI* countEdit = nullptr;
    std::array<kit::COptionUI*, 3> delayOptions{};
    std::array<kit::COptionUI*, kMaxLoopOptions> loopOptions{};
  };

  // What one of the panel's own controls is to the panel.
  enum class Role { NameList, ContentList, DelayEdit, CountEdit, InsertCombo, RecordButton, DelayOption, LoopOption };
  struct OwnControl {
    Role role;
    size_t index;  // of the delay or loop option
  };

  base::CWideString Name(std::u16string_view stem) const;
  void Trace(const kit::TNotifyUI& msg) const;

  void OnDelayOption(size_t option);
  void OnLoopOption(size_t option);
  // Keeps the edit's number within the bounds; true when it was changed.
  bool ClampEdit(kit::CEditUI* edit, long min, long max);
  void OpenMenu(const kit::TNotifyUI& msg);
  // The options and the count field as the loop settings say.
  void ShowLoopSettings();
  // The macro list the locator points into; none when there is none.
  MacroList* ListOf(const MacroLocator& at) const;
  MacroEntry* Find(const MacroLocator& at) const;
  bool Save(const MacroLocator& at) const;

  const MacroTraits& traits_;
  // The panel's own controls by their names in lower case (senders are
  // compared without case).
  std::map<base::CWideString, OwnControl> ownControls_;
  Controls controls_;
  int recordState_ = 0;
  int delayMode_ = 0;
  int loopContinue_;
  int loopMode_;
  bool overRecordButton_ = false;
  // Set while a macro is decoded into the controls: the texts and options
  // set then are the macro's own and write nothing.
  bool loading_ = false;
};

// A family's panel under a class of its own.
template <DeviceFamily F>
class FamilyFace : public MacroPanel {
 public:
  explicit FamilyFace(const pages::PanelContext& context) : MacroPanel(F, context) {}
};

// The five panels by their own names.
class MacroMangerFile_T2W final : public FamilyFace<DeviceFamily::T2W> { using FamilyFace::FamilyFace; };
class MacroMangerFile_T2W_Driver final : public FamilyFace<DeviceFamily::T2W_Driver> { using FamilyFace::FamilyFace; };
class MacroMangerFile_N8PA final : public FamilyFace<DeviceFamily::N8PA> { using FamilyFace::FamilyFace; };
class MacroMangerFile_N8PC final : public FamilyFace<DeviceFamily::N8PC> { using FamilyFace::FamilyFace; };
class MacroMangerFile_N8RB final : public FamilyFace<DeviceFamily::N8RB> { using FamilyFace::FamilyFace; };

// The family's list panel for the page tag "MacroSettingFilePage_<code>";
// the caller's control tree owns it. The keyboard has none: asking for it
// is a programming error and aborts.
pages::SkinPanel* CreateMacroListPanel(DeviceFamily family, const pages::PanelContext& context);

}  // namespace macros
