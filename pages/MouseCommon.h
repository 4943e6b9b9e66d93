#pragma once
// The controls every mouse page (N8PA, N8PC, N8RB, T2W, T2W_Driver) has in
// common, done once: the looks of the tab labels, the hover swap of the
// button icons, the DPI value texts and colours, the export and import
// dialogs, the preset paths, the button count and the Windows pointer
// panel. What differs between the families is data (MouseFamilyData): the
// family code at the end of every control name, how the family counts its
// DPI levels, and which operation codes ask for an export or an import.
//
// A MousePage owns a MousePageControls, binds it once its layout is built
// and takes its routes (Routes) among its own. Everything here runs on the
// UI thread.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "base/WideString.h"
#include "device/Families.h"
#include "kit/Types.h"
#include "pages/DevicePage.h"
#include "pages/N8PxOps.h"
#include "pages/T2WOps.h"
#include "platform/FileDialogs.h"

namespace kit {
class CButtonUI;
class CControlUI;
class CPaintManagerUI;
class CWindowWnd;
}  // namespace kit

namespace pages {

// The tab labels of a mouse page.
enum class TabLabel { Profile1, Profile2, Profile3, SingleProfile, Fire, Macros, Advanced, Led };

// A plain tab label and the child of "Setting_switch_<code>" a click on it
// selects; a negative tab: the family has no such tab.
struct LabelTab {
  TabLabel label;
  int32_t tab;
};

// How one mouse family's page differs in the shared controls.
struct MouseFamilyData {
  DeviceFamily family;
  // `currentDpi` of DPI level 1: the N8Px pages count the active level 1..7,
  // the T2W pages 0..6.
  int32_t firstDpiLevel;
  // `dpiCount` for item 0 of the DPI count combo: N8Px 1 (item + 1), T2W 2
  // (item + 2).
  int32_t dpiCountOfFirstItem;
  // The container of the button controls ("<base>_<code>"), whose user data
  // or number of children gives the buttons per profile.
  std::u16string_view buttonPage;
  // Key captions "profile_key_<code>_1".."_<n>" whose hover swaps the icon.
  int32_t hoverButtons;
  // Operation codes of the write request for an export and an import.
  int32_t exportOperation;
  int32_t importOperation;
  // The labels that only switch the settings area (the profile labels also
  // change the profile: the page handles them).
  std::array<LabelTab, 4> tabLabels;
};

// Tab 0 of every family holds the buttons and profiles.
inline constexpr std::array<LabelTab, 4> kFiveTabs = {
    {{TabLabel::Macros, 1}, {TabLabel::Advanced, 2}, {TabLabel::Led, 3}, {TabLabel::Fire, 4}}};

// The export and import codes of each group, from its op enum.
inline constexpr auto kT2WExport = static_cast<int32_t>(T2WOp::Export);
inline constexpr auto kT2WImport = static_cast<int32_t>(T2WOp::Import);
inline constexpr auto kN8PxExport = static_cast<int32_t>(N8PxOp::Export);
inline constexpr auto kN8PxImport = static_cast<int32_t>(N8PxOp::Import);

inline constexpr std::array<MouseFamilyData, 5> kMouseFamilies = {{
    {DeviceFamily::T2W, 0, 2, u"profile_page", 9, kT2WExport, kT2WImport, kFiveTabs},
    // The driver page has no rapid-fire tab.
    {DeviceFamily::T2W_Driver, 0, 2, u"profile_page", 9, kT2WExport, kT2WImport,
     {{{TabLabel::Macros, 1}, {TabLabel::Advanced, 2}, {TabLabel::Led, 3}, {TabLabel::Fire, -1}}}},
    // Tab 3 is the LED-strip sub-page and tab 4 the LED tab: the page opens
    // the one that fits the mouse.
    {DeviceFamily::N8PA, 1, 1, u"profile_page", 12, kN8PxExport, kN8PxImport,
     {{{TabLabel::Macros, 1}, {TabLabel::Advanced, 2}, {TabLabel::Led, -1}, {TabLabel::Fire, 5}}}},
    {DeviceFamily::N8PC, 1, 1, u"profile_page", 12, kN8PxExport, kN8PxImport, kFiveTabs},
    {DeviceFamily::N8RB, 1, 1, u"profile1_page", 12, kN8PxExport, kN8PxImport, kFiveTabs},
}};

// The record of a mouse family; the keyboard or an impossible family aborts.
const MouseFamilyData& MouseFamily(DeviceFamily family);

// The preset image n (0..kPresetCount-1) beside the program:
// AppFolder + "\<stem>_Cfg<n+1>.bin"; none for another n or a family
// without presets.
std::optional<base::CWideString> PresetPath(DeviceFamily family, int index);

// The value texts of the DPI slider positions, from the comma list in a DPI
// edit's user data: every piece before a comma (empty ones too), never the
// text after the last comma; then "0" until there is one text per slider
// position (`positions`); a longer list is kept whole.
std::vector<base::CWideString> ParseDpiValueTexts(const base::CWideString& list, int positions);

// The family's report-rate icon images, normal and selected per rate, as its
// page's layout gives them (all empty without the four icons). UI thread.
std::array<base::CWideString, 8>& ReportRateIconsOf(DeviceFamily family);

// Shows the family's report-rate icon of `newRate` (1..4) selected, by
// exchanging its images, after the icon of `previousRate` got its own images
// back; 0 or -1 for none. The images are the family's (ReportRateIconsOf).
void ShowReportRateIcon(int newRate, int previousRate, DeviceFamily family, kit::CPaintManagerUI* manager);

class MousePageControls {
 public:
  using NotifyHandler = std::function<void(kit::TNotifyUI& msg)>;
  // The notification `type` of the control `name` and what answers it.
  struct Route {
    std::u16string_view type;
    base::CWideString name;
    NotifyHandler handler;
  };

  // What the page does for the shared controls.
  struct Hooks {
    // Sends the page's write request with an operation code (the page's own
    // SendWrite, so its rules for requests apply). Empty: sent straight
    // through the paint manager.
    std::function<void(int32_t operation, const base::CWideString& path)> sendWrite;
    // Shows the open or save dialog (the page services'); empty: the
    // program's own dialog backend.
    std::function<base::CWideString(const platform::FileDialogRequest& request)> askFile;
    // Runs after a click on a plain tab label showed its tab.
    std::function<void(TabLabel label)> tabShown;
  };

  MousePageControls(kit::CPaintManagerUI& manager, DeviceFamily family, kit::CWindowWnd* owner, Hooks hooks = {});
  // The routes answer through `this`.
  MousePageControls(const MousePageControls&) = delete;
  MousePageControls& operator=(const MousePageControls&) = delete;

  const MouseFamilyData& Data() const { return data_; }
  const FamilyInfo& Info() const { return Family(data_.family); }

  // "<pattern formatted>_<code>": Name(u"result_DPI%d_edit", 1).
  template <typename... Args>
  base::CWideString Name(std::u16string_view pattern, const Args&... args) const {
    return FamilyControlName(data_.family, pattern, args...);
  }
  // "profile_key_<code>_<n>" and "profile_key_icon_<code>_<n>".
  base::CWideString KeyCaptionName(int32_t n) const;
  base::CWideString KeyIconName(int32_t n) const;
  kit::CControlUI* Find(const base::CWideString& name) const;

  // Once the page's layout is built: caches the tab labels' images and text
  // colours, the single-profile mode, the DPI value texts, the button count
  // and (when the layout has all four) the report-rate icons' images.
  void Bind();

  // --- Tab labels ---
  // Whether a click on the label only shows its tab, answered here; false
  // for the profile labels and a label the page answers itself.
  bool SwitchesTab(TabLabel label) const;
  // Whether the layout shows the single profile label instead of the profile tabs.
  bool SingleProfileMode() const { return singleProfile_; }
  // Every label to its normal look: the single profile label or the profile
  // tabs, then the fire, macros, advanced and LED labels (those the layout has).
  void ResetTabImages();
  // The same labels, `label` selected and the others normal, each set once
  // to how it ends: a label that already looks so is not redrawn.
  void ShowOnlySelected(TabLabel label);
  // Normal image, font 3, the normal text colour.
  void ShowNormal(TabLabel label);
  // The pushed image as the normal image, font 4, the selected text colour.
  void ShowSelected(TabLabel label);
  // The pushed image as the normal image only; with `boldFont` also font 4.
  // The text colour stays.
  void ShowPushedImage(TabLabel label, bool boldFont);

  // --- Button icons ---
  // Swaps the normal and pushed image of icon n once per entry and once per
  // exit; the icon's user data ("MouseEnter"/"MouseLeave") remembers which.
  void SwapKeyIcon(bool entering, int32_t n);
  // Buttons per profile: the number in the user data of the button page, or
  // its number of children when the user data is empty (0 without the page).
  int32_t ButtonCount() const { return buttonCount_; }

  // --- DPI ---
  // Reloads the value texts from "result_DPI1_edit_<code>" and the range of
  // "result_DPI1_slider_<code>".
  void LoadDpiValueTexts();
  const std::vector<base::CWideString>& DpiValueTexts() const { return dpiValueTexts_; }
  // The edit of level n shows the text of `position`; a position outside the
  // list leaves the text as it is. False when nothing was shown.
  bool ShowDpiValueText(int32_t level, int32_t position);
  // The family's counting: whether level n (1..7) is the active one, the
  // `currentDpi` of level n, and the `dpiCount` of a DPI count combo item.
  bool IsActiveDpiLevel(int32_t level, int32_t currentDpi) const { return level - 1 + data_.firstDpiLevel == currentDpi; }
  int32_t CurrentDpiOfLevel(int32_t level) const { return level - 1 + data_.firstDpiLevel; }
  int32_t DpiCountOfItem(int32_t item) const { return item + data_.dpiCountOfFirstItem; }
  int32_t ItemOfDpiCount(int32_t dpiCount) const { return dpiCount - data_.dpiCountOfFirstItem; }
  // The colour button of level n shows the word's colour.
  void ShowDpiColour(int32_t level, uint32_t word);
  // Opens the colour picker on level n's colour; on OK stores the colour in
  // the level and shows it on the level's colour button. False when
  // cancelled, or when the level or its button does not exist.
  bool PickDpiColour(int32_t level);

  // --- Export, import ---
  // The save (export) or open (import) dialog; its answer, also an empty
  // one, replaces `filePath`; a path sends the export or import operation.
  void AskExportPath(base::CWideString& filePath);
  void AskImportPath(base::CWideString& filePath);

  // --- Pointer panel ---
  // Shows PointerSettings in the panel without notifications and without
  // writing them.
  void ShowPointerSettings();

  // The notifications every mouse page answers alike, one route per
  // control and notification type: the pointer panel, the DPI value text
  // while a slider moves, the icon and animation hover, and a click on a
  // plain tab label (every label to its normal look, the clicked one
  // selected, its tab shown in "Setting_switch_<code>"). They name the
  // family's controls whether or not its layout holds them.
  const std::vector<Route>& Routes() const { return routes_; }
  // Runs the route of the notification: true when there was one.
  bool Handle(kit::TNotifyUI& msg);

 private:
  struct TabLook {
    kit::CButtonUI* label = nullptr;
    base::CWideString normalImage;
    base::CWideString pushedImage;
  };
  TabLook& Look(TabLabel label) { return tabs_[static_cast<size_t>(label)]; }
  // The label's normal or pushed image as its normal image; a font and a
  // text colour when given.
  void SetLook(TabLabel label, bool pushed, std::optional<int> font, std::optional<kit::Color> colour);
  void SendWrite(int32_t operation, const base::CWideString& path = {});
  base::CWideString AskFile(bool save) const;
  // Fills routes_ from the family's names.
  void AddRoutes();
  void AddRoute(std::u16string_view type, base::CWideString name, NotifyHandler handler);
  // A click on the plain tab label `entry`.
  void SelectTab(const LabelTab& entry);
  // The pointer panel's check boxes.
  void ToggleAcceleration(const kit::TNotifyUI& msg);
  void TogglePageScroll(const kit::TNotifyUI& msg);
  void ResetPointerPanel();
  // The LED picture plays while the pointer is over its button.
  void PlayLedPicture(bool entering);

  kit::CPaintManagerUI& manager_;
  const MouseFamilyData& data_;
  kit::CWindowWnd* owner_;
  Hooks hooks_;
  std::array<TabLook, 8> tabs_{};
  kit::Color normalTextColor_ = 0;
  kit::Color selectedTextColor_ = 0;
  bool singleProfile_ = false;
  int32_t buttonCount_ = 0;
  std::vector<base::CWideString> dpiValueTexts_;
  std::vector<Route> routes_;
};

}  // namespace pages
