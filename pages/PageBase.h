#pragma once
// The shape every device settings page shares: construction, initialisation
// (macro storage, skin, sub-panels, control binding), the program
// notifications of the main window, the write request, the web link, the
// device panel and the debugger trace. The family pages (N8PxPage, T2WPage,
// KeyboardPage) add their controls and device routines on top; what the
// keyboard does not use it turns off in its PageShape.
//
// Threads: see DevicePage.h. Everything here runs on the UI thread except
// ReadDeviceSettings, ApplyDeviceOperation and what they, or a panel's or
// dialog's job, call for a refused write (ReportRefusedWrite,
// ReadBackRefusedWrite, ShowWarning), which run on the device worker and
// reach the controls only through RunOnUiThread or a posted task.

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "device/Families.h"
#include "kit/Types.h"
#include "pages/DevicePage.h"
#include "pages/PageServices.h"
#include "pages/PanelFactory.h"
#include "pages/SkinPanel.h"

namespace kit {
class CWindowWnd;
class CTabLayoutUI;
}  // namespace kit

namespace pages {

class MousePageControls;

// The warning a page shows when its device refused a write.
inline constexpr std::u16string_view kWriteRefusedText = u"*216";
// The warning for a write asked of a device that is no longer connected.
inline constexpr std::u16string_view kDeviceGoneText = u"*081";
// The page's line while no device answers, and while its mouse restarts
// after a write it took.
inline constexpr std::u16string_view kNoDeviceText = u"*215";
inline constexpr std::u16string_view kRestartWaitText = u"*594";
// The warning for a file that is not one image of the page's device.
inline constexpr std::u16string_view kNotAnImageText = u"*083";
// The warning for a file that could not be saved; "%s" is its path.
inline constexpr std::u16string_view kFileNotSavedText = u"*591";

// What a device image file held.
enum class ImageFile {
  Read,        // exactly one image of the device
  Unreadable,  // no path, or a file that cannot be read
  NotAnImage,  // a file of another length than the device's image
};

// The family's `usesMacroFolders`: 1 when its layout's macro panel is the
// folder panel, 0 for the list panel; none for the keyboard.
int32_t* UsesMacroFoldersOf(DeviceFamily family);

// How a page differs in the shared steps.
struct PageShape {
  // Mouse pages load their macro storage before they build their skin, so
  // the macro panels find it complete; the keyboard builds first.
  bool storageBeforeSkin = true;
  // Whether a connected page answers "Update_Profile" and
  // "Change_Language_Profile" (the keyboard answers neither).
  bool followsProfileNotifications = true;
  // The sub-panel tags the layout may carry.
  bool macroPanels = true;
  bool firePanel = false;
  bool ledStrip = false;
  // What the page's storage holds besides its macros: the keyboard's default
  // key tables and its single macro list; the driver variant's state bytes.
  bool keyboardStorage = false;
  bool driverState = false;
  // Put between the sender's name and the notification type in the debugger
  // trace; empty: the page writes no trace.
  std::u16string_view traceSeparator;

  // A mouse page: storage before the skin, following the profile
  // notifications, with its macro panel and the panels given.
  static constexpr PageShape Mouse(bool firePanel, bool ledStrip, std::u16string_view traceSeparator,
                                   bool driverState = false) {
    return PageShape{.firePanel = firePanel,
                     .ledStrip = ledStrip,
                     .driverState = driverState,
                     .traceSeparator = traceSeparator};
  }
};

class PageBase : public DevicePage, public kit::INotifyUI, public kit::IDialogBuilderCallback, public PanelHost {
 public:
  using NotifyHandler = std::function<void(kit::TNotifyUI& msg)>;

  // `owner` is the main window: the page builds in its paint manager and
  // hands it on to every panel and dialog it opens, with the services.
  PageBase(DeviceFamily family, kit::CWindowWnd* owner, const PageShape& shape, PageServices services);
  // Leaves the main window's listeners and posts the quit message (code 0).
  ~PageBase() override;

  DeviceFamily GetFamily() const { return family_; }
  const FamilyInfo& Info() const { return Family(family_); }
  kit::CWindowWnd* GetOwner() const { return owner_; }
  const PageServices& Services() const { return services_; }
  // The panel of that kind the page's layout holds, or none.
  SkinPanel* Panel(PanelKind kind) const;
  // The controls every mouse page shares (tab looks, icon hover, DPI texts
  // and colours, export and import dialogs, pointer panel), which a
  // MousePage owns; none on the keyboard page and before the skin is built.
  virtual MousePageControls* MouseControls() const { return nullptr; }

  // Until the family's own routines exist the device is not read: the page
  // stays unconnected and its device panel disabled.
  void ReadDeviceSettings() override;
  void ApplyDeviceOperation(const WriteRequest& request) override;
  // Unconnected (no device, or a read that failed): disables the device
  // panel and shows the page's no-device line. Connected: hides the line,
  // enables the panel and shows the family's buffers (ShowSettings).
  virtual void RefreshPage();
  // The page's line of what its device does: hidden while it answers, else
  // that no device answers, or that the mouse restarts (UI thread).
  void ShowDeviceLine();

  void OnNotify(kit::TNotifyUI& msg) override;
  // The device refused the write of the request, the page's own or one a
  // panel or dialog made for the same setting (worker): the page reads back
  // what the device holds, shows it, and warns once. Nothing else of the
  // page changes.
  void ReportRefusedWrite(const WriteRequest& request) override;
  void ReportRefusedWrite(const std::function<void()>& readBack, const std::function<void()>& show) override;
  // A write of a page the removal check found gone meanwhile is no refusal:
  // the user is told the device is not connected ("*081") and nothing is
  // read back. True when that was so (worker).
  bool ReportIfGone();
  // `connected`, as the last read, removal check or connection error left it.
  bool DeviceConnected() const override { return connected == 1; }
  // The sub-panel for a tag of the page's layout (compared without case); an
  // empty container in its place while nobody registered its class; none for
  // a tag the page does not know.
  kit::CControlUI* CreateCustomControl(const base::CWideString& tag) override;

 protected:
  void OnControlInit() override;
  // Loads the page's macro storage, builds its skin and binds its controls.
  void Build();

  // Caches the controls the page works with; runs once, after the skin is
  // built. Overrides call the base first.
  virtual void BindControls();
  // The connected page's refresh of every panel from the buffers.
  virtual void ShowSettings() {}
  // The language changed on a connected page: tab labels back to their
  // normal look (the mouse pages' shared tab looks), button captions in the
  // new language.
  virtual void ResetTabImages() {}
  virtual void ShowProfileKeys() {}

  // "<pattern formatted>_<code>": Name(u"result_DPI%d_check", 2) on N8PA
  // gives "result_DPI2_check_N8PA".
  template <typename... Args>
  base::CWideString Name(std::u16string_view pattern, const Args&... args) const {
    return FamilyControlName(Info().family, pattern, args...);
  }
  // The control of that name inside this page, as T; none when missing or of another kind.
  kit::CControlUI* FindOwnControl(const base::CWideString& name) const;
  template <typename T = kit::CControlUI>
  T* FindOwn(const base::CWideString& name) const {
    return dynamic_cast<T*>(FindOwnControl(name));
  }

  // Whether a "selectchanged" came from an option that now is selected: in an
  // option group the one losing the selection reports too, and only the one
  // gaining it stands for the user's change.
  static bool GainedSelection(const kit::TNotifyUI& msg);

  // Handles notifications of `type` from the control `name` (both compared
  // without case); a later route for the same pair replaces the earlier.
  void Route(std::u16string_view type, const base::CWideString& name, NotifyHandler handler);

  // Asks the main window to run operation `op` with its argument on the
  // write worker (SendWriteRequest for this page's family).
  void SendWrite(int32_t op, int32_t arg = 0, const base::CWideString& path = {});
  // The application's warning box with the text of a text id over the main
  // window, "%s" in the text replaced by `detail`. From the worker the box is
  // queued for the UI thread and the worker goes on: a box nobody answers
  // never holds a read, and so never the window's close.
  void ShowWarning(const base::CWideString& textId, const base::CWideString& detail = {});
  // The device image in the file at `path`: exactly Info().imageSize bytes,
  // every field the page reads within its range (device::ImageFitsFamily).
  // Any other file is no image of this device (writing it would overwrite
  // the device's settings with whatever it holds): the user is warned with
  // `notAnImageText` unless it is empty. Nothing is said of an
  // empty path or a file that cannot be read. Any thread.
  ImageFile ReadImageFile(const base::CWideString& path, std::vector<uint8_t>& image,
                          std::u16string_view notAnImageText = kNotAnImageText);
  // Writes the image to the file, replacing it; a file that cannot be
  // written is reported with kFileNotSavedText (an old one stays as it was).
  bool WriteImageFile(const base::CWideString& path, std::span<const uint8_t> image);
  // Reads back what a refused request was to change and shows it (worker;
  // the controls through RunOnUiThread). By default the whole device is read
  // again; families narrow it to what the request touched.
  virtual void ReadBackRefusedWrite(const WriteRequest&) { ReadDeviceSettings(); }
  // Tells every panel of the page that the device was read anew (UI thread).
  void TellPanelsDeviceRead();
  // Tells the panel of that kind that the user opened its tab.
  void TellPanelTabShown(PanelKind kind);

  // Enables or disables the device panel ("device_Mouse_<code>_page").
  void SetDevicePanelEnabled(bool enabled) override;
  kit::CControlUI* DevicePanel() const { return devicePanel_; }
  // "Setting_switch_<code>", the tab layout of the settings area.
  kit::CTabLayoutUI* SettingsSwitch() const { return settingsSwitch_; }

 private:
  // Answers the program's own notifications (those without a sender) that
  // concern this page.
  void HandleProgramNotification(const kit::TNotifyUI& msg);
  void LoadMacroStorage();
  // The keys the keyboard page lays out: the children of "key_button_container".
  int SkinKeyCount() const;
  void BuildSkin();
  void OpenWebLink(kit::TNotifyUI& msg);

  DeviceFamily family_;
  kit::CWindowWnd* owner_;
  PageShape shape_;
  PageServices services_;
  // The panels the layout asked for; the control tree owns them.
  std::vector<std::pair<PanelKind, SkinPanel*>> panels_;
  kit::CPaintManagerUI* listeningTo_ = nullptr;
  kit::CControlUI* devicePanel_ = nullptr;
  // "no_device_<code>": the line that says no device of the page's kind answers.
  kit::CControlUI* noDeviceLine_ = nullptr;
  kit::CTabLayoutUI* settingsSwitch_ = nullptr;
  std::map<std::pair<base::CWideString, base::CWideString>, NotifyHandler> routes_;
};

}  // namespace pages
