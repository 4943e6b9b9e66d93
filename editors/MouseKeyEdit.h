#pragma once
// What every mouse button assignment dialog does alike, on top of what all
// key assignment dialogs share (KeyEditBase): the tabs and the value
// controls each shows, key capture while the user-defined tab is chosen, and
// the macro source (tree or list). A family group's dialog derives from it
// and decides what the choice writes.
//
// UI thread only.

#include <array>
#include <cstdint>
#include <string_view>

#include "base/WideString.h"
#include "device/Records.h"
#include "device/SettingsBuffers.h"
#include "editors/KeyEditBase.h"
#include "editors/MacroSourceTree.h"
#include "input/KeyCapture.h"

namespace kit {
class CControlUI;
class CPaintManagerUI;
}  // namespace kit

namespace pages {
class PanelHost;
}  // namespace pages

namespace editors {

// The assignment bytes (a T2W binding has three; its b3 stays 0).
struct AssignmentBytes {
  uint8_t type = 0;
  uint8_t b1 = 0;
  uint8_t b2 = 0;
  uint8_t b3 = 0;
  bool operator==(const AssignmentBytes&) const = default;
};

inline AssignmentBytes BytesOf(const ButtonBinding& b) { return {b.type, b.b1, b.b2, b.b3}; }

// Tab stems: "<stem>_setting_<code>" is the tab, "result_<stem>_value_<code>" its list.
inline constexpr const char16_t* kStandardTab = u"standard_mouse_keys";
inline constexpr const char16_t* kSpecialTab = u"special_keys";
inline constexpr const char16_t* kMultimediaTab = u"multimedia";
inline constexpr const char16_t* kWebTab = u"web";
inline constexpr const char16_t* kPcTab = u"pc";
inline constexpr const char16_t* kFireMacroTab = u"fire_macro";
inline constexpr const char16_t* kUserDefinedTab = u"user_defined";
inline constexpr const char16_t* kMacroTab = u"base_macro";
inline constexpr const char16_t* kLedSwitchTab = u"led_switch";
inline constexpr std::array<const char16_t*, 6> kListTabs = {kStandardTab, kSpecialTab, kMultimediaTab,
                                                             kWebTab,      kPcTab,      kFireMacroTab};

// What the choice on a tab stands for, in both mouse groups' dialogs; each
// group makes its own binding bytes of it.
enum class TabChoice {
  StandardKey,   // an item of the standard key list
  SpecialKey,    // an item of the special key list
  ConsumerKey,   // an item of the multimedia or web list
  PcKey,         // an item of the pc list
  UserDefined,   // the captured key with its modifiers
  FireMacro,     // an item of the fire macro list
  Macro,         // a macro of the macro source
  LedSwitch,     // the LED switch boxes (N8PA's LED-strip variant)
};
struct TabChoiceRow {
  const char16_t* stem;  // the tab, "<stem>_setting_<code>"
  TabChoice choice;
};
inline constexpr std::array<TabChoiceRow, 9> kTabChoices = {{
    {kStandardTab, TabChoice::StandardKey},
    {kSpecialTab, TabChoice::SpecialKey},
    {kMultimediaTab, TabChoice::ConsumerKey},
    {kWebTab, TabChoice::ConsumerKey},
    {kPcTab, TabChoice::PcKey},
    {kUserDefinedTab, TabChoice::UserDefined},
    {kFireMacroTab, TabChoice::FireMacro},
    {kMacroTab, TabChoice::Macro},
    {kLedSwitchTab, TabChoice::LedSwitch},
}};

// What the group's dialog hands the common part.
struct MouseKeyEditSetup {
  DeviceFamily family;
  input::KeyCaptureOptions capture;
  // Each notification goes to the debugger output as "sender-type;".
  bool traceNotifications = false;
  // The family's macro sources.
  const MacroList& macroList;
  const MacroFolderMap& macroFolderMap;
};

class MouseKeyEdit : public KeyEditBase {
 protected:
  // `binding` stays the caller's; the dialog writes into it on OK. A library
  // call of the dialog's own that the device refuses is reported to `page`
  // (none: not reported).
  MouseKeyEdit(const MouseKeyEditSetup& setup, kit::CWindowWnd* owner, ButtonBinding* binding,
               AssignmentWarning warning, pages::PanelHost* page);

  // Takes the sample node's colours, shows the current value and fills the
  // macro source.
  void FillDialog() override;
  void OnTabClick(const base::CWideString& sender) override;

  virtual void ShowCurrentValue() = 0;
  virtual bool UsesMacroFolders() const = 0;

  DeviceFamily FamilyOfDialog() const { return family_; }
  // The family's code: the suffix of the class, skin and control names.
  base::CWideString Code() const;
  // "result_<stem>_value_<code>".
  base::CWideString ListName(std::u16string_view stem) const;
  bool TabSelected(std::u16string_view stem) const;
  // The row of kTabChoices whose tab is selected; none when none is.
  const TabChoiceRow* ChosenTab() const;
  // The chosen item of a tab's list; none without a choice.
  const kit::CControlUI* ChosenItem(std::u16string_view stem) const;
  // An item's user data read as a signed 32-bit decimal number.
  static uint32_t UserValue(const kit::CControlUI& item);

  // Shows the chosen tab's controls (the user-defined ones, a macro source,
  // or the list of `list`) and hides the others.
  void ShowTab(bool userDefined, bool macro, const char16_t* list);

  void FillMacroSource();
  // The macro behind the chosen tree node or list row; none for a file node
  // or no choice.
  MacroEntryPtr ChosenMacro() const;

  // The main window's paint manager, whose device worker runs the dialog's
  // library calls; none when the owner is no such window (the work then
  // runs at once).
  kit::CPaintManagerUI* OwnerManager() const;

  ButtonBinding* binding_;
  pages::PanelHost* page_;

 private:
  const DeviceFamily family_;
  MacroSourceTree macroSource_;
  MacroNodeLook nodeLook_;
};

// The mouse family's button assignment dialog over the owner, on the binding
// given (the caller's copy); true when the user confirmed a new assignment.
// The keyboard or an impossible family has no such dialog and aborts. The
// dialog's own library calls that the device refuses are reported to `page`.
bool EditMouseKey(kit::CWindowWnd* owner, DeviceFamily family, ButtonBinding& binding, AssignmentWarning warning,
                  pages::PanelHost* page = nullptr);

}  // namespace editors
